#pragma once
// The index builder: one pass over a document's text that fills its element
// index. It lives only while a parse runs; it owns what the pass needs and the
// finished index does not: the stack of elements whose end tag has not come
// yet and, once an end tag has missed the innermost of them, counts of the
// open names.
//
// It never gives up on a bad document. An end tag closes the innermost open
// element it names and closes every element opened inside that one as
// unended; an end tag that names no open element is ignored; elements still
// open at the end are closed as unended. An element closed as unended keeps
// only its start tag, and its children follow it as siblings, except under a
// top-level element (a document cut off inside its root stays one tree).
// Bad markup is skipped. The first problem met is kept as the result.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "markup/CParseResult.h"
#include "markup/CXmlIndex.h"
#include "markup/XmlScanner.h"

namespace vantrel {

class CXmlIndexBuilder {
public:
    // text must outlive the builder; index holds entry 0 (CXmlIndex::Restart).
    CXmlIndexBuilder(std::u16string_view text, CXmlIndex& index);

    // Builds the index of the whole text under entry 0; returns the first
    // top-level element, or 0 when there is none. Call once.
    uint32_t Build();
    // The first problem met (its status, offset and message); Ok when there
    // was none. Whether the document has one root is not looked at here.
    CParseResult& Result() { return result; }

private:
    // An element whose end tag has not been met yet; its name is a range of
    // the text.
    struct OpenElement {
        uint32_t index;
        uint32_t nameStart;
        uint32_t nameLength;
    };

    void LinkLastChild(uint32_t parent, uint32_t element);
    uint32_t CloseByEndTag(const NodeInfo& node, std::u16string_view name, uint32_t parent);
    void CloseUnended(uint32_t element, uint32_t parent);
    void CloseInnermostUnended();
    void CloseAllUnended();
    void ResolveParents();
    size_t FindOpenMatch(std::u16string_view name);
    uint32_t OuterOpen() const;
    void PushOpen(const OpenElement& open);
    void PopOpen();
    void CountOpenName(const OpenElement& open, int delta);
    std::u16string_view OpenName(const OpenElement& open) const;
    bool Clean() const { return result.status == ParseStatus::Ok; }
    void Record(ParseStatus status, size_t offset, std::u16string message);

    std::u16string_view text;
    CXmlIndex& index;
    std::vector<OpenElement> openStack;
    // Counts of open names by hash, kept only once an end tag has missed
    // the innermost open element (see FindOpenMatch).
    std::vector<uint32_t> openNameCounts;
    bool countingNames = false;
    bool parentsToResolve = false;  // some unended element's children moved
    CParseResult result;
};

}  // namespace vantrel
