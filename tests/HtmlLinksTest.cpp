#include <gtest/gtest.h>

#include <filesystem>

#include "platform/HtmlLinks.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"

namespace vantrel {
namespace {

std::string Page(const char* name) {
    return test::ReadFileBytes(std::filesystem::path(VANTREL_TEST_DATA) / "html" / name);
}

// "url | title | type" per link, for readable comparisons.
std::vector<std::string> Described(const std::vector<CFeedLink>& links) {
    std::vector<std::string> out;
    for (const CFeedLink& link : links) {
        out.push_back(Utf16ToUtf8(link.url) + " | " + Utf16ToUtf8(link.title) + " | " + link.type);
    }
    return out;
}

TEST(HtmlLinks, FeedLinksOfAPageInPageOrder) {
    const auto links = FindFeedLinks(Page("feeds.html"), "", u"https://news.example.com/world/");
    EXPECT_EQ(Described(links),
              (std::vector<std::string>{
                  "https://news.example.com/feed.xml | Example News & Views | application/rss+xml",
                  "https://news.example.com/world/atom.xml | Atom feed | application/atom+xml",
                  "https://cdn.example.net/feed.json |  | application/feed+json",
                  "https://news.example.com/rdf?a=1&b=2 |  | application/rdf+xml",
                  "https://api.example.com/comments.json | 评论 | application/json",
              }));
}

TEST(HtmlLinks, TheBaseElementDecidesRelativeAddresses) {
    const auto links = FindFeedLinks(Page("base.html"), "", u"https://blog.example.org/2024/post");
    EXPECT_EQ(Described(links),
              (std::vector<std::string>{
                  "https://blog.example.org/blog/atom.xml | Before the base | "
                  "application/atom+xml",
                  "https://blog.example.org/blog/rss.xml |  | application/rss+xml",
                  "https://blog.example.org/all.xml |  | application/rss+xml",
              }));
    // Without the page's address, a base that is absolute still serves.
    const std::string absoluteBase =
        "<base href='http://h.example/a/'><link rel=alternate type=application/rss+xml href=f>";
    EXPECT_EQ(Described(FindFeedLinks(absoluteBase, "", u"")),
              (std::vector<std::string>{"http://h.example/a/f |  | application/rss+xml"}));
}

TEST(HtmlLinks, ChinesePageInGbk) {
    const std::string page = Page("gbk.html");  // <meta ... charset=gb2312>, GBK characters
    const std::vector<std::string> expected = {
        "http://news.example.cn/rss/roll.xml | 新闻中心 — 滚动新闻 | application/rss+xml",
        "http://news.example.cn/rss/sports.xml | 镕基 頫 体育 | application/rss+xml",
    };
    // The HTTP answer's charset; the page's own <meta> without one or with
    // one unknown; GB2312 read as GB18030 (镕 is not in GB2312).
    for (const char* charset : {"GBK", "", "gb2312", " \"GB2312\" ", "no-such-encoding"}) {
        EXPECT_EQ(Described(FindFeedLinks(page, charset, u"http://news.example.cn/index.html")),
                  expected)
            << charset;
    }
    // A broken sequence costs one character, not the rest of the page.
    std::string broken = page;
    broken.insert(broken.find("<link"), "\x81\x20\xFF");
    EXPECT_EQ(Described(FindFeedLinks(broken, "gbk", u"http://news.example.cn/")), expected);
    // <meta charset>, after a comment that names another encoding.
    const std::string metaCharset =
        "<!-- <meta charset=utf-8> --><META CHARSET='GBK'><link rel=alternate "
        "type=application/rss+xml title=\"\xD0\xC2\xCE\xC5\" href=/n>";
    EXPECT_EQ(Described(FindFeedLinks(metaCharset, "", u"http://h.example/")),
              (std::vector<std::string>{"http://h.example/n | 新闻 | application/rss+xml"}));
}

// Zero bytes are part of the characters of a UTF-16 page.
TEST(HtmlLinks, Utf16Pages) {
    const std::u16string page = u"<link rel=alternate type=application/rss+xml title=新闻 href=/f>";
    std::string bytes = "\xFF\xFE";  // byte-order mark, little-endian
    for (char16_t c : page) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(Described(FindFeedLinks(bytes, "", u"http://h.example/")),
              (std::vector<std::string>{"http://h.example/f | 新闻 | application/rss+xml"}));
    EXPECT_EQ(FindFeedLinks(bytes.substr(2), "UTF-16LE", u"http://h.example/").size(), 1u);
}

TEST(HtmlLinks, APageWithoutFeedLinks) {
    EXPECT_TRUE(FindFeedLinks(Page("none.html"), "utf-8", u"https://example.com/").empty());
}

// Broken, cut off or binary input gives what can be made out, and never fails.
TEST(HtmlLinks, BrokenPages) {
    const std::string link = "<link rel=alternate type=application/rss+xml href=/f.xml>";
    struct Case {
        std::string page;
        size_t links;
    } cases[] = {
        {"", 0},
        {std::string("\0\0\0", 3), 0},
        {"<html><head>" + link + "<link rel=alternate type=application/rss+xml hr", 1},
        {"<p><div><table>" + link + "</p></b></table>", 1},
        {std::string("\xC3\x28<p>\0\xFF", 7) + link + "\xC3\x28\xF0\x28\x8C\xBC", 1},
        {"<svg><link rel=alternate type=application/rss+xml href=/svg.xml></svg>" + link, 2},
        {std::string(100000, '<') + link, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindFeedLinks(c.page, "", u"http://h.example/").size(), c.links)
            << c.page.substr(0, 80);
    }
    std::string deep;
    for (int i = 0; i < 20000; ++i) {
        deep += "<div>";
    }
    EXPECT_LE(FindFeedLinks(deep + link, "", u"http://h.example/").size(), 1u);
}

}  // namespace
}  // namespace vantrel
