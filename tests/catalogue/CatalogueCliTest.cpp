/*
 * Runs the command-line tool as a separate process on a temporary data folder and compares its
 * JSON and exit code. RunCli builds the shell command, and the test calls it first without a feed
 * list, then with one written byte by byte, then with a surplus argument.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "catalogue/CFeedListFile.h"
#include "tests/TestUtil.h"
#include "tests/ToolRun.h"

namespace vantrel {
namespace {

// Runs vantrel-cli on folder and returns its standard output; code gets the
// exit code.
std::string RunCli(const std::filesystem::path& folder, const std::string& args, int& code) {
    // The folder is quoted, but args is not, so the shell splits it into words and carries out
    // redirections such as "2>/dev/null".
    std::string command =
        std::string("'") + VANTREL_CLI + "' --data-dir '" + folder.string() + "' " + args;
    test::CToolRun run = test::RunShell(command);
    code = run.exitCode;
    return run.out;
}

TEST(CatalogueCli, PrintsTheCatalogueAsTheProgramLoadsIt) {
    test::CTempFolder dir;
    int code = -1;
    EXPECT_EQ(RunCli(dir.Path(), "catalogue", code), "{\"categories\":[]}\n");
    EXPECT_EQ(code, 0);

    // A dropped feed (empty title) and a quote in a title.
    std::u16string text =
        u"[新闻\r\nAhttp://127.0.0.1/a\r\nB-5.xml\r\nE\"A\" 中文\r\n"
        u"Ax\r\nBy\r\nE\r\n[空\r\n";
    // The byte-order mark, then each UTF-16 unit with its low byte first.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    test::WriteFileBytes(dir.Path() / "feedlist.lst", bytes);
    EXPECT_EQ(RunCli(dir.Path(), "catalogue", code),
              "{\"categories\":[{\"name\":\"新闻\",\"feeds\":[{\"title\":\"\\\"A\\\" "
              "中文\",\"url\":\"http://127.0.0.1/a\",\"fileName\":\"-5.xml\"}]},"
              "{\"name\":\"空\",\"feeds\":[]}]}\n");
    EXPECT_EQ(code, 0);

    // Only the exit code matters here: 2 for wrong usage.
    RunCli(dir.Path(), "catalogue extra 2>/dev/null", code);
    EXPECT_EQ(code, 2);
}

}  // namespace
}  // namespace vantrel
