// The text view's own JSON lexer, without the editor component: UTF-8 bytes in, one style per
// byte, a fold level and a line state per line and the property names met out. The editor glue
// (editor/ui/LJSONStcLexer.h) puts it on a wxStyledTextCtrl.
//
// It always works on whole lines. A line's state is the nesting depth at its end (never below
// 0), and a call that starts at a line start takes the previous line's state as its start
// depth, so lexing from any line start gives what a lex of the whole text gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

enum class LJSONLexerMode {
    JSON,       // braces, brackets, names, string values and the keywords of list 0
    JSONSchema, // also member names that are JSON Schema keywords (list 1), outside "properties"
};

// Styles the lexer gives.
enum LJSONStyle : unsigned char {
    kJSONStyleDefault = 0,
    kJSONStyleBrace = 1,         // { and }
    kJSONStyleName = 2,          // property name
    kJSONStyleArray = 3,         // array content (schema mode)
    kJSONStyleString = 4,        // string value
    kJSONStyleValue = 5,         // value after a colon (schema mode)
    kJSONStyleMembers = 6,       // object content between members (schema mode)
    kJSONStyleBracket = 9,       // [ and ]
    kJSONStyleKeyword = 10,      // word of keyword list 0
    kJSONStyleSchemaKeyword = 11 // member name of keyword list 1 (schema mode)
};

// Fold level flags and base, as the editor component counts them.
constexpr int kJSONFoldBase = 0x400;
constexpr int kJSONFoldWhiteFlag = 0x1000;
constexpr int kJSONFoldHeaderFlag = 0x2000;
constexpr int kJSONFoldNumberMask = 0x0FFF;

// The keyword lists the text view gives the lexer.
inline constexpr std::string_view kJSONKeywords = "true false null";
inline constexpr std::string_view kJSONSchemaKeywords =
    "type properties patternProperties additionalProperties items additionalItems required "
    "dependencies minimum maximum exclusiveMinimum exclusiveMaximum minItems maxItems uniqueItems "
    "pattern minLength maxLength enum default title description format divisibleBy disallow extends "
    "id $ref $schema allOf oneOf anyOf not maxProperties minProperties multipleOf";

// What one call produced: styles from `start` (a line start) up to the end of the last line
// lexed, and for each line from `firstLine` its fold level (number and flags) and state.
struct LJSONLexResult {
    std::size_t start = 0;
    std::size_t firstLine = 0;
    std::vector<unsigned char> styles;
    std::vector<int> foldLevels;
    std::vector<int> lineStates;
    // The property names met in this call, as they stand in the text (UTF-8), sorted, no
    // duplicates.
    std::set<std::string> propertyNames;

    std::size_t End() const { return start + styles.size(); }
};

// Where each line of the text starts, as the editor component counts lines: CR, LF and CR LF
// end one.
std::vector<std::size_t> LineStartsOf(std::string_view text);

// One lexer per document: in schema mode it remembers, for each line lexed, which containers
// were open at its end, so a later call can start at any line start.
class LJSONLexer {
public:
    static constexpr int LexerId = 999;

    explicit LJSONLexer(LJSONLexerMode mode = LJSONLexerMode::JSON);

    // Changing the mode or a list forgets what was learnt of the lines.
    void SetMode(LJSONLexerMode mode);
    LJSONLexerMode Mode() const { return m_mode; }
    // List 0 "Keywords", list 1 "JSON Schema": words separated by blanks. Other lists are
    // ignored. A new lexer has kJSONKeywords and kJSONSchemaKeywords.
    void SetKeywords(int list, std::string_view words);

    // Lexes `text` (the whole document) from the start of line `firstLine`, at byte `start`,
    // through the end of the line that holds byte end - 1 (the document's last line, empty
    // or not, when end is the text's length). `startDepth` is the state that line firstLine -
    // 1 got (ignored for line 0; a negative one counts as 0). The result replaces `out`.
    void Lex(std::string_view text, std::size_t start, std::size_t firstLine, std::size_t end, int startDepth,
             LJSONLexResult& out);

    // The whole text, as a first colouring does.
    LJSONLexResult LexAll(std::string_view text);

private:
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
    };
    struct KeywordList {
        std::unordered_set<std::string, WordHash, std::equal_to<>> words;
        bool firstChars[256] = {};
    };
    // An open container of schema mode: its kind and the container around it.
    struct Container {
        std::uint32_t parent;
        std::uint32_t depth;
        unsigned char kind;
    };
    enum : unsigned char { kTopLevel, kObject, kPropertiesObject, kArray };

    void LexJSON(std::string_view text, std::size_t stop, int depth, LJSONLexResult& out);
    void LexSchema(std::string_view text, std::size_t stop, std::uint32_t lineTop, LJSONLexResult& out);
    // The length of the keyword of the list that starts at pos, 0 when none does.
    std::size_t MatchKeyword(std::string_view text, std::size_t pos, int list, bool inName) const;
    std::uint32_t Push(std::uint32_t top, unsigned char kind);
    void Forget();

    LJSONLexerMode m_mode;
    KeywordList m_keywords[2];
    // Schema mode: the open containers as a tree of shared tails (0 is the top level), and for
    // each line lexed the innermost one open at its end, shifted left by one, with bit 0 set
    // when a member named "properties" waits for its value.
    std::vector<Container> m_containers;
    std::unordered_map<std::uint64_t, std::uint32_t> m_containerIds;
    std::vector<std::uint32_t> m_lineTops;
    // Names met in the current call, pointing into its text.
    std::unordered_set<std::string_view> m_names;
};
