/*
 * Flattens an OPML tree into two lists, categories and feeds, linked by index. Both read methods
 * reset the lists, load a document that lives only for the call, and pass it to Walk, which visits
 * the nodes in document order and remembers the last category met. ShownCategories and
 * FeedsInDialogOrder derive index lists from the result without changing it, so those indexes hold
 * only until the next read.
 */
#include "catalogue/COpmlReader.h"

#include "base/Strings.h"
#include "platform/Host.h"
#include "platform/XmlDom.h"

namespace vantrel {

namespace {

constexpr char16_t kErrorText[] = u"Error";

// The attribute's text, or "Error" when it is absent, so an attribute whose
// text is exactly "Error" counts as absent for the feed's title and address.
std::u16string AttributeOrError(const CXmlDomNode& element, std::u16string_view name) {
    std::u16string value;
    return element.Attribute(name, value) ? value : std::u16string(kErrorText);
}

bool IsOutline(const CXmlDomNode& node) {
    return node.GetType() == CXmlDomNode::TYPE_ELEMENT && node.Name() == u"outline";
}

// The next node of a depth-first walk, each node before its children; null
// after the last. The walk never climbs above the document node.
CXmlDomNode NextInDocumentOrder(const CXmlDomNode& node) {
    if (CXmlDomNode child = node.FirstChild()) {
        return child;
    }
    // Starts at node itself, then climbs until an ancestor has a next sibling. Following parent
    // links instead of recursing keeps deep nesting off the call stack.
    for (CXmlDomNode n = node; n; n = n.Parent()) {
        if (CXmlDomNode sibling = n.NextSibling()) {
            return sibling;
        }
    }
    return {};
}

}  // namespace

COpmlReader::COpmlReader() {
    categories.push_back({LoadString(IDS_UNCATEGORISED), 0});
}

// Runs before loading, so a failed load leaves no entries of an earlier read. Category 0 is put
// back at once because feeds outside an outline are counted there.
void COpmlReader::Start() {
    categories.assign(1, {LoadString(IDS_UNCATEGORISED), 0});
    feeds.clear();
    lastCategory = 0;
}

COpmlReader::Result COpmlReader::Read(const std::u16string& path) {
    Start();
    CXmlDomDocument document;
    const CXmlDomDocument::LoadResult loaded = document.Load(path);
    return Walk(document, loaded);
}

COpmlReader::Result COpmlReader::ReadFromMemory(std::string_view bytes) {
    Start();
    CXmlDomDocument document;
    const CXmlDomDocument::LoadResult loaded = document.LoadFromMemory(bytes);
    return Walk(document, loaded);
}

COpmlReader::Result COpmlReader::Walk(CXmlDomDocument& document,
                                      CXmlDomDocument::LoadResult loaded) {
    switch (loaded) {
        case CXmlDomDocument::LoadResult::Ok:
            break;
        case CXmlDomDocument::LoadResult::CannotOpen:
            Host().ShowMessage(IDS_DATA_SOURCE_ERROR, IDS_WARNING);
            return Result::CannotOpen;
        case CXmlDomDocument::LoadResult::NotWellFormed:
            Host().ShowMessage(IDS_DATA_SOURCE_ERROR, IDS_WARNING);
            return Result::NotWellFormed;
    }

    for (CXmlDomNode node = document.Root(); node; node = NextInDocumentOrder(node)) {
        if (!IsOutline(node)) {
            continue;
        }
        // Presence alone decides here, so xmlUrl="Error" still makes a feed, whose address is
        // cleared below.
        if (!node.HasAttribute(u"xmlUrl")) {
            std::u16string name;
            if (node.Attribute(u"text", name)) {
                categories.push_back({std::move(name), 0});
                // Does not go back when a nested outline ends: with A holding category B and then
                // feed f, f goes to B.
                lastCategory = static_cast<int32_t>(categories.size() - 1);
            }
            continue;
        }
        OpmlFeed feed;
        feed.url = AttributeOrError(node, u"xmlUrl");
        if (feed.url == kErrorText) {
            feed.url.clear();
        }
        feed.title = AttributeOrError(node, u"text");
        if (feed.title == kErrorText) {
            feed.title = AttributeOrError(node, u"title");
            if (feed.title == kErrorText) {
                feed.title.clear();
            }
        }
        feed.category = IsOutline(node.Parent()) ? lastCategory : 0;
        ++categories[static_cast<size_t>(feed.category)].feedCount;
        feeds.push_back(std::move(feed));
    }
    return Result::Ok;
}

std::vector<size_t> COpmlReader::ShownCategories() const {
    std::vector<size_t> shown;
    for (size_t i = 0; i < categories.size(); ++i) {
        if (categories[i].feedCount != 0) {
            shown.push_back(i);
        }
    }
    return shown;
}

std::vector<size_t> COpmlReader::FeedsInDialogOrder() const {
    // One bucket per category keeps document order within each group. Feeds of categories 1, 0, 1
    // give the order 1, 0, 2; categories without feeds add nothing, which matches ShownCategories.
    std::vector<std::vector<size_t>> byCategory(categories.size());
    for (size_t i = 0; i < feeds.size(); ++i) {
        byCategory[static_cast<size_t>(feeds[i].category)].push_back(i);
    }
    std::vector<size_t> order;
    order.reserve(feeds.size());
    for (const auto& group : byCategory) {
        order.insert(order.end(), group.begin(), group.end());
    }
    return order;
}

}  // namespace vantrel
