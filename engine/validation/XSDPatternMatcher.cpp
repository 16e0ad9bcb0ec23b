#include "engine/validation/XSDPatternMatcher.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <re2/re2.h>
#include <xercesc/util/regx/ParserForXMLSchema.hpp>
#include <xercesc/util/regx/RangeToken.hpp>
#include <xercesc/util/regx/RegularExpression.hpp>
#include <xercesc/util/regx/Token.hpp>
#include <xercesc/util/regx/TokenFactory.hpp>

#include "engine/validation/PatternCategories.h"
#include "engine/validation/XercesRangeTokens.h"

using namespace xercesc;

namespace {

// RE2 refuses counts above this, and counts nested into a product above it; its program is
// limited by kRe2Memory.
constexpr int kRe2MaxCount = 1000;
constexpr int64_t kRe2Memory = 8 << 20;
// Patterns kept read, the least recently used given up past either bound: most schemas hold a few
// dozen, and a union of thousands of member types tries each of them on every value.
constexpr std::size_t kCacheSize = 16384;
constexpr std::size_t kCacheBytes = 256u << 20;
// The longest text written for RE2 (nested counts are written out in full).
constexpr std::size_t kMaxText = 1 << 20;
// Past this many set-interval pairs the pattern's alphabet is not worked out: UTF-8 instead.
constexpr std::size_t kMaxAlphabetWork = 20'000'000;
constexpr char32_t kCodeSpaceEnd = 0x110000;
constexpr int kMaxDepth = static_cast<int>(xsdpattern::kMaxNesting) * 4;

// Sorted, disjoint, inclusive ranges of code points.
using Ranges = std::vector<std::pair<char32_t, char32_t>>;

void AppendCodePoint(std::string& out, char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
    out += buffer;
}

// The code point at i (a surrogate pair joined, i left on its second half); false for an
// unpaired surrogate.
bool NextCodePoint(std::u16string_view value, std::size_t& i, char32_t& c) {
    c = value[i];
    if (c < 0xD800 || c > 0xDFFF)
        return true;
    if (c > 0xDBFF || i + 1 >= value.size() || value[i + 1] < 0xDC00 || value[i + 1] > 0xDFFF)
        return false;
    c = 0x10000 + ((c - 0xD800) << 10) + (value[i + 1] - 0xDC00);
    ++i;
    return true;
}

// The code points of a T_STRING token (surrogate pairs joined).
std::vector<char32_t> StringCodePoints(const Token* token) {
    std::vector<char32_t> out;
    const XMLCh* s = token->getString();
    for (std::size_t i = 0; s && s[i]; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// A class token's characters.
Ranges ClassRanges(const Token* token) {
    const auto* range = static_cast<const RangeToken*>(token);
    const XMLInt32* values = xsdpattern::TokenRanges(*range);
    const unsigned int count = xsdpattern::TokenRangeValues(*range);
    Ranges in;
    for (unsigned int i = 0; values && i + 1 < count; i += 2) {
        const auto low = static_cast<char32_t>(values[i]);
        const auto high = static_cast<char32_t>(values[i + 1]);
        if (!in.empty() && in.back().second + 1 >= low)
            in.back().second = std::max(in.back().second, high);
        else
            in.emplace_back(low, high);
    }
    if (token->getTokenType() != Token::T_NRANGE)
        return in;
    Ranges out;
    char32_t next = 0;
    for (const auto& [low, high] : in) {
        if (low > next)
            out.emplace_back(next, low - 1);
        next = high + 1;
    }
    if (next < kCodeSpaceEnd)
        out.emplace_back(next, kCodeSpaceEnd - 1);
    return out;
}

// XML Schema's ".": anything but the line ends.
const Ranges& DotRanges() {
    static const Ranges dot{{0, 0x9}, {0xB, 0xC}, {0xE, kCodeSpaceEnd - 1}};
    return dot;
}

// A repetition written by the library's parser for "X+": X followed by X*, the same token twice.
bool IsPlus(const Token* token) {
    if (token->getTokenType() != Token::T_CONCAT || token->size() != 2)
        return false;
    const Token* loop = token->getChild(1);
    return loop && loop->getTokenType() == Token::T_CLOSURE && loop->getMin() < 0 && loop->getMax() < 0 &&
           loop->getChild(0) == token->getChild(0);
}

} // namespace

namespace xsdpattern {

// The sets of characters the leaves of a pattern stand for, and its alphabet: the classes of
// characters no leaf tells apart, one byte each. RE2 then runs in Latin-1 on a value written in
// those bytes, and a class of any size is one instruction (a count of a thousand over \w or
// [\p{L}\p{N}] stays a few thousand instructions; in UTF-8 it was a million).
class Alphabet {
public:
    // The set of the leaf, registered by its content.
    int Add(Ranges ranges) {
        auto [it, added] = m_byContent.emplace(std::move(ranges), static_cast<int>(m_sets.size()));
        if (added)
            m_sets.push_back(&it->first);
        return it->second;
    }
    int AddChar(char32_t c) { return Add(Ranges{{c, c}}); }

    // Works out the classes; false when there are more than 256 (or too many to work out).
    bool Build() {
        std::vector<char32_t> bounds{0, kCodeSpaceEnd};
        for (const Ranges* set : m_sets)
            for (const auto& [low, high] : *set) {
                bounds.push_back(low);
                bounds.push_back(high + 1);
            }
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        bounds.pop_back(); // kCodeSpaceEnd: the starts of the intervals remain
        const std::size_t intervals = bounds.size();
        if (m_sets.size() * intervals > kMaxAlphabetWork)
            return false;
        // Each interval's signature: the sets it lies in.
        // At least one word: a pattern of no characters has one class, of all.
        const std::size_t words = m_sets.size() / 64 + 1;
        std::vector<std::uint64_t> signatures(intervals * words, 0);
        for (std::size_t s = 0; s < m_sets.size(); ++s) {
            std::size_t i = 0;
            for (const auto& [low, high] : *m_sets[s]) {
                i = static_cast<std::size_t>(std::lower_bound(bounds.begin() + i, bounds.end(), low) -
                                             bounds.begin());
                for (; i < intervals && bounds[i] <= high; ++i)
                    signatures[i * words + s / 64] |= std::uint64_t{1} << (s % 64);
            }
        }
        std::unordered_map<std::string, int> classes;
        std::vector<int> intervalClass(intervals);
        m_starts.clear();
        m_classes.clear();
        for (std::size_t i = 0; i < intervals; ++i) {
            std::string key(reinterpret_cast<const char*>(&signatures[i * words]),
                            words * sizeof(std::uint64_t));
            const int cls = classes.emplace(std::move(key), static_cast<int>(classes.size())).first->second;
            if (cls > 255)
                return false;
            intervalClass[i] = cls;
            // Neighbours of one class are one interval.
            if (!m_classes.empty() && m_classes.back() == cls)
                continue;
            m_starts.push_back(bounds[i]);
            m_classes.push_back(static_cast<std::uint8_t>(cls));
        }
        // Each set as the classes it holds.
        std::vector<std::vector<bool>> holds(m_sets.size(), std::vector<bool>(classes.size(), false));
        for (std::size_t i = 0; i < intervals; ++i)
            for (std::size_t s = 0; s < m_sets.size(); ++s)
                if ((signatures[i * words + s / 64] >> (s % 64)) & 1)
                    holds[s][static_cast<std::size_t>(intervalClass[i])] = true;
        m_setClasses.assign(m_sets.size(), {});
        for (std::size_t s = 0; s < m_sets.size(); ++s)
            for (std::size_t c = 0; c < classes.size(); ++c)
                if (holds[s][c])
                    m_setClasses[s].push_back(static_cast<std::uint8_t>(c));
        for (char32_t c = 0; c < m_low.size(); ++c)
            m_low[c] = ClassOfSearched(c);
        m_built = true;
        return true;
    }

    bool Built() const { return m_built; }

    // The set written for RE2: as its classes (Latin-1) once built, as code points otherwise;
    // about the instructions it takes.
    std::size_t Write(int set, std::string& out) const {
        if (!m_built) {
            const Ranges& ranges = *m_sets[static_cast<std::size_t>(set)];
            WriteRanges(ranges, out);
            // UTF-8 sequences of up to four bytes for each range.
            return 4 * ranges.size() + 1;
        }
        const std::vector<std::uint8_t>& classes = m_setClasses[static_cast<std::size_t>(set)];
        if (classes.size() == 1) {
            AppendCodePoint(out, classes.front());
            return 1;
        }
        Ranges ranges;
        for (const std::uint8_t c : classes) {
            if (!ranges.empty() && ranges.back().second + 1 == c)
                ranges.back().second = c;
            else
                ranges.emplace_back(c, c);
        }
        WriteRanges(ranges, out);
        return 1;
    }

    // The value in class bytes; false for an unpaired surrogate (which matches nothing).
    bool Encode(std::u16string_view value, std::string& out) const {
        out.clear();
        out.reserve(value.size());
        char32_t c = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (!NextCodePoint(value, i, c))
                return false;
            out += static_cast<char>(c < m_low.size() ? m_low[c] : ClassOfSearched(c));
        }
        return true;
    }

private:
    static void WriteRanges(const Ranges& ranges, std::string& out) {
        if (ranges.empty()) {
            out += "[^\\x{0}-\\x{10FFFF}]"; // nothing
            return;
        }
        out += '[';
        for (const auto& [low, high] : ranges) {
            AppendCodePoint(out, low);
            if (high != low) {
                out += '-';
                AppendCodePoint(out, high);
            }
        }
        out += ']';
    }

    std::uint8_t ClassOfSearched(char32_t c) const {
        const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), c);
        return m_classes[static_cast<std::size_t>(it - m_starts.begin()) - 1];
    }

