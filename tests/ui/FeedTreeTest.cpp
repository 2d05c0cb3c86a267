// The feed tree's painting (rendered into a picture and looked at), its
// background picture, and its keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QTest>

#include "catalogue/CCatalogue.h"
#include "ui/BackgroundPicture.h"
#include "ui/CFeedTree.h"

namespace vantrel {
namespace {

// Checks the feed tree by painting it into an image and counting pixels of given colours, and by
// sending it keys and taps and reading the catalogue's selection. Colours are compared with a
// tolerance, because smoothed text and gradients seldom hit an exact value. A test that depends on
// colours sets its palette first, then builds the tree, then calls Render. In the key tests the
// catalogue's onChanged calls back into the tree; the catalogue belongs to the fixture and
// outlives the tree, so the callback is cleared before the test ends.
const QRgb kCountBlue = qRgb(0, 128, 255);

// All three channels have to be within the tolerance: with 24, a green of 128 accepts 104 to 152.
bool Near(QRgb a, QRgb b, int tolerance = 24) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels of colour (nearly) in rect.
int Count(const QImage& image, const QRect& rect, QRgb colour, int tolerance = 24) {
    int found = 0;
    // QRect's bottom and right are inclusive, hence <=. The rectangle has to lie inside the image,
    // since QImage::pixel has no valid result outside it.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            found += Near(image.pixel(x, y), colour, tolerance);
        }
    }
    return found;
}

// Sets a palette for the test's life.
class CPaletteScope {
public:
    // The old palette is copied in the initializer list, before the body replaces it.
    explicit CPaletteScope(const QPalette& palette) : saved(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~CPaletteScope() { QApplication::setPalette(saved); }

private:
    QPalette saved;
};

QPalette TestPalette(QColor base, QColor alternate, QColor text) {
    QPalette palette = QApplication::palette();
    // Both groups are set so that the colours hold whether or not the window is active when it is
    // painted.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, alternate);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Highlight, QColor(200, 0, 0));
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 0));
    }
    return palette;
}

// 新闻 (three feeds, open), 空 (no feeds).
class FeedTreeTest : public ::testing::Test {
protected:
    FeedTreeTest() {
        news = catalogue.AppendCategory(u"新闻");
        for (const char16_t* title : {u"Feed A", u"Feed B", u"Feed C"}) {
            catalogue.AppendFeed(news, title, std::make_shared<CFeedEntry>());
        }
        empty = catalogue.AppendCategory(u"空");
        news->expanded = true;
        // The painting test expects the highlight on this row, and the key test starts its steps
        // from it.
        catalogue.Select(news);
    }
    // The tree as shown at width × height.
    QImage Render(CFeedTree& tree, int width = 240, int height = 200) {
        tree.resize(width, height);
        tree.OnCatalogueChanged();
        // The image takes the size of the viewport, not of the tree, so its coordinates match
        // those of RowRect.
        QImage image(tree.viewport()->size(), QImage::Format_RGB32);
        tree.viewport()->render(&image);
        return image;
    }
    // The part of a row right of x.
    static QRect RightOf(const QRect& row, int x) {
        // For a row with columns 0 to 239 and x 40 the width is 199, which covers columns 40 to
        // 238.
        return QRect(x, row.top(), row.right() - x, row.height());
    }

    CCatalogue catalogue;
    CCatalogueNode* news = nullptr;
    CCatalogueNode* empty = nullptr;
};

