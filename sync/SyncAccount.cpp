/*
 * Converts the sync account to and from the bytes of sync.conf; loading and saving add only the
 * file access around the two conversion functions, which touch no disk themselves.
 */
#include "sync/SyncAccount.h"

#include <fstream>
#include <iterator>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace vantrel {

std::filesystem::path SyncAccountPath() {
    return ToPath(AppFolder() + u"/sync.conf");
}

CSyncAccount ReadSyncAccount(std::string_view bytes) {
    CSyncAccount account;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // Without a further newline, end is npos and end + 1 would wrap to 0, repeating the same
        // line forever; the empty view ends the loop once this last line is handled.
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.starts_with("server=")) {
            // Only the 7 characters of "server=" are cut, so "server=a=b" gives "a=b".
            account.server = line.substr(7);
        } else if (line.starts_with("user=")) {
            account.user = line.substr(5);
        }
    }
    return account;
}

std::string WriteSyncAccount(const CSyncAccount& account) {
    // Values are written unescaped, so neither may contain a line break.
    return "server=" + account.server + "\nuser=" + account.user + "\n";
}

CSyncAccount LoadSyncAccount() {
    std::ifstream in(SyncAccountPath(), std::ios::binary);
    if (!in) {
        return {};
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadSyncAccount(bytes);
}

bool SaveSyncAccount(const CSyncAccount& account) {
    return WriteFileAtomic(SyncAccountPath(), WriteSyncAccount(account));
}

std::string SyncSecretLabel(const CSyncAccount& account) {
    return "Vantrel sync: " + account.user + " @ " + account.server;
}

}  // namespace vantrel
