#pragma once
// The window program's answers to the core's device services: message boxes
// owned by the active window, the failure sound, real pauses.
#include "platform/Host.h"

namespace vantrel {

class CQtHost : public CHost {
public:
    // Both may be called from any thread; from a worker they block it until
    // the user-interface thread has shown and closed the box.
    void ShowMessage(int textId, int captionId) override;
    void ShowMessageText(const std::u16string& text, int captionId) override;
    // Plays the short failure sound and returns at once: through the ALSA
    // player "aplay" when the machine has one, else the window system's bell.
    // A machine without sound hears nothing; nothing waits or fails.
    void PlayFailureSound() override;
};

}  // namespace vantrel
