#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/CSettings.h"
#include "platform/Paths.h"
#include "tests/TestUtil.h"

namespace vantrel {
namespace {

// The record as "connection,storeOffline,updatePictures,useGateway,clearType,
// allowScripts,fontSize,fullScreen" (the file's order) for comparisons.
std::string Fields(const CSettings& s) {
    std::string out;
    for (int v : {s.connection, int(s.storeOffline), int(s.updatePictures), int(s.useGateway),
                  int(s.clearType), int(s.allowScripts), s.fontSize, int(s.fullScreen)}) {
        out += std::to_string(v) + ",";
    }
    if (s.keepDays != 0 || s.keepItems != 0) {
        out += std::to_string(s.keepDays) + "," + std::to_string(s.keepItems) + ",";
    }
    return out;
}

TEST(Settings, FirstStartWritesDefaults) {
    test::CTempFolder dir;
    CSettings settings;
    LoadSettings(settings);
    EXPECT_EQ(Fields(settings), "0,0,0,0,1,1,2,0,");
    EXPECT_FALSE(settings.autoScroll);
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), "0,0,0,0,1,1,2,0,");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "LocalFeeds"));
}

// Each field is read from its first character only (the retention fields
// whole); fields the line does
// not hold keep the values of a new record (fontSize 0, scripts and ClearType
// on), and such a file is left as it is.
TEST(Settings, ReadsOneCharacterPerField) {
    const std::string longLine = "1," + std::string(256, 'x') + "1,1,1,";
    struct Case {
        std::string file;
        std::string expected;
    } cases[] = {
        {"1,0,0,1,0,0,4,1,", "1,0,0,1,0,0,4,1,"},
        {"12,0,0,0,1,1,2,0,", "1,0,0,0,1,1,2,0,"},
        {"", "0,0,0,0,1,1,0,0,"},
        {"1 0 0 1", "0,0,0,0,1,1,0,0,"},
        {"3,1,", "3,1,0,0,1,1,0,0,"},
        {"0,0,0,0,1,1,2", "0,0,0,0,1,1,0,0,"},  // text after the last comma is ignored
        // 7 is above the largest size; the two fields after the eighth are
        // the retention limits
        {",x,1,-1,0,1,7,1,9,9,", "0,0,1,0,0,1,4,1,9,9,"},
        // the retention fields are whole numbers, capped, and both 0 is the
        // eight-field line
        {"0,0,0,0,1,1,2,0,30,1000,", "0,0,0,0,1,1,2,0,30,1000,"},
        {"0,0,0,0,1,1,2,0,0,0,", "0,0,0,0,1,1,2,0,"},
        {"0,0,0,0,1,1,2,0,7d,-5,99999999999,", "0,0,0,0,1,1,2,0,7,0,"},
        {"0,0,0,0,1,1,2,0,,12345678901,", "0,0,0,0,1,1,2,0,0,1000000,"},
        {"2,1,1,1,1,1,3,1,\n5,5,5,5,5,5,5,5,", "2,1,1,1,1,1,3,1,"},
        {"7,\xE4\xB8\xAD,1,", "7,0,1,0,1,1,0,0,"},
        {longLine, "1,0,0,0,1,1,0,0,"},  // only the first 258 characters are read
    };
    for (const auto& c : cases) {
        test::CTempFolder dir;
        test::WriteFileBytes(SettingsPath(), c.file);
        CSettings settings;
        LoadSettings(settings);
        EXPECT_EQ(Fields(settings), c.expected) << c.file;
        EXPECT_EQ(test::ReadFileBytes(SettingsPath()), c.file);
    }
}

TEST(Settings, SaveWritesFileOrderAndFailedSaveKeepsOldFile) {
    test::CTempFolder dir;
    CSettings settings;
    settings.connection = 3;
    settings.fontSize = 1;
    settings.useGateway = true;
    settings.allowScripts = false;
    settings.fullScreen = true;
    settings.autoScroll = true;
    ASSERT_TRUE(SaveSettings(settings));
    const std::string old = "3,0,0,1,1,0,1,1,";
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), old);

    CSettings loaded;
    LoadSettings(loaded);
    EXPECT_EQ(Fields(loaded), old);
    EXPECT_FALSE(loaded.autoScroll);

    // A folder where the temporary file would go makes the save fail (this
    // works as root too, unlike a read-only folder).
    std::filesystem::path temp = SettingsPath();
    temp += ".saving." + std::to_string(getpid());
    std::filesystem::create_directory(temp);
    settings.connection = 5;
    EXPECT_FALSE(SaveSettings(settings));
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), old);
}

// A save removes what saves killed before their rename left (the process
// named in the file is gone) and keeps the file of a process still alive,
// which may be saving the same file just now.
TEST(Settings, SaveRemovesOnlyLeftoversOfEndedProcesses) {
    test::CTempFolder dir;
    pid_t ended = fork();
    if (ended == 0) {
        _exit(0);
    }
    ASSERT_GT(ended, 0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    auto leftover = [](pid_t pid) {
        std::filesystem::path path = SettingsPath();
        path += ".saving." + std::to_string(pid);
        return path;
    };
    test::WriteFileBytes(leftover(ended), "1,");
    test::WriteFileBytes(leftover(getppid()), "2,");
    ASSERT_TRUE(SaveSettings(CSettings{}));
    EXPECT_FALSE(std::filesystem::exists(leftover(ended)));
    EXPECT_TRUE(std::filesystem::exists(leftover(getppid())));
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), WriteSettings(CSettings{}));
}

}  // namespace
}  // namespace vantrel
