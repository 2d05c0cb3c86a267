#include "update/SearchIndex.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "platform/Text.h"
#include "update/HtmlText.h"

namespace vantrel {

namespace {

// ---------------------------------------------------------------------------
// UTF-8

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point that starts at text[pos] (pos < text.size()) and its length
// in bytes. Anything that is not a whole, shortest, valid sequence (a stray
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a
// sequence cut off by the end) reads as U+FFFD of length 1, so a walk over
// any bytes always moves on.
char32_t DecodeAt(std::string_view text, size_t pos, size_t& length) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    length = 1;
    if (lead < 0x80) {
        return lead;
    }
    size_t need = 0;
    char32_t cp = 0;
    unsigned char low = 0x80;  // the range the second byte must fall in
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return kReplacement;
    }
    if (text.size() - pos <= need) {
        return kReplacement;
    }
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    if (second < low || second > high) {
        return kReplacement;
    }
    for (size_t i = 1; i <= need; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte)) {
            return kReplacement;
        }
        cp = (cp << 6) | (byte & 0x3F);
    }
    length = need + 1;
    return cp;
}

// ---------------------------------------------------------------------------
// Kinds of characters

enum class CharClass { Separator, Word, Cjk };

struct CharRange {
    char32_t first;
    char32_t last;
    CharClass kind;
};

// The characters from U+0080 up that separate words or belong to CJK runs,
// in order and without overlaps; every character outside them is part of a
// word (letters of the alphabets, combining marks, and whatever is not
// listed: a gap here makes at worst a longer word).
constexpr CharRange kCharRanges[] = {
    {0x0080, 0x00A9, CharClass::Separator},  // C1 controls, no-break space, ¡ ¢ £ ... ©
    {0x00AB, 0x00B4, CharClass::Separator},  // « ... ´ (ª is a letter)
    {0x00B6, 0x00B9, CharClass::Separator},  // ¶ · ¸ ¹ (µ is a letter)
    {0x00BB, 0x00BF, CharClass::Separator},  // » ¼ ½ ¾ ¿ (º is a letter)
    {0x00D7, 0x00D7, CharClass::Separator},  // ×
    {0x00F7, 0x00F7, CharClass::Separator},  // ÷
    {0x037E, 0x037E, CharClass::Separator},  // Greek question mark
    {0x0387, 0x0387, CharClass::Separator},  // Greek ano teleia
    {0x060C, 0x060C, CharClass::Separator},  // Arabic comma
    {0x061B, 0x061B, CharClass::Separator},  // Arabic semicolon
    {0x061F, 0x061F, CharClass::Separator},  // Arabic question mark
    {0x06D4, 0x06D4, CharClass::Separator},  // Arabic full stop
    {0x0964, 0x0965, CharClass::Separator},  // Devanagari danda
    {0x1100, 0x11FF, CharClass::Cjk},        // Hangul Jamo
    {0x1680, 0x1680, CharClass::Separator},  // Ogham space
    {0x2000, 0x2BFF, CharClass::Separator},  // spaces, punctuation, symbols, arrows, ...
    {0x2E00, 0x2E7F, CharClass::Separator},  // supplemental punctuation
    {0x2E80, 0x2FDF, CharClass::Cjk},        // CJK and Kangxi radicals
    {0x2FF0, 0x3004, CharClass::Separator},  // ideographic description, 　 、 。 〃 〄
    {0x3005, 0x3007, CharClass::Cjk},        // 々 〆 〇
    {0x3008, 0x3020, CharClass::Separator},  // 〈 〉 《 》 「 」 【 】 ... 〠
    {0x3021, 0x3029, CharClass::Cjk},        // Hangzhou numerals
    {0x302A, 0x3030, CharClass::Separator},  // tone marks, 〰
    {0x3031, 0x3035, CharClass::Cjk},        // kana repeat marks
    {0x3036, 0x303A, CharClass::Separator},    {0x303B, 0x303C, CharClass::Cjk},  // 〻 〼
    {0x303D, 0x3040, CharClass::Separator},    {0x3041, 0x309F, CharClass::Cjk},  // Hiragana
    {0x30A0, 0x30A0, CharClass::Separator},                                       // ゠
    {0x30A1, 0x30FA, CharClass::Cjk},                                             // Katakana
    {0x30FB, 0x30FB, CharClass::Separator},                                       // ・
    {0x30FC, 0x31FF, CharClass::Cjk},           // ー, Bopomofo, Hangul compatibility Jamo, ...
    {0x3200, 0x33FF, CharClass::Separator},     // enclosed CJK letters, CJK compatibility
    {0x3400, 0x4DBF, CharClass::Cjk},           // CJK Unified Ideographs Extension A
    {0x4DC0, 0x4DFF, CharClass::Separator},     // hexagram symbols
    {0x4E00, 0x9FFF, CharClass::Cjk},           // CJK Unified Ideographs
    {0xA000, 0xA4CF, CharClass::Cjk},           // Yi
    {0xA960, 0xA97F, CharClass::Cjk},           // Hangul Jamo Extended-A
    {0xAC00, 0xD7FF, CharClass::Cjk},           // Hangul syllables, Jamo Extended-B
    {0xE000, 0xF8FF, CharClass::Separator},     // private use
    {0xF900, 0xFAFF, CharClass::Cjk},           // CJK Compatibility Ideographs
    {0xFE00, 0xFE6F, CharClass::Separator},     // variation selectors, vertical and small forms
    {0xFEFF, 0xFF0F, CharClass::Separator},     // byte-order mark, ！ ＂ ... ／
    {0xFF1A, 0xFF20, CharClass::Separator},     // ： ； ... ＠
    {0xFF3B, 0xFF40, CharClass::Separator},     // ［ ＼ ］ ＾ ＿ ｀
    {0xFF5B, 0xFF65, CharClass::Separator},     // ｛ ｜ ｝ ～ and half-width 。「」、・
    {0xFF66, 0xFFDC, CharClass::Cjk},           // half-width Katakana and Hangul
    {0xFFDD, 0xFFFF, CharClass::Separator},     // ￠ ￡ ..., U+FFFD
    {0x1B000, 0x1B16F, CharClass::Cjk},         // Kana supplement and extensions
    {0x1F000, 0x1FBFF, CharClass::Separator},   // emoji, pictographs, game symbols
    {0x20000, 0x3FFFF, CharClass::Cjk},         // CJK Unified Ideographs Extension B and on
    {0xE0000, 0x10FFFF, CharClass::Separator},  // tags, variation selectors, private use
};

