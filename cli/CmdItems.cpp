#include "cli/Commands.h"

namespace vantrel::cli {

int CmdItems(const Args&) {
    PrintError("items: not available yet");
    return EXIT_FAILED;
}

}  // namespace vantrel::cli
