// The kill loop: a child process saves the feed list, the settings or an
// update's items over and over, each save a new generation that it confirms
// on a pipe once the save has returned; the parent kills it with SIGKILL at a
// random moment, and a fresh process then loads the files with the real
// loaders. After every kill the files must load, and hold exactly the last
// confirmed generation or the one after it (never an older one, never a mix
// or a torn file); every item confirmed stored must be there with its read
// mark, and the last downloaded feed whole. Temporary files that killed saves
// leave must not pile up. The counts are printed; the seed too, so that a failing run can be
// replayed (VANTREL_KILL_SEED).
//
//   vantrel_killloop update|feedlist|settings [kills]   the loop
//   vantrel_killloop child MODE FOLDER START PORT       the process killed
//   vantrel_killloop check MODE FOLDER CONFIRMED PORT   the check after a kill
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/CSettings.h"
#include "base/Messages.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "net/DownloadToFile.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/CUpdateWorker.h"
#include "update/ItemVolume.h"

extern char** environ;

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Each generation of an update brings this many new items; the feed of
// generation g lists the items of generations g-3 .. g.
constexpr int kItemsPerGeneration = 3;
constexpr int kGenerationsInFeed = 4;
// A child stops by itself after this many generations (the loop is bounded
// even when a kill comes late).
constexpr int kMaxGenerationsPerRun = 2000;
constexpr char16_t kStoreName[] = u"1.xml";

// One line to the parent, written at once (no buffer: what the parent reads
// after the kill is exactly what was confirmed before it).
void Say(const std::string& line) {
    std::string text = line + "\n";
    ssize_t unused = write(STDOUT_FILENO, text.data(), text.size());
    (void)unused;
}

std::string ItemLink(int port, int generation, int k) {
    return "http://127.0.0.1:" + std::to_string(port) + "/item/" + std::to_string(generation) +
           "/" + std::to_string(k);
}

std::string PubDate(int generation, int k) {
    std::time_t t = 1704067200 + generation * 60 + k;  // 2024-01-01 plus a minute a generation
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

// The feed the server gives for generation g; a long channel description
// makes the download take long enough for kills to land in it.
std::string FeedXml(int port, int g) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>";
    xml += "<title>Gen " + std::to_string(g) + "</title><description>";
    xml += std::string(48 * 1024, 'x') + "</description>";
    for (int gen = g; gen >= std::max(1, g - kGenerationsInFeed + 1); --gen) {
        for (int k = kItemsPerGeneration - 1; k >= 0; --k) {
            std::string name = std::to_string(gen) + "." + std::to_string(k);
            xml += "<item><title>条目 " + name + "</title><link>" + ItemLink(port, gen, k) +
                   "</link><description>内容 " + name + "</description><pubDate>" +
                   PubDate(gen, k) + "</pubDate></item>";
        }
    }
    return xml + "</channel></rss>";
}

// The catalogue of generation g: two categories whose feeds' number, titles,
// addresses and store names all follow from g.
void BuildCatalogue(int g, CCatalogue& catalogue) {
    const int feeds = 40 + g % 40;
    for (int c = 0; c < 2; ++c) {
        CCatalogueNode* category =
            catalogue.AppendCategory(u"分类 " + Utf8ToUtf16(std::to_string(c)));
        for (int i = 0; i < feeds; ++i) {
            std::string n = std::to_string(g) + "-" + std::to_string(c) + "-" + std::to_string(i);
            auto entry = std::make_shared<CFeedEntry>();
            entry->url = Utf8ToUtf16("http://127.0.0.1/feed/" + n);
            entry->fileName = Utf8ToUtf16(std::to_string(g * 1000 + c * 100 + i) + ".xml");
            catalogue.AppendFeed(category, u"订阅 " + Utf8ToUtf16(n), entry);
        }
    }
}

// The settings of generation g: every field takes part (3200 distinct records).
CSettings BuildSettings(int g) {
    CSettings s;
    s.connection = g % 10;
    s.fontSize = (g / 10) % 5;
    int bits = g / 50;
    s.storeOffline = bits & 1;
    s.updatePictures = bits & 2;
    s.useGateway = bits & 4;
    s.clearType = bits & 8;
    s.allowScripts = bits & 16;
    s.fullScreen = bits & 32;
    return s;
}

