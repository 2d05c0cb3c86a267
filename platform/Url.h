#pragma once
// Addresses as feeds and web pages write them: relative references made
// absolute against the address of the document they appear in.
#include <string>
#include <string_view>

namespace vantrel {

// The absolute address reference stands for when it appears in a document
// at base, by the rules of RFC 3986 (section 5): scheme-relative ("//host/x"),
// absolute paths, relative paths with "." and ".." segments removed, query-
// only and fragment-only references, and the empty reference (the base
// without its fragment). White space and control characters around
// reference (and base) are dropped first. A reference that has a scheme of
// its own (http, mailto, data, ...) comes back as it is, and so does every
// reference when base is not an absolute address (it has no scheme).
// Plain text work: no address is checked, normalised or looked up.
std::u16string ResolveUrl(std::u16string_view base, std::u16string_view reference);

// The same text with the white space and control characters (U+0000 to
// U+0020) at both ends dropped, as ResolveUrl drops them.
std::u16string_view TrimUrl(std::u16string_view text);

}  // namespace vantrel
