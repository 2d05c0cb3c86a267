/*
 * Runs the tool's opml command through the shell and checks its output, messages and exit code
 * separately. RunOpml sends standard error to a file in the temporary folder and reads it back
 * once the process has ended.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "base/Strings.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "tests/ToolRun.h"

namespace vantrel {
namespace {

// The code stays -1 until a run has supplied one.
struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs "vantrel-cli opml FILE" with dir as data folder.
ToolRun RunOpml(const test::CTempFolder& dir, const std::string& file) {
    // Lies in the data folder itself, so it goes away with it and a second run overwrites it.
    auto errFile = dir.Path() / "stderr.txt";
    std::string command = std::string("'") + VANTREL_CLI + "' --data-dir '" + dir.Path().string() +
                          "' opml '" + file + "' 2>'" + errFile.string() + "'";
    ToolRun run;
    test::CToolRun shell = test::RunShell(command);
    run.out = shell.out;
    run.code = shell.exitCode;
    run.err = test::ReadFileBytes(errFile);
    return run;
}

TEST(OpmlCli, PrintsTheTreeTheImportDialogShows) {
    test::CTempFolder dir;
    auto file = dir.Path() / "feeds.opml";
    // The feed outside any group is listed first, under "未分类", and the group without feeds is left
    // out. &quot; is decoded from the XML and escaped again for JSON.
    test::WriteFileBytes(file, R"(<opml><body>
        <outline text="Empty"/>
        <outline text="Tech"><outline text="Planet &quot;X&quot;" xmlUrl="http://127.0.0.1/x"/>
        </outline>
        <outline title="新闻" xmlUrl="http://127.0.0.1/n"/></body></opml>)");
    ToolRun run = RunOpml(dir, file.string());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(
        run.out,
        R"({"categories":[{"name":"未分类","feeds":[{"title":"新闻","url":"http://127.0.0.1/n"}]},)"
        R"({"name":"Tech","feeds":[{"title":"Planet \"X\"","url":"http://127.0.0.1/x"}]}]})"
        "\n");
    EXPECT_EQ(run.err, "");
}

// A file that can be read but is no XML gives 1, one that cannot be opened gives 2; neither prints
// any JSON.
TEST(OpmlCli, BadFilesGiveTheirExitCodes) {
    test::CTempFolder dir;
    ToolRun run = RunOpml(dir, VANTREL_TEST_DATA "/opml/not_xml.opml");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vantrel-cli: " + Utf16ToUtf8(LoadString(IDS_DATA_SOURCE_ERROR)) + "\n");

    run = RunOpml(dir, (dir.Path() / "missing.opml").string());
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
}

}  // namespace
}  // namespace vantrel
