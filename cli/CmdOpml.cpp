#include "cli/Commands.h"

namespace vantrel::cli {

int CmdOpml(const Args&) {
    PrintError("opml: not available yet");
    return EXIT_FAILED;
}

}  // namespace vantrel::cli
