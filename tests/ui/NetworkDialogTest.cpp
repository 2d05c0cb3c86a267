// The network settings dialog: the destinations over simulated network
// interfaces, what OK stores and cancel keeps, and the connection test's
// three answers against local servers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "net/DownloadToFile.h"
#include "platform/NetInterfaces.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform_qt/MessageBox.h"
#include "tests/TestUtil.h"
#include "tests/ui/DialogTestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CNetworkDialog.h"
#include "ui/CatalogueCommands.h"
#include "ui/Commands.h"

namespace vantrel {
namespace {

using test::Control;
using test::SoftKey;

// No window test reaches the built-in gateway or test host: before each test
// both are a local port where nothing listens.
class LocalNetworkGuard : public ::testing::Environment {
public:
    // A global environment's SetUp runs once before the first test of the program and TearDown
    // once after the last, so this guard spans the whole run. The fixture below holds another one
    // for each of its tests.
    void SetUp() override { guard = std::make_unique<test::CLocalNetwork>(); }
    void TearDown() override { guard.reset(); }

private:
    std::unique_ptr<test::CLocalNetwork> guard;
};
// Registered during static initialisation, before the tests start. GoogleTest takes ownership of
// the object, so nothing here deletes it.
const auto* localNetwork = ::testing::AddGlobalTestEnvironment(new LocalNetworkGuard);

// Each test gets fresh settings with eth0 selected, both in memory and in the settings file, so a
// test can tell a change to one from a change to the other.
class NetworkDialogTest : public ::testing::Test {
protected:
    NetworkDialogTest() {
        // Destinations: 自动, eth0, usb0 (up without a link).
        SetNetInterfaceSource([] {
            // Only two of the four reach the list: lo, the one with the third flag set, and wlan0,
            // with the first flag false, are left out. With 自动 in front, index 0 is automatic, 1
            // is eth0 and 2 is usb0.
            return std::vector<CNetInterface>{{"lo", true, true, true},
                                              {"eth0", true, true, false},
                                              {"wlan0", false, false, false},
                                              {"usb0", true, false, false}};
        });
        settings.connection = 1;
        SaveSettings(settings);
    }
    // The source outlives the fixture, so it is replaced with an empty one; otherwise later tests
    // would still see these four interfaces.
    ~NetworkDialogTest() override { SetNetInterfaceSource({}); }

    // Shows the dialog without running a modal loop, so the test goes on and clicks the controls
    // itself. The dialog works on the fixture's settings, where OK leaves its results. The
    // caller's pointer must die before owner, its Qt parent, which holds for a local in a test
    // body.
    std::unique_ptr<CNetworkDialog> Open() {
        auto dialog = std::make_unique<CNetworkDialog>(settings, &owner);
        dialog->show();
        return dialog;
    }
    static QStringList Entries(const CNetworkDialog& dialog) {
        QStringList texts;
        auto* list = Control<QListWidget>(&dialog, CNetworkDialog::IDC_DESTINATIONS);
        for (int i = 0; i < list->count(); ++i) {
            texts << list->item(i)->text();
        }
        return texts;
    }
    static QCheckBox* Box(const CNetworkDialog& dialog, int id) {
        return Control<QCheckBox>(&dialog, id);
    }
    // The arrow is the object name of a tool button inside the up-down control, "up" or "down".
    // click() acts at once, so the selection can be checked on the next line.
    static void Step(const CNetworkDialog& dialog, const char* arrow) {
        Control(&dialog, CNetworkDialog::IDC_DESTINATION_SPIN)
            ->findChild<QToolButton*>(arrow)
            ->click();
    }
    std::string SettingsFile() const { return test::ReadFileBytes(SettingsPath()); }

