#pragma once
// The mappings of the feed formats onto news items, used by ReadFeedFile
// (FeedReader.h). Each appends to doc.title and doc.items; in a damaged
// document (complete == false) elements cut off before their end are left
// out.
#include <string>
#include <string_view>

#include "update/FeedReader.h"

namespace vantrel {

class CXmlDoc;

struct CMappingContext {
    std::u16string baseUrl;  // the feed's address, for relative addresses
    std::u16string storeName;
    bool damaged = false;  // the document is not well formed
};

// RSS 0.9x, 2.0 and 1.0 (RDF): the root element and what it holds.
void MapRss(const CXmlDoc& doc, uint32_t root, const CMappingContext& context, CFeedDocument& out);
// Atom 1.0 and 0.3.
void MapAtom(const CXmlDoc& doc, uint32_t root, const CMappingContext& context, CFeedDocument& out);
// JSON Feed 1.0 and 1.1 from the bytes of the file. Sets out.outcome to
// NotAFeed for JSON that is no JSON Feed and to Unreadable for text that is
// not JSON and from which nothing could be read; ReadWithDamage when the
// JSON is cut off or damaged but the feed's version and title or some
// complete items were read before the problem.
void MapJsonFeed(std::string_view bytes, const CMappingContext& context, CFeedDocument& out);

// Shared by the mappings: a title from HTML (markup removed, references
// decoded, white space collapsed), a title from plain text (white space
// collapsed), and the link of an item resolved against base, keeping the link
// as written when resolving changed it.
std::u16string TitleFromHtml(std::u16string_view html);
std::u16string TitleFromText(std::u16string_view text);
void SetItemLink(CNewsItem& item, std::u16string_view written, std::u16string_view base);
// A description (HTML) with its relative addresses made absolute.
std::u16string DescriptionWithBase(std::u16string html, std::u16string_view base);
// Text with white space at both ends removed.
std::u16string_view Trimmed(std::u16string_view text);

}  // namespace vantrel
