// The window's side of the sync: the account dialog (what OK keeps and
// refuses, removing the account, the connection test's answers, the small
// screens) and the update controller's sync after the feeds (the order of
// what the window sees, a 401 asking for the password only in an update the
// user started). The server is a stand-in on 127.0.0.1 (tests/sync/
// StubServer.h); the real server's part is the end-to-end sync phase. No
// test reaches a secret service: the session bus is an address where
// nothing listens, so the store answers NoService.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "base/CUpdateOptions.h"
#include "base/Messages.h"
#include "base/Strings.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtText.h"
#include "sync/SyncAccount.h"
#include "tests/TestUtil.h"
#include "tests/sync/StubServer.h"
#include "tests/ui/DialogTestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CMainFrame.h"
#include "ui/CSyncAccountDialog.h"
#include "ui/CUpdateController.h"
#include "ui/Commands.h"
#include "update/CItemStore.h"

namespace vantrel {
namespace {

using test::Control;
using test::SoftKey;
using test::WaitUntil;

// The secret store finds no service: a bus address in the temporary folder
// where nothing listens.
class CNoSecretService {
public:
    explicit CNoSecretService(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            saved = old;
            hadOld = true;
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(),
               1);
    }
    ~CNoSecretService() {
        if (hadOld) {
            setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }

private:
    std::string saved;
    bool hadOld = false;
};

QString Text(int id) {
    return LoadQString(id);
}

// A stand-in server whose ClientLogin takes one password ("right") and
// refuses any other with 401; every other call is 404.
class CLoginStub {
public:
    CLoginStub() {
        stub.Post("/accounts/ClientLogin",
                  [this](const httplib::Request& req, httplib::Response& res) {
                      ++logins;
                      if (req.get_param_value("Passwd") == "right") {
                          res.set_content("SID=s\nLSID=l\nAuth=token\n", "text/plain");
                      } else {
                          res.status = 401;
                          res.set_content("Unauthorized!", "text/plain");
                      }
                  });
        stub.Start();
    }
    std::string Base() const { return stub.Base(); }

    test::CStubServer stub;
    std::atomic<int> logins{0};
};

QLineEdit* Box(const CSyncAccountDialog& dialog, int id) {
    return Control<QLineEdit>(&dialog, id);
}

void Fill(const CSyncAccountDialog& dialog, const QString& server, const QString& user,
          const QString& password) {
    Box(dialog, CSyncAccountDialog::IDC_SYNC_SERVER)->setText(server);
    Box(dialog, CSyncAccountDialog::IDC_SYNC_USER)->setText(user);
    Box(dialog, CSyncAccountDialog::IDC_SYNC_PASSWORD)->setText(password);
}

class SyncAccountDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<CSyncAccountDialog> Open(const CSyncAccount& saved,
                                             const std::string& password = {}) {
        auto dialog =
            std::make_unique<CSyncAccountDialog>(saved, password, std::u16string(), &owner);
        dialog->show();
        return dialog;
    }
    QStringList Messages() const {
        QStringList texts;
        for (const auto& box : answers.Shown()) {
            texts << box.text;
        }
        return texts;
    }

    test::CTempFolder folder;
    CNoSecretService noService{folder.Path()};
    test::CQuietHost host;
    CMessageBoxAnswers answers;
    QWidget owner;
};

// Without a secret service the password is kept nowhere but in what the
// dialog hands back; sync.conf has the address and the name, no file the
// password.
TEST_F(SyncAccountDialogTest, OkKeepsTheAccountAndWithoutSecretServiceHandsThePasswordBack) {
    auto dialog = Open({});
    Fill(*dialog, "  http://127.0.0.1:9/api/greader.php ", "reader", "p4ss-w0rd");
    SoftKey(dialog.get(), CMD_OK)->click();
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(Messages(), QStringList{Text(IDS_SYNC_NO_SECRET_STORE)});
    EXPECT_EQ(dialog->account.server, "http://127.0.0.1:9/api/greader.php");
    EXPECT_EQ(dialog->password, "p4ss-w0rd");
    EXPECT_FALSE(dialog->passwordStored);
    const CSyncAccount kept = LoadSyncAccount();
    EXPECT_EQ(kept.server, "http://127.0.0.1:9/api/greader.php");
    EXPECT_EQ(kept.user, "reader");
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder.Path())) {
        if (file.is_regular_file()) {
            EXPECT_EQ(test::ReadFileBytes(file.path()).find("p4ss-w0rd"), std::string::npos)
                << file.path();
        }
    }
}

