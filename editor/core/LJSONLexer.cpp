/*
 * Lexes a range of JSON text into one style per character, plus one fold level and one line state
 * per line, and collects the property names it meets. Lex clamps the range, widens it to whole
 * lines and then hands it to LexJSON or LexSchema by mode. Plain JSON tracks only a bracket depth.
 * JSON Schema mode walks a tree of containers interned by Push and records each line's end
 * container in m_lineTops, so that a later Lex can resume mid-text. Forget resets that tree and
 * the saved lines, and is called whenever the mode or a keyword list changes.
 */
#include "editor/core/LJSONLexer.h"

#include <algorithm>
#include <cstring>

namespace {

// Longer words are dropped by SetKeywords and never matched by MatchKeyword.
constexpr std::size_t kMaxKeyword = 99;

// The styles of the lexed range, indexed by text position. The range's buffer is offset on each
// access: a pointer moved before its start is undefined (and null when the range is empty).
class StylesAt {
public:
    // The buffer's pointer is taken once, so the vector must not be resized while this is in use;
    // Lex resizes it before either lexer builds one.
    StylesAt(std::vector<unsigned char>& styles, std::size_t start)
        : m_styles(styles.data()), m_start(start) {}
    // pos must lie in [start, start + size). For example, with start 100, position 105 reads
    // element 5.
    unsigned char& operator[](std::size_t pos) const { return m_styles[pos - m_start]; }
    unsigned char* operator+(std::size_t pos) const { return m_styles + (pos - m_start); }

private:
    unsigned char* m_styles;
    std::size_t m_start;
};

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Tab, line feed, carriage return and blank are the characters that show nothing.
bool IsVisible(char c) {
    return !IsBlank(c) && !IsLineEnd(c);
}

// A word ends before these. '}' and ']' end it too, so that a keyword directly before the
// closing brace of a minified document is still one.
bool EndsWord(char c) {
    // Beyond the line ends and blanks, only ',', '}' and ']' end a word; ':' does not, so a
    // keyword written directly before a colon is not matched.
    return IsBlank(c) || IsLineEnd(c) || c == ',' || c == '}' || c == ']';
}

// The fold level of a line from the depths at its start and end.
int FoldLevel(int startDepth, int endDepth) {
    // The number counts the smaller depth and is capped at the mask. A line going from depth 1 to
    // 2 gets base + 1 with the header flag, and the line closing it (2 to 1) gets base + 1 without
    // it.
    const int number = std::min(kJSONFoldBase + std::min(startDepth, endDepth), kJSONFoldNumberMask);
    return endDepth > startDepth ? number | kJSONFoldHeaderFlag : number;
}

// The end of the line that holds pos: past its line end, or the text's length.
std::size_t LineEndAfter(std::string_view text, std::size_t pos) {
    // A "\r\n" counts as one line end: in "ab\r\ncd", scanning from 0 returns 4.
    while (pos < text.size() && !IsLineEnd(text[pos]))
        ++pos;
    if (pos < text.size())
        pos += text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    return pos;
}

} // namespace

// A line starts after every '\n' and after every '\r' not followed by '\n'. For "a\r\nb\rc" that
// gives {0, 3, 5}; a trailing line end adds a start equal to the text's size.
std::vector<std::size_t> LineStartsOf(std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            starts.push_back(i + 1);
    }
    return starts;
}

LJSONLexer::LJSONLexer(LJSONLexerMode mode) : m_mode(mode) {
    // List 0 holds the JSON keywords and list 1 the JSON Schema keywords; MatchKeyword and
    // LexSchema pick lists by these numbers.
    SetKeywords(0, kJSONKeywords);
    SetKeywords(1, kJSONSchemaKeywords);
    Forget();
}

void LJSONLexer::SetMode(LJSONLexerMode mode) {
    m_mode = mode;
    Forget();
}

void LJSONLexer::SetKeywords(int list, std::string_view words) {
    // Any other list number is ignored and changes nothing.
    if (list < 0 || list > 1)
        return;
    KeywordList& target = m_keywords[list];
    target.words.clear();
    std::fill(std::begin(target.firstChars), std::end(target.firstChars), false);
    std::size_t pos = 0;
    while (pos < words.size()) {
        // Words are separated by runs of blanks and line ends; an empty list leaves no words and
        // no marked first characters.
        while (pos < words.size() && !IsVisible(words[pos]))
            ++pos;
        const std::size_t begin = pos;
        while (pos < words.size() && IsVisible(words[pos]))
            ++pos;
        if (pos > begin && pos - begin <= kMaxKeyword) {
            target.words.emplace(words.substr(begin, pos - begin));
            // Marking the first byte lets MatchKeyword reject most positions without building a
            // word.
            target.firstChars[static_cast<unsigned char>(words[begin])] = true;
        }
    }
    // Saved line tops were lexed with the old lists, so they are dropped.
    Forget();
}

