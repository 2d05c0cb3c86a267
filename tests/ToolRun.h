#pragma once
// Runs a command line (the built companion tool, usually) from a test.
#include <string>

namespace vantrel::test {

// What a run gave: its standard output and exit code (-1 when it could not
// run or did not exit normally).
struct CToolRun {
    std::string out;
    int exitCode = -1;
};

// Runs command through the shell and waits for it to end.
CToolRun RunShell(const std::string& command);

}  // namespace vantrel::test
