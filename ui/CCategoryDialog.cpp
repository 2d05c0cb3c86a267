/*
 * Takes one name through a dialog: the constructor copies it into the box, and OnCommand writes
 * the box's text back into the public member before CShellDialog handles OK, so the caller reads
 * the member afterwards.
 */
#include "ui/CCategoryDialog.h"

#include "base/Strings.h"
#include "platform_qt/QtText.h"
#include "ui/Commands.h"
#include "ui/DialogLayout.h"

namespace vantrel {

namespace {
// Texts of the template.
constexpr char16_t kCaption[] = u"分类";
constexpr char16_t kAddCategory[] = u"增加分类";
constexpr int kEditMargin = 4;
}  // namespace

CCategoryDialog::CCategoryDialog(const std::u16string& name, QWidget* owner)
    : CShellDialog(BAR_OK_CANCEL, owner), name(name) {
    setWindowTitle(ToQString(kCaption));
    label = new QLabel(ToQString(kAddCategory), Content());
    PlaceControl(label, IDC_CATEGORY_LABEL, 7, 8, 100, 10);
    edit = new QLineEdit(Content());
    PlaceControl(edit, IDC_CATEGORY_NAME, 7, 21, 100, 14);
    RegisterRightEdge(edit, kEditMargin);

    if (!name.empty()) {
        edit->setText(ToQString(name));
        label->setText(LoadQString(IDS_EDIT_CATEGORY));
    }
    edit->setFocus();
}

void CCategoryDialog::OnCommand(int command) {
    if (command == CMD_OK) {
        if (edit->text().isEmpty()) {
            return;
        }
        name = LimitedText(edit->text());
    }
    // Other commands come straight here, so after a cancel the member still holds the name passed
    // to the constructor.
    CShellDialog::OnCommand(command);
}

}  // namespace vantrel
