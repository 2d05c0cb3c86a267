// The catalogue exported as OPML, read back by the project's OPML reader and
// import, and exports that cannot be written.
#include "catalogue/OpmlExport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/CCatalogue.h"
#include "catalogue/COpmlReader.h"
#include "catalogue/OpmlImport.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// "name{title|url}..." per category, each ended by ";".
std::string Describe(const CCatalogue& catalogue) {
    // File names are left out, since OPML does not carry them and an import assigns its own.
    std::string out;
    for (const auto& category : catalogue.Categories()) {
        out += Utf16ToUtf8(category->text);
        for (const auto& feed : category->Children()) {
            out += "{" + Utf16ToUtf8(feed->text) + "|" + Utf16ToUtf8(feed->entry->url) + "}";
        }
        out += ";";
    }
    return out;
}

void AddFeed(CCatalogue& catalogue, CCatalogueNode* category, const std::u16string& title,
             const std::u16string& url) {
    // All feeds can share one file name here because the export does not write it.
    catalogue.AppendFeed(category, title, std::make_shared<CFeedEntry>(CFeedEntry{url, u"1.xml"}));
}

// The whole text is compared, with the time passed in as a number so that the date is fixed.
TEST(OpmlExport, WritesOpmlTwoWithAHeadAndOneOutlinePerCategoryAndFeed) {
    CCatalogue catalogue;
    CCatalogueNode* news = catalogue.AppendCategory(u"新闻 & \"头条\"");
    // The tab becomes &#9;, because an XML reader turns a bare tab in an attribute into a space.
    // U+0001 is not allowed in XML 1.0 even as a reference, so it is dropped.
    AddFeed(catalogue, news, u"<b>Tech</b>\tdaily\x01", u"http://127.0.0.1/rss?a=1&b=2");
    // A feed without an entry has no address to write and is skipped, while its category and the
    // other feed still appear.
    catalogue.AppendFeed(news, u"no entry", nullptr);
    catalogue.AppendCategory(u"空\u0085");
    // 2024-06-15 08:30:00 UTC, a Saturday.
    EXPECT_EQ(WriteOpml(catalogue, 1718440200),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<opml version=\"2.0\">\n"
              "  <head>\n"
              "    <title>Vantrel</title>\n"
              "    <dateCreated>Sat, 15 Jun 2024 08:30:00 GMT</dateCreated>\n"
              "  </head>\n"
              "  <body>\n"
              "    <outline text=\"新闻 &amp; &quot;头条&quot;\" title=\"新闻 &amp; "
              "&quot;头条&quot;\">\n"
              "      <outline text=\"&lt;b&gt;Tech&lt;/b&gt;&#9;daily\" "
              "title=\"&lt;b&gt;Tech&lt;/b&gt;&#9;daily\" type=\"rss\" "
              "xmlUrl=\"http://127.0.0.1/rss?a=1&amp;b=2\"/>\n"
              "    </outline>\n"
              "    <outline text=\"空&#x85;\" title=\"空&#x85;\"/>\n"
              "  </body>\n"
              "</opml>\n");
}

// The titles hold what XML could alter on the way: quotes, markup, line breaks, a character
// outside the 16-bit range, and a literal "&amp;" that must not be decoded twice.
TEST(OpmlExport, ImportingTheFileGivesBackTheSameCategoriesAndFeedsInOrder) {
    test::CTempFolder dir;
    CCatalogue original;
    CCatalogueNode* quoted = original.AppendCategory(u"Tech \"quoted\" <b> & 'more'");
    AddFeed(original, quoted, u"a \"b\" <c> & d", u"http://127.0.0.1/feed?a=1&b=<2>");
    AddFeed(original, quoted, u"second", u"");  // an address may be empty
    original.AppendCategory(u"Empty");
    CCatalogueNode* chinese = original.AppendCategory(u"新闻 & 时事");
    AddFeed(original, chinese, u"人民网 — 国际", u"http://127.0.0.1/中文.xml");
    // Survives only if the breaks and the tab are written as character references; bare ones would
    // come back as spaces.
    AddFeed(original, chinese, u"line\nbreak\ttab\r", u"http://127.0.0.1/x");
    AddFeed(original, chinese, u"astral \U0001F600 ]]> &amp;", u"http://127.0.0.1/y");
    CCatalogueNode* last = original.AppendCategory(u"Last");
    AddFeed(original, last, u"z", u"http://127.0.0.1/z");

    const fs::path file = dir.Path() / "export.opml";
    std::string error;
    ASSERT_TRUE(ExportOpml(original, file.u16string(), &error)) << error;
    EXPECT_TRUE(error.empty());

    COpmlReader reader;
    ASSERT_EQ(reader.Read(file.u16string()), COpmlReader::Result::Ok);
    // Every category is in the file, the empty one too (after the reader's
    // own "未分类" group).
    std::vector<std::u16string> names;
    // Starts at 1 to pass over the reader's own group.
    for (size_t i = 1; i < reader.categories.size(); ++i) {
        names.push_back(reader.categories[i].name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Tech \"quoted\" <b> & 'more'", u"Empty",
                                                  u"新闻 & 时事", u"Last"}));

    CCatalogue imported;
    // Passing all feeds in dialog order corresponds to an import with everything chosen, and it
    // gives the order compared below.
    ImportOpmlFeeds(imported, reader, reader.FeedsInDialogOrder());
    // The import makes categories for the feeds it adds, so a category
    // without feeds does not come back.
    EXPECT_EQ(Describe(imported),
              "Tech \"quoted\" <b> & 'more'{a \"b\" <c> & d|http://127.0.0.1/feed?a=1&b=<2>}"
              "{second|};"
              "新闻 & 时事{人民网 — 国际|http://127.0.0.1/中文.xml}"
              "{line\nbreak\ttab\r|http://127.0.0.1/x}"
              "{astral \xF0\x9F\x98\x80 ]]> &amp;|http://127.0.0.1/y};"
              "Last{z|http://127.0.0.1/z};");
}

