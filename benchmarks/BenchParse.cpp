// Parser benchmark: generates RSS documents of about 1, 20 and 200 MB
// (escaped-HTML and CDATA descriptions, a quarter of the items in Chinese),
// and Atom documents of the same sizes holding the same news,
// and measures, in one run and on the same bytes: a memcpy of the buffer
// (the floor), pugixml's load_buffer, libxml2's xmlReadMemory, CXmlDoc's
// parse of the ready UTF-16 text (SetText) and CXmlDoc's LoadFromFile
// (reading and conversion included), and then the decoded text of every
// element (ElementText, the reading a feed mapping does). Throughput is in
// MB/s of the UTF-8 input; peak memory is measured in a fresh child process
// per load.
//
// Usage: vantrel_bench_parse --data DIR [--sizes 1,20,200]
//        vantrel_bench_parse --peak vantrel|pugixml|libxml2 FILE TINY   (child mode)
#include <libxml/parser.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "markup/CXmlDoc.h"
#include "platform/Text.h"

namespace {

using Clock = std::chrono::steady_clock;
using vantrel::CXmlDoc;

// ---------------------------------------------------------------------------
// Document generator: deterministic, written item by item so that a 200 MB
// document needs no more than a small buffer.

class CRandom {
public:
    // One xorshift step on 64 bits, of which bits 16 to 47 are returned. The state must not be
    // zero, since zero would only yield zero again. The fixed start value gives each new generator
    // the same sequence, which makes the documents repeatable.
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 16);
    }
    // n must not be zero. The remainder favours small results very slightly, which does not matter
    // for filler text.
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint64_t state = 0x9E3779B97F4A7C15ull;
};

const char* const kWords[] = {
    "market",  "report",    "city",     "council",   "plans",   "new",      "rail",    "line",
    "between", "the",       "harbour",  "and",       "airport", "after",    "years",   "of",
    "debate",  "about",     "costs",    "residents", "said",    "they",     "expect",  "delays",
    "during",  "work",      "on",       "bridge",    "which",   "will",     "close",   "for",
    "three",   "weeks",     "in",       "spring",    "weather", "service",  "warned",  "heavy",
    "rain",    "across",    "northern", "regions",   "while",   "farmers",  "welcome", "relief",
    "from",    "drought",   "shares",   "rose",      "sharply", "software", "company", "results",
    "beat",    "forecasts", "team",     "won",       "final",   "match",    "season",  "coach",
};
// Common characters of simplified Chinese, each three bytes in UTF-8.
const char kHanzi[] =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可也你说年新闻报道"
    "市场经济发展城市交通铁路机场建设居民表示工程桥梁关闭天气预报北方地区降雨农民干旱公司业绩"
    "股票上涨球队比赛冠军教练赛季政府政策教育学校学生医院健康科技网络手机数据安全环境能源价格";

void AppendWords(std::string& out, CRandom& random, int count) {
    for (int i = 0; i < count; ++i) {
        if (i) {
            out += ' ';
        }
        out += kWords[random.Below(sizeof kWords / sizeof *kWords)];
    }
}

// Characters are picked by byte offset: the array's size without its terminator, divided by 3, is
// their number, and an offset that is a multiple of 3 does not split one. A character of another
// length in kHanzi would break this. A comma follows every seventeenth character, and a full stop
// ends the text.
void AppendHanzi(std::string& out, CRandom& random, int count) {
    const size_t chars = (sizeof kHanzi - 1) / 3;
    for (int i = 0; i < count; ++i) {
        out.append(kHanzi + 3 * random.Below(static_cast<uint32_t>(chars)), 3);
        if (i % 17 == 16) {
            out += "，";
        }
    }
    out += "。";
}

