#pragma once
// Reading a document's file into UTF-16 text in the encodings feeds use:
// UTF-8, the encoding the XML declaration names, the charset the HTTP answer
// named, GB18030. Each reading goes through a read buffer the caller keeps
// between loads and decodes chunk by chunk, so the file's bytes are never
// held whole. Each reading replaces text and may throw std::bad_alloc.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A file opened for the readings below.
struct CXmlFile {
    std::unique_ptr<std::FILE, FileCloser> file;  // null when it could not be opened
    uint64_t size = 0;                            // bytes, as the file was opened
};

// What one reading gave.
struct CTextReading {
    uint64_t bytes = 0;  // bytes read
    bool valid = false;  // every byte read was valid in the encoding
};

// Opens path unbuffered (chunks go straight into the read buffer). The file
// is null when path cannot be read as a file: missing, unreadable, a folder.
CXmlFile OpenXmlFile(const std::u16string& path);

// Reads the file as UTF-8, stopping at the first invalid byte. head receives
// the file's first bytes, where an XML declaration stands.
CTextReading ReadUtf8(CXmlFile& file, std::vector<char>& buffer, std::u16string& text,
                      std::string& head);
// Reads the file in its legacy reading, for a document that is not valid,
// well-formed UTF-8: the encoding the declaration in head names when iconv
// knows it, else the one charsetHint names, else GB18030 (GB2312 and GBK are
// read as GB18030). Bytes invalid in that encoding are replaced.
CTextReading ReadLegacy(CXmlFile& file, std::string_view head, std::string_view charsetHint,
                        std::vector<char>& buffer, std::u16string& text);
// Reads the file in the document's own encoding only: the declared one, else
// the one charsetHint names, else UTF-8; stops at the first invalid byte.
// Not valid (and text empty) when iconv does not know the encoding.
CTextReading ReadOwnEncoding(CXmlFile& file, std::string_view charsetHint,
                             std::vector<char>& buffer, std::u16string& text);

// "N bytes to M wide chars": what a load read and what it made of it.
std::u16string LoadNote(uint64_t bytes, size_t units);

}  // namespace vantrel
