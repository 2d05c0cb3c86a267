#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "catalogue/COpmlReader.h"
#include "catalogue/OpmlImport.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"

namespace vantrel {
namespace {

// "name[+]{title|url}..." per category, + when expanded.
std::string Describe(const CCatalogue& catalogue) {
    std::string out;
    for (const auto& category : catalogue.Categories()) {
        out += Utf16ToUtf8(category->text) + (category->expanded ? "+" : "");
        for (const auto& feed : category->Children()) {
            out += "{" + Utf16ToUtf8(feed->text) + "|" + Utf16ToUtf8(feed->entry->url) + "}";
        }
        out += ";";
    }
    return out;
}

TEST(OpmlImport, AddsTickedFeedsUnderSameNamedCategoriesAndSavesTheList) {
    test::CTempFolder dir;
    auto opml = dir.Path() / "in.opml";
    test::WriteFileBytes(opml, R"(<opml><body>
        <outline text="loose" xmlUrl="http://127.0.0.1/0"/>
        <outline text="Tech"><outline text="a" xmlUrl="http://127.0.0.1/a"/>
            <outline text="b" xmlUrl="http://127.0.0.1/b"/></outline>
        <outline text="新分类"><outline title="c" xmlUrl="http://127.0.0.1/c"/></outline>
        </body></opml>)");
    COpmlReader reader;
    ASSERT_EQ(reader.Read(opml.u16string()), COpmlReader::Result::Ok);
    // Dialog order: 未分类 {loose}, Tech {a, b}, 新分类 {c}.
    const std::vector<size_t> order = reader.FeedsInDialogOrder();
    ASSERT_EQ(order.size(), 4u);

    CCatalogue catalogue;
    CCatalogueNode* tech = catalogue.AppendCategory(u"Tech");
    catalogue.AppendFeed(tech, u"old", std::make_shared<CFeedEntry>(CFeedEntry{u"o", u"1.xml"}));
    catalogue.AppendCategory(u"Tech");  // a second one of the same name gets nothing

    // Everything but "a" is ticked.
    ImportOpmlFeeds(catalogue, reader, {order[0], order[2], order[3], 99});
    EXPECT_EQ(Describe(catalogue),
              "Tech+{old|o}{b|http://127.0.0.1/b};Tech+;"
              "未分类+{loose|http://127.0.0.1/0};新分类+{c|http://127.0.0.1/c};");

    // Each imported feed has a fresh store name of its own.
    const std::regex name(R"(-?\d+\.xml)");
    std::set<std::u16string> names;
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            EXPECT_TRUE(std::regex_match(Utf16ToUtf8(feed->entry->fileName), name));
            names.insert(feed->entry->fileName);
        }
    }
    EXPECT_EQ(names.size(), 4u);

    // The feed list holds the result.
    EXPECT_EQ(test::ReadFileBytes(FeedListPath()), WriteFeedList(catalogue));

    // Importing again skips a feed whose address the catalogue holds, and
    // says so; a feed chosen twice is added once; nothing chosen still saves.
    size_t skipped = 99;
    ImportOpmlFeeds(catalogue, reader, {order[3], order[1], order[1]}, &skipped);
    EXPECT_EQ(skipped, 2u);
    EXPECT_EQ(catalogue.Categories()[3]->Children().size(), 1u);
    EXPECT_EQ(catalogue.Categories()[0]->Children().size(), 3u) << "\"a\" added once";
    std::filesystem::remove(FeedListPath());
    ImportOpmlFeeds(catalogue, reader, {});
    EXPECT_EQ(test::ReadFileBytes(FeedListPath()), WriteFeedList(catalogue));
}

}  // namespace
}  // namespace vantrel
