#pragma once
// The sync account: which server and user the reader syncs with. The
// account's settings live in a file of their own beside config.conf,
// sync.conf in the data folder, as UTF-8 lines "server=<API address>" and
// "user=<name>"; lines of other names are kept out of the way (ignored).
// The password is never in this file: it is in the desktop's secret store
// (CSecretStore), or, where none runs, only in the memory of one run.
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

struct CSyncAccount {
    std::string server;  // the API's base address ("https://host/api/greader.php")
    std::string user;
    bool Configured() const { return !server.empty() && !user.empty(); }
};

// AppFolder() + "/sync.conf".
std::filesystem::path SyncAccountPath();

// The account of the file's bytes: the last "server=" and "user=" lines,
// their values without the line end (CR LF or LF) and nothing else changed.
CSyncAccount ReadSyncAccount(std::string_view bytes);
std::string WriteSyncAccount(const CSyncAccount& account);

// The account in sync.conf; an empty one (not Configured) when there is no
// file or it cannot be read.
CSyncAccount LoadSyncAccount();
// Replaces sync.conf (WriteFileAtomic); false when it could not be written.
bool SaveSyncAccount(const CSyncAccount& account);

// The secret store's label for the account's entry, as the keyring's own
// window shows it.
std::string SyncSecretLabel(const CSyncAccount& account);

}  // namespace vantrel
