/*
 * Turns the bodies of server answers into plain values. The JSON parsers begin with ParseObject
 * and read members through Text, Number and the member helpers, which give an empty value, 0 or
 * null for what is missing or of the wrong kind. So one odd field costs just that field, while a
 * missing list fails the whole answer with a line in problem. Item ids pass through
 * CanonicalItemId in item pages and id pages alike, so the two can be matched.
 */
#include "sync/ReaderJson.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace vantrel {

namespace {

using Json = nlohmann::json;

// The answer as a JSON object; nullopt (and problem) for anything else.
std::optional<Json> ParseObject(std::string_view body, std::string& problem) {
    // The last argument turns exceptions off: text that is not JSON yields a discarded value,
    // tested next, instead of a throw.
    Json doc = Json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded()) {
        problem = "the answer is not JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        problem = "the answer is not a JSON object";
        return std::nullopt;
    }
    return doc;
}

// The member key of object as an array; null when it is missing or no array.
const Json* ArrayMember(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    // The pointer goes into the parsed document, so it is good only while that document lives
    // unchanged; the parsers keep doc in a local until they have copied what they need.
    auto found = object.find(key);
    return found != object.end() && found->is_array() ? &*found : nullptr;
}

const Json* ObjectMember(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto found = object.find(key);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

// A string member as it is, an integer member in decimal; empty otherwise
// (missing, null, another kind).
std::string Text(const Json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    auto found = object.find(key);
    if (found == object.end()) {
        return {};
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    // Asked before is_number_integer, which is also true for unsigned numbers: an id above 2^63 -
    // 1 read as int64_t would come out negative.
    if (found->is_number_unsigned()) {
        return std::to_string(found->get<uint64_t>());
    }
    if (found->is_number_integer()) {
        return std::to_string(found->get<int64_t>());
    }
    return {};
}

// A number member, or a string member that holds a decimal integer; 0 for
// anything else, and for values outside 64 bits.
int64_t Number(const Json& object, const char* key) {
    if (!object.is_object()) {
        return 0;
    }
    auto found = object.find(key);
    if (found == object.end()) {
        return 0;
    }
    // In the time fields 0 stands for "not given", so an unsigned value past 2^63 - 1 counts as
    // missing rather than wrapping to a negative time.
    if (found->is_number_unsigned()) {
        uint64_t value = found->get<uint64_t>();
        return value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? static_cast<int64_t>(value)
                   : 0;
    }
    if (found->is_number_integer()) {
        return found->get<int64_t>();
    }
    if (found->is_number_float()) {
        double value = found->get<double>();
        // 2^63 as a double; anything from there on does not fit.
        constexpr double kLimit = 9223372036854775808.0;
        // Converting a double outside the range of int64_t is undefined, hence the bounds and the
        // test for NaN and infinity. A fraction is cut off: 1.9 gives 1.
        return std::isfinite(value) && value > -kLimit && value < kLimit
                   ? static_cast<int64_t>(value)
                   : 0;
    }
    if (found->is_string()) {
        const auto& text = found->get_ref<const std::string&>();
        int64_t value = 0;
        // The whole text must be the number: "12ab" stops early, an empty text or a leading space
        // is an error, and so is a number too large; each gives 0.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() ? value : 0;
    }
    return 0;
}

// The href of the first entry of a list of links ("canonical", "alternate").
std::string FirstHref(const Json& object, const char* key) {
    const Json* links = ArrayMember(object, key);
    if (!links) {
        return {};
    }
    for (const Json& link : *links) {
        std::string href = Text(link, "href");
        if (!href.empty()) {
            return href;
        }
    }
    return {};
}

// Does not fail: an entry that is no object gives an item of empty fields, and ParseItemPage then
// decides by the id whether to keep it.
CReaderItem ReadItem(const Json& entry) {
    CReaderItem item;
    item.id = CanonicalItemId(Text(entry, "id"));
    item.title = Text(entry, "title");
    item.author = Text(entry, "author");
    item.link = FirstHref(entry, "canonical");
    if (item.link.empty()) {
        item.link = FirstHref(entry, "alternate");
    }
    // The full content is tried first; when it is absent or its text is empty, the loop goes on to
    // the summary.
    for (const char* key : {"content", "summary"}) {
        if (const Json* part = ObjectMember(entry, key)) {
            item.content = Text(*part, "content");
            if (!item.content.empty()) {
                break;
            }
        }
    }
    if (const Json* origin = ObjectMember(entry, "origin")) {
        item.feedId = Text(*origin, "streamId");
        item.feedTitle = Text(*origin, "title");
        item.feedHtmlUrl = Text(*origin, "htmlUrl");
    }
    item.published = Number(entry, "published");
    item.updated = Number(entry, "updated");
    item.receivedUsec = Number(entry, "timestampUsec");
    // The fallback is in milliseconds. The bound keeps the product inside 64 bits: 1700000000000
    // becomes 1700000000000000, while a negative or huge value leaves 0.
    if (item.receivedUsec == 0) {
        int64_t ms = Number(entry, "crawlTimeMsec");
        item.receivedUsec =
            ms > 0 && ms < std::numeric_limits<int64_t>::max() / 1000 ? ms * 1000 : 0;
    }
    if (const Json* categories = ArrayMember(entry, "categories")) {
        for (const Json& category : *categories) {
            // An item's categories are plain id strings, unlike a subscription's, which are
            // objects. get_ref would throw on another kind, so such an entry is passed over.
            if (!category.is_string()) {
                continue;
            }
            const auto& id = category.get_ref<const std::string&>();
            if (std::optional<std::string> state = StateOfStream(id)) {
                // The flags gather over all categories, so a later id cannot clear what an earlier
                // one set. "user/1234/state/com.google/read" sets read; states other than these
                // two change nothing.
                item.read = item.read || *state == "read";
                item.starred = item.starred || *state == "starred";
            } else if (std::optional<std::string> label = LabelOfStream(id)) {
                item.labels.push_back(std::move(*label));
            }
        }
    }
    return item;
}

}  // namespace

// The login answer is read as lines of text, not JSON, up to the first that starts with "Auth="
// and has something after it; "Auth=xyz" with a carriage return at its end gives "xyz". The text
// in problem is fixed, so no token from the answer gets into an error line.
std::optional<std::string> ParseClientLogin(std::string_view body, std::string& problem) {
    constexpr std::string_view kAuth = "Auth=";
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        std::string_view line =
            body.substr(start, end == std::string_view::npos ? end : end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        if (line.substr(0, kAuth.size()) == kAuth && line.size() > kAuth.size()) {
            return std::string(line.substr(kAuth.size()));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    problem = "the login answer has no Auth token";
    return std::nullopt;
}

std::optional<CReaderUser> ParseUserInfo(std::string_view body, std::string& problem) {
    std::optional<Json> doc = ParseObject(body, problem);
    if (!doc) {
        return std::nullopt;
    }
    CReaderUser user;
    user.userId = Text(*doc, "userId");
    user.userName = Text(*doc, "userName");
    user.userEmail = Text(*doc, "userEmail");
    if (user.userId.empty() && user.userName.empty()) {
        problem = "the user information names no user";
        return std::nullopt;
    }
    return user;
}

std::optional<std::vector<CReaderSubscription>> ParseSubscriptions(std::string_view body,
                                                                   std::string& problem) {
    std::optional<Json> doc = ParseObject(body, problem);
    if (!doc) {
        return std::nullopt;
    }
    const Json* list = ArrayMember(*doc, "subscriptions");
    // An empty list is a good answer, a missing one is not: an error object must not pass for an
    // account without subscriptions, since the sync treats a synced feed absent from the server as
    // dropped there.
    if (!list) {
        problem = "the answer has no list of subscriptions";
        return std::nullopt;
    }
    std::vector<CReaderSubscription> subscriptions;
    for (const Json& entry : *list) {
        CReaderSubscription subscription;
        subscription.id = Text(entry, "id");
        if (subscription.id.empty()) {
            continue;  // nothing can refer to it
        }
        subscription.title = Text(entry, "title");
        subscription.url = Text(entry, "url");
        // Servers that leave the address out name the feed by it.
        constexpr std::string_view kFeed = "feed/";
        if (subscription.url.empty() && subscription.id.compare(0, kFeed.size(), kFeed) == 0) {
            subscription.url = subscription.id.substr(kFeed.size());
        }
        subscription.htmlUrl = Text(entry, "htmlUrl");
        subscription.iconUrl = Text(entry, "iconUrl");
        if (const Json* categories = ArrayMember(entry, "categories")) {
            for (const Json& category : *categories) {
                // The name inside the id comes first; the label member serves when the id is no
                // label stream. A category with neither is left out. The server's order is kept
                // because the sync files a new feed under its first label.
                std::optional<std::string> label = LabelOfStream(Text(category, "id"));
                std::string name = label ? *label : Text(category, "label");
                if (!name.empty()) {
                    subscription.labels.push_back(std::move(name));
                }
            }
        }
        subscriptions.push_back(std::move(subscription));
    }
    return subscriptions;
}

std::optional<std::vector<CReaderTag>> ParseTags(std::string_view body, std::string& problem) {
    std::optional<Json> doc = ParseObject(body, problem);
    if (!doc) {
        return std::nullopt;
    }
    const Json* list = ArrayMember(*doc, "tags");
    if (!list) {
        problem = "the answer has no list of tags";
        return std::nullopt;
    }
    std::vector<CReaderTag> tags;
    for (const Json& entry : *list) {
        CReaderTag tag;
        tag.id = Text(entry, "id");
        if (tag.id.empty()) {
            continue;
        }
        tag.label = LabelOfStream(tag.id).value_or("");
        tag.type = Text(entry, "type");
        tags.push_back(std::move(tag));
    }
    return tags;
}

std::optional<CReaderItemPage> ParseItemPage(std::string_view body, std::string& problem) {
    std::optional<Json> doc = ParseObject(body, problem);
    if (!doc) {
        return std::nullopt;
    }
    // A page without an "items" list is an error answer, never an empty page.
    const Json* list = ArrayMember(*doc, "items");
    if (!list) {
        problem = "the answer has no list of items";
        return std::nullopt;
    }
    CReaderItemPage page;
    for (const Json& entry : *list) {
        CReaderItem item = ReadItem(entry);
        if (item.id.empty()) {
            ++page.skipped;
            continue;
        }
        page.items.push_back(std::move(item));
    }
    // A missing continuation reads as empty, which marks the last page; one sent as a number is
    // kept as its decimal text.
    page.continuation = Text(*doc, "continuation");
    return page;
}

std::optional<CReaderIdPage> ParseIdPage(std::string_view body, std::string& problem) {
    std::optional<Json> doc = ParseObject(body, problem);
    if (!doc) {
        return std::nullopt;
    }
    const Json* list = ArrayMember(*doc, "itemRefs");
    if (!list) {
        problem = "the answer has no list of item ids";
        return std::nullopt;
    }
    CReaderIdPage page;
    for (const Json& entry : *list) {
        std::string id = Text(entry, "id");
        if (!id.empty()) {
            // The short form "26" is stored as the long prefix and 000000000000001a, the same text
            // ReadItem makes for that item. Entries without an id are dropped here without being
            // counted.
            page.ids.push_back(CanonicalItemId(id));
        }
    }
    page.continuation = Text(*doc, "continuation");
    return page;
}

std::optional<CQuickAddResult> ParseQuickAdd(std::string_view body, std::string& problem,
                                             bool& refused) {
    // Both kinds of failure return nullopt, and refused tells them apart: it stays false for an
    // answer that cannot be read and turns true when the server answered but did not subscribe.
    refused = false;
    std::optional<Json> doc = ParseObject(body, problem);
    if (!doc) {
        return std::nullopt;
    }
    CQuickAddResult result;
    result.streamId = Text(*doc, "streamId");
    result.title = Text(*doc, "streamName");
    result.query = Text(*doc, "query");
    // numResults counts just when it is there; without it the stream id decides. A 0, as a number
    // or as text, means no subscription even beside a stream id.
    bool none = doc->contains("numResults") && Number(*doc, "numResults") < 1;
    if (none || result.streamId.empty()) {
        refused = true;
        std::string error = Text(*doc, "error");
        problem = "the server did not subscribe";
        if (!error.empty()) {
            problem += ": " + error;
        }
        return std::nullopt;
    }
    return result;
}

}  // namespace vantrel
