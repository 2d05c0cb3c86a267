// The main window's place over the background and over restarts
// (ui/CWindowPlacement.h), on the offscreen platform's 800 x 800 screen. A
// first start on a small screen, and a window system that ignores
// maximising, are shown by the e2e_window test on real displays.
#include <gtest/gtest.h>

#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "base/CWindowState.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CMainFrame.h"
#include "ui/CWindowPlacement.h"

namespace vantrel {
namespace {

using test::WaitUntil;

QRect Available(const QWidget& window) {
    return window.screen()->availableGeometry();
}

// Waits for the placement's report after a show.
bool WaitPlaced(CMainFrame& frame) {
    QSignalSpy placed(frame.Placement(), &CWindowPlacement::Placed);
    return placed.count() > 0 || placed.wait(3000);
}

TEST(WindowPlacement, MaximisedStaysMaximisedOverTheBackgroundAndARestart) {
    test::CTempFolder folder;
    test::WriteFileBytes(WindowStatePath(), "420,680,1\n");  // left maximised
    {
        CMainFrame frame;
        frame.Placement()->ShowAtStart(false);
        ASSERT_TRUE(WaitPlaced(frame));
        EXPECT_TRUE(frame.isMaximized());
        EXPECT_EQ(frame.frameGeometry(), Available(frame));

        frame.HideToBackground();
        EXPECT_TRUE(WaitUntil([&] { return frame.isMinimized(); }));
        EXPECT_EQ(test::ReadFileBytes(WindowStatePath()), "420,680,1\n")
            << "the state it left with";
        frame.RestoreFromBackground();
        ASSERT_TRUE(WaitPlaced(frame));
        EXPECT_TRUE(frame.isMaximized());
        EXPECT_EQ(frame.frameGeometry(), Available(frame)) << "never Qt's few pixels";
    }
    CMainFrame again;
    again.Placement()->ShowAtStart(false);
    ASSERT_TRUE(WaitPlaced(again));
    EXPECT_TRUE(again.isMaximized());

    // Leaving the maximised state gives the saved normal size, not a sliver.
    again.showNormal();
    EXPECT_TRUE(WaitUntil([&] { return again.size() == QSize(420, 680); }));
}

TEST(WindowPlacement, ANormalWindowKeepsItsSizeAndPlaceOverARestart) {
    test::CTempFolder folder;
    test::WriteFileBytes(WindowStatePath(), "500,400,0,30,40\n");
    {
        CMainFrame frame;
        frame.Placement()->ShowAtStart(false);
        ASSERT_TRUE(WaitPlaced(frame));
        EXPECT_FALSE(frame.isMaximized());
        EXPECT_EQ(frame.size(), QSize(500, 400));
        EXPECT_EQ(frame.pos(), QPoint(30, 40));

        QSignalSpy saved(frame.Placement(), &CWindowPlacement::Saved);
        frame.resize(450, 350);
        ASSERT_TRUE(saved.wait(3000));
        EXPECT_EQ(test::ReadFileBytes(WindowStatePath()), "450,350,0,30,40\n");
        frame.resize(460, 360);  // closed before the save's delay: saved at the end
    }
    EXPECT_EQ(test::ReadFileBytes(WindowStatePath()), "460,360,0,30,40\n");

    // Larger than the screen, or off it: cut to the screen, placed by the system.
    test::WriteFileBytes(WindowStatePath(), "3000,2000,0,5000,5000\n");
    {
        CMainFrame frame;
        frame.Placement()->ShowAtStart(false);
        ASSERT_TRUE(WaitPlaced(frame));
        EXPECT_LE(frame.width(), Available(frame).width());
        EXPECT_LE(frame.height(), Available(frame).height());
        EXPECT_TRUE(Available(frame).intersects(frame.geometry())) << "on the screen";
    }

    // A damaged file is no file: the default size.
    test::WriteFileBytes(WindowStatePath(), "60,30,0\n");
    CMainFrame frame;
    frame.Placement()->ShowAtStart(false);
    ASSERT_TRUE(WaitPlaced(frame));
    EXPECT_FALSE(frame.isMaximized());
    EXPECT_EQ(frame.size(), CWindowPlacement::kDefaultSize);
}

// What counts as maximised: the area covered but for a window manager's
// title bar and borders.
TEST(WindowPlacement, CoversAllowsForTheFrameOnly) {
    const QRect area(0, 0, 480, 800);
    struct Case {
        QRect frame;
        bool covers;
    } cases[] = {
        {area, true},
        {QRect(0, 0, 480, 740), true},  // a title bar of 60 pixels
        {QRect(0, 0, 420, 800), false},
        {QRect(0, 0, 100, 30), false},
        {QRect(0, 0, 480, 600), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CWindowPlacement::Covers(c.frame, area), c.covers)
            << c.frame.width() << "x" << c.frame.height();
    }
}

}  // namespace
}  // namespace vantrel
