// Golden files: every sample feed in tests/data/golden is read by
// `vantrel-cli feed` and its output compared with the file beside it,
// NAME.expected. A new case is a new pair of files. With
// VANTREL_GOLDEN_UPDATE=1 the test writes the expected files instead (then
// read every changed one before committing it).
//
// Each sample stands for https://feeds.example.com/golden/NAME (its relative
// addresses resolve against that; nothing is fetched), and dates without a
// zone are read in UTC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/TestUtil.h"
#include "tests/ToolRun.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(VANTREL_TEST_DATA) / "golden";

std::vector<std::string> Samples() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kGolden)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && entry.path().extension() != ".expected") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FeedGoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FeedGoldenTest, OutputIsAsExpected) {
    const std::string name = GetParam();
    CTempFolder folder(CTempFolder::Use::Plain);
    const std::string command = std::string("TZ=UTC '") + VANTREL_CLI + "' --data-dir '" +
                                folder.Path().string() + "' feed '" + (kGolden / name).string() +
                                "' --base 'https://feeds.example.com/golden/" + name +
                                "' 2>/dev/null";
    const CToolRun run = RunShell(command);
    const fs::path expectedPath = kGolden / (name + ".expected");
    const char* update = std::getenv("VANTREL_GOLDEN_UPDATE");
    if (update && *update) {
        std::ofstream(expectedPath, std::ios::binary) << run.out;
        GTEST_SKIP() << "wrote " << expectedPath;
    }
    ASSERT_TRUE(fs::exists(expectedPath)) << "no " << expectedPath << " beside the sample";
    EXPECT_EQ(run.out, ReadText(expectedPath));
    // A feed read whole or with damage exits 0, anything else 1.
    const bool ok = run.out.rfind("{\"ok\":true", 0) == 0;
    EXPECT_EQ(run.exitCode, ok ? 0 : 1);
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Samples, FeedGoldenTest, ::testing::ValuesIn(Samples()), TestName);

}  // namespace
}  // namespace vantrel::test
