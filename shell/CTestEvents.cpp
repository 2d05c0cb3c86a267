/*
 * Turns what the main window does into text lines for a script. Two sources feed it: Watch ties
 * signals of the window and its parts to lines, and an event filter on the application object
 * picks out the window's first paint, menus and dialogs that show or hide, and dialogs whose
 * content is switched on or off. Both go through Report, which queues the line for the writer, so
 * lines come out in the order they were reported. The filter returns false on every path, so the
 * events still reach their receivers.
 */
#include "shell/CTestEvents.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <cstdio>

#include "base/StartupMarks.h"
#include "ui/CFeedTree.h"
#include "ui/CItemList.h"
#include "ui/CMainFrame.h"
#include "ui/CUpdateController.h"
#include "ui/CWindowPlacement.h"

namespace vantrel {

namespace {

// Indexed by the numeric value of Screen, so the order here must follow that enum: value 1 gives
// "screen 1 list".
const char* const kScreenNames[] = {"tree", "list", "page"};

// The entries a menu shows: visible actions, separators left out.
QList<QAction*> ShownEntries(const QMenu& menu) {
    // Keeps the order of the menu's actions. MenuNumber counts positions in this list and
    // MenuEntries prints it, so the two agree on which entry is the second.
    QList<QAction*> shown;
    for (QAction* action : menu.actions()) {
        if (action->isVisible() && !action->isSeparator()) {
            shown.append(action);
        }
    }
    return shown;
}

// The title of a window, else its object name, else its class name.
QString WindowName(const QWidget& window) {
    if (!window.windowTitle().isEmpty()) {
        return window.windowTitle().simplified();
    }
    if (!window.objectName().isEmpty()) {
        return window.objectName();
    }
    // The meta object gives the name with its namespace; the last part after "::" is kept, and a
    // name without "::" stays whole.
    const QString className = QString::fromLatin1(window.metaObject()->className());
    return className.section(QStringLiteral("::"), -1);
}

}  // namespace

CTestEvents::CTestEvents(Writer writer, QObject* parent)
    : QObject(parent), writer(std::move(writer)) {
    // On the application object the filter sees events of all the widgets, before they do. The
    // application object must therefore exist before this one is made.
    qApp->installEventFilter(this);
}

CTestEvents::~CTestEvents() {
    // qApp is null once the application object is gone, and there is then nothing to remove the
    // filter from.
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

std::unique_ptr<CTestEvents> CTestEvents::FromEnvironment() {
    if (!qEnvironmentVariableIsSet("VANTREL_TEST_EVENTS")) {
        return nullptr;
    }
    return std::make_unique<CTestEvents>([](const QByteArray& line) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fputc('\n', stdout);
        // Standard output to a pipe is buffered in blocks; without the flush a waiting script
        // would not see the line until much later.
        std::fflush(stdout);
    });
}

// The text is turned into bytes at once and the queued call owns them, so the caller's string need
// not live on. Lines still queued when this object is destroyed are dropped.
void CTestEvents::Report(const QString& line) {
    // Queued even on this thread: the line follows the rest of the handling
    // of the event that caused it.
    QMetaObject::invokeMethod(
        this, [this, bytes = line.toUtf8()] { writer(bytes); }, Qt::QueuedConnection);
}

// Call before the window is first painted, as the filter recognises that paint by firstFrameOf.
// The frame is also kept as a plain pointer for OpenFirstItem and must still exist when that runs.
void CTestEvents::Watch(CMainFrame& frame) {
    firstFrameOf = &frame;
    frameWatched = &frame;
    openFirstItem = qEnvironmentVariableIsSet("VANTREL_TEST_OPEN_FIRST_ITEM");
    connect(&frame, &CMainFrame::StatusShown, this,
            [this](const QString& text) { Report("status " + text.simplified()); });
    connect(&frame, &CMainFrame::PageShown, this, [this](const QString& text) {
        Report("page " + text.section(QLatin1Char('\n'), 0, 0).simplified());
    });
    connect(&frame, &CMainFrame::ScreenShown, this, [this](Screen shown) {
        const int screen = static_cast<int>(shown);
        // A value outside the table is reported with "?" as its name, as in "screen 3 ?", instead
        // of reading past its end.
        const bool named = screen >= 0 && screen < int(std::size(kScreenNames));
        Report(QStringLiteral("screen %1 %2").arg(screen).arg(named ? kScreenNames[screen] : "?"));
    });
    connect(&frame, &CMainFrame::CountsShown, this,
            [this](qint64 unread) { Report(QStringLiteral("counts %1").arg(unread)); });
    connect(&frame, &CMainFrame::CommandDone, this,
            [this](int command) { Report(QStringLiteral("command-done %1").arg(command)); });
    connect(frame.ItemList(), &CItemList::Filled, this,
            [this](int rows) { Report(QStringLiteral("list %1").arg(rows)); });
    // Changed may come without a new selection; ReportSelection drops the repeats.
    connect(frame.Tree(), &CFeedTree::Changed, this, [this, &frame] { ReportSelection(frame); });
    connect(frame.Updates(), &CUpdateController::StateChanged, this, [this](UpdateState state) {
        Report(state == UpdateState::Idle          ? QStringLiteral("update-end")
               : state == UpdateState::UpdatingAll ? QStringLiteral("update-start all")
                                                   : QStringLiteral("update-start selection"));
    });
    connect(frame.Placement(), &CWindowPlacement::Placed, this,
            [this](const QRect& frame, bool maximised) {
                Report(QStringLiteral("placed %1 %2 %3")
                           .arg(maximised ? "maximised" : "normal")
                           .arg(frame.width())
                           .arg(frame.height()));
            });
    connect(frame.Placement(), &CWindowPlacement::MaximisedByHand, this, [this](const QRect& area) {
        Report(QStringLiteral("fill %1 %2").arg(area.width()).arg(area.height()));
    });
    connect(frame.Placement(), &CWindowPlacement::Saved, this, [this](const CWindowState& state) {
        Report("window-saved " + QString::fromStdString(WriteWindowState(state)).trimmed());
    });
    // Reports the starting selection. selectionId starts at UINT64_MAX, so even an empty selection
    // (id 0) differs from it and gives "select none".
    ReportSelection(frame);
}

void CTestEvents::ReportSelection(CMainFrame& frame) {
    const CCatalogueNode* node = frame.Catalogue().Selected();
    const uint64_t id = node ? node->id : 0;
    const QString text = node ? QString::fromStdU16String(node->text).simplified() : QString();
    // The text is compared as well as the id, so a selected node that gets a new name is reported
    // again.
    if (id == selectionId && text == selectionText) {
        return;
    }
    selectionId = id;
    selectionText = text;
    if (!node) {
        Report(QStringLiteral("select none"));
        return;
    }
    Report(QStringLiteral("select %1 %2").arg(node->IsFeed() ? "feed" : "category", text));
}

// A menu named "menu101" has the number 101. A sub-menu takes its parent's number and its place
// there, so the second shown entry of that menu is 101/2, and deeper levels add further parts. If
// the chain of parents reaches no numbered menu, the result is empty.
QString CTestEvents::MenuNumber(const QMenu& menu) {
    static const QString prefix = QStringLiteral("menu");
    if (menu.objectName().startsWith(prefix)) {
        return menu.objectName().mid(prefix.size());
    }
    const auto* parent = qobject_cast<const QMenu*>(menu.parentWidget());
    if (!parent) {
        return QString();
    }
    const QString parentNumber = MenuNumber(*parent);
    // The position is -1 when the parent does not show this menu's entry; the menu then gets no
    // number.
    const qsizetype position = ShownEntries(*parent).indexOf(menu.menuAction());
    if (parentNumber.isEmpty() || position < 0) {
        return QString();
    }
    return QStringLiteral("%1/%2").arg(parentNumber).arg(position + 1);
}

QString CTestEvents::MenuEntries(const QMenu& menu) {
    QStringList entries;
    for (const QAction* action : ShownEntries(menu)) {
        // The marks are built around the number: a greyed and checked command 40043 becomes
        // "-40043*", and a greyed sub-menu has the "-" before its bracket.
        QString entry = action->isEnabled() ? QString() : QStringLiteral("-");
        if (const QMenu* sub = action->menu()) {
            entry += '[' + MenuEntries(*sub) + ']';
        } else {
            // An action whose data holds no number is printed as 0.
            entry += QString::number(action->data().toInt());
        }
        if (action->isChecked()) {
            entry += '*';
        }
        entries.append(entry);
    }
    return entries.join(' ');
}

bool CTestEvents::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint && watched == firstFrameOf) {
        // The frame is flushed to the window system within the same update,
        // before the queued line.
        StartupMark("first paint");
        Report(QStringLiteral("window %1").arg(firstFrameOf->winId()));
        // Cleared so that later paints of the window no longer match and the lines are given once.
        firstFrameOf = nullptr;
        Report(QStringLiteral("first-frame"));
        if (openFirstItem) {
            // Queued after the two lines above, so "first-frame" is written before the item is
            // looked for.
            QMetaObject::invokeMethod(
                this, [this] { OpenFirstItem(*frameWatched); }, Qt::QueuedConnection);
        }
        return false;
    }
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::EnabledChange) {
        return false;
    }
    // Spontaneous events come from the window system, such as a window being minimised; only what
    // the program itself shows or hides counts.
    if (event->spontaneous() || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        return FilterMenu(menu, event);
    }
    if (type == QEvent::EnabledChange) {
        // The content area of a dialog (ui/CShellDialog.h) is disabled while
        // the dialog's network work runs (ui/CDialogWork.h).
        auto* dialog = qobject_cast<QDialog*>(widget->parentWidget());
        // Content disabled while its dialog is still hidden, as during its set-up, gives no line.
        if (dialog && dialog->isVisible() && widget->objectName() == QLatin1String("content")) {
            Report((widget->isEnabled() ? "dialog-ready " : "dialog-busy ") + WindowName(*dialog));
        }
        return false;
    }
    return widget->isWindow() ? FilterDialog(widget, event) : false;
}

