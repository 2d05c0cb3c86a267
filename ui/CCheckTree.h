#pragma once
// The tree with check boxes of the import dialog. Ticks follow the tree:
// ticking a node ticks its direct children and its parent; unticking a node
// unticks its direct children and leaves its parent as it is. So ticking a
// category ticks all its feeds, and ticking one feed ticks its category too.
//
// A tap on a node's check box toggles the node and does nothing else; Enter
// toggles the selected node; Left and Right both expand or collapse it.
// Other keys and taps act as in any tree. The selection stays visible when
// the tree has no focus.
#include <QTreeWidget>

namespace vantrel {

class CCheckTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CCheckTree(QWidget* parent = nullptr);

    // A node with an unticked check box the user cannot tick on their own
    // (all ticking goes through Toggle).
    static QTreeWidgetItem* MakeNode(const QString& text);

    static bool IsTicked(const QTreeWidgetItem* node);
    // The rule above; a null node is ignored.
    static void Toggle(QTreeWidgetItem* node);

    // The area of node's check box, in viewport coordinates; empty when the
    // node is not shown.
    QRect CheckBoxRect(const QTreeWidgetItem* node) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool OnCheckBox(const QPoint& position) const;
    bool swallowRelease = false;  // the press toggled a check box
};

}  // namespace vantrel
