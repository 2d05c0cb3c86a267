#include "cli/Commands.h"

namespace vantrel::cli {

int CmdUpdate(const Args&) {
    PrintError("update: not available yet");
    return EXIT_FAILED;
}

}  // namespace vantrel::cli
