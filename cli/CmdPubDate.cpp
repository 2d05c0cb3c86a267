#include "cli/Commands.h"

namespace vantrel::cli {

int CmdPubDate(const Args&) {
    PrintError("pubdate: not available yet");
    return EXIT_FAILED;
}

}  // namespace vantrel::cli
