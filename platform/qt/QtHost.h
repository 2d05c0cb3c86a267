#pragma once
// The window program's answers to the core's device services: message boxes
// owned by the active window, the failure sound, real pauses.
#include "platform/Host.h"

namespace vantrel {

class CQtHost : public CHost {
public:
    void ShowMessage(int textId, int captionId) override;
    void ShowMessageText(const std::u16string& text, int captionId) override;
    void PlayFailureSound() override;
};

}  // namespace vantrel
