#include "markup/CXmlIndexBuilder.h"

#include <new>

#include "markup/XmlText.h"

namespace vantrel {

namespace {

using Entry = CXmlIndex::Entry;

constexpr size_t kNameCountSlots = 4096;
// Set on an element closed as unended whose children moved to its parent;
// their parent links are mended in one pass at the end (ResolveParents),
// and the mark cleared.
constexpr uint32_t kChildrenMoved = 1u;

const char16_t kOutOfMemory[] = u"Not enough memory for the element index";

constexpr uint32_t kNameHashStart = 2166136261u;
constexpr uint32_t kNameHashFactor = 16777619u;

// Hash of a name for the open-name counts.
inline uint32_t NameHash(const char16_t* s, size_t count) {
    uint32_t h = kNameHashStart;
    for (size_t i = 0; i < count; ++i) {
        h = (h ^ s[i]) * kNameHashFactor;
    }
    return h;
}

}  // namespace

CXmlIndexBuilder::CXmlIndexBuilder(std::u16string_view text, CXmlIndex& index)
    : text(text), index(index) {}

// Text between tags is skipped in one step to the next '<' (text and
// whitespace nodes never matter to the tree).
uint32_t CXmlIndexBuilder::Build() {
    const char16_t* t = text.data();
    const size_t n = text.size();
    ScanCursor cursor;
    cursor.text = text;
    uint32_t parent = 0;  // the innermost open element, 0 at the top level
    uint32_t first = 0;
    NodeInfo node;
    try {
        for (;;) {
            cursor.offset = FindLt(t, cursor.offset, n);
            if (cursor.offset >= n) {
                break;
            }
            ScanMarkup(cursor, node);
            if (node.kind == NodeKind::StartTag) {
                const uint32_t e = index.NewEntry();
                if (e == 0) {
                    Record(ParseStatus::OutOfMemory, node.start, kOutOfMemory);
                    break;
                }
                Entry& entry = index.At(e);
                entry.start = static_cast<uint32_t>(node.start);
                entry.length = static_cast<uint32_t>(node.length);
                entry.flags = 0;
                index.SetTagLengths(e, node.length, 0);
                LinkLastChild(parent, e);
                if (first == 0) {
                    first = e;
                }
                if (!node.empty) {
                    PushOpen({e, static_cast<uint32_t>(node.nameStart),
                              static_cast<uint32_t>(node.nameLength)});
                    parent = e;
                }
            } else if (node.kind == NodeKind::EndTag) {
                const std::u16string_view name(t + cursor.nameStart,
                                               cursor.nameEnd + 1 - cursor.nameStart);
                parent = CloseByEndTag(node, name, parent);
            } else if (node.kind == NodeKind::Bad) {
                Record(node.cutOff ? ParseStatus::Unterminated : ParseStatus::BadMarkup,
                       node.faultOffset, std::move(node.message));
            }
        }
    } catch (const std::bad_alloc&) {
        Record(ParseStatus::OutOfMemory, node.start, kOutOfMemory);
    }
    CloseAllUnended();
    if (parentsToResolve) {
        ResolveParents();
    }
    return first;
}

void CXmlIndexBuilder::Record(ParseStatus status, size_t offset, std::u16string message) {
    if (Clean()) {
        result.status = status;
        result.offset = static_cast<uint32_t>(offset);
        result.errorText = std::move(message);
    }
}

// Appends element under parent as its last child.
void CXmlIndexBuilder::LinkLastChild(uint32_t parent, uint32_t element) {
    Entry& entry = index.At(element);
    entry.parent = parent;
    entry.firstChild = 0;
    entry.next = 0;
    Entry& p = index.At(parent);
    if (p.firstChild) {
        Entry& firstChild = index.At(p.firstChild);
        const uint32_t last = firstChild.prev;
        index.At(last).next = element;
        entry.prev = last;
        firstChild.prev = element;
    } else {
        p.firstChild = element;
        entry.prev = element;
    }
}

// Returns the new innermost open element (0: the top level).
uint32_t CXmlIndexBuilder::CloseByEndTag(const NodeInfo& node, std::u16string_view name,
                                         uint32_t parent) {
    const size_t match = FindOpenMatch(name);
    if (match == openStack.size()) {
        if (Clean()) {
            std::u16string m = u"No start tag for end tag '";
            m += name;
            m += u"' at offset ";
            AppendNumber(m, node.start);
            Record(ParseStatus::EndTagWithoutStart, node.start, std::move(m));
        }
        return parent;
    }
    if (match + 1 < openStack.size()) {
        if (Clean()) {
            const OpenElement& inner = openStack.back();
            std::u16string m = u"End tag '";
            m += name;
            m += u"' at offset ";
            AppendNumber(m, node.start + 1);
            m += u" does not match start tag '";
            m += OpenName(inner);
            m += u"' at offset ";
            AppendNumber(m, index.At(inner.index).start);
            Record(ParseStatus::MismatchedEndTag, node.start, std::move(m));
        }
        while (openStack.size() > match + 1) {
            CloseInnermostUnended();
        }
    }
    const uint32_t closed = openStack.back().index;
    const uint32_t outer = OuterOpen();
    PopOpen();
    Entry& entry = index.At(closed);
    entry.length = static_cast<uint32_t>(node.start + node.length - entry.start);
    index.SetTagLengths(closed, index.StartTagLength(closed), node.length);
    return outer;
}

// Elements still open at the end of the text; the error names the
// innermost.
void CXmlIndexBuilder::CloseAllUnended() {
    if (openStack.empty()) {
        return;
    }
    const OpenElement& inner = openStack.back();
    if (Clean()) {
        const uint32_t start = index.At(inner.index).start;
        std::u16string m = u"Element '";
        m += OpenName(inner);
        m += u"' at offset ";
        AppendNumber(m, start);
        m += u" not ended";
        Record(ParseStatus::UnendedElement, start, std::move(m));
    }
    countingNames = false;
    while (!openStack.empty()) {
        CloseInnermostUnended();
    }
}

void CXmlIndexBuilder::CloseInnermostUnended() {
    const uint32_t element = openStack.back().index;
    const uint32_t parent = OuterOpen();
    PopOpen();
    CloseUnended(element, parent);
}

// Closes element as unended: it keeps only its start tag, and its children
// follow it as siblings under parent. Their parent links are mended at the
// end of the build (ResolveParents), so that closing a deep run of unended
// elements stays linear. A top-level element keeps its children: a document
// cut off inside its root stays one tree, and its error names the innermost
// unended element rather than a sibling of the root.
void CXmlIndexBuilder::CloseUnended(uint32_t element, uint32_t parent) {
    Entry& e = index.At(element);
    e.length = index.StartTagLength(element);
    index.SetTagLengths(element, e.length, 0);
    if (e.firstChild == 0 || parent == 0) {
        return;
    }
    // The element is its parent's last child: everything opened after it
    // lies inside it.
    const uint32_t firstChild = e.firstChild;
    Entry& firstEntry = index.At(firstChild);
    const uint32_t last = firstEntry.prev;
    e.next = firstChild;
    firstEntry.prev = element;
    index.At(index.At(parent).firstChild).prev = last;
    e.firstChild = 0;
    e.flags |= kChildrenMoved;
    parentsToResolve = true;
}

// A parent always comes before its children in the index, so one pass in
// index order settles every moved child on its nearest ancestor that kept
// its children.
void CXmlIndexBuilder::ResolveParents() {
    const uint32_t size = index.Size();
    for (uint32_t i = 1; i < size; ++i) {
        Entry& e = index.At(i);
        const Entry& p = index.At(e.parent);
        if (p.flags & kChildrenMoved) {
            e.parent = p.parent;
        }
    }
    for (uint32_t i = 1; i < size; ++i) {
        index.At(i).flags = 0;
    }
    parentsToResolve = false;
}

// The position in the open stack of the innermost element the end tag's
// name closes, or the stack's size when none does.
size_t CXmlIndexBuilder::FindOpenMatch(std::u16string_view name) {
    if (openStack.empty()) {
        return 0;
    }
    if (MatchName(name, OpenName(openStack.back()))) {
        return openStack.size() - 1;
    }
    // Look further out only when some open element can match, so that stray
    // end tags deep in a document cost no walk over every open element.
    if (!countingNames) {
        openNameCounts.assign(kNameCountSlots, 0);
        for (const OpenElement& open : openStack) {
            CountOpenName(open, 1);
        }
        countingNames = true;
    }
    if (openNameCounts[NameHash(name.data(), name.size()) % kNameCountSlots]) {
        for (size_t i = openStack.size() - 1; i-- > 0;) {
            if (MatchName(name, OpenName(openStack[i]))) {
                return i;
            }
        }
    }
    return openStack.size();
}

// The parent of the innermost open element.
uint32_t CXmlIndexBuilder::OuterOpen() const {
    return openStack.size() > 1 ? openStack[openStack.size() - 2].index : 0;
}

void CXmlIndexBuilder::PushOpen(const OpenElement& open) {
    openStack.push_back(open);
    if (countingNames) {
        CountOpenName(open, 1);
    }
}

void CXmlIndexBuilder::PopOpen() {
    if (countingNames) {
        CountOpenName(openStack.back(), -1);
    }
    openStack.pop_back();
}

// Counts (delta 1) or uncounts (-1) an open element's name under every
// name an end tag may give to close it: the whole name and each prefix
// that MatchName accepts (ended by '=', '[' or ']').
void CXmlIndexBuilder::CountOpenName(const OpenElement& open, int delta) {
    const char16_t* s = text.data() + open.nameStart;
    uint32_t h = kNameHashStart;
    for (uint32_t i = 0; i < open.nameLength; ++i) {
        if (scan::FollowsMatchedName(s[i])) {
            openNameCounts[h % kNameCountSlots] += static_cast<uint32_t>(delta);
        }
        h = (h ^ s[i]) * kNameHashFactor;
    }
    openNameCounts[h % kNameCountSlots] += static_cast<uint32_t>(delta);
}

std::u16string_view CXmlIndexBuilder::OpenName(const OpenElement& open) const {
    return std::u16string_view(text.data() + open.nameStart, open.nameLength);
}

}  // namespace vantrel
