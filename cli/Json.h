#pragma once
// A small JSON writer for the tool's output: objects, arrays, strings (UTF-16
// in, UTF-8 out), numbers and booleans, written in order.
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::cli {

class CJsonWriter {
public:
    CJsonWriter& BeginObject();
    CJsonWriter& EndObject();
    CJsonWriter& BeginArray();
    CJsonWriter& EndArray();
    // Inside an object: the name of the next value.
    CJsonWriter& Key(std::string_view name);
    CJsonWriter& String(std::u16string_view value);
    CJsonWriter& Utf8String(std::string_view value);
    CJsonWriter& Number(int64_t value);
    CJsonWriter& Bool(bool value);
    const std::string& Text() const { return out; }

private:
    void Separate();
    std::string out;
    bool needComma = false;
};

// A JSON string literal (quotes included) of UTF-8 text.
std::string JsonQuote(std::string_view utf8);

}  // namespace vantrel::cli
