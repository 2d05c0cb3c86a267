// No test may reach the built-in gateway: before every test the gateway is a
// local port where nothing listens; a test that needs one sets its own proxy.
#include <gtest/gtest.h>

#include "net/DownloadToFile.h"
#include "platform/Text.h"
#include "tests/HttpTestServer.h"

namespace vantrel::test {
namespace {

class GatewayGuard : public ::testing::Environment {
public:
    void SetUp() override { SetGatewayAddress(Ascii("127.0.0.1:" + std::to_string(ClosedPort()))); }
};

const auto* guard = ::testing::AddGlobalTestEnvironment(new GatewayGuard);

}  // namespace
}  // namespace vantrel::test
