/*
 * Feeds well-formed and broken UTF-16 texts to the parser and checks the verdict, the error text
 * and the element index that result. SetText builds an index numbered in document order from 1,
 * with entry 0 standing for the document; broken input still leaves a usable index, which
 * CheckIndex walks as a tree. Some tests call ScanNode and MatchName directly, without a document.
 * The later ones strain the size limits: block edges, a capped index, overlong tags and a million
 * nested levels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/CXmlDoc.h"
#include "platform/Text.h"
#include "tests/markup/IndexCheck.h"

namespace vantrel {
namespace {

std::string Utf8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// A failed lookup is recorded under its index without ending the test, so the checks that follow
// still run.
CXmlDoc::ElementInfo Element(const CXmlDoc& doc, uint32_t index) {
    CXmlDoc::ElementInfo info;
    EXPECT_TRUE(doc.GetElement(index, info)) << index;
    return info;
}

TEST(XmlParse, NewDocumentIsEmpty) {
    CXmlDoc doc;
    EXPECT_FALSE(doc.CheckStructure());
    EXPECT_EQ(doc.ErrorText(), u"Empty document");
    EXPECT_EQ(doc.ElementCount(), 0u);
}

// An end tag that closes an outer element is reported at its '/', one past its start, with the
// innermost element left open: in <a><b></a> the tag starts at 6 and the error says 7. One that
// closes nothing is reported at its '<', as 3 in <a></b></a>. An unterminated tag gets no entry,
// and its error is given instead of the open root's, so <r><x counts one element.
TEST(XmlParse, StructureAndErrorTexts) {
    struct Case {
        std::u16string text;
        bool wellFormed;
        std::u16string error;
        uint32_t elements;
    } cases[] = {
        {u"<rss></rss>", true, u"", 1},
        {u"", false, u"Empty document", 0},
        {u" \r\n\t", false, u"No root element", 0},
        {u"<a/><b/>", false, u"Root element has sibling", 2},
        {u"<a><b></a>", false, u"End tag 'a' at offset 7 does not match start tag 'b' at offset 3",
         2},
        {u"<a><b><c></a>", false,
         u"End tag 'a' at offset 10 does not match start tag 'c' at offset 6", 3},
        {u"<a></b></a>", false, u"No start tag for end tag 'b' at offset 3", 1},
        {u"<a><b>", false, u"Element 'b' at offset 3 not ended", 2},
        {u"<a><b><c/></b>", false, u"Element 'a' at offset 0 not ended", 3},
        {u"<a b='>'></a>", true, u"", 1},
        {u"<a b=\"'>\" c='\">'></a>", true, u"", 1},
        {u"<a=b></a>", true, u"", 1},
        {u"<a[1]></a>", true, u"", 1},
        {u"<items></item>", false, u"No start tag for end tag 'item' at offset 7", 1},
        {u"<r><1a></r>", false, u"Incorrect tag name character at offset 3", 1},
        {u"<r><1a", false, u"tag at offset 3 unterminated", 1},
        {u"<1a>", false, u"No root element", 0},
        {u"<r><></r>", false, u"Incorrect tag name character at offset 3", 1},
        {u"<r><!-x></r>", false, u"Incorrect comment tag at offset 3", 1},
        {u"<r><![x></r>", false, u"Incorrect tag at offset 3", 1},
        {u"<r><!x></r>", false, u"Incorrect ! tag at offset 3", 1},
        {u"<r><x", false, u"Element tag at offset 3 unterminated", 1},
        {u"<r></r", false, u"Element end tag at offset 3 unterminated", 1},
        {u"<r><!-- x", false, u"Comment at offset 3 unterminated", 1},
        {u"<r><![CDATA[x", false, u"CDATA Section at offset 3 unterminated", 1},
        {u"<r><?pi x", false, u"Processing instruction at offset 3 unterminated", 1},
        {u"<r><!DOCTYPE x", false, u"Doctype at offset 3 unterminated", 1},
        {u"<r><!ENTITY x", false, u"Doctype at offset 3 unterminated", 1},
        // Complete nodes of every kind, and terminators inside them.
        {u"<r><!--></r>", true, u"", 1},
        {u"<r><!-- a > b -- c --></r>", true, u"", 1},
        {u"<r><![CDATA[x>y]>]]></r>", true, u"", 1},
        {u"<?xml version=\"1.0\"?><r><?pi a>b?></r>", true, u"", 1},
        {u"\uFEFF<r/>", true, u"", 1},
        {u"<!DOCTYPE r [<!ENTITY e \"x>y\"><!-- > --><?p >?>]><r/>", true, u"", 1},
        {u"<!DOCTYPE r PUBLIC \"-//x//EN\" \"http://x/r.dtd\"><r/>", true, u"", 1},
        // Inside a document type declaration the offset is that of the last
        // '>' met.
        {u"<!DOCTYPE r [<!ELEMENT r ANY><![x]>]><r/>", false, u"Incorrect ! tag at offset 28", 1},
        {u"<!DOCTYPE r [<!ELEMENT r ANY><1<r/>", false,
         u"Incorrect tag name character at offset 28", 1},
        {u"<r>a > b</r>", true, u"", 1},
    };
    for (const auto& c : cases) {
        CXmlDoc doc;
        EXPECT_EQ(doc.SetText(c.text), c.wellFormed) << Utf8(c.text);
        EXPECT_EQ(doc.CheckStructure(), c.wellFormed) << Utf8(c.text);
        EXPECT_EQ(Utf8(doc.ErrorText()), Utf8(c.error)) << Utf8(c.text);
        EXPECT_EQ(doc.ElementCount(), c.elements) << Utf8(c.text);
        // The index has to hold together for the broken texts too, since they can still be
        // navigated.
        EXPECT_EQ(test::CheckIndex(doc), "") << Utf8(c.text);
    }
}

TEST(XmlParse, IndexLinksAndLengths) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetText(u"<rss v=\"2\"><c><i>x</i><i/><i>y</i ></c></rss>"));
    ASSERT_EQ(doc.ElementCount(), 5u);
    auto rss = Element(doc, 1);
    EXPECT_EQ(rss.start, 0u);
    EXPECT_EQ(rss.length, doc.Text().size());
    // Tag lengths count the angle brackets: 11 for <rss v="2"> and 6 for </rss>.
    EXPECT_EQ(rss.startTagLength, 11u);
    EXPECT_EQ(rss.endTagLength, 6u);
    auto c = Element(doc, 2);
    EXPECT_EQ(c.parent, 1u);
    EXPECT_EQ(c.firstChild, 3u);
    EXPECT_EQ(Element(doc, 3).nextSibling, 4u);
    EXPECT_EQ(Element(doc, 4).nextSibling, 5u);
    // Only the backward links form a ring. A walk along nextSibling ends at 0, while one along
    // previousSibling has to stop at the parent's firstChild by itself.
    EXPECT_EQ(Element(doc, 5).nextSibling, 0u);
    EXPECT_EQ(Element(doc, 3).previousSibling, 5u);  // the first names the last
    EXPECT_EQ(Element(doc, 5).previousSibling, 4u);
    auto empty = Element(doc, 4);
    EXPECT_EQ(empty.length, 4u);
    EXPECT_EQ(empty.endTagLength, 0u);
    EXPECT_EQ(Element(doc, 5).endTagLength, 5u);  // "</i >"
    // Entry 0 is the document and no element's child or sibling, so 0 can mean "none" in those
    // links; as a parent it marks a top-level element.
    auto document = Element(doc, 0);
    EXPECT_EQ(document.firstChild, 1u);
    EXPECT_EQ(document.length, doc.Text().size());
}

TEST(XmlParse, EmptyElementTagForms) {
    struct Case {
        std::u16string tag;
        bool empty;
    } cases[] = {
        {u"<br/>", true},     {u"<br />", true}, {u"<a b=\"c\"/>", true},  {u"<a b='c'/>", true},
        {u"<a b=c/>", false}, {u"<a\n/>", true}, {u"<a b=\"/>\"/>", true}, {u"<a b>", false},
    };
    for (const auto& c : cases) {
        ScanCursor cursor;
        cursor.text = c.tag;
        NodeInfo node;
        CXmlDoc::ScanNode(cursor, node);
        EXPECT_EQ(node.kind, NodeKind::StartTag) << Utf8(c.tag);
        // A final slash makes the element empty unless it ends an unquoted value: in <a b=c/> it
        // belongs to the value, and the tag opens an element. A slash inside quotes does not count
        // either.
        EXPECT_EQ(node.empty, c.empty) << Utf8(c.tag);
        EXPECT_EQ(node.length, c.tag.size()) << Utf8(c.tag);
    }
}

TEST(XmlParse, ScannerSplitsNodes) {
    auto scan = [](std::u16string_view text) {
        std::vector<std::pair<NodeKind, std::u16string>> nodes;
        ScanCursor cursor;
        cursor.text = text;
        NodeInfo node;
        // Ends only at EndOfDocument, so ScanNode has to move the cursor on past bad nodes too.
        for (;;) {
            CXmlDoc::ScanNode(cursor, node);
            if (node.kind == NodeKind::EndOfDocument) {
                break;
            }
            nodes.emplace_back(node.kind, std::u16string(text.substr(node.start, node.length)));
        }
        return nodes;
    };
    using K = NodeKind;
    using Nodes = std::vector<std::pair<NodeKind, std::u16string>>;
    // A text node ends after a '>' as well as before a '<', so one run of text can come as several
    // nodes, and whoever gathers it must join them.
    EXPECT_EQ(
        scan(u"<a>x>y</a>"),
        (Nodes{{K::StartTag, u"<a>"}, {K::Text, u"x>"}, {K::Text, u"y"}, {K::EndTag, u"</a>"}}));
    // The ']' inside the comment does not close the bracketed part of the DOCTYPE, so the
    // declaration runs on to the last '>'.
    EXPECT_EQ(scan(u"  \n<b> z <!-- c --><![CDATA[d]]><?p?><!DOCTYPE [<!-- ] -->]>"),
              (Nodes{{K::Whitespace, u"  \n"},
                     {K::StartTag, u"<b>"},
                     {K::Text, u" z "},
                     {K::Comment, u"<!-- c -->"},
                     {K::CData, u"<![CDATA[d]]>"},
                     {K::ProcessingInstruction, u"<?p?>"},
                     {K::Declaration, u"<!DOCTYPE [<!-- ] -->]>"}}));
    // A bad node ends before the next '<' or after a '>' outside quotes.
    EXPECT_EQ(scan(u"<<a>"), (Nodes{{K::Bad, u"<"}, {K::StartTag, u"<a>"}}));
    EXPECT_EQ(scan(u"<1 '>'>x"), (Nodes{{K::Bad, u"<1 '>'>"}, {K::Text, u"x"}}));
    // The end tag's name is left in the cursor; a start tag's is a range.
    ScanCursor cursor;
    std::u16string text = u"</name attr><item[2] x>";
    cursor.text = text;
    NodeInfo node;
    CXmlDoc::ScanNode(cursor, node);
    // nameEnd is the last unit of the name, not one past it: the name spans 2 to 5, so its length
    // needs the + 1.
    EXPECT_EQ(text.substr(cursor.nameStart, cursor.nameEnd + 1 - cursor.nameStart), u"name");
    CXmlDoc::ScanNode(cursor, node);
    EXPECT_EQ(text.substr(node.nameStart, node.nameLength), u"item[2]");
}

// A name ends with the text or at a '/', '[' or '=', and what follows in the second argument is
// not compared. A plain prefix is not enough, so "items" fails, and letter case counts.
TEST(XmlParse, MatchName) {
    EXPECT_TRUE(CXmlDoc::MatchName(u"item", u"item"));
    EXPECT_TRUE(CXmlDoc::MatchName(u"item", u"item/x"));
    EXPECT_TRUE(CXmlDoc::MatchName(u"item", u"item[2]"));
    EXPECT_TRUE(CXmlDoc::MatchName(u"item", u"item=1"));
    EXPECT_FALSE(CXmlDoc::MatchName(u"item", u"items"));
    EXPECT_FALSE(CXmlDoc::MatchName(u"item", u"Item"));
    EXPECT_FALSE(CXmlDoc::MatchName(u"item", u"ite"));
}

// Elements left open are closed with their start tag only; their children
// move up to follow them, except under a top-level element.
TEST(XmlParse, RepairsUnendedElements) {
    CXmlDoc doc;
    EXPECT_FALSE(doc.SetText(u"<r><a><b><c/></r>"));
    EXPECT_EQ(doc.ErrorText(),
              u"End tag 'r' at offset 14 does not match start tag 'b' at offset 6");
    EXPECT_EQ(test::CheckIndex(doc), "");
    // r's children are now a, b, c in that order; a and b hold only their
    // start tags.
    auto r = Element(doc, 1);
    EXPECT_EQ(r.length, doc.Text().size());
    EXPECT_EQ(r.firstChild, 2u);
    EXPECT_EQ(Element(doc, 2).nextSibling, 3u);
    EXPECT_EQ(Element(doc, 3).nextSibling, 4u);
    // With c moved up, the first child's back link must name it as the new last child.
    EXPECT_EQ(Element(doc, 2).previousSibling, 4u);
    for (uint32_t i = 2; i <= 4; ++i) {
        EXPECT_EQ(Element(doc, i).parent, 1u) << i;
        EXPECT_EQ(Element(doc, i).firstChild, 0u) << i;
    }
    EXPECT_EQ(Element(doc, 2).length, 3u);

    // A stray end tag is ignored; the elements around it close normally.
    EXPECT_FALSE(doc.SetText(u"<a><b></x></b></a>"));
    EXPECT_EQ(doc.ErrorText(), u"No start tag for end tag 'x' at offset 6");
    EXPECT_EQ(Element(doc, 1).length, doc.Text().size());
    // The stray tag counts as part of b's content: 3 + 4 + 4 units.
    EXPECT_EQ(Element(doc, 2).length, 11u);

    // Cut off inside the root: the root keeps its content.
    EXPECT_FALSE(doc.SetText(u"<rss><channel><item><title>t</title><item>"));
    EXPECT_EQ(doc.ErrorText(), u"Element 'item' at offset 36 not ended");
    EXPECT_EQ(test::CheckIndex(doc), "");
    // Moving the children up one more level would make them siblings of rss and give the document
    // several top-level elements.
    EXPECT_EQ(Element(doc, 1).nextSibling, 0u);
    EXPECT_EQ(Element(doc, 2).parent, 1u);
    EXPECT_EQ(Element(doc, 3).parent, 1u);
    EXPECT_EQ(Element(doc, 5).parent, 1u);
}

TEST(XmlParse, InputCutOffAtEveryPoint) {
    const std::u16string full =
        u"\uFEFF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        u"<!DOCTYPE rss [<!ENTITY a \"b>c\">]>\n"
        u"<rss version=\"2.0\"><channel><title>新闻 &amp; x</title>\n"
        u"<item><title a='>'>t1</title><description><![CDATA[<p>x]]></description>"
        u"<!-- c --><br/><link>http://x/?a=1&amp;b=2</link></item>\n"
        u"<item><description>&lt;b&gt;</description><x></y></item>"
        u"</channel></rss>\n";
    CXmlDoc doc;
    // The last pass, at full.size(), parses the uncut text, which the checks after the loop rely
    // on.
    for (size_t len = 0; len <= full.size(); ++len) {
        doc.SetText(full.substr(0, len));
        ASSERT_EQ(test::CheckIndex(doc), "") << "cut at " << len;
        for (uint32_t i = 0; i <= doc.ElementCount(); ++i) {
            doc.ElementText(i);
        }
    }
    EXPECT_FALSE(doc.CheckStructure());
    // The </item> that follows does not match the open x either, but the first error is the one
    // kept.
    EXPECT_EQ(doc.ErrorText(), u"No start tag for end tag 'y' at offset 303");
}

TEST(XmlParse, ManyElementsSpreadOverBlocks) {
    const uint32_t items = 200000;  // index blocks hold 65,536 entries
    std::u16string text = u"<r>";
    for (uint32_t i = 0; i < items; ++i) {
        text += u"<i>x</i>";
    }
    text += u"</r>";
    CXmlDoc doc;
    for (int round = 0; round < 2; ++round) {  // the second parse reuses the blocks
        ASSERT_TRUE(doc.SetText(text));
        ASSERT_EQ(doc.ElementCount(), items + 1);
        ASSERT_EQ(test::CheckIndex(doc), "");
        // Indexes on both sides of the block edges at 65,536 and 131,072, and the last one. Items
        // are 8 units long after a 3-unit root tag, so entry 65,536 starts at 3 + 65,534 * 8 =
        // 524,275.
        for (uint32_t e : {2u, 65535u, 65536u, 65537u, 131072u, 131073u, items + 1}) {
            EXPECT_EQ(Element(doc, e).start, 3 + (e - 2) * 8) << e;
            EXPECT_EQ(doc.ElementText(e), u"x") << e;
        }
        EXPECT_EQ(Element(doc, 2).previousSibling, items + 1);
        // A small parse in between must not leave the old count visible.
        doc.SetText(u"<small/>");
        EXPECT_EQ(doc.ElementCount(), 1u);
    }
}

TEST(XmlParse, IndexThatCannotGrowFailsTheParse) {
    std::u16string text = u"<r>";
    for (int i = 0; i < 100000; ++i) {
        text += u"<i/>";
    }
    text += u"</r>";
    // The limit is not tied to one document, so it is lifted before the results are checked; an
    // ASSERT between the two calls could return early and leave it set for later tests. 70,000 is
    // more than one block but less than the 100,001 entries needed, so the parse fails partway.
    CXmlDoc::SetIndexLimitForTest(70000);
    CXmlDoc doc;
    EXPECT_FALSE(doc.SetText(text));
    CXmlDoc::SetIndexLimitForTest(UINT32_MAX);
    EXPECT_EQ(doc.ErrorText(), u"Not enough memory for the element index");
    EXPECT_LT(doc.ElementCount(), 70000u);
    EXPECT_EQ(test::CheckIndex(doc), "");
    EXPECT_TRUE(doc.SetText(text));
}

// Tags longer than their fields in the index (22 bits for a start tag, 10
// for an end tag) keep their true lengths and disturb no other element.
TEST(XmlParse, LongTags) {
    // The fields hold at most 4,194,303 and 1,023, so both tags are too long for them.
    const std::u16string value(4200000, u'v');
    const std::u16string spaces(2000, u' ');
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetText(u"<r><a x=\"" + value + u"\">text</a" + spaces + u"><b>y</b></r>"));
    auto a = Element(doc, 2);
    // The value plus six units before it and two after it, 4,200,008 in all; the end tag is the
    // spaces plus four, 2,004.
    EXPECT_EQ(a.startTagLength, value.size() + 8);
    EXPECT_EQ(a.endTagLength, spaces.size() + 4);
    EXPECT_EQ(a.length, a.startTagLength + 4 + a.endTagLength);
    EXPECT_EQ(a.nextSibling, 3u);
    EXPECT_EQ(doc.ElementText(2), u"text");
    EXPECT_EQ(doc.ElementText(3), u"y");
    EXPECT_EQ(Element(doc, 3).start, a.start + a.length);
    EXPECT_EQ(test::CheckIndex(doc), "");

    // Left open, it keeps its whole start tag as its length.
    EXPECT_FALSE(doc.SetText(u"<r><a x=\"" + value + u"\"><b/></r>"));
    EXPECT_EQ(Element(doc, 2).length, value.size() + 8);
    EXPECT_EQ(Element(doc, 3).parent, 1u);
    EXPECT_EQ(test::CheckIndex(doc), "");
}

TEST(XmlParse, DeepNesting) {
    // Deep enough that a parser calling itself for each level would risk running out of stack.
    const size_t depth = 1000000;
    std::u16string open;
    std::u16string close;
    for (size_t i = 0; i < depth; ++i) {
        open += u"<a>";
        close += u"</a>";
    }
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetText(open + u"x" + close));
    EXPECT_EQ(doc.ElementCount(), depth);
    EXPECT_EQ(Element(doc, depth).parent, depth - 1);
    EXPECT_EQ(doc.ElementText(depth), u"x");

    // Never closed: every element ends up under the root, which keeps them.
    EXPECT_FALSE(doc.SetText(open));
    // The innermost element is the one named; 999,999 tags of 3 units come before it.
    EXPECT_EQ(doc.ErrorText(), u"Element 'a' at offset 2999997 not ended");
    EXPECT_EQ(Element(doc, depth).parent, 1u);
    EXPECT_EQ(Element(doc, 2).nextSibling, 3u);

    // End tags that match nothing, deep down, stay cheap.
    std::u16string stray = open.substr(0, 3 * 200000);
    // With 200,000 elements open and as many unmatched end tags, comparing each tag with every
    // open element would take 40 billion steps. No time is checked, so a slowdown shows only in
    // how long the test runs.
    for (int i = 0; i < 200000; ++i) {
        stray += u"</b>";
    }
    EXPECT_FALSE(doc.SetText(stray));
    EXPECT_EQ(doc.ErrorText(), u"No start tag for end tag 'b' at offset 600000");
    EXPECT_EQ(test::CheckIndex(doc), "");
}

}  // namespace
}  // namespace vantrel
