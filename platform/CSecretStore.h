#pragma once
// Passwords in the desktop's secret store (the Secret Service on the D-Bus
// session bus: GNOME Keyring, KWallet, KeePassXC), through libsecret. Each
// secret is found by its server and user under a schema of our own, so other
// programs' entries are never touched.
//
// Without a secret service (no session bus, or no service on it) every call
// answers NoService and stores nothing: the caller then keeps the password in
// memory for this run only. A password never goes to a plain file here.
//
// The store may ask the desktop to unlock a keyring, which can show a prompt
// and block until the user answers: call it from a thread that may wait.
// Any thread may call; calls share no state of their own.
#include <string>
#include <string_view>

namespace vantrel {

enum class SecretStatus {
    Ok,
    NotFound,   // Lookup, Clear: nothing stored for that server and user
    NoService,  // no session bus, or no secret service on it
    Failed,     // the service answered with an error (a locked keyring, a refused prompt, ...)
};

struct CSecretReply {
    SecretStatus status = SecretStatus::Failed;
    std::string secret;     // Lookup when Ok
    std::string errorText;  // one line when not Ok; never holds a secret
};

class CSecretStore {
public:
    // The schema of the sync accounts' passwords.
    static constexpr const char* kSyncSchema = "org.vantrel.Vantrel.Sync";

    explicit CSecretStore(std::string schemaName = kSyncSchema);

    // Stores secret for (server, user), replacing what was stored; label is
    // what the keyring's own window shows for the entry.
    CSecretReply Store(std::string_view server, std::string_view user, std::string_view secret,
                       std::string_view label) const;
    CSecretReply Lookup(std::string_view server, std::string_view user) const;
    // Removes the secret of (server, user); NotFound when there was none.
    CSecretReply Clear(std::string_view server, std::string_view user) const;

private:
    std::string schemaName;
};

}  // namespace vantrel