void LJSONLexer::Forget() {
    // Container 0 is the top level and is its own parent at depth 0; every other container is
    // reached from it by Push.
    m_containers.assign(1, Container{0, 0, kTopLevel});
    m_containerIds.clear();
    m_lineTops.clear();
}

std::uint32_t LJSONLexer::Push(std::uint32_t top, unsigned char kind) {
    // The parent's index is shifted past the kind, which must fit in two bits for keys to stay
    // distinct.
    const std::uint64_t key = (static_cast<std::uint64_t>(top) << 2) | kind;
    // A parent and kind seen before keep their index, so sibling containers of one kind share an
    // id and ids stay stable between lexes.
    const auto [it, added] = m_containerIds.try_emplace(key, static_cast<std::uint32_t>(m_containers.size()));
    if (added)
        m_containers.push_back(Container{top, m_containers[top].depth + 1, kind});
    return it->second;
}

// Returns the length of a listed word starting at pos, or 0. The word runs up to an EndsWord
// character, or in a name up to a quote; "true," gives 4 when "true" is listed.
std::size_t LJSONLexer::MatchKeyword(std::string_view text, std::size_t pos, int list, bool inName) const {
    const KeywordList& keywords = m_keywords[list];
    if (pos >= text.size() || !keywords.firstChars[static_cast<unsigned char>(text[pos])])
        return 0;
    std::size_t end = pos;
    // The scan stops one past the limit, so a longer word yields 0 instead of a prefix match.
    while (end < text.size() && end - pos <= kMaxKeyword && !EndsWord(text[end]) &&
           !(inName && text[end] == '"'))
        ++end;
    const std::size_t length = end - pos;
    if (length == 0 || length > kMaxKeyword)
        return 0;
    return keywords.words.find(text.substr(pos, length)) != keywords.words.end() ? length : 0;
}

void LJSONLexer::Lex(std::string_view text, std::size_t start, std::size_t firstLine, std::size_t end,
                     int startDepth, LJSONLexResult& out) {
    out.styles.clear();
    out.foldLevels.clear();
    out.lineStates.clear();
    out.propertyNames.clear();
    m_names.clear();
    if (firstLine == 0)
        start = 0;
    start = std::min(start, text.size());
    end = std::min(std::max(end, start), text.size());
    // A negative depth from the caller is taken as 0.
    startDepth = firstLine == 0 ? 0 : std::max(startDepth, 0);

    std::uint32_t lineTop = 0;
    if (m_mode == LJSONLexerMode::JSONSchema && firstLine > 0) {
        // The containers open at the previous line's end; without them (nothing lexed there
        // since the mode or a list changed) the text is lexed from its start.
        const bool known =
            firstLine <= m_lineTops.size() &&
            m_containers[m_lineTops[firstLine - 1] >> 1].depth == static_cast<std::uint32_t>(startDepth);
        if (known) {
            lineTop = m_lineTops[firstLine - 1];
        } else {
            // Restarting from 0 also rebuilds every saved line top before the range.
            start = 0;
            firstLine = 0;
        }
    }
    out.start = start;
    out.firstLine = firstLine;

    // Whole lines: through the end of the line that holds end - 1.
    const std::size_t stop =
        end >= text.size() ? text.size() : LineEndAfter(text, end > start ? end - 1 : start);
    // Styles hold exactly [start, stop), which every write in the lexers stays within.
    out.styles.resize(stop - start);
    if (m_mode == LJSONLexerMode::JSON) {
        LexJSON(text, stop, startDepth, out);
    } else {
        // Saved tops from firstLine on are dropped; LexSchema pushes one per line it lexes.
        m_lineTops.resize(firstLine);
        LexSchema(text, stop, lineTop, out);
    }
    // Names in m_names are views into text; they are moved into the result here and cleared so
    // that none outlives this call.
    for (std::string_view name : m_names)
        out.propertyNames.emplace(name);
    m_names.clear();
}

LJSONLexResult LJSONLexer::LexAll(std::string_view text) {
    LJSONLexResult result;
    Lex(text, 0, 0, text.size(), 0, result);
    return result;
}