CharClass Classify(char32_t cp) {
    if (cp < 0x80) {
        const bool alnum =
            (cp >= U'0' && cp <= U'9') || (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z');
        return alnum ? CharClass::Word : CharClass::Separator;
    }
    const auto* range =
        std::upper_bound(std::begin(kCharRanges), std::end(kCharRanges), cp,
                         [](char32_t value, const CharRange& r) { return value < r.first; });
    if (range == std::begin(kCharRanges)) {
        return CharClass::Word;
    }
    --range;
    return cp <= range->last ? range->kind : CharClass::Word;
}

// The kind of the character that starts at text[pos], and its length in
// bytes; ASCII, most of a feed's text, without decoding.
CharClass ClassAt(std::string_view text, size_t pos, size_t& length) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
        length = 1;
        return Classify(byte);
    }
    return Classify(DecodeAt(text, pos, length));
}

// ---------------------------------------------------------------------------
// Letter case

struct FoldBlock {
    char32_t first;  // an upper-case letter; its lower case follows it
    char32_t last;
};

// The blocks where upper and lower case letters alternate.
constexpr FoldBlock kFoldBlocks[] = {
    {0x0100, 0x012E}, {0x0132, 0x0136}, {0x0139, 0x0147}, {0x014A, 0x0176}, {0x0179, 0x017D},
    {0x01CD, 0x01DB}, {0x01DE, 0x01EE}, {0x01F8, 0x021E}, {0x0222, 0x0232}, {0x0246, 0x024E},
    {0x03D8, 0x03EE}, {0x0460, 0x0480}, {0x048A, 0x04BE}, {0x04C1, 0x04CD}, {0x04D0, 0x052E},
    {0x1E00, 0x1E94}, {0x1EA0, 0x1EFE},
};

struct FoldPair {
    char32_t upper;
    char32_t lower;
};

