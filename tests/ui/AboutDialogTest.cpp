// The About box: what it shows, how it closes, and that the window behind it
// keeps serving an update's reports while it is open.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMetaObject>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "tests/ui/DialogTestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CAboutDialog.h"
#include "ui/CatalogueCommands.h"
#include "ui/Commands.h"

namespace vantrel {
namespace {

using test::Control;

TEST(AboutDialog, ShowsTheIconTheNameAndTheCredits) {
    CAboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("关于"));
    auto* icon = Control<QLabel>(&dialog, CAboutDialog::IDC_ABOUT_ICON);
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(Control<QLabel>(&dialog, CAboutDialog::IDC_ABOUT_NAME)->text(),
              QStringLiteral("Vantrel v0.45"));
    EXPECT_EQ(Control<QLabel>(&dialog, CAboutDialog::IDC_ABOUT_CREDITS)->text(),
              QString::fromStdU16String(kAboutCredits));
    // One soft key, OK.
    EXPECT_TRUE(test::SoftKey(&dialog, CMD_OK));
    EXPECT_EQ(dialog.SoftKeyBar()->RightKey(), nullptr);
}

TEST(AboutDialog, OkDoneAndTheBackKeyCloseIt) {
    struct Case {
        const char* name;
        std::function<void(CAboutDialog*)> close;
        int result;
    } cases[] = {
        {"OK", [](CAboutDialog* d) { test::SoftKey(d, CMD_OK)->click(); }, 1},
        {"done", [](CAboutDialog* d) { d->findChild<QToolButton*>("done")->click(); }, 1},
        {"back key", [](CAboutDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        test::CDialogDriver<CAboutDialog> driver(c.close);
        EXPECT_EQ(RunAboutDialog(&owner), c.result);
        EXPECT_TRUE(driver.Ran());
    }
}

// An update reports to the main window synchronously from its worker; the
// box must not hold those reports up.
TEST(AboutDialog, ReportsOfAWorkerReachTheWindowBehindIt) {
    QWidget owner;
    std::atomic<int> delivered = 0;
    std::thread worker;
    test::CDialogDriver<CAboutDialog> driver([&](CAboutDialog* dialog) {
        worker = std::thread([&] {
            for (int i = 0; i < 3; ++i) {
                QMetaObject::invokeMethod(
                    &owner, [&] { ++delivered; }, Qt::BlockingQueuedConnection);
            }
        });
        test::WaitUntil([&] { return delivered == 3; });
        test::SoftKey(dialog, CMD_OK)->click();
    });
    EXPECT_EQ(RunAboutDialog(&owner), 1);
    worker.join();
    EXPECT_EQ(delivered, 3);
}

}  // namespace
}  // namespace vantrel