    // Declared first, so it is constructed before the other members and destroyed after them.
    test::CTempFolder folder;
    test::CQuietHost host;
    test::CLocalNetwork network;
    CSettings settings;
    QWidget owner;
};

TEST_F(NetworkDialogTest, ShowsTheDestinationsAndTheSettings) {
    // Set in memory only; the file still holds 0 here, so the checks below show that the dialog
    // reads the object it is given.
    settings.storeOffline = true;  // as set by hand in the file
    settings.useGateway = true;
    auto dialog = Open();
    EXPECT_EQ(Entries(*dialog), QStringList({"自动", "eth0", "usb0"}));
    EXPECT_EQ(dialog->SelectedDestination(), 1);
    // The box is the inverse of useGateway: a gateway in use means no direct connection.
    EXPECT_FALSE(Box(*dialog, CNetworkDialog::IDC_DIRECT)->isChecked());
    for (int id : {CNetworkDialog::IDC_STORE_OFFLINE, CNetworkDialog::IDC_UPDATE_PICTURES}) {
        EXPECT_FALSE(Box(*dialog, id)->isEnabled()) << id;
    }
    EXPECT_TRUE(Box(*dialog, CNetworkDialog::IDC_STORE_OFFLINE)->isChecked());
    EXPECT_FALSE(Box(*dialog, CNetworkDialog::IDC_UPDATE_PICTURES)->isChecked());
    EXPECT_EQ(Box(*dialog, CNetworkDialog::IDC_DIRECT)->text(), QStringLiteral("直接连接互联网"));

    // The list and its up-down control end 8 px inside the right edge.
    for (int width : {240, 480}) {
        dialog->resize(width, 320);
        QWidget* content = dialog->Content();
        ASSERT_TRUE(test::WaitUntil([&] { return content->width() == width; }));
        QWidget* list = Control(dialog.get(), CNetworkDialog::IDC_DESTINATIONS);
        QWidget* spin = Control(dialog.get(), CNetworkDialog::IDC_DESTINATION_SPIN);
        // QRect::right() is the last pixel inside, one less than x plus width, hence the + 1. At
        // width 240 the control must end at 232.
        EXPECT_EQ(spin->geometry().right() + 1, width - 8);
        EXPECT_EQ(list->geometry().right() + 1, spin->x());
    }
}

TEST_F(NetworkDialogTest, OkStoresWhatTheDialogShowsAndCancelKeepsTheSettings) {
    {
        auto dialog = Open();
        Step(*dialog, "down");
        Step(*dialog, "down");  // the end: stays on the last entry
        EXPECT_EQ(dialog->SelectedDestination(), 2);
        Box(*dialog, CNetworkDialog::IDC_DIRECT)->setChecked(false);
        SoftKey(dialog.get(), CMD_CANCEL)->click();
    }
    EXPECT_EQ(settings.connection, 1);
    EXPECT_FALSE(settings.useGateway);
    // The first field is the connection, the second useGateway and the fourth storeOffline. Cancel
    // leaves the line the constructor saved, although the dialog showed destination 2 and an
    // unchecked box.
    EXPECT_EQ(SettingsFile(), "1,0,0,0,1,1,0,0,");

    settings.storeOffline = true;
    auto dialog = Open();
    // The spy must be connected before the click, since OK emits finished during it.
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    Step(*dialog, "up");
    // From 1 the first step reaches 0 and this one stays there: the list does not wrap round to
    // usb0.
    Step(*dialog, "up");
    EXPECT_EQ(dialog->SelectedDestination(), 0);
    Box(*dialog, CNetworkDialog::IDC_DIRECT)->setChecked(false);
    SoftKey(dialog.get(), CMD_OK)->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
    EXPECT_EQ(settings.connection, 0);
    EXPECT_TRUE(settings.useGateway);
    EXPECT_TRUE(settings.storeOffline);  // shown, not changed
    EXPECT_EQ(SettingsFile(), "0,1,0,1,1,1,0,0,");
}

// A stored destination beyond the list selects nothing; OK then stores -1.
TEST_F(NetworkDialogTest, ADestinationBeyondTheListIsStoredAsNone) {
    // The list has rows 0 to 2, so 7 matches none of them.
    settings.connection = 7;
    auto dialog = Open();
    EXPECT_EQ(dialog->SelectedDestination(), -1);
    auto* list = Control<QListWidget>(dialog.get(), CNetworkDialog::IDC_DESTINATIONS);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    SoftKey(dialog.get(), CMD_OK)->click();
    EXPECT_EQ(settings.connection, -1);
    EXPECT_EQ(SettingsFile(), "-1,0,0,0,1,1,0,0,");
}

TEST_F(NetworkDialogTest, ConnectionTestSaysHowItWent) {
    test::CHttpTestServer server;
    server.Serve("/bbs/image/wind/old.gif", "GIF89a", "image/gif");
    server.Serve("/gone.gif", "not found", "text/html", 404);
    test::CHttpTestProxy proxy;
    SetGatewayAddress(proxy.Address16());
    const std::string closed = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/x.gif";
    // The order of the cases matters, because Test.gif carries over from one to the next. The
    // first writes none, the 404 body replaces the picture, the closed port leaves that body in
    // place, and the gateway case writes the picture again.
    struct Case {
        const char* name;
        std::string url;
        int destination;
        bool direct;
        const char* message;
        const char* file;  // Test.gif afterwards
    } cases[] = {
        {"no link", server.Url("/bbs/image/wind/old.gif"), 2, true,
         "连接网络失败，请进行相应的网络设置", ""},
        {"direct", server.Url("/bbs/image/wind/old.gif"), 0, true, "网络测试成功", "GIF89a"},
        {"any answer counts", server.Url("/gone.gif"), 0, true, "网络测试成功", "not found"},
        {"closed port", closed, 0, true, "网络测试失败，请检查网络设置", "not found"},
        {"gateway", server.Url("/bbs/image/wind/old.gif"), 0, false, "网络测试成功", "GIF89a"},
    };
    const CSettings saved = settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetConnectionTestUrl(Utf8ToUtf16(c.url));
        // Each new dialog starts at destination 1, so the step below is the difference: -1 for
        // destination 0, +1 for destination 2.
        auto dialog = Open();
        // What the dialog shows now is tested, not what is saved.
        dialog->StepDestination(c.destination - dialog->SelectedDestination());
        Box(*dialog, CNetworkDialog::IDC_DIRECT)->setChecked(c.direct);
        // Must exist before the click, so that the box is answered instead of waiting for a user.
        // A new one for each case keeps the count below at one.
        CMessageBoxAnswers answers;
        Control<QPushButton>(dialog.get(), CNetworkDialog::IDC_TEST_NETWORK)->click();
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_EQ(answers.Shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(answers.Shown()[0].caption, QStringLiteral("警告"));
        EXPECT_EQ(answers.Shown()[0].icon, QMessageBox::Information);
        EXPECT_EQ(answers.Shown()[0].owner, dialog.get());
        EXPECT_EQ(test::ReadFileBytes(folder.Path() / "Test.gif"), c.file);
        EXPECT_TRUE(dialog->isVisible());
    }
    // Only the gateway case goes through the proxy, which is asked for the full URL; the direct
    // cases leave no trace there.
    EXPECT_EQ(proxy.Targets(), std::vector<std::string>{server.Url("/bbs/image/wind/old.gif")});
    // Testing saves nothing.
    EXPECT_EQ(settings.connection, saved.connection);
    EXPECT_EQ(settings.useGateway, saved.useGateway);
    EXPECT_EQ(SettingsFile(), "1,0,0,0,1,1,0,0,");
}

TEST_F(NetworkDialogTest, RunNetworkDialogRunsOverTheOwner) {
    // RunNetworkDialog returns only when the dialog closes, so the driver has to be in place first
    // to press the keys from within. Key_Down moves from eth0 to usb0, and OK makes the call
    // return 1.
    test::CDialogDriver<CNetworkDialog> driver([this](CNetworkDialog* dialog) {
        EXPECT_EQ(dialog->parentWidget(), &owner);
        QTest::keyClick(Control(dialog, CNetworkDialog::IDC_DESTINATIONS), Qt::Key_Down);
        SoftKey(dialog, CMD_OK)->click();
    });
    EXPECT_EQ(RunNetworkDialog(&owner, settings), 1);
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(settings.connection, 2);
}

}  // namespace
}  // namespace vantrel
