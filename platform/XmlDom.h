#pragma once
// A small read-only XML DOM over libxml2's tree, offering what the OPML
// reader needs: load a file, walk nodes (name, type, first child, next
// sibling, parent) and read attributes by exact, case-sensitive name.
//
// Files are untrusted: the parser never touches the network, never loads an
// external DTD or external entity, and keeps libxml2's limits against entity
// expansion. Entity references in attribute values are expanded within a
// fixed budget per document; the document type declaration and entity
// references in content are leaves of the walk.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;

namespace vantrel {

class CXmlDomDocument;

// A view of one node; valid while its document lives. A default-constructed
// node is null (the answer when there is no such child, sibling or parent).
class CXmlDomNode {
public:
    // The DOM's node type numbers for the kinds the walk tells apart.
    enum Type : int { TYPE_OTHER = 0, TYPE_ELEMENT = 1, TYPE_TEXT = 3, TYPE_DOCUMENT = 9 };

    CXmlDomNode() = default;
    explicit operator bool() const { return node != nullptr; }

    Type GetType() const;
    // An element's qualified name as written ("outline", "x:outline");
    // "#document" for the document; "#text" for text; empty for the rest.
    std::u16string Name() const;
    CXmlDomNode FirstChild() const;
    CXmlDomNode NextSibling() const;
    CXmlDomNode Parent() const;

    // Attributes of an element, by their name as written, without a prefix
    // (a prefixed "x:xmlUrl" is not "xmlUrl"). Defaults declared in the
    // document type are not applied.
    bool HasAttribute(std::u16string_view name) const;
    // The attribute's text with references expanded; false (and value
    // untouched) when the element has no such attribute.
    bool Attribute(std::u16string_view name, std::u16string& value) const;

private:
    friend class CXmlDomDocument;
    CXmlDomNode(_xmlNode* node, CXmlDomDocument* document) : node(node), document(document) {}
    _xmlNode* node = nullptr;
    CXmlDomDocument* document = nullptr;
};

class CXmlDomDocument {
public:
    enum class LoadResult { Ok, CannotOpen, NotWellFormed };

    CXmlDomDocument();
    ~CXmlDomDocument();
    CXmlDomDocument(const CXmlDomDocument&) = delete;
    CXmlDomDocument& operator=(const CXmlDomDocument&) = delete;

    // Reads and parses the file; its encoding is taken from its byte-order
    // mark or XML declaration (UTF-8 without either). CannotOpen when the
    // file cannot be opened or read (a folder counts as such), NotWellFormed
    // when it is not well-formed XML; the document is then empty. Any earlier
    // document is dropped first.
    LoadResult Load(const std::u16string& path);
    // The same for a file's bytes already in memory: Ok or NotWellFormed.
    LoadResult LoadFromMemory(std::string_view bytes);

    // The document node; null when nothing is loaded.
    CXmlDomNode Root();

    // Most bytes of entity replacement text one document's attribute reads
    // may produce in all; expansion stops there, so a small file cannot
    // make attribute reads build huge strings.
    static constexpr size_t kEntityTextBudget = 1 << 20;

private:
    friend class CXmlDomNode;
    struct DocDeleter {
        void operator()(_xmlDoc* doc) const;
    };
    std::unique_ptr<_xmlDoc, DocDeleter> doc;
    size_t entityTextLeft = kEntityTextBudget;
};

}  // namespace vantrel
