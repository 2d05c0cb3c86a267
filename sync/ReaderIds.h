#pragma once
// The names a Google Reader API server gives to items and streams.
//
// An item has one 64-bit number written two ways: the long form
// "tag:google.com,2005:reader/item/" + 16 hexadecimal digits (what item lists
// carry), and the short form, the same number in decimal (what id lists
// carry). Servers read both. A few servers use longer ids that are no 64-bit
// number; those pass through unchanged as text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view kLongItemIdPrefix = "tag:google.com,2005:reader/item/";

// The number an item id names: the long form (the prefix and 1 to 16
// hexadecimal digits, either case) or the short form (decimal, optionally
// signed: the old servers wrote the number as a signed 64-bit value, so
// "-1" and "18446744073709551615" name the same item). nullopt for anything
// else: empty text, other characters, a number outside 64 bits.
std::optional<uint64_t> ItemIdValue(std::string_view id);

// The long form: the prefix and exactly 16 lower-case hexadecimal digits.
std::string LongItemId(uint64_t value);
// The short form as the servers write it: the number read as signed 64 bits,
// in decimal.
std::string ShortItemId(uint64_t value);
// The long form of id when ItemIdValue reads it, else id itself: one
// spelling per item, so that ids from item lists and from id lists compare.
std::string CanonicalItemId(std::string_view id);

// Stream ids.
inline constexpr std::string_view kReadingList = "user/-/state/com.google/reading-list";
inline constexpr std::string_view kReadState = "user/-/state/com.google/read";
inline constexpr std::string_view kStarredState = "user/-/state/com.google/starred";
inline constexpr std::string_view kLabelPrefix = "user/-/label/";

// "user/-/label/" + name.
std::string LabelStream(std::string_view name);
// The label name of a label stream id, for any user ("user/-/label/x",
// "user/1234/label/x"); nullopt for other ids.
std::optional<std::string> LabelOfStream(std::string_view streamId);
// The state a stream id names, for any user: "read" for
// "user/-/state/com.google/read" or "user/1234/state/com.google/read";
// nullopt for other ids.
std::optional<std::string> StateOfStream(std::string_view streamId);

// streamId written as the end of a URL path (".../stream/contents/<this>"):
// the address of a "feed/" id and the name of a label id percent-encoded
// whole, slashes included, so that "feed/http://host/a?b" keeps its address
// in one path part; every other part encoded between its slashes
// ("user/-/state/com.google/read" stays as it is).
std::string StreamPath(std::string_view streamId);

}  // namespace vantrel
