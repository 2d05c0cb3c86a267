#pragma once
// The test-event channel of the window program: one line of UTF-8 text per
// thing a script driving the program from outside may wait for, so that it
// waits for what happened instead of for a while. Off unless the
// environment variable VANTREL_TEST_EVENTS is set; then the lines go to
// standard output, each flushed at once. Every line is a word, a space and
// its arguments:
//
//   ready                    the window is up and answers later starts
//   window ID                the main window's native id (an X window),
//                            just before first-frame
//   first-frame              its first frame was painted and handed over
//   restored                 a later start restored the window
//   placed STATE W H         the window was shown (at start or from the
//                            background) and has settled: STATE maximised
//                            or normal, W x H its frame
//   fill W H                 the window system left a window asked to be
//                            maximised smaller than its screen; the window
//                            took the W x H available itself (before placed)
//   window-saved LINE        window.conf now holds LINE (base/CWindowState.h)
//   status TEXT              the status line shows TEXT
//   page TITLE               the item page shows an item (its first line)
//   screen N NAME            screen N is current: 0 tree, 1 list, 2 page
//   list N                   the item list was filled with N items
//   select KIND TEXT         the feed tree's selection: KIND is category,
//                            feed or none (then without TEXT)
//   counts N                 the feed tree's unread counts were read again;
//                            N is the sum over every feed
//   command-done N           the window's command N has done its work (a
//                            command that runs a dialog: once it is closed)
//   update-start all|selection, update-end
//   menu-open MENU ENTRIES   a menu opened; MENU is its number
//                            (ui/Commands.h), or PARENT/POSITION for a
//                            sub-menu (POSITION counts PARENT's entries
//                            from 1). ENTRIES are the entries in the order
//                            shown: a command number, "-" before it when
//                            greyed, "*" after it when checked; a sub-menu
//                            is its entries in brackets: [40025 -40043]
//   menu-close MENU
//   dialog-open NAME, dialog-close NAME
//                            NAME is the window title, or the object name,
//                            or the class name when it has neither
//   message TEXT             a message box shows TEXT (after its
//                            dialog-open)
//   dialog-busy NAME, dialog-ready NAME
//                            a dialog's network work (a title fetch, the
//                            connection test) started or ended
//
// With VANTREL_TEST_OPEN_FIRST_ITEM also set, the window opens the first
// feed of the tree and the first item of its list once its first frame is
// out, as Enter on each would (the first-item-page benchmark waits for its
// "page" line).
//
// Texts are on one line (runs of white space as one space). Each line is
// written from the event loop after the event that causes it has been
// handled, so that what the line reports is complete when it is read (a
// command's saves are made, a screen's read mark is stored, a menu takes
// keys).
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace vantrel {

class CMainFrame;

class CTestEvents : public QObject {
    Q_OBJECT
public:
    // Receives each line, without its line end.
    using Writer = std::function<void(const QByteArray& line)>;

    // Watches every menu and dialog of the application from now on.
    explicit CTestEvents(Writer writer, QObject* parent = nullptr);
    ~CTestEvents() override;

    // Standard output when VANTREL_TEST_EVENTS is set, else null (silent).
    static std::unique_ptr<CTestEvents> FromEnvironment();

    // Reports the main window's screens, item list, tree selection,
    // commands, updates, status line and pages, and its first frame.
    void Watch(CMainFrame& frame);

    // Writes line from the event loop (any thread may call).
    void Report(const QString& line);

    // The ENTRIES of a menu-open line for menu.
    static QString MenuEntries(const QMenu& menu);
    // The number a menu-open line gives menu; empty for a menu of no bar.
    static QString MenuNumber(const QMenu& menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReportSelection(CMainFrame& frame);
    bool FilterMenu(QMenu* menu, QEvent* event);
    bool FilterDialog(QWidget* window, QEvent* event);
    void OpenFirstItem(CMainFrame& frame);

    Writer writer;
    QPointer<QWidget> firstFrameOf;  // until its first paint
    CMainFrame* frameWatched = nullptr;
    bool openFirstItem = false;
    uint64_t selectionId = UINT64_MAX;
    QString selectionText;
};

}  // namespace vantrel
