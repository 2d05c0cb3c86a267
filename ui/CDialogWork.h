#pragma once
// Network work started from a dialog (the title fetch, the connection test)
// that must not freeze the program: the work runs on a helper thread while a
// local event loop keeps every window painting and the main window taking
// the update worker's status and progress. The dialog's controls, its left
// soft key and its done button are disabled meanwhile; the back key, the
// right soft key ("取消") and closing the window stop the work instead of
// closing the dialog (the dialog's OnCommand sends command 2 to Stop while
// Running). The call returns when the work has ended, so the dialog stays
// modal and one piece of work runs at a time.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

namespace vantrel {

class CShellDialog;

class CDialogWork {
public:
    explicit CDialogWork(CShellDialog* dialog) : dialog(dialog) {}
    CDialogWork(const CDialogWork&) = delete;
    CDialogWork& operator=(const CDialogWork&) = delete;

    // Runs work on a helper thread and returns when it has ended. work gets
    // the stop flag to hand to the download. Returns false when the work was
    // stopped, true otherwise; nothing runs (false) while work is running.
    // Must be called on the user-interface thread.
    bool Run(const std::function<void(const std::atomic<bool>& stop)>& work);
    bool Running() const { return running; }
    // Asks the running work to end; the download ends within about 0.1 s.
    void Stop();

private:
    void SetBusy(bool busy);

    QPointer<CShellDialog> dialog;
    bool running = false;
    std::shared_ptr<std::atomic<bool>> stop;
    QPointer<QWidget> focusBefore;
};

}  // namespace vantrel
