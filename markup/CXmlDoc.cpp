#include "markup/CXmlDoc.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "markup/HtmlEntities.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"

namespace vantrel {

// One element of the index: offsets into the text and links to relatives.
struct CXmlDoc::Entry {
    uint32_t start;       // offset of the start tag's '<'
    uint32_t length;      // start tag to end of end tag (see the header)
    uint32_t tagLengths;  // start tag in bits 0-21, end tag in bits 22-31
    uint32_t flags;       // kNotWellFormed on entry 0
    uint32_t parent;
    uint32_t firstChild;
    uint32_t next;
    uint32_t prev;  // the first child's names the parent's last child
};

// An element whose end tag has not been met yet; its name is a range of
// the text.
struct CXmlDoc::OpenElement {
    uint32_t index;
    uint32_t nameStart;
    uint32_t nameLength;
};

namespace {

constexpr uint32_t kBlockBits = 16;
constexpr uint32_t kBlockSize = 1u << kBlockBits;
constexpr uint32_t kBlockMask = kBlockSize - 1;
constexpr uint32_t kNotWellFormed = 1u << 23;
// Set by the builder on an element closed as unended whose children moved
// to its parent; their parent links are mended in one pass at the end, and
// the mark cleared (no flag but kNotWellFormed survives a parse).
constexpr uint32_t kChildrenMoved = 1u;
constexpr uint32_t kStartTagMax = (1u << 22) - 1;
constexpr uint32_t kEndTagMax = (1u << 10) - 1;
constexpr size_t kMaxDocument = 0xFFFFFFF0u;  // offsets and lengths are 32-bit
constexpr size_t kNameCountSlots = 4096;
constexpr size_t kReadChunk = 64 * 1024;

uint32_t indexLimit = UINT32_MAX;

const char16_t kOutOfMemory[] = u"Not enough memory for the element index";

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

// The offset of the next code unit c at or after pos, or n.
inline size_t FindUnit(const char16_t* t, size_t pos, size_t n, char16_t c) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(static_cast<short>(c));
    while (n - pos >= 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos + 8));
        unsigned ma = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(a, lt)));
        unsigned mb = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(b, lt)));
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

inline size_t FindLt(const char16_t* t, size_t pos, size_t n) {
    return FindUnit(t, pos, n, u'<');
}

void AppendNumber(std::u16string& s, uint64_t v) {
    char16_t digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v);
    while (k) {
        s.push_back(digits[--k]);
    }
}

// "Incorrect %s at offset %d"
std::u16string IncorrectMessage(const char16_t* what, size_t offset) {
    std::u16string m = u"Incorrect ";
    m += what;
    m += u" at offset ";
    AppendNumber(m, offset);
    return m;
}

// "%s at offset %d unterminated"
std::u16string UnterminatedMessage(const char16_t* what, size_t offset) {
    std::u16string m = what;
    m += u" at offset ";
    AppendNumber(m, offset);
    m += u" unterminated";
    return m;
}

enum class Terminator { Gt, PiEnd, CommentEnd, CDataEnd };
enum class ScanStop { Ended, AtLt, EndOfText };

// Scans from q for the end of one markup item. Ended: q is just past it;
// AtLt: q is at the '<' that ends a bad item; EndOfText: q is n. Every '>'
// met is noted in lastGt when given (messages inside a document type
// declaration use it).
ScanStop ScanItem(const char16_t* t, size_t n, size_t& q, Terminator term, bool quotes, bool bad,
                  size_t* lastGt) {
    if (!quotes && !bad && !lastGt) {
        // Comments, CDATA sections, processing instructions and end tags:
        // only a '>' can end them, so jump from one to the next.
        for (;;) {
            q = FindUnit(t, q, n, u'>');
            if (q >= n) {
                return ScanStop::EndOfText;
            }
            bool ends =
                term == Terminator::Gt || (term == Terminator::PiEnd && q > 2 && t[q - 1] == '?') ||
                (term == Terminator::CommentEnd && q > 3 && t[q - 1] == '-' && t[q - 2] == '-') ||
                (term == Terminator::CDataEnd && q > 3 && t[q - 1] == ']' && t[q - 2] == ']');
            ++q;
            if (ends) {
                return ScanStop::Ended;
            }
        }
    }
    bool dq = false;
    bool sq = false;
    for (; q < n; ++q) {
        const char16_t c = t[q];
        if (c == '>') {
            if (lastGt) {
                *lastGt = q;
            }
            if (dq || sq) {
                continue;
            }
            bool ends = false;
            switch (term) {
                case Terminator::Gt:
                    ends = true;
                    break;
                case Terminator::PiEnd:
                    ends = q > 2 && t[q - 1] == '?';
                    break;
                case Terminator::CommentEnd:
                    ends = q > 3 && t[q - 1] == '-' && t[q - 2] == '-';
                    break;
                case Terminator::CDataEnd:
                    ends = q > 3 && t[q - 1] == ']' && t[q - 2] == ']';
                    break;
            }
            if (ends) {
                ++q;
                return ScanStop::Ended;
            }
        } else if (c == '<') {
            if (bad) {
                return ScanStop::AtLt;
            }
        } else if (quotes) {
            if (c == '"' && !sq) {
                dq = !dq;
            } else if (c == '\'' && !dq) {
                sq = !sq;
            }
        }
    }
    return ScanStop::EndOfText;
}

