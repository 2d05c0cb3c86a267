// RSS 0.9x and 2.0 (items in the channel) and RSS 1.0 (items beside the
// channel, under the RDF root), with the common extensions real feeds use
// for what plain RSS lacks: content:encoded for the whole text, dc:date for
// the date, a guid as the link.
#include "markup/CXmlDoc.h"
#include "markup/XmlElement.h"
#include "update/FeedMapping.h"

namespace vantrel {

namespace {

// The first child element of element whose tag name is exactly name; 0 when
// there is none.
uint32_t FindChild(const CXmlDoc& doc, uint32_t element, std::u16string_view name) {
    for (uint32_t c = FirstChildElement(doc, element); c != 0; c = NextSiblingElement(doc, c)) {
        if (doc.ReadTagName(c) == name) {
            return c;
        }
    }
    return 0;
}

std::u16string ChildText(const CXmlDoc& doc, uint32_t element, std::u16string_view name,
                         bool* found = nullptr) {
    const uint32_t child = FindChild(doc, element, name);
    if (found) {
        *found = child != 0;
    }
    return child ? doc.ElementText(child) : std::u16string();
}

bool IsFalse(std::u16string_view value) {
    value = Trimmed(value);
    if (value.size() != 5) {
        return false;
    }
    for (size_t i = 0; i < 5; ++i) {
        char16_t c = value[i];
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c + 32);
        }
        if (c != u"false"[i]) {
            return false;
        }
    }
    return true;
}

CNewsItem MapItem(const CXmlDoc& doc, uint32_t element, const CMappingContext& context) {
    CNewsItem item;
    item.storeName = context.storeName;
    item.title = TitleFromHtml(ChildText(doc, element, u"title"));

    bool hasContent = false;
    std::u16string description = ChildText(doc, element, u"content:encoded", &hasContent);
    if (!hasContent || Trimmed(description).empty()) {
        description = ChildText(doc, element, u"description");
    }
    item.description = DescriptionWithBase(std::move(description), context.baseUrl);

    bool hasPubDate = false;
    item.pubDate = ChildText(doc, element, u"pubDate", &hasPubDate);
    if (!hasPubDate || Trimmed(item.pubDate).empty()) {
        bool hasDcDate = false;
        std::u16string dcDate = ChildText(doc, element, u"dc:date", &hasDcDate);
        if (hasDcDate) {
            item.pubDate = std::move(dcDate);
        }
    }

    const uint32_t guid = FindChild(doc, element, u"guid");
    if (guid != 0) {
        item.guid = Trimmed(doc.ElementText(guid));
    } else {
        // RSS 1.0 names each item by its rdf:about.
        item.guid = Trimmed(ElementAttribute(doc, element, u"rdf:about"));
    }
    std::u16string link = ChildText(doc, element, u"link");
    if (Trimmed(link).empty() && guid != 0 &&
        !IsFalse(ElementAttribute(doc, guid, u"isPermaLink")) && !item.guid.empty()) {
        link = item.guid;
    }
    if (!Trimmed(link).empty()) {
        SetItemLink(item, link, context.baseUrl);
    } else {
        item.link = link;  // kept as written, white space and all
    }
    return item;
}

void MapItemsOf(const CXmlDoc& doc, uint32_t parent, const CMappingContext& context,
                CFeedDocument& out) {
    for (uint32_t c = FirstChildElement(doc, parent); c != 0; c = NextSiblingElement(doc, c)) {
        if (doc.ReadTagName(c) != u"item") {
            continue;
        }
        if (context.damaged && !IsComplete(doc, c)) {
            continue;  // cut off before its end: what it holds may be half
        }
        out.items.push_back(MapItem(doc, c, context));
    }
}

}  // namespace

void MapRss(const CXmlDoc& doc, uint32_t root, const CMappingContext& context, CFeedDocument& out) {
    const uint32_t channel = FindChild(doc, root, u"channel");
    if (channel != 0) {
        bool found = false;
        std::u16string title = ChildText(doc, channel, u"title", &found);
        if (!found && context.damaged && !IsComplete(doc, channel)) {
            // A channel cut off by the end of the document has handed what
            // it held to the root, where its title now stands first.
            title = ChildText(doc, root, u"title", &found);
        }
        if (found) {
            out.title = TitleFromHtml(title);
        }
        MapItemsOf(doc, channel, context, out);
    }
    // Items of the root itself: RSS 1.0, and feeds without a channel.
    MapItemsOf(doc, root, context, out);
}

}  // namespace vantrel