    std::map<Ranges, int> m_byContent;
    std::vector<const Ranges*> m_sets;
    bool m_built = false;
    std::vector<char32_t> m_starts;          // the first character of each interval
    std::vector<std::uint8_t> m_classes;     // its class
    std::array<std::uint8_t, 0x800> m_low{}; // the classes of the first characters, looked up
    std::vector<std::vector<std::uint8_t>> m_setClasses;
};

} // namespace xsdpattern

namespace {

using xsdpattern::Alphabet;

// The tree written for RE2, in two passes: the sets of its leaves first (Collect), then the text.
class Writer {
public:
    explicit Writer(Alphabet& alphabet) : m_alphabet(alphabet) {}

    bool Collect(const Token* token, std::string& why, int depth = 0) {
        if (!token)
            return Fail(why, "no token");
        if (depth > kMaxDepth)
            return Fail(why, "nested too deeply");
        if (!m_collected.insert(token).second)
            return true;
        switch (token->getTokenType()) {
        case Token::T_CHAR:
            m_leaves[token] = m_alphabet.AddChar(static_cast<char32_t>(token->getChar()));
            return true;
        case Token::T_STRING:
            for (const char32_t c : StringCodePoints(token))
                m_alphabet.AddChar(c);
            return true;
        case Token::T_DOT:
            m_leaves[token] = m_alphabet.Add(DotRanges());
            return true;
        case Token::T_RANGE:
        case Token::T_NRANGE:
            m_leaves[token] = m_alphabet.Add(ClassRanges(token));
            return true;
        case Token::T_EMPTY:
            return true;
        case Token::T_PAREN:
        case Token::T_CLOSURE:
            return Collect(token->getChild(0), why, depth + 1);
        case Token::T_CONCAT:
        case Token::T_UNION:
            for (XMLSize_t i = 0; i < token->size(); ++i)
                if (!Collect(token->getChild(i), why, depth + 1))
                    return false;
            return true;
        default:
            return Fail(why, "a construct outside XML Schema's patterns");
        }
    }

