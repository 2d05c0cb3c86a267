// The search tokenizer and queries on an in-memory SQLite database with an
// FTS5 table that uses the tokenizer.
#include "update/SearchIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CSqliteDb.h"
#include "platform/Text.h"

namespace vantrel {
namespace {

using Rows = std::vector<int64_t>;

class SearchIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.Open(":memory:", CSqliteDb::Mode::ReadWriteCreate), SQLITE_OK);
        ASSERT_TRUE(RegisterSearchTokenizer(db.Handle()));
        ASSERT_EQ(db.Exec("CREATE VIRTUAL TABLE items USING fts5(title, description, "
                          "tokenize='vantrel')"),
                  SQLITE_OK)
            << db.LastError();
    }

    // Adds a row of UTF-8 bytes as they are, valid or not; returns its rowid.
    int64_t Add(std::string_view title, std::string_view description = {}) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.Handle(), "INSERT INTO items VALUES (?1, ?2)", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(statement, 1, title.data(), static_cast<int>(title.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, description.data(), static_cast<int>(description.size()),
                          SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << db.LastError();
        sqlite3_finalize(statement);
        return db.LastInsertId();
    }

    // The rows that the MATCH expression finds, in rowid order; the
    // statement must run without an error.
    Rows Match(const std::u16string& expression) {
        Rows rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.Handle(),
                                     "SELECT rowid FROM items WHERE items MATCH ?1 ORDER BY rowid",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        const std::string bytes = Utf16ToUtf8(expression);
        sqlite3_bind_text(statement, 1, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            rows.push_back(sqlite3_column_int64(statement, 0));
        }
        EXPECT_EQ(rc, SQLITE_DONE) << bytes << ": " << db.LastError();
        sqlite3_finalize(statement);
        return rows;
    }

    // What typed (UTF-8) finds; it must make an index query.
    Rows Find(std::string_view typed) {
        const CSearchQuery query = SearchQuery(Utf8ToUtf16(typed));
        EXPECT_EQ(query.kind, CSearchQuery::Kind::Index) << typed;
        return Match(query.match);
    }

    // The row's column with what typed finds in [brackets], by FTS5's
    // highlight(), which cuts the text at the offsets the tokenizer gave.
    std::string Highlight(std::string_view typed, int64_t rowid, int column) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.Handle(),
                                     "SELECT highlight(items, ?3, '[', ']') FROM items "
                                     "WHERE items MATCH ?1 AND rowid = ?2",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        const std::string match = Utf16ToUtf8(SearchQuery(Utf8ToUtf16(typed)).match);
        sqlite3_bind_text(statement, 1, match.data(), static_cast<int>(match.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 2, rowid);
        sqlite3_bind_int(statement, 3, column);
        std::string text = "<no row>";
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
            text.assign(bytes ? bytes : "",
                        static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        }
        sqlite3_finalize(statement);
        return text;
    }

    CSqliteDb db;
};

struct FindCase {
    const char* typed;
    Rows rows;
};

TEST_F(SearchIndexTest, ChineseWordsOfTwoOrMoreCharactersAreFoundInsideLongerWords) {
    const int64_t assistant = Add("人工智能助手上线", "");
    const int64_t phone = Add("智能手机评测", "");
    const int64_t apart = Add("人工 智能", "");  // the two words are not next to each other
    const int64_t city = Add("新闻", "<p>建设智慧城市</p>");
    const std::vector<FindCase> cases = {
        {"智能", {assistant, phone, apart}},  // inside a longer word: trigrams cannot find this
        {"工智", {assistant}},                // across the two words of 人工智能
        {"能助手", {assistant}},
        {"人工智能", {assistant}},  // a phrase of its pairs: 人工 智能 apart is not it
        {"人工智能助手上线", {assistant}},
        {"智能手机", {phone}},
        {"人工 智能", {assistant, apart}},  // two terms, both anywhere
        {"智慧城市", {city}},               // in the description
        {"智能城市", {}},
        {"上线了", {}},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(Find(c.typed), c.rows) << c.typed;
    }
    EXPECT_EQ(Highlight("智能", assistant, 0), "人工[智能]助手上线");
    EXPECT_EQ(Highlight("智能助", assistant, 0), "人工[智能助]手上线");
}