// Takes the first feed that has an entry, going through the categories in order, and stops there.
// With no such feed nothing opens.
void CTestEvents::OpenFirstItem(CMainFrame& frame) {
    for (const auto& category : frame.Catalogue().Categories()) {
        for (const auto& feed : category->Children()) {
            if (!feed->entry) {
                continue;
            }
            CItemList* list = frame.ItemList();
            // Connected before the feed is opened, so that a fill during OpenNode is not missed.
            // It serves one fill only: if that one brings no rows, no item is opened.
            connect(
                list, &CItemList::Filled, this,
                [list](int rows) {
                    if (rows > 0) {
                        list->SelectRow(0);
                        list->OpenSelectedItem();
                    }
                },
                // Queued: the list finishes its filling before the item opens.
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
            frame.Catalogue().Select(feed.get());
            frame.Tree()->OpenNode(feed.get());
            return;
        }
    }
}

bool CTestEvents::FilterMenu(QMenu* menu, QEvent* event) {
    const QString number = MenuNumber(*menu);
    // A menu without a number, such as a context menu outside the numbered ones, gives no lines.
    if (number.isEmpty()) {
        return false;
    }
    if (event->type() == QEvent::Show) {
        // Trimmed because a menu with no shown entries would leave a space at the end.
        Report(QStringLiteral("menu-open %1 %2").arg(number, MenuEntries(*menu)).trimmed());
    } else if (event->type() == QEvent::Hide) {
        Report(QStringLiteral("menu-close %1").arg(number));
    }
    return false;
}

bool CTestEvents::FilterDialog(QWidget* window, QEvent* event) {
    if (!qobject_cast<QDialog*>(window)) {
        return false;
    }
    const QString name = WindowName(*window);
    if (event->type() == QEvent::Hide) {
        Report("dialog-close " + name);
        return false;
    }
    if (event->type() == QEvent::Show) {
        Report("dialog-open " + name);
        // The box's text is queued after the dialog's own line, so a script can read "dialog-open"
        // first and "message" next.
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            Report("message " + box->text().simplified());
        }
    }
    return false;
}

}  // namespace vantrel
