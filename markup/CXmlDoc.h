#pragma once
// The feed reader's own XML parser: one pass over the UTF-16 text builds an
// element index (offsets and links, no node objects, no copies of text);
// names and contents are read back from the text on demand. It never gives
// up on a bad document: it repairs the tree, records the first problem in
// the error text and marks the document not well formed.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

// What ScanNode found; the values are the ones the index code relies on.
enum class NodeKind : int {
    EndOfDocument = -2,
    Bad = -1,
    EndTag = 0,
    StartTag = 1,
    Text = 2,
    Whitespace = 4,
    CData = 8,
    ProcessingInstruction = 16,
    Comment = 32,
    Declaration = 64,  // also a document type declaration
};

// Input and output of ScanNode: where the next node begins (advanced past
// each node scanned), and the name of the last end tag scanned as an
// inclusive range (nameEnd = nameStart - 1 for an empty name).
struct ScanCursor {
    std::u16string_view text;
    size_t offset = 0;
    size_t nameStart = 0;
    size_t nameEnd = 0;
};

// One scanned node. The name of a start tag or processing instruction is
// kept as a range of the text (no copy); a bad node carries its message.
struct NodeInfo {
    NodeKind kind = NodeKind::EndOfDocument;
    size_t start = 0;
    size_t length = 0;
    bool empty = false;  // a start tag closed by "/>"
    size_t nameStart = 0;
    size_t nameLength = 0;
    std::u16string message;
};

class CXmlDoc {
public:
    CXmlDoc();  // holds an empty document ("Empty document")
    ~CXmlDoc();
    CXmlDoc(const CXmlDoc&) = delete;
    CXmlDoc& operator=(const CXmlDoc&) = delete;

    // Makes text the document and parses it; returns CheckStructure().
    bool SetText(std::u16string text);
    // Reads the file (UTF-8 first, then the legacy reading) and parses it.
    // False when the file cannot be opened (the document is then unchanged)
    // or when the document is not well formed in either reading. The legacy
    // reading uses the encoding the XML declaration names; without one,
    // charsetHint (the charset an HTTP answer named, may be empty), and
    // GB18030 after that.
    bool LoadFromFile(const std::u16string& path, std::string_view charsetHint = {});
    // Reads the file in the document's own encoding only (the declared one,
    // else charsetHint, else UTF-8) and parses it, well formed or not. True
    // when every byte was valid in that encoding; false (the document then
    // holds an empty text) when one was not or the file cannot be read. A
    // damaged document is worth reading further only from such a reading.
    bool LoadValidReading(const std::u16string& path, std::string_view charsetHint = {});

    bool CheckStructure() const;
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
    // Decodes the character references of count code units of text: the
    // five XML names, the names of HTML 4 (feeds use &nbsp; or &mdash;
    // without declaring them) and numeric references, those above U+FFFF as
    // a surrogate pair. A reference that names no character (an unknown
    // name, 0, a surrogate, a value above 0x10FFFF) stays as written.
    static std::u16string DecodeEntities(const char16_t* text, size_t count);

    // Scans the node at cursor.offset of cursor.text and moves the offset
    // past it. Needs no document: used by the index builder and to read
    // element contents.
    static void ScanNode(ScanCursor& cursor, NodeInfo& node);
    // The name rule for end tags and navigation: range (a tag name of the
    // text) matches name when name begins with range and goes on with
    // nothing or one of " =/[]". So "item" matches "item", "item/x" and
    // "item[2]", not "items".
    static bool MatchName(std::u16string_view range, std::u16string_view name);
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
    static void SetIndexLimitForTest(uint32_t maxEntries);

private:
    struct Entry;
    struct OpenElement;

    void Parse();
    uint32_t BuildIndex(uint32_t startParent, ScanCursor& cursor);
    bool GrowIndex(uint32_t requested);
    uint32_t NewEntry();
    void ReleaseIndex();
    Entry& At(uint32_t index) const;
    bool Valid(uint32_t index) const { return index < nextFree; }
    uint32_t StartTagLength(uint32_t index) const;
    uint32_t EndTagLength(uint32_t index) const;
    void SetTagLengths(uint32_t index, size_t startTag, size_t endTag);
    std::u16string_view OpenName(const OpenElement& open) const;
    uint32_t OuterOpen(uint32_t startParent) const;
    void PopOpen();
    void CloseInnermostUnended(uint32_t startParent);
    size_t FindOpenMatch(std::u16string_view name);
    void LinkLastChild(uint32_t parent, uint32_t element);
    uint32_t CloseByEndTag(const NodeInfo& node, std::u16string_view name, uint32_t startParent,
                           uint32_t parent);
    void CloseUnended(uint32_t element, uint32_t parent, bool topLevel);
    void ResolveParents();
    void Record(std::u16string message);
    uint32_t SiblingSearch(uint32_t parent, uint32_t after, std::u16string_view name) const;
    void CountOpenName(const OpenElement& open, int delta);

    std::u16string text;
    std::u16string errorText;
    uint32_t currentParent = 0;   // whose children are walked (0: top level)
    uint32_t currentElement = 0;  // where the cursor stands (0: before the first)
    uint32_t currentChild = 0;    // a child search's position (0: before the first)
    uint32_t nextFree = 0;        // 1 + the number of elements after a parse
    Entry** blocks = nullptr;     // blocks of up to 65,536 entries
    uint32_t capacity = 0;        // entries the blocks provide
    uint32_t blockTableSize = 0;  // slots in blocks

    // Tag lengths that do not fit their bit fields, by element index.
    std::unordered_map<uint32_t, uint32_t> longStartTags;
    std::unordered_map<uint32_t, uint32_t> longEndTags;
    // The builder's open elements and, once an end tag has missed the
    // innermost one, counts of open names by hash (see BuildIndex).
    std::vector<OpenElement> openStack;
    std::vector<uint32_t> openNameCounts;
    bool countingNames = false;
    bool parentsToResolve = false;
    std::vector<char> readBuffer;  // file chunks, kept between loads
};

}  // namespace vantrel
