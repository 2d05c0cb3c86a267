#include <gtest/gtest.h>

#include <string>

#include "markup/CXmlDoc.h"
#include "platform/Text.h"

namespace vantrel {
namespace {

std::string Utf8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}

const char16_t kFeed[] =
    u"<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>News</title>"
    u"<item><title>One</title><link>http://a/1</link></item>"
    u"<item><title>Two</title><description>&lt;b&gt;x</description></item>"
    u"<items/><item=x/></channel></rss>";

// The walk the feed reader makes over a channel.
TEST(XmlNavigate, WalksAFeed) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetText(kFeed));
    ASSERT_TRUE(doc.SeekChild(u"channel"));
    EXPECT_EQ(doc.ReadTagName(doc.CurrentElement()), u"rss");
    ASSERT_TRUE(doc.Descend());
    EXPECT_EQ(doc.ReadTagName(doc.CurrentElement()), u"channel");
    EXPECT_EQ(doc.CurrentChild(), 0u);
    ASSERT_TRUE(doc.SeekChild(u"title"));
    EXPECT_EQ(doc.ElementText(doc.CurrentChild()), u"News");

    std::u16string titles;
    doc.SetCursor(doc.CurrentParent(), doc.CurrentElement(), 0);
    while (doc.SeekChild(u"item")) {
        ASSERT_TRUE(doc.Descend());
        if (doc.SeekChild(u"title")) {
            titles += doc.ElementText(doc.CurrentChild()) + u";";
        }
        ASSERT_TRUE(doc.Ascend());  // back among the channel's children
        EXPECT_EQ(doc.ReadTagName(doc.CurrentElement()), u"channel");
    }
    // <items/> does not match "item"; <item=x/> does, as navigation reads its
    // name as "item".
    EXPECT_EQ(titles, u"One;Two;");
    EXPECT_EQ(doc.ReadTagName(doc.CurrentChild()), u"item");
    EXPECT_EQ(doc.ElementText(doc.CurrentChild()), u"");
}

TEST(XmlNavigate, CursorRules) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetText(u"<rss><channel/><title>a</title><title>b</title></rss>"));
    // A fresh cursor: SeekChild first moves to the top element.
    ASSERT_TRUE(doc.SeekChild(u"channel"));
    EXPECT_EQ(doc.CurrentElement(), 1u);
    EXPECT_EQ(doc.CurrentParent(), 0u);
    EXPECT_EQ(doc.CurrentChild(), 2u);
    // The next search goes on after the current child; a reset starts over.
    ASSERT_TRUE(doc.SeekChild(u"title"));
    EXPECT_EQ(doc.CurrentChild(), 3u);
    ASSERT_TRUE(doc.SeekChild(u"title"));
    EXPECT_EQ(doc.CurrentChild(), 4u);
    EXPECT_FALSE(doc.SeekChild(u"title"));
    EXPECT_EQ(doc.CurrentChild(), 4u);
    doc.SetCursor(doc.CurrentParent(), doc.CurrentElement(), 0);
    ASSERT_TRUE(doc.SeekChild(u"title"));
    EXPECT_EQ(doc.CurrentChild(), 3u);
    ASSERT_TRUE(doc.SeekChild());  // no name: the next child of any name
    EXPECT_EQ(doc.CurrentChild(), 4u);

    // Top level: no further element, and nothing above.
    doc.SetCursor(0, 0, 0);
    EXPECT_FALSE(doc.Ascend());
    EXPECT_FALSE(doc.Descend());
    ASSERT_TRUE(doc.SeekElement(u"rss"));
    EXPECT_FALSE(doc.SeekElement());
    EXPECT_EQ(doc.CurrentElement(), 1u);
    ASSERT_TRUE(doc.Descend());
    EXPECT_EQ(doc.CurrentParent(), 1u);
    EXPECT_EQ(doc.CurrentElement(), 0u);
    ASSERT_TRUE(doc.SeekElement(u"title[2]"));
    EXPECT_EQ(doc.CurrentElement(), 3u);
    ASSERT_TRUE(doc.Ascend());
    EXPECT_EQ(doc.CurrentElement(), 1u);
    EXPECT_EQ(doc.CurrentChild(), 3u);

    // Indexes outside the document fail instead of reading beyond the index.
    doc.SetCursor(99, 98, 97);
    EXPECT_FALSE(doc.SeekElement());
    EXPECT_FALSE(doc.SeekChild());
    EXPECT_FALSE(doc.Ascend());
    EXPECT_EQ(doc.ElementText(98), u"");
    EXPECT_EQ(doc.ReadTagName(98), u"");

    // Every parse clears the cursor.
    doc.SetText(u"<a/>");
    EXPECT_EQ(doc.CurrentParent() + doc.CurrentElement() + doc.CurrentChild(), 0u);
}

