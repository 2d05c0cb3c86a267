#pragma once
// Reading an OPML file for the import dialog: its categories and feeds, in
// document order. The reader keeps the lists for as long as the dialog shows
// them; the parsed document lives only during Read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/XmlDom.h"

namespace vantrel {

struct OpmlCategory {
    std::u16string name;
    int32_t feedCount = 0;  // feeds assigned to it
};

struct OpmlFeed {
    int32_t category = 0;  // index into COpmlReader::categories
    std::u16string title;  // may be empty
    std::u16string url;    // may be empty
};

class COpmlReader {
public:
    enum class Result { Ok, CannotOpen, NotWellFormed };

    // Starts with the "未分类" group as category 0.
    COpmlReader();

    // Reads the file at path, adding its categories and feeds to the lists
    // (which start over). A file that cannot be opened or is not well-formed
    // XML shows message 40012 through the host and leaves the lists with
    // only the "未分类" group; the result tells the two apart.
    //
    // Rules: every element named exactly "outline", depth first, each before
    // its children. One without "xmlUrl" is a category named by its "text"
    // (ignored without "text"); one with "xmlUrl" is a feed whose title is
    // "text", else "title", else empty, where an attribute whose text is
    // exactly "Error" counts as absent (so xmlUrl="Error" gives an empty
    // address). A feed whose parent is an "outline" goes to the category
    // seen last, any other feed to "未分类".
    Result Read(const std::u16string& path);
    // The same for the file's bytes already in memory (Ok or NotWellFormed).
    Result ReadFromMemory(std::string_view bytes);

    // Indexes of the categories the dialog shows, in list order: those with
    // at least one feed.
    std::vector<size_t> ShownCategories() const;
    // Indexes of the feeds in the order the dialog shows them: grouped by
    // shown category in list order, each group in document order.
    std::vector<size_t> FeedsInDialogOrder() const;

    std::vector<OpmlCategory> categories;
    std::vector<OpmlFeed> feeds;
    int32_t lastCategory = 0;  // index of the category added last; 0 before any

private:
    void Start();
    // Reports a failed load through the host; fills the lists from a loaded
    // document.
    Result Walk(CXmlDomDocument& document, CXmlDomDocument::LoadResult loaded);
};

}  // namespace vantrel
