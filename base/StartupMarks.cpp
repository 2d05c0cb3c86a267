/*
 * Prints timing marks to standard error; the first enabled call sets the zero point, so its own
 * mark reads about 0.0 and later ones count from there.
 */
#include "base/StartupMarks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vantrel {

void StartupMark(const char* what) {
    static const bool kEnabled = std::getenv("VANTREL_STARTUP_MARKS") != nullptr;
    if (!kEnabled) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point kFirst = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - kFirst).count();
    std::fprintf(stderr, "startup %.1f %s\n", ms, what);
}

}  // namespace vantrel
