// The fast parse of a JSON instance: simdjson's On Demand parser validates the UTF-8 and the
// structure and walks the values. The document keeps the UTF-8 text; values hold their byte
// offsets in it and numbers are stretches of it, checked against the strict number grammar.
// Strings alone are decoded to UTF-16, as the parse of the text decodes them (every \u escape
// its unit, lone surrogates too).
// Whatever this parse does not take the way the parse of the text does ends it with null, and
// the caller parses the text, which gives the same document or the reason.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Utf.h"
#include "json/schema/LJSONValueBuilder.h"

namespace {

using namespace simdjson;

// Deeper documents are left to the parse of the text, which has its own limit and message; the
// walk recurses once per level.
constexpr int kMaxDepth = 1000;

class Walker {
public:
    Walker(LJSONValueBuilder& builder, const char* base) : m_builder(builder), m_base(base) {}

    bool Value(ondemand::value value) {
        ondemand::json_type type;
        if (value.type().get(type) != SUCCESS)
            return false;
        const std::string_view token = value.raw_json_token();
        const std::uint32_t offset = Offset(token.data());
        switch (type) {
        case ondemand::json_type::object: {
            ondemand::object object;
            if (++m_depth > kMaxDepth || value.get_object().get(object) != SUCCESS)
                return false;
            m_builder.AddStartObject(offset);
            for (auto member : object) {
                ondemand::field field;
                if (std::move(member).get(field) != SUCCESS)
                    return false;
                Stretch name;
                if (!String(field.key().raw(), name))
                    return false;
                m_builder.AddName(name.start, name.length);
                if (!Value(field.value()))
                    return false;
            }
            m_builder.AddEnd();
            --m_depth;
            return true;
        }
        case ondemand::json_type::array: {
            ondemand::array array;
            if (++m_depth > kMaxDepth || value.get_array().get(array) != SUCCESS)
                return false;
            m_builder.AddStartArray(offset);
            for (auto item : array) {
                ondemand::value element;
                if (std::move(item).get(element) != SUCCESS || !Value(element))
                    return false;
            }
            m_builder.AddEnd();
            --m_depth;
            return true;
        }
        case ondemand::json_type::string: {
            ondemand::raw_json_string raw;
            if (value.get_raw_json_string().get(raw) != SUCCESS)
                return false;
            Stretch text;
            if (!String(raw.raw(), text))
                return false;
            m_builder.AddString(text.start, text.length, offset);
            return true;
        }
        case ondemand::json_type::number: {
            std::string_view text = token;
            while (!text.empty() &&
                   (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
                text.remove_suffix(1);
            bool integer = true;
            if (!Number(text, integer))
                return false;
            m_builder.AddNumberInSource(static_cast<std::uint32_t>(text.size()), integer, offset);
            return true;
        }
        case ondemand::json_type::boolean: {
            bool flag = false;
            if (value.get_bool().get(flag) != SUCCESS)
                return false;
            m_builder.AddBoolean(flag, offset);
            return true;
        }
        case ondemand::json_type::null: {
            bool null = false;
            if (value.is_null().get(null) != SUCCESS || !null)
                return false;
            m_builder.AddNull(offset);
            return true;
        }
        }
        return false;
    }

private:
    struct Stretch {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };

    static constexpr std::size_t kShortString = 64;

    std::uint32_t Offset(const char* place) const { return static_cast<std::uint32_t>(place - m_base); }

    // The content of a string from just after its opening quote (simdjson found its closing
    // one), decoded to the pool. False for a control character or a bad escape.
    bool String(const char* at, Stretch& stretch) {
        const auto* p = reinterpret_cast<const unsigned char*>(at);
        std::u16string& out = m_builder.Chars();
        stretch.start = static_cast<std::uint32_t>(out.size());
        // Most strings are short ASCII without escapes: widened as they are scanned.
        char16_t wide[kShortString];
        std::size_t n = 0;
        while (n < kShortString && p[n] < 0x80 && p[n] != '"' && p[n] != '\\' && p[n] >= 0x20) {
            wide[n] = p[n];
            ++n;
        }
        if (p[n] == '"') {
            out.append(wide, n);
            stretch.length = static_cast<std::uint32_t>(n);
            return true;
        }
        const unsigned char* q = p + n;
        while (*q != '"' && *q != '\\' && *q >= 0x20)
            ++q;
        if (*q == '"') {
            // No escape: one pass (simdjson checked that the UTF-8 is valid).
            qv::AppendUtf8ToUtf16(std::string_view(at, static_cast<std::size_t>(q - p)), out);
            stretch.length = static_cast<std::uint32_t>(out.size() - stretch.start);
            return true;
        }
        if (*q < 0x20)
            return false;
        for (;;) {
            const unsigned char c = *p;
            if (c == '"') {
                stretch.length = static_cast<std::uint32_t>(out.size() - stretch.start);
                return true;
            }
            if (c < 0x20)
                return false;
            if (c < 0x80 && c != '\\') {
                out += static_cast<char16_t>(c);
                ++p;
                continue;
            }
            if (c == '\\') {
                const unsigned char e = p[1];
                p += 2;
                switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += static_cast<char16_t>(e);
                    break;
                case 'b':
                    out += u'\b';
                    break;
                case 'f':
                    out += u'\f';
                    break;
                case 'n':
                    out += u'\n';
                    break;
                case 'r':
                    out += u'\r';
                    break;
                case 't':
                    out += u'\t';
                    break;
                case 'u': {
                    unsigned unit = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int digit = HexDigit(p[k]);
                        if (digit < 0)
                            return false;
                        unit = unit * 16 + static_cast<unsigned>(digit);
                    }
                    p += 4;
                    out += static_cast<char16_t>(unit);
                    break;
                }
                default:
                    return false;
                }
                continue;
            }
            // A character of two to four bytes; simdjson checked that the UTF-8 is valid.
            char32_t code;
            int length;
            if (c < 0xE0) {
                code = c & 0x1F;
                length = 2;
            } else if (c < 0xF0) {
                code = c & 0x0F;
                length = 3;
            } else {
                code = c & 0x07;
                length = 4;
            }
            for (int k = 1; k < length; ++k)
                code = (code << 6) | (p[k] & 0x3F);
            p += length;
            if (code >= 0x10000) {
                code -= 0x10000;
                out += static_cast<char16_t>(0xD800 + (code >> 10));
                out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
            } else {
                out += static_cast<char16_t>(code);
            }
        }
    }

