/*
 * Checks three conversions of feed HTML: markup to plain text, plain text to escaped markup, and
 * relative addresses in a description to absolute ones. Most tests run a table of input and
 * expected output through one function, and each row stands alone. Escaping and reading back are
 * also tied together, since one has to undo the other. The address tests pin what must stay
 * untouched as much as what changes, because the rewritten markup is otherwise expected to match
 * its source unit for unit.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "update/HtmlText.h"

namespace vantrel {
namespace {

// One table row, shared by the text test and the address test; the latter uses one base for all
// its rows.
struct TextCase {
    std::u16string in;
    std::u16string out;
};

TEST(HtmlText, TitlesReadAsTheUserSeesThem) {
    // White space, `&nbsp;` and block breaks merge into one space and are trimmed at the ends,
    // while the wide space U+3000 is kept. Comments leave no space of their own: in "a <!-- note
    // --> b" the two spaces around the comment merge into one. A reference that is unknown, out of
    // range or lacks its semicolon stays as written.
    const TextCase cases[] = {
        {u"<b>Bold</b> and <EM>it</EM>", u"Bold and it"},
        {u"H<sub>2</sub>O", u"H2O"},  // inline elements join their text
        {u"a<br/>b<BR>c<p>d</p><p>e</p>", u"a b c d e"},
        {u"  a \n\t b\r\n ", u"a b"},
        {u"a <!-- note --> b<!---->c<!-->d<!--->e", u"a bcde"},
        {u"<!DOCTYPE html><?php x ?>t", u"t"},
        {u"x<script>var s = \"<b>\" + '</scr' + 'ipt>';</script>y", u"xy"},
        {u"x<SCRIPT type=t>a</script >y<style>p{}</STYLE>z", u"xyz"},
        {u"x<script/>inside</script>y", u"xy"},  // "/>" does not end a script
        {u"title<script>never ends", u"title"},
        {u"<a href=\"x>y\" title='>'>link</a><img src=x alt=\"a > b\">", u"link"},
        // A '<' that starts no tag is text.
        {u"a < b, <3, 1<2, <>, </>, </ 3", u"a < b, <3, 1<2, <>, </>, </ 3"},
        {u"trailing <", u"trailing <"},
        // A tag or comment the text ends inside is text, the rest with it.
        {u"x <y", u"x <y"},
        {u"<b>a</b> <c d=\"e>f</c> &amp; g", u"a <c d=\"e>f</c> & g"},
        {u"a <!-- open &amp;", u"a <!-- open &"},
        // References are decoded once and never read as markup.
        {u"&lt;em&gt;x&lt;/em&gt;", u"<em>x</em>"},
        {u"&amp;lt; AT&T &amp; Q&A &ampx; &amp", u"&lt; AT&T & Q&A &ampx; &amp"},
        {u"&nbsp;&nbsp;It&rsquo;s &mdash; &hellip;&copy;&eacute;&Eacute;&nbsp;",
         u"It\u2019s \u2014 \u2026\u00A9\u00E9\u00C9"},
        {u"10&nbsp;km &NBSP; &unknown; &;", u"10 km &NBSP; &unknown; &;"},
        {u"&#8217;&#x201C;&#X201D;&#x1F600;&#128512;", u"\u2019\u201C\u201D\U0001F600\U0001F600"},
        {u"&#xD800;&#0;&#x110000;&#99999999999999999999;&#65&#x;&#;",
         u"&#xD800;&#0;&#x110000;&#99999999999999999999;&#65&#x;&#;"},
        {u"&#150;&#x93;&#x94; &#x81;", u"\u2013\u201C\u201D \u0081"},  // Windows-1252
        {u"&#32;a&#10;&#x9;b&#xA0;", u"a b"},
        {u"<b>新闻</b>&nbsp;标题\u3000副题", u"新闻 标题\u3000副题"},
        {u"", u""},
        {u"<p> </p>", u""},
    };
    // Both sides go through UTF-8 so that a mismatch prints as text, and the input is added to
    // tell which row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(HtmlToText(c.in)), Utf16ToUtf8(c.out)) << Utf16ToUtf8(c.in);
    }
}

TEST(HtmlText, EscapedTextShowsAsWritten) {
    // Holds a bare ampersand as well as a ready-made `&amp;`. The second has to become
    // `&amp;amp;`, or reading it back would lose a level. The apostrophe is left alone.
    const std::u16string text = u"a & <b> \"q\" 'x' &amp; <script>新闻</script>";
    EXPECT_EQ(EscapeHtml(text),
              u"a &amp; &lt;b&gt; &quot;q&quot; 'x' &amp;amp; &lt;script&gt;新闻&lt;/script&gt;");
    // The round trip holds because references are decoded just once. The text also has no double,
    // leading or trailing spaces, which HtmlToText would have removed.
    EXPECT_EQ(HtmlToText(EscapeHtml(text)), text);
    EXPECT_EQ(EscapeHtml(u""), u"");
}

TEST(HtmlText, DescriptionAddressesBecomeAbsolute) {
    // The base has a folder, a file name and a query so that each kind of relative address takes a
    // different part of it. "/i.png" keeps only the host, "rel.html" replaces "post.html", "?p=2"
    // replaces the query and "#c" keeps it.
    const std::u16string base = u"https://news.example.com/a/post.html?id=1";
    // The quotes, letter case and spacing around an attribute survive the rewrite; only the
    // address is exchanged. A reference in the address is decoded before resolving, so
    // "&#47;&#47;cdn" counts as "//cdn" and takes just the scheme. A bare "&" in a rewritten
    // address comes out as `&amp;`.
    const TextCase cases[] = {
        {u"<img src=\"/i.png\">", u"<img src=\"https://news.example.com/i.png\">"},
        {u"<a HREF='../x?a=1&amp;b=2'>t</a>",
         u"<a HREF='https://news.example.com/x?a=1&amp;b=2'>t</a>"},
        {u"<a href=rel.html title=\"x\">t</a>",
         u"<a href=https://news.example.com/a/rel.html title=\"x\">t</a>"},
        {u"<a href=rel.html>t</a>", u"<a href=https://news.example.com/a/rel.html>t</a>"},
        {u"<a\nhref = \"#c\"\n>", u"<a\nhref = \"https://news.example.com/a/post.html?id=1#c\"\n>"},
        {u"<video Poster=p.jpg SRC=\"v.mp4\"/>",
         u"<video Poster=https://news.example.com/a/p.jpg "
         u"SRC=\"https://news.example.com/a/v.mp4\"/>"},
        {u"<a href=\"x\"href='y'>",
         u"<a href=\"https://news.example.com/a/x\"href='https://news.example.com/a/y'>"},
        {u"<img src=\"图片.png\">", u"<img src=\"https://news.example.com/a/图片.png\">"},
        {u"<img src=\" i.png \">", u"<img src=\"https://news.example.com/a/i.png\">"},
        {u"<a href=\"&#47;&#47;cdn.example.com/x\">", u"<a href=\"https://cdn.example.com/x\">"},
        {u"<a href=\"?p=2&x=1\">",
         u"<a href=\"https://news.example.com/a/post.html?p=2&amp;x=1\">"},
        // srcset: each address, descriptors and separators as written; a comma
        // inside a run without white space belongs to the address, as browsers
        // read it ("e.png,f.png").
        {u"<img srcset=\"a.png 1x, /b.png 2x,c.png, d.png\t480w (x, y),e.png,f.png\">",
         u"<img srcset=\"https://news.example.com/a/a.png 1x, https://news.example.com/b.png 2x,"
         u"https://news.example.com/a/c.png, https://news.example.com/a/d.png\t480w (x, y),"
         u"https://news.example.com/a/e.png,f.png\">"},
        {u"<img SrcSet='data:image/png;base64,AA/B= 1x, b.png 2x'>",
         u"<img SrcSet='data:image/png;base64,AA/B= 1x, https://news.example.com/a/b.png 2x'>"},
        // Absolute and empty addresses, other attributes: as written.
        {u"<a href=\"HTTPS://x.example/a/../b?&amp;c\" data-src=\"d.png\" hrefx=y xhref=z>",
         u"<a href=\"HTTPS://x.example/a/../b?&amp;c\" data-src=\"d.png\" hrefx=y xhref=z>"},
        {u"<a href=\"mailto:e@example.com\"><a href='javascript:void(0)'><img src=\"data:,x\">",
         u"<a href=\"mailto:e@example.com\"><a href='javascript:void(0)'><img src=\"data:,x\">"},
        {u"<img src=\"\" alt=x><a href><a href=  >", u"<img src=\"\" alt=x><a href><a href=  >"},
        {u"<img srcset=\"https://x.example/a.png 1x\">",
         u"<img srcset=\"https://x.example/a.png 1x\">"},
        // Text, comments, end tags, declarations and script are left alone.
        {u"see href=\"x\" <!-- <img src=\"c.png\"> --> src=y a< b </a href=\"x\"> <!x src=\"y\">",
         u"see href=\"x\" <!-- <img src=\"c.png\"> --> src=y a< b </a href=\"x\"> <!x src=\"y\">"},
        {u"<SCRIPT>document.write('<img src=\"s.png\">')</script><img src=t.png>",
         u"<SCRIPT>document.write('<img src=\"s.png\">')</script><img "
         u"src=https://news.example.com/a/t.png>"},
        // A tag the text ends inside is no tag.
        {u"<img src=a.png><img src=\"b.png\" alt=\"cut",
         u"<img src=https://news.example.com/a/a.png><img src=\"b.png\" alt=\"cut"},
        {u"<img src=a.png", u"<img src=a.png"},
        {u"", u""},
    };
    // The same base serves all rows, so a row's output depends on its input alone.
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(ResolveHtmlAddresses(c.in, base)), Utf16ToUtf8(c.out))
            << Utf16ToUtf8(c.in);
    }
}

// The inserted address can never end its attribute value or its tag.
TEST(HtmlText, InsertedAddressesStayInTheirAttribute) {
    // Each row brings its own base, since the awkward characters come from there. A quote of the
    // kind that encloses the value is written as a reference. The unquoted values of the last two
    // rows gain double quotes: in the third, the space or the ">" from the base would otherwise
    // end the value or the tag.
    struct Case {
        std::u16string base;
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"https://e.example/a\"b/", u"<img src=\"c.png\">",
         u"<img src=\"https://e.example/a&quot;b/c.png\">"},
        {u"https://e.example/a'b/", u"<img src='c.png'>",
         u"<img src='https://e.example/a&#39;b/c.png'>"},
        {u"https://e.example/a b>\"/", u"<img src=c.png>",
         u"<img src=\"https://e.example/a b>&quot;/c.png\">"},
        {u"https://e.example/?a=1&b=2", u"<a href=#x>",
         u"<a href=\"https://e.example/?a=1&amp;b=2#x\">"},
    };
    for (const auto& c : cases) {
        // Here the base tells the rows apart, so it is the base that a failure prints.
        EXPECT_EQ(Utf16ToUtf8(ResolveHtmlAddresses(c.in, c.base)), Utf16ToUtf8(c.out))
            << Utf16ToUtf8(c.base);
    }
}

// Neither an empty base nor a bare path has a scheme and host to build on, so the result has to
// equal the input.
TEST(HtmlText, NoAbsoluteBaseLeavesTheDescription) {
    // One quoted and one unquoted relative address, both of which the earlier tests see rewritten
    // under a full base.
    const std::u16string html = u"<img src=\"/i.png\"> <a href=x>";
    EXPECT_EQ(ResolveHtmlAddresses(html, u""), html);
    EXPECT_EQ(ResolveHtmlAddresses(html, u"/feeds/a.xml"), html);
}

}  // namespace
}  // namespace vantrel
