// Pictures of the item list and the item page for the documentation, at
// handheld (240 x 320, 480 x 640) and desktop (800 x 600) sizes. Runs only
// when VANTREL_SCREENSHOTS names the folder to write them to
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

const QSize kSizes[] = {{240, 320}, {480, 640}, {800, 600}};

QString SizeName(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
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
    item.pubDate = u"Mon, 0" + std::u16string(1, static_cast<char16_t>(u'1' + k % 8)) +
                   u" Jan 2024 10:00:00 GMT";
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
    test::CTempFolder folder;
    ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
    {
        CChannel channel;
        channel.storeName = u"1.xml";
        for (int k = 7; k >= 0; --k) {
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
                                     QStringLiteral(".png")));
    }

    for (QSize size : kSizes) {
        CWebPageView view;
        view.resize(size);
        view.SetShrinkToFit(true);
        view.SetZoomLevel(2);
        view.show();
        bool loaded = false;
        ShowItemPage(view, SampleItem(0));
        QObject::connect(view.WebView(), &QWebEngineView::loadFinished,
                         [&](bool) { loaded = true; });
        ASSERT_TRUE(test::WaitUntil([&] { return loaded; }, 30000));
        QTest::qWait(1500);  // the first frame reaches the widget a little later
        ASSERT_TRUE(view.grab().save(target + QStringLiteral("/page-") + SizeName(size) +
                                     QStringLiteral(".png")));
    }
}

}  // namespace
}  // namespace vantrel