// The letters whose lower case lies anywhere else, in order.
constexpr FoldPair kFoldPairs[] = {
    {0x0130, 0x0069}, {0x0178, 0x00FF}, {0x017F, 0x0073}, {0x0181, 0x0253}, {0x0182, 0x0183},
    {0x0184, 0x0185}, {0x0186, 0x0254}, {0x0187, 0x0188}, {0x0189, 0x0256}, {0x018A, 0x0257},
    {0x018B, 0x018C}, {0x018E, 0x01DD}, {0x018F, 0x0259}, {0x0190, 0x025B}, {0x0191, 0x0192},
    {0x0193, 0x0260}, {0x0194, 0x0263}, {0x0196, 0x0269}, {0x0197, 0x0268}, {0x0198, 0x0199},
    {0x019C, 0x026F}, {0x019D, 0x0272}, {0x019F, 0x0275}, {0x01A0, 0x01A1}, {0x01A2, 0x01A3},
    {0x01A4, 0x01A5}, {0x01A6, 0x0280}, {0x01A7, 0x01A8}, {0x01A9, 0x0283}, {0x01AC, 0x01AD},
    {0x01AE, 0x0288}, {0x01AF, 0x01B0}, {0x01B1, 0x028A}, {0x01B2, 0x028B}, {0x01B3, 0x01B4},
    {0x01B5, 0x01B6}, {0x01B7, 0x0292}, {0x01B8, 0x01B9}, {0x01BC, 0x01BD}, {0x01C4, 0x01C6},
    {0x01C5, 0x01C6}, {0x01C7, 0x01C9}, {0x01C8, 0x01C9}, {0x01CA, 0x01CC}, {0x01CB, 0x01CC},
    {0x01F1, 0x01F3}, {0x01F2, 0x01F3}, {0x01F4, 0x01F5}, {0x01F6, 0x0195}, {0x01F7, 0x01BF},
    {0x0220, 0x019E}, {0x023A, 0x2C65}, {0x023B, 0x023C}, {0x023D, 0x019A}, {0x023E, 0x2C66},
    {0x0241, 0x0242}, {0x0243, 0x0180}, {0x0244, 0x0289}, {0x0245, 0x028C}, {0x0370, 0x0371},
    {0x0372, 0x0373}, {0x0376, 0x0377}, {0x037F, 0x03F3}, {0x0386, 0x03AC}, {0x0388, 0x03AD},
    {0x0389, 0x03AE}, {0x038A, 0x03AF}, {0x038C, 0x03CC}, {0x038E, 0x03CD}, {0x038F, 0x03CE},
    {0x03C2, 0x03C3}, {0x03CF, 0x03D7}, {0x03F4, 0x03B8}, {0x03F7, 0x03F8}, {0x03F9, 0x03F2},
    {0x03FA, 0x03FB}, {0x03FD, 0x037B}, {0x03FE, 0x037C}, {0x03FF, 0x037D}, {0x04C0, 0x04CF},
    {0x1E9E, 0x00DF},
};

// The lower-case (folded) form of a word character, for the alphabets a feed
// reader meets most: ASCII, Latin-1, Latin Extended-A and -B (with the
// pinyin tone letters Ǎ...Ǜ and Vietnamese Ơ Ư), Latin Extended Additional,
// Greek without the polytonic letters, Cyrillic, Armenian; full-width Latin
// letters and digits become ASCII; final sigma reads as sigma and long s as
// s. Other characters stay.
char32_t FoldCase(char32_t cp) {
    if (cp < 0x80) {
        return cp >= U'A' && cp <= U'Z' ? cp + 32 : cp;
    }
    if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) ||
        (cp >= 0x410 && cp <= 0x42F)) {
        return cp + 32;
    }
    if (cp >= 0x400 && cp <= 0x40F) {
        return cp + 80;
    }
    if (cp >= 0x531 && cp <= 0x556) {
        return cp + 48;
    }
    if (cp >= 0xFF10 && cp <= 0xFF19) {
        return U'0' + (cp - 0xFF10);
    }
    if ((cp >= 0xFF21 && cp <= 0xFF3A) || (cp >= 0xFF41 && cp <= 0xFF5A)) {
        return U'a' + ((cp - 0xFF21) % 0x20);
    }
    for (const FoldBlock& block : kFoldBlocks) {
        if (cp >= block.first && cp <= block.last && (cp - block.first) % 2 == 0) {
            return cp + 1;
        }
    }
    const auto* pair =
        std::lower_bound(std::begin(kFoldPairs), std::end(kFoldPairs), cp,
                         [](const FoldPair& p, char32_t value) { return p.upper < value; });
    return pair != std::end(kFoldPairs) && pair->upper == cp ? pair->lower : cp;
}