// OK refused: the dialog stays open and sync.conf keeps the saved account.
TEST_F(SyncAccountDialogTest, OkRefusesAnIncompleteOrUnsafeAccount) {
    const CSyncAccount saved{"https://reader.example/api/greader.php", "old"};
    ASSERT_TRUE(SaveSyncAccount(saved));
    struct Case {
        const char* server;
        const char* user;
        const char* password;
        QStringList messages;
    } cases[] = {
        {"https://reader.example/api", "", "x", {}},   // no user
        {"", "someone", "x", {}},                      // no server
        {"https://other.example/api", "new", "", {}},  // a new account, no password
        {"http://reader.example/api", "new", "x", {Text(IDS_SYNC_ADDRESS_REFUSED)}},  // plain HTTP
        {"ftp://reader.example/api", "new", "x", {Text(IDS_SYNC_ADDRESS_REFUSED)}},
    };
    for (const Case& c : cases) {
        CMessageBoxAnswers boxes;
        auto dialog = Open(saved);
        Fill(*dialog, c.server, c.user, c.password);
        SoftKey(dialog.get(), CMD_OK)->click();
        EXPECT_TRUE(dialog->isVisible()) << c.server << " " << c.user;
        QStringList shown;
        for (const auto& box : boxes.Shown()) {
            shown << box.text;
        }
        EXPECT_EQ(shown, c.messages) << c.server;
        EXPECT_EQ(LoadSyncAccount().user, "old") << c.server;
    }
}

TEST_F(SyncAccountDialogTest, AnEmptyPasswordKeepsTheOneOfTheSameAccount) {
    const CSyncAccount saved{"http://127.0.0.1:9/api", "me"};
    auto dialog = Open(saved, "kept-in-memory");
    Box(*dialog, CSyncAccountDialog::IDC_SYNC_PASSWORD)->clear();
    SoftKey(dialog.get(), CMD_OK)->click();
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(dialog->password, "kept-in-memory");
}

// Asked again after a 401, the refused password is neither shown nor kept
// by an empty box: a new one must be typed.
TEST_F(SyncAccountDialogTest, AskedAgainANewPasswordMustBeTyped) {
    const CSyncAccount saved{"http://127.0.0.1:9/api", "me"};
    CSyncAccountDialog dialog(saved, "refused", LoadString(IDS_SYNC_ASK_PASSWORD), &owner);
    dialog.show();
    EXPECT_EQ(Control<QLabel>(&dialog, CSyncAccountDialog::IDC_SYNC_NOTE)->text(),
              Text(IDS_SYNC_ASK_PASSWORD));
    QLineEdit* password = Box(dialog, CSyncAccountDialog::IDC_SYNC_PASSWORD);
    EXPECT_TRUE(password->text().isEmpty());
    SoftKey(&dialog, CMD_OK)->click();
    EXPECT_TRUE(dialog.isVisible());
    password->setText("new-one");
    SoftKey(&dialog, CMD_OK)->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.password, "new-one");
}

TEST_F(SyncAccountDialogTest, RemoveEmptiesTheBoxesAndOkRemovesTheAccount) {
    const CSyncAccount saved{"http://127.0.0.1:9/api", "me"};
    ASSERT_TRUE(SaveSyncAccount(saved));
    auto dialog = Open(saved, "secret");
    Control<QPushButton>(dialog.get(), CSyncAccountDialog::IDC_SYNC_REMOVE)->click();
    for (int id : {CSyncAccountDialog::IDC_SYNC_SERVER, CSyncAccountDialog::IDC_SYNC_USER,
                   CSyncAccountDialog::IDC_SYNC_PASSWORD}) {
        EXPECT_TRUE(Box(*dialog, id)->text().isEmpty()) << id;
    }
    SoftKey(dialog.get(), CMD_OK)->click();
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_FALSE(dialog->account.Configured());
    EXPECT_FALSE(LoadSyncAccount().Configured());
    EXPECT_TRUE(Messages().isEmpty()) << "removing needs no secret service";
}

// The test signs in and says how it went: the password taken, refused, and
// a server that is not there.
TEST_F(SyncAccountDialogTest, ConnectionTestSaysHowTheSignInWent) {
    CLoginStub server;
    std::string deadBase;
    {
        test::CStubServer gone;
        gone.Start();
        deadBase = gone.Base();
    }
    struct Case {
        std::string server;
        const char* password;
        int text;
    } cases[] = {
        {server.Base(), "right", IDS_SYNC_TEST_OK},
        {server.Base(), "wrong", IDS_SYNC_UNAUTHORIZED},
        {deadBase, "right", IDS_SYNC_NETWORK},
    };
    for (const Case& c : cases) {
        CMessageBoxAnswers boxes;
        auto dialog = Open({});
        Fill(*dialog, QString::fromStdString(c.server), "me", c.password);
        Control<QPushButton>(dialog.get(), CSyncAccountDialog::IDC_SYNC_TEST)->click();
        EXPECT_FALSE(dialog->Working());
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.server;
        EXPECT_EQ(boxes.Shown()[0].text, Text(c.text)) << c.server << " " << c.password;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(LoadSyncAccount().Configured()) << "a test keeps nothing";
    }
    EXPECT_EQ(server.logins, 2);
}

