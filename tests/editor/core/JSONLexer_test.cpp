/*
 * Checks LJSONLexer's per-byte styles, per-line fold levels and per-line end states in JSON and
 * JSON Schema mode. Render turns a result into one string per line: the masked fold number, H or W
 * or -, then one base-36 digit per byte, so each kCases row compares a whole line. The later tests
 * call Lex on parts of a text, starting at a line start with the previous line's end state. They
 * require the same output as LexAll, and the random edit test checks this by splicing partial
 * results onto the kept output of earlier lines.
 */
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/core/LJSONLexer.h"

namespace {

std::size_t LineOf(const std::vector<std::size_t>& starts, std::size_t pos) {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
}

// One line per line of the result: the level number, H / W / -, and a base-36 digit per byte.
std::vector<std::string> Render(const std::string& text, const LJSONLexResult& result) {
    const std::vector<std::size_t> starts = LineStartsOf(text);
    std::vector<std::string> lines;
    // A partial result begins at firstLine, so entry i belongs to line firstLine + i.
    for (std::size_t i = 0; i < result.foldLevels.size(); ++i) {
        const std::size_t line = result.firstLine + i;
        const int level = result.foldLevels[i];
        std::string row = std::to_string(level & kJSONFoldNumberMask);
        // The header flag wins over the white flag when both are set.
        row += (level & kJSONFoldHeaderFlag) ? " H " : (level & kJSONFoldWhiteFlag) ? " W " : " - ";
        // Each byte of the line, its CR and LF included, gets one digit; styles are indexed from
        // result.start because a partial result covers only its own bytes.
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
        for (std::size_t at = starts[line]; at < end; ++at)
            row += "0123456789abcdefghijklmnopqrstuvwxyz"[result.styles[at - result.start]];
        lines.push_back(row);
    }
    return lines;
}

struct LexCase {
    const char* name;
    LJSONLexerMode mode;
    std::string text;
    std::vector<std::string> lines; // Render's rows
};

// As the rows show, the number is 1024 plus the lower of the depths at the line's start and end,
// and H marks a line that ends deeper than it starts. In OneLineArrayMemberKeepsTheInnerLevel the
// member lines stay at depth 1 (1025), while "}" starts at 1 and ends at 0, giving 1024.
const LexCase kCases[] = {
    {"OneLineObjectWithKeywords",
     LJSONLexerMode::JSON,
     "{\"a\": true, \"b\": null }",
     {"1024 - 102000aaaa0002000aaaa01"}},
    {"KeywordBeforeCarriageReturnLineFeed",
     LJSONLexerMode::JSON,
     "{\"a\": true\r\n}",
     {"1024 H 102000aaaa00", "1024 - 1"}},
    {"OneLineArrayMemberKeepsTheInnerLevel",
     LJSONLexerMode::JSON,
     "{\n  \"a\": [1, 2],\n  \"b\": 3\n}\n",
     {"1024 H 10", "1025 - 000200090000900", "1025 - 000200000", "1024 - 10", "1024 W "}},
    {"EscapedBackslashEndsTheStringEscapedQuoteDoesNot",
     LJSONLexerMode::JSON,
     "{\"a\": \"C:\\\\\", \"b\": \"x\\\"y\", \"c\": null}",
     {"1024 - 10200004444000020000444400002000aaaa1"}},
    // The keywords of a minified document, after a colon, a comma or an opening bracket and
    // before a closing one.
    {"KeywordsOfAMinifiedDocument",
     LJSONLexerMode::JSON,
     "{\"a\":true,\"b\":[false,null]}",
     {"1024 - 10200aaaa002009aaaaa0aaaa91"}},
    {"WordsThatOnlyStartWithAKeywordAreNone",
     LJSONLexerMode::JSON,
     "[truex, nul, 1true, \"null\"]",
     {"1024 - 900000000000000000000444409"}},
    {"StringWithoutClosingQuoteEndsAtTheLineEnd",
     LJSONLexerMode::JSON,
     "{\"a\": \"abc\n\"b\": 1}",
     {"1024 H 10200004440", "1024 - 0200001"}},
    {"NameBeforeBlanksAndColon", LJSONLexerMode::JSON, "{\"a\" \t: 1}", {"1024 - 1020000001"}},
    {"ClosersNeverTakeTheDepthBelowZero",
     LJSONLexerMode::JSON,
     "]}\n{\n}",
     {"1024 - 910", "1024 H 10", "1024 - 1"}},
    {"BlankLinesAreWhite", LJSONLexerMode::JSON, "[\n \t\n1]", {"1024 H 90", "1025 W 000", "1024 - 09"}},
    {"SchemaNamesInsideAndOutsideProperties",
     LJSONLexerMode::JSONSchema,
     "{\"properties\": {\"type\": {\"type\": \"string\"}}}",
     {"1024 - 16bbbbbbbbbb65516222265516bbbb65544444444111"}},
    {"SchemaPrefixOfAKeywordIsAName",
     LJSONLexerMode::JSONSchema,
     "{\"typ\": 1, \"items\": [true, \"x\", {\"a\": null}]}",
     {"1024 - 162226555666bbbbb6559aaaa3344433162655aaaa191"}},
    {"SchemaValueObjectOnTheNextLineOfProperties",
     LJSONLexerMode::JSONSchema,
     "{\"properties\":\n{\"type\": 1}}",
     {"1024 H 16bbbbbbbbbb656", "1024 - 162222655511"}},
    {"SchemaUserPropertyNamedPropertiesHoldsASchema",
     LJSONLexerMode::JSONSchema,
     "{\"properties\": {\"properties\": {\"type\": 1}}}",
     {"1024 - 16bbbbbbbbbb65516222222222265516bbbb6555111"}},
    {"SchemaBlankLinesAreNotWhite",
     LJSONLexerMode::JSONSchema,
     "{\n\n}",
     {"1024 H 16", "1025 - 6", "1024 - 1"}},
};

class JSONLexerCases : public testing::TestWithParam<LexCase> {};

TEST_P(JSONLexerCases, StylesAndFoldLevels) {
    const LexCase& c = GetParam();
    LJSONLexer lexer(c.mode);
    const LJSONLexResult result = lexer.LexAll(c.text);
    // Exactly one style per byte of the text.
    ASSERT_EQ(result.styles.size(), c.text.size());
    EXPECT_EQ(Render(c.text, result), c.lines);
}

// Each case's name becomes the test's name, so the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Table, JSONLexerCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LexCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(JSONLexer, LineStatesAreTheEndDepths) {
    for (LJSONLexerMode mode : {LJSONLexerMode::JSON, LJSONLexerMode::JSONSchema}) {
        LJSONLexer lexer(mode);
        const LJSONLexResult result = lexer.LexAll("{\"a\": [\n[1,\n2]],\n\"b\": {}}\n}\n");
        EXPECT_EQ(result.lineStates, (std::vector<int>{2, 3, 1, 0, 0, 0}));
    }
}

