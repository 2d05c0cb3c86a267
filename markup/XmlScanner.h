#pragma once
// The scanner: pure functions over UTF-16 text that tell where a node of a
// document begins and ends and what kind it is. They keep no state and need
// no document; they allocate only the message of a bad node.
//
// The index builder runs FindLt and ScanMarkup once per node of every
// document, so both are defined in this header, where the builder's loop can
// inline them (the start and end tags of a feed take the short road written
// out below). Everything rarer (comments, CDATA, processing instructions,
// declarations, bad markup) and ScanNode, which also reads text nodes, is in
// XmlScanner.cpp.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrel {

// What ScanNode found; the values are the ones the index code relies on.
enum class NodeKind : int {
    EndOfDocument = -2,
    Bad = -1,
    EndTag = 0,
    StartTag = 1,
    Text = 2,
    Whitespace = 4,
    CData = 8,
    ProcessingInstruction = 16,
    Comment = 32,
    Declaration = 64,  // also a document type declaration
};

// Input and output of ScanNode: where the next node begins (advanced past
// each node scanned), and the name of the last end tag scanned as an
// inclusive range (nameEnd = nameStart - 1 for an empty name).
struct ScanCursor {
    std::u16string_view text;
    size_t offset = 0;
    size_t nameStart = 0;
    size_t nameEnd = 0;
};

// One scanned node. The name of a start tag or processing instruction is
// kept as a range of the text (no copy). A bad node carries its message,
// where its fault lies (the '<' of the markup at fault: the node's own, or
// that of a bad item inside a document type declaration) and whether the
// end of the text cut it off; these three are set for bad nodes only.
struct NodeInfo {
    NodeKind kind = NodeKind::EndOfDocument;
    size_t start = 0;
    size_t length = 0;
    bool empty = false;  // a start tag closed by "/>"
    size_t nameStart = 0;
    size_t nameLength = 0;
    std::u16string message;
    size_t faultOffset = 0;
    bool cutOff = false;
};

// Scans the node at cursor.offset of cursor.text and moves the offset past
// it: markup from its '<', text and whitespace up to the next '<' (a text
// node also ends after a '>'). At the end of the text the node is
// EndOfDocument.
void ScanNode(ScanCursor& cursor, NodeInfo& node);

// Scans the markup node whose '<' is at cursor.offset (the caller has found
// it): sets the node's kind, start, length, name, empty mark and, for a bad
// node, its message, and moves the cursor past the node. An end tag's name
// is left in the cursor. A bad node ends before the next '<' or after a '>'
// outside quotes; a node cut off by the end of the text is bad and ends
// there.
inline void ScanMarkup(ScanCursor& cursor, NodeInfo& node);

// The offset of the next '<' at or after pos, or n.
inline size_t FindLt(const char16_t* text, size_t pos, size_t n);

// The name rule for end tags and navigation: range (a tag name of the text)
// matches name when name begins with range and goes on with nothing or one
// of " =/[]". So "item" matches "item", "item/x" and "item[2]", not "items".
inline bool MatchName(std::u16string_view range, std::u16string_view name);

// ---------------------------------------------------------------------------
// The scanner's building blocks, shared by the inline scans below and
// XmlScanner.cpp.

namespace scan {

inline bool IsSpace(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Space, tab, line feed, carriage return, '/' and '>' end a tag name.
constexpr uint64_t kNameEndMask = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r') |
                                  (1ull << '/') | (1ull << '>');
inline bool EndsName(char16_t c) {
    return c < 64 && ((kNameEndMask >> c) & 1);
}

inline bool StartsElementName(char16_t c) {
    return (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 'a';
}

inline size_t SkipName(const char16_t* t, size_t n, size_t q) {
    while (q < n && !EndsName(t[q])) {
        ++q;
    }
    return q;
}

// What may follow a tag name's prefix that MatchName accepts.
inline bool FollowsMatchedName(char16_t c) {
    return c == ' ' || c == '=' || c == '/' || c == '[' || c == ']';
}

// The offset of the next code unit c at or after pos, or n; sixteen code
// units a step where SSE2 is at hand.
inline size_t FindUnit(const char16_t* t, size_t pos, size_t n, char16_t c) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    while (n - pos >= 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos + 8));
        unsigned ma = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(a, wanted)));
        unsigned mb = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(b, wanted)));
        unsigned mask = ma | (mb << 16);
        if (mask) {
            return pos + static_cast<size_t>(std::countr_zero(mask)) / 2;
        }
        pos += 16;
    }
#endif
    while (pos < n && t[pos] != c) {
        ++pos;
    }
    return pos;
}

// Makes node bad: cut off by the end of the text at lt, with the message
// "<what> at offset <lt> unterminated".
void SetUnterminated(NodeInfo& node, const char16_t* what, size_t lt);

// ScanMarkup for everything but start and end tags.
void ScanOtherMarkup(ScanCursor& cursor, NodeInfo& node);

}  // namespace scan

// ---------------------------------------------------------------------------
// Inline definitions

inline size_t FindLt(const char16_t* text, size_t pos, size_t n) {
    return scan::FindUnit(text, pos, n, u'<');
}

inline bool MatchName(std::u16string_view range, std::u16string_view name) {
    const size_t length = range.size();
    if (name.size() < length || name.compare(0, length, range) != 0) {
        return false;
    }
    return name.size() == length || scan::FollowsMatchedName(name[length]);
}

inline void ScanMarkup(ScanCursor& cursor, NodeInfo& node) {
    using scan::IsSpace;
    using scan::SkipName;
    const char16_t* t = cursor.text.data();
    const size_t n = cursor.text.size();
    const size_t lt = cursor.offset;
    size_t q = lt + 1;
    node.start = lt;
    node.empty = false;

    // Start and end tags take the short road.
    if (q < n && scan::StartsElementName(t[q])) {
        const size_t nameEnd = SkipName(t, n, q);
        node.nameStart = q;
        node.nameLength = nameEnd - q;
        bool dq = false;
        bool sq = false;
        for (q = nameEnd; q < n; ++q) {
            const char16_t c = t[q];
            if (c > '>') {
                continue;
            }
            if (c == '>') {
                if (!dq && !sq) {
                    break;
                }
            } else if (c == '"') {
                dq = sq ? dq : !dq;
            } else if (c == '\'') {
                sq = dq ? sq : !sq;
            }
        }
        if (q >= n) {
            scan::SetUnterminated(node, u"Element tag", lt);
            cursor.offset = n;
            node.length = n - lt;
            return;
        }
        node.kind = NodeKind::StartTag;
        if (t[q - 1] == '/') {
            const size_t slash = q - 1;
            const char16_t before = t[slash - 1];
            node.empty = slash == nameEnd || IsSpace(before) || before == '"' || before == '\'';
        }
        cursor.offset = q + 1;
        node.length = q + 1 - lt;
        return;
    }
    if (q < n && t[q] == '/') {
        const size_t nameEnd = SkipName(t, n, q + 1);
        cursor.nameStart = q + 1;
        cursor.nameEnd = nameEnd - 1;
        q = nameEnd;
        while (q < n && t[q] != '>') {
            ++q;
        }
        if (q >= n) {
            scan::SetUnterminated(node, u"Element end tag", lt);
            cursor.offset = n;
        } else {
            node.kind = NodeKind::EndTag;
            cursor.offset = q + 1;
        }
        node.length = cursor.offset - lt;
        return;
    }
    scan::ScanOtherMarkup(cursor, node);
}

}  // namespace vantrel
