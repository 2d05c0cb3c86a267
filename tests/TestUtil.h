#pragma once
// Helpers shared by the tests.
#include <filesystem>
#include <optional>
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

// Sets the local zone (TZ) for the life of the object. POSIX zone strings
// need no zone database: "CST-8" is eight hours east of UTC all year.
class CLocalZone {
public:
    explicit CLocalZone(const char* zone);
    ~CLocalZone();
    CLocalZone(const CLocalZone&) = delete;
    CLocalZone& operator=(const CLocalZone&) = delete;

private:
    std::optional<std::string> saved;
};

}  // namespace vantrel::test
