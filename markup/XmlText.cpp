#include "markup/XmlText.h"

#include <algorithm>
#include <string_view>

#include "markup/HtmlEntities.h"

namespace vantrel {

void AppendNumber(std::u16string& s, uint64_t value) {
    char16_t digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value);
    while (k) {
        s.push_back(digits[--k]);
    }
}

namespace {

int DigitValue(char16_t c, int base) {
    int v;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'z') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'Z') {
        v = c - 'A' + 10;
    } else {
        return -1;
    }
    return v < base ? v : -1;
}

// Reads a number the way the C library's wcstol does: leading white space,
// a sign, for base 16 an optional "0x", then digits up to the first other
// code unit.
long ReadNumber(const char16_t* s, size_t count, int base) {
    size_t i = 0;
    while (i < count && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < count && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (base == 16 && i + 2 < count && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        DigitValue(s[i + 2], 16) >= 0) {
        i += 2;
    }
    long value = 0;
    for (; i < count; ++i) {
        const int d = DigitValue(s[i], base);
        if (d < 0) {
            break;
        }
        value = value * base + d;
    }
    return negative ? -value : value;
}

}  // namespace

// A reference is "&#" (decimal) or "&#x" (hexadecimal) with a number read
// as the C library's wcstol reads it and ';' within 8 code units, or "&",
// a name and ';'. The text of a reference that names no character stays as
// written, '&' included.
std::u16string DecodeEntities(const char16_t* text, size_t count) {
    std::u16string out;
    out.reserve(count);
    size_t i = 0;
    while (i < count) {
        const std::u16string_view rest(text + i, count - i);
        const size_t amp = rest.find(u'&');
        if (amp == std::u16string_view::npos) {
            out.append(rest);
            break;
        }
        out.append(rest.substr(0, amp));
        i += amp;
        // text[i] is '&'
        if (i + 1 < count && text[i + 1] == '#') {
            size_t digits = i + 2;
            int base = 10;
            if (digits < count && text[digits] == 'x') {
                base = 16;
                ++digits;
            }
            const size_t reach = std::min(count, digits + 8);
            size_t semi = digits;
            while (semi < reach && text[semi] != ';') {
                ++semi;
            }
            if (semi < reach) {
                const long value = ReadNumber(text + digits, semi - digits, base);
                if (IsCharacterValue(value)) {
                    AppendCodePoint(out, static_cast<char32_t>(value));
                    i = semi + 1;
                    continue;
                }
            }
        } else {
            const size_t reach = std::min(count, i + 2 + kLongestEntityName);
            size_t semi = i + 1;
            while (semi < reach && text[semi] != ';') {
                ++semi;
            }
            if (semi < reach) {
                const char16_t c =
                    HtmlEntityCharacter(std::u16string_view(text + i + 1, semi - i - 1));
                if (c != 0) {
                    out.push_back(c);
                    i = semi + 1;
                    continue;
                }
            }
        }
        out.push_back(u'&');
        ++i;
    }
    return out;
}

}  // namespace vantrel
