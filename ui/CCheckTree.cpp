/*
 * Turns taps and keys into ticks that pass between a node, its children and its parent. A left
 * press is tested against the check box's rectangle, which the delegate works out from the style;
 * a hit goes to Toggle and bypasses QTreeWidget, other presses are passed on. A handled press sets
 * swallowRelease, so that the base class does not get a release without its press.
 */
#include "ui/CCheckTree.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStyledItemDelegate>

namespace vantrel {

namespace {

// The delegate's own view of a cell, to find where it draws the check box.
class CCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The option is a copy because initStyleOption fills it from the index; without the check
    // state added there, the style has no indicator to place.
    QRect CheckRect(QStyleOptionViewItem option, const QModelIndex& index,
                    const QWidget* view) const {
        initStyleOption(&option, index);
        const QStyle* style = view->style();
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    }
};

}  // namespace

CCheckTree::CCheckTree(QWidget* parent) : QTreeWidget(parent) {
    // CheckBoxRect casts the delegate back to this class unchecked, so another kind must not
    // replace it.
    setItemDelegate(new CCheckDelegate(this));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    // The selection keeps its colour when the focus is elsewhere.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
}

QTreeWidgetItem* CCheckTree::MakeNode(const QString& text) {
    auto* node = new QTreeWidgetItem({text});
    // Without ItemIsUserCheckable Qt's delegate does not change the tick itself; the box is still
    // drawn because a check state is set.
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    node->setCheckState(0, Qt::Unchecked);
    return node;
}

bool CCheckTree::IsTicked(const QTreeWidgetItem* node) {
    return node && node->checkState(0) == Qt::Checked;
}

void CCheckTree::Toggle(QTreeWidgetItem* node) {
    if (!node) {
        return;
    }
    const Qt::CheckState state = IsTicked(node) ? Qt::Unchecked : Qt::Checked;
    node->setCheckState(0, state);
    for (int i = 0; i < node->childCount(); ++i) {
        node->child(i)->setCheckState(0, state);
    }
    // With feeds A and B unticked, toggling A ticks A and the category but not B; toggling A again
    // unticks A alone.
    if (state == Qt::Checked && node->parent()) {
        node->parent()->setCheckState(0, Qt::Checked);
    }
}

QRect CCheckTree::CheckBoxRect(const QTreeWidgetItem* node) const {
    const QModelIndex index = indexFromItem(node);
    const QRect cell = visualRect(index);
    // A null node gives an invalid index, a node under a collapsed parent an empty cell.
    if (!index.isValid() || cell.isEmpty()) {
        return {};
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cell;
    return static_cast<const CCheckDelegate*>(itemDelegate())->CheckRect(option, index, this);
}

bool CCheckTree::OnCheckBox(const QPoint& position) const {
    const QTreeWidgetItem* node = itemAt(position);
    return node && CheckBoxRect(node).contains(position);
}

void CCheckTree::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton && OnCheckBox(position)) {
        Toggle(itemAt(position));
        swallowRelease = true;
        event->accept();
        return;
    }
    // Clears a flag left by a handled press whose release did not arrive.
    swallowRelease = false;
    QTreeWidget::mousePressEvent(event);
}

void CCheckTree::mouseReleaseEvent(QMouseEvent* event) {
    if (swallowRelease) {
        swallowRelease = false;
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

// A quick second tap on a check box is a tap of its own, not a double click.
void CCheckTree::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt reports the second of two quick presses as a double click instead of a press, so it has
    // to toggle here.
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton && OnCheckBox(position)) {
        Toggle(itemAt(position));
        swallowRelease = true;
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CCheckTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* node = currentItem();
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Toggle(node);
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // A node without children uses up the key too, so the base class does not move the
            // selection.
            if (node && node->childCount() > 0) {
                node->setExpanded(!node->isExpanded());
            }
            event->accept();
            return;
        default:
            QTreeWidget::keyPressEvent(event);
    }
}

}  // namespace vantrel