// On a handheld screen and a tall phone screen every control is inside the
// content area, the boxes follow its right edge, and the buttons do not
// overlap.
TEST_F(SyncAccountDialogTest, FitsSmallScreens) {
    auto dialog = Open({});
    for (QSize size : {QSize(240, 320), QSize(480, 800)}) {
        dialog->resize(size);
        QWidget* content = dialog->Content();
        ASSERT_TRUE(WaitUntil([&] { return content->width() == size.width(); }));
        const QRect area = content->rect();
        for (int id : {CSyncAccountDialog::IDC_SYNC_SERVER, CSyncAccountDialog::IDC_SYNC_USER,
                       CSyncAccountDialog::IDC_SYNC_PASSWORD, CSyncAccountDialog::IDC_SYNC_TEST,
                       CSyncAccountDialog::IDC_SYNC_REMOVE}) {
            EXPECT_TRUE(area.contains(Control(dialog.get(), id)->geometry()))
                << size.width() << " " << id;
        }
        EXPECT_EQ(Box(*dialog, CSyncAccountDialog::IDC_SYNC_SERVER)->geometry().right() + 1,
                  size.width() - 4);
        EXPECT_FALSE(
            Control(dialog.get(), CSyncAccountDialog::IDC_SYNC_TEST)
                ->geometry()
                .intersects(
                    Control(dialog.get(), CSyncAccountDialog::IDC_SYNC_REMOVE)->geometry()));
    }
    EXPECT_EQ(Box(*dialog, CSyncAccountDialog::IDC_SYNC_PASSWORD)->echoMode(), QLineEdit::Password);
}

// What the window receives, on the interface thread.
class CStatusLog : public CNotifyWindow {
public:
    void SendStatusText(const std::u16string& text) override {
        log.push_back("status " + Utf16ToUtf8(text));
    }
    void SendProgress(int code, int64_t amount) override {
        log.push_back("progress " + std::to_string(code) + " " + std::to_string(amount));
    }
    std::vector<std::string> log;
};

std::string Status(int id) {
    return "status " + Utf16ToUtf8(LoadString(id));
}

class SyncUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
        ConnectFeedStores(catalogue);
        catalogue.onFeedDeleted = nullptr;
        controller =
            std::make_unique<CUpdateController>(catalogue, settings, window, [] { return true; });
        controller->askSyncPassword = [this] {
            ++asked;
            controller->SetSyncPassword(answer);
            return !answer.empty();
        };
    }
    void TearDown() override { controller.reset(); }
    bool WaitIdle() {
        return WaitUntil([&] { return controller->State() == UpdateState::Idle; }, 20000);
    }

    test::CTempFolder folder;
    CNoSecretService noService{folder.Path()};
    test::CQuietHost host;
    CLoginStub server;
    CCatalogue catalogue;
    CSettings settings;
    CStatusLog window;
    std::unique_ptr<CUpdateController> controller;
    int asked = 0;
    std::string answer;
};

// An empty catalogue with an account is updated: the sync runs, with
// "正在同步" and its result before the end of the update (the bar stays
// while it syncs).
TEST_F(SyncUpdateTest, AnUpdateSyncsBeforeItEnds) {
    ASSERT_TRUE(SaveSyncAccount({server.Base(), "me"}));
    controller->SetSyncPassword("wrong");
    answer = "";  // the user cancels the password dialog
    controller->OnUpdateAll();
    EXPECT_EQ(controller->State(), UpdateState::UpdatingAll);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitUntil([&] { return asked == 1; }));
    ASSERT_GE(window.log.size(), 3u);
    const std::vector<std::string> tail(window.log.end() - 3, window.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{Status(IDS_SYNCING), Status(IDS_SYNC_UNAUTHORIZED),
                                              "progress 0 0"}));
    EXPECT_EQ(controller->LastSync().status, SyncStatus::Unauthorized);
    EXPECT_EQ(server.logins, 1);
}

