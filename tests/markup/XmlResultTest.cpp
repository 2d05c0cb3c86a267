#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "markup/CXmlDoc.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"

namespace vantrel {

// Failures name the status rather than print its bytes.
void PrintTo(ParseStatus status, std::ostream* out) {
    static const char* const kNames[] = {"Ok",
                                         "Empty",
                                         "TooLarge",
                                         "OutOfMemory",
                                         "BadMarkup",
                                         "Unterminated",
                                         "EndTagWithoutStart",
                                         "MismatchedEndTag",
                                         "UnendedElement",
                                         "NoRootElement",
                                         "RootHasSibling"};
    *out << kNames[static_cast<int>(status)];
}

namespace {

using S = ParseStatus;

// Each problem with its status and the offset of the markup at fault. Where
// the error text names another offset (a mismatched end tag, a bad item in a
// document type declaration), the result's offset is still the '<'.
TEST(XmlResult, StatusAndOffsetOfTheFirstProblem) {
    struct Case {
        std::u16string text;
        ParseStatus status;
        uint32_t offset;
        std::u16string error;
    } cases[] = {
        {u"<rss></rss>", S::Ok, 0, u""},
        {u"", S::Empty, 0, u"Empty document"},
        {u" \r\n\t", S::NoRootElement, 0, u"No root element"},
        {u"<1a>", S::NoRootElement, 0, u"No root element"},
        {u"<a/><b/>", S::RootHasSibling, 4, u"Root element has sibling"},
        {u"<a/>x<b/><c/>", S::RootHasSibling, 5, u"Root element has sibling"},
        {u"<a></b></a><c/>", S::RootHasSibling, 11, u"Root element has sibling"},
        {u"<a><b></a>", S::MismatchedEndTag, 6,
         u"End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
        {u"<a></b></a>", S::EndTagWithoutStart, 3, u"No start tag for end tag 'b' at offset 3"},
        {u"<a><b>", S::UnendedElement, 3, u"Element 'b' at offset 3 not ended"},
        {u"<a><b><c/></b>", S::UnendedElement, 0, u"Element 'a' at offset 0 not ended"},
        {u"<r><1a></r>", S::BadMarkup, 3, u"Incorrect tag name character at offset 3"},
        {u"<r><!-x></r>", S::BadMarkup, 3, u"Incorrect comment tag at offset 3"},
        {u"<r><!x></r>", S::BadMarkup, 3, u"Incorrect ! tag at offset 3"},
        {u"<!DOCTYPE r [<!ELEMENT r ANY><![x]>]><r/>", S::BadMarkup, 29,
         u"Incorrect ! tag at offset 28"},
        {u"<!DOCTYPE r [<!ELEMENT r ANY><1<r/>", S::BadMarkup, 29,
         u"Incorrect tag name character at offset 28"},
        {u"<r><1a", S::Unterminated, 3, u"tag at offset 3 unterminated"},
        {u"<r><x", S::Unterminated, 3, u"Element tag at offset 3 unterminated"},
        {u"<r></r", S::Unterminated, 3, u"Element end tag at offset 3 unterminated"},
        {u"<r><!-- x", S::Unterminated, 3, u"Comment at offset 3 unterminated"},
        {u"<r><![CDATA[x", S::Unterminated, 3, u"CDATA Section at offset 3 unterminated"},
        {u"<r><?pi x", S::Unterminated, 3, u"Processing instruction at offset 3 unterminated"},
        {u"<r><!DOCTYPE [<!x> x", S::Unterminated, 3, u"Doctype at offset 3 unterminated"},
        // The first problem is kept; later ones change neither status nor
        // offset.
        {u"<r><1a></x><y></r>", S::BadMarkup, 3, u"Incorrect tag name character at offset 3"},
        {u"<a></b><c>", S::EndTagWithoutStart, 3, u"No start tag for end tag 'b' at offset 3"},
    };
    for (const auto& c : cases) {
        CXmlDoc doc;
        doc.SetText(c.text);
        const CParseResult& result = doc.Result();
        EXPECT_EQ(result.status, c.status) << Utf16ToUtf8(c.text);
        EXPECT_EQ(result.offset, c.offset) << Utf16ToUtf8(c.text);
        EXPECT_EQ(Utf16ToUtf8(result.errorText), Utf16ToUtf8(c.error)) << Utf16ToUtf8(c.text);
        EXPECT_EQ(doc.CheckStructure(), c.status == S::Ok) << Utf16ToUtf8(c.text);
    }
}

// The start tag that found no room in the index is where the problem lies.
TEST(XmlResult, IndexThatCannotGrow) {
    std::u16string text = u"<r>";
    for (int i = 0; i < 100000; ++i) {
        text += u"<i/>";
    }
    text += u"</r>";
    CXmlDoc::SetIndexLimitForTest(70000);
    CXmlDoc doc;
    doc.SetText(text);
    CXmlDoc::SetIndexLimitForTest(UINT32_MAX);
    EXPECT_EQ(doc.Result().status, S::OutOfMemory);
    // Element n (1: "<r>") starts at 3 + 4 (n - 2); the first without room
    // is the one after the last indexed.
    const uint32_t refused = doc.ElementCount() + 1;
    EXPECT_EQ(doc.Result().offset, 3 + 4 * (refused - 2));
    EXPECT_TRUE(doc.SetText(text));
    EXPECT_EQ(doc.Result().status, S::Ok);
}

class XmlLoadResult : public ::testing::Test {
protected:
    std::u16string Write(const std::string& bytes) {
        auto path = dir.Path() / ("doc" + std::to_string(++files) + ".xml");
        test::WriteFileBytes(path, bytes);
        return Utf8ToUtf16(path.string());
    }
    test::CTempFolder dir{test::CTempFolder::Use::Plain};
    int files = 0;
};

// A load puts its note in front of the parse's error text and leaves the
// status and offset as the parse found them; a parse after it starts afresh.
TEST_F(XmlLoadResult, NoteBesideTheParseResult) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.LoadFromFile(Write("<r>x</r>")));
    EXPECT_EQ(doc.Result().status, S::Ok);
    EXPECT_EQ(doc.ErrorText(), u"8 bytes to 8 wide chars");

