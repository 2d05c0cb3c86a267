#pragma once
// Searching the items of the mounted volume (the index of SearchIndex.h), and
// indexing in the background the items stored before the volume had it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CSqliteDb.h"
#include "update/CNewsItem.h"

namespace vantrel {

// The most results one search gives (the newest).
inline constexpr size_t kSearchLimit = 1000;

enum class SearchOutcome {
    Done,     // out holds the matches (maybe none)
    Nothing,  // the text asks for nothing (empty or white space)
    Failed,   // the volume could not be read
};

// The items whose title or description (as text) matches text, newest first,
// at most limit of them: words match by prefix whatever their case, two or
// more CJK characters anywhere inside the text; a single CJK character (or a
// text without letters) is looked for in titles only, by a scan. stores
// names the databases searched; empty: every database but the favourites.
// Each result carries its storeName and recordId, its title, link, date and
// read state (not its description), as the item list reads items.
SearchOutcome SearchItems(std::u16string_view text, const std::vector<std::u16string>& stores,
                          size_t limit, std::vector<CNewsItem>& out);

// How many records wait for their text to enter the index; 0 when every
// record is indexed, -1 when the volume cannot be read.
int64_t SearchBacklog();

// Indexes up to batch records of the backlog, newest ids first, in one
// transaction, replacing what the index held for them. Returns the backlog
// left (SearchBacklog), -1 on failure (the batch is dropped and can be tried
// again).
int64_t IndexSearchBacklog(size_t batch);

// Indexes the whole backlog, oldest ids first, in transactions of up to
// batch records on one connection: for runs that wait for all of it, where
// the order does not matter and the queue need not hold the records a
// batch cannot take. Returns false when the volume could not be read or
// written (what was committed stays indexed).
bool IndexWholeSearchBacklog(size_t batch);

// IndexWholeSearchBacklog a batch at a time, on one connection made at the
// first step: for a run that indexes between other work.
class CSearchIndexer {
public:
    explicit CSearchIndexer(size_t batch) : batch(batch) {}
    // Indexes one batch, oldest ids first; returns the backlog left (more
    // than 0: maybe more to do), -1 on failure.
    int64_t Step();
    // Steps until nothing is left; false when a step failed (what was
    // committed stays indexed).
    bool Finish();
    // Copies the write-ahead log into the volume as far as no reader holds
    // it back (a passive checkpoint), so that the last connection's close
    // has little left to copy. False on failure; nothing is lost by one.
    bool Checkpoint();

private:
    size_t batch;
    CSqliteDb db;
    bool connected = false;
};

// The batch of the tool's runs that index a whole backlog. A batch holds its
// records' text in memory and the index's pending terms until it commits:
// 2,000 records of a first update raised vantrel-cli's peak by 3.5 MB, 200
// by 0.5 MB, 100 by 0.2 MB, at no cost in time measured.
constexpr size_t kToolIndexBatch = 100;

}  // namespace vantrel
