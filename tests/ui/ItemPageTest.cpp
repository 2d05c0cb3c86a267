// The item page: its composed text, the viewer's settings, the navigation
// policy, and (in a few slow tests) a real web engine page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <filesystem>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CPageView.h"
#include "ui/CWebPageView.h"
#include "ui/ReadingPage.h"
#include "update/OfflinePages.h"

namespace vantrel {
namespace {

using test::CTempFolder;
using test::WaitUntil;

// Upper limit of 30 s for a single wait on the web engine. WaitUntil returns once its condition
// holds, so the length matters only when something has gone wrong or the machine is slow.
constexpr int kPageTimeoutMs = 30000;

// Leaves pubDate and pubTime unset, which is why the pages expected below go straight from the
// heading to the content with no date paragraph. The store name picks the folder in which an
// offline copy is looked for.
CNewsItem Item(const std::u16string& title, const std::u16string& description,
               const std::u16string& storeName = u"7.xml") {
    CNewsItem item;
    item.title = title;
    item.description = description;
    item.link = u"http://127.0.0.1/news/1.html";
    item.storeName = storeName;
    return item;
}

// Puts the copy at the path OfflinePagePath gives for the store and title, so the item passed here
// must carry the same two values as the one composed later. The folder for the store does not
// exist in a new data folder and has to be made first.
void WriteOfflineCopy(const CNewsItem& item, const std::string& body) {
    const std::filesystem::path path = ToPath(OfflinePagePath(item.storeName, item.title));
    std::filesystem::create_directories(path.parent_path());
    test::WriteFileBytes(path, body);
}

// Joins the scheme and the path with no percent-encoding. It therefore matches the composed link
// only for titles such as "标题:a/b?", whose file name needs no encoding; a title with a space, # or
// % needs the comparison used in the encoding test.
QString OfflineUrl(const CNewsItem& item) {
    return QStringLiteral("file://") +
           QString::fromStdU16String(OfflinePagePath(item.storeName, item.title));
}

// GoogleTest builds a new fixture object for each test, so a copy saved by one test is not found
// by the next.
class ItemPageTest : public ::testing::Test {
protected:
    CTempFolder folder;
};

TEST_F(ItemPageTest, PageOffersTheFullTextWithoutAnOfflineCopy) {
    // No copy is written for this item, so the link at the end must lead to the item's web address
    // and carry the label for the full text.
    const CNewsItem item = Item(u"标题", u"<p>正文</p>");
    EXPECT_EQ(ComposeItemPage(item),
              QStringLiteral("<h1>标题</h1><div class=\"content\"><p>正文</p></div>"
                             "<p class=\"more\"><a href=\"http://127.0.0.1/news/1.html\">查看全文"
                             "</a></p>"));
}

TEST_F(ItemPageTest, PageOffersTheOfflineCopyWhenItCanBeRead) {
    // The colon, slash and question mark cannot all stand in a file name, and a slash would split
    // the path into a further folder. The heading must keep them as written while the file name
    // takes their full-width forms.
    const CNewsItem item = Item(u"标题:a/b?", u"<p>正文</p>");
    WriteOfflineCopy(item, "<html>saved</html>");
    EXPECT_EQ(ComposeItemPage(item),
              QStringLiteral("<h1>标题:a/b?</h1><div class=\"content\"><p>正文</p></div>"
                             "<p class=\"more\"><a href=\"") +
                  OfflineUrl(item) + QStringLiteral("\">查看离线内容</a></p>"));
    EXPECT_TRUE(OfflineUrl(item).endsWith(QStringLiteral("/OfflinePages/7.xml/标题：a／b？.htm")));
}

TEST_F(ItemPageTest, FavouritesLookForTheirCopyUnderTheirOwnStore) {
    // Both items have the same title and differ in the store name alone. The copy lies under
    // 7.xml, so the favourite finds none under its own store and falls back to the web link.
    const CNewsItem fromFeed = Item(u"Story", u"text");
    WriteOfflineCopy(fromFeed, "saved");
    const CNewsItem favourite = Item(u"Story", u"text", u"Favourite");
    EXPECT_TRUE(ComposeItemPage(favourite).endsWith(
        QStringLiteral("<a href=\"http://127.0.0.1/news/1.html\">查看全文</a></p>")));
}

// Titles are text and show as written; the description is HTML.
TEST_F(ItemPageTest, TitleIsEscapedAndDescriptionGoesInUnchanged) {
    // The "<" and "&" of the title must come out as entities, while the tags of the description
    // stay tags.
    EXPECT_EQ(ComposeItemPage(Item(u"a <b & c", u"<i>x</i>")),
              QStringLiteral("<h1>a &lt;b &amp; c</h1><div class=\"content\"><i>x</i></div>"
                             "<p class=\"more\"><a href=\"http://127.0.0.1/news/1.html\">查看全文"
                             "</a></p>"));
    // A quotation mark in the address would end the href attribute early and let the rest be read
    // as markup, so the address needs escaping for an attribute too.
    CNewsItem quoted = Item(u"t", u"");
    quoted.link = u"http://127.0.0.1/a?x=\"><script>";
    EXPECT_TRUE(ComposeItemPage(quoted).contains(
        QStringLiteral("href=\"http://127.0.0.1/a?x=&quot;&gt;&lt;script&gt;\"")));
    // A description that could not be read is one space.
    EXPECT_TRUE(ComposeItemPage(Item(u"t", u" "))
                    .startsWith(QStringLiteral("<h1>t</h1><div class=\"content\"> </div><p")));
}

// The page shows the full local date of the store's time; an item read
// from no store shows the feed's text, escaped; the stored text is kept.
TEST_F(ItemPageTest, PageShowsTheFullDate) {
    // In a POSIX zone name the sign is reversed: CST-8 is eight hours ahead of UTC. Fixing the
    // zone makes the expected date the same on every machine.
    test::CLocalZone zone("CST-8");
    // pubTime is still unset at this point, so the page has to fall back on the feed's own text,
    // whose "<b>" must show as text.
    CNewsItem item = Item(u"t", u"x");
    item.pubDate = u"Mon, 28 Dec 2026 03:00:00 +0800 <b>";
    EXPECT_TRUE(ComposeItemPage(item).startsWith(QStringLiteral(
        "<h1>t</h1><p class=\"date\">Mon, 28 Dec 2026 03:00:00 +0800 &lt;b&gt;</p>")));
    // The value counts 100 ns units from 1601: 13442871600 s, less the 11644473600 s up to 1970,
    // is 1798398000 s in Unix time. Eight hours on from 19:00 it is 03:00 of the next day, so both
    // the date and the weekday depend on the local zone.
    item.pubTime = 134428716000000000;  // 2026-12-27 19:00 UTC
    EXPECT_TRUE(ComposeItemPage(item).startsWith(
        QStringLiteral("<h1>t</h1><p class=\"date\">2026年12月28日 星期一 03:00</p>")));
    // Composing formats the date for display alone; the item must still hold the text it was
    // given.
    EXPECT_EQ(item.pubDate, u"Mon, 28 Dec 2026 03:00:00 +0800 <b>");
}

TEST_F(ItemPageTest, OfflineLinkEncodesWhatWouldBreakTheUrl) {
    // Left as they are, "#" would start a fragment and "%" an escape, so the link would name a
    // different file. Here they become %23 and %25, the spaces %20 and the ampersand %26.
    const CNewsItem item = Item(u"C# 100% & more", u"");
    WriteOfflineCopy(item, "saved");
    const QString page = ComposeItemPage(item);
    EXPECT_TRUE(
        page.contains(QStringLiteral("/OfflinePages/7.xml/C%23%20100%25%20%26%20more.htm\"")))
        << page.toStdString();
    // Takes what follows the first href=" up to the next quotation mark. The description is empty,
    // so the first link on the page is the one to the copy. Decoding it must give back the exact
    // path of the file, which shows that nothing was encoded twice or lost.
    const QString href = page.section(QStringLiteral("href=\""), 1).section(u'"', 0, 0);
    EXPECT_EQ(QUrl(href).toLocalFile(),
              QString::fromStdU16String(OfflinePagePath(item.storeName, item.title)));
}

TEST_F(ItemPageTest, NavigationGoesToTheWebAndTheSavedCopiesOnly) {
    const QString offline = QString::fromStdU16String(AppFolder() + u"/OfflinePages");
    // The files are real because the policy depends on them: a.htm is allowed as an existing copy,
    // and missing.htm in the same folder is refused. As secret.txt exists too, its refusal comes
    // from where it lies and not from its absence.
    std::filesystem::create_directories(ToPath(AppFolder() + u"/OfflinePages/7.xml"));
    test::WriteFileBytes(ToPath(AppFolder() + u"/OfflinePages/7.xml/a.htm"), "saved");
    test::WriteFileBytes(ToPath(AppFolder() + u"/secret.txt"), "secret");
    const QUrl saved = QUrl::fromLocalFile(offline + QStringLiteral("/7.xml/a.htm"));
    // The page taken as being shown. A link may lead to this same address again, as a reload, but
    // not to item/2; the program itself may go on to item/4.
    const QUrl page(QStringLiteral("vantrel-page:item/3"));

    // One request to navigate. programmatic is true when the program asks and false when the page
    // does; mainFrame is false for a frame inside the page; want is the expected answer.
    struct Case {
        QString url;
        bool programmatic;
        bool mainFrame;
        bool want;
    };
    // Several addresses appear twice with one flag changed, to show that the answer depends on it:
    // the saved copy is allowed in the main frame and refused in a frame, and about:blank the
    // other way round. The path with two ".." steps starts in the offline folder but ends at
    // secret.txt above it, so comparing the start of the text is not enough.
    const std::vector<Case> cases = {
        {QStringLiteral("http://127.0.0.1/a"), false, true, true},
        {QStringLiteral("https://127.0.0.1/a"), false, false, true},
        {saved.toString(), false, true, true},
        {saved.toString(), false, false, false},  // never inside a frame
        {QUrl::fromLocalFile(QString::fromStdU16String(AppFolder() + u"/secret.txt")).toString(),
         false, true, false},
        {QUrl::fromLocalFile(offline + QStringLiteral("/7.xml/../../secret.txt")).toString(), false,
         true, false},
        {QStringLiteral("file:///etc/passwd"), false, true, false},
        {QUrl::fromLocalFile(offline + QStringLiteral("/7.xml/missing.htm")).toString(), false,
         true, false},
        {page.toString(), false, true, true},  // reloading the page shown
        {QStringLiteral("vantrel-page:item/2"), false, true, false},
        {page.toString(), false, false, false},
        {QStringLiteral("about:blank"), false, false, true},
        {QStringLiteral("about:blank"), false, true, false},
        {QStringLiteral("data:text/html,<script>1</script>"), false, true, false},
        {QStringLiteral("javascript:alert(1)"), false, true, false},
        {QStringLiteral("mailto:a@127.0.0.1"), false, true, false},
        {QStringLiteral("ftp://127.0.0.1/a"), false, true, false},
        {QStringLiteral("qrc:/defaults/logo.html"), false, true, false},
        // What the program itself asks for.
        {QStringLiteral("vantrel-page:item/4"), true, true, true},
        {QStringLiteral("file:///tmp/logo.html"), true, true, true},
        {QStringLiteral("chrome://gpu"), true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            CWebPageView::AcceptNavigation(QUrl(c.url), c.programmatic, c.mainFrame, page, offline),
            c.want)
            << c.url.toStdString() << (c.mainFrame ? " main" : " frame");
    }
}

// The web engine tests: a real page in an off-screen view.
class WebPageTest : public ItemPageTest {
protected:
    // Runs once, before the first test of the suite. The engine reads the variable when it starts,
    // so setting it after a view has been made would come too late.
    static void SetUpTestSuite() {
        // The engine's sandbox cannot run as root.
        if (geteuid() == 0) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
    }
    // Waits for the page to finish loading and returns its text.
    static QString PageText(QWebEngineView* view) {
        QString text;
        bool done = false;
        // The text arrives later through the callback, not as a return value, so the function has
        // to wait for the flag before it can return anything.
        view->page()->toPlainText([&](const QString& t) {
            text = t;
            done = true;
        });
        WaitUntil([&] { return done; }, kPageTimeoutMs);
        return text;
    }
    // Call it straight after starting a load. The signal comes through the event loop, so a
    // connection made before events run again still catches it. The result is false both for a
    // failed load and for one that does not finish in time.
    static bool WaitForLoad(QWebEngineView* view) {
        bool finished = false;
        bool ok = false;
        auto connection = QObject::connect(view, &QWebEngineView::loadFinished, [&](bool success) {
            finished = true;
            ok = success;
        });
        WaitUntil([&] { return finished; }, kPageTimeoutMs);
        // The view outlives this call, and later link clicks load further pages. A connection left
        // in place would then write to local variables that no longer exist.
        QObject::disconnect(connection);
        return ok;
    }
    static QString RunScript(QWebEngineView* view, const QString& script) {
        QString result;
        bool done = false;
        // The application world is kept apart from the page's own scripts and is not governed by
        // the scripting setting, so the tests can inspect a page whose scripts are off.
        view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                    [&](const QVariant& value) {
                                        // Every result comes back as text; callers that need a
                                        // number convert it themselves.
                                        result = value.toString();
                                        done = true;
                                    });
        WaitUntil([&] { return done; }, kPageTimeoutMs);
        return result;
    }
};

TEST_F(WebPageTest, SettingsReachTheViewMadeWhenFirstNeeded) {
    CWebPageView view;
    view.resize(240, 320);
    // These settings arrive while there is no web view to take them. CWebPageView has to keep them
    // and apply them when the first page makes the view, which is what the checks after the load
    // look for.
    view.SetShrinkToFit(true);
    view.SetScripting(false);
    view.SetClearType(false);
    view.SetZoomLevel(3);
    view.Clear();
    EXPECT_EQ(view.WebView(), nullptr);  // nothing made for settings alone

    view.show();
    // The first page shown is what brings the web view into being. Everything before this line
    // must leave WebView() null.
    ShowItemPage(view, Item(u"Zoom", u"<p>text</p>"));
    ASSERT_NE(view.WebView(), nullptr);
    EXPECT_TRUE(WaitForLoad(view.WebView()));
    EXPECT_DOUBLE_EQ(view.WebView()->zoomFactor(), 1.2);
    EXPECT_FALSE(
        view.WebView()->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    EXPECT_FALSE(view.WebView()->page()->settings()->testAttribute(
        QWebEngineSettings::LocalContentCanAccessFileUrls));
    EXPECT_FALSE(
        view.WebView()->page()->settings()->testAttribute(QWebEngineSettings::PluginsEnabled));
    // An off-the-record profile keeps its cookies and cache in memory, so reading items leaves no
    // browsing data on the disk.
    EXPECT_TRUE(view.WebView()->page()->profile()->isOffTheRecord());
    // Shrink to fit works through a named script in the page's collection. Finding it by name
    // tells whether the setting is on, and turning the setting off below must take the script out
    // again.
    EXPECT_FALSE(
        view.WebView()->page()->scripts().find(QStringLiteral("vantrel-shrink-to-fit")).isEmpty());
    EXPECT_FALSE(view.ClearType());

    // A new font size applies to the page shown at once.
    for (int level = 0; level <= 4; ++level) {
        view.SetZoomLevel(level);
        EXPECT_DOUBLE_EQ(view.WebView()->zoomFactor(), CWebPageView::ZoomFactorForLevel(level));
    }
    EXPECT_DOUBLE_EQ(CWebPageView::ZoomFactorForLevel(0), 0.75);
    // Level 9 lies beyond the levels 0 to 4 tried above and must still give a usable factor, here
    // 1.5.
    EXPECT_DOUBLE_EQ(CWebPageView::ZoomFactorForLevel(9), 1.5);
    view.SetShrinkToFit(false);
    EXPECT_TRUE(
        view.WebView()->page()->scripts().find(QStringLiteral("vantrel-shrink-to-fit")).isEmpty());
}

// The reading page in a light and a dark theme: one sans-serif stack, line
// height 1.6, a measure centred on a wide window, pictures and tables fitted
// to the width, the theme's colours, and on the dark page a feed's own dark
// colours set aside while its links stay readable.
TEST_F(WebPageTest, ReadingPageFollowsTheThemeAndKeepsTextReadable) {
    // The feed sets its colours in three ways: a style attribute, a font tag and a table's
    // bgcolor, each of which the dark page has to override. The 400 letters without a break and
    // the 3000 pixel picture would push the page wide if they were not wrapped or scaled.
    const std::u16string body =
        u"<p id=styled style=\"color:#000;background-color:#fff\">黑字 black</p>"
        u"<font id=font color=black>旧式</font><table id=table bgcolor=white>"
        u"<tr><td>" +
        std::u16string(400, u'x') +
        u"</td></tr></table><img id=img width=3000 height=300>"
        u"<a id=link href=\"http://127.0.0.1/a\" style=\"color:#00008b\">链接</a>";
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    // By the usual WCAG formula pure blue on #202020 has a contrast of only about 1.9, so
    // ReadingColours cannot pass the palette's link colour through and still meet the 4.5 asked
    // for below.
    dark.setColor(QPalette::Link, QColor(0, 0, 255));  // unreadable on the dark page
    struct Case {
        const char* name;
        QPalette palette;
        int width;
    };
    // The two widths lie on either side of the 608 pixel measure: at 1280 the article has room to
    // be centred, and at 480 it fills the window between its margins.
    for (const Case& c : {Case{"light", QPalette(Qt::white), 1280}, Case{"dark", dark, 480}}) {
        SCOPED_TRACE(c.name);
        const CReadingColours colours = ReadingColours(c.palette);
        EXPECT_EQ(colours.dark, c.palette == dark);
        // 4.5 to 1 is the WCAG minimum for text of normal size.
        EXPECT_GE(ContrastRatio(colours.text, colours.background), 4.5);
        EXPECT_GE(ContrastRatio(colours.link, colours.background), 4.5);

        CWebPageView view;
        view.setPalette(c.palette);
        view.resize(c.width, 600);
        view.show();
        ShowItemPage(view, Item(u"Title 标题", body));
        ASSERT_TRUE(WaitForLoad(view.WebView()));
        // Asks for the computed style of the first element that matches, so the answer is what the
        // engine applies after all rules are weighed, with colours in rgb form. The expected
        // values have to be written in that form too.
        auto style = [&](const char* element, const char* property) {
            return RunScript(view.WebView(),
                             QStringLiteral("getComputedStyle(document.querySelector('%1'))"
                                            ".getPropertyValue('%2')")
                                 .arg(element, property));
        };
        auto number = [&](const QString& script) { return RunScript(view.WebView(), script); };
        auto rgb = [](const QColor& colour) {
            return QStringLiteral("rgb(%1, %2, %3)")
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue());
        };
        EXPECT_TRUE(style("body", "font-family").startsWith("\"Noto Sans CJK SC\""));
        EXPECT_TRUE(style("body", "font-family").endsWith("sans-serif"));
        // 16 pixels times 1.6.
        EXPECT_EQ(style("body", "line-height"), "25.6px");
        EXPECT_EQ(style("html", "background-color"), rgb(colours.background));
        EXPECT_EQ(style("h1", "color"), rgb(colours.text));
        const int pageWidth = number("document.documentElement.clientWidth").toInt();
        const int articleWidth =
            number("document.querySelector('article').getBoundingClientRect().width").toInt();
        const int articleLeft =
            number("document.querySelector('article').getBoundingClientRect().left").toInt();
        // The measure is 38 em at 16 pixels, so at most 608 pixels.
        EXPECT_LE(articleWidth, 38 * 16) << "a readable measure";
        EXPECT_LE(number("document.querySelector('#img').getBoundingClientRect().width").toInt(),
                  articleWidth);
        EXPECT_LE(number("document.querySelector('#table').getBoundingClientRect().right").toInt(),
                  articleLeft + articleWidth);
        EXPECT_LE(number("document.documentElement.scrollWidth").toInt(), pageWidth)
            << "nothing runs off to the right";
        if (c.width > 1000) {
            // With no scroll bar, a page of 1280 and an article of 608 give a left edge of (1280 -
            // 608) / 2 = 336. The tolerance of 2 covers rounding.
            EXPECT_NEAR(articleLeft, (pageWidth - articleWidth) / 2, 2) << "centred";
        } else {
            // A browser's default body margin is 8 pixels, so a larger value shows that the page
            // sets its own.
            EXPECT_GT(articleLeft, 8) << "margins";
        }
        if (colours.dark) {
            EXPECT_EQ(style("#styled", "color"), rgb(colours.text));
            // This is how a computed style reports a transparent background: the feed's white box
            // is gone and the page's colour shows through.
            EXPECT_EQ(style("#styled", "background-color"), "rgba(0, 0, 0, 0)");
            EXPECT_EQ(style("#font", "color"), rgb(colours.text));
            EXPECT_EQ(style("#table", "background-color"), "rgba(0, 0, 0, 0)");
            EXPECT_EQ(style("#link", "color"), rgb(colours.link));
        } else {
            EXPECT_EQ(style("#styled", "color"), "rgb(0, 0, 0)") << "the feed's own colours";
        }
    }
}

// A page with scripts on cannot read local files; its link to the saved copy
// opens the copy; a page above 2 MB is shown whole.
TEST_F(WebPageTest, PageScriptsCannotReadFilesButTheOfflineLinkWorks) {
    test::WriteFileBytes(folder.Path() / "secret.txt", "SECRET");
    const std::string secretUrl = "file://" + (folder.Path() / "secret.txt").string();
    // The paragraph has three states. It stays "waiting" until the request settles, then says
    // "read" with the file's content or "refused", so a script that never ran cannot be taken for
    // a refusal.
    const std::u16string probe = Ascii(
        "<p id=result>waiting</p><script>"
        "fetch('" +
        secretUrl +
        "').then(r => r.text())"
        ".then(t => document.getElementById('result').textContent = 'read ' + t)"
        ".catch(() => document.getElementById('result').textContent = 'refused');"
        "</script>");
    // The filler takes the page beyond the 2 MB that QWebEnginePage::setHtml accepts. END stands
    // after it, so finding END in the text shows that the tail was not cut off.
    CNewsItem item = Item(u"Probe", probe + std::u16string(3 * 1024 * 1024, u'x') + u"<p>END</p>");
    WriteOfflineCopy(item, "<html><body>OFFLINE COPY</body></html>");

    CWebPageView view;
    view.resize(240, 320);
    view.SetScripting(true);
    view.show();
    ShowItemPage(view, item);
    ASSERT_TRUE(WaitForLoad(view.WebView()));
    // The request settles some time after the load has finished, so the paragraph is polled until
    // it changes.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RunScript(view.WebView(),
                             QStringLiteral("document.getElementById('result').textContent")) !=
                   u"waiting";
        },
        kPageTimeoutMs));
    EXPECT_EQ(
        RunScript(view.WebView(), QStringLiteral("document.getElementById('result').textContent")),
        QStringLiteral("refused"));
    const QString text = PageText(view.WebView());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Probe"))) << text.left(40).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("END\n")));

    // The probe holds no link of its own, so the first one in the document is the link to the
    // copy. The string at the end gives the script a plain value to return.
    RunScript(view.WebView(), QStringLiteral("document.querySelector('a').click(); 'clicked'"));
    EXPECT_TRUE(WaitUntil([&] { return view.WebView()->url().isLocalFile(); }, kPageTimeoutMs));
    // The address can change before the new document has its text, so the content is waited for
    // separately.
    EXPECT_TRUE(
        WaitUntil([&] { return PageText(view.WebView()) == u"OFFLINE COPY"; }, kPageTimeoutMs));

    // A link that asks for a new window opens in the viewer itself.
    view.Clear();
    view.AddHtml(QStringLiteral("<a target=\"_blank\" href=\"") + OfflineUrl(item) +
                 QStringLiteral("\">new window</a>"));
    view.EndOfSource();
    ASSERT_TRUE(WaitForLoad(view.WebView()));
    // Reads the middle of the link from the page's layout, because the click that follows is a
    // real mouse event and needs a position in the view.
    const QStringList box =
        RunScript(view.WebView(),
                  QStringLiteral("var r = document.querySelector('a')"
                                 ".getBoundingClientRect();"
                                 "(r.left + r.width / 2) + ',' + (r.top + r.height / 2)"))
            .split(u',');
    // The two numbers are taken by index next, so an empty or broken answer has to stop the test
    // here.
    ASSERT_EQ(box.size(), 2);
    const QPoint link(qRound(box[0].toDouble()), qRound(box[1].toDouble()));
    // The view takes input once its first frame is up: click again until
    // then, a few times at most.
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
        // The web view hands its input to an inner widget, its focus proxy. A click sent to the
        // view itself would not reach the page.
        QTest::mouseClick(view.WebView()->focusProxy(), Qt::LeftButton, {}, link);
        opened = WaitUntil([&] { return view.WebView()->url().isLocalFile(); }, 3000);
    }
    EXPECT_TRUE(opened);

    // A script's own way to a file that is not a saved copy is refused.
    view.Clear();
    view.AddHtml(QStringLiteral("<a href=\"") + QString::fromStdString(secretUrl) +
                 QStringLiteral("\">x</a>"));
    view.EndOfSource();
    ASSERT_TRUE(WaitForLoad(view.WebView()));
    const QUrl shown = view.WebView()->url();
    RunScript(view.WebView(), QStringLiteral("document.querySelector('a').click(); 'clicked'"));
    // A refused navigation leaves nothing to wait for, so the test allows a fixed half second in
    // which a wrongly accepted one would show, then compares the addresses.
    QTest::qWait(500);
    EXPECT_EQ(view.WebView()->url(), shown);
}

}  // namespace
}  // namespace vantrel