// The message has to name the path and the system's reason, so the expected text is put together
// from both.
TEST(OpmlExport, AFolderThatCannotBeWrittenFailsWithTheReason) {
    test::CTempFolder dir;
    CCatalogue catalogue;
    AddFeed(catalogue, catalogue.AppendCategory(u"c"), u"f", u"http://127.0.0.1/f");
    // A plain file used as a folder below, which makes the system answer "Not a directory" instead
    // of "No such file".
    test::WriteFileBytes(dir.Path() / "plain-file", "x");
    struct Case {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.Path() / "missing" / "out.opml", "No such file or directory"},
        {dir.Path() / "plain-file" / "out.opml", "Not a directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ExportOpml(catalogue, c.path.u16string(), &error));
        EXPECT_EQ(error, "cannot write " + c.path.string() + ": " + c.reason);
    }
    std::string error;
    EXPECT_FALSE(ExportOpml(catalogue, u"", &error));
    EXPECT_FALSE(error.empty());
    // The error text is optional: a null pointer must not stop the failure from being returned.
    EXPECT_FALSE(ExportOpml(catalogue, (dir.Path() / "missing" / "x").u16string(), nullptr));

    // A folder without write permission (the superuser writes anyway).
    if (geteuid() != 0) {
        const fs::path locked = dir.Path() / "locked";
        fs::create_directory(locked);
        test::WriteFileBytes(locked / "out.opml", "OLD");
        // Listing and entering remain allowed, but nothing can be created in the folder. The
        // export therefore fails even though out.opml is already there.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(ExportOpml(catalogue, (locked / "out.opml").u16string(), &error));
        EXPECT_EQ(error, "cannot write " + (locked / "out.opml").string() + ": Permission denied");
        // Given back before the folder goes out of use, since its content cannot be removed
        // without write permission.
        fs::permissions(locked, fs::perms::owner_all);
        EXPECT_EQ(test::ReadFileBytes(locked / "out.opml"), "OLD");
    }
}

TEST(OpmlExport, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    test::CTempFolder dir;
    CCatalogue catalogue;
    CCatalogueNode* category = catalogue.AppendCategory(u"many");
    // Each feed's outline takes at least 85 bytes, so 200 of them make about 17,000, well beyond
    // the limit of 4096 set below.
    for (int i = 0; i < 200; ++i) {
        AddFeed(catalogue, category, u"feed " + Ascii(std::to_string(i)),
                u"http://127.0.0.1/" + Ascii(std::to_string(i)));
    }
    const fs::path file = dir.Path() / "feeds.opml";
    test::WriteFileBytes(file, "OLD");

    // Files of this process may not grow beyond 4096 bytes while it writes
    // (the export is larger): the write stops half way, as on a full disk.
    rlimit old{};
    // The limit holds for the whole process, so the old one is kept and put back right after the
    // export.
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. With the signal ignored, the write returns the error
    // "File too large" instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowers only the soft limit. The hard limit stays as it was, because an ordinary process
    // could not raise it again.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    const bool written = ExportOpml(catalogue, file.u16string(), &error);
    // Limit and handler are restored before the first check, so that test output going to a file
    // is not cut off as well.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write " + file.string() + ": File too large");
    EXPECT_EQ(test::ReadFileBytes(file), "OLD");
    // feeds.opml is the only entry left, so the partly written file was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);  // no temporary file

    // The same export succeeds without the limit, which shows that the limit alone caused the
    // failure and that nothing left behind blocks a second try.
    ASSERT_TRUE(ExportOpml(catalogue, file.u16string(), &error)) << error;
    EXPECT_EQ(test::ReadFileBytes(file).substr(0, 5), "<?xml");
}

}  // namespace
}  // namespace vantrel
