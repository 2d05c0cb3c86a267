/*
 * Asks for a line of text and, if entries are given, a choice from a combo box. The public members
 * text and choice are filled on OK just before the base class ends the dialog; after a cancel they
 * keep their starting values.
 */
#include "ui/CTextDialog.h"

#include <QStandardItemModel>

#include "base/Strings.h"
#include "platform_qt/QtText.h"
#include "ui/Commands.h"
#include "ui/DialogLayout.h"

namespace vantrel {

CTextDialog::CTextDialog(int captionId, const std::u16string& first,
                         const std::vector<int>& choices, const std::vector<bool>& enabled,
                         QWidget* owner)
    : CShellDialog(BAR_OK_CANCEL, owner), text(first) {
    setWindowTitle(LoadQString(captionId));
    auto* label = new QLabel(LoadQString(captionId), Content());
    PlaceControl(label, IDC_TEXT_LABEL, 7, 8, 100, 10);
    edit = new QLineEdit(ToQString(first), Content());
    PlaceControl(edit, IDC_TEXT_EDIT, 7, 21, 100, 14);
    RegisterRightEdge(edit);
    if (!choices.empty()) {
        combo = new QComboBox(Content());
        PlaceControl(combo, IDC_TEXT_CHOICE, 7, 40, 100, 14);
        RegisterRightEdge(combo);
        for (int id : choices) {
            combo->addItem(LoadQString(id));
        }
        auto* entries = qobject_cast<QStandardItemModel*>(combo->model());
        // A shorter enabled list leaves the rest choosable: three choices with {true, false} grey
        // out only the second. If the model is of another type, the loop does not run.
        for (size_t i = 0; entries && i < enabled.size() && i < choices.size(); ++i) {
            entries->item(static_cast<int>(i))->setEnabled(enabled[i]);
        }
    }
    edit->setFocus();
}

void CTextDialog::OnCommand(int command) {
    if (command == CMD_OK) {
        // Trimmed for this test only; the text handed back keeps its outer spaces.
        if (edit->text().trimmed().isEmpty()) {
            return;
        }
        text = LimitedText(edit->text());
        choice = combo ? combo->currentIndex() : 0;
    }
    CShellDialog::OnCommand(command);
}

}  // namespace vantrel