    static int HexDigit(unsigned char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?; integer when neither part follows.
    static bool Number(std::string_view text, bool& integer) {
        std::size_t i = 0;
        const std::size_t n = text.size();
        auto digits = [&] {
            const std::size_t from = i;
            while (i < n && text[i] >= '0' && text[i] <= '9')
                ++i;
            return i > from;
        };
        if (i < n && text[i] == '-')
            ++i;
        if (i < n && text[i] == '0')
            ++i;
        else if (!digits())
            return false;
        integer = true;
        if (i < n && text[i] == '.') {
            ++i;
            if (!digits())
                return false;
            integer = false;
        }
        if (i < n && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < n && (text[i] == '+' || text[i] == '-'))
                ++i;
            if (!digits())
                return false;
            integer = false;
        }
        return i == n;
    }

    LJSONValueBuilder& m_builder;
    const char* m_base; // the start of the text
    int m_depth = 0;
};

// The ',' '[' '{' and the ':' among the bytes (16 at a time where SSE2 is: byte counters, summed
// before they can wrap).
void CountSeparators(const char* bytes, std::size_t size, std::size_t& separators, std::size_t& colons) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(','), bracket = _mm_set1_epi8('['), brace = _mm_set1_epi8('{'),
                  colon = _mm_set1_epi8(':'), zero = _mm_setzero_si128();
    auto sum = [&zero](__m128i counts) {
        const __m128i halves = _mm_sad_epu8(counts, zero);
        return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
               static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
    };
    while (i + 16 <= size) {
        __m128i opens = zero, colonCounts = zero;
        for (int round = 0; round < 255 && i + 16 <= size; ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            // A match is all ones, -1: subtracting it counts one.
            opens = _mm_sub_epi8(
                opens, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, bracket)),
                                    _mm_cmpeq_epi8(v, brace)));
            colonCounts = _mm_sub_epi8(colonCounts, _mm_cmpeq_epi8(v, colon));
        }
        separators += sum(opens);
        colons += sum(colonCounts);
    }
#endif
    for (; i < size; ++i) {
        const char c = bytes[i];
        separators += c == ',' || c == '[' || c == '{';
        colons += c == ':';
    }
}

} // namespace

std::unique_ptr<LJSONDocument> ParseJSONValueDocumentUtf8(std::unique_ptr<char[]> buffer, std::size_t start,
                                                          std::size_t size) {
    const char* bytes = buffer.get() + start;
    static_assert(kJSONUtf8Padding >= SIMDJSON_PADDING);
    if (size == 0 || size > 0x7FFFFFFFu)
        return nullptr;
    try {
        ondemand::parser parser;
        ondemand::document document;
        if (parser.iterate(bytes, size, size + kJSONUtf8Padding).get(document) != SUCCESS)
            return nullptr;
        // Scalars at the root take other calls; the parse of the text serves them.
        ondemand::json_type type;
        if (document.type().get(type) != SUCCESS ||
            (type != ondemand::json_type::object && type != ondemand::json_type::array))
            return nullptr;
        ondemand::value root;
        if (document.get_value().get(root) != SUCCESS)
            return nullptr;
        // Upper bounds of what the tree holds, so that its pools are allocated once: every value
        // but the first follows a ',' or opens a container, and every member has a ':'.
        std::size_t separators = 0, colons = 0;
        CountSeparators(bytes, size, separators, colons);
        LJSONValueSizes sizes;
        sizes.nodes = separators + 1;
        sizes.items = separators + 1;
        sizes.members = colons;
        sizes.chars = size; // a string has no more UTF-16 units than bytes
        LJSONValueBuilder builder(sizes);
        builder.UseOffsetPositions();
        Walker walker(builder, bytes);
        // Past the root value there is nothing more.
        if (!walker.Value(root) || document.current_location().error() != OUT_OF_BOUNDS)
            return nullptr;
        auto result = builder.TakeDocument();
        if (result) {
            result->m_utf8Buffer = std::move(buffer);
            result->m_utf8 = std::string_view(bytes, size);
            result->m_utf8Digits = true;
        }
        return result;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<LJSONDocument> ParseJSONValueDocumentUtf8(std::string_view bytes) {
    std::unique_ptr<char[]> padded(new char[bytes.size() + kJSONUtf8Padding]);
    std::memcpy(padded.get(), bytes.data(), bytes.size());
    std::memset(padded.get() + bytes.size(), 0, kJSONUtf8Padding);
    return ParseJSONValueDocumentUtf8(std::move(padded), 0, bytes.size());
}