TEST_F(SearchIndexTest, WordsAreFoundByTheirBeginningInAnyLetterCase) {
    const int64_t update = Add("Update available: FIREFOX 120 released");
    const int64_t letters = Add("ÉCOLE Ǎpple ΣΟΦΊΑ МОСКВА İstanbul ＡＢＣ１２３");
    const std::vector<FindCase> cases = {
        {"upd", {update}},      {"UPD", {update}},     {"Upd", {update}},
        {"update", {update}},   {"firefox", {update}}, {"Fire 12", {update}},
        {"released", {update}}, {"pdate", {}},         {"updates", {}},
        {"école", {letters}},   {"ÉCO", {letters}},    {"ǎpple", {letters}},
        {"σοφία", {letters}},   {"москва", {letters}}, {"istanbul", {letters}},
        {"abc123", {letters}},  {"ＡＢＣ", {letters}}, {"Update école", {}},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(Find(c.typed), c.rows) << c.typed;
    }
}

TEST_F(SearchIndexTest, ChineseAndLatinMixInOneQueryAndOneText) {
    const int64_t launch = Add("苹果发布iPhone 16新品", "售价5999元起");
    const int64_t other = Add("Android新品发布会");
    const std::vector<FindCase> cases = {
        {"iphone 新品", {launch}},  {"发布iPhone", {launch}}, {"新品", {launch, other}},
        {"苹果发布 android", {}},   {"发布 andr", {other}},   {"新品 5999", {launch}},
        {"售价5999元起", {launch}},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(Find(c.typed), c.rows) << c.typed;
    }
    EXPECT_EQ(Highlight("iphone 新品", launch, 0), "苹果发布[iPhone] 16[新品]");
}

TEST_F(SearchIndexTest, PunctuationAndFullWidthSpacesSeparate) {
    const int64_t row = Add("你好，世界！　Hello,World「测试」《标题》e-mail 中文　汉字");
    const std::vector<FindCase> cases = {
        {"世界", {row}},        {"你好　world", {row}},  // a full-width space between the terms
        {"hello,world", {row}}, {"「测试」", {row}},    {"标题", {row}}, {"mail", {row}},
        {"中文　汉字", {row}},  {"好世", {}},  // punctuation breaks the run: no pair across it
        {"文汉", {}},                          // nor does a full-width space
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(Find(c.typed), c.rows) << c.typed;
    }
    EXPECT_EQ(Highlight("世界 hello", row, 0),
              "你好，[世界]！　[Hello],World「测试」《标题》e-mail 中文　汉字");
}

TEST(SearchQuery, EveryTermIsQuotedWordsAsPrefixesRunsAsPhrases) {
    EXPECT_EQ(SearchQuery(u"Upd 人工智能").match, u"\"Upd\"* AND \"人工智能\"");
    EXPECT_EQ(SearchQuery(u"iPhone手机").match, u"\"iPhone\"* AND \"手机\"");
}

TEST(SearchQuery, OneChineseCharacterOrNoWordAsksForATitleScan) {
    struct Case {
        std::u16string typed;
        CSearchQuery::Kind kind;
        std::vector<std::u16string> patterns;
    };
    using Kind = CSearchQuery::Kind;
    const std::vector<Case> cases = {
        {u"智", Kind::TitleScan, {u"%智%"}},
        {u" 智 ", Kind::TitleScan, {u"%智%"}},
        {u"A股", Kind::TitleScan, {u"%A股%"}},  // 股 alone is not in the index
        {u"智 update", Kind::TitleScan, {u"%智%", u"%update%"}},
        {u"的　人工智能", Kind::TitleScan, {u"%的%", u"%人工智能%"}},
        {u"++", Kind::TitleScan, {u"%++%"}},
        {u"。", Kind::TitleScan, {u"%。%"}},
        {u"%_\\", Kind::TitleScan, {u"%\\%\\_\\\\%"}},
        {u"", Kind::Nothing, {}},
        {u" \t\u3000\u00A0", Kind::Nothing, {}},
        {u"智能", Kind::Index, {}},
        {u"a", Kind::Index, {}},
    };
    for (const Case& c : cases) {
        const CSearchQuery query = SearchQuery(c.typed);
        EXPECT_EQ(query.kind, c.kind) << Utf16ToUtf8(c.typed);
        EXPECT_EQ(query.likePatterns, c.patterns) << Utf16ToUtf8(c.typed);
        EXPECT_EQ(query.match.empty(), c.kind != Kind::Index) << Utf16ToUtf8(c.typed);
    }
}

