#include "cli/Commands.h"

namespace vantrel::cli {

int CmdCatalogue(const Args&) {
    PrintError("catalogue: not available yet");
    return EXIT_FAILED;
}

}  // namespace vantrel::cli
