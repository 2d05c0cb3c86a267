#include "cli/Commands.h"

namespace vantrel::cli {

int CmdFeed(const Args&) {
    PrintError("feed: not available yet");
    return EXIT_FAILED;
}

}  // namespace vantrel::cli