// The patterns of a title scan do what they say in SQLite's LIKE: the
// wildcards the user types are plain characters.
TEST(SearchQuery, TitleScanPatternsMatchLiterally) {
    CSqliteDb db;
    ASSERT_EQ(db.Open(":memory:", CSqliteDb::Mode::ReadWriteCreate), SQLITE_OK);
    ASSERT_EQ(db.Exec("CREATE TABLE t (title TEXT);"
                      "INSERT INTO t VALUES ('100%_\\ sure'), ('1000 sure'), ('100x_\\'),"
                      "('明智之选'), ('A股大涨'), ('a股');"),
              SQLITE_OK);
    auto count = [&](const std::u16string& typed) {
        const CSearchQuery query = SearchQuery(typed);
        EXPECT_EQ(query.kind, CSearchQuery::Kind::TitleScan);
        std::string sql = "SELECT count(*) FROM t WHERE 1";
        for (size_t i = 0; i < query.likePatterns.size(); ++i) {
            sql += " AND title LIKE ?" + std::to_string(i + 1) + " ESCAPE '\\'";
        }
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        for (size_t i = 0; i < query.likePatterns.size(); ++i) {
            const std::string bytes = Utf16ToUtf8(query.likePatterns[i]);
            sqlite3_bind_text(statement, static_cast<int>(i + 1), bytes.data(),
                              static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        }
        EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
        const int64_t n = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return n;
    };
    EXPECT_EQ(count(u"%_\\"), 1);
    EXPECT_EQ(count(u"智"), 1);
    EXPECT_EQ(count(u"a股"), 2);  // LIKE ignores ASCII letter case
    EXPECT_EQ(count(u"股 大"), 1);
}

// Whatever FTS5 syntax the user types is searched for as words: the query
// runs without an error and means what a plain reading of the words means.
TEST_F(SearchIndexTest, SyntaxCharactersNeverBreakOrChangeTheQuery) {
    const int64_t pets = Add("cats AND dogs");
    const int64_t river = Add("NEAR the river", "title: quiet");
    const int64_t plain = Add("plain text");
    const std::vector<FindCase> cases = {
        {"AND", {pets}},  // a word here, not the operator
        {"cats OR zebra", {}},
        {"NOT dogs", {}},
        {"cats NOT dogs", {}},
        {"NEAR(river the)", {river}},
        {"NEAR(river the, 0)", {}},
        {"(plain OR cats)", {}},
        {"^plain", {plain}},
        {"title:quiet", {river}},  // "title" is a word of that row, not a column filter
        {"title:plain", {}},
        {"{title}: plain", {}},
        {"description:river", {}},
        {"-cats", {pets}},
        {"\"plain", {plain}},
        {"plain\"", {plain}},
        {"pl\"ain", {}},  // the quote separates: "pl"* AND "ain"*
        {"text* plain*", {plain}},
        {"p* + t", {plain}},
        {"cats AND", {pets}},
        {"riv\u3001the", {river}},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(Find(c.typed), c.rows) << c.typed;
    }
    for (const char* typed : {"\"", "*", "^", ":", "()", "\"\"", "-", "+", "{}", "\"*\""}) {
        EXPECT_NE(SearchQuery(Utf8ToUtf16(typed)).kind, CSearchQuery::Kind::Index) << typed;
    }
}

TEST_F(SearchIndexTest, InvalidUtf8InTheTextIsReadAsSeparators) {
    struct Case {
        std::string text;
        const char* typed;
        std::string highlighted;  // "" when typed must find nothing
    };
    const std::vector<Case> cases = {
        {"abc\xFF\xFE"
         "def",
         "def", "abc\xFF\xFE[def]"},
        {"\xE6\x99", "zzz", ""},                       // 智 cut off at the end
        {"\xE6\x99\xBA\x80\xE8\x83\xBD", "智能", ""},  // a stray byte between 智 and 能
        {"x\xC0\xAFy", "y", "x\xC0\xAF[y]"},           // an overlong '/'
        {"\xED\xA0\x80"
         "智能",
         "智能", "\xED\xA0\x80[智能]"},                              // a surrogate
        {"\xF4\x90\x80\x80word", "word", "\xF4\x90\x80\x80[word]"},  // past U+10FFFF
        {"\xF0\x9F\x98\x80新闻", "新闻", "\xF0\x9F\x98\x80[新闻]"},  // an emoji separates
    };
    for (const Case& c : cases) {
        const int64_t row = Add(c.text);
        EXPECT_EQ(Highlight(c.typed, row, 0), c.highlighted.empty() ? "<no row>" : c.highlighted)
            << c.typed;
    }

    const int64_t nul = Add(std::string("nul\0byte", 8));
    EXPECT_EQ(Find("byte"), Rows{nul});

    // Random bytes, with a fixed seed: every row goes in, and FTS5's own
    // check finds the index as the tokenizer makes it.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> length(0, 64);
    const std::string pieces[] = {"智", "能", "a", " ", "\xE6", "\x99\xBA", "\xF0\x9F"};
    for (int row = 0; row < 300; ++row) {
        std::string text;
        for (size_t n = length(random); n > 0; --n) {
            if (byte(random) < 128) {
                text += static_cast<char>(byte(random));
            } else {
                text += pieces[static_cast<size_t>(byte(random)) % std::size(pieces)];
            }
        }
        Add(text, text);
    }
    EXPECT_EQ(db.Exec("INSERT INTO items(items) VALUES('integrity-check')"), SQLITE_OK)
        << db.LastError();
    EXPECT_FALSE(Find("智能").empty());
}

TEST_F(SearchIndexTest, LongWordsAreCutTheSameWayInTextAndQuery) {
    const std::string word(100, 'x');
    const int64_t row = Add("long " + word + "y");
    EXPECT_EQ(Find(word.substr(0, 10)), Rows{row});
    EXPECT_EQ(Find(word.substr(0, 70)), Rows{row});
    EXPECT_EQ(Find(word + "yz"), Rows{row});  // the difference lies past the cut
    EXPECT_EQ(Find("y"), Rows{});
}

TEST_F(SearchIndexTest, DescriptionsAreIndexedAsTheirText) {
    const std::u16string text =
        SearchableText(u"<p>人<i>工智</i>能&amp;<b>AI</b></p><script>x</script>");
    EXPECT_EQ(text, u"人工智能&AI");
    const int64_t row = Add("title", Utf16ToUtf8(text));
    EXPECT_EQ(Find("工智能"), Rows{row});
    EXPECT_EQ(Find("amp"), Rows{});
    EXPECT_EQ(Find("script"), Rows{});
}

TEST(SearchTokenizer, EveryConnectionMustRegisterIt) {
    EXPECT_FALSE(RegisterSearchTokenizer(nullptr));
    CSqliteDb db;
    ASSERT_EQ(db.Open(":memory:", CSqliteDb::Mode::ReadWriteCreate), SQLITE_OK);
    EXPECT_NE(db.Exec("CREATE VIRTUAL TABLE t USING fts5(a, tokenize='vantrel')"), SQLITE_OK);
    EXPECT_TRUE(RegisterSearchTokenizer(db.Handle()));
    EXPECT_TRUE(RegisterSearchTokenizer(db.Handle()));
    EXPECT_EQ(db.Exec("CREATE VIRTUAL TABLE t USING fts5(a, tokenize='vantrel')"), SQLITE_OK)
        << db.LastError();
}

}  // namespace
}  // namespace vantrel
