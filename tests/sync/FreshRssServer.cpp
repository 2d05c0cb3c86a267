#include "tests/sync/FreshRssServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace vantrel::test {

namespace {

namespace fs = std::filesystem;

// The server of this process, or why there is none.
struct CState {
    CFreshRss server;
    bool ready = false;
    bool failed = false;  // a server that should have started did not
    std::string reason;   // why not ready
};

fs::path& OwnFolder() {
    static fs::path folder;
    return folder;
}

std::string ScriptCommand(const std::string& verb, const fs::path& folder) {
    return "bash '" VANTREL_SYNC_TEST_DIR "/freshrss-fixture.sh' " + verb + " '" + folder.string() +
           "'";
}

void StopOwnServer() {
    if (!OwnFolder().empty()) {
        std::string command = ScriptCommand("stop", OwnFolder()) + " 2>/dev/null";
        if (std::system(command.c_str()) == 0) {
            fs::remove_all(OwnFolder());
        }
    }
}

// Reads what the fixture left in folder.
void ReadFixture(const fs::path& folder, CState& state) {
    std::ifstream info(folder / "freshrss.txt");
    if (!info) {
        std::ifstream skip(folder / "skip");
        if (skip) {
            std::getline(skip, state.reason);
            state.reason = "no FreshRSS server for the sync tests: " + state.reason;
        } else {
            state.failed = true;
            state.reason = "the FreshRSS fixture left nothing in " + folder.string();
        }
        return;
    }
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(info, line)) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    state.server.api = values["FRESHRSS_GREADER_API"];
    state.server.user = values["FRESHRSS_USER"];
    state.server.apiPassword = values["FRESHRSS_API_PASSWORD"];
    state.server.data = values["FRESHRSS_DATA"];
    state.server.source = values["FRESHRSS_SRC"];
    state.ready = !state.server.api.empty();
    if (!state.ready) {
        state.failed = true;
        state.reason = "unreadable " + (folder / "freshrss.txt").string();
    }
}

const CState& State() {
    static CState state;
    static std::once_flag once;
    std::call_once(once, [] {
        if (const char* fixture = std::getenv("VANTREL_FRESHRSS_DIR"); fixture && *fixture) {
            ReadFixture(fixture, state);
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "vantrel-freshrss.XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            state.failed = true;
            state.reason = "cannot make a folder for FreshRSS";
            return;
        }
        OwnFolder() = pattern;
        std::atexit(StopOwnServer);
        if (std::system(ScriptCommand("start", OwnFolder()).c_str()) != 0) {
            state.failed = true;
            state.reason = "FreshRSS did not start; see the messages above";
            return;
        }
        ReadFixture(OwnFolder(), state);
    });
    return state;
}

}  // namespace

void FreshRssTest::SetUp() {
    const CState& state = State();
    if (state.failed) {
        FAIL() << state.reason;
    }
    if (!state.ready) {
        GTEST_SKIP() << state.reason;
    }
    server = &state.server;
}

CReaderClient FreshRssTest::SignedIn() const {
    CReaderClient client(server->api);
    CReaderResult login = client.Login(server->user, server->apiPassword);
    EXPECT_TRUE(login.Ok()) << login.errorText;
    return client;
}

CFreshRss FreshRssTest::NewUser(const std::string& name) const {
    CFreshRss user = *server;
    user.user = name;
    user.apiPassword = name + "-api-password";
    // FreshRSS's own tool, as start.sh makes the first user; the names are
    // letters and digits, so the command line needs no quoting beyond this.
    std::string command = "DATA_PATH='" + server->data + "' php '" + server->source +
                          "/cli/create-user.php' --user " + name + " --password " + name +
                          "-password --api-password " + user.apiPassword +
                          " --language en >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "FreshRSS did not make the user " << name;
    return user;
}

std::string RssFeed(const std::string& title, const std::string& siteUrl, int count) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
        "<title>" +
        title + "</title><link>" + siteUrl + "</link><description>test</description>\n";
    for (int i = count; i >= 1; --i) {
        std::string n = std::to_string(i);
        // 1 to count hours after Mon, 01 Jan 2024 00:00:00 GMT.
        std::string hour = (i < 10 ? "0" : "") + n;
        xml += "<item><title>" + title + " item " + n + "</title><link>" + siteUrl + "item" + n +
               "</link><guid isPermaLink=\"false\">" + title + "-" + n +
               "</guid><description>&lt;p&gt;Body " + n +
               "&lt;/p&gt;</description><pubDate>Mon, 01 Jan 2024 " + hour +
               ":00:00 GMT</pubDate></item>\n";
    }
    xml += "</channel></rss>\n";
    return xml;
}

}  // namespace vantrel::test