// The item's shape follows from id: id % 4 == 3 makes it Chinese, an even id gives escaped HTML
// and an odd one CDATA. Id 6 is thus English and escaped, id 7 Chinese in CDATA. Lengths and words
// come from random, so adding or moving a call to it changes all the text that follows.
void AppendItem(std::string& out, CRandom& random, uint32_t id) {
    const bool chinese = id % 4 == 3;
    // A Chinese sentence gets two characters for each word asked for. AppendHanzi ends its text
    // with a full stop itself, while AppendWords does not, so the dot is added here.
    auto sentence = [&](int words) {
        if (chinese) {
            AppendHanzi(out, random, words * 2);
        } else {
            AppendWords(out, random, words);
            out += '.';
        }
    };
    out += "  <item>\n    <title>";
    sentence(6 + static_cast<int>(random.Below(6)));
    out += "</title>\n    <link>https://news.example.com/";
    out += std::to_string(2020 + id % 5) + "/" + std::to_string(id) + ".html</link>\n";
    out += "    <description>";
    const int paragraphs = 1 + static_cast<int>(random.Below(3));
    if (id % 2 == 0) {  // escaped HTML
        for (int p = 0; p < paragraphs; ++p) {
            // Tags and quotes are written as entities, so an XML parser sees text with many
            // references to decode and no child elements.
            out += "&lt;p&gt;";
            sentence(12 + static_cast<int>(random.Below(20)));
            out += " &lt;a href=&quot;https://news.example.com/tag/";
            out += std::to_string(random.Below(500));
            out += "&quot;&gt;";
            sentence(2);
            out += "&lt;/a&gt; &amp; ";
            sentence(8);
            out += "&lt;/p&gt;";
        }
        out +=
            "&lt;img src=&quot;https://img.example.com/" + std::to_string(id) + ".jpg&quot; /&gt;";
    } else {  // HTML in a CDATA section
        out += "<![CDATA[";
        for (int p = 0; p < paragraphs; ++p) {
            out += "<p>";
            sentence(12 + static_cast<int>(random.Below(20)));
            out += " <a href=\"https://news.example.com/tag/" + std::to_string(random.Below(500)) +
                   "\">";
            sentence(2);
            out += "</a></p>";
        }
        out += "]]>";
    }
    out += "</description>\n";
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char date[64];
    // The parts are remainders of id and stay within their ranges; the weekday is not worked out
    // from the date. Id 30 gives "Wed, 03 Jul 2020 06:30:30 +0800".
    std::snprintf(date, sizeof date, "%s, %02u %s %u %02u:%02u:%02u +0800", kDays[id % 7],
                  1 + id % 28, kMonths[id % 12], 2020 + id % 5, id % 24, id % 60, (id * 7) % 60);
    out += "    <pubDate>";
    out += date;
    out += "</pubDate>\n    <guid isPermaLink=\"false\">news-" + std::to_string(id) + "</guid>\n";
    out += "    <category>";
    sentence(1);
    out += "</category>\n  </item>\n";
}

// Adds items until the bytes written and buffered reach targetBytes, then the closing tags, so a
// complete file is never smaller than the target. MeasureSize relies on this when it decides
// whether an existing file can be used again.
bool GenerateRss(const std::filesystem::path& path, uint64_t targetBytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    CRandom random;
    std::string buffer =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
        "  <title>新闻 Example News</title>\n  <link>https://news.example.com/</link>\n"
        "  <description>Generated feed &amp; test data</description>\n";
    uint64_t written = 0;
    for (uint32_t id = 1; written + buffer.size() < targetBytes; ++id) {
        AppendItem(buffer, random, id);
        // Past 1 MiB the buffer is written out and emptied, so memory use does not grow with the
        // document.
        if (buffer.size() > (1 << 20)) {
            written += std::fwrite(buffer.data(), 1, buffer.size(), f);
            buffer.clear();
        }
    }
    buffer += "</channel>\n</rss>\n";
    written += std::fwrite(buffer.data(), 1, buffer.size(), f);
    return std::fclose(f) == 0;
}

