#pragma once
// Helpers shared by the tests.
#include <filesystem>
#include <string>

#include "platform/Host.h"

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

// A host whose reports go nowhere: no message boxes, no sound, no pauses.
// For programs that count the reports some other way (a status log).
class CSilentHost : public CHost {
public:
    void ShowMessage(int, int) override {}
    void ShowMessageText(const std::u16string&, int) override {}
    void PlayFailureSound() override {}
    void Pause(int) override {}
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace vantrel::test
