#pragma once
// The feed reader's own XML parser: one pass over the UTF-16 text builds an
// element index (offsets and links, no node objects, no copies of text);
// names and contents are read back from the text on demand. It never gives
// up on a bad document: it repairs the tree, records the first problem in
// the error text and marks the document not well formed.
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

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
    // or when the document is not well formed in either reading.
    bool LoadFromFile(const std::u16string& path);

    bool CheckStructure() const;
    const std::u16string& ErrorText() const;
    const std::u16string& Text() const;
    // Number of elements in the index (entry 0, the document, not counted).
    uint32_t ElementCount() const;

    // The navigation cursor; 0 means unset (see the member comments).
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
    static std::u16string DecodeEntities(const char16_t* text, size_t count);
};

}  // namespace vantrel
