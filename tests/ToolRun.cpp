/*
 * Runs a shell command through a pipe, collecting its output until end of file, then its exit
 * status.
 */
#include "tests/ToolRun.h"

#include <sys/wait.h>

#include <cstdio>

namespace vantrel::test {

CToolRun RunShell(const std::string& command) {
    CToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    // Exit code 3 gives 3; death by a signal gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace vantrel::test