// ---------------------------------------------------------------------------
// Segments: the words and CJK runs of a text

struct Segment {
    CharClass kind = CharClass::Word;  // Word or Cjk
    size_t begin = 0;                  // byte offsets into the text
    size_t end = 0;
    size_t chars = 0;  // code points
};

// Walks UTF-8 text (any bytes) segment by segment; the query builder and the
// tokenizer share it, so a query's terms are cut as the index's words are.
class CSegmenter {
public:
    explicit CSegmenter(std::string_view text) : text(text) {}

    // The next segment; false after the last.
    bool Next(Segment& segment) {
        size_t length = 0;
        CharClass kind = CharClass::Separator;
        while (pos < text.size()) {
            kind = ClassAt(text, pos, length);
            if (kind != CharClass::Separator) {
                break;
            }
            pos += length;
        }
        if (pos >= text.size()) {
            return false;
        }
        segment.kind = kind;
        segment.begin = pos;
        segment.chars = 0;
        while (pos < text.size() && ClassAt(text, pos, length) == kind) {
            pos += length;
            ++segment.chars;
        }
        segment.end = pos;
        return true;
    }

private:
    std::string_view text;
    size_t pos = 0;
};

// ---------------------------------------------------------------------------
// The tokenizer

using TokenCallback = int (*)(void* context, int flags, const char* token, int size, int start,
                              int end);

// Gives FTS5 the tokens of one segment: a word folded and cut to
// kSearchWordChars, a CJK run as its overlapping pairs (one character alone).
// Offsets are bytes of the text, as FTS5 wants them. Returns FTS5's code.
int EmitSegment(std::string_view text, const Segment& segment, std::string& token,
                TokenCallback onToken, void* context) {
    size_t length = 0;
    if (segment.kind == CharClass::Word) {
        token.clear();
        size_t pos = segment.begin;
        for (size_t n = 0; pos < segment.end && n < kSearchWordChars; ++n) {
            const auto byte = static_cast<unsigned char>(text[pos]);
            if (byte < 0x80) {
                token.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte));
                ++pos;
                continue;
            }
            AppendUtf8(token, FoldCase(DecodeAt(text, pos, length)));
            pos += length;
        }
        return onToken(context, 0, token.data(), static_cast<int>(token.size()),
                       static_cast<int>(segment.begin), static_cast<int>(segment.end));
    }
    size_t first = segment.begin;
    DecodeAt(text, first, length);
    size_t second = first + length;
    if (second >= segment.end) {
        return onToken(context, 0, text.data() + first, static_cast<int>(length),
                       static_cast<int>(first), static_cast<int>(second));
    }
    while (second < segment.end) {
        DecodeAt(text, second, length);
        const size_t end = second + length;
        const int rc = onToken(context, 0, text.data() + first, static_cast<int>(end - first),
                               static_cast<int>(first), static_cast<int>(end));
        if (rc != SQLITE_OK) {
            return rc;
        }
        first = second;
        second = end;
    }
    return SQLITE_OK;
}