TEST(JSONLexer, ReportsThePropertyNamesOfTheCall) {
    LJSONLexer json;
    // Names come from all depths, each once; values such as "c" and "d" are not names, nor is "e",
    // whose colon is on the next line.
    EXPECT_EQ(json.LexAll("{\"b\": 1, \"a\": {\"b\": \"c\", \"\u00e4\": [\"d\"]}, \"e\"\n: 2}").propertyNames,
              (std::set<std::string>{"a", "b", "\u00e4"}));
    LJSONLexer schema(LJSONLexerMode::JSONSchema);
    // In schema mode the empty name is not reported; "properties" is, as a member of the root.
    EXPECT_EQ(schema.LexAll("{\"type\": \"x\", \"properties\": {\"\": 1, \"n\": {}}}").propertyNames,
              (std::set<std::string>{"n", "properties", "type"}));
    // Each call reports its own names only.
    LJSONLexResult again;
    const std::string twoLines = "{\"a\": 1,\n\"z\": 2}";
    json.Lex(twoLines, 9, 1, twoLines.size(), 1, again);
    EXPECT_EQ(again.propertyNames, (std::set<std::string>{"z"}));
}

TEST(JSONLexer, KeywordListsComeFromTheCaller) {
    LJSONLexer lexer(LJSONLexerMode::JSONSchema);
    // Each call replaces a list instead of adding to it: "yes" and "kind" get styles of their own,
    // while "true" and "type" no longer do. A double blank still separates two words.
    lexer.SetKeywords(0, "yes  no");
    lexer.SetKeywords(1, "kind");
    EXPECT_EQ(Render("{\"kind\": yes, \"type\": true}", lexer.LexAll("{\"kind\": yes, \"type\": true}")),
              (std::vector<std::string>{"1024 - 16bbbb655aaa666222265555551"}));
}

TEST(JSONLexer, ARangeEndingInsideALineLexesTheWholeLine) {
    const std::string text = "{\r\n\"a\": 1,\r\n\"b\": 2\r\n}";
    LJSONLexer lexer;
    LJSONLexResult part;
    lexer.Lex(text, 3, 1, 5, 1, part);
    EXPECT_EQ(part.start, 3u);
    EXPECT_EQ(part.End(), 12u);
    EXPECT_EQ(part.foldLevels.size(), 1u);
    // A range that ends on a carriage return takes its line feed too.
    lexer.Lex(text, 3, 1, 11, 1, part);
    EXPECT_EQ(part.End(), 12u);
    // Reaching the end lexes the last line, and the empty line after a final line end.
    lexer.Lex(text + "\n", 12, 2, text.size() + 1, 1, part);
    EXPECT_EQ(part.lineStates, (std::vector<int>{1, 0, 0}));
}

// Random documents made of the pieces that matter to the lexer.
std::string RandomPiece(std::mt19937& random) {
    // The pieces include lone backslashes and quotes, all three kinds of line end, schema keywords
    // and half-opened members, so the random texts hit unterminated strings and unbalanced
    // brackets.
    static const char* const kPieces[] = {"{",          "}",
                                          "[",          "]",
                                          "\"",         ":",
                                          ",",          " ",
                                          "\t",         "\n",
                                          "\r\n",       "\r",
                                          "\\",         "\\\"",
                                          "true",       "null",
                                          "type",       "properties",
                                          "items",      "a",
                                          "1",          "\"properties\": {",
                                          "\"type\": ", "\"a\": [",
                                          "truex",      "\"x\""};
    return kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
}

