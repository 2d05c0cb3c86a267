#pragma once
// The data folder and the file tests every part uses.
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

// The per-user data folder, without a trailing separator:
// $XDG_DATA_HOME/vantrel, else ~/.local/share/vantrel. Created when missing.
// Computed once; SetAppFolder replaces it (the --data-dir option, tests).
const std::u16string& AppFolder();
void SetAppFolder(const std::u16string& folder);

// UTF-16 path text to a file-system path (UTF-8 on Linux).
std::filesystem::path ToPath(std::u16string_view path);

// True when the file can be opened for reading; a folder counts as absent.
bool FileExists(std::u16string_view path);

// Replaces the file at path with bytes through a temporary file beside it and
// a rename, so a crash or a full disk never leaves it half written; the file
// and then its folder are flushed to the disk, so the new file also outlasts a
// power loss. Removes the temporary files that earlier saves of the same file
// left when their process was killed. Returns false (and leaves the old file)
// when any step fails.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vantrel
