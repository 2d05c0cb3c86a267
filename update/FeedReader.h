#pragma once
// Reading a downloaded feed file: which format it is (RSS 0.9x/2.0, RSS 1.0,
// Atom, JSON Feed), its title and its items, each format mapped onto the same
// news items so that nothing after this step knows where an item came from.
// A damaged document gives what can be read of it; a document that is no feed
// is told apart from one that cannot be read at all.
#include <string>
#include <vector>

#include "update/CNewsItem.h"

namespace vantrel {

enum class FeedFormat { None, Rss, Rdf, Atom, Json };

// "rss", "rdf", "atom", "json"; "" for None.
const char* FeedFormatName(FeedFormat format);

enum class FeedOutcome {
    Read,            // a feed, read whole
    ReadWithDamage,  // a damaged feed: its title or some complete items were read
    NotAFeed,        // an HTML page, an image, an empty answer, JSON that is no feed, ...
    Unreadable,      // not well formed, and nothing could be read from it
};

// Where a feed file came from: the address its relative addresses are
// resolved against (the feed's address, after redirects; empty: none) and the
// charset its HTTP answer named (empty: none).
struct CFeedSource {
    std::u16string url;
    std::string charset;
};

struct CFeedDocument {
    FeedOutcome outcome = FeedOutcome::Unreadable;
    FeedFormat format = FeedFormat::None;
    std::u16string title;
    std::vector<CNewsItem> items;  // in document order
    // ReadWithDamage: the first problem met, as the parser words it.
    std::u16string damage;
    // Unreadable: the parser's error text (with its load note).
    std::u16string errorText;
    // NotAFeed: what the document is instead, for diagnostics ("HTML page",
    // "empty document", ...).
    std::string notAFeedReason;
    // NotAFeed because the document is a web page: its feeds may be found
    // with FindFeedLinks.
    bool webPage = false;
};

// Reads the feed file at path. Items carry storeName; their links and the
// addresses inside their descriptions are absolute when source.url is set.
CFeedDocument ReadFeedFile(const std::u16string& path, const CFeedSource& source,
                           const std::u16string& storeName);

}  // namespace vantrel
