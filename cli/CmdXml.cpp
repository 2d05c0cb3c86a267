#include "cli/Commands.h"

namespace vantrel::cli {

int CmdXml(const Args&) {
    PrintError("xml: not available yet");
    return EXIT_FAILED;
}

}  // namespace vantrel::cli
