// Atom 1.0 and 0.3. Text constructs (title, summary, content) come in three
// types: text (shown as text), html (escaped markup, unescaped once) and
// xhtml (markup inside a div); Atom 0.3 names them by MIME type and mode.
// Addresses resolve against xml:base where the feed sets it, else against
// the feed's own address.
#include "markup/CXmlDoc.h"
#include "markup/XmlElement.h"
#include "platform/Url.h"
#include "update/FeedMapping.h"
#include "update/HtmlText.h"

namespace vantrel {

namespace {

enum class TextType { Text, Html, Xhtml };

// The Atom elements of a document whose root is "<prefix:feed>" carry the
// same prefix.
class CAtomNames {
public:
    CAtomNames(const CXmlDoc& doc, uint32_t root)
        : doc(doc), prefix(NamePrefix(doc.ReadTagName(root))) {}

    bool Is(uint32_t element, std::u16string_view local) const {
        const std::u16string_view name = doc.ReadTagName(element);
        if (prefix.empty()) {
            return name == local;
        }
        return name.size() == prefix.size() + 1 + local.size() &&
               name.substr(0, prefix.size()) == prefix && name[prefix.size()] == u':' &&
               name.substr(prefix.size() + 1) == local;
    }

    uint32_t Find(uint32_t parent, std::u16string_view local) const {
        for (uint32_t c = FirstChildElement(doc, parent); c != 0; c = NextSiblingElement(doc, c)) {
            if (Is(c, local)) {
                return c;
            }
        }
        return 0;
    }

private:
    const CXmlDoc& doc;
    std::u16string_view prefix;
};

bool StartsWith(std::u16string_view text, std::u16string_view start) {
    return text.substr(0, start.size()) == start;
}

bool EndsWith(std::u16string_view text, std::u16string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

TextType TypeOf(const CXmlDoc& doc, uint32_t element) {
    const std::u16string type = std::u16string(Trimmed(ElementAttribute(doc, element, u"type")));
    if (type == u"html" || type == u"text/html") {
        return TextType::Html;
    }
    if (type == u"xhtml" || type == u"application/xhtml+xml") {
        return TextType::Xhtml;
    }
    // Atom 0.3: escaped markup, or inline XML of another MIME type.
    const std::u16string mode = std::u16string(Trimmed(ElementAttribute(doc, element, u"mode")));
    if (mode == u"escaped" && StartsWith(type, u"text/html")) {
        return TextType::Html;
    }
    if (mode == u"xml" || EndsWith(type, u"+xml") || EndsWith(type, u"/xml")) {
        return TextType::Xhtml;
    }
    return TextType::Text;
}

// The markup of an xhtml construct: what its div holds (or the element's own
// content when it has no div).
std::u16string XhtmlMarkup(const CXmlDoc& doc, uint32_t element) {
    const uint32_t div = FirstChildElement(doc, element);
    if (div != 0 && LocalName(doc.ReadTagName(div)) == u"div" &&
        NextSiblingElement(doc, div) == 0) {
        return std::u16string(InnerMarkup(doc, div));
    }
    return std::u16string(InnerMarkup(doc, element));
}

// A text construct as HTML (a description) and as text (a title).
std::u16string ConstructHtml(const CXmlDoc& doc, uint32_t element) {
    switch (TypeOf(doc, element)) {
        case TextType::Html:
            return doc.ElementText(element);
        case TextType::Xhtml:
            return XhtmlMarkup(doc, element);
        case TextType::Text:
            break;
    }
    return EscapeHtml(doc.ElementText(element));
}

std::u16string ConstructText(const CXmlDoc& doc, uint32_t element) {
    switch (TypeOf(doc, element)) {
        case TextType::Html:
            return TitleFromHtml(doc.ElementText(element));
        case TextType::Xhtml:
            return TitleFromHtml(XhtmlMarkup(doc, element));
        case TextType::Text:
            break;
    }
    return TitleFromText(doc.ElementText(element));
}

// The base address of element's content: its xml:base resolved against the
// base it is inside of.
std::u16string BaseOf(const CXmlDoc& doc, uint32_t element, const std::u16string& outer) {
    bool found = false;
    const std::u16string base = ElementAttribute(doc, element, u"xml:base", &found);
    if (!found || Trimmed(base).empty()) {
        return outer;
    }
    return outer.empty() ? std::u16string(Trimmed(base)) : ResolveUrl(outer, base);
}

// The first link whose rel is alternate or absent.
uint32_t AlternateLink(const CXmlDoc& doc, const CAtomNames& names, uint32_t entry) {
    for (uint32_t c = FirstChildElement(doc, entry); c != 0; c = NextSiblingElement(doc, c)) {
        if (!names.Is(c, u"link")) {
            continue;
        }
        bool hasRel = false;
        const std::u16string rel = ElementAttribute(doc, c, u"rel", &hasRel);
        if (!hasRel || Trimmed(rel) == u"alternate") {
            return c;
        }
    }
    return 0;
}

std::u16string FirstDate(const CXmlDoc& doc, const CAtomNames& names, uint32_t entry) {
    for (std::u16string_view name :
         {u"published", u"updated", u"issued", u"modified", u"created"}) {
        const uint32_t date = names.Find(entry, name);
        if (date != 0) {
            std::u16string text = doc.ElementText(date);
            if (!Trimmed(text).empty()) {
                return text;
            }
        }
    }
    return {};
}

CNewsItem MapEntry(const CXmlDoc& doc, const CAtomNames& names, uint32_t entry,
                   const std::u16string& feedBase, const CMappingContext& context) {
    CNewsItem item;
    item.storeName = context.storeName;
    const std::u16string base = BaseOf(doc, entry, feedBase);
    if (const uint32_t title = names.Find(entry, u"title")) {
        item.title = ConstructText(doc, title);
    }
    if (const uint32_t link = AlternateLink(doc, names, entry)) {
        const std::u16string href = ElementAttribute(doc, link, u"href");
        if (!Trimmed(href).empty()) {
            SetItemLink(item, href, BaseOf(doc, link, base));
        }
    }
    uint32_t body = names.Find(entry, u"content");
    if (body != 0) {
        bool outOfLine = false;
        ElementAttribute(doc, body, u"src", &outOfLine);
        if (outOfLine) {
            body = 0;  // the content lives elsewhere: the summary stands for it
        }
    }
    std::u16string description;
    if (body != 0) {
        description = ConstructHtml(doc, body);
    }
    if (Trimmed(description).empty()) {
        if (const uint32_t summary = names.Find(entry, u"summary")) {
            body = summary;
            description = ConstructHtml(doc, summary);
        }
    }
    if (body != 0) {
        description = DescriptionWithBase(std::move(description), BaseOf(doc, body, base));
    }
    item.description = std::move(description);
    item.pubDate = FirstDate(doc, names, entry);
    if (const uint32_t id = names.Find(entry, u"id")) {
        item.guid = Trimmed(doc.ElementText(id));
    }
    return item;
}

}  // namespace

void MapAtom(const CXmlDoc& doc, uint32_t root, const CMappingContext& context,
             CFeedDocument& out) {
    const CAtomNames names(doc, root);
    const std::u16string feedBase = BaseOf(doc, root, context.baseUrl);
    if (const uint32_t title = names.Find(root, u"title")) {
        out.title = ConstructText(doc, title);
    }
    for (uint32_t c = FirstChildElement(doc, root); c != 0; c = NextSiblingElement(doc, c)) {
        if (!names.Is(c, u"entry")) {
            continue;
        }
        if (context.damaged && !IsComplete(doc, c)) {
            continue;  // cut off before its end
        }
        out.items.push_back(MapEntry(doc, names, c, feedBase, context));
    }
}

}  // namespace vantrel