// How the code units after a '<' classify a markup item.
struct ItemClass {
    NodeKind kind;
    Terminator term;
    bool quotes;
    size_t from;                   // where the terminator scan begins
    const char16_t* badWhat;       // for a bad item
    const char16_t* unterminated;  // what a cut-off item is called
    bool doctype;                  // "<!D" outside a declaration
};

ItemClass Classify(const char16_t* t, size_t n, size_t lt, bool inDoctype) {
    auto item = [](NodeKind kind, Terminator term, bool quotes, size_t from,
                   const char16_t* unterminated) {
        return ItemClass{kind, term, quotes, from, nullptr, unterminated, false};
    };
    auto bad = [](const char16_t* what, size_t from) {
        return ItemClass{NodeKind::Bad, Terminator::Gt, true, from, what, u"tag", false};
    };
    using K = NodeKind;
    using T = Terminator;
    const size_t q = lt + 1;
    if (q >= n) {
        return bad(u"tag name character", q);
    }
    const char16_t c = t[q];
    if (StartsElementName(c)) {
        return item(K::StartTag, T::Gt, true, SkipName(t, n, q), u"Element tag");
    }
    if (c == '/') {
        return item(K::EndTag, T::Gt, false, SkipName(t, n, q + 1), u"Element end tag");
    }
    if (c == '?') {
        return item(K::ProcessingInstruction, T::PiEnd, false, SkipName(t, n, q + 1),
                    u"Processing instruction");
    }
    if (c != '!') {
        return bad(u"tag name character", q);
    }
    // Only the code unit after "<!" (and for comments and CDATA one more)
    // is looked at: "<![CDATA[" is known by its 'C', "<!DOCTYPE" by its 'D'.
    const char16_t d = q + 1 < n ? t[q + 1] : 0;
    const char16_t e = q + 2 < n ? t[q + 2] : 0;
    if (q + 1 < n && d == '-') {
        return e == '-' && q + 2 < n ? item(K::Comment, T::CommentEnd, false, q + 3, u"Comment")
                                     : bad(u"comment tag", q + 2);
    }
    if (q + 1 < n && d == '[' && !inDoctype) {
        return e == 'C' && q + 2 < n ? item(K::CData, T::CDataEnd, false, q + 3, u"CDATA Section")
                                     : bad(u"tag", q + 2);
    }
    if (q + 1 < n && d == 'D' && !inDoctype) {
        ItemClass doctype = item(K::Declaration, T::Gt, false, q + 1, u"Doctype");
        doctype.doctype = true;
        return doctype;
    }
    if (q + 1 < n && (d == 'E' || d == 'A' || d == 'N')) {
        return item(K::Declaration, T::Gt, true, q + 1, u"Doctype");
    }
    return bad(u"! tag", q + 1);
}

// A document type declaration starting at lt: nested markup items end at
// their own terminators, a '>' of its own level ends it. Returns its end.
size_t ScanDoctype(const char16_t* t, size_t n, size_t lt, size_t q, NodeInfo& node) {
    size_t lastGt = lt;
    bool bad = false;
    while (q < n) {
        const char16_t c = t[q];
        if (c == '>') {
            node.kind = bad ? NodeKind::Bad : NodeKind::Declaration;
            return q + 1;
        }
        if (c != '<') {
            ++q;
            continue;
        }
        ItemClass item = Classify(t, n, q, true);
        const bool itemBad = item.kind == NodeKind::Bad;
        if (itemBad && !bad) {
            bad = true;
            node.message = IncorrectMessage(item.badWhat, lastGt);
        }
        q = item.from;
        ScanStop stop = ScanItem(t, n, q, item.term, item.quotes, itemBad, &lastGt);
        if (stop == ScanStop::AtLt) {
            node.kind = NodeKind::Bad;
            return q;
        }
    }
    node.kind = NodeKind::Bad;
    node.message = UnterminatedMessage(u"Doctype", lt);
    return n;
}

// Scans the markup node whose '<' is at cursor.offset; sets the node's
// kind, name, empty mark and (for a bad node) message, and moves the
// cursor past it.
inline void ScanMarkup(ScanCursor& cursor, NodeInfo& node) {
    const char16_t* t = cursor.text.data();
    const size_t n = cursor.text.size();
    const size_t lt = cursor.offset;
    size_t q = lt + 1;
    node.start = lt;
    node.empty = false;

    // Start and end tags take the short road.
    if (q < n && StartsElementName(t[q])) {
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
            node.kind = NodeKind::Bad;
            node.message = UnterminatedMessage(u"Element tag", lt);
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
            node.kind = NodeKind::Bad;
            node.message = UnterminatedMessage(u"Element end tag", lt);
            cursor.offset = n;
        } else {
            node.kind = NodeKind::EndTag;
            cursor.offset = q + 1;
        }
        node.length = cursor.offset - lt;
        return;
    }

    ItemClass item = Classify(t, n, lt, false);
    node.kind = item.kind;
    if (item.kind == NodeKind::ProcessingInstruction) {
        node.nameStart = lt + 2;
        node.nameLength = item.from - node.nameStart;
    }
    if (item.kind == NodeKind::Bad) {
        node.message = IncorrectMessage(item.badWhat, lt);
    }
    size_t end;
    if (item.doctype) {
        end = ScanDoctype(t, n, lt, item.from, node);
    } else {
        q = item.from;
        ScanStop stop =
            ScanItem(t, n, q, item.term, item.quotes, item.kind == NodeKind::Bad, nullptr);
        end = q;
        if (stop == ScanStop::EndOfText) {
            node.message = UnterminatedMessage(item.unterminated, lt);
            node.kind = NodeKind::Bad;
        }
    }
    cursor.offset = end;
    node.length = end - lt;
}

