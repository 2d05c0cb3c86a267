#pragma once
// The program messages through which other parts and the update worker drive
// the main window, and the receiver they are sent to.
#include <cstdint>
#include <string>

namespace vantrel {

enum ProgramMessage : int {
    MSG_RESTORE = 1025,
    MSG_SHOW_SCREEN = 1124,
    MSG_SHOW_ITEM = 1127,
    MSG_PROGRESS = 1128,
    MSG_STATUS_TEXT = 1129,
};

// Codes of MSG_PROGRESS.
enum ProgressCode : int {
    PROGRESS_END = 0,    // hide the bar, back to idle
    PROGRESS_FEED = 1,   // advance by one whole feed (100)
    PROGRESS_STEP = 2,   // advance by the amount
    PROGRESS_RANGE = 9,  // range 0 .. amount x 100, position 0
};

// The window that status texts and progress reach. A call returns when the
// receiver has handled it (from a worker thread: a blocking queued call), so
// the text needs to live only for the call.
class CNotifyWindow {
public:
    virtual ~CNotifyWindow() = default;
    virtual void SendStatusText(const std::u16string& text) = 0;
    virtual void SendProgress(int code, int64_t amount) = 0;
    // Retention removed items from the feed database storeName: a list that
    // shows it reads it again.
    virtual void SendPruned(const std::u16string& storeName) { (void)storeName; }
};

}  // namespace vantrel