TEST_F(FeedTreeTest, BackgroundIsStripedWithTheThemeAndWhiteBelowTheLastBand) {
    CPaletteScope palette(TestPalette(QColor(255, 255, 255), QColor(200, 100, 0), Qt::black));
    // Theme colours: 36 and 16 are the base, 37 and 15 the alternate base.
    const QImage picture = MakeBackgroundPicture(QSize(101, 10));
    ASSERT_EQ(picture.size(), QSize(101, 10));
    const QRgb white = qRgb(255, 255, 255);
    const QRgb alternate = qRgb(200, 100, 0);
    for (int band : {0, 4}) {
        for (int row : {0, 1}) {
            EXPECT_EQ(picture.pixel(0, band + row), white) << band + row;
            EXPECT_EQ(picture.pixel(100, band + row), alternate) << band + row;
        }
        for (int row : {2, 3}) {
            EXPECT_EQ(picture.pixel(0, band + row), alternate) << band + row;
            EXPECT_EQ(picture.pixel(100, band + row), white) << band + row;
        }
    }
    // Halfway between 255, 255, 255 and 200, 100, 0 lies 227.5, 177.5, 127.5; the tolerance of 2
    // leaves room for rounding.
    EXPECT_TRUE(Near(picture.pixel(50, 0), qRgb(227, 177, 127), 2)) << "a gradient";
    for (int x : {0, 50, 100}) {
        EXPECT_EQ(picture.pixel(x, 8), white);
        EXPECT_EQ(picture.pixel(x, 9), white);
    }
    // A size without any width gives a null image.
    EXPECT_TRUE(MakeBackgroundPicture(QSize(0, 10)).isNull());
}

TEST_F(FeedTreeTest, PaintsIconsNamesBlueCountsAndTheSelection) {
    CPaletteScope palette(TestPalette(QColor(255, 255, 255), QColor(230, 230, 230), Qt::black));
    CFeedTree tree(catalogue);
    const QImage image = Render(tree);
    // Equal sizes let the checks below compare the two pictures at the same coordinates.
    ASSERT_EQ(tree.BackgroundPicture().size(), tree.viewport()->size());

    const QRect category = tree.RowRect(news);
    const QRect feed = tree.RowRect(news->Children()[0].get());
    const QRect emptyRow = tree.RowRect(empty);
    ASSERT_EQ(category.top(), 0);
    ASSERT_EQ(feed.top(), category.bottom() + 1);

    // Icons: a category's at 5 pixels, a feed's at 20 (96 dpi).
    auto firstInk = [&](const QRect& row) {
        // Goes column by column from the left and returns the first one with a pixel that differs
        // from the background picture, or -1 for a row with nothing painted on it.
        for (int x = 0; x < row.width(); ++x) {
            for (int y = row.top(); y <= row.bottom(); ++y) {
                const QRgb pixel = image.pixel(x, y);
                if (!Near(pixel, tree.BackgroundPicture().pixel(x, y), 8)) {
                    return x;
                }
            }
        }
        return -1;
    };
    // The first visible pixel is expected one column into the icon: 6 for an icon at 5, 21 for one
    // at 20, give or take one.
    EXPECT_NEAR(firstInk(category), 6, 1);
    EXPECT_NEAR(firstInk(feed), 21, 1);

    // The selected name in the highlight colours; its count blue, not highlighted.
    const QRgb highlight = qRgb(200, 0, 0);
    const int nameStart = tree.Scale(25);
    const int nameEnd = nameStart + tree.fontMetrics().horizontalAdvance("新闻");
    const QRect name(nameStart, category.top(), nameEnd - nameStart, category.height());
    // A third of the area is enough, as the letters cover part of the highlight.
    EXPECT_GT(Count(image, name, highlight), name.width() * name.height() / 3);
    EXPECT_GT(Count(image, name, qRgb(255, 255, 0), 60), 5) << "highlighted text";
    // Starts 3 scaled pixels after the name so that the edge of the highlight doesn't count as
    // part of the number's area.
    const QRect afterName = RightOf(category, nameEnd + tree.Scale(3));
    EXPECT_GT(Count(image, afterName, kCountBlue, 40), 5) << "(3) in blue";
    EXPECT_EQ(Count(image, afterName, highlight), 0);

    // No count after a feed or an empty category; their names are plain text.
    EXPECT_EQ(Count(image, RightOf(feed, tree.Scale(40)), kCountBlue, 40), 0);
    EXPECT_EQ(Count(image, RightOf(emptyRow, tree.Scale(25)), kCountBlue, 40), 0);
    EXPECT_GT(Count(image, RightOf(feed, tree.Scale(40)), qRgb(0, 0, 0), 60), 5);
    EXPECT_EQ(Count(image, RightOf(feed, 0), highlight), 0);

    // Below the rows: the background picture as it is.
    const int y = emptyRow.bottom() + 5;
    for (int x : {0, 120, 239}) {
        EXPECT_EQ(image.pixel(x, y), tree.BackgroundPicture().pixel(x, y));
    }
}