// Hash of a name for the open-name counts.
inline uint32_t NameHash(const char16_t* s, size_t count) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < count; ++i) {
        h = (h ^ s[i]) * 16777619u;
    }
    return h;
}

inline bool FollowsMatchedName(char16_t c) {
    return c == ' ' || c == '=' || c == '/' || c == '[' || c == ']';
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, index storage

CXmlDoc::CXmlDoc() {
    SetText({});
}

CXmlDoc::~CXmlDoc() {
    ReleaseIndex();
}

void CXmlDoc::SetIndexLimitForTest(uint32_t maxEntries) {
    indexLimit = maxEntries;
}

void CXmlDoc::ReleaseIndex() {
    for (uint32_t b = 0; b < blockTableSize; ++b) {
        std::free(blocks[b]);
    }
    std::free(blocks);
    blocks = nullptr;
    blockTableSize = 0;
    capacity = 0;
    nextFree = 0;
}

CXmlDoc::Entry& CXmlDoc::At(uint32_t index) const {
    return blocks[index >> kBlockBits][index & kBlockMask];
}

// Grows the index to requested entries (0: half as much again as is used),
// adding at most one block per call so that growth never moves more than
// one block. False when memory for a block or the block table cannot be
// had; the index is then as it was.
bool CXmlDoc::GrowIndex(uint32_t requested) {
    uint64_t want = requested;
    if (want == 0) {
        want = uint64_t{nextFree} + nextFree / 2;
        if (want <= nextFree) {
            want = uint64_t{nextFree} + 1;
        }
    }
    if (capacity >= want) {
        return true;
    }
    const uint32_t b = capacity ? (capacity - 1) >> kBlockBits : 0;
    const uint64_t w = (want - 1) >> kBlockBits;
    uint32_t last;
    uint64_t newCapacity;
    if (w > uint64_t{b} + 1) {
        last = b + 1;
        newCapacity = (uint64_t{b} + 2) << kBlockBits;
    } else {
        last = static_cast<uint32_t>(w);
        newCapacity = want;
    }
    if (newCapacity > indexLimit || newCapacity > UINT32_MAX) {
        return false;
    }
    if (last >= blockTableSize) {
        const uint32_t slots = 2 * (last + 2);
        auto** table = static_cast<Entry**>(std::calloc(slots, sizeof(Entry*)));
        if (!table) {
            return false;
        }
        if (blockTableSize) {
            std::memcpy(table, blocks, blockTableSize * sizeof(Entry*));
        }
        std::free(blocks);
        blocks = table;
        blockTableSize = slots;
    }
    const uint32_t inB = capacity - b * kBlockSize;  // entries block b holds
    if (last > b && inB < kBlockSize) {
        void* full = std::realloc(blocks[b], kBlockSize * sizeof(Entry));
        if (!full) {
            return false;
        }
        blocks[b] = static_cast<Entry*>(full);
    }
    const uint64_t lastSize = newCapacity - uint64_t{last} * kBlockSize;
    void* block = std::realloc(blocks[last], lastSize * sizeof(Entry));
    if (!block) {
        return false;
    }
    blocks[last] = static_cast<Entry*>(block);
    capacity = static_cast<uint32_t>(newCapacity);
    return true;
}

// Hands out the next free index; 0 when the index cannot grow.
inline uint32_t CXmlDoc::NewEntry() {
    if (nextFree == capacity && !GrowIndex(0)) {
        return 0;
    }
    return nextFree++;
}

uint32_t CXmlDoc::StartTagLength(uint32_t index) const {
    const uint32_t v = At(index).tagLengths & kStartTagMax;
    if (v == kStartTagMax) {
        auto it = longStartTags.find(index);
        return it == longStartTags.end() ? v : it->second;
    }
    return v;
}

uint32_t CXmlDoc::EndTagLength(uint32_t index) const {
    const uint32_t v = At(index).tagLengths >> 22;
    if (v == kEndTagMax) {
        auto it = longEndTags.find(index);
        return it == longEndTags.end() ? v : it->second;
    }
    return v;
}

// The tag-length word has 22 bits for the start tag and 10 for the end tag;
// a longer tag keeps the field's highest value and its true length beside
// the index, so no length spills into another field.
void CXmlDoc::SetTagLengths(uint32_t index, size_t startTag, size_t endTag) {
    uint32_t s = static_cast<uint32_t>(startTag);
    uint32_t e = static_cast<uint32_t>(endTag);
    if (startTag >= kStartTagMax) {
        longStartTags[index] = s;
        s = kStartTagMax;
    }
    if (endTag >= kEndTagMax) {
        longEndTags[index] = e;
        e = kEndTagMax;
    }
    At(index).tagLengths = s | (e << 22);
}

// ---------------------------------------------------------------------------
// Parsing

bool CXmlDoc::SetText(std::u16string newText) {
    text = std::move(newText);
    errorText.clear();
    Parse();
    return CheckStructure();
}

void CXmlDoc::Record(std::u16string message) {
    if (errorText.empty()) {
        errorText = std::move(message);
    }
}

void CXmlDoc::Parse() {
    std::u16string note = std::move(errorText);
    errorText.clear();
    currentParent = currentElement = currentChild = 0;
    longStartTags.clear();
    longEndTags.clear();

    const size_t n = text.size();
    nextFree = 0;
    const uint64_t presize = std::min<uint64_t>(n / 64 + 8, UINT32_MAX);
    GrowIndex(static_cast<uint32_t>(presize));
    if (capacity == 0 && !GrowIndex(1)) {
        errorText = kOutOfMemory;  // no entry 0: every query fails
    } else {
        nextFree = 1;
        At(0) = Entry{};
        if (n == 0) {
            errorText = u"Empty document";
        } else if (n > kMaxDocument) {
            At(0).flags |= kNotWellFormed;
            errorText = u"Document too large";
        } else {
            ScanCursor cursor;
            cursor.text = text;
            const uint32_t first = BuildIndex(0, cursor);
            At(0).length = static_cast<uint32_t>(n);
            if (first == 0) {
                errorText = u"No root element";
            } else {
                At(0).firstChild = first;
                if (At(first).next != 0) {
                    errorText = u"Root element has sibling";
                }
            }
        }
    }
    currentParent = currentElement = currentChild = 0;
    if (!note.empty()) {
        if (!errorText.empty()) {
            note += u", ";
            note += errorText;
        }
        errorText = std::move(note);
    }
}

// Counts (delta 1) or uncounts (-1) an open element's name under every
// name an end tag may give to close it: the whole name and each prefix
// that MatchName accepts (ended by '=', '[' or ']').
void CXmlDoc::CountOpenName(const OpenElement& open, int delta) {
    const char16_t* s = text.data() + open.nameStart;
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < open.nameLength; ++i) {
        if (FollowsMatchedName(s[i])) {
            openNameCounts[h % kNameCountSlots] += static_cast<uint32_t>(delta);
        }
        h = (h ^ s[i]) * 16777619u;
    }
    openNameCounts[h % kNameCountSlots] += static_cast<uint32_t>(delta);
}