    EXPECT_FALSE(doc.LoadFromFile(Write("<r><a></r>")));
    EXPECT_EQ(doc.Result().status, S::MismatchedEndTag);
    EXPECT_EQ(doc.Result().offset, 6u);
    EXPECT_EQ(doc.ErrorText(),
              u"10 bytes to 10 wide chars, End tag 'r' at offset 7 does not "
              u"match start tag 'a' at offset 3");

    // Not UTF-8: the status is that of the second reading.
    EXPECT_FALSE(doc.LoadFromFile(Write("<r>\xD0\xC2</r><s/>")));
    EXPECT_EQ(doc.Result().status, S::RootHasSibling);
    EXPECT_EQ(doc.Result().offset, 8u);
    EXPECT_EQ(doc.ErrorText(), u"13 bytes to 12 wide chars, Root element has sibling");

    EXPECT_FALSE(doc.LoadFromFile(Write("")));
    EXPECT_EQ(doc.Result().status, S::Empty);

    EXPECT_FALSE(doc.SetText(u"<a><b>"));
    EXPECT_EQ(doc.Result().status, S::UnendedElement);
    EXPECT_EQ(doc.ErrorText(), u"Element 'b' at offset 3 not ended");

    // The valid reading of a damaged document carries no note.
    EXPECT_TRUE(doc.LoadValidReading(Write("<r><i>t</i><i>")));
    EXPECT_EQ(doc.Result().status, S::UnendedElement);
    EXPECT_EQ(doc.Result().offset, 11u);
    EXPECT_EQ(doc.ErrorText(), u"Element 'i' at offset 11 not ended");
}

}  // namespace
}  // namespace vantrel
