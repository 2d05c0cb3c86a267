#pragma once
// What a Google Reader API server answers, as plain values. Text is UTF-8 as
// the server sent it (HTML stays HTML); times are UTC.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sync/ReaderIds.h"

namespace vantrel {

enum class ReaderStatus {
    Ok,
    Unauthorized,   // 401 (403 for the login): wrong password, or the sign-in token is no longer
                    // good
    ServerError,    // any other status from 300 up, or the server said no in its answer
    NetworkFailed,  // no answer: no route, refused, timed out, broken off, certificate refused
    BadAnswer,      // an answer that is not what the API gives (not JSON, fields missing)
    Refused,        // not sent at all: the address is not one the client talks to (ReaderAddress.h)
    Stopped,        // the stop flag was raised
};

// The outcome of one operation and, when Ok, its value.
template <typename T>
struct CReaderReply {
    ReaderStatus status = ReaderStatus::Ok;
    long httpStatus = 0;  // the status of the last answer; 0 without one
    // Empty when Ok; else one line for the user and the logs: what failed
    // and why. Never holds the password or a token.
    std::string errorText;
    T value{};
    bool Ok() const { return status == ReaderStatus::Ok; }
};
// An operation that brings nothing back.
using CReaderResult = CReaderReply<std::monostate>;

struct CReaderUser {
    std::string userId;
    std::string userName;
    std::string userEmail;  // empty when the server keeps it to itself
};

struct CReaderSubscription {
    std::string id;  // the feed's stream id, "feed/..." (the server's choice of what follows)
    std::string title;
    std::string url;                  // the feed's address
    std::string htmlUrl;              // the web site's address; may be empty
    std::string iconUrl;              // may be empty
    std::vector<std::string> labels;  // label (folder) names, in the server's order
};

struct CReaderTag {
    std::string id;     // "user/-/label/News", "user/-/state/com.google/starred", ...
    std::string label;  // the label name for label ids; empty for the others
    std::string type;   // "folder", "tag" or empty, as the server says (not every server does)
};

struct CReaderItem {
    std::string id;  // CanonicalItemId of the server's id
    std::string title;
    std::string link;     // the canonical link, else the first alternate one; may be empty
    std::string content;  // HTML: the full content when given, else the summary
    std::string author;
    std::string feedId;  // the item's feed, "feed/..." (origin.streamId)
    std::string feedTitle;
    std::string feedHtmlUrl;
    int64_t published = 0;     // seconds since 1970; 0 when the server gave none
    int64_t updated = 0;       // seconds since 1970; 0 when the server gave none
    int64_t receivedUsec = 0;  // when the server took the item in (timestampUsec,
                               // else crawlTimeMsec); microseconds since 1970; 0: not given
    bool read = false;
    bool starred = false;
    std::vector<std::string> labels;  // label names among the item's categories
};

// One page of a stream. continuation is empty on the last page.
struct CReaderItemPage {
    std::vector<CReaderItem> items;
    std::string continuation;
    // Items left out because they had no id; a server fault to report, not
    // a reason to lose the rest of the page.
    int skipped = 0;
};

struct CReaderIdPage {
    std::vector<std::string> ids;  // CanonicalItemId of each id
    std::string continuation;
};

// Which items a stream read asks for.
struct CStreamQuery {
    std::string streamId = std::string(kReadingList);  // a feed, label or state stream
    int count = 100;                                   // n: the most items on one page; at least 1
    std::string excludeTarget;  // xt: leave out items in this stream (kReadState: unread only)
    std::string includeTarget;  // it: only items in this stream (kStarredState: starred only)
    // ot and nt: only items the server took in from oldestTime on, and up to
    // newestTime; seconds since 1970, 0 for no bound.
    int64_t oldestTime = 0;
    int64_t newestTime = 0;
    bool oldestFirst = false;  // r=o: the oldest items first (the default is newest first)
    std::string continuation;  // c: the previous page's continuation
};

struct CQuickAddResult {
    std::string streamId;  // the new subscription's id
    std::string title;     // the feed's title as the server read it; may be empty
    std::string query;     // the address the server subscribed to
};

}  // namespace vantrel