// Closes element as unended: it keeps only its start tag, and its children
// follow it as siblings under parent. Their parent links are mended at the
// end of the build (ResolveParents), so that closing a deep run of unended
// elements stays linear. A top-level element keeps its children: a document
// cut off inside its root stays one tree, and its error names the innermost
// unended element rather than a sibling of the root.
void CXmlDoc::CloseUnended(uint32_t element, uint32_t parent, bool topLevel) {
    At(0).flags |= kNotWellFormed;
    Entry& e = At(element);
    e.length = StartTagLength(element);
    SetTagLengths(element, e.length, 0);
    if (e.firstChild == 0 || topLevel) {
        return;
    }
    // The element is its parent's last child: everything opened after it
    // lies inside it.
    const uint32_t first = e.firstChild;
    Entry& firstEntry = At(first);
    const uint32_t last = firstEntry.prev;
    e.next = first;
    firstEntry.prev = element;
    At(At(parent).firstChild).prev = last;
    e.firstChild = 0;
    e.flags |= kChildrenMoved;
    parentsToResolve = true;
}

// A parent always comes before its children in the index, so one pass in
// index order settles every moved child on its nearest ancestor that kept
// its children.
void CXmlDoc::ResolveParents() {
    for (uint32_t i = 1; i < nextFree; ++i) {
        Entry& e = At(i);
        const Entry& p = At(e.parent);
        if (p.flags & kChildrenMoved) {
            e.parent = p.parent;
        }
    }
    for (uint32_t i = 1; i < nextFree; ++i) {
        At(i).flags = 0;
    }
    parentsToResolve = false;
}

std::u16string_view CXmlDoc::OpenName(const OpenElement& open) const {
    return std::u16string_view(text.data() + open.nameStart, open.nameLength);
}

// The parent of the innermost open element.
uint32_t CXmlDoc::OuterOpen(uint32_t startParent) const {
    return openStack.size() > 1 ? openStack[openStack.size() - 2].index : startParent;
}

void CXmlDoc::PopOpen() {
    if (countingNames) {
        CountOpenName(openStack.back(), -1);
    }
    openStack.pop_back();
}

void CXmlDoc::CloseInnermostUnended(uint32_t startParent) {
    const uint32_t element = openStack.back().index;
    const uint32_t parent = OuterOpen(startParent);
    PopOpen();
    CloseUnended(element, parent, parent == startParent);
}

