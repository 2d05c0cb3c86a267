#include "ui/CDialogWork.h"

#include <QEventLoop>
#include <QMetaObject>
#include <thread>

#include "ui/CShellDialog.h"

namespace vantrel {

bool CDialogWork::Run(const std::function<void(const std::atomic<bool>& stop)>& work) {
    if (running) {
        return false;
    }
    running = true;
    // Shared with the thread, so that neither outlives the other's data even
    // if the dialog went away while the loop ran.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    stop = flag;
    SetBusy(true);

    QEventLoop loop;
    std::thread thread([&work, flag, &loop] {
        work(*flag);
        // Queued: quits the loop from its own thread, also if the work ends
        // before the loop has started.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    thread.join();

    running = false;
    SetBusy(false);
    return !flag->load();
}

void CDialogWork::Stop() {
    if (running && stop) {
        stop->store(true);
    }
}

void CDialogWork::SetBusy(bool busy) {
    if (!dialog) {
        return;
    }
    CSoftKeyBar* bar = dialog->SoftKeyBar();
    if (busy) {
        focusBefore = dialog->focusWidget();
    }
    dialog->Content()->setEnabled(!busy);
    if (bar->LeftKey()) {
        bar->LeftKey()->setEnabled(!busy);
    }
    if (bar->DoneButton()) {
        bar->DoneButton()->setEnabled(!busy);
    }
    if (busy) {
        // The dialog itself takes the keys, so that the back key stops the
        // work rather than editing a field.
        dialog->setFocus(Qt::OtherFocusReason);
    } else if (focusBefore) {
        focusBefore->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace vantrel