// --- The child: saves generation after generation until it is killed. ---

class CChildSite : public CUpdateSite, public CNotifyWindow {
public:
    explicit CChildSite(CCatalogue& catalogue) : catalogue(catalogue) {}
    std::optional<CFeedToUpdate> ReadFeed(uint64_t nodeId) override {
        return ReadFeedToUpdate(catalogue, nodeId);
    }
    void SetNodeImage(uint64_t, int) override {}
    CUpdateSettings ReadSettings() override { return {}; }
    CNotifyWindow& Window() override { return *this; }
    void SendStatusText(const std::u16string&) override {}
    void SendProgress(int, int64_t) override {}

private:
    CCatalogue& catalogue;
};

// An update of the feed, then two of its new items marked read, each mark
// its own write as when the user opens an item.
int RunUpdateChild(const std::string& folder, int start, int port) {
    if (!MountVolume(ItemVolumePath())) {
        Say("error: the volume does not mount");
        return 3;
    }
    CCatalogue catalogue;
    auto entry = std::make_shared<CFeedEntry>();
    entry->fileName = kStoreName;
    CCatalogueNode* node = catalogue.AppendFeed(catalogue.AppendCategory(u"新闻"), u"Feed", entry);
    CChildSite site(catalogue);
    std::atomic<bool> stop{false};
    CUpdateWorker worker(site, stop);
    Say("p ready");
    for (int g = start; g < start + kMaxGenerationsPerRun; ++g) {
        entry->url =
            Utf8ToUtf16("http://127.0.0.1:" + std::to_string(port) + "/feed/" + std::to_string(g));
        Say("p update");
        std::vector<CFeedResult> results = worker.Run({{node->id}, false});
        if (results.size() != 1 || !results[0].ok) {
            Say("error: the update of generation " + std::to_string(g) + " failed");
            return 3;
        }
        Say("p mark");
        for (int k : {0, 2}) {
            CItemStore store;
            int64_t id = 0;
            if (store.Open(kStoreName, nullptr)) {
                id = store.FindLink(Utf8ToUtf16(ItemLink(port, g, k)));
                store.Close();
            }
            CChannel channel;
            if (id == 0 || channel.SetReadStateById(kStoreName, id, ReadState::Read) != 1) {
                Say("error: item " + std::to_string(g) + "." + std::to_string(k) + " not marked");
                return 3;
            }
        }
        Say("s " + std::to_string(g));
    }
    return 0;
}

int RunChild(const std::string& mode, const std::string& folder, int start, int port) {
    SetAppFolder(Utf8ToUtf16(folder));
    if (mode == "update") {
        return RunUpdateChild(folder, start, port);
    }
    Say("p ready");
    for (int g = start; g < start + kMaxGenerationsPerRun; ++g) {
        Say("p save");
        bool saved = false;
        if (mode == "feedlist") {
            CCatalogue catalogue;
            BuildCatalogue(g, catalogue);
            saved = CFeedListFile().SaveFeedList(catalogue);
        } else {
            saved = SaveSettings(BuildSettings(g));
        }
        if (!saved) {
            Say("error: the save of generation " + std::to_string(g) + " failed");
            return 3;
        }
        Say("s " + std::to_string(g));
    }
    return 0;
}

// --- The check: a fresh process loads what the killed one left. ---
// Exit 0: loads and holds what was confirmed; 1: loads but lost or mixed
// what was saved; 2: does not load. The reason goes to stdout.

int CheckFeedList(int confirmed) {
    const std::string bytes = ReadFileBytes(FeedListPath());
    CCatalogue loaded;
    if (!CFeedListFile().LoadFeedList(loaded)) {
        Say("the feed list does not load");
        return 2;
    }
    for (int g : {confirmed, confirmed + 1}) {
        CCatalogue expected;
        BuildCatalogue(g, expected);
        const std::string want = WriteFeedList(expected);
        if (bytes == want && WriteFeedList(loaded) == want) {
            return 0;
        }
    }
    Say("the feed list (" + std::to_string(bytes.size()) + " bytes) is not generation " +
        std::to_string(confirmed) + " or the next");
    return 1;
}

