#pragma once
// Checks that a parsed document's element index is sane, whatever the
// text was: every element lies inside the text and inside its parent's
// content, appears exactly once in the tree, and its sibling and parent
// links agree. Used by the parser tests and the fuzz target.
#include <cstdint>
#include <string>
#include <vector>

#include "markup/CXmlDoc.h"

namespace vantrel::test {

// Empty when the index is sane, else what is wrong.
inline std::string CheckIndex(const CXmlDoc& doc) {
    using Info = CXmlDoc::ElementInfo;
    const uint32_t count = doc.ElementCount();
    const uint64_t size = doc.Text().size();
    Info root;
    if (!doc.GetElement(0, root)) {
        return count == 0 ? "" : "no document entry";
    }
    if (doc.GetElement(count + 1, root) || !doc.GetElement(0, root)) {
        return "index answers beyond its count";
    }
    std::vector<uint8_t> seen(count + 1, 0);
    std::vector<uint32_t> pending{0};
    uint64_t visited = 0;
    while (!pending.empty()) {
        const uint32_t parent = pending.back();
        pending.pop_back();
        Info p;
        doc.GetElement(parent, p);
        const uint64_t inner = parent == 0 ? 0 : uint64_t{p.start} + p.startTagLength;
        // A top-level element cut off by the end of the text keeps its
        // children, which then lie after its start tag.
        const bool cutOff =
            parent != 0 && p.parent == 0 && p.endTagLength == 0 && p.length == p.startTagLength;
        const uint64_t innerEnd =
            parent == 0 || cutOff ? size : uint64_t{p.start} + p.length - p.endTagLength;
        uint32_t previous = 0;
        uint64_t previousEnd = inner;
        for (uint32_t c = p.firstChild; c != 0;) {
            Info e;
            if (c > count || !doc.GetElement(c, e)) {
                return "link to a missing element " + std::to_string(c);
            }
            if (seen[c]++) {
                return "element " + std::to_string(c) + " reached twice";
            }
            ++visited;
            const std::string at = "element " + std::to_string(c) + ": ";
            if (e.parent != parent) {
                return at + "parent link " + std::to_string(e.parent) + ", expected " +
                       std::to_string(parent);
            }
            if (c <= parent) {
                return at + "comes before its parent";
            }
            if (e.startTagLength > e.length || e.endTagLength > e.length - e.startTagLength) {
                return at + "tag lengths exceed the element";
            }
            if (e.start < previousEnd || uint64_t{e.start} + e.length > innerEnd) {
                return at + "outside its parent or overlapping its sibling";
            }
            if (doc.Text()[e.start] != u'<') {
                return at + "does not start at '<'";
            }
            if (previous != 0 && e.previousSibling != previous) {
                return at + "previous link wrong";
            }
            if (e.nextSibling == 0) {
                Info first;
                doc.GetElement(p.firstChild, first);
                if (first.previousSibling != c) {
                    return at + "first child does not name the last child";
                }
            }
            pending.push_back(c);
            previous = c;
            previousEnd = uint64_t{e.start} + e.length;
            c = e.nextSibling;
        }
    }
    if (visited != count) {
        return "tree holds " + std::to_string(visited) + " of " + std::to_string(count) +
               " elements";
    }
    return "";
}

}  // namespace vantrel::test
