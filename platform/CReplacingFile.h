#pragma once
// A download's body on its way to a target file: written to a temporary file
// beside the target (same folder, so the same file system) and moved onto the
// target in one step (rename) once whole. Until then the target keeps its old
// contents; a failure or a discarded file leaves no temporary file behind.
// Used by one thread at a time; two objects never share a temporary file,
// even for the same target.
#include <cstddef>
#include <filesystem>
#include <string>

namespace vantrel {

class CReplacingFile {
public:
    // Durable flushes the body to the disk before it takes the target's
    // place, so a crash never leaves a kept file empty. NoFlush only for a
    // scratch file that is read at once and never kept: the flush is the
    // slowest step of a small download.
    enum class Flush { Durable, NoFlush };

    // Creates the temporary file beside targetPath (UTF-8). When it cannot,
    // IsOpen() is false and ErrorText() says why; every other call then fails.
    explicit CReplacingFile(const std::string& targetPath);
    // Discards the temporary file unless Commit succeeded.
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    // Appends size bytes. False (ErrorText() set, errno's text included) when
    // the file is not open or the write fails (a full disk, a size limit).
    bool Write(const char* data, size_t size);
    // Flushes as asked, closes the file and renames it onto the target.
    // False, with ErrorText() set and the temporary file removed, when any
    // step fails; the target then keeps its old contents.
    bool Commit(Flush flush);
    // Closes and removes the temporary file; the target is left alone.
    void Discard();

    // The reason of the last failure, one line naming the file.
    const std::string& ErrorText() const { return errorText; }
    const std::string& TempPath() const { return tempPath; }

private:
    bool Fail(const std::string& reason);

    std::string targetPath;
    std::string tempPath;
    std::string errorText;
    int fd = -1;
};

// Removes the temporary files of CReplacingFile objects for target that a
// killed process left behind; each such kill would otherwise leave one more
// for good. Only for a target written by one object at a time, since the
// temporary file of a writer still at work would go as well.
void RemoveReplacingLeftovers(const std::filesystem::path& target);

}  // namespace vantrel
