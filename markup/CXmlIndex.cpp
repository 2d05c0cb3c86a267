#include "markup/CXmlIndex.h"

#include <algorithm>
#include <new>

namespace vantrel {

namespace {

uint32_t indexLimit = UINT32_MAX;

}  // namespace

void CXmlIndex::SetLimitForTest(uint32_t maxEntries) {
    indexLimit = maxEntries;
}

bool CXmlIndex::Restart(uint32_t presize) {
    longStartTags.clear();
    longEndTags.clear();
    nextFree = 0;
    Grow(presize);
    if (capacity == 0 && !Grow(1)) {
        return false;
    }
    nextFree = 1;
    At(0) = Entry{};
    return true;
}

// Grows the index to requested entries (0: half as much again as is used),
// adding at most one block per call so that growth never moves more than
// one block. False when memory for a block or the block table cannot be
// had; the index is then as it was.
bool CXmlIndex::Grow(uint32_t requested) {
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
    try {
        if (last >= blocks.size()) {
            blocks.resize(last + 1);
        }
        const uint32_t inB = capacity - b * kBlockSize;  // entries block b holds
        if (last > b && inB < kBlockSize) {
            ResizeBlock(b, inB, kBlockSize);
        }
        const uint32_t inLast = last == b ? inB : 0;
        ResizeBlock(last, inLast, newCapacity - uint64_t{last} * kBlockSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    capacity = static_cast<uint32_t>(newCapacity);
    return true;
}

// Replaces block (holding held entries) by one of size entries, keeping
// the entries in use.
void CXmlIndex::ResizeBlock(uint32_t block, uint32_t held, uint64_t size) {
    // No zeroing: the pages of a large block are only touched as entries
    // are handed out.
    auto resized = std::make_unique_for_overwrite<Entry[]>(size);
    const uint64_t first = uint64_t{block} << kBlockBits;
    const uint64_t inUse = nextFree > first ? std::min<uint64_t>(nextFree - first, held) : 0;
    std::copy_n(blocks[block].get(), inUse, resized.get());
    blocks[block] = std::move(resized);
}

uint32_t CXmlIndex::LongTagLength(const LongTags& tags, uint32_t index, uint32_t field) {
    auto it = tags.find(index);
    return it == tags.end() ? field : it->second;
}

void CXmlIndex::SetLongTagLengths(uint32_t index, size_t startTag, size_t endTag) {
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
    At(index).tagLengths = s | (e << kEndTagShift);
}

}  // namespace vantrel
