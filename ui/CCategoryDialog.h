#pragma once
// The category dialog (template 137, caption "分类"): one edit box for a
// category's name under a label that says whether a category is added or
// edited. Soft keys 108: "确定" (1) and "取消" (2).
#include <QLabel>
#include <QLineEdit>
#include <string>

#include "ui/CShellDialog.h"

namespace vantrel {

class CCategoryDialog : public CShellDialog {
    Q_OBJECT
public:
    enum Control : int {
        IDC_CATEGORY_NAME = 1003,   // edit box, stretched 4 px inside the right edge
        IDC_CATEGORY_LABEL = 1004,  // "增加分类", or "编辑分类" when a name is given
    };

    // name: the name to edit, empty when a category is added. owner: the
    // window the dialog runs over (null: the active window).
    explicit CCategoryDialog(const std::u16string& name, QWidget* owner = nullptr);

    // On a return of 1, the name entered (at most 259 characters).
    std::u16string name;

protected:
    // OK with an empty box does nothing: the dialog stays open.
    void OnCommand(int command) override;

private:
    QLineEdit* edit;
    QLabel* label;
};

}  // namespace vantrel