int CheckSettings(int confirmed) {
    const std::string bytes = ReadFileBytes(SettingsPath());
    CSettings loaded;
    LoadSettings(loaded);
    for (int g : {confirmed, confirmed + 1}) {
        const std::string want = WriteSettings(BuildSettings(g));
        if (bytes == want && WriteSettings(loaded) == want) {
            return 0;
        }
    }
    Say("the settings \"" + bytes + "\" are not generation " + std::to_string(confirmed) +
        " or the next");
    return 1;
}

int CheckUpdate(const std::string& folder, int confirmed, int port) {
    if (!MountVolume(ItemVolumePath())) {
        Say("the volume does not mount");
        return 2;
    }
    for (const auto& file : fs::directory_iterator(folder)) {
        if (file.path().filename().string().find(".damaged-") != std::string::npos) {
            Say("the volume was moved aside as damaged");
            return 2;
        }
    }
    CChannel channel;
    std::vector<CNewsItem> items;
    if (channel.ReadItems(kStoreName, items) < 0) {
        if (confirmed == 0) {
            return 0;  // nothing confirmed yet, and no store made yet
        }
        Say("the feed's store does not open");
        return 2;
    }
    // state[g][k]: 0 absent, 1 unread, 2 read.
    std::vector<std::vector<int>> state(confirmed + 2, std::vector<int>(kItemsPerGeneration, 0));
    const std::string prefix = "http://127.0.0.1:" + std::to_string(port) + "/item/";
    for (const CNewsItem& item : items) {
        int g = -1, k = -1;
        std::string link = Utf16ToUtf8(item.link);
        if (link.rfind(prefix, 0) != 0 ||
            std::sscanf(link.c_str() + prefix.size(), "%d/%d", &g, &k) != 2 || g < 1 ||
            g > confirmed + 1 || k < 0 || k >= kItemsPerGeneration || state[g][k] != 0) {
            Say("unexpected or repeated item " + link);
            return 1;
        }
        state[g][k] = item.readState == ReadState::Read     ? 2
                      : item.readState == ReadState::Unread ? 1
                                                            : 3;
    }
    for (int g = 1; g <= confirmed + 1; ++g) {
        const std::vector<int>& s = state[g];
        const bool whole = std::count(s.begin(), s.end(), 0) == 0;
        bool ok = s[1] != 2 && s[0] != 3 && s[2] != 3;
        if (g <= confirmed) {
            ok = ok && whole && s[0] == 2 && s[1] == 1 && s[2] == 2;
        } else if (whole) {
            ok = ok && (s[2] != 2 || s[0] == 2);  // marked in order
        } else {
            ok = ok && std::count(s.begin(), s.end(), 0) == kItemsPerGeneration;
        }
        if (!ok) {
            Say("generation " + std::to_string(g) + " (confirmed " + std::to_string(confirmed) +
                ") holds " + std::to_string(s[0]) + std::to_string(s[1]) + std::to_string(s[2]));
            return 1;
        }
    }
    // The downloaded feed: the one of the last generation stored or of the
    // next, whole, whatever the kill interrupted.
    const std::u16string scratch = UpdateScratchFile();
    if (FileExists(scratch)) {
        CChannel feed;
        if (!feed.LoadFeedFile(scratch)) {
            Say("the downloaded feed does not parse");
            return 1;
        }
        const std::u16string want = u"Gen " + Utf8ToUtf16(std::to_string(confirmed));
        const std::u16string next = u"Gen " + Utf8ToUtf16(std::to_string(confirmed + 1));
        const size_t wantItems =
            kItemsPerGeneration * std::min(kGenerationsInFeed, std::max(confirmed, 1));
        if ((feed.title != want && feed.title != next) || feed.items.size() < wantItems) {
            Say("the downloaded feed is " + Utf16ToUtf8(feed.title));
            return 1;
        }
    }
    return 0;
}

