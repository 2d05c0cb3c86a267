#pragma once
// The feed reader's own XML parser: one pass over the UTF-16 text builds an
// element index (offsets and links, no node objects, no copies of text);
// names and contents are read back from the text on demand. It never gives
// up on a bad document: it repairs the tree and keeps the first problem in
// its result (a status, the offset where it lies, an error text).
//
// Its parts, each in its own files:
//   XmlScanner        where a node begins and ends and what kind it is
//   CXmlIndex         the element index's storage
//   CXmlIndexBuilder  the pass that fills the index and repairs the tree
//   CParseResult      what a parse found
//   XmlText           character references, numbers in messages
//   XmlLoad           reading a file in its encodings
//   CXmlDoc (here)    the document: its text, index, result, navigation
//                     cursor and element text
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "markup/CParseResult.h"
#include "markup/CXmlIndex.h"
#include "markup/XmlScanner.h"
#include "markup/XmlText.h"

namespace vantrel {

class CXmlDoc {
public:
    CXmlDoc();  // holds an empty document ("Empty document")
    ~CXmlDoc() = default;
    CXmlDoc(const CXmlDoc&) = delete;
    CXmlDoc& operator=(const CXmlDoc&) = delete;

    // Makes text the document and parses it; returns CheckStructure().
    bool SetText(std::u16string text);
    // Reads the file (UTF-8 first, then the legacy reading) and parses it.
    // False when the file cannot be opened (the document is then unchanged)
    // or when the document is not well formed in either reading. The legacy
    // reading uses the encoding the XML declaration names; without one,
    // charsetHint (the charset an HTTP answer named, may be empty), and
    // GB18030 after that. The error text starts with the load's note ("5120
    // bytes to 4800 wide chars"). Without memory for the text the document
    // is left empty, with status OutOfMemory and the error text "Not enough
    // memory for the document, Empty document".
    bool LoadFromFile(const std::u16string& path, std::string_view charsetHint = {});
    // Reads the file in the document's own encoding only (the declared one,
    // else charsetHint, else UTF-8) and parses it, well formed or not. True
    // when every byte was valid in that encoding; false (the document then
    // holds an empty text) when one was not or the file cannot be read. A
    // damaged document is worth reading further only from such a reading.
    bool LoadValidReading(const std::u16string& path, std::string_view charsetHint = {});

    // True when the document is well formed (its result is Ok).
    bool CheckStructure() const;
    // What the last parse or load found; Result().errorText is ErrorText().
    const CParseResult& Result() const;
    const std::u16string& ErrorText() const;
    const std::u16string& Text() const;
    // Number of elements in the index (entry 0, the document, not counted).
    uint32_t ElementCount() const;

    // The navigation cursor; 0 means unset (see the member comments).
    // Indexes beyond the index are kept as given; operations that meet one
    // fail (false, or an empty text) instead of reading outside the index.
    void SetCursor(uint32_t parent, uint32_t current, uint32_t child);
    uint32_t CurrentParent() const;
    uint32_t CurrentElement() const;
    uint32_t CurrentChild() const;
    // An empty name matches every element.
    bool SeekElement(std::u16string_view name = {});
    bool SeekChild(std::u16string_view name = {});
    bool Descend();
    bool Ascend();

    // The decoded text content of element: empty for an element with child
    // elements, an empty-element tag or an element without end tag.
    std::u16string ElementText(uint32_t element) const;
    // Decodes the character references of count code units of text (see
    // XmlText.h).
    static std::u16string DecodeEntities(const char16_t* text, size_t count) {
        return vantrel::DecodeEntities(text, count);
    }

    // Scans the node at cursor.offset of cursor.text and moves the offset
    // past it (see XmlScanner.h). Needs no document.
    static void ScanNode(ScanCursor& cursor, NodeInfo& node) { vantrel::ScanNode(cursor, node); }
    // The name rule for end tags and navigation: "item" matches "item",
    // "item/x" and "item[2]", not "items" (see XmlScanner.h).
    static bool MatchName(std::u16string_view range, std::u16string_view name) {
        return vantrel::MatchName(range, name);
    }
    // The tag name of element as navigation sees it (empty for an index
    // outside the document).
    std::u16string_view ReadTagName(uint32_t element) const;

    // The element's entry, for tests and tools: offsets and lengths in code
    // units. Fails (false) for an index outside the document.
    struct ElementInfo {
        uint32_t start = 0;
        uint32_t length = 0;
        uint32_t startTagLength = 0;
        uint32_t endTagLength = 0;
        uint32_t parent = 0;
        uint32_t firstChild = 0;
        uint32_t nextSibling = 0;
        uint32_t previousSibling = 0;
    };
    bool GetElement(uint32_t element, ElementInfo& info) const;

    // Tests lower this to make index growth fail as when memory runs out;
    // the default is no limit.
    static void SetIndexLimitForTest(uint32_t maxEntries) {
        CXmlIndex::SetLimitForTest(maxEntries);
    }

private:
    void Parse();
    void SetResult(ParseStatus status, uint32_t offset, const char16_t* errorText);
    void AddLoadNote(std::u16string note);
    uint32_t SiblingSearch(uint32_t parent, uint32_t after, std::u16string_view name) const;

    std::u16string text;
    CParseResult result;
    CXmlIndex index;
    uint32_t currentParent = 0;    // whose children are walked (0: top level)
    uint32_t currentElement = 0;   // where the cursor stands (0: before the first)
    uint32_t currentChild = 0;     // a child search's position (0: before the first)
    std::vector<char> readBuffer;  // file chunks, kept between loads
};

}  // namespace vantrel
