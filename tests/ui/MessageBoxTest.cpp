// Message boxes: the caption, text and icon they show, their owner, and the
// seam that answers them in tests.
#include <gtest/gtest.h>

#include <QWidget>
#include <thread>

#include "base/Strings.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtHost.h"
#include "tests/ui/UiTestUtil.h"

namespace vantrel {
namespace {

TEST(MessageBox, ShowsStringsWithTheInformationIconOwnedByTheGivenWindow) {
    CMessageBoxAnswers answers;
    QWidget owner;
    ShowMessage(&owner, IDS_VOLUME_MOUNT_ERROR, IDS_WARNING);
    ShowMessageText(nullptr, u"自由文本", IDS_WARNING);
    ASSERT_EQ(answers.Shown().size(), 2u);
    const auto& first = answers.Shown()[0];
    EXPECT_EQ(first.owner, &owner);
    EXPECT_EQ(first.icon, QMessageBox::Information);
    EXPECT_EQ(first.caption, QStringLiteral("警告"));
    EXPECT_EQ(first.text, QStringLiteral("数据卷装载错误，程序将退出"));
    EXPECT_EQ(answers.Shown()[1].owner, nullptr);
    EXPECT_EQ(answers.Shown()[1].text, QStringLiteral("自由文本"));

    answers.Queue(QMessageBox::No);
    EXPECT_EQ(ShowMessageBox(nullptr, QMessageBox::Question, "q", "?",
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::No);
    // With the queue empty, the default button answers.
    EXPECT_EQ(ShowMessageBox(nullptr, QMessageBox::Question, "q", "?",
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::Yes);
}

// The core may report from the update worker; the box then shows on the
// user-interface thread while the worker waits.
TEST(MessageBox, HostShowsBoxesOfAWorkerOnTheUserInterfaceThread) {
    CMessageBoxAnswers answers;
    CQtHost host;
    bool returned = false;
    std::thread worker([&] {
        host.ShowMessage(IDS_UPDATE_FAILED, IDS_WARNING);
        returned = true;
    });
    EXPECT_TRUE(test::WaitUntil([&] { return answers.Shown().size() == 1; }));
    worker.join();
    EXPECT_TRUE(returned);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text, QStringLiteral("更新失败，请检查网络"));
}

}  // namespace
}  // namespace vantrel
