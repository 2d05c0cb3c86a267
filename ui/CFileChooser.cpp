#include "ui/CFileChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Strings.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtText.h"
#include "ui/Commands.h"
#include "ui/Touch.h"

namespace vantrel {

namespace {

// Shown when a folder or a file lies deeper than the chooser's texts hold.
constexpr char16_t kTextPathTooLong[] = u"路径太长，无法打开";

// A thin window border, added twice to the width the columns share.
constexpr int kBorderWidth = 1;

constexpr int kKindRole = Qt::UserRole;

// The start folder as the chooser keeps it: absolute, cleaned, ending with
// '/'. "/" when folder is not an existing folder or does not fit.
std::u16string UsableFolder(const std::u16string& folder) {
    QString path = QString::fromStdU16String(folder);
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir()) {
        return u"/";
    }
    path = QDir::cleanPath(path);
    if (!path.endsWith(u'/')) {
        path += u'/';
    }
    if (static_cast<size_t>(path.size()) >= CFileChooser::kFolderRoom) {
        return u"/";
    }
    return path.toStdU16String();
}

// Case-blind name order, then case-sensitive, so that the listing is the
// same on every run.
bool NameBefore(const QFileInfo& a, const QFileInfo& b) {
    const int blind = QString::compare(a.fileName(), b.fileName(), Qt::CaseInsensitive);
    return blind != 0 ? blind < 0 : a.fileName() < b.fileName();
}

}  // namespace

CFileChooser::CFileChooser(QWidget* owner) : CShellDialog(BAR_FILE_CHOOSER, owner) {
    setWindowTitle(LoadQString(IDS_OPEN));

    // The folder is kept in a label the dialog does not show, as the
    // chooser shows only its list when it opens a file.
    folderLabel = new QLabel(Content());
    folderLabel->setObjectName(QString::number(IDC_FOLDER_LABEL));
    folderLabel->hide();

    list = new QTreeWidget(Content());
    list->setObjectName(QString::number(IDC_FILE_LIST));
    list->setColumnCount(2);
    list->setHeaderLabels({LoadQString(IDS_FILE_NAME), LoadQString(IDS_SIZE)});
    list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setIconSize(QSize(16, 16));
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    list->setColumnWidth(0, 70);
    list->setColumnWidth(1, 65);
    // By pixels, so that a finger moves the rows as far as it goes.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setItemDelegate(new CTouchRowDelegate(list));
    EnableTouchScrolling(*list);

    auto* layout = new QVBoxLayout(Content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);

    connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) {
        // The second tap of a double tap lands on the refilled list: the
        // first tap has acted already.
        if (secondTap) {
            secondTap = false;
            return;
        }
        Activate(row);
    });
}

void CFileChooser::Start(std::u16string_view newFilter, const std::u16string& folder) {
    filter = ToQString(newFilter.substr(0, kFolderRoom - 1)).toLower().toStdU16String();
    currentFolder = UsableFolder(folder);
    resultPath.clear();
    Fill();
}

std::u16string CFileChooser::Extension(std::u16string_view name) {
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || dot == 0) {
        return {};
    }
    return std::u16string(name.substr(dot + 1));
}

bool CFileChooser::MatchesFilter(std::u16string_view name, std::u16string_view lowerFilter) {
    const QString extension = QString::fromStdU16String(Extension(name)).toLower();
    return !extension.isEmpty() && ToQString(lowerFilter).contains(extension);
}

QString CFileChooser::SizeText(uint64_t bytes) {
    constexpr uint64_t kKilo = 1024;
    constexpr uint64_t kMega = 1024 * 1024;
    if (bytes <= kKilo) {
        return QStringLiteral("%1B").arg(bytes);
    }
    if (bytes <= kMega) {
        return QString::asprintf("%.1fKB", static_cast<double>(bytes) / kKilo);
    }
    return QString::asprintf("%.1fMB", static_cast<double>(bytes) / kMega);
}

CFileChooser::RowKind CFileChooser::Kind(const QTreeWidgetItem* row) {
    return static_cast<RowKind>(row->data(0, kKindRole).toInt());
}