// The position in the open stack of the innermost element the end tag's
// name closes, or the stack's size when none does.
size_t CXmlDoc::FindOpenMatch(std::u16string_view name) {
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

// Appends element e under parent as its last child.
void CXmlDoc::LinkLastChild(uint32_t parent, uint32_t e) {
    Entry& entry = At(e);
    entry.parent = parent;
    entry.firstChild = 0;
    entry.next = 0;
    Entry& p = At(parent);
    if (p.firstChild) {
        Entry& firstChild = At(p.firstChild);
        const uint32_t last = firstChild.prev;
        At(last).next = e;
        entry.prev = last;
        firstChild.prev = e;
    } else {
        p.firstChild = e;
        entry.prev = e;
    }
}

// An end tag closes the innermost open element it names, and closes every
// element opened inside that one as unended; one that names no open element
// is ignored. Returns the new current parent.
uint32_t CXmlDoc::CloseByEndTag(const NodeInfo& node, std::u16string_view name,
                                uint32_t startParent, uint32_t parent) {
    const size_t match = FindOpenMatch(name);
    if (match == openStack.size()) {
        At(0).flags |= kNotWellFormed;
        if (errorText.empty()) {
            std::u16string m = u"No start tag for end tag '";
            m += name;
            m += u"' at offset ";
            AppendNumber(m, node.start);
            errorText = std::move(m);
        }
        return parent;
    }
    if (match + 1 < openStack.size()) {
        if (errorText.empty()) {
            const OpenElement& inner = openStack.back();
            std::u16string m = u"End tag '";
            m += name;
            m += u"' at offset ";
            AppendNumber(m, node.start + 1);
            m += u" does not match start tag '";
            m += OpenName(inner);
            m += u"' at offset ";
            AppendNumber(m, At(inner.index).start);
            errorText = std::move(m);
        }
        while (openStack.size() > match + 1) {
            CloseInnermostUnended(startParent);
        }
    }
    const uint32_t closed = openStack.back().index;
    const uint32_t outer = OuterOpen(startParent);
    PopOpen();
    Entry& entry = At(closed);
    entry.length = static_cast<uint32_t>(node.start + node.length - entry.start);
    SetTagLengths(closed, StartTagLength(closed), node.length);
    return outer;
}

// The single pass that builds the index from the cursor's offset on.
// Text between tags is skipped in one step to the next '<' (text and
// whitespace nodes never matter to the tree). Returns the first element
// created, or 0.
uint32_t CXmlDoc::BuildIndex(uint32_t startParent, ScanCursor& cursor) {
    errorText.clear();
    openStack.clear();
    countingNames = false;
    parentsToResolve = false;
    const char16_t* t = cursor.text.data();
    const size_t n = cursor.text.size();
    uint32_t parent = startParent;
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
                const uint32_t e = NewEntry();
                if (e == 0) {
                    At(0).flags |= kNotWellFormed;
                    Record(kOutOfMemory);
                    break;
                }
                Entry& entry = At(e);
                entry.start = static_cast<uint32_t>(node.start);
                entry.length = static_cast<uint32_t>(node.length);
                entry.flags = 0;
                SetTagLengths(e, node.length, 0);
                LinkLastChild(parent, e);
                if (first == 0) {
                    first = e;
                }
                if (!node.empty) {
                    openStack.push_back({e, static_cast<uint32_t>(node.nameStart),
                                         static_cast<uint32_t>(node.nameLength)});
                    if (countingNames) {
                        CountOpenName(openStack.back(), 1);
                    }
                    parent = e;
                }
            } else if (node.kind == NodeKind::EndTag) {
                const std::u16string_view name(t + cursor.nameStart,
                                               cursor.nameEnd + 1 - cursor.nameStart);
                parent = CloseByEndTag(node, name, startParent, parent);
            } else if (node.kind == NodeKind::Bad) {
                At(0).flags |= kNotWellFormed;
                Record(std::move(node.message));
            }
        }
    } catch (const std::bad_alloc&) {
        At(0).flags |= kNotWellFormed;
        Record(kOutOfMemory);
    }

    if (!openStack.empty()) {
        const OpenElement& inner = openStack.back();
        if (errorText.empty()) {
            std::u16string m = u"Element '";
            m += OpenName(inner);
            m += u"' at offset ";
            AppendNumber(m, At(inner.index).start);
            m += u" not ended";
            errorText = std::move(m);
        }
        countingNames = false;
        while (!openStack.empty()) {
            CloseInnermostUnended(startParent);
        }
    }
    if (parentsToResolve) {
        ResolveParents();
    }
    cursor.offset = n;
    return first;
}

// ---------------------------------------------------------------------------
// Scanning

void CXmlDoc::ScanNode(ScanCursor& cursor, NodeInfo& node) {
    const char16_t* t = cursor.text.data();
    const size_t n = cursor.text.size();
    const size_t p = cursor.offset;
    node.start = p;
    node.empty = false;
    node.nameStart = 0;
    node.nameLength = 0;
    node.message.clear();
    if (p >= n) {
        node.kind = NodeKind::EndOfDocument;
        node.length = 0;
        return;
    }
    if (t[p] == '<') {
        ScanMarkup(cursor, node);
        return;
    }
    size_t q = p + 1;
    if (IsSpace(t[p])) {
        while (q < n && IsSpace(t[q])) {
            ++q;
        }
        if (q >= n || t[q] == '<') {
            node.kind = NodeKind::Whitespace;
            cursor.offset = q;
            node.length = q - p;
            return;
        }
        ++q;  // the first other code unit makes it text
    }
    node.kind = NodeKind::Text;
    while (q < n) {
        const char16_t c = t[q];
        if (c == '<') {
            break;
        }
        ++q;
        if (c == '>') {
            break;
        }
    }
    cursor.offset = q;
    node.length = q - p;
}

