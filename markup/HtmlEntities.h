#pragma once
// Character references as feeds write them: the named characters of HTML
// (feeds use &nbsp; or &mdash; without declaring them) and the rule for
// numeric references. Shared by the parser's text decoding and the HTML
// text helpers of the update code, so that both read a reference alike.
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// The longest name HtmlEntityCharacter knows ("thetasym").
constexpr size_t kLongestEntityName = 8;

// The character the entity name stands for (the name without '&' and ';',
// letter case significant: "Eacute" is not "eacute"), or 0 for a name that
// is not one of HTML 4's 252 names or "apos".
char16_t HtmlEntityCharacter(std::u16string_view name);
// How many names HtmlEntityCharacter knows.
size_t HtmlEntityCount();

// Whether a numeric reference's value names a character: 1 to 0x10FFFF
// without the surrogates. A reference to anything else stays as written.
constexpr bool IsCharacterValue(long value) {
    return value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

// Appends value (a character, see IsCharacterValue) in UTF-16: a surrogate
// pair above U+FFFF.
void AppendCodePoint(std::u16string& out, char32_t value);

}  // namespace vantrel
