#include <gtest/gtest.h>

#include "platform/Text.h"
#include "platform/Url.h"

namespace vantrel {
namespace {

struct UrlCase {
    std::u16string reference;
    std::u16string resolved;
};

// RFC 3986's examples of section 5.4 (normal and abnormal), all against one
// base.
TEST(Url, ResolvesTheExamplesOfRfc3986) {
    const std::u16string base = u"http://a/b/c/d;p?q";
    const UrlCase cases[] = {
        {u"g:h", u"g:h"},
        {u"g", u"http://a/b/c/g"},
        {u"./g", u"http://a/b/c/g"},
        {u"g/", u"http://a/b/c/g/"},
        {u"/g", u"http://a/g"},
        {u"//g", u"http://g"},
        {u"?y", u"http://a/b/c/d;p?y"},
        {u"g?y", u"http://a/b/c/g?y"},
        {u"#s", u"http://a/b/c/d;p?q#s"},
        {u"g#s", u"http://a/b/c/g#s"},
        {u"g?y#s", u"http://a/b/c/g?y#s"},
        {u";x", u"http://a/b/c/;x"},
        {u"g;x", u"http://a/b/c/g;x"},
        {u"g;x?y#s", u"http://a/b/c/g;x?y#s"},
        {u"", u"http://a/b/c/d;p?q"},
        {u".", u"http://a/b/c/"},
        {u"./", u"http://a/b/c/"},
        {u"..", u"http://a/b/"},
        {u"../", u"http://a/b/"},
        {u"../g", u"http://a/b/g"},
        {u"../..", u"http://a/"},
        {u"../../", u"http://a/"},
        {u"../../g", u"http://a/g"},
        // Abnormal examples (section 5.4.2).
        {u"../../../g", u"http://a/g"},
        {u"../../../../g", u"http://a/g"},
        {u"/./g", u"http://a/g"},
        {u"/../g", u"http://a/g"},
        {u"g.", u"http://a/b/c/g."},
        {u".g", u"http://a/b/c/.g"},
        {u"g..", u"http://a/b/c/g.."},
        {u"..g", u"http://a/b/c/..g"},
        {u"./../g", u"http://a/b/g"},
        {u"./g/.", u"http://a/b/c/g/"},
        {u"g/./h", u"http://a/b/c/g/h"},
        {u"g/../h", u"http://a/b/c/h"},
        {u"g;x=1/./y", u"http://a/b/c/g;x=1/y"},
        {u"g;x=1/../y", u"http://a/b/c/y"},
        {u"g?y/./x", u"http://a/b/c/g?y/./x"},
        {u"g?y/../x", u"http://a/b/c/g?y/../x"},
        {u"g#s/./x", u"http://a/b/c/g#s/./x"},
        {u"g#s/../x", u"http://a/b/c/g#s/../x"},
        {u"http:g", u"http:g"},  // a scheme of its own: taken as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(ResolveUrl(base, c.reference)), Utf16ToUtf8(c.resolved))
            << Utf16ToUtf8(c.reference);
    }
}

// What feeds and pages meet beyond those examples.
TEST(Url, ResolvesWhatFeedsWrite) {
    struct Case {
        std::u16string base;
        std::u16string reference;
        std::u16string resolved;
    } cases[] = {
        // Absolute references of any scheme stay as they are.
        {u"https://news.example.com/a/", u"HTTPS://Other.example/x/../y",
         u"HTTPS://Other.example/x/../y"},
        {u"https://news.example.com/a/", u"mailto:editor@example.com",
         u"mailto:editor@example.com"},
        {u"https://news.example.com/a/", u"data:image/png;base64,iVBO/../x",
         u"data:image/png;base64,iVBO/../x"},
        // White space around the reference is dropped, inside it is kept.
        {u"https://news.example.com/a/", u" \t\n/img/1 2.png\r\n ",
         u"https://news.example.com/img/1 2.png"},
        {u"https://news.example.com/a/", u"  ", u"https://news.example.com/a/"},
        {u"https://news.example.com/a/b.html#top", u"", u"https://news.example.com/a/b.html"},
        {u"https://news.example.com/a/b.html#top", u"#c", u"https://news.example.com/a/b.html#c"},
        // A base with no path, no query, a query only, an empty query.
        {u"https://news.example.com", u"feed.xml", u"https://news.example.com/feed.xml"},
        {u"https://news.example.com", u"?page=2", u"https://news.example.com?page=2"},
        {u"https://news.example.com/x?", u"", u"https://news.example.com/x?"},
        {u"https://news.example.com:8080/a/b", u"//cdn.example.com/i.png",
         u"https://cdn.example.com/i.png"},
        {u"https://news.example.com/a/b", u"//cdn.example.com", u"https://cdn.example.com"},
        {u"https://u@news.example.com/a/b", u"../../../..", u"https://u@news.example.com/"},
        // Not a scheme: a colon after a character a scheme cannot hold.
        {u"https://news.example.com/a/", u"1x:y", u"https://news.example.com/a/1x:y"},
        {u"https://news.example.com/a/", u"./b:c", u"https://news.example.com/a/b:c"},
        {u"https://news.example.com/文章/", u"图片.png", u"https://news.example.com/文章/图片.png"},
        // A base that is no absolute address leaves the reference alone.
        {u"", u" /img.png ", u"/img.png"},
        {u"/a/b", u"img.png", u"img.png"},
        {u"news.example.com/a", u"img.png", u"img.png"},
        {u":x", u"img.png", u"img.png"},
        // A base without an authority.
        {u"urn:a:b", u"c", u"urn:c"},
        {u"mailto:a@example.com", u"?subject=x", u"mailto:a@example.com?subject=x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(ResolveUrl(c.base, c.reference)), Utf16ToUtf8(c.resolved))
            << Utf16ToUtf8(c.base) << " + " << Utf16ToUtf8(c.reference);
    }
}

// A long path of ".." segments (each segment is appended and dropped once).
TEST(Url, LongRunsOfDotSegments) {
    std::u16string reference;
    for (int i = 0; i < 100000; ++i) {
        reference += u"a/../";
    }
    reference += u"../../g";
    EXPECT_EQ(ResolveUrl(u"http://h/x/y/z", reference), u"http://h/g");
}

}  // namespace
}  // namespace vantrel
