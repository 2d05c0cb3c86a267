#pragma once
// Helpers of the window tests.
#include <QTest>
#include <chrono>

namespace vantrel::test {

// Processes events until condition holds or timeoutMs passes; returns the
// condition's last value. QTRY_* macros report to QTest, not to GoogleTest.
template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

}  // namespace vantrel::test
