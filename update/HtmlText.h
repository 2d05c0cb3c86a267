#pragma once
// Text of feeds that is HTML: titles as the user reads them, plain text
// shown as HTML, and the addresses inside item descriptions. Pure functions
// on text, linear in its length, safe on any input; they read HTML the way
// a browser's tokenizer does for what they need (tags, attributes, comments,
// the raw text of script and style), not a whole HTML parser.
#include <string>
#include <string_view>

namespace vantrel {

// A title that is HTML as the user reads it: tags removed (the content of
// script and style elements too), comments removed, character references
// decoded once (the names of HTML 4, numeric references, "&#150;"-style
// references to the C1 range read as Windows-1252 as browsers do), and runs
// of white space (U+00A0 included) collapsed to one space, none at either
// end. Line-breaking elements (br, p, div, li, headings, table cells, ...)
// count as white space, so "a<br>b" reads "a b". A '<' that starts no tag
// ("a < b", "<3") is text. A tag or comment that the text ends inside
// (no '>' or "-->") is text with everything after it, so "x <y" stays
// "x <y"; an unended script or style element ends the text.
std::u16string HtmlToText(std::u16string_view html);

// Plain text as HTML that shows it: '&', '<', '>' and '"' become
// references. For content that a feed marks as text.
std::u16string EscapeHtml(std::u16string_view text);

// An item description (HTML) with every relative address in the values of
// the src, href and poster attributes of its start tags, and every address
// of a srcset attribute's list, made absolute against baseUrl (see
// ResolveUrl). Attribute names count in any letter case; values may be
// quoted ("..." or '...') or unquoted. Everything else stays code unit for
// code unit: text, comments, end tags, script and style content, absolute
// and empty values, and the whole text when baseUrl is empty or not
// absolute. A value that is changed is written with '&' and its own quote
// character as references (an unquoted value gets double quotes when the
// new address needs them), so an address cannot end its attribute or tag.
std::u16string ResolveHtmlAddresses(std::u16string_view html, std::u16string_view baseUrl);

}  // namespace vantrel