int RunCheck(const std::string& mode, const std::string& folder, int confirmed, int port) {
    SetAppFolder(Utf8ToUtf16(folder));
    if (mode == "feedlist") {
        return CheckFeedList(confirmed);
    }
    if (mode == "settings") {
        return CheckSettings(confirmed);
    }
    return CheckUpdate(folder, confirmed, port);
}

// --- The parent. ---

struct CRun {
    int status = 0;
    std::vector<std::string> lines;
};

// Starts this program with args, its stdout on a pipe; killAfter set: kills
// it with SIGKILL after that long, counted from its start (fromStart) or
// from its "p ready" line. Returns its wait status and its lines.
CRun Spawn(const std::vector<std::string>& args, std::optional<std::chrono::microseconds> killAfter,
           bool fromStart = false) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (killAfter && fromStart) {
        std::this_thread::sleep_for(*killAfter);
        kill(pid, SIGKILL);
    }
    std::string text;
    bool killed = !killAfter || fromStart;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
        if (!killed && text.find("p ready\n") != std::string::npos) {
            std::this_thread::sleep_for(*killAfter);
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    close(fds[0]);
    CRun run;
    waitpid(pid, &run.status, 0);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        run.lines.push_back(text.substr(at, end - at));
    }
    return run;
}

// Leftover temporary files of saves and downloads in the data folder.
int CountLeftovers(const fs::path& folder) {
    int count = 0;
    for (const auto& file : fs::recursive_directory_iterator(folder)) {
        const std::string name = file.path().filename().string();
        count += name.find(".saving.") != std::string::npos || name.ends_with(".temp");
    }
    return count;
}

