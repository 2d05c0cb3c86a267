#pragma once
// The element index of a parsed document: one entry per element, numbered in
// the order of the start tags, entry 0 standing for the document itself.
// An entry holds offsets into the text and the links to its relatives; names
// and contents are read back from the text.
//
// Entries live in blocks of up to 65,536, so that growing the index never
// moves more than one block and a large document needs no single huge
// allocation. Between parses the blocks are kept for the next document.
//
// The accessors are defined in this header: the builder's loop and the
// readers of a document call them for every element.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vantrel {

class CXmlIndex {
public:
    // One element. Offsets and lengths are in code units of the text.
    struct Entry {
        uint32_t start;       // offset of the start tag's '<'
        uint32_t length;      // start tag to end of end tag; the start tag alone when unended
        uint32_t tagLengths;  // start tag in bits 0-21, end tag in bits 22-31 (SetTagLengths)
        uint32_t flags;       // the builder's marks, all 0 once it is done
        uint32_t parent;
        uint32_t firstChild;
        uint32_t next;
        uint32_t prev;  // the first child's names the parent's last child
    };

    CXmlIndex() = default;
    CXmlIndex(const CXmlIndex&) = delete;
    CXmlIndex& operator=(const CXmlIndex&) = delete;

    // Empties the index for a new document, keeping its blocks, makes room
    // for about presize entries where memory allows, and adds entry 0 (all
    // zero). False when not even entry 0 can be had: the index is then
    // empty and every query of it fails.
    bool Restart(uint32_t presize);

    // Entries in use: 1 + the number of elements, or 0 for an empty index.
    uint32_t Size() const { return nextFree; }
    bool Valid(uint32_t index) const { return index < nextFree; }
    // The entry of a valid index (unchecked).
    Entry& At(uint32_t index) { return blocks[index >> kBlockBits][index & kBlockMask]; }
    const Entry& At(uint32_t index) const {
        return blocks[index >> kBlockBits][index & kBlockMask];
    }
    // Hands out the next free index, its entry not yet set; 0 when the
    // index cannot grow (no memory, or the test limit).
    uint32_t NewEntry() {
        if (nextFree == capacity && !Grow(0)) {
            return 0;
        }
        return nextFree++;
    }

    // The tag lengths of a valid index. The tag-length word has 22 bits for
    // the start tag and 10 for the end tag; a longer tag keeps the field's
    // highest value and its true length beside the blocks, so no length
    // spills into another field.
    uint32_t StartTagLength(uint32_t index) const {
        const uint32_t v = At(index).tagLengths & kStartTagMax;
        return v == kStartTagMax ? LongTagLength(longStartTags, index, v) : v;
    }
    uint32_t EndTagLength(uint32_t index) const {
        const uint32_t v = At(index).tagLengths >> kEndTagShift;
        return v == kEndTagMax ? LongTagLength(longEndTags, index, v) : v;
    }
    void SetTagLengths(uint32_t index, size_t startTag, size_t endTag) {
        if (startTag >= kStartTagMax || endTag >= kEndTagMax) {
            SetLongTagLengths(index, startTag, endTag);
            return;
        }
        At(index).tagLengths =
            static_cast<uint32_t>(startTag) | (static_cast<uint32_t>(endTag) << kEndTagShift);
    }

    // Tests lower this to make growth fail as when memory runs out; the
    // default is no limit. Applies to every index.
    static void SetLimitForTest(uint32_t maxEntries);

private:
    static constexpr uint32_t kBlockBits = 16;
    static constexpr uint32_t kBlockSize = 1u << kBlockBits;
    static constexpr uint32_t kBlockMask = kBlockSize - 1;
    static constexpr uint32_t kEndTagShift = 22;
    static constexpr uint32_t kStartTagMax = (1u << kEndTagShift) - 1;
    static constexpr uint32_t kEndTagMax = (1u << (32 - kEndTagShift)) - 1;
    using LongTags = std::unordered_map<uint32_t, uint32_t>;

    bool Grow(uint32_t requested);
    void ResizeBlock(uint32_t block, uint32_t held, uint64_t size);
    static uint32_t LongTagLength(const LongTags& tags, uint32_t index, uint32_t field);
    void SetLongTagLengths(uint32_t index, size_t startTag, size_t endTag);

    // Blocks of 65,536 entries, the last one possibly smaller; entries
    // beyond nextFree are not initialised.
    std::vector<std::unique_ptr<Entry[]>> blocks;
    uint32_t capacity = 0;  // entries the blocks provide
    uint32_t nextFree = 0;  // entries in use
    // Tag lengths that do not fit their fields, by element index.
    LongTags longStartTags;
    LongTags longEndTags;
};

}  // namespace vantrel
