#include <gtest/gtest.h>

#include "ui/CMainFrame.h"

namespace vantrel {
namespace {

TEST(MainFrame, TitleIsTheProgramName) {
    CMainFrame frame;
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vantrel"));
}

}  // namespace
}  // namespace vantrel
