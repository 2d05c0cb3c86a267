// Pictures of the item list and the item page for the documentation, at
// handheld (240 x 320), phone (480 x 800) and desktop (1280 x 800) sizes,
// the page in a light and a dark theme, the list's dates read on a fixed
// clock (2026-12-28 09:30, eight hours east of UTC). Run with
// QT_SCALE_FACTOR=2, the pictures are twice as large and named "...@2x.png".
// Runs only when VANTREL_SCREENSHOTS names the folder to write them to
// (scripts/screenshots-reading.sh); otherwise it is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QWebEngineView>

#include "platform/Host.h"
#include "platform/Paths.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CItemList.h"
#include "ui/CPageView.h"
#include "ui/CWebPageView.h"
#include "update/CChannel.h"
#include "update/ItemVolume.h"
#include "update/PubDate.h"

namespace vantrel {
namespace {

class CNoHost : public CItemListHost {
public:
    void ShowItem(std::unique_ptr<CNewsItem>) override {}
    void ShowScreen(Screen) override {}
    void ShowStatus(const std::u16string&) override {}
    void SetFavouritesView(bool) override {}
    void ShowListInsteadOfTree() override {}
};

// The clock of the pictures.
class CFixedClock : public test::CSilentHost {
public:
    int64_t NowFileTime() override { return now; }
    int64_t now = 0;
};

const QSize kSizes[] = {{240, 320}, {480, 800}, {1280, 800}};

QString SizeName(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// "@2x" at a device pixel ratio of 2.
QString RatioSuffix(const QWidget& widget) {
    const qreal ratio = widget.devicePixelRatioF();
    return ratio > 1.0 ? QStringLiteral("@%1x").arg(ratio) : QString();
}

QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    return dark;
}

CNewsItem SampleItem(int k) {
    static const char16_t* const titles[] = {
        u"开源社区发布新版本：性能提升明显，内存占用下降三成",
        u"今日天气：北方大部地区晴转多云，南方有小到中雨",
        u"科技观察 | 手机阅读器如何在小屏幕上显示长标题",
        u"新闻快讯：城市地铁新线路本周末开通试运营",
        u"Linux 桌面与手机共用一套界面的几点经验",
        u"读者来信：离线阅读功能很实用",
        u"体育：本赛季联赛第十轮比赛结果汇总",
        u"财经简报：主要指数小幅收涨",
    };
    CNewsItem item;
    item.title = titles[k % 8];
    item.link = u"http://127.0.0.1/news/" + std::u16string(1, static_cast<char16_t>(u'a' + k));
    item.description =
        u"<p>这是一条示例新闻的正文。阅读器把标题、正文和链接组成一页，"
        u"在页面底部给出查看全文或查看离线内容的链接。</p>"
        u"<p>The item page shows the title in bold, the description as the feed gave it, "
        u"and a link to the full article.</p>";
    // Today, yesterday, days before, and a year before.
    static const char16_t* const dates[] = {
        u"Mon, 28 Dec 2026 08:15:00 +0800", u"Mon, 28 Dec 2026 01:40:00 +0800",
        u"Sun, 27 Dec 2026 21:00:00 +0800", u"Sun, 27 Dec 2026 07:30:00 +0800",
        u"Thu, 24 Dec 2026 12:00:00 +0800", u"Fri, 11 Dec 2026 12:00:00 +0800",
        u"Sat, 03 Oct 2026 12:00:00 +0800", u"Sun, 28 Dec 2025 12:00:00 +0800",
    };
    item.pubDate = dates[k % 8];
    return item;
}

TEST(ReadingScreenshots, ListAndPage) {
    const QString target = qEnvironmentVariable("VANTREL_SCREENSHOTS");
    if (target.isEmpty()) {
        GTEST_SKIP() << "set VANTREL_SCREENSHOTS to a folder to write the pictures";
    }
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QDir().mkpath(target);
    test::CLocalZone zone("CST-8");
    CFixedClock clock;
    ASSERT_TRUE(ParsePubDate(u"2026-12-28 09:30", clock.now));
    SetHost(&clock);
    test::CTempFolder folder;
    ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
    {
        CChannel channel;
        channel.storeName = u"1.xml";
        for (int k = 0; k < 8; ++k) {
            channel.items.push_back(SampleItem(k));
        }
        ASSERT_EQ(channel.StoreItems(), 1);
    }

    CNoHost host;
    for (QSize size : kSizes) {
        CItemList list(host);
        list.resize(size);
        list.show();
        list.FillFromStore(CFeedEntry{u"", u"1.xml"});
        // Two items read, the selection on the third with its title running.
        for (int row : {3, 5}) {
            list.SelectRow(row);
            list.MarkSelected(ReadState::Read);
        }
        list.SelectRow(2);
        for (int step = 0; step < 4; ++step) {
            list.MarqueeStep();
        }
        QApplication::processEvents();
        ASSERT_TRUE(list.grab().save(target + QStringLiteral("/list-") + SizeName(size) +
                                     RatioSuffix(list) + QStringLiteral(".png")));
    }

    struct Theme {
        const char* name;
        QPalette palette;
    };
    for (QSize size : kSizes)
        for (const Theme& theme :
             {Theme{"light", QPalette(Qt::white)}, Theme{"dark", DarkPalette()}}) {
            CWebPageView view;
            view.setPalette(theme.palette);
            view.resize(size);
            view.SetShrinkToFit(true);
            view.SetZoomLevel(2);
            view.show();
            bool loaded = false;
            CNewsItem item = SampleItem(0);
            ParsePubDate(item.pubDate, item.pubTime);
            item.description +=
                u"<p>阅读页使用同一种无衬线字体显示中文和 Latin text，行距约 1.6 倍，"
                u"宽窗口中每行不超过约四十个汉字并居中显示；图片和表格缩放到页面宽度，"
                u"颜色跟随桌面主题。</p><blockquote>引用的段落带有左侧竖线。</blockquote>"
                u"<p><a href=\"http://127.0.0.1/more\">相关链接</a></p>";
            ShowItemPage(view, item);
            QObject::connect(view.WebView(), &QWebEngineView::loadFinished,
                             [&](bool) { loaded = true; });
            ASSERT_TRUE(test::WaitUntil([&] { return loaded; }, 30000));
            QTest::qWait(1500);  // the first frame reaches the widget a little later
            ASSERT_TRUE(view.grab().save(
                target + QStringLiteral("/page-") + QString::fromLatin1(theme.name) +
                QStringLiteral("-") + SizeName(size) + RatioSuffix(view) + QStringLiteral(".png")));
        }
    SetHost(nullptr);
}

}  // namespace
}  // namespace vantrel
