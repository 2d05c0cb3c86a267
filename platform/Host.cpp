/*
 * Supplies the default host, which shows and plays nothing but does pause and tell the time, and
 * keeps the pointer through which Host() reaches the current one.
 */
#include "platform/Host.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vantrel {

namespace {
// Borrowed, not owned: the flag must live until this thread sets another or null.
thread_local const std::atomic<bool>* pauseStopFlag = nullptr;
// How often a pause looks at its stop flag.
constexpr auto kPauseSlice = std::chrono::milliseconds(20);
}  // namespace

void CHost::ShowMessage(int, int) {}
void CHost::ShowMessageText(const std::u16string&, int) {}
void CHost::PlayFailureSound() {}

void CHost::Pause(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the length of the pause independent of changes to the system time.
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        if (pauseStopFlag && pauseStopFlag->load()) {
            return;
        }
        // Sleeps in slices, the last one shortened: 50 ms is about 20, 20 and 10.
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kPauseSlice));
    }
}

int64_t CHost::NowFileTime() {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    // 100 ns units from 1601-01-01 to 1970-01-01, where the system clock counts from.
    constexpr int64_t kTicksTo1970 = 116444736000000000;
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // One second after the start of 1970 gives 116444736010000000.
    return std::chrono::duration_cast<Ticks>(sinceEpoch).count() + kTicksTo1970;
}

void SetPauseStopFlag(const std::atomic<bool>* flag) {
    pauseStopFlag = flag;
}

namespace {
CHost defaultHost;
CHost* currentHost = &defaultHost;
}  // namespace

CHost& Host() {
    return *currentHost;
}
void SetHost(CHost* host) {
    currentHost = host ? host : &defaultHost;
}

}  // namespace vantrel
