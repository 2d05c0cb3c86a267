// CSecretStore against a private GNOME Keyring on a D-Bus session bus of the
// test's own (PrivateSecretService.h), and against sessions with no secret
// service. The cases without a service run in a child process
// (vantrel_secret_probe): a process keeps the first bus it connects to.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/CSecretStore.h"
#include "tests/sync/PrivateSecretService.h"

namespace vantrel {
namespace {

using test::CPrivateSecretService;

// Runs the probe with the given bus address (empty: none at all) and input;
// its output: the status line, then the error text.
std::string Probe(const std::string& busAddress, const std::string& arguments,
                  const std::string& input) {
    std::string command = "printf '%s' '" + input + "' | env -u DISPLAY -u WAYLAND_DISPLAY ";
    command += busAddress.empty() ? "-u DBUS_SESSION_BUS_ADDRESS "
                                  : "DBUS_SESSION_BUS_ADDRESS='" + busAddress + "' ";
    // XDG_RUNTIME_DIR empty: no default bus socket of the user's session.
    command += "XDG_RUNTIME_DIR=/nonexistent '" VANTREL_SECRET_PROBE "' " + arguments + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    std::array<char, 256> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) {
        output += buffer.data();
    }
    return output;
}

class SecretStore : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service = std::make_unique<CPrivateSecretService>(CPrivateSecretService::Keyring::With);
        if (service->Running()) {
            if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
                savedAddress = std::make_unique<std::string>(old);
            }
            setenv("DBUS_SESSION_BUS_ADDRESS", service->Address().c_str(), 1);
        }
    }
    static void TearDownTestSuite() {
        service.reset();
        if (savedAddress) {
            setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress->c_str(), 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        savedAddress.reset();
    }
    void SetUp() override {
        if (!service->Running()) {
            if (service->Missing()) {
                GTEST_SKIP() << service->Problem();
            }
            FAIL() << service->Problem();
        }
    }

    static std::unique_ptr<CPrivateSecretService> service;
    static std::unique_ptr<std::string> savedAddress;
};

std::unique_ptr<CPrivateSecretService> SecretStore::service;
std::unique_ptr<std::string> SecretStore::savedAddress;

TEST_F(SecretStore, StoreLookUpReplaceAndClear) {
    CSecretStore store;
    const std::string server = "https://reader.example/api/greader.php";
    const std::string password = "pä$$ wörd/密码'\"";

    CSecretReply none = store.Lookup(server, "ann");
    EXPECT_EQ(none.status, SecretStatus::NotFound) << none.errorText;

    CSecretReply stored = store.Store(server, "ann", password, "Vantrel sync: ann");
    ASSERT_EQ(stored.status, SecretStatus::Ok) << stored.errorText;
    CSecretReply found = store.Lookup(server, "ann");
    ASSERT_EQ(found.status, SecretStatus::Ok) << found.errorText;
    EXPECT_EQ(found.secret, password);

    // Found by both parts: another user, another server, another schema see nothing.
    EXPECT_EQ(store.Lookup(server, "bob").status, SecretStatus::NotFound);
    EXPECT_EQ(store.Lookup("https://other.example/", "ann").status, SecretStatus::NotFound);
    EXPECT_EQ(CSecretStore("org.vantrel.Vantrel.Other").Lookup(server, "ann").status,
              SecretStatus::NotFound);

    // Stored again: replaced, not added beside.
    ASSERT_EQ(store.Store(server, "ann", "second", "Vantrel sync: ann").status, SecretStatus::Ok);
    EXPECT_EQ(store.Lookup(server, "ann").secret, "second");
    ASSERT_EQ(store.Store(server, "bob", "bobs", "Vantrel sync: bob").status, SecretStatus::Ok);

    CSecretReply cleared = store.Clear(server, "ann");
    EXPECT_EQ(cleared.status, SecretStatus::Ok) << cleared.errorText;
    EXPECT_EQ(store.Lookup(server, "ann").status, SecretStatus::NotFound);
    EXPECT_EQ(store.Clear(server, "ann").status, SecretStatus::NotFound);
    EXPECT_EQ(store.Lookup(server, "bob").secret, "bobs");  // untouched
    EXPECT_EQ(store.Clear(server, "bob").status, SecretStatus::Ok);
}

// What one process stored, another reads back: the secret is in the
// keyring, not in a cache of this process.
TEST_F(SecretStore, AnotherProcessReadsWhatWasStored) {
    CSecretStore store;
    ASSERT_EQ(store.Store("https://s.example/", "carol", "carols-pw", "Vantrel sync: carol").status,
              SecretStatus::Ok);
    EXPECT_EQ(Probe(service->Address(), "lookup https://s.example/ carol", "carols-pw"),
              "Ok same\n\n");
    EXPECT_EQ(Probe(service->Address(), "clear https://s.example/ carol", ""), "Ok\n\n");
    EXPECT_EQ(store.Lookup("https://s.example/", "carol").status, SecretStatus::NotFound);
}

// No session bus, or a bus with no secret service on it: every call says
// so, and nothing is stored anywhere else.
TEST(SecretStoreWithoutService, EveryCallAnswersNoService) {
    CPrivateSecretService bare(CPrivateSecretService::Keyring::Without);
    if (!bare.Running()) {
        if (bare.Missing()) {
            GTEST_SKIP() << bare.Problem();
        }
        FAIL() << bare.Problem();
    }
    std::string deadBus = "unix:path=/nonexistent/vantrel-no-bus";
    for (const std::string& address : {std::string(), deadBus, bare.Address()}) {
        for (const char* verb : {"store", "lookup", "clear"}) {
            std::string output =
                Probe(address, std::string(verb) + " https://s.example/ dave", "daves-pw");
            EXPECT_EQ(output.rfind("NoService\n", 0), 0u)
                << verb << " on [" << address << "]: " << output;
            EXPECT_EQ(output.find("daves-pw"), std::string::npos) << output;
        }
    }
}

}  // namespace
}  // namespace vantrel
