/*
 * Builds JSON by appending to one string in call order, with no tree behind it. One flag carries
 * the comma state from call to call: a key or value first has Separate write the comma that is
 * due, and an opening bracket or a key clears the flag so that what follows gets none. Nesting is
 * not checked, so callers must pair the Begin and End calls themselves.
 */
#include "cli/Json.h"

#include <cstdio>

#include "platform/Text.h"

namespace vantrel::cli {

std::string JsonQuote(std::string_view s) {
    std::string out = "\"";
    // Unsigned, so that the bytes of a multi-byte UTF-8 sequence (0x80 and up) do not compare
    // below 0x20 and pass through unescaped.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out += '"';
    return out;
}

void CJsonWriter::Separate() {
    if (needComma) {
        out += ',';
    }
    needComma = true;
}

CJsonWriter& CJsonWriter::BeginObject() {
    Separate();
    out += '{';
    needComma = false;
    return *this;
}
CJsonWriter& CJsonWriter::EndObject() {
    out += '}';
    // The closed object is itself a value in whatever encloses it, so a sibling after it needs a
    // comma.
    needComma = true;
    return *this;
}
CJsonWriter& CJsonWriter::BeginArray() {
    Separate();
    out += '[';
    needComma = false;
    return *this;
}
CJsonWriter& CJsonWriter::EndArray() {
    out += ']';
    needComma = true;
    return *this;
}
CJsonWriter& CJsonWriter::Key(std::string_view name) {
    Separate();
    out += JsonQuote(name);
    out += ':';
    needComma = false;
    return *this;
}
CJsonWriter& CJsonWriter::String(std::u16string_view value) {
    return Utf8String(Utf16ToUtf8(value));
}
CJsonWriter& CJsonWriter::Utf8String(std::string_view value) {
    Separate();
    out += JsonQuote(value);
    return *this;
}
CJsonWriter& CJsonWriter::Number(int64_t value) {
    Separate();
    out += std::to_string(value);
    return *this;
}
CJsonWriter& CJsonWriter::Bool(bool value) {
    Separate();
    out += value ? "true" : "false";
    return *this;
}

}  // namespace vantrel::cli
