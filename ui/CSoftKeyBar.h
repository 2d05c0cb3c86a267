#pragma once
// The soft-key bar at the bottom of every window: the left key (a button
// that sends its command), the done button in the middle (command 1) and the
// right key (a button that sends its command or opens the bar's menu).
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace vantrel {

class CSoftKeyBar : public QWidget {
    Q_OBJECT
public:
    explicit CSoftKeyBar(QWidget* parent = nullptr);

    // Replaces the keys and the menu by those of bar id (see ui/Menus.h).
    // False for an unknown id: the bar is then left without keys.
    bool Load(int id);
    int Id() const { return id; }

    // Null when the bar has no such key or no menu.
    QPushButton* LeftKey() const { return leftKey; }
    QPushButton* RightKey() const { return rightKey; }
    QMenu* Menu() const { return menu; }
    QToolButton* DoneButton() const { return doneButton; }

    void SetLeftText(const QString& text);

    // What F1 and F2 do: press the left or the right key (opening the menu
    // when that is what the right key does). Nothing when the key is missing.
    void PressLeft();
    void PressRight();

    // Opens the right key's menu above it without waiting for it to close.
    void PopupMenu();

signals:
    void Command(int command);
    // The right key's menu is about to open; the owner sets checks and
    // greyed entries.
    void MenuAboutToShow(QMenu* menu);

private:
    QPushButton* MakeKey(int command, std::u16string_view text);
    void Clear();

    int id = 0;
    QPushButton* leftKey = nullptr;
    QPushButton* rightKey = nullptr;
    QMenu* menu = nullptr;
    QToolButton* doneButton = nullptr;
};

}  // namespace vantrel