TEST_F(FeedTreeTest, DarkThemeKeepsTextReadable) {
    CPaletteScope palette(
        TestPalette(QColor(30, 30, 30), QColor(45, 45, 45), QColor(235, 235, 235)));
    CFeedTree tree(catalogue);
    const QImage image = Render(tree);
    const QRect feed = tree.RowRect(news->Children()[1].get());
    // Column 2 lies left of the feed's icon, so only background is there. The tolerance of 16
    // accepts both stripe colours, 45 being 15 away from 30, so it doesn't matter which stripe the
    // row starts on.
    EXPECT_TRUE(Near(image.pixel(2, feed.top()), qRgb(30, 30, 30), 16)) << "dark stripes";
    EXPECT_GT(Count(image, RightOf(feed, tree.Scale(40)), qRgb(235, 235, 235), 40), 5);
}

TEST_F(FeedTreeTest, KeysMoveThroughVisibleRowsAndOpenOrCloseCategories) {
    CFeedTree tree(catalogue);
    tree.resize(240, 200);
    catalogue.onChanged = [&] { tree.OnCatalogueChanged(); };
    struct Step {
        Qt::Key key;
        CCatalogueNode* selected;
        bool newsOpen;
    };
    CCatalogueNode* a = news->Children()[0].get();
    CCatalogueNode* c = news->Children()[2].get();
    // The steps build on each other. Left on a feed goes to its category and a second Left closes
    // it, so the next Down skips the hidden feeds and lands on the empty category. Right opens the
    // category and a second Right enters its first feed. Up on the first row stays there.
    const Step steps[] = {
        {Qt::Key_Down, a, true},    {Qt::Key_End, empty, true},  {Qt::Key_Up, c, true},
        {Qt::Key_Left, news, true}, {Qt::Key_Left, news, false}, {Qt::Key_Down, empty, false},
        {Qt::Key_Up, news, false},  {Qt::Key_Right, news, true}, {Qt::Key_Right, a, true},
        {Qt::Key_Home, news, true}, {Qt::Key_Up, news, true},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&tree, step.key);
        EXPECT_EQ(catalogue.Selected(), step.selected) << step.key;
        EXPECT_EQ(news->expanded, step.newsOpen) << step.key;
    }
    // A tap selects; tapping the selected category opens or closes it.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.RowRect(empty).center());
    EXPECT_EQ(catalogue.Selected(), empty);
    // The other category is selected at this point, so this tap only selects and the open state
    // stays; the next tap finds it selected and closes it.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.RowRect(news).center());
    EXPECT_TRUE(news->expanded);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.RowRect(news).center());
    EXPECT_FALSE(news->expanded);
    catalogue.onChanged = nullptr;
}

TEST_F(FeedTreeTest, ScrollsToKeepTheSelectionInView) {
    for (int i = 0; i < 40; ++i) {
        // The letters repeat after 26 feeds, so i = 26 gives "Feed a" again; the test goes by the
        // selected node, not by title.
        catalogue.AppendFeed(empty, u"Feed " + std::u16string(1, char16_t(u'a' + i % 26)),
                             std::make_shared<CFeedEntry>());
    }
    empty->expanded = true;
    CFeedTree tree(catalogue);
    tree.resize(240, 200);
    catalogue.onChanged = [&] { tree.OnCatalogueChanged(); };
    // The feeds were added before the callback was set, so the tree has to be told of them once by
    // hand.
    tree.OnCatalogueChanged();
    QTest::keyClick(&tree, Qt::Key_End);
    // RowRect follows the scroll position, so a row in view has its rectangle between 0 and the
    // viewport's height.
    const QRect last = tree.RowRect(catalogue.Selected());
    EXPECT_GT(tree.verticalScrollBar()->value(), 0);
    EXPECT_LE(last.bottom(), tree.viewport()->height());
    EXPECT_GE(last.top(), 0);
    QTest::keyClick(&tree, Qt::Key_Home);
    EXPECT_EQ(tree.verticalScrollBar()->value(), 0);
    catalogue.onChanged = nullptr;
}

}  // namespace
}  // namespace vantrel