// Depth counts open braces and brackets together without pairing them, and a closer at depth 0
// leaves 0. Each pass of the outer loop lexes one line and pushes its fold level and line state.
void LJSONLexer::LexJSON(std::string_view text, std::size_t stop, int depth, LJSONLexResult& out) {
    const StylesAt styles(out.styles, out.start);
    std::size_t pos = out.start;
    for (;;) {
        const int lineDepth = depth;
        bool visible = false;
        bool lineEnd = false;
        while (pos < text.size()) {
            const char c = text[pos];
            if (IsLineEnd(c)) {
                styles[pos++] = kJSONStyleDefault;
                if (c == '\r' && pos < text.size() && text[pos] == '\n')
                    styles[pos++] = kJSONStyleDefault;
                lineEnd = true;
                break;
            }
            switch (c) {
            case '{':
            case '[':
                styles[pos++] = c == '{' ? kJSONStyleBrace : kJSONStyleBracket;
                ++depth;
                visible = true;
                continue;
            case '}':
            case ']':
                styles[pos++] = c == '}' ? kJSONStyleBrace : kJSONStyleBracket;
                depth = std::max(depth - 1, 0);
                visible = true;
                continue;
            case '"': {
                // The quotes and the blanks after the closing one keep the default style; the
                // characters between them are a name when a colon follows on the line.
                styles[pos] = kJSONStyleDefault;
                const std::size_t first = pos + 1;
                std::size_t close = first;
                // A backslash skips the next character unless it is a line end, so \" does not
                // close the string; an unclosed string ends at its line end.
                while (close < text.size() && text[close] != '"' && !IsLineEnd(text[close]))
                    close += (text[close] == '\\' && close + 1 < text.size() && !IsLineEnd(text[close + 1]))
                                 ? 2
                                 : 1;
                const bool closed = close < text.size() && text[close] == '"';
                std::size_t next = closed ? close + 1 : close;
                while (next < text.size() && IsBlank(text[next]))
                    ++next;
                // It is a name only when it is closed and a colon follows after blanks, on the
                // same line.
                const bool name = closed && next < text.size() && text[next] == ':';
                std::memset(styles + first, name ? kJSONStyleName : kJSONStyleString, close - first);
                if (name)
                    m_names.insert(text.substr(first, close - first));
                if (closed)
                    std::memset(styles + close, kJSONStyleDefault, next - close);
                // After a name or string the colon or next token is lexed normally; an unclosed
                // string resumes at the line end.
                pos = closed ? next : close;
                visible = true;
                continue;
            }
            default:
                break;
            }
            if (!IsVisible(c)) {
                styles[pos++] = kJSONStyleDefault;
                continue;
            }
            visible = true;
            // A keyword starts after a blank, a line start or the punctuation before a value.
            const char before = pos > 0 ? text[pos - 1] : ' ';
            if (!IsVisible(before) || before == ':' || before == ',' || before == '[' || before == '{') {
                if (const std::size_t length = MatchKeyword(text, pos, 0, false)) {
                    std::memset(styles + pos, kJSONStyleKeyword, length);
                    pos += length;
                    continue;
                }
            }
            styles[pos++] = kJSONStyleDefault;
        }
        // A line holding only blanks and line ends gets the white flag.
        out.foldLevels.push_back(FoldLevel(lineDepth, depth) | (visible ? 0 : kJSONFoldWhiteFlag));
        out.lineStates.push_back(depth);
        // The text's last line is lexed too when the range reaches it, also when it is empty.
        if (!lineEnd || (pos >= stop && stop < text.size()))
            break;
    }
}

