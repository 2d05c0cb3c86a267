// The page viewer as a module of its own: the window starts without the web
// engine library, which comes with the first item page; without the module
// the page shows in the light view and the status says so. This program
// links the window layer as the window program does (not the module), and
// each test reads its own process's memory map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include "catalogue/CFeedListFile.h"
#include "platform/Paths.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CFeedTree.h"
#include "ui/CHtmlView.h"
#include "ui/CLightHtmlView.h"
#include "ui/CMainFrame.h"
#include "ui/Commands.h"
#include "ui/Controls.h"
#include "update/CChannel.h"
#include "update/ItemVolume.h"

namespace vantrel {
namespace {

// Whether a web engine library is mapped into this process.
bool WebEngineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
    return maps.readAll().contains("libQt6WebEngine");
}

class PageModuleTest : public ::testing::Test {
protected:
    PageModuleTest() {
        CCatalogue catalogue;
        CCatalogueNode* news = catalogue.AppendCategory(u"新闻");
        catalogue.AppendFeed(
            news, u"Feed A",
            std::make_shared<CFeedEntry>(CFeedEntry{u"http://127.0.0.1/a", u"1.xml"}));
        test::WriteFileBytes(FeedListPath(), WriteFeedList(catalogue));
        EXPECT_TRUE(MountVolume(ItemVolumePath()));
        CChannel channel;
        channel.storeName = u"1.xml";
        CNewsItem item;
        item.title = u"标题";
        item.link = u"http://127.0.0.1/item";
        item.description = u"<p>正文</p>";
        channel.items.push_back(item);
        EXPECT_EQ(channel.StoreItems(), 1);
    }
    ~PageModuleTest() override { qunsetenv("VANTREL_PAGE_VIEWER"); }

    // Opens the category, the feed, then its item; the page screen is current.
    static void OpenTheItem(CMainFrame& frame, bool checkMaps) {
        CFeedTree* tree = frame.Tree();
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Return);
        QTest::keyClick(tree, Qt::Key_Down);
        QTest::keyClick(tree, Qt::Key_Return);
        ASSERT_EQ(frame.CurrentScreen(), Screen::ItemList);
        if (checkMaps) {
            EXPECT_FALSE(WebEngineMapped()) << "the item list needs no web engine";
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(test::WaitUntil([&] { return frame.CurrentScreen() == Screen::ItemPage; }));
        ASSERT_NE(frame.PageView(), nullptr);
    }

    static QString StatusText(CMainFrame& frame) {
        return frame.findChild<QLabel*>(QString::number(IDC_STATUS))->text();
    }

    test::CTempFolder folder;
};

TEST_F(PageModuleTest, WebEngineIsMappedAtTheFirstItemPageAndNotBefore) {
    ASSERT_FALSE(WebEngineMapped()) << "this program must not link the web engine";
    CMainFrame frame;
    ASSERT_TRUE(frame.Usable());
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QTest::qWait(50);  // lets the first frame's paint run
    EXPECT_FALSE(WebEngineMapped()) << "the started window maps no web engine";

    OpenTheItem(frame, true);
    EXPECT_TRUE(WebEngineMapped());
    EXPECT_EQ(qobject_cast<CLightHtmlView*>(frame.PageView()), nullptr);
    QSignalSpy shown(frame.PageView(), &CHtmlView::PageShown);
    ASSERT_TRUE(shown.count() > 0 || shown.wait(30000)) << "the web engine shows the page";
    EXPECT_TRUE(shown.first().first().toString().contains(QStringLiteral("正文")));
}

// A module that is missing, or a file that is no library, leaves the item
// page working in the light view with a status that says why.
TEST_F(PageModuleTest, WithoutTheModuleThePageShowsInTheLightView) {
    for (const char* content : {static_cast<const char*>(nullptr), "not a library"}) {
        const std::filesystem::path module = folder.Path() / "libvantrel_pageview.so";
        if (content) {
            test::WriteFileBytes(module, content);
        }
        qputenv("VANTREL_PAGE_VIEWER", QByteArray::fromStdString(module.string()));
        CMainFrame frame;
        ASSERT_TRUE(frame.Usable());
        frame.show();
        QApplication::setActiveWindow(&frame);
        OpenTheItem(frame, false);
        auto* light = qobject_cast<CLightHtmlView*>(frame.PageView());
        ASSERT_NE(light, nullptr) << (content ? content : "missing");
        EXPECT_TRUE(light->isVisible());
        EXPECT_EQ(StatusText(frame), QStringLiteral("无法加载网页浏览组件，页面以简易方式显示"));
        auto* page = light->findChild<QTextDocument*>();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("正文")));
    }
}

}  // namespace
}  // namespace vantrel