// The same news as an Atom feed: an entry per item with the same texts, the
// escaped-HTML descriptions as content of type html and the CDATA ones as
// xhtml content, dates in RFC 3339.
void AppendEntry(std::string& out, CRandom& random, uint32_t id) {
    std::string item;
    // Making the RSS item first draws the same numbers from random in the same order, so entry id
    // carries the same texts as RSS item id. The parts are then cut out of it.
    AppendItem(item, random, id);
    auto between = [&](const char* open, const char* close) {
        // A missing opening tag needs no test of its own before the second search: find started at
        // npos gives npos again, and the result is an empty string.
        const size_t from = item.find(open);
        const size_t to = item.find(close, from);
        return from == std::string::npos || to == std::string::npos
                   ? std::string()
                   : item.substr(from + std::strlen(open), to - from - std::strlen(open));
    };
    std::string description = between("<description>", "</description>");
    // rfind limited to position 0 tests for a prefix without searching the rest of the text.
    const bool cdata = description.rfind("<![CDATA[", 0) == 0;
    out += "  <entry>\n    <title>" + between("<title>", "</title>") + "</title>\n";
    out += "    <link rel=\"alternate\" type=\"text/html\" href=\"" + between("<link>", "</link>") +
           "\"/>\n";
    out += "    <id>tag:news.example.com,2024:" + std::to_string(id) + "</id>\n";
    char date[64];
    std::snprintf(date, sizeof date, "%u-%02u-%02uT%02u:%02u:%02u+08:00", 2020 + id % 5,
                  1 + id % 12, 1 + id % 28, id % 24, id % 60, (id * 7) % 60);
    out += std::string("    <published>") + date + "</published>\n    <updated>" + date +
           "</updated>\n";
    if (cdata) {
        // The opening mark has 9 characters and the closing "]]>" has 3, so taking 12 off the size
        // leaves just the HTML between them. Its tags are balanced and it holds no bare ampersand,
        // so it can stand in the document as real elements.
        description = description.substr(9, description.size() - 12);
        out += "    <content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">" +
               description + "</div></content>\n";
    } else {
        // The text was taken from the item still escaped and goes in unchanged; escaping it again
        // would turn "&lt;" into "&amp;lt;".
        out += "    <content type=\"html\">" + description + "</content>\n";
    }
    out += "    <category term=\"" + between("<category>", "</category>") + "\"/>\n  </entry>\n";
}

bool GenerateAtom(const std::filesystem::path& path, uint64_t targetBytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    // A new generator and ids from 1 repeat the sequence of GenerateRss. The number of entries can
    // still differ from the number of items, as the size of the markup decides when the target is
    // reached.
    CRandom random;
    std::string buffer =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
        "  <title>新闻 Example News</title>\n  <link href=\"https://news.example.com/\"/>\n"
        "  <id>tag:news.example.com,2024:feed</id>\n  <updated>2024-01-01T00:00:00Z</updated>\n";
    uint64_t written = 0;
    for (uint32_t id = 1; written + buffer.size() < targetBytes; ++id) {
        AppendEntry(buffer, random, id);
        if (buffer.size() > (1 << 20)) {
            written += std::fwrite(buffer.data(), 1, buffer.size(), f);
            buffer.clear();
        }
    }
    buffer += "</feed>\n";
    written += std::fwrite(buffer.data(), 1, buffer.size(), f);
    return std::fclose(f) == 0;
}