// lineTop packs the container open at the previous line's end (shifted by one) with propertiesNext
// in bit 0. The per-line state restarts at kBase, so names and string values never span lines.
void LJSONLexer::LexSchema(std::string_view text, std::size_t stop, std::uint32_t lineTop,
                           LJSONLexResult& out) {
    enum State { kBase, kName, kValue, kStringValue };
    const StylesAt styles(out.styles, out.start);
    std::uint32_t top = lineTop >> 1;
    bool propertiesNext = (lineTop & 1) != 0;
    // Line ends and other plain characters take the style of the container they lie in.
    auto baseStyle = [&](std::uint32_t container) -> unsigned char {
        switch (m_containers[container].kind) {
        case kObject:
        case kPropertiesObject:
            return kJSONStyleMembers;
        case kArray:
            return kJSONStyleArray;
        default:
            return kJSONStyleDefault;
        }
    };
    std::size_t pos = out.start;
    for (;;) {
        const int lineDepth = static_cast<int>(m_containers[top].depth);
        State state = kBase;
        std::size_t nameStart = 0;
        bool lineEnd = false;
        while (pos < text.size()) {
            const char c = text[pos];
            if (IsLineEnd(c)) {
                // A name, value or string ends with its line.
                const unsigned char style = baseStyle(top);
                styles[pos++] = style;
                if (c == '\r' && pos < text.size() && text[pos] == '\n')
                    styles[pos++] = style;
                lineEnd = true;
                break;
            }
            const unsigned char kind = m_containers[top].kind;
            // Outside every container only an opening brace or bracket changes anything.
            if (kind == kTopLevel) {
                if (c == '{') {
                    styles[pos++] = kJSONStyleBrace;
                    top = Push(top, kObject);
                } else if (c == '[') {
                    styles[pos++] = kJSONStyleBracket;
                    top = Push(top, kArray);
                } else {
                    styles[pos++] = kJSONStyleDefault;
                }
                continue;
            }
            if (state == kName || state == kStringValue) {
                const unsigned char style = state == kName ? kJSONStyleName : kJSONStyleString;
                if (c == '\\') {
                    styles[pos++] = style;
                    if (pos < text.size() && !IsLineEnd(text[pos]))
                        styles[pos++] = style;
                } else if (c != '"') {
                    styles[pos++] = style;
                } else if (state == kStringValue) {
                    styles[pos++] = kJSONStyleString;
                    state = kBase;
                } else {
                    // The name's closing quote is styled as members, not as part of the name.
                    styles[pos] = kJSONStyleMembers;
                    const std::string_view name = text.substr(nameStart, pos - nameStart);
                    if (!name.empty())
                        m_names.insert(name);
                    // The value of a schema's "properties" holds the user's names; a user's
                    // property of that name has a schema as its value.
                    propertiesNext = kind == kObject && name == "properties";
                    ++pos;
                    state = kBase;
                }
                continue;
            }
            if (c == '{') {
                styles[pos++] = kJSONStyleBrace;
                // The object opened as a value after "properties" (not as an array element)
                // becomes a properties object, whose names are then matched against list 0.
                top = Push(top, kind != kArray && propertiesNext ? kPropertiesObject : kObject);
                state = kBase;
                propertiesNext = false;
                continue;
            }
            if (c == '[') {
                styles[pos++] = kJSONStyleBracket;
                top = Push(top, kArray);
                state = kBase;
                propertiesNext = false;
                continue;
            }
            if (kind == kArray) {
                if (c == ']') {
                    styles[pos++] = kJSONStyleBracket;
                    // Closing goes back to the parent container. A '}' inside an array, or a ']'
                    // inside an object, pops nothing and is styled as text.
                    top = m_containers[top].parent;
                } else if (c == '"') {
                    styles[pos++] = kJSONStyleString;
                    state = kStringValue;
                } else if (const std::size_t length = MatchKeyword(text, pos, 0, false)) {
                    std::memset(styles + pos, kJSONStyleKeyword, length);
                    pos += length;
                } else {
                    styles[pos++] = kJSONStyleArray;
                }
                continue;
            }
            // An object: between members, or in a member's value.
            if (c == '}') {
                styles[pos++] = kJSONStyleBrace;
                top = m_containers[top].parent;
                state = kBase;
                propertiesNext = false;
                continue;
            }
            if (state == kBase) {
                if (c == '"') {
                    // A name: outside a "properties" object a JSON Schema keyword is coloured
                    // as one; inside it names are the user's own.
                    styles[pos++] = kJSONStyleMembers;
                    state = kName;
                    nameStart = pos;
                    propertiesNext = false;
                    const bool userNames = kind == kPropertiesObject;
                    // Outside a properties object names are matched against the schema list (1).
                    if (const std::size_t length = MatchKeyword(text, pos, userNames ? 0 : 1, true)) {
                        std::memset(styles + pos, userNames ? kJSONStyleKeyword : kJSONStyleSchemaKeyword,
                                    length);
                        pos += length;
                    }
                } else if (c == ':') {
                    styles[pos++] = kJSONStyleValue;
                    state = kValue;
                } else {
                    styles[pos++] = kJSONStyleMembers;
                }
                continue;
            }
            // state == kValue
            if (c == ',') {
                styles[pos++] = kJSONStyleMembers;
                state = kBase;
                propertiesNext = false;
            } else if (c == '"') {
                styles[pos++] = kJSONStyleString;
                state = kStringValue;
                propertiesNext = false;
            } else if (const std::size_t length = MatchKeyword(text, pos, 0, false)) {
                std::memset(styles + pos, kJSONStyleKeyword, length);
                pos += length;
            } else {
                // Anything else in a value, such as a digit or a blank, takes the value style.
                styles[pos++] = kJSONStyleValue;
            }
        }
        const int depth = static_cast<int>(m_containers[top].depth);
        out.foldLevels.push_back(FoldLevel(lineDepth, depth));
        out.lineStates.push_back(depth);
        // This entry is what Lex reads back as lineTop when a later lex starts at the next line.
        m_lineTops.push_back((top << 1) | (propertiesNext ? 1u : 0u));
        if (!lineEnd || (pos >= stop && stop < text.size()))
            break;
    }
}
