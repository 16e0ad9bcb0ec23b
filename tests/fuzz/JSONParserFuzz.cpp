// Fuzz target over the JSON parser with each of its listeners. Input: one byte of flags (the
// top two bits choose the operation), one byte giving the length of a JSON Pointer in UTF-16
// units, the pointer, then the text; both as UTF-16 in machine order (so lone surrogates and
// every code unit reach the lexer).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "json/parser/JSONParser.h"
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"
#include "json/validation/LJSONValidator.h"
#include "json/validation/LJSON_ANTLR_InterfaceValidatorImpl.h"

namespace {

// Checks what every event promises: positions inside the text, lengths that fit.
class CheckingListener : public LJSON_ANTLR_Interface {
public:
    // A negative stopAfter means the listener never asks the parser to stop; remainder is what
    // WantsRemainder reports.
    CheckingListener(std::u16string_view text, int stopAfter, bool remainder)
        : m_text(text), m_stopAfter(stopAfter), m_remainder(remainder) {}
    virtual ~CheckingListener() = default;

    void OnPairName(const char16_t* t, const LJSONTokenPos* p) override { Token(t, p); }
    void OnStartObject(const LJSONTokenPos* p) override { Fixed(p, 1); }
    void OnEndObject(const LJSONTokenPos* p) override { Fixed(p, 1); }
    void OnStartArray(const LJSONTokenPos* p) override { Fixed(p, 1); }
    void OnEndArray(const LJSONTokenPos* p) override { Fixed(p, 1); }
    void OnComma(const LJSONTokenPos* p) override { Fixed(p, 1); }
    void OnString(const char16_t* t, const LJSONTokenPos* p) override { Token(t, p); }
    void OnInteger(const char16_t* t, const LJSONTokenPos* p) override { Token(t, p); }
    void OnDouble(const char16_t* t, const LJSONTokenPos* p) override { Token(t, p); }
    void OnTrue(const LJSONTokenPos* p) override { Fixed(p, 4); }
    void OnFalse(const LJSONTokenPos* p) override { Fixed(p, 5); }
    void OnNull(const LJSONTokenPos* p) override { Fixed(p, 4); }
    void OnParserError(bool, const char16_t* t, const LJSONTokenPos* p) override { Error(t, p); }
    void OnLexerError(const char16_t* t, const LJSONTokenPos* p) override { Error(t, p); }
    // Counts only while a limit is set, since the short-circuit skips the increment otherwise;
    // with m_stopAfter 3 the fourth call returns true.
    bool IsStopRequested() override { return m_stopAfter >= 0 && ++m_values > m_stopAfter; }
    bool WantsRemainder() override { return m_remainder; }
    void AppendRemainder(const char16_t* t, const LJSONTokenPos* p) override {
        Token(t, p);
        // The remainder handed back after a stop must run exactly to the end of the text, no
        // shorter and no further.
        if (p->start + p->length != m_text.data() + m_text.size()) {
            __builtin_trap();
        }
    }

private:
    // Lines and columns are one-based, and the span from start over length units must lie wholly
    // inside the text.
    void Inside(const LJSONTokenPos* p, std::int32_t length) {
        if (p->line < 1 || p->column < 1 || length < 0 || p->start < m_text.data() ||
            p->start + length > m_text.data() + m_text.size()) {
            __builtin_trap();
        }
    }
    // A token's text must be the very pointer into the parsed text, not a copy, and hold at least
    // one unit.
    void Token(const char16_t* t, const LJSONTokenPos* p) {
        if (t != p->start || p->length < 1) {
            __builtin_trap();
        }
        Inside(p, p->length);
        // Touch every unit, so that the sanitizer sees reads past the text.
        volatile char16_t sum = 0;
        for (std::int32_t i = 0; i < p->length; ++i) {
            sum = static_cast<char16_t>(sum + t[i]);
        }
    }
    // Brackets and commas span one unit, true and null four, false five; any other length traps.
    void Fixed(const LJSONTokenPos* p, std::int32_t length) {
        if (p->length != length) {
            __builtin_trap();
        }
        Inside(p, length);
    }
    // Error positions carry a zero length; a message, when given, is walked to its terminator so
    // the sanitizer catches one left unterminated.
    void Error(const char16_t* t, const LJSONTokenPos* p) {
        if (t != nullptr) {
            volatile std::size_t n = std::char_traits<char16_t>::length(t);
            (void)n;
        }
        if (p->line < 1 || p->column < 1 || p->length != 0) {
            __builtin_trap();
        }
    }

    std::u16string_view m_text;
    int m_stopAfter;
    bool m_remainder;
    int m_values = 0;
};

// An odd trailing byte is dropped: five bytes give two units, copied in machine byte order.
std::u16string Units(const std::uint8_t* data, std::size_t bytes) {
    std::u16string text(bytes / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    // The length byte counts UTF-16 units, so it is doubled; a pointer longer than the rest is cut
    // to an even byte count, so 20 bytes asked with 7 left become 6, three units.
    std::size_t pointerBytes = static_cast<std::size_t>(data[1]) * 2;
    data += 2;
    size -= 2;
    if (pointerBytes > size) {
        pointerBytes = size & ~static_cast<std::size_t>(1);
    }
    const std::u16string pointer = Units(data, pointerBytes);
    const std::u16string text = Units(data + pointerBytes, size - pointerBytes);
    // Bit 0 chooses strict parsing for the listener, validator and pointer-locating operations
    // alike.
    const bool strict = (flags & 1) != 0;

    switch (flags >> 6) {
    case 0: {
        // Bit 1 turns stopping on, with bits 2 to 5 giving the count 0 to 15; bit 2 also asks for
        // the remainder and bit 3 sets the parser's last argument.
        CheckingListener checking(text, (flags & 2) ? ((flags >> 2) & 0x0F) : -1, (flags & 4) != 0);
        RunJSONParser(text, checking, strict, (flags & 8) != 0);
        break;
    }
    case 1: {
        LJSONValidatorResults results;
        LJSON_ANTLR_InterfaceValidatorImpl validator(&results, nullptr);
        RunJSONParser(text, validator, strict, true);
        // However many faults the text holds, the validator must keep no more than its cap of
        // records.
        if (results.GetCount() > LJSONValidatorResults::kMaxRecords) {
            __builtin_trap();
        }
        break;
    }
    case 2: {
        std::uint32_t line = 0, column = 0;
        std::u16string message, found;
        if (LocateJSONPointer(pointer, text, line, column, message) && line > 0) {
            // A place that was found has a pointer of its own.
            if (!GetJSONPointerAtPosition(text, static_cast<std::int32_t>(line),
                                          static_cast<std::int32_t>(column), found, message)) {
                __builtin_trap();
            }
        }
        break;
    }
    default: {
        std::u16string message, found;
        GetJSONPointerAtPosition(text, 1 + ((flags >> 3) & 7), 1 + (flags & 7) * 3, found, message);
        break;
    }
    }
    return 0;
}
