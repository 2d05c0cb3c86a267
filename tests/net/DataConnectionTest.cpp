// The destinations of the data connection and what connecting does, over
// simulated network interfaces.
#include <gtest/gtest.h>

#include "net/CDataConnection.h"
#include "platform/NetInterfaces.h"
#include "platform/Text.h"

namespace vantrel {
namespace {

class DataConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetNetInterfaceSource([this] { return interfaces; });
    }
    void TearDown() override { SetNetInterfaceSource({}); }

    // name, up, running (has a link), loopback
    std::vector<CNetInterface> interfaces = {
        {"lo", true, true, true},
        {"eth0", true, true, false},
        {"wlan0", false, false, false},
        {"usb0", true, false, false},
    };
};

TEST_F(DataConnectionTest, DestinationsAreAutomaticThenInterfacesThatAreUp) {
    CDataConnection connection;
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < 10 && connection.DescribeDestination(i); ++i) {
        names.push_back(connection.description);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"自动", u"eth0", u"usb0"}));
    EXPECT_EQ(connection.description, u"usb0");  // unchanged by the false at the end
    EXPECT_FALSE(connection.DescribeDestination(-1));
}

TEST_F(DataConnectionTest, ConnectResults) {
    CDataConnection connection;
    struct Row {
        int32_t index;
        int32_t result;
        const char* route;
    } rows[] = {
        {0, kConnectOk, ""},                 // automatic: at once
        {1, kConnectOk, "eth0"},             // up with a link
        {2, kConnectFailed, "eth0"},         // up without a link; the held one stays
        {3, kConnectNoDestination, "eth0"},  // beyond the list
        {-1, kConnectNoDestination, "eth0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        connection.SetDestination(row.index);
        EXPECT_EQ(connection.Connect(), row.result);
        EXPECT_EQ(ConnectedInterface(), row.route);
    }
    EXPECT_LT(kConnectFailed, 0);
    EXPECT_EQ(kConnectFailed, static_cast<int32_t>(0x80004005));
    connection.Release();
    EXPECT_EQ(ConnectedInterface(), "");
}

TEST_F(DataConnectionTest, InterfaceThatWentDownFails) {
    CDataConnection connection;
    connection.SetDestination(1);
    ASSERT_EQ(connection.Connect(), kConnectOk);
    interfaces[1].running = false;  // cable out: still up, no link
    EXPECT_EQ(connection.Connect(), kConnectFailed);
    interfaces[1].up = false;  // switched off: no longer a destination
    interfaces[3].up = false;
    EXPECT_EQ(connection.Connect(), kConnectNoDestination);
}

TEST_F(DataConnectionTest, NoInterfacesLeavesOnlyAutomatic) {
    interfaces.clear();
    CDataConnection connection;
    EXPECT_TRUE(connection.DescribeDestination(0));
    EXPECT_FALSE(connection.DescribeDestination(1));
    connection.SetDestination(1);
    EXPECT_LT(connection.Connect(), 0);
    connection.SetDestination(0);
    EXPECT_GE(connection.Connect(), 0);
}

TEST_F(DataConnectionTest, RouteIsThatOfTheNewestConnectionHeld) {
    CDataConnection main;
    main.SetDestination(1);
    ASSERT_EQ(main.Connect(), kConnectOk);
    {
        CDataConnection never;  // destroyed without connecting: changes nothing
    }
    EXPECT_EQ(ConnectedInterface(), "eth0");
    {
        CDataConnection test;  // the settings dialog's short-lived connection
        test.SetDestination(0);
        ASSERT_EQ(test.Connect(), kConnectOk);
        EXPECT_EQ(ConnectedInterface(), "");
    }
    EXPECT_EQ(ConnectedInterface(), "eth0");
    main.Release();
    EXPECT_EQ(ConnectedInterface(), "");
}

}  // namespace
}  // namespace vantrel