// Splits input into tokens for onToken.
int TokenizeText(std::string_view input, void* context, TokenCallback onToken) {
    std::string token;
    CSegmenter segmenter(input);
    Segment segment;
    while (segmenter.Next(segment)) {
        const int rc = EmitSegment(input, segment, token, onToken, context);
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    return SQLITE_OK;
}

// A document's UTF-8 as UTF-16 for SearchableText, each invalid byte as
// U+FFFD (a separator, as the tokenizer reads it in any text).
std::u16string DecodeDocument(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t length = 0;
    for (size_t pos = 0; pos < text.size(); pos += length) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            out.push_back(byte);
            length = 1;
            continue;
        }
        const char32_t cp = DecodeAt(text, pos, length);
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// The two kinds of table the tokenizer serves, each an object of its own
// that FTS5 hands back to Tokenize: "vantrel" splits text as it stands,
// "vantrel markup" splits the text of documents that are HTML.
struct CTokenizerMode {
    bool markup = false;
};
CTokenizerMode plainMode{false};
CTokenizerMode markupMode{true};

int Tokenize(Fts5Tokenizer* tokenizer, void* context, int flags, const char* text, int size,
             TokenCallback onToken) {
    if (text == nullptr || size <= 0) {
        return SQLITE_OK;
    }
    const std::string_view input(text, static_cast<size_t>(size));
    try {
        // What the user types is text even where documents are markup. The
        // offsets of a document read as markup are those of its text, which
        // nothing reads: a table of markup keeps no content to mark up.
        const auto* mode = reinterpret_cast<const CTokenizerMode*>(tokenizer);
        if (mode->markup && (flags & FTS5_TOKENIZE_DOCUMENT) != 0) {
            return TokenizeText(Utf16ToUtf8(SearchableText(DecodeDocument(input))), context,
                                onToken);
        }
        return TokenizeText(input, context, onToken);
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

// "vantrel" takes no argument, "vantrel markup" one; anything else is an
// error, so that a table made for another version is refused, not misread.
int CreateTokenizer(void* /*context*/, const char** arguments, int count, Fts5Tokenizer** out) {
    CTokenizerMode* mode = nullptr;
    if (count == 0) {
        mode = &plainMode;
    } else if (count == 1 && std::string_view(arguments[0]) == "markup") {
        mode = &markupMode;
    } else {
        return SQLITE_ERROR;
    }
    *out = reinterpret_cast<Fts5Tokenizer*>(mode);
    return SQLITE_OK;
}

void DeleteTokenizer(Fts5Tokenizer* /*tokenizer*/) {}

// The connection's FTS5 interface, found the way SQLite documents it: the
// fts5() function hands it out through a pointer binding. Null without FTS5.
fts5_api* Fts5Api(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

// ---------------------------------------------------------------------------
// Queries

bool IsWhiteSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' ||
           c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// "%piece%" for each piece of text between white space, with the LIKE
// wildcards and the escape character itself escaped by '\'.
std::vector<std::u16string> LikePatterns(std::u16string_view text) {
    std::vector<std::u16string> patterns;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsWhiteSpace(text[pos])) {
            ++pos;
        }
        if (pos >= text.size()) {
            break;
        }
        std::u16string pattern = u"%";
        while (pos < text.size() && !IsWhiteSpace(text[pos])) {
            const char16_t c = text[pos++];
            if (c == u'\\' || c == u'%' || c == u'_') {
                pattern.push_back(u'\\');
            }
            pattern.push_back(c);
        }
        pattern.push_back(u'%');
        patterns.push_back(std::move(pattern));
    }
    return patterns;
}

// A term as an FTS5 string: in double quotes, a double quote inside doubled.
// Inside a string FTS5 reads no operator, column filter or wildcard.
void AppendQuoted(std::string& out, std::string_view term) {
    out.push_back('"');
    for (char c : term) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

bool RegisterSearchTokenizer(sqlite3* db) {
    if (db == nullptr) {
        return false;
    }
    fts5_api* api = Fts5Api(db);
    if (api == nullptr || api->iVersion < 2) {
        return false;
    }
    // FTS5 keeps a copy of the three functions.
    fts5_tokenizer tokenizer = {CreateTokenizer, DeleteTokenizer, Tokenize};
    return api->xCreateTokenizer(api, kSearchTokenizerName, nullptr, &tokenizer, nullptr) ==
           SQLITE_OK;
}

CSearchQuery SearchQuery(std::u16string_view text) {
    CSearchQuery query;
    const std::string utf8 = Utf16ToUtf8(text);
    std::string match;
    CSegmenter segmenter(utf8);
    Segment segment;
    bool single = false;  // a CJK run of one character: not in the index as such
    while (segmenter.Next(segment)) {
        if (segment.kind == CharClass::Cjk && segment.chars == 1) {
            single = true;
            break;
        }
        if (!match.empty()) {
            match += " AND ";
        }
        AppendQuoted(match,
                     std::string_view(utf8).substr(segment.begin, segment.end - segment.begin));
        if (segment.kind == CharClass::Word) {
            match.push_back('*');
        }
    }
    if (!single && !match.empty()) {
        query.kind = CSearchQuery::Kind::Index;
        query.match = Utf8ToUtf16(match);
        return query;
    }
    query.likePatterns = LikePatterns(text);
    if (!query.likePatterns.empty()) {
        query.kind = CSearchQuery::Kind::TitleScan;
    }
    return query;
}

std::u16string SearchableText(std::u16string_view html) {
    return HtmlToText(html);
}

}  // namespace vantrel
