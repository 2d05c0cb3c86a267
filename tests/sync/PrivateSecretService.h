#pragma once
// A private D-Bus session bus for the secret store tests, with GNOME Keyring
// on it (unlocked with a test password) or with no secret service at all
// (tests/sync/secret-service.sh). Stopped with the object.
#include <filesystem>
#include <string>

namespace vantrel::test {

class CPrivateSecretService {
public:
    enum class Keyring { With, Without };
    explicit CPrivateSecretService(Keyring keyring);
    ~CPrivateSecretService();
    CPrivateSecretService(const CPrivateSecretService&) = delete;
    CPrivateSecretService& operator=(const CPrivateSecretService&) = delete;

    bool Running() const { return !address.empty(); }
    // The programs it needs are not installed: skip, with Problem as the reason.
    bool Missing() const { return missing; }
    const std::string& Problem() const { return problem; }
    // The bus address, for DBUS_SESSION_BUS_ADDRESS.
    const std::string& Address() const { return address; }

private:
    std::filesystem::path folder;
    std::string address;
    std::string problem;
    bool missing = false;
};

}  // namespace vantrel::test
