#include "markup/XmlLoad.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "markup/XmlText.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"

namespace vantrel {

namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kHeadSize = 1024;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The encoding named by the XML declaration at the start of head, or ""
// when there is none. Only a name of the declaration's grammar (a letter,
// then letters, digits, '.', '_' and '-') counts.
std::string DeclaredEncoding(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        head.remove_prefix(3);
    }
    if (head.substr(0, 5) != "<?xml" || head.size() < 6 ||
        !(head[5] == ' ' || head[5] == '\t' || head[5] == '\n' || head[5] == '\r')) {
        return {};
    }
    const size_t end = head.find("?>");
    if (end == std::string_view::npos) {
        return {};
    }
    std::string_view decl = head.substr(0, end);
    const size_t key = decl.find("encoding");
    if (key == std::string_view::npos) {
        return {};
    }
    size_t i = key + 8;
    auto skipSpace = [&]() {
        while (i < decl.size() &&
               (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\n' || decl[i] == '\r')) {
            ++i;
        }
    };
    skipSpace();
    if (i >= decl.size() || decl[i] != '=') {
        return {};
    }
    ++i;
    skipSpace();
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) {
        return {};
    }
    const char quote = decl[i++];
    const size_t close = decl.find(quote, i);
    if (close == std::string_view::npos || close == i || close - i > 64) {
        return {};
    }
    std::string_view name = decl.substr(i, close - i);
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!isLetter(name[0])) {
        return {};
    }
    for (char c : name) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') {
            return {};
        }
    }
    return std::string(name);
}

// Reads the whole file from its start into text through decoder, in chunks
// through the reused read buffer. Returns the number of bytes read; head,
// when given, receives the first bytes of the file. Stops early when the
// decoder stops at an invalid sequence.
uint64_t ReadThrough(std::FILE* f, CTextDecoder& decoder, bool stopOnInvalid,
                     std::vector<char>& buffer, std::u16string& text, std::string* head) {
    std::rewind(f);
    if (buffer.size() < kReadChunk) {
        buffer.resize(kReadChunk);
    }
    char* data = buffer.data();
    uint64_t total = 0;
    size_t have = 0;  // bytes held back from the previous chunk
    for (;;) {
        const size_t want = buffer.size() - have;
        const size_t got = std::fread(data + have, 1, want, f);
        if (head && total == 0) {
            head->assign(data, std::min(got, kHeadSize));
        }
        total += got;
        have += got;
        const bool last = got < want;
        const size_t used = decoder.Decode(data, have, last, text);
        if (stopOnInvalid && !decoder.Valid()) {
            break;
        }
        std::memmove(data, data + used, have - used);
        have -= used;
        if (last) {
            break;
        }
    }
    return total;
}

// The name iconv knows for a legacy encoding: GB2312 and GBK are read as
// their superset GB18030.
std::string LegacyEncodingName(std::string encoding) {
    if (EqualsNoCase(encoding, "gb2312") || EqualsNoCase(encoding, "gbk")) {
        return "GB18030";
    }
    return encoding;
}

// The charset named by an HTTP answer, when it is a name iconv may know.
std::string CharsetName(std::string_view hint) {
    while (!hint.empty() && (hint.front() == ' ' || hint.front() == '"')) {
        hint.remove_prefix(1);
    }
    while (!hint.empty() && (hint.back() == ' ' || hint.back() == '"')) {
        hint.remove_suffix(1);
    }
    if (hint.empty() || hint.size() > 64) {
        return {};
    }
    for (char c : hint) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == ':';
        if (!ok) {
            return {};
        }
    }
    return std::string(hint);
}

// The first bytes of the file, where an XML declaration stands.
std::string ReadHead(std::FILE* f) {
    char head[kHeadSize];
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::rewind(f);
    return std::string(head, got);
}

}  // namespace

CXmlFile OpenXmlFile(const std::u16string& path) {
    CXmlFile opened;
    const std::filesystem::path filePath = ToPath(path);
    std::error_code error;
    if (std::filesystem::is_directory(filePath, error)) {
        return opened;  // opens, but cannot be read as a file
    }
    opened.file.reset(std::fopen(filePath.c_str(), "rb"));
    std::FILE* f = opened.file.get();
    if (!f) {
        return opened;
    }
    std::setvbuf(f, nullptr, _IONBF, 0);  // chunks go straight into the read buffer
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long end = std::ftell(f);
        opened.size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    std::rewind(f);
    return opened;
}

CTextReading ReadUtf8(CXmlFile& file, std::vector<char>& buffer, std::u16string& text,
                      std::string& head) {
    text.clear();
    text.reserve(file.size);  // code units never outnumber bytes in any reading
    CTextDecoder decoder;
    decoder.Open("UTF-8", CTextDecoder::Invalid::Stop);
    CTextReading reading;
    reading.bytes = ReadThrough(file.file.get(), decoder, true, buffer, text, &head);
    reading.valid = decoder.Valid();
    return reading;
}

CTextReading ReadLegacy(CXmlFile& file, std::string_view head, std::string_view charsetHint,
                        std::vector<char>& buffer, std::u16string& text) {
    std::string encoding = DeclaredEncoding(head);
    if (encoding.empty()) {
        encoding = CharsetName(charsetHint);
    }
    encoding = LegacyEncodingName(encoding);
    CTextDecoder legacy;
    if (encoding.empty() || !legacy.Open(encoding, CTextDecoder::Invalid::Replace)) {
        if (!legacy.Open("GB18030", CTextDecoder::Invalid::Replace)) {
            legacy.Open("UTF-8", CTextDecoder::Invalid::Replace);
        }
    }
    text.clear();
    CTextReading reading;
    reading.bytes = ReadThrough(file.file.get(), legacy, false, buffer, text, nullptr);
    reading.valid = legacy.Valid();
    return reading;
}

CTextReading ReadOwnEncoding(CXmlFile& file, std::string_view charsetHint,
                             std::vector<char>& buffer, std::u16string& text) {
    text.clear();
    std::FILE* f = file.file.get();
    std::string encoding = DeclaredEncoding(ReadHead(f));
    if (encoding.empty()) {
        encoding = CharsetName(charsetHint);
    }
    encoding = LegacyEncodingName(encoding.empty() ? std::string("UTF-8") : encoding);
    CTextDecoder decoder;
    CTextReading reading;
    if (!decoder.Open(encoding, CTextDecoder::Invalid::Stop)) {
        return reading;
    }
    text.reserve(file.size);
    reading.bytes = ReadThrough(f, decoder, true, buffer, text, nullptr);
    reading.valid = decoder.Valid();
    return reading;
}

std::u16string LoadNote(uint64_t bytes, size_t units) {
    std::u16string note;
    AppendNumber(note, bytes);
    note += u" bytes to ";
    AppendNumber(note, units);
    note += u" wide chars";
    return note;
}

}  // namespace vantrel