    // What was written, as RE2 reads it.
    struct Shape {
        int product = 1;      // the largest product of the counts nested in it
        std::size_t size = 0; // about the instructions of its program
    };

    bool Write(const Token* token, std::string& out, std::string& why, Shape& shape, int depth = 0) {
        shape = Shape();
        if (depth > kMaxDepth)
            return Fail(why, "nested too deeply");
        if (out.size() > kMaxText)
            return Fail(why, "its counts written out are too long");
        switch (token->getTokenType()) {
        case Token::T_CHAR:
        case Token::T_DOT:
        case Token::T_RANGE:
        case Token::T_NRANGE:
            shape.size = m_alphabet.Write(m_leaves.at(token), out);
            return true;
        case Token::T_STRING:
            for (const char32_t c : StringCodePoints(token))
                shape.size += m_alphabet.Write(m_alphabet.AddChar(c), out);
            return true;
        case Token::T_EMPTY:
            out += "(?:)";
            shape.size = 1;
            return true;
        case Token::T_PAREN:
            out += "(?:";
            if (!Write(token->getChild(0), out, why, shape, depth + 1))
                return false;
            out += ')';
            return true;
        case Token::T_CONCAT:
            if (IsPlus(token)) {
                out += "(?:";
                if (!Write(token->getChild(0), out, why, shape, depth + 1))
                    return false;
                out += ")+";
                shape.size += 1;
                return true;
            }
            [[fallthrough]];
        case Token::T_UNION: {
            const bool alternatives = token->getTokenType() == Token::T_UNION;
            out += "(?:";
            for (XMLSize_t i = 0; i < token->size(); ++i) {
                if (alternatives && i)
                    out += '|';
                Shape child;
                if (!Write(token->getChild(i), out, why, child, depth + 1))
                    return false;
                shape.product = std::max(shape.product, child.product);
                shape.size = Add(shape.size, child.size + 1);
            }
            out += ')';
            return true;
        }
        case Token::T_CLOSURE:
            return WriteRepetition(token, out, why, shape, depth);
        default:
            return Fail(why, "a construct outside XML Schema's patterns");
        }
    }

private:
    // Past this RE2 would refuse the program (after first building it, and the expression it
    // simplifies to, whole).
    static constexpr std::size_t kMaxProgram = 200'000;

