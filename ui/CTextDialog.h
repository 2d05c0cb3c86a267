#pragma once
// A dialog that asks for one line of text (the search text, the file to
// export to), under a caption, with an optional choice below it (where to
// search). Soft keys 108: "确定" (1) and "取消" (2).
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <string>
#include <vector>

#include "ui/CShellDialog.h"

namespace vantrel {

class CTextDialog : public CShellDialog {
    Q_OBJECT
public:
    enum Control : int {
        IDC_TEXT_LABEL = 1330,
        IDC_TEXT_EDIT = 1331,
        IDC_TEXT_CHOICE = 1332,  // only with choices
    };

    // captionId: the caption and label (string table). text: the box's first
    // text. choices: the entries of the choice (none: no choice shown), with
    // enabled[i] saying whether entry i can be chosen (missing: it can).
    CTextDialog(int captionId, const std::u16string& text, const std::vector<int>& choices = {},
                const std::vector<bool>& enabled = {}, QWidget* owner = nullptr);

    // On a return of 1: the text entered (at most 259 characters) and the
    // index of the entry chosen (0 without choices).
    std::u16string text;
    int choice = 0;

protected:
    // OK with an empty box does nothing: the dialog stays open.
    void OnCommand(int command) override;

private:
    QLineEdit* edit;
    QComboBox* combo = nullptr;
};

}  // namespace vantrel
