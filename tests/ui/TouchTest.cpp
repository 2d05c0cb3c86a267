// Touch on the lists (ui/Touch.h): a dragged finger scrolls the feed tree,
// the item list and the file chooser; a tap selects; a mouse drag still
// selects rather than scrolls; on a touch screen rows are 7 mm high. The
// touch screen is Qt's test device, there only for the life of a test.
#include <gtest/gtest.h>

#include <QPointingDevice>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "catalogue/CCatalogue.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CFeedTree.h"
#include "ui/CFileChooser.h"
#include "ui/Touch.h"

namespace vantrel {
namespace {

using test::WaitUntil;

class TouchTest : public ::testing::Test {
protected:
    TouchTest() {
        for (int k = 0; k < 60; ++k) {
            catalogue.AppendCategory(u"类别 " + std::u16string(1, char16_t(u'A' + k % 26)));
        }
        catalogue.onChanged = [this] { tree.OnCatalogueChanged(); };
        tree.resize(240, 300);
        tree.show();
        tree.OnCatalogueChanged();
    }

    // A finger put down at from, moved to to in steps, and lifted.
    void Drag(QWidget* widget, QPoint from, QPoint to) {
        QTest::touchEvent(widget, device.get()).press(0, from);
        constexpr int kSteps = 10;
        for (int step = 1; step <= kSteps; ++step) {
            QTest::qWait(16);  // a finger's pace: the scroller measures speed
            QTest::touchEvent(widget, device.get()).move(0, from + (to - from) * step / kSteps);
        }
        QTest::touchEvent(widget, device.get()).release(0, to);
    }
    void Tap(QWidget* widget, QPoint at) {
        QTest::touchEvent(widget, device.get()).press(0, at);
        QTest::touchEvent(widget, device.get()).release(0, at);
    }
    static bool Settled(QWidget* viewport) {
        return QScroller::scroller(viewport)->state() == QScroller::Inactive;
    }

    std::unique_ptr<QPointingDevice> device{
        QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen)};
    test::CTempFolder folder;
    CCatalogue catalogue;
    CFeedTree tree{catalogue};
};

TEST_F(TouchTest, AFingerScrollsTheTreeAndATapSelects) {
    const int millimetres7 =
        int(std::ceil(tree.screen()->physicalDotsPerInchY() * kTouchRowMillimetres / 25.4));
    EXPECT_GE(tree.RowHeight(), millimetres7) << "on a touch screen";
    QScrollBar* bar = tree.verticalScrollBar();
    CCatalogueNode* first = catalogue.Selected();

    Drag(tree.viewport(), QPoint(100, 250), QPoint(100, 50));
    EXPECT_TRUE(WaitUntil([&] { return Settled(tree.viewport()) && bar->value() >= 150; }))
        << bar->value();
    EXPECT_EQ(catalogue.Selected(), first) << "a drag neither selects nor opens";

    const int before = bar->value();
    CCatalogueNode* target = tree.NodeAt(100);
    ASSERT_NE(target, nullptr);
    Tap(tree.viewport(), QPoint(100, 100));
    EXPECT_TRUE(WaitUntil([&] { return catalogue.Selected() == target; }));
    EXPECT_EQ(bar->value(), before);

    // A mouse drag is no scroll.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, QPoint(100, 250));
    QTest::mouseMove(tree.viewport(), QPoint(100, 50));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(bar->value(), before);

    device.reset();
    EXPECT_FALSE(HasTouchScreen());
    EXPECT_LT(tree.RowHeight(), millimetres7) << "no touch screen: the rows of before";
}

// The file chooser's list: a drag scrolls and selects nothing, a tap
// chooses as a click does.
TEST_F(TouchTest, AFingerScrollsTheFileChooserAndATapChooses) {
    for (int k = 0; k < 60; ++k) {
        test::WriteFileBytes(folder.Path() / ("f" + std::to_string(100 + k) + ".opml"), "x");
    }
    CFileChooser chooser;
    chooser.resize(240, 320);
    chooser.show();
    chooser.Start(u".opml", folder.Text() + u"/");
    QTreeWidget* list = chooser.List();
    ASSERT_GT(list->topLevelItemCount(), 50);
    const int row = list->sizeHintForRow(0);
    EXPECT_GE(row, TouchRowHeight(*list));
    QScrollBar* bar = list->verticalScrollBar();
    const QTreeWidgetItem* selected = list->currentItem();

    const int bottom = list->viewport()->height() - 10;
    ASSERT_GT(bottom, 5 * row);
    Drag(list->viewport(), QPoint(60, bottom), QPoint(60, 10));
    EXPECT_TRUE(WaitUntil([&] { return Settled(list->viewport()) && bar->value() >= 3 * row; }))
        << bar->value();
    EXPECT_EQ(list->currentItem(), selected) << "a drag selects nothing";

    // A tap on a file chooses it, as a click does.
    const QTreeWidgetItem* target = list->itemAt(QPoint(60, bottom));
    ASSERT_NE(target, nullptr);
    const std::u16string chosen = folder.Text() + u"/" + target->text(0).toStdU16String();
    Tap(list->viewport(), QPoint(60, bottom));
    EXPECT_TRUE(WaitUntil([&] { return chooser.ResultPath() == chosen; }));
}

}  // namespace
}  // namespace vantrel
