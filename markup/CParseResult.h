#pragma once
// What parsing a document found: whether it is well formed and, when not,
// what the first problem is and where it lies.
#include <cstdint>
#include <string>

namespace vantrel {

enum class ParseStatus {
    Ok,                  // well formed: one root element, no problem met
    Empty,               // no text at all
    TooLarge,            // longer than the index's 32-bit offsets reach
    OutOfMemory,         // no memory for the element index or for the text
    BadMarkup,           // a '<' that begins no valid markup
    Unterminated,        // markup cut off by the end of the text
    EndTagWithoutStart,  // an end tag that names no open element
    MismatchedEndTag,    // an end tag that closes an outer element first
    UnendedElement,      // an element still open at the end of the text
    NoRootElement,       // no element at all
    RootHasSibling,      // more than one top-level element
};

struct CParseResult {
    ParseStatus status = ParseStatus::Ok;
    // The offset, in code units of the text, of the '<' of the markup at
    // fault: the start tag of an unended element, the first sibling of the
    // root, the start tag that found no room in the index, the item inside a
    // document type declaration that is bad. 0 when the whole document is
    // at fault (Empty, TooLarge, NoRootElement, no memory for the text) and
    // for Ok. Two error texts name another offset, as they always have: a
    // mismatched end tag's names the code unit after its '<', and a bad item
    // inside a document type declaration's the last '>' before it.
    uint32_t offset = 0;
    // The problem in words ("Element 'title' at offset 164 not ended"),
    // empty for Ok. A document loaded from a file has the load's note in
    // front: "5120 bytes to 4800 wide chars, " and the problem, or the note
    // alone.
    std::u16string errorText;
};

}  // namespace vantrel