    static std::size_t Add(std::size_t a, std::size_t b) {
        return a + b > kMaxProgram ? kMaxProgram + 1 : a + b;
    }

    bool WriteRepetition(const Token* token, std::string& out, std::string& why, Shape& shape, int depth) {
        const int min = token->getMin();
        const int max = token->getMax();
        if (min > kRe2MaxCount || max > kRe2MaxCount)
            return Fail(why, "a count above 1000");
        std::string child;
        Shape inner;
        if (!Write(token->getChild(0), child, why, inner, depth + 1))
            return false;
        const int low = min < 0 ? 0 : min;
        // The copies RE2 makes of the part, and what it counts: the upper count, or the lower one
        // of an open repetition.
        const std::size_t copies = static_cast<std::size_t>(max >= 0 ? std::max(max, 1) : low + 1);
        const int counted = max >= 0 ? max : low;
        if (inner.size != 0 && copies > (kMaxProgram + 1) / inner.size)
            return Fail(why, "its program would be too large for the linear matcher");
        shape.size = Add(inner.size * copies, copies);
        if (shape.size > kMaxProgram)
            return Fail(why, "its program would be too large for the linear matcher");
        if (min < 0 && max < 0) {
            out += "(?:" + child + ")*";
            shape.product = inner.product;
            return true;
        }
        if (counted <= 1 || static_cast<long long>(counted) * inner.product <= kRe2MaxCount) {
            out += "(?:" + child + "){" + std::to_string(low) + ',' + (max >= 0 ? std::to_string(max) : "") +
                   '}';
            shape.product = std::max(counted, 1) * inner.product;
            return true;
        }
        // Nested counts past RE2's product: this one written out, copy by copy.
        if ((child.size() + 6) * copies + out.size() > kMaxText)
            return Fail(why, "its counts written out are too long");
        for (int i = 0; i < low; ++i)
            out += "(?:" + child + ')';
        if (max < 0)
            out += "(?:" + child + ")*";
        else
            for (int i = low; i < max; ++i)
                out += "(?:" + child + ")?";
        shape.product = inner.product;
        return true;
    }

    static bool Fail(std::string& why, const char* reason) {
        why = reason;
        return false;
    }

