// sync [--server URL --user NAME]: syncs with the account's feed server and
// prints {"subscriptions":N,"items":N,"sent":N,"received":N} (also after a
// failure, with what was done before it). With --server and --user it first
// sets the account up: sync.conf gets the address and the name, the
// desktop's secret store the API password. The password is read from
// standard input (one line), never from the command line; where no secret
// service runs it is kept for this run only, and every run reads it from
// standard input again.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "platform/CSecretStore.h"
#include "platform/Text.h"
#include "sync/FeedSync.h"
#include "sync/SyncAccount.h"
#include "update/CItemStore.h"

namespace vantrel::cli {

namespace {

int Usage() {
    PrintError("usage: sync [--server URL --user NAME]  (the API password on standard input)");
    return EXIT_USAGE;
}

std::string Text(int stringId) {
    return Utf16ToUtf8(LoadString(stringId));
}

// One line of standard input without its line end; nothing at the end of
// the input.
std::optional<std::string> ReadPassword() {
    if (isatty(STDIN_FILENO)) {
        std::fputs("API password: ", stderr);
    }
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

bool HasControl(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

void PrintCounts(const CSyncResult& result) {
    CJsonWriter json;
    json.BeginObject()
        .Key("subscriptions")
        .Number(result.subscriptions)
        .Key("items")
        .Number(result.items)
        .Key("sent")
        .Number(result.sent)
        .Key("received")
        .Number(result.received)
        .EndObject();
    PrintJson(json.Text());
}

}  // namespace

int CmdSync(const Args& args) {
    CSyncAccount account = LoadSyncAccount();
    bool setUp = false;
    if (!args.empty()) {
        if (args.size() != 4 || args[0] != "--server" || args[2] != "--user") {
            return Usage();
        }
        account.server = args[1];
        account.user = args[3];
        setUp = true;
        if (!account.Configured() || HasControl(account.server) || HasControl(account.user)) {
            return Usage();
        }
    }
    if (!account.Configured()) {
        PrintError(Text(IDS_SYNC_NO_ACCOUNT) + ": sync --server URL --user NAME");
        return EXIT_USAGE;
    }
    CReaderClient client(account.server);
    if (client.Address().safety == AddressSafety::Refused) {
        PrintError(Text(IDS_SYNC_ADDRESS_REFUSED) + " (" + client.Address().text + ")");
        return EXIT_USAGE;
    }
    if (client.Address().safety == AddressSafety::PlainLoopback) {
        PrintError(Text(IDS_SYNC_PLAIN_LOOPBACK));
    }

    CSecretStore secrets;
    std::optional<std::string> password;
    if (!setUp) {
        CSecretReply stored = secrets.Lookup(account.server, account.user);
        if (stored.status == SecretStatus::Ok) {
            password = stored.secret;
        } else if (stored.status == SecretStatus::NoService) {
            PrintError(Text(IDS_SYNC_NO_SECRET_STORE));
        }
    }
    if (!password) {
        password = ReadPassword();
    }
    if (!password || password->empty()) {
        PrintError("sync: no API password on standard input");
        return EXIT_USAGE;
    }

    std::u16string volume = ItemVolumePath();
    if (!MountVolume(volume)) {
        PrintError(Text(IDS_VOLUME_MOUNT_ERROR) + " (" + Utf16ToUtf8(volume) + ")");
        return EXIT_FAILED;
    }
    CCatalogue catalogue;
    std::error_code ec;
    if (std::filesystem::exists(FeedListPath(), ec) && !CFeedListFile().LoadFeedList(catalogue)) {
        PrintError("sync: cannot read " + FeedListPath().string());
        return EXIT_USAGE;
    }
    ConnectFeedStores(catalogue);
    catalogue.onFeedDeleted = nullptr;

    CSyncResult result = RunSync(catalogue, client, account, *password);
    if (setUp && result.status != SyncStatus::Unauthorized &&
        result.status != SyncStatus::Refused) {
        // The account is kept once the server has taken the password; with
        // a server out of reach it is kept too, to be tried again later.
        if (!SaveSyncAccount(account)) {
            PrintError(Text(IDS_SAVE_FAILED) + " (" + SyncAccountPath().string() + ")");
        }
        CSecretReply kept =
            secrets.Store(account.server, account.user, *password, SyncSecretLabel(account));
        if (kept.status == SecretStatus::NoService) {
            PrintError(Text(IDS_SYNC_NO_SECRET_STORE));
        } else if (kept.status != SecretStatus::Ok) {
            PrintError("sync: the password could not be kept: " + kept.errorText);
        }
    }
    if (result.catalogueChanged && !CFeedListFile().SaveFeedList(catalogue)) {
        PrintError(Text(IDS_SAVE_FAILED) + " (" + FeedListPath().string() + ")");
    }
    PrintCounts(result);
    if (result.status != SyncStatus::Ok) {
        std::string line = Text(SyncStatusStringId(result.status));
        if (!result.errorText.empty()) {
            line += " (" + result.errorText + ")";
        }
        if (result.queued > 0) {
            line += "; " + std::to_string(result.queued) + " changes wait for the next sync";
        }
        PrintError(line);
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace vantrel::cli
