#pragma once
// The About box (template 100, caption "关于"): the application's icon, its
// name and version, and the credits. One soft key, "确定" (1); the done
// button closes it as well. Nothing is read or written.
#include "ui/CShellDialog.h"

namespace vantrel {

class CAboutDialog : public CShellDialog {
    Q_OBJECT
public:
    enum Control : int {
        IDC_ABOUT_ICON = 201,
        IDC_ABOUT_NAME = 202,     // "Vantrel v0.45"
        IDC_ABOUT_CREDITS = 203,  // several lines
    };

    explicit CAboutDialog(QWidget* owner = nullptr);
};

// The credits text the box shows.
extern const char16_t kAboutCredits[];

}  // namespace vantrel