bool CXmlDoc::MatchName(std::u16string_view range, std::u16string_view name) {
    const size_t length = range.size();
    if (name.size() < length || name.compare(0, length, range) != 0) {
        return false;
    }
    return name.size() == length || FollowsMatchedName(name[length]);
}

bool CXmlDoc::CheckStructure() const {
    if (nextFree == 0) {
        return false;
    }
    const Entry& doc = At(0);
    return !(doc.flags & kNotWellFormed) && doc.firstChild != 0 && At(doc.firstChild).next == 0;
}

const std::u16string& CXmlDoc::ErrorText() const {
    return errorText;
}

const std::u16string& CXmlDoc::Text() const {
    return text;
}

uint32_t CXmlDoc::ElementCount() const {
    return nextFree ? nextFree - 1 : 0;
}

bool CXmlDoc::GetElement(uint32_t element, ElementInfo& info) const {
    if (!Valid(element)) {
        return false;
    }
    const Entry& e = At(element);
    info.start = e.start;
    info.length = e.length;
    info.startTagLength = StartTagLength(element);
    info.endTagLength = EndTagLength(element);
    info.parent = e.parent;
    info.firstChild = e.firstChild;
    info.nextSibling = e.next;
    info.previousSibling = e.prev;
    return true;
}

// ---------------------------------------------------------------------------
// Navigation

void CXmlDoc::SetCursor(uint32_t parent, uint32_t current, uint32_t child) {
    currentParent = parent;
    currentElement = current;
    currentChild = child;
}

uint32_t CXmlDoc::CurrentParent() const {
    return currentParent;
}

uint32_t CXmlDoc::CurrentElement() const {
    return currentElement;
}

uint32_t CXmlDoc::CurrentChild() const {
    return currentChild;
}

std::u16string_view CXmlDoc::ReadTagName(uint32_t element) const {
    if (!Valid(element) || element == 0) {
        return {};
    }
    const char16_t* t = text.data();
    const size_t n = text.size();
    size_t p = static_cast<size_t>(At(element).start) + 1;
    while (p < n && IsSpace(t[p])) {
        ++p;
    }
    size_t q = p;
    for (; q < n; ++q) {
        const char16_t c = t[q];
        if (IsSpace(c) || c == '<' || c == '>' || c == '=' || c == '\\' || c == '/' || c == '?' ||
            c == '!') {
            break;
        }
    }
    return std::u16string_view(t + p, q - p);
}

uint32_t CXmlDoc::SiblingSearch(uint32_t parent, uint32_t after, std::u16string_view name) const {
    if (!Valid(parent)) {
        return 0;
    }
    uint32_t e;
    if (after == 0) {
        e = At(parent).firstChild;
    } else {
        if (!Valid(after)) {
            return 0;
        }
        e = At(after).next;
    }
    for (; e != 0; e = At(e).next) {
        if (name.empty() || MatchName(ReadTagName(e), name)) {
            return e;
        }
    }
    return 0;
}

bool CXmlDoc::SeekElement(std::u16string_view name) {
    const uint32_t found = SiblingSearch(currentParent, currentElement, name);
    if (found == 0) {
        return false;
    }
    currentElement = found;
    currentChild = 0;
    return true;
}

bool CXmlDoc::SeekChild(std::u16string_view name) {
    if (currentElement == 0) {
        SeekElement();
    }
    const uint32_t found = SiblingSearch(currentElement, currentChild, name);
    if (found == 0) {
        return false;
    }
    currentChild = found;
    currentElement = At(found).parent;
    currentParent = At(currentElement).parent;
    return true;
}

bool CXmlDoc::Descend() {
    if (currentElement == 0) {
        return false;
    }
    currentParent = currentElement;
    currentElement = currentChild;
    currentChild = 0;
    return true;
}

bool CXmlDoc::Ascend() {
    if (currentParent == 0 || !Valid(currentParent)) {
        return false;
    }
    currentChild = currentElement;
    currentElement = currentParent;
    currentParent = At(currentElement).parent;
    return true;
}

// ---------------------------------------------------------------------------
// Text extraction

std::u16string CXmlDoc::ElementText(uint32_t element) const {
    if (!Valid(element)) {
        return {};
    }
    const Entry& e = At(element);
    const uint32_t startTag = StartTagLength(element);
    if (e.firstChild != 0 || e.length == startTag) {
        return {};
    }
    const size_t n = text.size();
    const size_t from = std::min<size_t>(size_t{e.start} + startTag, n);
    const size_t endTag = EndTagLength(element);
    size_t to = size_t{e.start} + e.length;
    to = to >= endTag ? to - endTag : 0;
    to = std::min(to, n);
    if (from >= to) {
        return {};
    }
    const char16_t* t = text.data();
    if (std::u16string_view(t + from, to - from).find(u'<') == std::u16string_view::npos) {
        return DecodeEntities(t + from, to - from);
    }
    std::u16string result;
    ScanCursor cursor;
    cursor.text = text;
    cursor.offset = from;
    NodeInfo node;
    while (cursor.offset < to) {
        ScanNode(cursor, node);
        if (node.kind == NodeKind::EndOfDocument) {
            break;
        }
        if (node.kind == NodeKind::Text) {
            const size_t len = std::min(node.length, to - node.start);
            result += DecodeEntities(t + node.start, len);
        } else if (node.kind == NodeKind::CData) {
            if (node.length >= 12) {
                const size_t innerStart = node.start + 9;
                const size_t innerEnd = std::min(node.start + node.length - 3, n);
                if (innerStart < innerEnd) {
                    result.append(t + innerStart, innerEnd - innerStart);
                }
            }
        }
    }
    return result;
}

