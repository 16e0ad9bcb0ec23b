#include "engine/validation/XSDPatternMatcher.h"

#include <cstdio>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <re2/re2.h>
#include <xercesc/util/regx/ParserForXMLSchema.hpp>
#include <xercesc/util/regx/RangeToken.hpp>
#include <xercesc/util/regx/RegularExpression.hpp>
#include <xercesc/util/regx/Token.hpp>
#include <xercesc/util/regx/TokenFactory.hpp>

using namespace xercesc;

namespace {

// A class token's ranges are private to the library; an explicit instantiation may name them.
template <typename Tag, typename Tag::type Member> struct PrivateAccess {
    friend typename Tag::type Get(Tag) { return Member; }
};
struct RangesTag {
    using type = XMLInt32* RangeToken::*;
    friend type Get(RangesTag);
};
struct CountTag {
    using type = unsigned int RangeToken::*;
    friend type Get(CountTag);
};
template struct PrivateAccess<RangesTag, &RangeToken::fRanges>;
template struct PrivateAccess<CountTag, &RangeToken::fElemCount>;

// RE2 refuses counts above this; its program is limited by kRe2Memory.
constexpr int kRe2MaxCount = 1000;
constexpr int64_t kRe2Memory = 8 << 20;
// Patterns kept read (most schemas hold a few dozen); past this the cache starts again.
constexpr std::size_t kCacheSize = 512;

void AppendCodePoint(std::string& out, XMLInt32 c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
    out += buffer;
}

class Writer {
public:
    bool Write(const Token* token, std::string& out, std::string& why, int depth = 0) {
        if (!token)
            return Fail(why, "no token");
        if (depth > static_cast<int>(xsdpattern::kMaxNesting) * 4)
            return Fail(why, "nested too deeply");
        switch (token->getTokenType()) {
        case Token::T_CHAR:
            AppendCodePoint(out, token->getChar());
            return true;
        case Token::T_STRING: {
            const XMLCh* s = token->getString();
            for (std::size_t i = 0; s && s[i]; ++i) {
                XMLInt32 c = s[i];
                if (c >= 0xD800 && c <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                    ++i;
                }
                AppendCodePoint(out, c);
            }
            return true;
        }
        case Token::T_DOT:
            // Any character but the line ends (XML Schema's ".").
            out += "[^\\n\\r]";
            return true;
        case Token::T_RANGE:
        case Token::T_NRANGE: {
            const auto* range = static_cast<const RangeToken*>(token);
            const XMLInt32* ranges = range->*Get(RangesTag());
            const unsigned int count = range->*Get(CountTag());
            const bool negated = token->getTokenType() == Token::T_NRANGE;
            if (count == 0) {
                // Nothing, or (negated) everything.
                out += negated ? "[\\x{0}-\\x{10FFFF}]" : "[^\\x{0}-\\x{10FFFF}]";
                return true;
            }
            out += negated ? "[^" : "[";
            for (unsigned int i = 0; i + 1 < count; i += 2) {
                AppendCodePoint(out, ranges[i]);
                if (ranges[i + 1] != ranges[i]) {
                    out += '-';
                    AppendCodePoint(out, ranges[i + 1]);
                }
            }
            out += ']';
            return true;
        }
        case Token::T_EMPTY:
            out += "(?:)";
            return true;
        case Token::T_PAREN:
            out += "(?:";
            if (!Write(token->getChild(0), out, why, depth + 1))
                return false;
            out += ')';
            return true;
        case Token::T_CONCAT:
            out += "(?:";
            for (XMLSize_t i = 0; i < token->size(); ++i)
                if (!Write(token->getChild(i), out, why, depth + 1))
                    return false;
            out += ')';
            return true;
        case Token::T_UNION:
            out += "(?:";
            for (XMLSize_t i = 0; i < token->size(); ++i) {
                if (i)
                    out += '|';
                if (!Write(token->getChild(i), out, why, depth + 1))
                    return false;
            }
            out += ')';
            return true;
        case Token::T_CLOSURE: {
            const int min = token->getMin();
            const int max = token->getMax();
            if (min > kRe2MaxCount || max > kRe2MaxCount)
                return Fail(why, "a count above 1000");
            out += "(?:";
            if (!Write(token->getChild(0), out, why, depth + 1))
                return false;
            out += ')';
            if (min < 0 && max < 0) {
                out += '*';
            } else {
                const int low = min < 0 ? 0 : min;
                out += '{' + std::to_string(low) + ',';
                if (max >= 0)
                    out += std::to_string(max);
                out += '}';
            }
            return true;
        }
        default:
            return Fail(why, "a construct outside XML Schema's patterns");
        }
    }

private:
    static bool Fail(std::string& why, const char* reason) {
        why = reason;
        return false;
    }
};

// Operations the library's compiler makes for a token, saturated just past the budget.
std::size_t CompileCost(const Token* token, int depth = 0) {
    constexpr std::size_t kPast = xsdpattern::kCompileBudget + 1;
    if (!token || depth > static_cast<int>(xsdpattern::kMaxNesting) * 4)
        return kPast;
    auto add = [](std::size_t a, std::size_t b) { return a + b > kPast ? kPast : a + b; };
    switch (token->getTokenType()) {
    case Token::T_CONCAT:
    case Token::T_UNION: {
        std::size_t sum = 1;
        for (XMLSize_t i = 0; i < token->size() && sum < kPast; ++i)
            sum = add(sum, CompileCost(token->getChild(i), depth + 1));
        return sum;
    }
    case Token::T_PAREN:
        return add(2, CompileCost(token->getChild(0), depth + 1));
    case Token::T_CLOSURE:
    case Token::T_NONGREEDYCLOSURE: {
        const std::size_t child = CompileCost(token->getChild(0), depth + 1);
        const int min = token->getMin();
        const int max = token->getMax();
        // The library writes out min copies, then max - min optional ones (or one loop).
        const std::size_t copies = static_cast<std::size_t>(std::max({min, max, 0})) + 1;
        if (child != 0 && copies > kPast / child)
            return kPast;
        return add(child * copies, 1);
    }
    default:
        return 1;
    }
}

// Whether a token may match the empty string; loops is set where a repetition's part may.
bool Nullable(const Token* token, bool& loops, int depth = 0) {
    if (!token || depth > static_cast<int>(xsdpattern::kMaxNesting) * 4)
        return true;
    switch (token->getTokenType()) {
    case Token::T_CHAR:
    case Token::T_RANGE:
    case Token::T_NRANGE:
    case Token::T_DOT:
        return false;
    case Token::T_STRING:
        return !token->getString() || !*token->getString();
    case Token::T_CONCAT: {
        bool all = true;
        for (XMLSize_t i = 0; i < token->size(); ++i)
            all = Nullable(token->getChild(i), loops, depth + 1) && all;
        return all;
    }
    case Token::T_UNION: {
        bool any = false;
        for (XMLSize_t i = 0; i < token->size(); ++i)
            any = Nullable(token->getChild(i), loops, depth + 1) || any;
        return any;
    }
    case Token::T_PAREN:
        return Nullable(token->getChild(0), loops, depth + 1);
    case Token::T_CLOSURE:
    case Token::T_NONGREEDYCLOSURE: {
        const bool child = Nullable(token->getChild(0), loops, depth + 1);
        if (child && (token->getMax() < 0 || token->getMax() > 1))
            loops = true;
        return child || token->getMin() <= 0;
    }
    default:
        return true;
    }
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

class Cache {
public:
    std::shared_ptr<const xsdpattern::Compiled> Get(std::u16string_view pattern) {
        std::u16string key(pattern);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (auto it = m_entries.find(key); it != m_entries.end())
                return it->second;
        }
        auto compiled = Read(key);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_entries.size() >= kCacheSize)
            m_entries.clear();
        m_entries.emplace(std::move(key), compiled);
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
            MemoryManager* manager = XMLPlatformUtils::fgMemoryManager;
            TokenFactory factory(manager);
            ParserForXMLSchema parser(manager);
            parser.setTokenFactory(&factory);
            const Token* tree = parser.parse(pattern.c_str(), RegularExpression::XMLSCHEMA_MODE);
            compiled->compileCost = CompileCost(tree);
            Nullable(tree, compiled->emptyLoop);
            std::string text;
            if (Writer().Write(tree, text, compiled->why)) {
                RE2::Options options;
                options.set_encoding(RE2::Options::EncodingUTF8);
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

    std::mutex m_mutex;
    std::unordered_map<std::u16string, std::shared_ptr<const xsdpattern::Compiled>> m_entries;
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

bool Translate(std::u16string_view pattern, std::string& out, std::string& why) {
    out.clear();
    if (NestsTooDeeply(pattern)) {
        why = "nested too deeply";
        return false;
    }
    try {
        MemoryManager* manager = XMLPlatformUtils::fgMemoryManager;
        TokenFactory factory(manager);
        ParserForXMLSchema parser(manager);
        parser.setTokenFactory(&factory);
        const std::u16string text(pattern);
        return Writer().Write(parser.parse(text.c_str(), RegularExpression::XMLSCHEMA_MODE), out, why);
    } catch (const XMLException&) {
        why = "not a pattern";
        return false;
    }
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

bool FullMatch(const re2::RE2& re, std::u16string_view value) {
    std::string utf8;
    utf8.reserve(value.size() + value.size() / 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
        char32_t c = value[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c > 0xDBFF || i + 1 >= value.size() || value[i + 1] < 0xDC00 || value[i + 1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (value[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return RE2::FullMatch(utf8, re);
}

} // namespace xsdpattern
