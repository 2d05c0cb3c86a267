#include "platform/XmlDom.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace vantrel {

namespace {

// NONET: no network access for anything the document names. Without NOENT
// and DTDLOAD, external entities and the external DTD subset are never
// loaded; without HUGE, libxml2's limits against entity expansion hold.
// NOERROR and NOWARNING keep libxml2 from printing on standard error.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Deep enough for any sensible document; libxml2 refuses entity loops.
constexpr int kMaxEntityDepth = 40;

std::u16string FromXml(const xmlChar* text) {
    return text ? Utf8ToUtf16(reinterpret_cast<const char*>(text)) : std::u16string();
}

bool NameEquals(const xmlChar* name, const std::string& wanted) {
    return name && std::strcmp(reinterpret_cast<const char*>(name), wanted.c_str()) == 0;
}

xmlAttr* FindAttribute(xmlNode* node, std::u16string_view name) {
    if (!node || node->type != XML_ELEMENT_NODE) {
        return nullptr;
    }
    const std::string wanted = Utf16ToUtf8(name);
    for (xmlAttr* a = node->properties; a; a = a->next) {
        if (!a->ns && NameEquals(a->name, wanted)) {
            return a;
        }
    }
    return nullptr;
}

// Appends the text of an attribute's node list to out, expanding entity
// references. Replacement text and each reference followed are charged to
// budget; once it is spent, expansion stops.
void AppendNodeList(xmlDoc* doc, xmlNode* list, bool inEntity, int depth, size_t& budget,
                    std::string& out) {
    for (xmlNode* n = list; n; n = n->next) {
        if (n->type == XML_TEXT_NODE && n->content) {
            size_t length = std::strlen(reinterpret_cast<const char*>(n->content));
            if (inEntity) {
                length = std::min(length, budget);
                budget -= length;
            }
            out.append(reinterpret_cast<const char*>(n->content), length);
        } else if (n->type == XML_ENTITY_REF_NODE) {
            if (budget == 0 || depth >= kMaxEntityDepth) {
                return;
            }
            --budget;
            xmlEntity* entity = xmlGetDocEntity(doc, n->name);
            if (!entity) {
                continue;
            }
            if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY && entity->content) {
                out.append(reinterpret_cast<const char*>(entity->content));
            } else if (entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
                AppendNodeList(doc, entity->children, true, depth + 1, budget, out);
            }
            // External entities are never read.
        }
    }
}

struct FileReader {
    std::FILE* file = nullptr;
    bool failed = false;
};

int ReadFromFile(void* context, char* buffer, int length) {
    auto* reader = static_cast<FileReader*>(context);
    size_t n = std::fread(buffer, 1, static_cast<size_t>(length), reader->file);
    if (n == 0 && std::ferror(reader->file)) {
        reader->failed = true;
        return -1;
    }
    return static_cast<int>(n);
}

}  // namespace

CXmlDomNode::Type CXmlDomNode::GetType() const {
    if (!node) {
        return TYPE_OTHER;
    }
    switch (node->type) {
        case XML_ELEMENT_NODE:
            return TYPE_ELEMENT;
        case XML_TEXT_NODE:
            return TYPE_TEXT;
        case XML_DOCUMENT_NODE:
            return TYPE_DOCUMENT;
        default:
            return TYPE_OTHER;
    }
}

std::u16string CXmlDomNode::Name() const {
    switch (GetType()) {
        case TYPE_ELEMENT: {
            std::u16string name;
            if (node->ns && node->ns->prefix) {
                name = FromXml(node->ns->prefix) + u":";
            }
            return name + FromXml(node->name);
        }
        case TYPE_TEXT:
            return u"#text";
        case TYPE_DOCUMENT:
            return u"#document";
        default:
            return {};
    }
}

CXmlDomNode CXmlDomNode::FirstChild() const {
    // Only elements and the document have children in the walk: the
    // document type (with its entity declarations) and entity references
    // are leaves, so no declaration is walked as content.
    if (GetType() != TYPE_ELEMENT && GetType() != TYPE_DOCUMENT) {
        return {};
    }
    return {node->children, document};
}

CXmlDomNode CXmlDomNode::NextSibling() const {
    return node ? CXmlDomNode(node->next, document) : CXmlDomNode();
}

CXmlDomNode CXmlDomNode::Parent() const {
    return node ? CXmlDomNode(node->parent, document) : CXmlDomNode();
}

bool CXmlDomNode::HasAttribute(std::u16string_view name) const {
    return FindAttribute(node, name) != nullptr;
}

bool CXmlDomNode::Attribute(std::u16string_view name, std::u16string& value) const {
    xmlAttr* attribute = FindAttribute(node, name);
    if (!attribute) {
        return false;
    }
    std::string text;
    AppendNodeList(node->doc, attribute->children, false, 0, document->entityTextLeft, text);
    value = Utf8ToUtf16(text);
    return true;
}

void CXmlDomDocument::DocDeleter::operator()(_xmlDoc* d) const {
    xmlFreeDoc(d);
}

CXmlDomDocument::CXmlDomDocument() = default;
CXmlDomDocument::~CXmlDomDocument() = default;

CXmlDomDocument::LoadResult CXmlDomDocument::Load(const std::u16string& path) {
    doc.reset();
    entityTextLeft = kEntityTextBudget;

    std::FILE* file = std::fopen(ToPath(path).c_str(), "rb");
    if (!file) {
        return LoadResult::CannotOpen;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
        return LoadResult::CannotOpen;
    }

    FileReader reader{file};
    // The callbacks own nothing: the file is closed here, not by libxml2.
    xmlDoc* parsed = xmlReadIO(ReadFromFile, nullptr, &reader, nullptr, nullptr, kParseOptions);
    if (reader.failed) {
        xmlFreeDoc(parsed);
        return LoadResult::CannotOpen;
    }
    if (!parsed) {
        return LoadResult::NotWellFormed;
    }
    doc.reset(parsed);
    return LoadResult::Ok;
}

CXmlDomDocument::LoadResult CXmlDomDocument::LoadFromMemory(std::string_view bytes) {
    doc.reset();
    entityTextLeft = kEntityTextBudget;
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        return LoadResult::NotWellFormed;  // beyond what libxml2 reads in one buffer
    }
    xmlDoc* parsed = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                   kParseOptions);
    if (!parsed) {
        return LoadResult::NotWellFormed;
    }
    doc.reset(parsed);
    return LoadResult::Ok;
}

CXmlDomNode CXmlDomDocument::Root() {
    return doc ? CXmlDomNode(reinterpret_cast<xmlNode*>(doc.get()), this) : CXmlDomNode();
}

}  // namespace vantrel