namespace {

int DigitValue(char16_t c, int base) {
    int v;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'z') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'Z') {
        v = c - 'A' + 10;
    } else {
        return -1;
    }
    return v < base ? v : -1;
}

// Reads a number the way the C library's wcstol does: leading white space,
// a sign, for base 16 an optional "0x", then digits up to the first other
// code unit.
long ReadNumber(const char16_t* s, size_t count, int base) {
    size_t i = 0;
    while (i < count && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < count && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (base == 16 && i + 2 < count && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        DigitValue(s[i + 2], 16) >= 0) {
        i += 2;
    }
    long value = 0;
    for (; i < count; ++i) {
        const int d = DigitValue(s[i], base);
        if (d < 0) {
            break;
        }
        value = value * base + d;
    }
    return negative ? -value : value;
}

}  // namespace

// A reference is "&#" (decimal) or "&#x" (hexadecimal) with a number read
// as the C library's wcstol reads it and ';' within 8 code units, or "&",
// a name and ';'. The text of a reference that names no character stays as
// written, '&' included.
std::u16string CXmlDoc::DecodeEntities(const char16_t* text, size_t count) {
    std::u16string out;
    out.reserve(count);
    size_t i = 0;
    while (i < count) {
        const std::u16string_view rest(text + i, count - i);
        const size_t amp = rest.find(u'&');
        if (amp == std::u16string_view::npos) {
            out.append(rest);
            break;
        }
        out.append(rest.substr(0, amp));
        i += amp;
        // text[i] is '&'
        if (i + 1 < count && text[i + 1] == '#') {
            size_t digits = i + 2;
            int base = 10;
            if (digits < count && text[digits] == 'x') {
                base = 16;
                ++digits;
            }
            const size_t reach = std::min(count, digits + 8);
            size_t semi = digits;
            while (semi < reach && text[semi] != ';') {
                ++semi;
            }
            if (semi < reach) {
                const long value = ReadNumber(text + digits, semi - digits, base);
                if (IsCharacterValue(value)) {
                    AppendCodePoint(out, static_cast<char32_t>(value));
                    i = semi + 1;
                    continue;
                }
            }
        } else {
            const size_t reach = std::min(count, i + 2 + kLongestEntityName);
            size_t semi = i + 1;
            while (semi < reach && text[semi] != ';') {
                ++semi;
            }
            if (semi < reach) {
                const char16_t c =
                    HtmlEntityCharacter(std::u16string_view(text + i + 1, semi - i - 1));
                if (c != 0) {
                    out.push_back(c);
                    i = semi + 1;
                    continue;
                }
            }
        }
        out.push_back(u'&');
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Loading

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The encoding named by the XML declaration at the start of head, or ""
// when there is none. Only a name of the declaration's grammar (a letter,
// then letters, digits, '.', '_' and '-') counts.
std::string DeclaredEncoding(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        head.remove_prefix(3);
    }
    if (head.substr(0, 5) != "<?xml" || head.size() < 6 ||
        !(head[5] == ' ' || head[5] == '\t' || head[5] == '\n' || head[5] == '\r')) {
        return {};
    }
    const size_t end = head.find("?>");
    if (end == std::string_view::npos) {
        return {};
    }
    std::string_view decl = head.substr(0, end);
    const size_t key = decl.find("encoding");
    if (key == std::string_view::npos) {
        return {};
    }
    size_t i = key + 8;
    auto skipSpace = [&]() {
        while (i < decl.size() &&
               (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\n' || decl[i] == '\r')) {
            ++i;
        }
    };
    skipSpace();
    if (i >= decl.size() || decl[i] != '=') {
        return {};
    }
    ++i;
    skipSpace();
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) {
        return {};
    }
    const char quote = decl[i++];
    const size_t close = decl.find(quote, i);
    if (close == std::string_view::npos || close == i || close - i > 64) {
        return {};
    }
    std::string_view name = decl.substr(i, close - i);
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!isLetter(name[0])) {
        return {};
    }
    for (char c : name) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') {
            return {};
        }
    }
    return std::string(name);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Reads the whole open file into text through decoder, in chunks through
// the reused read buffer. Returns the number of bytes read; head receives
// the first bytes of the file. Stops early when the decoder stops at an
// invalid sequence.
static uint64_t ReadThrough(std::FILE* f, CTextDecoder& decoder, bool stopOnInvalid,
                            std::vector<char>& buffer, std::u16string& text, std::string* head) {
    if (buffer.size() < kReadChunk) {
        buffer.resize(kReadChunk);
    }
    char* data = buffer.data();
    uint64_t total = 0;
    size_t have = 0;  // bytes held back from the previous chunk
    for (;;) {
        const size_t want = buffer.size() - have;
        const size_t got = std::fread(data + have, 1, want, f);
        if (head && total == 0) {
            head->assign(data, std::min<size_t>(got, 1024));
        }
        total += got;
        have += got;
        const bool last = got < want;
        const size_t used = decoder.Decode(data, have, last, text);
        if (stopOnInvalid && !decoder.Valid()) {
            break;
        }
        std::memmove(data, data + used, have - used);
        have -= used;
        if (last) {
            break;
        }
    }
    return total;
}