    Alphabet& m_alphabet;
    std::unordered_set<const Token*> m_collected;
    std::unordered_map<const Token*, int> m_leaves;
};

// Operations the library's compiler makes for a token, saturated just past the budget (each
// token once: "X+" is X followed by X*, one token twice, which the compiler does write twice).
std::size_t CompileCost(const Token* token, std::unordered_map<const Token*, std::size_t>& known,
                        int depth = 0) {
    constexpr std::size_t kPast = xsdpattern::kCompileBudget + 1;
    if (!token || depth > kMaxDepth)
        return kPast;
    if (auto it = known.find(token); it != known.end())
        return it->second;
    auto add = [](std::size_t a, std::size_t b) { return a + b > kPast ? kPast : a + b; };
    std::size_t cost = 1;
    switch (token->getTokenType()) {
    case Token::T_CONCAT:
    case Token::T_UNION:
        for (XMLSize_t i = 0; i < token->size() && cost < kPast; ++i)
            cost = add(cost, CompileCost(token->getChild(i), known, depth + 1));
        break;
    case Token::T_PAREN:
        cost = add(2, CompileCost(token->getChild(0), known, depth + 1));
        break;
    case Token::T_CLOSURE:
    case Token::T_NONGREEDYCLOSURE: {
        const std::size_t child = CompileCost(token->getChild(0), known, depth + 1);
        const int min = token->getMin();
        const int max = token->getMax();
        // The library writes out min copies, then max - min optional ones (or one loop).
        const std::size_t copies = static_cast<std::size_t>(std::max({min, max, 0})) + 1;
        cost = child != 0 && copies > kPast / child ? kPast : add(child * copies, 1);
        break;
    }
    default:
        break;
    }
    known.emplace(token, cost);
    return cost;
}

// Whether a token may match the empty string; loops is set where a repetition's part may.
bool Nullable(const Token* token, bool& loops, std::unordered_map<const Token*, bool>& known, int depth = 0) {
    if (!token || depth > kMaxDepth)
        return true;
    if (auto it = known.find(token); it != known.end())
        return it->second;
    bool nullable = true;
    switch (token->getTokenType()) {
    case Token::T_CHAR:
    case Token::T_RANGE:
    case Token::T_NRANGE:
    case Token::T_DOT:
        nullable = false;
        break;
    case Token::T_STRING:
        nullable = !token->getString() || !*token->getString();
        break;
    case Token::T_CONCAT:
        for (XMLSize_t i = 0; i < token->size(); ++i)
            nullable = Nullable(token->getChild(i), loops, known, depth + 1) && nullable;
        break;
    case Token::T_UNION:
        nullable = false;
        for (XMLSize_t i = 0; i < token->size(); ++i)
            nullable = Nullable(token->getChild(i), loops, known, depth + 1) || nullable;
        break;
    case Token::T_PAREN:
        nullable = Nullable(token->getChild(0), loops, known, depth + 1);
        break;
    case Token::T_CLOSURE:
    case Token::T_NONGREEDYCLOSURE: {
        const bool child = Nullable(token->getChild(0), loops, known, depth + 1);
        if (child && (token->getMax() < 0 || token->getMax() > 1))
            loops = true;
        nullable = child || token->getMin() <= 0;
        break;
    }
    default:
        break;
    }
    known.emplace(token, nullable);
    return nullable;
}

// Parentheses and classes nested past kMaxNesting, read as the library's parser reads them.
bool NestsTooDeeply(std::u16string_view pattern) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'(' || c == u'[') {
            if (++depth > xsdpattern::kMaxNesting)
                return true;
        } else if ((c == u')' || c == u']') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The tree written for RE2 (its alphabet built when it has one); false with why otherwise.
bool WriteTree(const Token* tree, xsdpattern::Compiled& compiled, std::string& text) {
    auto alphabet = std::make_shared<Alphabet>();
    Writer writer(*alphabet);
    if (!writer.Collect(tree, compiled.why))
        return false;
    alphabet->Build();
    Writer::Shape shape;
    if (!writer.Write(tree, text, compiled.why, shape))
        return false;
    compiled.alphabet = std::move(alphabet);
    return true;
}

class Cache {
public:
    std::shared_ptr<const xsdpattern::Compiled> Get(std::u16string_view pattern) {
        std::u16string key(pattern);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (auto it = m_entries.find(key); it != m_entries.end()) {
                m_order.splice(m_order.begin(), m_order, it->second.place);
                return it->second.compiled;
            }
        }
        auto compiled = Read(key);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_entries.count(key))
            return compiled;
        const std::size_t bytes = Bytes(key, compiled.get());
        while (!m_order.empty() && (m_entries.size() >= kCacheSize || m_bytes + bytes > kCacheBytes)) {
            auto last = m_entries.find(m_order.back());
            m_bytes -= last->second.bytes;
            m_entries.erase(last);
            m_order.pop_back();
        }
        m_order.push_front(key);
        m_entries.emplace(std::move(key), Entry{compiled, m_order.begin(), bytes});
        m_bytes += bytes;
        return compiled;
    }

