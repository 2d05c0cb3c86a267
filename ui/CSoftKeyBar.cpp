/*
 * Builds a row of soft keys and an optional popup menu from the table entry of a bar number, and
 * reports every choice through the one Command signal. Load first clears the old bar, then makes
 * the keys and the menu anew, so pointers got from the accessors hold only until the next Load.
 * F1, F2 and the mouse take the same path, since PressLeft and PressRight click the buttons.
 */
#include "ui/CSoftKeyBar.h"

#include <QHBoxLayout>
#include <QIcon>

#include "platform_qt/QtText.h"
#include "ui/Commands.h"
#include "ui/Icons.h"
#include "ui/Menus.h"

namespace vantrel {

namespace {

// Keys and menu actions share this naming: command 2 gives "cmd2", whether it sits on a key or in
// the menu.
QString CommandName(int command) {
    return QStringLiteral("cmd%1").arg(command);
}

// Fills menu with entries; each action sends its command through bar.
void AddEntries(QMenu* menu, const std::vector<CMenuItem>& entries, CSoftKeyBar* bar) {
    for (const CMenuItem& entry : entries) {
        // Command 0 marks an entry that opens a submenu; it sends nothing itself, and its items
        // are added by recursion to any depth.
        if (entry.command == 0) {
            QMenu* sub = menu->addMenu(ToQString(entry.text));
            AddEntries(sub, entry.items, bar);
            continue;
        }
        QAction* action = menu->addAction(ToQString(entry.text));
        action->setObjectName(CommandName(entry.command));
        action->setData(entry.command);
        action->setCheckable(entry.checkable);
        // The lambda runs long after this loop, so it takes a copy of the number and not the
        // reference to the entry.
        const int command = entry.command;
        QObject::connect(action, &QAction::triggered, bar,
                         [bar, command] { emit bar->Command(command); });
    }
}

}  // namespace

CSoftKeyBar::CSoftKeyBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("softkeys"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CSoftKeyBar::Clear() {
    // Deleting null does nothing, so this also works before the first Load. The pointers are reset
    // afterwards because the accessors and the Press methods test them.
    delete leftKey;
    delete rightKey;
    delete menu;
    delete doneButton;
    leftKey = rightKey = nullptr;
    menu = nullptr;
    doneButton = nullptr;
    id = 0;
    QLayout* box = layout();
    // The deleted buttons have already left the layout; what remains are stretches and spacing,
    // which takeAt hands over to be deleted here.
    while (QLayoutItem* item = box->takeAt(0)) {
        delete item;
    }
}

QPushButton* CSoftKeyBar::MakeKey(int command, std::u16string_view text) {
    auto* key = new QPushButton(ToQString(text), this);
    key->setObjectName(CommandName(command));
    // In a dialog a push button is auto-default, and Enter in an edit field could press it.
    // Without focus, a click on the key also leaves the cursor in the field being edited.
    key->setAutoDefault(false);
    key->setFocusPolicy(Qt::NoFocus);
    key->setMinimumWidth(80);
    return key;
}

bool CSoftKeyBar::Load(int newId) {
    // Cleared before the lookup, so after an unknown number Id() returns 0 and not the old bar.
    Clear();
    const CSoftKeyBarInfo* info = FindSoftKeyBar(newId);
    if (!info) {
        return false;
    }
    id = newId;
    auto* box = static_cast<QHBoxLayout*>(layout());

    leftKey = MakeKey(info->leftCommand, info->leftText);
    const int leftCommand = info->leftCommand;
    connect(leftKey, &QPushButton::clicked, this,
            [this, leftCommand] { emit Command(leftCommand); });

    doneButton = new QToolButton(this);
    doneButton->setObjectName(QStringLiteral("done"));
    doneButton->setIcon(DoneIcon());
    doneButton->setToolTip(QStringLiteral("完成"));
    doneButton->setAccessibleName(QStringLiteral("完成"));
    doneButton->setFocusPolicy(Qt::NoFocus);
    doneButton->setAutoRaise(true);
    connect(doneButton, &QToolButton::clicked, this, [this] { emit Command(CMD_OK); });

    box->addWidget(leftKey);
    box->addStretch(1);
    box->addWidget(doneButton);
    box->addStretch(1);

    // A menu takes precedence: rightCommand then only names the key, and a click opens the menu
    // without sending it.
    if (info->menu != 0) {
        menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("menu%1").arg(info->menu));
        AddEntries(menu, MenuPopup(info->menu), this);
        connect(menu, &QMenu::aboutToShow, this, [this] { emit MenuAboutToShow(menu); });
        rightKey = MakeKey(info->rightCommand, info->rightText);
        connect(rightKey, &QPushButton::clicked, this, &CSoftKeyBar::PopupMenu);
    } else if (info->rightCommand != 0) {
        rightKey = MakeKey(info->rightCommand, info->rightText);
        const int rightCommand = info->rightCommand;
        connect(rightKey, &QPushButton::clicked, this,
                [this, rightCommand] { emit Command(rightCommand); });
    }
    if (rightKey) {
        box->addWidget(rightKey);
    } else {
        // Keeps the done button centred.
        box->addSpacing(leftKey->sizeHint().width());
    }
    return true;
}

void CSoftKeyBar::SetLeftText(const QString& text) {
    if (leftKey) {
        leftKey->setText(text);
    }
}

void CSoftKeyBar::PressLeft() {
    if (leftKey && leftKey->isEnabled()) {
        leftKey->click();
    }
}

void CSoftKeyBar::PressRight() {
    if (rightKey && rightKey->isEnabled()) {
        rightKey->click();
    }
}

void CSoftKeyBar::PopupMenu() {
    if (!menu || !rightKey) {
        return;
    }
    // The size hint is used because a menu that has not been opened yet has no real size. With the
    // key's top right corner at (240, 300) and a menu of 100 by 120, it opens at (140, 180), its
    // bottom right corner on that point.
    const QSize size = menu->sizeHint();
    const QPoint corner = rightKey->mapToGlobal(QPoint(rightKey->width(), 0));
    menu->popup(QPoint(corner.x() - size.width(), corner.y() - size.height()));
}

}  // namespace vantrel