TEST(XmlNavigate, ElementText) {
    struct Case {
        std::u16string doc;
        uint32_t element;
        std::u16string text;
    } cases[] = {
        {u"<description>  <![CDATA[<b>x</b>]]>  </description>", 1, u"<b>x</b>"},
        {u"<title> a &amp; b </title>", 1, u" a & b "},
        {u"<t>a&lt;<![CDATA[&amp;]]>&gt; b</t>", 1, u"a<&amp;> b"},
        {u"<t>a<!-- c -->b<?p?> c</t>", 1, u"ab c"},
        {u"<t> <![CDATA[]]> </t>", 1, u""},
        {u"<t>x>y</t>", 1, u"x>y"},
        {u"<r><t/></r>", 2, u""},
        {u"<r><t>x</r>", 2, u""},   // no end tag
        {u"<t><b/>x</t>", 1, u""},  // has a child element
        {u"<r><t>新闻</t ></r>", 2, u"新闻"},
    };
    for (const auto& c : cases) {
        CXmlDoc doc;
        doc.SetText(c.doc);
        EXPECT_EQ(Utf8(doc.ElementText(c.element)), Utf8(c.text)) << Utf8(c.doc);
    }
}

TEST(XmlNavigate, DecodeEntities) {
    struct Case {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"&#20320;", u"\u4F60"},
        {u"&#x4F60;", u"\u4F60"},
        {u"&#X4F60;", u"&#X4F60;"},        // only a lowercase x selects hex
        {u"&#12345678;", u"&#12345678;"},  // ';' out of reach
        {u"&#x1F600;", u"\U0001F600"},     // beyond 16 bits: a surrogate pair
        {u"&#128512;", u"\U0001F600"},
        {u"&#x10FFFF;&#xFFFF;", u"\U0010FFFF\uFFFF"},
        {u"&#1114112;", u"&#1114112;"},  // above U+10FFFF: no character
        {u"&#1234567;", u"&#1234567;"},
        {u"&#xD83D;&#xDE00;", u"&#xD83D;&#xDE00;"},  // a surrogate alone is none
        {u"&#57343;", u"&#57343;"},
        {u"&#0;", u"&#0;"},
        {u"&#;", u"&#;"},
        {u"&#65", u"&#65"},
        {u"&#x41;&# 66;&#x0x43;&#68z;", u"ABCD"},  // read as the C library would
        {u"&#-1;", u"&#-1;"},
        {u"a &amp b", u"a &amp b"},
        {u"&AMP;", u"&AMP;"},
        {u"&lt;&amp;&gt;&apos;&quot;", u"<&>'\""},
        // HTML's names, undeclared in feeds; letter case counts.
        {u"a&nbsp;b&mdash;c&hellip;&rsquo;&copy;&eacute;&Eacute;",
         u"a\u00A0b\u2014c\u2026\u2019\u00A9\u00E9\u00C9"},
        {u"&AElig;&zwnj;&thetasym;&euro;&Omega;", u"\u00C6\u200C\u03D1\u20AC\u03A9"},
        {u"&NBSP;&nbsp &ampx;&unknown;&;&thetasymx;", u"&NBSP;&nbsp &ampx;&unknown;&;&thetasymx;"},
        {u"&nb&lt;sp;", u"&nb<sp;"},
        {u"&\u00E9;&\u4F60;", u"&\u00E9;&\u4F60;"},
        {u"&amp;lt;", u"&lt;"},
        {u"&&amp;", u"&&"},
        {u"x&", u"x&"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8(CXmlDoc::DecodeEntities(c.in.data(), c.in.size())), Utf8(c.out))
            << Utf8(c.in);
    }
    // A reference counts only when it lies wholly inside the counted text.
    const std::u16string cut = u"&lt;";
    EXPECT_EQ(CXmlDoc::DecodeEntities(cut.data(), 3), u"&lt");
    const std::u16string cutName = u"&nbsp;&#x1F600;";
    EXPECT_EQ(CXmlDoc::DecodeEntities(cutName.data(), 5), u"&nbsp");
    EXPECT_EQ(CXmlDoc::DecodeEntities(cutName.data(), 14), u"\u00A0&#x1F600");
}

}  // namespace
}  // namespace vantrel
