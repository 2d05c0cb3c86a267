/*
 * Shows the feeds of one OPML file under their categories and hands the ticked ones to the
 * catalogue. The constructor reads the file into reader and builds the tree from it; each feed row
 * keeps its index in reader.feeds, which ties the tree to the parsed data, so reader must stay
 * unchanged while the dialog is open. The first show picks the icon size. OK collects the indexes
 * of the ticked rows, imports them and closes; RunImportDialog runs this whole course and turns
 * the outcome into 1 or 2.
 */
#include "ui/CImportDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <vector>

#include "base/Strings.h"
#include "catalogue/OpmlImport.h"
#include "platform_qt/MessageBox.h"
#include "ui/Commands.h"

namespace vantrel {

namespace {

// Holds a feed row's index in reader.feeds: set by FillTree, read back by Import.
constexpr int kFeedIndexRole = Qt::UserRole;

// Below this client width the tree shows 16-pixel icons, from it 32.
constexpr int kWideClient = 400;

// The feed symbol: a dot and two rings on an orange square.
constexpr char kFeedSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
<rect x="0.5" y="0.5" width="15" height="15" rx="3" fill="#f28c28" stroke="#c46a12"/>
<circle cx="4.5" cy="11.5" r="1.6" fill="#fff"/>
<path d="M3 7.2a5.8 5.8 0 0 1 5.8 5.8" fill="none" stroke="#fff" stroke-width="1.8"/>
<path d="M3 3.4a9.6 9.6 0 0 1 9.6 9.6" fill="none" stroke="#fff" stroke-width="1.8"/>
</svg>)";

QIcon SvgIcon(const char* svg, int side) {
    QSvgRenderer renderer{QByteArray(svg)};
    QIcon icon;
    // Two pixmaps, for normal and double-density screens: side 16 gives 16 and 32 real pixels. The
    // ratio is set only after painting, so the symbol is rendered over the full pixel size.
    for (int scale : {1, 2}) {
        QPixmap pixmap(side * scale, side * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
        icon.addPixmap(pixmap, QIcon::Selected);  // not dimmed on the selected row
    }
    return icon;
}

}  // namespace

CImportDialog::CImportDialog(const std::u16string& path, CCatalogue& catalogue, QWidget* owner)
    : CShellDialog(BAR_OK_CANCEL, owner), catalogue(catalogue) {
    tree = new CCheckTree(Content());
    tree->setObjectName(QString::number(IDC_IMPORT_TREE));
    auto* layout = new QVBoxLayout(Content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree);

    // The order matters: FillTree works from what reader holds, and SetIconSide reaches only rows
    // that exist.
    reader.Read(path);
    FillTree();
    SetIconSide(16);
}

QIcon CImportDialog::CategoryIcon(int side) {
    const QPixmap folder =
        QApplication::style()->standardIcon(QStyle::SP_DirIcon).pixmap(side, side);
    QIcon icon(folder);
    icon.addPixmap(folder, QIcon::Selected);
    return icon;
}

QIcon CImportDialog::FeedIcon(int side) {
    return SvgIcon(kFeedSvg, side);
}

// Icons come afterwards, by SetIconSide.
void CImportDialog::FillTree() {
    tree->clear();
    const std::vector<size_t> shown = reader.ShownCategories();
    // One slot per category of the file, so a feed's category number finds its node directly;
    // categories that are not shown keep a null slot, and their feeds are passed over below.
    std::vector<QTreeWidgetItem*> nodes(reader.categories.size(), nullptr);
    for (size_t index : shown) {
        const std::u16string& name = reader.categories[index].name;
        QTreeWidgetItem* node =
            CCheckTree::MakeNode(QString::fromStdU16String(name.substr(0, kMaxNodeText)));
        tree->addTopLevelItem(node);
        nodes[index] = node;
    }
    for (size_t index = 0; index < reader.feeds.size(); ++index) {
        const OpmlFeed& feed = reader.feeds[index];
        QTreeWidgetItem* category = nodes[static_cast<size_t>(feed.category)];
        if (!category) {
            continue;
        }
        QTreeWidgetItem* node =
            CCheckTree::MakeNode(QString::fromStdU16String(feed.title.substr(0, kMaxNodeText)));
        node->setData(0, kFeedIndexRole, static_cast<qulonglong>(index));
        category->addChild(node);
    }
    tree->expandAll();
    if (QTreeWidgetItem* first = tree->topLevelItem(0)) {
        tree->setCurrentItem(first);
    }
    tree->scrollToTop();
}

void CImportDialog::SetIconSide(int side) {
    tree->setIconSize(QSize(side, side));
    const QIcon categoryIcon = CategoryIcon(side);
    const QIcon feedIcon = FeedIcon(side);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = tree->topLevelItem(i);
        category->setIcon(0, categoryIcon);
        for (int j = 0; j < category->childCount(); ++j) {
            category->child(j)->setIcon(0, feedIcon);
        }
    }
}

// The icon size follows the client width the dialog opens with.
void CImportDialog::showEvent(QShowEvent* event) {
    CShellDialog::showEvent(event);
    // Done once, on the first show, when the dialog has its width: 400 gives 32-pixel icons, 399
    // gives 16. Later shows leave the icons, the scroll position and the focus alone.
    if (!iconsChosen) {
        iconsChosen = true;
        SetIconSide(width() >= kWideClient ? 32 : 16);
        tree->scrollToTop();
        tree->setFocus();
    }
}

void CImportDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) {
        CShellDialog::keyPressEvent(event);
        return;
    }
    QTreeWidgetItem* node = tree->currentItem();
    if (node) {
        // A category has no parent item, so the tree's invisible root stands in and categories
        // count as siblings of each other. At either end the selection stays, and the key is still
        // accepted.
        QTreeWidgetItem* parent = node->parent() ? node->parent() : tree->invisibleRootItem();
        const int sibling = parent->indexOfChild(node) + (key == Qt::Key_Up ? -1 : 1);
        if (sibling >= 0 && sibling < parent->childCount()) {
            tree->setCurrentItem(parent->child(sibling));
        }
    }
    event->accept();
}

void CImportDialog::OnCommand(int command) {
    if (command == CMD_OK) {
        // Import runs before done, so a failure message still has the open dialog as its owner;
        // the result is 1 even then.
        Import();
        done(1);
        return;
    }
    if (command == CMD_CANCEL) {
        done(2);
    }
}

// The ticked feeds of every category node, in tree order.
void CImportDialog::Import() {
    std::vector<size_t> chosen;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* category = tree->topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j) {
            const QTreeWidgetItem* feed = category->child(j);
            // Only feed rows are asked; the tick of a category node itself adds nothing here.
            if (CCheckTree::IsTicked(feed)) {
                chosen.push_back(static_cast<size_t>(feed->data(0, kFeedIndexRole).toULongLong()));
            }
        }
    }
    if (!ImportOpmlFeeds(catalogue, reader, chosen, &skipped)) {
        ShowMessage(this, IDS_SAVE_FAILED, IDS_WARNING);
    }
}

int RunImportDialog(QWidget* owner, const std::u16string& path, CCatalogue& catalogue,
                    size_t* skipped) {
    CImportDialog dialog(path, catalogue, owner);
    // Any other outcome, such as the 0 of QDialog::Rejected, is reported as cancelled.
    const int result = dialog.exec() == 1 ? 1 : 2;
    if (skipped) {
        *skipped = result == 1 ? dialog.skipped : 0;
    }
    return result;
}

}  // namespace vantrel
