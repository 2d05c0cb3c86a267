#pragma once
// Text helpers of the parser: decoding the character references of element
// text and attribute values, and the decimal numbers of its messages.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel {

// Decodes the character references of count code units of text: the five
// XML names, the names of HTML 4 (feeds use &nbsp; or &mdash; without
// declaring them) and numeric references, those above U+FFFF as a surrogate
// pair. A reference that names no character (an unknown name, 0, a
// surrogate, a value above 0x10FFFF) stays as written.
std::u16string DecodeEntities(const char16_t* text, size_t count);

// Appends value in decimal digits.
void AppendNumber(std::u16string& s, uint64_t value);

}  // namespace vantrel