// Rows: ".." (except at the root), the folders in name order, then the
// matching files in the reverse of name order; each folder goes after the
// folders listed before it, each file directly after the folders.
void CFileChooser::Fill() {
    list->setUpdatesEnabled(false);
    list->clear();
    folderLabel->setText(QString::fromStdU16String(currentFolder));

    int folderEnd = 0;  // the row after the last folder
    if (currentFolder != u"/") {
        auto* up = new QTreeWidgetItem({QStringLiteral(".."), QString()});
        // No picture, but the room of one, so that the row is as high as
        // the others and the names line up.
        QPixmap blank(list->iconSize());
        blank.fill(Qt::transparent);
        up->setIcon(0, QIcon(blank));
        up->setData(0, kKindRole, static_cast<int>(RowKind::Up));
        list->addTopLevelItem(up);
        folderEnd = 1;
    }

    // Hidden entries are left out, as file managers do by default. A folder
    // that cannot be read gives no entries.
    QDir folder(QString::fromStdU16String(currentFolder));
    QFileInfoList entries =
        folder.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(entries.begin(), entries.end(), NameBefore);

    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (entry.isDir()) {
            auto* row = new QTreeWidgetItem({name, LoadQString(IDS_FOLDER)});
            row->setIcon(0, folderIcon);
            row->setData(0, kKindRole, static_cast<int>(RowKind::Folder));
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            list->insertTopLevelItem(folderEnd++, row);
        } else if (MatchesFilter(name.toStdU16String(), filter)) {
            auto* row = new QTreeWidgetItem({name, SizeText(static_cast<uint64_t>(entry.size()))});
            row->setIcon(0, fileIcon);
            row->setData(0, kKindRole, static_cast<int>(RowKind::File));
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            list->insertTopLevelItem(folderEnd, row);
        }
    }

    if (QTreeWidgetItem* first = list->topLevelItem(0)) {
        list->setCurrentItem(first);
        list->scrollToItem(first);
    }
    list->setFocus();
    list->setUpdatesEnabled(true);
}

void CFileChooser::Activate(QTreeWidgetItem* row) {
    if (!row) {
        return;
    }
    const std::u16string name = row->text(0).toStdU16String();
    switch (Kind(row)) {
        case RowKind::File: {
            std::u16string path = currentFolder + name;
            if (path.size() >= kResultRoom) {
                RefusePathTooLong();
                return;
            }
            resultPath = std::move(path);
            done(1);
            return;
        }
        case RowKind::Up: {
            // Cut after the '/' before the trailing one; at the first level
            // this leaves "/".
            const size_t cut = currentFolder.rfind(u'/', currentFolder.size() - 2);
            currentFolder.resize(cut == std::u16string::npos ? 1 : cut + 1);
            Fill();
            return;
        }
        case RowKind::Folder: {
            std::u16string next = currentFolder + name + u'/';
            if (next.size() >= kFolderRoom) {
                RefusePathTooLong();
                return;
            }
            currentFolder = std::move(next);
            Fill();
            return;
        }
    }
}

void CFileChooser::RefusePathTooLong() {
    ShowMessageText(this, kTextPathTooLong, IDS_WARNING);
}

void CFileChooser::OnCommand(int command) {
    switch (command) {
        case CMD_SOFT_OK:
        case CMD_OK: {
            QTreeWidgetItem* row = list->currentItem();
            if (row && row->isSelected() && Kind(row) == RowKind::File) {
                Activate(row);
            }
            return;
        }
        case CMD_SOFT_CANCEL:
            done(0);
            return;
        default:
            // The back key (2) goes to the list, which has no use for it.
            return;
    }
}

void CFileChooser::reject() {
    done(0);
}

bool CFileChooser::eventFilter(QObject* watched, QEvent* event) {
    if (!list) {
        // The base class watches the content area while the list is made.
    } else if (watched == list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            secondTap = false;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            secondTap = true;
        }
    } else if (watched == list) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                return HandleListKey(key->key());
            }
        } else if (event->type() == QEvent::Resize) {
            LayOutColumns();
        }
    }
    return CShellDialog::eventFilter(watched, event);
}

// True when the key was handled here; false lets the list act on it.
bool CFileChooser::HandleListKey(int key) {
    const int count = list->topLevelItemCount();
    QTreeWidgetItem* current = list->currentItem();
    const int row = current ? list->indexOfTopLevelItem(current) : -1;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Activate(current && current->isSelected() ? current : nullptr);
            return true;
        case Qt::Key_Down:
            if (count >= 2 && row == count - 1) {
                list->setCurrentItem(list->topLevelItem(0));
                list->scrollToItem(list->topLevelItem(0));
                return true;
            }
            if (row >= 0) {
                list->scrollToItem(list->topLevelItem(std::min(row + 2, count - 1)));
            }
            return false;
        case Qt::Key_Up:
            if (count >= 2 && row == 0) {
                list->setCurrentItem(list->topLevelItem(count - 1));
                list->scrollToItem(list->topLevelItem(count - 1));
                return true;
            }
            if (row >= 0) {
                list->scrollToItem(list->topLevelItem(std::max(row - 2, 0)));
            }
            return false;
        default:
            return false;
    }
}

// Unit m = (width + 2 borders - scroll bar) / 5: three for the name, two for
// the size.
void CFileChooser::LayOutColumns() {
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int unit = std::max(0, (list->width() + 2 * kBorderWidth - scrollBar) / 5);
    list->setColumnWidth(0, 3 * unit);
    list->setColumnWidth(1, 2 * unit);
}

int ChooseFile(CFileChooser& chooser, QWidget* owner, std::u16string_view filter,
               std::u16string& folder) {
    folder = UsableFolder(folder);
    if (owner && chooser.parentWidget() != owner) {
        chooser.setParent(owner, chooser.windowFlags());
    }
    chooser.Start(filter, folder);
    const int result = chooser.exec();
    folder = chooser.CurrentFolder();
    return result == 1 ? 1 : 0;
}

}  // namespace vantrel
