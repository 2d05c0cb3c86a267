#pragma once
// The few device services that core code reaches without knowing who runs it:
// the window program answers them with message boxes and sound, the
// command-line tool with nothing, a test with a recorder (and a fixed clock).
#include <atomic>
#include <cstdint>
#include <string>

namespace vantrel {

class CHost {
public:
    virtual ~CHost() = default;
    // A message box with the information icon and OK; textId and captionId
    // name strings of the string table. The default shows nothing.
    virtual void ShowMessage(int textId, int captionId);
    virtual void ShowMessageText(const std::u16string& text, int captionId);
    // The failure sound, played without blocking. The default plays nothing.
    virtual void PlayFailureSound();
    // Holds the calling thread so that a status text stays readable. The
    // default sleeps, ending early once the thread's pause stop flag (below)
    // is raised; hosts without a status line skip it.
    virtual void Pause(int milliseconds);
    // The current time as a UTC file time (100 ns units since 1601-01-01):
    // the stored time of an item without a date. The default reads the
    // system clock; a test gives a fixed one. Called from any thread.
    virtual int64_t NowFileTime();
};

// The host of this process; never null (a default host until one is set).
CHost& Host();
// Sets the host; null restores the default. Not thread-safe: set it before
// any worker starts.
void SetHost(CHost* host);

// The flag that ends the calling thread's pauses early (the update worker's
// stop flag, so that stopping never waits for a pause); null: pauses run in
// full. Applies to the calling thread only.
void SetPauseStopFlag(const std::atomic<bool>* flag);

}  // namespace vantrel
