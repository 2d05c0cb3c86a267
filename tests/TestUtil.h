#pragma once
// Helpers shared by the tests.
#include <filesystem>
#include <string>

namespace vantrel::test {

// A fresh folder under the system's temporary folder, removed with the
// object. With AsDataFolder, it is also made the data folder (AppFolder).
class CTempFolder {
public:
    enum class Use { Plain, AsDataFolder };
    explicit CTempFolder(Use use = Use::AsDataFolder);
    ~CTempFolder();
    const std::filesystem::path& Path() const { return path; }
    std::u16string Text() const;  // the path as UTF-16 text

private:
    std::filesystem::path path;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace vantrel::test