// ---------------------------------------------------------------------------
// Measuring

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The string gets its full size first, so the file is read in one piece into one allocation.
    // file_size throws when there is no such file.
    std::string bytes(std::filesystem::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

uint64_t StatusField(const char* name) {  // kB -> bytes
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t len = std::strlen(name);
    while (std::getline(status, line)) {
        if (line.compare(0, len, name) == 0) {
            // Skips the name and the colon after it; strtoull passes over the blanks and stops at
            // the unit. "VmRSS:   2048 kB" gives 2097152.
            return std::strtoull(line.c_str() + len + 1, nullptr, 10) * 1024;
        }
    }
    return 0;
}

// Child mode: one load of file, prints how far the resident set grew. A
// load of a tiny document first brings in the code and the libraries'
// start-up allocations, which are not the load's memory.
int PeakChild(const std::string& kind, const std::string& file, const std::string& tiny) {
    if (kind == "vantrel") {
        CXmlDoc warm;
        warm.LoadFromFile(vantrel::Utf8ToUtf16(tiny));
    } else if (kind == "pugixml") {
        pugi::xml_document warm;
        warm.load_file(tiny.c_str());
    } else if (kind == "libxml2") {
        // XML_PARSE_HUGE lifts the library's built-in size limits and XML_PARSE_NONET forbids
        // network access. The measured load uses the same flags, so the warm-up runs the same way.
        xmlFreeDoc(xmlReadFile(tiny.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE));
    }
    // VmHWM is the highest resident size the process has reached so far, and the growth is counted
    // from the current size taken here. This works only with one load per process, as an earlier,
    // larger one would already have raised the mark.
    const uint64_t before = StatusField("VmRSS");
    bool ok = false;
    if (kind == "vantrel") {
        CXmlDoc doc;
        ok = doc.LoadFromFile(vantrel::Utf8ToUtf16(file));
        std::printf("%llu\n", static_cast<unsigned long long>(StatusField("VmHWM") - before));
    } else if (kind == "pugixml") {
        pugi::xml_document doc;
        ok = static_cast<bool>(doc.load_file(file.c_str()));
        std::printf("%llu\n", static_cast<unsigned long long>(StatusField("VmHWM") - before));
    } else if (kind == "libxml2") {
        xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        ok = doc != nullptr;
        std::printf("%llu\n", static_cast<unsigned long long>(StatusField("VmHWM") - before));
        xmlFreeDoc(doc);
    }
    // The figure is printed even when the load failed; the exit code tells MeasurePeak to discard
    // it. An unknown kind loads nothing, prints nothing and also ends with 1.
    return ok ? 0 : 1;
}

// Peak memory of one load in a fresh process, in bytes (0 on failure).
uint64_t MeasurePeak(const char* kind, const std::filesystem::path& file) {
    int fds[2];
    if (pipe(fds) != 0) {
        return 0;
    }
    // A forked child alone would start with a copy of this process's memory. Running the program
    // again through execl gives it a new address space, which the measurement needs.
    pid_t pid = fork();
    if (pid == 0) {
        // The pipe takes the place of standard output, where PeakChild prints its figure. After
        // that neither original descriptor is needed in the child.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        // main writes tiny.xml into the data folder before any measuring, so it lies beside the
        // document.
        const std::string tiny = (file.parent_path() / "tiny.xml").string();
        execl("/proc/self/exe", "vantrel_bench_parse", "--peak", kind, file.c_str(), tiny.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit leaves the output buffers copied from the parent
        // unflushed, so nothing is printed twice, and the code 127 makes the parent return 0.
        _exit(127);
    }
    // The parent's write end has to be closed before the loop: read reports the end only once no
    // write end is open, and the loop would otherwise wait for ever.
    close(fds[1]);
    std::string out;
    char buf[64];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return 0;
    }
    return std::strtoull(out.c_str(), nullptr, 10);
}

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// One line of the printed table. The time starts at 1e30, so the first round always replaces it.
struct Row {
    std::string name;
    double seconds;
    uint64_t peak;  // 0: not measured
};

// What main holds against its goals: the real size of the file, the best times in seconds and the
// peak memory of a load in bytes.
struct SizeResult {
    std::string format;  // "rss" or "atom"
    int megabytes;
    uint64_t bytes;
    double pugixml;
    double parse;
    double load;
    uint64_t loadPeak;
};

void Fail(const std::string& what) {
    std::fprintf(stderr, "bench-parse: %s\n", what.c_str());
    std::exit(1);
}

// Runs every contender once per round and keeps each one's best time, so
// that a busy machine slows all of them alike and the ratios hold.
SizeResult MeasureSize(const std::filesystem::path& dir, const std::string& format, int megabytes) {
    // The name carries the format, the size and a version mark. After a change to the generators
    // an existing file would still be used under the same name, so the mark has to change with
    // them.
    const std::filesystem::path file =
        dir / (format + "-" + std::to_string(megabytes) + "mb-v1.xml");
    // The target counts in units of 1048576 bytes while the report divides by 1e6, so a 20 MB
    // document is at least 20971520 bytes and shows as about 21.0 MB.
    const uint64_t target = uint64_t(megabytes) << 20;
    // A file that is large enough is used again, so later runs measure the same bytes; one left
    // too short is generated anew.
    if (!std::filesystem::exists(file) || std::filesystem::file_size(file) < target) {
        const bool made = format == "atom" ? GenerateAtom(file, target) : GenerateRss(file, target);
        if (!made) {
            Fail("cannot write " + file.string());
        }
    }
    // Up to 1 MB there are 40 rounds, up to 20 MB 10, and above that 3: short timings scatter
    // more, and repeating them costs little.
    const int rounds = megabytes <= 1 ? 40 : megabytes <= 20 ? 10 : 3;
    // These values index rows, so their order must match the list that follows.
    enum { kMemcpy, kPugixml, kLibxml2, kParse, kLoad, kText };
    std::vector<Row> rows = {
        {"memcpy (floor)", 1e30, 0},        {"pugixml load_buffer", 1e30, 0},
        {"libxml2 xmlReadMemory", 1e30, 0}, {"CXmlDoc parse (SetText, UTF-16 ready)", 1e30, 0},
        {"CXmlDoc LoadFromFile", 1e30, 0},  {"CXmlDoc ElementText of every element", 1e30, 0}};
    auto keep = [&](int row, double seconds) {
        rows[row].seconds = std::min(rows[row].seconds, seconds);
    };
    SizeResult result{format, megabytes, 0, 0, 0, 0, 0};
    uint32_t elements = 0;
    {
        const std::string bytes = ReadAll(file);
        result.bytes = bytes.size();
        const std::u16string text = vantrel::Utf8ToUtf16(bytes);
        const std::u16string path = vantrel::Utf8ToUtf16(file.string());
        std::string copy(bytes.size(), '\0');
        pugi::xml_document pugiDoc;
        CXmlDoc parsed;
        CXmlDoc loaded;  // kept: its buffers serve every load
        std::u16string input;
        for (int round = 0; round < rounds; ++round) {
            auto t0 = Clock::now();
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            keep(kMemcpy, Seconds(t0));

            t0 = Clock::now();
            bool ok = static_cast<bool>(pugiDoc.load_buffer(bytes.data(), bytes.size()));
            keep(kPugixml, Seconds(t0));
            // The time is already kept, so releasing the tree does not count; the libxml2 document
            // is likewise freed after its timing.
            pugiDoc.reset();
            if (!ok) {
                Fail("pugixml failed");
            }

            t0 = Clock::now();
            // The size parameter is an int, so a document has to stay below 2 GiB.
            xmlDocPtr xml = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "feed.xml",
                                          nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
            keep(kLibxml2, Seconds(t0));
            if (!xml) {
                Fail("libxml2 failed");
            }
            xmlFreeDoc(xml);

            // SetText is handed the string with std::move, so each round needs a new copy. Making
            // it before the clock starts keeps the copying out of the parse time.
            input = text;
            t0 = Clock::now();
            parsed.SetText(std::move(input));
            keep(kParse, Seconds(t0));
            if (!parsed.CheckStructure()) {
                Fail("CXmlDoc parse failed: " + vantrel::Utf16ToUtf8(parsed.ErrorText()));
            }
            elements = parsed.ElementCount();
            parsed.SetText({});  // the old text is released outside the timing

            t0 = Clock::now();
            ok = loaded.LoadFromFile(path);
            keep(kLoad, Seconds(t0));
            if (!ok) {
                Fail("LoadFromFile failed: " + vantrel::Utf16ToUtf8(loaded.ErrorText()));
            }

            t0 = Clock::now();
            // Reads from the document loaded just above, whose elements are numbered from 1 to
            // ElementCount inclusive. Adding up the sizes gives the calls a result that is used,
            // so they cannot be optimised away.
            size_t textUnits = 0;
            for (uint32_t e = 1; e <= loaded.ElementCount(); ++e) {
                textUnits += loaded.ElementText(e).size();
            }
            keep(kText, Seconds(t0));
            if (textUnits == 0) {
                Fail("ElementText gave no text");
            }
        }
    }
    result.pugixml = rows[kPugixml].seconds;
    result.parse = rows[kParse].seconds;
    result.load = rows[kLoad].seconds;
    // The block above has ended and released its buffers and documents before the children start.
    // A zero here stops the run because main needs the figure for a goal; for the other two
    // libraries it only leaves the column blank.
    result.loadPeak = MeasurePeak("vantrel", file);
    if (result.loadPeak == 0) {
        Fail("the peak memory of a load could not be measured");
    }
    rows[kLoad].peak = result.loadPeak;
    rows[kPugixml].peak = MeasurePeak("pugixml", file);
    rows[kLibxml2].peak = MeasurePeak("libxml2", file);
    const int runs = rounds;

    std::printf("\n%d MB %s document: %.1f MB, %u elements, best of %d rounds\n", megabytes,
                format == "atom" ? "Atom" : "RSS", result.bytes / 1e6, elements, runs);
    std::printf("  %-40s %10s %10s %12s %16s\n", "", "ms", "MB/s", "vs pugixml",
                "peak MB (x file)");
    for (const Row& row : rows) {
        char peak[64] = "";
        if (row.peak) {
            std::snprintf(peak, sizeof peak, "%.1f (%.2fx)", row.peak / 1e6,
                          double(row.peak) / result.bytes);
        }
        // The ratio is pugixml's time over the row's, so above 1 is faster: 20 ms against
        // pugixml's 40 ms prints 2.00x.
        std::printf("  %-40s %10.2f %10.0f %11.2fx %16s\n", row.name.c_str(), row.seconds * 1e3,
                    result.bytes / row.seconds / 1e6, result.pugixml / row.seconds, peak);
    }
    std::fflush(stdout);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested before the options, so that a child started by MeasurePeak only loads its one file
    // and does not begin a benchmark of its own.
    if (argc == 5 && std::strcmp(argv[1], "--peak") == 0) {
        return PeakChild(argv[2], argv[3], argv[4]);
    }
    std::filesystem::path dir;
    std::string sizes = "1,20,200";
    // Arguments are taken in pairs of option and value. An unknown pair is skipped, and so is a
    // last option without a value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--data") == 0) {
            dir = argv[i + 1];
        } else if (std::strcmp(argv[i], "--sizes") == 0) {
            sizes = argv[i + 1];
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: vantrel_bench_parse --data DIR [--sizes 1,20,200]\n");
        return 2;
    }
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // child opens it.
    std::ofstream(dir / "tiny.xml") << "<rss><channel><title>新闻</title></channel></rss>\n";
    // Setting up libxml2's global state here keeps that work out of the first timed round.
    xmlInitParser();

    std::vector<SizeResult> results;
    for (size_t start = 0; start < sizes.size();) {
        size_t comma = sizes.find(',', start);
        if (comma == std::string::npos) {
            comma = sizes.size();
        }
        const int megabytes = std::atoi(sizes.substr(start, comma - start).c_str());
        results.push_back(MeasureSize(dir, "rss", megabytes));
        results.push_back(MeasureSize(dir, "atom", megabytes));
        // After the last size this steps one past the end, which stops the loop: for "1,20" start
        // goes 0, 2, 5.
        start = comma + 1;
    }

    std::printf("\n");
    bool pass = true;
    auto target = [&](const std::string& name, double measured, const char* unit, bool atLeast,
                      double goal) {
        // The goal itself counts as met. One miss makes pass false for good, yet the remaining
        // targets are still checked and printed.
        const bool ok = atLeast ? measured >= goal : measured <= goal;
        pass = pass && ok;
        std::printf("target %s: %.2f%s (goal %s %.2f%s) %s\n", name.c_str(), measured, unit,
                    atLeast ? ">=" : "<=", goal, unit, ok ? "PASS" : "FAIL");
    };
    // RSS documents keep their target names; Atom ones carry the format.
    auto name = [](const SizeResult& r, const char* what) {
        // Gives "parse-20mb" for an RSS document and "atom-parse-20mb" for an Atom one.
        return (r.format == "rss" ? std::string() : r.format + "-") + what + "-" +
               std::to_string(r.megabytes) + "mb";
    };
    for (const SizeResult& r : results) {
        if (r.megabytes <= 20) {
            // Both parsers read the same bytes, so the throughput ratio is the times turned over:
            // 30 ms for pugixml against 24 ms gives 1.25, which meets the goal. Documents above 20
            // MB have no parse goal.
            target(name(r, "parse") + "-throughput-vs-pugixml", r.pugixml / r.parse, "x", true,
                   1.0);
        }
    }
    for (const SizeResult& r : results) {
        // Here the ratio is of times, so lower is better. The load includes reading and converting
        // the file, while pugixml's time starts from bytes already in memory.
        target(name(r, "load") + "-time-vs-pugixml", r.load / r.pugixml, "x", false, 2.0);
    }
    for (const SizeResult& r : results) {
        // A peak of 50 MB for a file of 20 MB is exactly 2.5 and still passes.
        target(name(r, "load") + "-peak-memory-vs-file", double(r.loadPeak) / r.bytes, "x", false,
               2.5);
    }
    return pass ? 0 : 1;
}
