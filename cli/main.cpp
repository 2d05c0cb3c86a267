// vantrel-cli: the companion tool. It shares the core with the program and
// prints its results as JSON.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace vantrel::cli {

void PrintError(const std::string& message) {
    std::fprintf(stderr, "vantrel-cli: %s\n", message.c_str());
}

void PrintJson(const std::string& json) {
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

namespace {

// One row serves both dispatch and help: main compares name and calls run, while Usage prints
// usage.
struct CommandEntry {
    const char* name;
    int (*run)(const Args&);
    const char* usage;
};

const CommandEntry kCommands[] = {
    {"catalogue", CmdCatalogue, "catalogue"},
    {"xml", CmdXml, "xml FILE"},
    {"feed", CmdFeed, "feed FILE|URL [--gateway HOST:PORT] [--base URL]"},
    {"pubdate", CmdPubDate, "pubdate TEXT"},
    {"items", CmdItems, "items STORE"},
    {"update", CmdUpdate, "update [--all | --category NAME | --feed TITLE]"},
    {"opml", CmdOpml, "opml FILE"},
    {"sync", CmdSync, "sync [--server URL --user NAME]  (API password on standard input)"},
    {"unread", CmdUnread, "unread"},
    {"search", CmdSearch, "search TEXT [--feed TITLE | --category NAME]"},
    {"export", CmdExport, "export FILE"},
    {"import", CmdImport, "import FILE"},
};

// Without a window there is no status line to keep readable and no sound:
// pauses and the sound are skipped.
class CToolHost : public CHost {
public:
    void Pause(int) override {}
};

int Usage() {
    std::fprintf(stderr, "usage: vantrel-cli [--data-dir DIR] COMMAND\ncommands:\n");
    for (const auto& c : kCommands) {
        std::fprintf(stderr, "  %s\n", c.usage);
    }
    return EXIT_USAGE;
}

}  // namespace
}  // namespace vantrel::cli

int main(int argc, char** argv) {
    using namespace vantrel::cli;
    // Static, because SetHost is given its address and the object then lasts until the program
    // exits. It is installed before a command runs.
    static CToolHost host;
    vantrel::SetHost(&host);

    int i = 1;
    // Recognised only as the first argument. Behind the command name it would reach the command as
    // one of its own arguments.
    if (i < argc && std::strcmp(argv[i], "--data-dir") == 0) {
        if (i + 1 >= argc) {
            return Usage();
        }
        // The folder is set before dispatch, so a command starts with it in place.
        vantrel::SetAppFolder(vantrel::Utf8ToUtf16(argv[i + 1]));
        i += 2;
    }
    if (i >= argc) {
        return Usage();
    }
    std::string name = argv[i];
    // What follows the command name: for "--data-dir d xml f", i is 3 here and args holds only
    // "f".
    Args args(argv + i + 1, argv + argc);
    for (const auto& c : kCommands) {
        if (name == c.name) {
            return c.run(args);
        }
    }
    // An unknown command gives its own error line, then the command list, and exits with 2.
    PrintError("unknown command '" + name + "'");
    return Usage();
}