int RunLoop(const std::string& mode, int kills) {
    unsigned seed = std::random_device()();
    if (const char* text = std::getenv("VANTREL_KILL_SEED")) {
        seed = static_cast<unsigned>(std::strtoul(text, nullptr, 10));
    }
    std::printf("kill loop: %s: seed %u (VANTREL_KILL_SEED=%u replays it)\n", mode.c_str(), seed,
                seed);
    std::mt19937 random(seed);

    CTempFolder data(CTempFolder::Use::Plain);
    const std::string folder = data.Path().string();
    SetAppFolder(data.Text());

    // The feeds, made as they are asked for.
    httplib::Server server;
    int port = server.bind_to_any_port("127.0.0.1");
    server.Get(R"(/feed/(\d+))", [port](const httplib::Request& request, httplib::Response& reply) {
        reply.set_content(FeedXml(port, std::stoi(request.matches[1])), "application/rss+xml");
    });
    std::thread serving([&] { server.listen_after_bind(); });

    // Generation 0, saved by the real code, so a file is there from the start.
    if (mode == "feedlist") {
        CCatalogue catalogue;
        BuildCatalogue(0, catalogue);
        CFeedListFile().SaveFeedList(catalogue);
    } else if (mode == "settings") {
        SaveSettings(BuildSettings(0));
    }

    // The kill comes within maxDelay of the child's start-up: time for a few
    // saves, so that kills land in every step of a save. On a busy machine a
    // save takes longer: a run that confirmed nothing widens the range, one
    // that confirmed many narrows it again (within fixed bounds).
    const int baseDelayUs = mode == "update" ? 60000 : 30000;
    int maxDelayUs = baseDelayUs;
    int confirmed = 0, loadsOk = 0, lost = 0, loadFailures = 0, savedRuns = 0, unkilled = 0;
    int failures = 0;
    std::map<std::string, int> phases;
    for (int i = 0; i < kills; ++i) {
        const int start = confirmed + 1;
        // Every tenth kill counts from the child's start, to land in its
        // start-up (the volume's recovery after the last kill); the others
        // count from its "p ready": start-up takes longer than a save and
        // would otherwise take most kills.
        const bool fromStart = i % 10 == 0;
        CRun child = Spawn(
            {"vantrel_killloop", "child", mode, folder, std::to_string(start),
             std::to_string(port)},
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxDelayUs)(random)),
            fromStart);
        std::string phase = "start-up";
        for (const std::string& line : child.lines) {
            if (line.rfind("s ", 0) == 0) {
                confirmed = std::max(confirmed, std::stoi(line.substr(2)));
            } else if (line == "p ready") {
                phase = "idle";
            } else if (line.rfind("p ", 0) == 0) {
                phase = line.substr(2);
            } else if (line.rfind("error", 0) == 0) {
                std::printf("kill %d: the child failed: %s\n", i, line.c_str());
                ++failures;
            }
        }
        if (!WIFSIGNALED(child.status)) {
            ++unkilled;  // it finished or failed before the kill came
        }
        ++phases[phase];
        savedRuns += confirmed >= start;
        if (!fromStart && confirmed < start) {
            maxDelayUs = std::min(maxDelayUs * 2, 1000000);
        } else if (confirmed - start > 10) {
            maxDelayUs = std::max(maxDelayUs / 2, baseDelayUs);
        }

        CRun check = Spawn({"vantrel_killloop", "check", mode, folder, std::to_string(confirmed),
                            std::to_string(port)},
                           std::nullopt);
        // Any other end of the check (a crash, a sanitizer's report) counts
        // as a load that failed.
        const int code = WIFEXITED(check.status) ? WEXITSTATUS(check.status) : 2;
        loadsOk += code == 0 || code == 1;
        lost += code == 1;
        loadFailures += code != 0 && code != 1;
        if (code != 0) {
            std::printf("kill %d (seed %u): %s\n", i, seed,
                        check.lines.empty() ? "the check crashed" : check.lines[0].c_str());
        }
    }
    const int leftovers = CountLeftovers(data.Path());

    // One more save by a living process clears what killed saves left.
    bool saved = true;
    if (mode == "feedlist") {
        CCatalogue catalogue;
        BuildCatalogue(confirmed + 1, catalogue);
        saved = CFeedListFile().SaveFeedList(catalogue);
    } else if (mode == "settings") {
        saved = SaveSettings(BuildSettings(confirmed + 1));
    }
    const int leftoversAfterSave = CountLeftovers(data.Path());

    server.stop();
    serving.join();

    std::printf("kill loop: %s: %d kills, %d loads ok, %d lost\n", mode.c_str(), kills, loadsOk,
                lost);
    std::printf(
        "kill loop: %s: %d generations confirmed, %d runs saved before the kill, %d runs "
        "ended before the kill, last phase:",
        mode.c_str(), confirmed, savedRuns, unkilled);
    for (const auto& [name, count] : phases) {
        std::printf(" %s %d", name.c_str(), count);
    }
    std::printf("\nkill loop: %s: temporary files left by kills: %d, after one more save: %d\n",
                mode.c_str(), leftovers, mode == "update" ? leftovers : leftoversAfterSave);
    // A refresh clears what killed downloads left before its own download:
    // at most the last kill's file may stay.
    const bool leftoversOk = mode == "update" ? leftovers <= 1 : leftoversAfterSave == 0;
    const bool ok =
        failures == 0 && lost == 0 && loadFailures == 0 && saved && leftoversOk && savedRuns > 0;
    std::printf("kill loop: %s: %s\n", mode.c_str(), ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace vantrel::test

int main(int argc, char** argv) {
    using namespace vantrel;
    using namespace vantrel::test;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && (args[0] == "child" || args[0] == "check")) {
        CSilentHost host;
        SetHost(&host);
        SetTransferLimits({5000, 10000});
        const int generation = std::stoi(args[3]);
        const int port = std::stoi(args[4]);
        return args[0] == "child" ? RunChild(args[1], args[2], generation, port)
                                  : RunCheck(args[1], args[2], generation, port);
    }
    if (!args.empty() && (args[0] == "update" || args[0] == "feedlist" || args[0] == "settings")) {
        return RunLoop(args[0], args.size() > 1 ? std::stoi(args[1]) : 150);
    }
    std::fprintf(stderr, "usage: vantrel_killloop update|feedlist|settings [kills]\n");
    return 2;
}