std::string RandomText(std::mt19937& random, std::size_t pieces) {
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i)
        text += RandomPiece(random);
    return text;
}

// What the editor component keeps of a document: its text and the lexer's output per byte and
// per line, restyled after each edit from a line at or before it, in one or two calls.
TEST(JSONLexer, LexingFromALineStartAfterEditsEqualsAWholeLex) {
    // A fixed seed makes every run the same; a failing assertion prints the text.
    std::mt19937 random(20261214);
    for (LJSONLexerMode mode : {LJSONLexerMode::JSON, LJSONLexerMode::JSONSchema}) {
        for (int document = 0; document < 40; ++document) {
            std::string text = RandomText(random, 60);
            LJSONLexer lexer(mode);
            LJSONLexResult full = lexer.LexAll(text);
            std::vector<unsigned char> styles = full.styles;
            std::vector<int> levels = full.foldLevels;
            std::vector<int> states = full.lineStates;
            for (int edit = 0; edit < 25; ++edit) {
                // Each edit either erases 1 to 6 bytes at a random offset (erase stops at the end)
                // or inserts 1 to 4 pieces there.
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
                if (random() % 2 && at < text.size()) {
                    text.erase(at, std::uniform_int_distribution<std::size_t>(1, 6)(random));
                } else {
                    text.insert(at, RandomText(random, 1 + random() % 4));
                }
                const std::vector<std::size_t> starts = LineStartsOf(text);
                // Restyling starts at a random line at or before the edited one; all output from
                // that line on is dropped.
                const std::size_t editLine = LineOf(starts, at);
                std::size_t line = std::uniform_int_distribution<std::size_t>(0, editLine)(random);
                styles.resize(starts[line]);
                levels.resize(line);
                states.resize(line);
                // The first call ends at a random offset; the second, ending at the text's end,
                // finishes whatever the first left.
                const std::size_t firstEnd =
                    std::uniform_int_distribution<std::size_t>(starts[line], text.size())(random);
                for (std::size_t end : {firstEnd, text.size()}) {
                    // Stops once styles cover every byte and levels every line.
                    if (styles.size() == text.size() && levels.size() == starts.size())
                        break;
                    LJSONLexResult part;
                    lexer.Lex(text, starts[line], line, end, line > 0 ? states[line - 1] : 0, part);
                    ASSERT_EQ(part.start, starts[line]);
                    styles.insert(styles.end(), part.styles.begin(), part.styles.end());
                    levels.insert(levels.end(), part.foldLevels.begin(), part.foldLevels.end());
                    states.insert(states.end(), part.lineStates.begin(), part.lineStates.end());
                    // The next call resumes at the first line with no fold level yet.
                    line = levels.size();
                }
                // The reference comes from a new lexer, so nothing kept by the one under test can
                // affect it.
                LJSONLexer fresh(mode);
                full = fresh.LexAll(text);
                ASSERT_EQ(styles, full.styles) << text;
                ASSERT_EQ(levels, full.foldLevels) << text;
                ASSERT_EQ(states, full.lineStates) << text;
                ASSERT_EQ(levels.size(), starts.size());
                for (int state : states)
                    ASSERT_GE(state, 0);
            }
        }
    }
}

TEST(JSONLexer, SchemaModeWithoutTheEarlierLinesLexesFromTheStart) {
    const std::string text = "{\"properties\": {\n\"type\": 1}}";
    LJSONLexer lexer(LJSONLexerMode::JSONSchema);
    LJSONLexResult result;
    lexer.Lex(text, 17, 1, text.size(), 2, result);
    EXPECT_EQ(result.start, 0u);
    EXPECT_EQ(result.firstLine, 0u);
    EXPECT_EQ(Render(text, result),
              (std::vector<std::string>{"1024 H 16bbbbbbbbbb65516", "1024 - 62222655511"}));
}

TEST(JSONLexer, DeepNestingKeepsTheLevelFlagsApart) {
    // 5000 openers on one line: that line is a header at the base number (its start depth is 0),
    // the closers' line returns to 0, and the state keeps the full depth of 5000.
    const std::string text = std::string(5000, '[') + "\n" + std::string(5000, ']');
    LJSONLexer lexer;
    const LJSONLexResult result = lexer.LexAll(text);
    EXPECT_EQ(result.foldLevels, (std::vector<int>{kJSONFoldBase | kJSONFoldHeaderFlag, kJSONFoldBase}));
    EXPECT_EQ(result.lineStates, (std::vector<int>{5000, 0}));
    const LJSONLexResult inside = lexer.LexAll(std::string(5000, '[') + "\n1\n");
    // A line at depth 5000 gets just the mask's value, so the number never reaches the flag bits.
    EXPECT_EQ(inside.foldLevels[1], kJSONFoldNumberMask);
}

} // namespace