// A 401 in an update the user started asks once, and the sync runs once
// more with the new password; the retry's 401 asks no more. An automatic
// update never asks.
TEST_F(SyncUpdateTest, A401AsksForThePasswordOnlyWhenTheUserStartedTheUpdate) {
    ASSERT_TRUE(SaveSyncAccount({server.Base(), "me"}));
    controller->SetSyncPassword("wrong");
    answer = "still-wrong";
    controller->OnUpdateAll();
    ASSERT_TRUE(WaitUntil(
        [&] { return server.logins == 2 && controller->State() == UpdateState::Idle; }, 20000));
    QTest::qWait(200);  // a third sign-in would come now
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.logins, 2);
    EXPECT_EQ(window.log.back(), "progress 0 0");

    CUpdateOptions options;
    options.updateAtStart = true;
    ASSERT_TRUE(SaveUpdateOptions(options));
    controller->StartAutomatic([] { return true; }, [](int) {});
    ASSERT_TRUE(WaitUntil([&] { return server.logins == 3; }, 20000));
    ASSERT_TRUE(WaitIdle());
    QTest::qWait(200);
    EXPECT_EQ(asked, 1) << "an automatic update only says it";
    EXPECT_EQ(server.logins, 3);
    EXPECT_EQ(controller->LastSync().status, SyncStatus::Unauthorized);
}

// With no password in memory and no secret service the status says so, and
// a sync the user started asks; the password given signs in.
TEST_F(SyncUpdateTest, NoSecretServiceAsksAndTheGivenPasswordSignsIn) {
    ASSERT_TRUE(SaveSyncAccount({server.Base(), "me"}));
    answer = "right";
    controller->OnSync();
    ASSERT_TRUE(WaitUntil([&] { return server.logins == 1; }, 20000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(asked, 1);
    EXPECT_NE(std::find(window.log.begin(), window.log.end(), Status(IDS_SYNC_NO_SECRET_STORE)),
              window.log.end());
    // Signed in, the stand-in has no subscription list: a server error.
    EXPECT_EQ(controller->LastSync().status, SyncStatus::ServerError);
    EXPECT_EQ(window.log.back(), "progress 0 0");
}

// The main window's glue: the menu command opens the dialog, whose OK syncs
// at once; a sync the user started that has no password asks through the
// same dialog, with its note, and the password given signs in.
TEST(SyncMainFrameTest, TheCommandSetsUpTheAccountAndASyncWithoutPasswordAsks) {
    test::CTempFolder folder;
    CNoSecretService noService{folder.Path()};
    test::CQuietHost host;
    CMessageBoxAnswers answers;  // "没有密钥服务" after each OK
    CLoginStub server;
    CMainFrame frame;
    frame.show();
    CUpdateController& updates = *frame.Updates();

    {
        test::CDialogDriver<CSyncAccountDialog> driver([&](CSyncAccountDialog* dialog) {
            EXPECT_FALSE(Control(dialog, CSyncAccountDialog::IDC_SYNC_NOTE));
            Fill(*dialog, QString::fromStdString(server.Base()), "me", "right");
            SoftKey(dialog, CMD_OK)->click();
        });
        frame.OnCommand(CMD_SYNC_ACCOUNT);
        ASSERT_TRUE(driver.Ran());
    }
    EXPECT_EQ(LoadSyncAccount().user, "me");
    EXPECT_EQ(updates.SyncPassword(), "right") << "no secret service: kept for this run";
    ASSERT_TRUE(WaitUntil([&] { return updates.State() == UpdateState::Idle; }, 20000));
    EXPECT_EQ(server.logins, 1) << "OK syncs at once";
    EXPECT_EQ(updates.LastSync().status, SyncStatus::ServerError) << "signed in";

    // The next run of the program: no password in memory.
    updates.SetSyncPassword({});
    QString note;
    test::CDialogDriver<CSyncAccountDialog> driver([&](CSyncAccountDialog* dialog) {
        if (auto* label = Control<QLabel>(dialog, CSyncAccountDialog::IDC_SYNC_NOTE)) {
            note = label->text();
        }
        Box(*dialog, CSyncAccountDialog::IDC_SYNC_PASSWORD)->setText("right");
        SoftKey(dialog, CMD_OK)->click();
    });
    frame.OnCommand(CMD_UPDATE_ALL);
    ASSERT_TRUE(WaitUntil([&] { return server.logins == 2; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return updates.State() == UpdateState::Idle; }, 20000));
    EXPECT_EQ(note, Text(IDS_SYNC_ASK_PASSWORD));
    EXPECT_EQ(updates.LastSync().status, SyncStatus::ServerError);
}

}  // namespace
}  // namespace vantrel
