#pragma once
// Text conversions between the core's UTF-16 strings and UTF-8 (file names,
// standard streams, JSON).
#include <string>
#include <string_view>

namespace vantrel {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// Appends one code point (at most U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// Plain ASCII literal to UTF-16, for format strings and numbers.
std::u16string Ascii(std::string_view ascii);

}  // namespace vantrel
