#pragma once
// Byte streams in a named encoding to UTF-16, chunk by chunk: a built-in
// path for UTF-8 (fast on ASCII, exact about what is valid) and iconv from
// the C library for every other encoding.
#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

class CTextDecoder {
public:
    // What a byte sequence that is not valid in the encoding does.
    enum class Invalid {
        Stop,     // conversion stops there; Valid() turns false
        Replace,  // it becomes U+FFFD and conversion goes on
    };

    CTextDecoder() = default;
    ~CTextDecoder();
    CTextDecoder(const CTextDecoder&) = delete;
    CTextDecoder& operator=(const CTextDecoder&) = delete;

    // Prepares the conversion from encoding ("UTF-8" or "UTF8" in any letter
    // case takes the built-in path; other names go to iconv). False when
    // iconv does not know the encoding; the decoder is then unusable.
    bool Open(std::string_view encoding, Invalid invalid);

    // Converts the next bytes of the stream and appends the code units to
    // out. Returns how many bytes were used: all of them, except a sequence
    // cut at the end of bytes when last is false; the caller passes those
    // again in front of the following bytes. With last, a cut sequence
    // counts as invalid. After an invalid sequence with Invalid::Stop,
    // nothing more is converted and every byte counts as used.
    size_t Decode(const char* bytes, size_t count, bool last, std::u16string& out);

    // False once a sequence not valid in the encoding was met.
    bool Valid() const { return valid; }

private:
    size_t DecodeUtf8(const unsigned char* in, size_t count, bool last, std::u16string& out);
    size_t DecodeIconv(const char* in, size_t count, bool last, std::u16string& out);
    void Close();

    iconv_t converter = reinterpret_cast<iconv_t>(-1);
    bool builtInUtf8 = false;
    bool open = false;
    bool valid = true;
    Invalid onInvalid = Invalid::Stop;
};

}  // namespace vantrel