namespace {

// The name iconv knows for a legacy encoding: GB2312 and GBK are read as
// their superset GB18030.
std::string LegacyEncodingName(std::string encoding) {
    if (EqualsNoCase(encoding, "gb2312") || EqualsNoCase(encoding, "gbk")) {
        return "GB18030";
    }
    return encoding;
}

// The charset named by an HTTP answer, when it is a name iconv may know.
std::string CharsetName(std::string_view hint) {
    while (!hint.empty() && (hint.front() == ' ' || hint.front() == '"')) {
        hint.remove_prefix(1);
    }
    while (!hint.empty() && (hint.back() == ' ' || hint.back() == '"')) {
        hint.remove_suffix(1);
    }
    if (hint.empty() || hint.size() > 64) {
        return {};
    }
    for (char c : hint) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == ':';
        if (!ok) {
            return {};
        }
    }
    return std::string(hint);
}

// An open file with its size; null when it cannot be read as a file.
std::unique_ptr<std::FILE, FileCloser> OpenForReading(const std::u16string& path, uint64_t& size) {
    const std::filesystem::path filePath = ToPath(path);
    std::error_code error;
    if (std::filesystem::is_directory(filePath, error)) {
        return nullptr;  // opens, but cannot be read as a file
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filePath.c_str(), "rb"));
    if (!file) {
        return nullptr;
    }
    std::FILE* f = file.get();
    std::setvbuf(f, nullptr, _IONBF, 0);  // chunks go straight into the read buffer
    size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long end = std::ftell(f);
        size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    std::rewind(f);
    return file;
}

// The first bytes of the file, where an XML declaration stands.
std::string ReadHead(std::FILE* f) {
    char head[1024];
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::rewind(f);
    return std::string(head, got);
}

}  // namespace

bool CXmlDoc::LoadFromFile(const std::u16string& path, std::string_view charsetHint) {
    uint64_t size = 0;
    std::unique_ptr<std::FILE, FileCloser> file = OpenForReading(path, size);
    if (!file) {
        return false;
    }
    std::FILE* f = file.get();

    auto setNote = [&](uint64_t bytes) {
        std::u16string note;
        AppendNumber(note, bytes);
        note += u" bytes to ";
        AppendNumber(note, text.size());
        note += u" wide chars";
        errorText = std::move(note);
    };
    try {
        // First reading: UTF-8, kept only when every byte is valid UTF-8 and
        // the document is well formed.
        text.clear();
        text.reserve(size);  // code units never outnumber bytes in either reading
        std::string head;
        CTextDecoder decoder;
        decoder.Open("UTF-8", CTextDecoder::Invalid::Stop);
        const uint64_t bytes = ReadThrough(f, decoder, true, readBuffer, text, &head);
        if (decoder.Valid()) {
            setNote(bytes);
            Parse();
            if (CheckStructure()) {
                return true;
            }
        }
        // Second reading: the encoding the declaration names when iconv
        // knows it, else the one the HTTP answer named, else the legacy code
        // page GB18030 (a superset of GBK and GB2312, which are read as
        // GB18030).
        std::string encoding = DeclaredEncoding(head);
        if (encoding.empty()) {
            encoding = CharsetName(charsetHint);
        }
        encoding = LegacyEncodingName(encoding);
        CTextDecoder legacy;
        if (encoding.empty() || !legacy.Open(encoding, CTextDecoder::Invalid::Replace)) {
            if (!legacy.Open("GB18030", CTextDecoder::Invalid::Replace)) {
                legacy.Open("UTF-8", CTextDecoder::Invalid::Replace);
            }
        }
        std::rewind(f);
        text.clear();
        const uint64_t legacyBytes = ReadThrough(f, legacy, false, readBuffer, text, nullptr);
        setNote(legacyBytes);
        Parse();
    } catch (const std::exception&) {  // no memory for the text
        text = std::u16string();
        errorText = u"Not enough memory for the document";
        Parse();
    }
    return CheckStructure();
}

bool CXmlDoc::LoadValidReading(const std::u16string& path, std::string_view charsetHint) {
    uint64_t size = 0;
    std::unique_ptr<std::FILE, FileCloser> file = OpenForReading(path, size);
    bool valid = false;
    try {
        text.clear();
        if (file) {
            std::FILE* f = file.get();
            std::string encoding = DeclaredEncoding(ReadHead(f));
            if (encoding.empty()) {
                encoding = CharsetName(charsetHint);
            }
            encoding = LegacyEncodingName(encoding.empty() ? std::string("UTF-8") : encoding);
            CTextDecoder decoder;
            if (decoder.Open(encoding, CTextDecoder::Invalid::Stop)) {
                text.reserve(size);
                ReadThrough(f, decoder, true, readBuffer, text, nullptr);
                valid = decoder.Valid();
            }
        }
        if (!valid) {
            text.clear();
        }
    } catch (const std::exception&) {  // no memory for the text
        text = std::u16string();
        valid = false;
    }
    errorText.clear();
    Parse();
    return valid;
}

}  // namespace vantrel
