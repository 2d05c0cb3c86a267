#pragma once
// Search over item titles and descriptions with SQLite's FTS5 full-text
// index, made for mixed Chinese and Latin text.
//
// The index splits text with a tokenizer of our own (RegisterSearchTokenizer):
//   - a run of CJK characters (Han, Hiragana, Katakana, Bopomofo, Hangul; CJK
//     punctuation is not part of a run) gives its overlapping pairs of
//     characters, "人工智能" -> 人工 工智 智能, so that any two or more
//     characters are found inside a longer word; a run of one character gives
//     that character;
//   - a run of other letters and digits gives one word, case folded (ASCII,
//     Latin-1, Latin Extended including the pinyin tone letters, Greek,
//     Cyrillic; full-width Latin letters and digits read as ASCII), at most
//     kSearchWordChars characters (the rest of a longer word is dropped);
//   - everything else (spaces, punctuation, symbols, emoji, control
//     characters, invalid UTF-8) separates.
// SearchQuery splits what the user types the same way, so each of its terms
// is what the index holds.
#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The name under which RegisterSearchTokenizer makes the tokenizer known:
// CREATE VIRTUAL TABLE ... USING fts5(..., tokenize='vantrel'). With the
// argument "markup" (tokenize='vantrel markup') the values a table indexes
// are HTML, split as their SearchableText; the terms of a query are split as
// they stand. Deleting a document from a table without content (content='')
// gives FTS5 its values again, which must split into the same tokens: what
// the tokenizer yields for a text is part of the volume's layout.
inline constexpr char kSearchTokenizerName[] = "vantrel";
// Longest word the index keeps, in characters; a longer one is cut.
inline constexpr size_t kSearchWordChars = 64;

// Makes the tokenizer known to the connection db. Every connection that
// opens a table made with it must call this first: without it SQLite refuses
// the table ("no such tokenizer"). False when db has no FTS5 or the
// registration fails. Safe to call again on the same connection.
bool RegisterSearchTokenizer(sqlite3* db);

// What a user's search text asks for.
struct CSearchQuery {
    enum class Kind {
        // Nothing to search for: the text is empty or only white space.
        Nothing,
        // match is an FTS5 MATCH expression for a table made with the
        // tokenizer, to be bound as a value (never pasted into SQL).
        Index,
        // The index cannot answer: a term is a single CJK character (the
        // index holds pairs), or the text has no letter, digit or CJK
        // character at all ("++", "。"). The caller scans titles instead:
        // each of likePatterns, ANDed, as "title LIKE ?n ESCAPE '\'".
        TitleScan,
    };
    Kind kind = Kind::Nothing;
    // Index: the terms ANDed, each quoted, so that no text the user types
    // can be read as FTS5 syntax: a word as a prefix term ("upd" -> "upd"*,
    // which finds "Update"), a CJK run as one quoted string, which the
    // tokenizer makes the phrase of its pairs ("智能" finds 人工智能助手).
    std::u16string match;
    // TitleScan: one pattern per piece of the text between white space,
    // "%piece%" with '\', '%' and '_' escaped by '\'. SQLite's LIKE ignores
    // letter case for ASCII only.
    std::vector<std::u16string> likePatterns;
};

CSearchQuery SearchQuery(std::u16string_view text);

// The text to index for an item description (HTML): its text as the user
// reads it, markup removed and character references decoded (HtmlToText).
std::u16string SearchableText(std::u16string_view html);

}  // namespace vantrel
