#include "update/HtmlText.h"

#include <vector>

#include "markup/HtmlEntities.h"
#include "platform/Url.h"

namespace vantrel {

namespace {

// ---------------------------------------------------------------------------
// Characters and names

bool IsHtmlSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiAlphanumeric(char16_t c) {
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Whether text equals lower (an ASCII name in lower case) in any letter case.
bool EqualsNoCase(std::u16string_view text, std::u16string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

bool StartsWith(std::u16string_view text, size_t at, std::u16string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// ---------------------------------------------------------------------------
// Character references

// What browsers show for a numeric reference to the C1 range, 0x80 to 0x9F:
// Windows-1252's characters, which is what such references meant where they
// were written. 0 where Windows-1252 has none (the value stays).
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Reads the reference at text[i] ('&') into out and moves i past it: "&#"
// and decimal digits, "&#x" or "&#X" and hexadecimal digits, or '&' and a
// name of HTML 4, each ended by ';'. Anything else, and a number that names
// no character, gives the '&' alone (i moves by one).
void AppendReference(std::u16string_view text, size_t& i, std::u16string& out) {
    const size_t n = text.size();
    size_t j = i + 1;
    if (j < n && text[j] == u'#') {
        ++j;
        int base = 10;
        if (j < n && (text[j] == u'x' || text[j] == u'X')) {
            base = 16;
            ++j;
        }
        const size_t digits = j;
        long value = 0;
        for (; j < n; ++j) {
            const char16_t c = text[j];
            int d;
            if (c >= u'0' && c <= u'9') {
                d = c - u'0';
            } else if (base == 16 && AsciiLower(c) >= u'a' && AsciiLower(c) <= u'f') {
                d = AsciiLower(c) - u'a' + 10;
            } else {
                break;
            }
            value =
                value > 0x10FFFF ? value : value * base + d;  // stops growing past any character
        }
        if (j > digits && j < n && text[j] == u';' && IsCharacterValue(value)) {
            if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0) {
                value = kWindows1252[value - 0x80];
            }
            AppendCodePoint(out, static_cast<char32_t>(value));
            i = j + 1;
            return;
        }
    } else {
        while (j < n && j - i - 1 < kLongestEntityName && IsAsciiAlphanumeric(text[j])) {
            ++j;
        }
        if (j < n && text[j] == u';') {
            if (const char16_t c = HtmlEntityCharacter(text.substr(i + 1, j - i - 1)); c != 0) {
                out.push_back(c);
                i = j + 1;
                return;
            }
        }
    }
    out.push_back(u'&');
    ++i;
}

std::u16string DecodeReferences(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t amp = text.find(u'&', i);
        if (amp == std::u16string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        i = amp;
        AppendReference(text, i, out);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Tags, as the HTML tokenizer reads them

constexpr size_t kNone = std::u16string_view::npos;

struct TagAttribute {
    std::u16string_view name;
    std::u16string_view value;  // without its quotes
    size_t valueStart = 0;      // offset of the value, or of its opening quote
    size_t valueEnd = 0;        // offset past the value, or past its closing quote
    char16_t quote = 0;         // '"', '\'' or 0 (unquoted)
    bool hasValue = false;
};

// The tag whose name starts at text[nameStart] (after "<" or "</"). Sets
// name and returns the offset past the tag's '>', calling onAttribute for
// each attribute on the way; kNone when the text ends inside the tag.
template <typename OnAttribute>
size_t ScanTag(std::u16string_view text, size_t nameStart, std::u16string_view& name,
               OnAttribute&& onAttribute) {
    const size_t n = text.size();
    size_t i = nameStart;
    while (i < n && !IsHtmlSpace(text[i]) && text[i] != u'/' && text[i] != u'>') {
        ++i;
    }
    name = text.substr(nameStart, i - nameStart);
    auto skipSpace = [&] {
        while (i < n && IsHtmlSpace(text[i])) {
            ++i;
        }
    };
    for (;;) {
        while (i < n && (IsHtmlSpace(text[i]) || text[i] == u'/')) {
            ++i;
        }
        if (i == n) {
            return kNone;
        }
        if (text[i] == u'>') {
            return i + 1;
        }
        TagAttribute attribute;
        const size_t attributeStart = i++;  // a first '=' belongs to the name
        while (i < n && !IsHtmlSpace(text[i]) && text[i] != u'/' && text[i] != u'>' &&
               text[i] != u'=') {
            ++i;
        }
        attribute.name = text.substr(attributeStart, i - attributeStart);
        skipSpace();
        if (i < n && text[i] == u'=') {
            ++i;
            skipSpace();
            if (i == n) {
                return kNone;
            }
            if (text[i] == u'"' || text[i] == u'\'') {
                attribute.quote = text[i];
                const size_t close = text.find(attribute.quote, i + 1);
                if (close == kNone) {
                    return kNone;
                }
                attribute.hasValue = true;
                attribute.valueStart = i;
                attribute.value = text.substr(i + 1, close - i - 1);
                attribute.valueEnd = close + 1;
                i = close + 1;
            } else if (text[i] != u'>') {
                attribute.hasValue = true;
                attribute.valueStart = i;
                while (i < n && !IsHtmlSpace(text[i]) && text[i] != u'>') {
                    ++i;
                }
                attribute.value = text.substr(attribute.valueStart, i - attribute.valueStart);
                attribute.valueEnd = i;
            }
        }
        onAttribute(attribute);
    }
}

// The name of a raw text element (its content is no markup), in lower
// case, when name is one; empty otherwise.
std::u16string_view RawTextElement(std::u16string_view name) {
    if (EqualsNoCase(name, u"script")) {
        return u"script";
    }
    if (EqualsNoCase(name, u"style")) {
        return u"style";
    }
    return {};
}

// Where the end tag of the raw text element name (in lower case) begins
// ("</script" in any letter case, then white space, '/', '>' or the end),
// searching from from; kNone when there is none.
size_t FindRawTextEnd(std::u16string_view text, size_t from, std::u16string_view name) {
    for (size_t at = text.find(u"</", from); at != kNone; at = text.find(u"</", at + 2)) {
        const size_t after = at + 2 + name.size();
        if (after <= text.size() && EqualsNoCase(text.substr(at + 2, name.size()), name) &&
            (after == text.size() || IsHtmlSpace(text[after]) || text[after] == u'/' ||
             text[after] == u'>')) {
            return at;
        }
    }
    return kNone;
}

// Where the comment, declaration or processing instruction at text[i]
// ("<!" or "<?") ends (past its "-->" or '>'); kNone when the text ends
// inside it. "<!-->" and "<!--->" are empty comments, as in HTML.
size_t MarkupDeclarationEnd(std::u16string_view text, size_t i) {
    if (StartsWith(text, i, u"<!--")) {
        if (StartsWith(text, i + 4, u">")) {
            return i + 5;
        }
        if (StartsWith(text, i + 4, u"->")) {
            return i + 6;
        }
        const size_t close = text.find(u"-->", i + 4);
        return close == kNone ? kNone : close + 3;
    }
    const size_t close = text.find(u'>', i + 2);
    return close == kNone ? kNone : close + 1;
}

enum class Markup { Text, StartTag, EndTag, Declaration };

// What the '<' at text[i] begins.
Markup MarkupAt(std::u16string_view text, size_t i) {
    const size_t n = text.size();
    if (i + 1 >= n) {
        return Markup::Text;
    }
    const char16_t c = text[i + 1];
    if (IsAsciiLetter(c)) {
        return Markup::StartTag;
    }
    if (c == u'/') {
        return i + 2 < n && IsAsciiLetter(text[i + 2]) ? Markup::EndTag : Markup::Text;
    }
    return c == u'!' || c == u'?' ? Markup::Declaration : Markup::Text;
}

// Elements that break a line where they start or end, so that their text
// does not run into the text around them.
bool BreaksLine(std::u16string_view name) {
    static constexpr std::u16string_view kNames[] = {
        u"address", u"article", u"aside",      u"blockquote", u"br", u"dd",   u"div", u"dl",
        u"dt",      u"figure",  u"figcaption", u"footer",     u"h1", u"h2",   u"h3",  u"h4",
        u"h5",      u"h6",      u"header",     u"hr",         u"li", u"main", u"nav", u"ol",
        u"p",       u"pre",     u"section",    u"table",      u"td", u"th",   u"tr",  u"ul",
    };
    if (name.size() > 10) {
        return false;
    }
    for (std::u16string_view known : kNames) {
        if (EqualsNoCase(name, known)) {
            return true;
        }
    }
    return false;
}

// Collects the text of HtmlToText: white space runs become one space, and
// none is kept at either end.
class CTextCollector {
public:
    explicit CTextCollector(size_t expected) { text.reserve(expected); }
    void Space() { spacePending = !text.empty(); }
    void Append(char16_t c) {
        if (IsHtmlSpace(c) || c == 0x00A0) {
            Space();
            return;
        }
        if (spacePending) {
            text.push_back(u' ');
            spacePending = false;
        }
        text.push_back(c);
    }
    void Append(std::u16string_view part) {
        for (char16_t c : part) {
            Append(c);
        }
    }
    std::u16string Take() { return std::move(text); }

private:
    std::u16string text;
    bool spacePending = false;
};

void AppendTextWithReferences(std::u16string_view text, CTextCollector& out,
                              std::u16string& scratch) {
    for (size_t i = 0; i < text.size();) {
        if (text[i] != u'&') {
            out.Append(text[i]);
            ++i;
            continue;
        }
        scratch.clear();
        AppendReference(text, i, scratch);
        out.Append(scratch);
    }
}

// ---------------------------------------------------------------------------
// Addresses in attribute values

bool IsAddressAttribute(std::u16string_view name) {
    return EqualsNoCase(name, u"href") || EqualsNoCase(name, u"src") ||
           EqualsNoCase(name, u"poster");
}

// The srcset list with each candidate's address resolved: candidates are
// separated by commas, each an address (a run without white space whose
// trailing commas separate) and descriptors up to the next comma outside
// parentheses. Everything but the addresses stays as it was.
std::u16string ResolveSrcset(std::u16string_view list, std::u16string_view baseUrl) {
    std::u16string out;
    out.reserve(list.size() + baseUrl.size());
    const size_t n = list.size();
    size_t i = 0;
    while (i < n) {
        const size_t gap = i;
        while (i < n && (IsHtmlSpace(list[i]) || list[i] == u',')) {
            ++i;
        }
        out.append(list.substr(gap, i - gap));
        if (i == n) {
            break;
        }
        const size_t start = i;
        while (i < n && !IsHtmlSpace(list[i])) {
            ++i;
        }
        size_t end = i;
        while (end > start && list[end - 1] == u',') {
            --end;
        }
        out += ResolveUrl(baseUrl, list.substr(start, end - start));
        out.append(list.substr(end, i - end));
        if (end < i) {
            continue;  // the commas ended the candidate: it has no descriptors
        }
        const size_t descriptors = i;
        int depth = 0;
        for (; i < n; ++i) {
            const char16_t c = list[i];
            if (c == u'(') {
                ++depth;
            } else if (c == u')' && depth > 0) {
                --depth;
            } else if (c == u',' && depth == 0) {
                break;
            }
        }
        out.append(list.substr(descriptors, i - descriptors));
    }
    return out;
}

// The value written in place of attribute's, or false when it stays.
bool ResolvedValue(const TagAttribute& attribute, std::u16string_view baseUrl,
                   std::u16string& written) {
    const bool srcset = EqualsNoCase(attribute.name, u"srcset");
    if (!attribute.hasValue || !(srcset || IsAddressAttribute(attribute.name))) {
        return false;
    }
    std::u16string decoded = DecodeReferences(attribute.value);
    const std::u16string_view trimmed = TrimUrl(decoded);
    if (trimmed.empty()) {
        return false;
    }
    const std::u16string resolved =
        srcset ? ResolveSrcset(decoded, baseUrl) : ResolveUrl(baseUrl, trimmed);
    if (resolved == (srcset ? std::u16string_view(decoded) : trimmed)) {
        return false;
    }
    char16_t quote = attribute.quote;
    if (quote == 0) {
        for (char16_t c : resolved) {
            if (IsHtmlSpace(c) || c == u'"' || c == u'\'' || c == u'=' || c == u'<' || c == u'>' ||
                c == u'`') {
                quote = u'"';
                break;
            }
        }
    }
    written.clear();
    if (quote != 0) {
        written.push_back(quote);
    }
    for (char16_t c : resolved) {
        if (c == u'&') {
            written += u"&amp;";
        } else if (c == quote) {
            written += quote == u'"' ? u"&quot;" : u"&#39;";
        } else {
            written.push_back(c);
        }
    }
    if (quote != 0) {
        written.push_back(quote);
    }
    return true;
}

}  // namespace

std::u16string HtmlToText(std::u16string_view html) {
    CTextCollector out(html.size());
    std::u16string scratch;
    const size_t n = html.size();
    size_t i = 0;
    while (i < n) {
        const size_t lt = html.find(u'<', i);
        AppendTextWithReferences(html.substr(i, lt == kNone ? kNone : lt - i), out, scratch);
        if (lt == kNone) {
            break;
        }
        i = lt;
        const Markup markup = MarkupAt(html, i);
        if (markup == Markup::Text) {
            out.Append(u'<');
            ++i;
            continue;
        }
        size_t end;
        std::u16string_view name;
        if (markup == Markup::Declaration) {
            end = MarkupDeclarationEnd(html, i);
        } else {
            const size_t nameStart = i + (markup == Markup::EndTag ? 2 : 1);
            end = ScanTag(html, nameStart, name, [](const TagAttribute&) {});
        }
        if (end == kNone) {
            // The text ends inside it: it was no markup after all.
            AppendTextWithReferences(html.substr(i), out, scratch);
            break;
        }
        i = end;
        if (BreaksLine(name)) {
            out.Space();
        }
        if (const auto raw = RawTextElement(name); markup == Markup::StartTag && !raw.empty()) {
            i = FindRawTextEnd(html, i, raw);
            if (i == kNone) {
                break;
            }
        }
    }
    return out.Take();
}

std::u16string EscapeHtml(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::u16string ResolveHtmlAddresses(std::u16string_view html, std::u16string_view baseUrl) {
    std::u16string out;
    out.reserve(html.size() + html.size() / 8);
    size_t copied = 0;  // html[0, copied) is in out
    struct Replacement {
        size_t start;
        size_t end;
        std::u16string text;
    };
    std::vector<Replacement> replacements;  // of the tag at hand
    std::u16string written;
    const size_t n = html.size();
    size_t i = baseUrl.empty() ? n : 0;
    while (i < n) {
        i = html.find(u'<', i);
        if (i == kNone) {
            break;
        }
        const Markup markup = MarkupAt(html, i);
        if (markup == Markup::Text) {
            ++i;
            continue;
        }
        if (markup == Markup::Declaration) {
            i = MarkupDeclarationEnd(html, i);
            continue;
        }
        std::u16string_view name;
        replacements.clear();
        const size_t nameStart = i + (markup == Markup::EndTag ? 2 : 1);
        const size_t end = ScanTag(html, nameStart, name, [&](const TagAttribute& attribute) {
            if (markup == Markup::StartTag && ResolvedValue(attribute, baseUrl, written)) {
                replacements.push_back({attribute.valueStart, attribute.valueEnd, written});
            }
        });
        if (end == kNone) {
            break;  // the text ends inside the tag: it was no tag
        }
        for (const Replacement& r : replacements) {
            out.append(html.substr(copied, r.start - copied));
            out += r.text;
            copied = r.end;
        }
        i = end;
        if (const auto raw = RawTextElement(name); markup == Markup::StartTag && !raw.empty()) {
            i = FindRawTextEnd(html, i, raw);
        }
    }
    out.append(html.substr(copied));
    return out;
}

}  // namespace vantrel
