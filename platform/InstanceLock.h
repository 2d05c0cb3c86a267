#pragma once
// Where the window program keeps its single-instance lock, and whether a
// running program holds it: the window takes the lock (shell/CSingleInstance,
// a QLockFile) and the command-line tool, which has no Qt, looks at it to
// know whether the window runs on the same data folder.
#include <string>

namespace vantrel {

// The lock's and the socket's path without their suffixes: runtimeFolder,
// "/vantrel-" and 16 hexadecimal digits of a digest of the data folder's
// path (cleaned: no repeated, "." or trailing separators), so that programs
// on different data folders run side by side. UTF-8 paths.
std::string InstanceLockBase(const std::string& runtimeFolder, const std::string& dataFolder);

// The user's runtime folder as the window finds it: $XDG_RUNTIME_DIR when
// set, else "runtime-" and the user's name in the temporary folder.
std::string DefaultRuntimeFolder();

// Whether a running process holds the lock file at lockPath: it keeps an
// advisory lock (flock) on the file, or the process whose number the file
// names first is alive. False without a file.
bool InstanceLockHeld(const std::string& lockPath);

}  // namespace vantrel
