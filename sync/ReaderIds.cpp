/*
 * Brings the spellings of item ids to one form and takes stream ids apart. An item id goes from
 * text to an unsigned 64-bit number in ItemIdValue and back out through LongItemId or ShortItemId;
 * CanonicalItemId chains the two steps so that ids can be compared as text. Label and state ids
 * share AfterUserKind, which ignores whose id it is.
 */
#include "sync/ReaderIds.h"

#include <limits>

#include "platform/HttpCall.h"

namespace vantrel {

namespace {

// Sixteen digits fill the 64 bits exactly, so the length test is also the overflow test for the
// shift below.
std::optional<uint64_t> ParseHex(std::string_view digits) {
    if (digits.empty() || digits.size() > 16) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

// Decimal digits (at least one) as an unsigned 64-bit number; nullopt past
// 2^64 - 1.
std::optional<uint64_t> ParseDecimal(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        auto digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, as the product would wrap silently. With value
        // 1844674407370955161 the digit 5 still fits and gives 2^64 - 1; for the digit 6 the limit
        // is 1844674407370955160, so the number is turned down.
        if (value > (kMax - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// The part of a "user/<someone>/<kind>/..." id after the kind, for any
// user; nullopt when id is not of that kind.
std::optional<std::string_view> AfterUserKind(std::string_view id, std::string_view kind) {
    constexpr std::string_view kUser = "user/";
    if (id.substr(0, kUser.size()) != kUser) {
        return std::nullopt;
    }
    size_t slash = id.find('/', kUser.size());
    if (slash == std::string_view::npos || slash == kUser.size()) {
        return std::nullopt;
    }
    std::string_view rest = id.substr(slash + 1);
    // The slash after the kind keeps "labels/x" from passing as "label", and the size test comes
    // first so that the index stays inside rest. For "user/1234/label/News" the result is "News",
    // a view into id's own text; it is empty when nothing follows the slash.
    if (rest.size() <= kind.size() || rest.substr(0, kind.size()) != kind ||
        rest[kind.size()] != '/') {
        return std::nullopt;
    }
    return rest.substr(kind.size() + 1);
}

// path with each part between slashes percent-encoded, the slashes kept.
std::string EncodeSegments(std::string_view path) {
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        out += PercentEncode(path.substr(start, slash - start));
        if (slash == std::string_view::npos) {
            return out;
        }
        out += '/';
        start = slash + 1;
    }
}

}  // namespace

std::optional<uint64_t> ItemIdValue(std::string_view id) {
    if (id.substr(0, kLongItemIdPrefix.size()) == kLongItemIdPrefix) {
        return ParseHex(id.substr(kLongItemIdPrefix.size()));
    }
    // "-1" gives the magnitude 1 and so 2^64 - 1, sixteen f digits in the long form. A magnitude
    // past 2^63 has to fail, as the subtraction would wrap it onto another item's number.
    if (!id.empty() && id.front() == '-') {
        std::optional<uint64_t> magnitude = ParseDecimal(id.substr(1));
        // At most 2^63: the most negative signed 64-bit number.
        if (!magnitude || *magnitude > uint64_t{1} << 63) {
            return std::nullopt;
        }
        return uint64_t{0} - *magnitude;  // two's complement of the magnitude
    }
    return ParseDecimal(id);
}

std::string LongItemId(uint64_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(kLongItemIdPrefix);
    // Goes from the top four bits down and keeps leading zeros: 26 ends in 000000000000001a.
    for (int shift = 60; shift >= 0; shift -= 4) {
        out += kHex[(value >> shift) & 0x0F];
    }
    return out;
}

std::string ShortItemId(uint64_t value) {
    return std::to_string(static_cast<int64_t>(value));
}

// An id that is no 64-bit number comes back as it is, the empty one included; ParseItemPage relies
// on that to notice a missing id.
std::string CanonicalItemId(std::string_view id) {
    std::optional<uint64_t> value = ItemIdValue(id);
    return value ? LongItemId(*value) : std::string(id);
}

std::string LabelStream(std::string_view name) {
    return std::string(kLabelPrefix) + std::string(name);
}

std::optional<std::string> LabelOfStream(std::string_view streamId) {
    std::optional<std::string_view> name = AfterUserKind(streamId, "label");
    if (!name || name->empty()) {
        return std::nullopt;
    }
    return std::string(*name);
}

std::optional<std::string> StateOfStream(std::string_view streamId) {
    constexpr std::string_view kGoogle = "com.google/";
    std::optional<std::string_view> state = AfterUserKind(streamId, "state");
    if (!state || state->substr(0, kGoogle.size()) != kGoogle || state->size() == kGoogle.size()) {
        return std::nullopt;
    }
    return std::string(state->substr(kGoogle.size()));
}

std::string StreamPath(std::string_view streamId) {
    constexpr std::string_view kFeed = "feed/";
    if (streamId.substr(0, kFeed.size()) == kFeed) {
        return std::string(kFeed) + PercentEncode(streamId.substr(kFeed.size()));
    }
    // A label name may itself hold slashes: "user/-/label/A/B" becomes "user/-/label/A%2FB". head
    // is everything before the name, its closing slash included.
    if (std::optional<std::string_view> name = AfterUserKind(streamId, "label")) {
        std::string_view head = streamId.substr(0, streamId.size() - name->size());
        return EncodeSegments(head) + PercentEncode(*name);
    }
    return EncodeSegments(streamId);
}

}  // namespace vantrel