private:
    static std::shared_ptr<const xsdpattern::Compiled> Read(const std::u16string& pattern) {
        auto compiled = std::make_shared<xsdpattern::Compiled>();
        if (NestsTooDeeply(pattern)) {
            compiled->tooDeep = true;
            compiled->why = "nested too deeply";
            return compiled;
        }
        try {
            xsdpattern::CompleteCategories();
            MemoryManager* manager = XMLPlatformUtils::fgMemoryManager;
            TokenFactory factory(manager);
            ParserForXMLSchema parser(manager);
            parser.setTokenFactory(&factory);
            const Token* tree = parser.parse(pattern.c_str(), RegularExpression::XMLSCHEMA_MODE);
            std::unordered_map<const Token*, std::size_t> costs;
            compiled->compileCost = CompileCost(tree, costs);
            std::unordered_map<const Token*, bool> nullable;
            Nullable(tree, compiled->emptyLoop, nullable);
            std::string text;
            if (WriteTree(tree, *compiled, text)) {
                RE2::Options options;
                options.set_encoding(compiled->alphabet->Built() ? RE2::Options::EncodingLatin1
                                                                 : RE2::Options::EncodingUTF8);
                options.set_log_errors(false);
                options.set_never_capture(true);
                options.set_max_mem(kRe2Memory);
                auto re = std::make_unique<RE2>(text, options);
                if (re->ok())
                    compiled->re2 = std::move(re);
                else
                    compiled->why = re->error();
            }
        } catch (const XMLException&) {
            // The library reports the bad pattern itself where it reads it.
            return nullptr;
        }
        return compiled;
    }

    // What a pattern read holds, roughly: its text, and RE2's program with room for its matching.
    static std::size_t Bytes(const std::u16string& pattern, const xsdpattern::Compiled* compiled) {
        std::size_t bytes = 1024 + 4 * pattern.size() * sizeof(char16_t);
        if (compiled && compiled->re2)
            bytes += 64 * static_cast<std::size_t>(std::max(compiled->re2->ProgramSize(), 0));
        return bytes;
    }

    struct Entry {
        std::shared_ptr<const xsdpattern::Compiled> compiled;
        std::list<std::u16string>::iterator place; // in m_order
        std::size_t bytes;
    };
    std::mutex m_mutex;
    std::unordered_map<std::u16string, Entry> m_entries;
    std::list<std::u16string> m_order; // most recently used first
    std::size_t m_bytes = 0;
};

Cache& TheCache() {
    // Never destroyed: matches may run while other statics go at exit.
    static Cache* cache = new Cache;
    return *cache;
}

} // namespace

namespace xsdpattern {

Compiled::~Compiled() = default;

std::shared_ptr<const Compiled> Get(std::u16string_view pattern) {
    // A document's values mostly meet one pattern after another of the same few: the thread's
    // last one is looked up without the cache's lock.
    thread_local std::u16string lastPattern;
    thread_local std::shared_ptr<const Compiled> last;
    if (last && pattern == lastPattern)
        return last;
    std::shared_ptr<const Compiled> compiled = TheCache().Get(pattern);
    lastPattern.assign(pattern);
    last = compiled;
    return compiled;
}

bool MayCompile(std::u16string_view pattern, std::u16string& why) {
    const std::shared_ptr<const Compiled> compiled = Get(pattern);
    if (!compiled)
        return true; // the library refuses it itself
    if (compiled->tooDeep) {
        why = u"its parentheses and classes nest more than 200 deep";
        return false;
    }
    if (compiled->compileCost > kCompileBudget) {
        why = u"it is too large to compile (its counted repetitions multiply past 100000 operations)";
        return false;
    }
    return true;
}

bool FullMatch(const Compiled& compiled, std::u16string_view value) {
    if (!compiled.re2)
        return false;
    std::string text;
    if (compiled.alphabet && compiled.alphabet->Built()) {
        if (!compiled.alphabet->Encode(value, text))
            return false;
        return RE2::FullMatch(text, *compiled.re2);
    }
    text.reserve(value.size() + value.size() / 2);
    char32_t c = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!NextCodePoint(value, i, c))
            return false;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return RE2::FullMatch(text, *compiled.re2);
}

} // namespace xsdpattern
