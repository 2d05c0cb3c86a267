// The feed properties dialog: its boxes, OK's refusal, the values written
// back on a size change, and the title fetch against local servers.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "net/DownloadToFile.h"
#include "platform/Paths.h"
#include "tests/TestUtil.h"
#include "tests/ui/DialogTestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CFeedDialog.h"
#include "ui/Commands.h"

namespace vantrel {
namespace {

using test::Control;
using test::SoftKey;

// Drives the feed properties dialog as a user would, filling boxes, clicking buttons and pressing
// keys, against an HTTP server on this machine. The fixture registers the served paths and owns
// the settings and the connection flag that Open hands to the dialog, so a test changes them
// before calling Open. Fetch clicks the button and returns when the fetch is over, which lets a
// test check the result on the next line. Results are read in two places: the boxes, and the
// dialog's url and title members, which can differ.
constexpr char kFeed[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel>"
    "<title>\n  本地新闻\n</title><item><title>x</title><link>http://127.0.0.1/x</link></item>"
    "</channel></rss>";
// The only title here belongs to the item, so a fetch that took "x" for the feed's name would show
// up in the test.
constexpr char kFeedWithoutTitle[] =
    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item><title>x</title></item>"
    "</channel></rss>";

class FeedDialogTest : public ::testing::Test {
protected:
    // The four paths cover a titled feed, a feed without a title, text that is no feed at all, and
    // a 404 answer.
    FeedDialogTest() {
        server.Serve("/feed", kFeed);
        server.Serve("/untitled", kFeedWithoutTitle);
        server.Serve("/broken", "plain text, no markup", "text/plain");
        server.Serve("/missing", "not here", "text/html", 404);
    }

    // The dialog shown (not run), as the main window would show it.
    std::unique_ptr<CFeedDialog> Open(const std::u16string& url, const std::u16string& title) {
        // The test holds the returned pointer as a local, so the dialog is gone before the
        // fixture's owner widget, settings and connection flag are destroyed.
        auto dialog = std::make_unique<CFeedDialog>(
            url, title, settings, [this] { return connection; }, &owner);
        dialog->show();
        test::WaitUntil([&] { return dialog->isVisible(); });
        return dialog;
    }
    static QLineEdit* UrlBox(const CFeedDialog& dialog) {
        return Control<QLineEdit>(&dialog, CFeedDialog::IDC_FEED_URL);
    }
    static QLineEdit* TitleBox(const CFeedDialog& dialog) {
        return Control<QLineEdit>(&dialog, CFeedDialog::IDC_FEED_TITLE);
    }
    static void Fetch(const CFeedDialog& dialog) {
        Control<QPushButton>(&dialog, CFeedDialog::IDC_FETCH_TITLE)->click();
    }

    // Members are built in this order and destroyed in reverse, so the folder, host and network
    // guard are in place before the server starts and last until after it has stopped.
    test::CTempFolder folder;
    test::CQuietHost host;
    test::CLocalNetwork network;
    test::CHttpTestServer server;
    CSettings settings;
    // The dialog asks for this through a lambda, so it sees the value at the time of the call.
    bool connection = true;
    QWidget owner;
};

TEST_F(FeedDialogTest, OkNeedsAnAddressAndATitle) {
    auto dialog = Open(u"http://127.0.0.1/a", u"标题");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("RSS属性"));
    EXPECT_EQ(UrlBox(*dialog)->text(), QStringLiteral("http://127.0.0.1/a"));
    EXPECT_EQ(TitleBox(*dialog)->text(), QStringLiteral("标题"));
    QSignalSpy finished(dialog.get(), &QDialog::finished);

    struct Case {
        QString url;
        QString title;
    } refused[] = {{"http://127.0.0.1/a", ""}, {"", "标题"}, {"", ""}};
    // A refused OK leaves the dialog open, which is why one dialog can serve all three cases.
    for (const Case& c : refused) {
        UrlBox(*dialog)->setText(c.url);
        TitleBox(*dialog)->setText(c.title);
        SoftKey(dialog.get(), CMD_OK)->click();
        // Gives a queued close the time to arrive; without the wait the checks below could pass
        // too early.
        QTest::qWait(10);
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_TRUE(dialog->isVisible());
    }
    // Each box hands back at most 259 characters.
    UrlBox(*dialog)->setText("http://127.0.0.1/b");
    // 300 characters go in and 259 come back, so 41 are cut, while the short address returns
    // whole.
    TitleBox(*dialog)->setText(QString(300, QChar(u'长')));
    SoftKey(dialog.get(), CMD_OK)->click();
    ASSERT_EQ(finished.count(), 1);
    // The first index picks the emission, the second its argument: the result code, 1 for OK and 2
    // for the cancel in the next test.
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
    EXPECT_EQ(dialog->url, u"http://127.0.0.1/b");
    EXPECT_EQ(dialog->title, std::u16string(259, u'长'));
}

TEST_F(FeedDialogTest, BackKeyInABoxDeletesAndElsewhereCancels) {
    auto dialog = Open(u"http://127.0.0.1/a", u"标题");
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    // The same key is sent twice, and the widget that receives it decides: the box drops its last
    // character, the button lets it cancel the dialog.
    QTest::keyClick(TitleBox(*dialog), Qt::Key_Escape);
    EXPECT_EQ(TitleBox(*dialog)->text(), QStringLiteral("标"));
    auto* button = Control<QPushButton>(dialog.get(), CFeedDialog::IDC_FETCH_TITLE);
    QTest::keyClick(button, Qt::Key_Escape);
    ASSERT_TRUE(test::WaitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 2);
}

TEST_F(FeedDialogTest, SizeChangeWritesTheValuesBackAndStretchesTheControls) {
    auto dialog = Open(u"http://127.0.0.1/a", u"标题");
    UrlBox(*dialog)->setText("typed");
    TitleBox(*dialog)->setText("typed");
    // The boxes are not typed in again before the second width, so that pass checks that the
    // values written back stay.
    for (int width : {240, 400}) {
        dialog->resize(width, 320);
        QWidget* content = dialog->Content();
        ASSERT_TRUE(test::WaitUntil([&] { return content->width() == width; }));
        EXPECT_EQ(UrlBox(*dialog)->text(), QStringLiteral("http://127.0.0.1/a"));
        EXPECT_EQ(TitleBox(*dialog)->text(), QStringLiteral("标题"));
        for (int id : {CFeedDialog::IDC_FEED_URL, CFeedDialog::IDC_FEED_TITLE,
                       CFeedDialog::IDC_FETCH_TITLE}) {
            // QRect::right() is the last column inside the control, hence the + 1. At width 240
            // the edge has to be at 236, at 400 at 396.
            EXPECT_EQ(Control(dialog.get(), id)->geometry().right() + 1, width - 4) << id;
        }
    }
}

TEST_F(FeedDialogTest, TitleFetchFillsOrEmptiesTheTitle) {
    struct Case {
        const char* path;
        bool connection;
        const char* shown;  // in the title box afterwards
    } cases[] = {
        {"/feed", true, "本地新闻"},  // one line, without the feed's indentation
        {"/untitled", true, ""},     {"/broken", true, ""}, {"/missing", true, ""},
        {"/feed", false, "typed"},  // no connection: the typed title stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        connection = c.connection;
        auto dialog = Open(u"", u"");
        // The server is shared by the cases and "/feed" comes twice, so the last case has to
        // compare with the count at its own start, not with zero.
        const int requests = server.RequestCount(c.path);
        const QString url = QString::fromStdString(server.Url(c.path));
        UrlBox(*dialog)->setText(url);
        TitleBox(*dialog)->setText("typed");
        Fetch(*dialog);
        EXPECT_FALSE(dialog->Fetching());
        EXPECT_EQ(TitleBox(*dialog)->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(dialog->url, url.toStdU16String());
        // Without a connection the box keeps "typed" while the title member stays empty as Open
        // set it; the url member has taken the typed address all the same.
        EXPECT_EQ(dialog->title, c.connection ? QString::fromUtf8(c.shown).toStdU16String() : u"");
        EXPECT_EQ(server.RequestCount(c.path) > requests, c.connection);
    }
    // The fetch has its own scratch file; the update's is never touched.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "LocalFeeds" / "title.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "LocalFeeds" / "temp.xml"));
}

// The address of a blog's home page: the dialog offers the feed the page
// announces, and the feed's own title.
TEST_F(FeedDialogTest, TitleFetchFindsTheFeedAWebPageAnnounces) {
    // The JSON link comes first, so taking the first alternate link would pick the wrong address.
    // The href "atom.xml" is relative and resolves against /blog/ to /blog/atom.xml. The unclosed
    // br also keeps the page from being well-formed XML.
    server.Serve("/blog/",
                 "<!DOCTYPE html><html><head><title>Home</title>"
                 "<link rel=\"alternate\" type=\"application/json\" href=\"/wp-json/\">"
                 "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Posts\" "
                 "href=\"atom.xml\"></head><body><p>Welcome<br>home</p></body></html>",
                 "text/html; charset=utf-8");
    server.Serve("/blog/atom.xml",
                 "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Atom 博客</title></feed>",
                 "application/atom+xml");
    auto dialog = Open(u"", u"");
    UrlBox(*dialog)->setText(QString::fromStdString(server.Url("/blog/")));
    Fetch(*dialog);
    EXPECT_EQ(UrlBox(*dialog)->text(), QString::fromStdString(server.Url("/blog/atom.xml")));
    EXPECT_EQ(TitleBox(*dialog)->text(), QStringLiteral("Atom 博客"));
    EXPECT_EQ(dialog->url, server.Url16("/blog/atom.xml"));
}

TEST_F(FeedDialogTest, TitleFetchGoesThroughTheGatewayWhenTheSettingsSaySo) {
    test::CHttpTestProxy proxy;
    // Replaces the closed port that the fixture's network guard had set as gateway.
    SetGatewayAddress(proxy.Address16());
    settings.useGateway = true;
    auto dialog = Open(server.Url16("/feed"), u"");
    Fetch(*dialog);
    EXPECT_EQ(TitleBox(*dialog)->text(), QStringLiteral("本地新闻"));
    // The proxy has to see exactly one request, with the complete address of the feed as its
    // target.
    EXPECT_EQ(proxy.Targets(), std::vector<std::string>{server.Url("/feed")});
}

// A server that never answers: the window keeps working, the box shows that
// the title is being fetched, OK is refused and cancel stops the fetch
// without closing the dialog.
TEST_F(FeedDialogTest, AFetchFromADeadServerCanBeStopped) {
    SetTransferLimits({60000, 60000});  // only the stop can end it in time
    test::CSilentServer silent;
    auto dialog = Open(u"", u"");
    UrlBox(*dialog)->setText(QString::fromStdString(silent.Url("/feed")));
    TitleBox(*dialog)->setText("typed");
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    bool seen = false;
    // Has to be set up before Fetch, which doesn't return until the fetch ends. The lambda runs
    // inside the event loop that keeps turning meanwhile.
    QTimer::singleShot(100, dialog.get(), [&] {
        seen = dialog->Fetching();
        EXPECT_EQ(TitleBox(*dialog)->text(), QStringLiteral("获取新闻标题"));
        EXPECT_FALSE(dialog->Content()->isEnabled());
        SoftKey(dialog.get(), CMD_OK)->click();  // disabled: nothing
        dialog->SendCommand(CMD_OK);             // refused while fetching
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    });
    Fetch(*dialog);
    // Proves that the lambda ran during the fetch; had it not run, its own checks would have been
    // skipped silently.
    EXPECT_TRUE(seen);
    EXPECT_FALSE(dialog->Fetching());
    EXPECT_EQ(TitleBox(*dialog)->text(), QStringLiteral("typed"));
    EXPECT_TRUE(dialog->Content()->isEnabled());
    // A cancel that also closed the dialog could arrive late, so the event loop gets 20 ms first.
    QTest::qWait(20);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
}  // namespace vantrel
