#include "platform/Host.h"

#include <chrono>
#include <thread>

namespace vantrel {

void CHost::ShowMessage(int, int) {}
void CHost::ShowMessageText(const std::u16string&, int) {}
void CHost::PlayFailureSound() {}
void CHost::Pause(int milliseconds) {
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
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
