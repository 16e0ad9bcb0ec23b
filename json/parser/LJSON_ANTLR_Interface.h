// The listener over the JSON parser's events. The parser builds no tree of its own: each JSON
// operation supplies a listener that acts on the events.
#pragma once

#include <cstdint>

// The position handed with every event; valid only during the call.
struct LJSONTokenPos {
    std::uint32_t line = 0;          // 1-based; a line feed starts a new line
    std::int32_t column = 0;         // 1-based, in code points after the last line feed
    const char16_t* start = nullptr; // the token's first character inside the input (not terminated)
    std::int32_t length = 0;         // in UTF-16 code units
};

// Every event does nothing unless a listener overrides it; only the two errors must be handled,
// so that no operation reports success over input it could not read.
class LJSON_ANTLR_Interface {
public:
    // Texts point into the input at the token's first character; the length is in the position.
    // Names and strings include their quotes and escapes as written; numbers are as written.
    virtual void OnPairName(const char16_t* text, const LJSONTokenPos* pos) {}
    virtual void OnStartObject(const LJSONTokenPos* pos) {}
    virtual void OnEndObject(const LJSONTokenPos* pos) {}
    virtual void OnStartArray(const LJSONTokenPos* pos) {}
    virtual void OnEndArray(const LJSONTokenPos* pos) {}
    virtual void OnComma(const LJSONTokenPos* pos) {}
    virtual void OnString(const char16_t* text, const LJSONTokenPos* pos) {}
    virtual void OnInteger(const char16_t* text, const LJSONTokenPos* pos) {}
    virtual void OnDouble(const char16_t* text, const LJSONTokenPos* pos) {}
    virtual void OnTrue(const LJSONTokenPos* pos) {}
    virtual void OnFalse(const LJSONTokenPos* pos) {}
    virtual void OnNull(const LJSONTokenPos* pos) {}
    virtual void OnParserError(bool extraContent, const char16_t* text, const LJSONTokenPos* pos) = 0;
    virtual void OnLexerError(const char16_t* text, const LJSONTokenPos* pos) = 0;
    // Asked at the end of every value: true ends the parse.
    virtual bool IsStopRequested() { return false; }
    // Asked after extra content at the end: true hands the rest of the input to AppendRemainder.
    virtual bool WantsRemainder() { return false; }
    virtual void AppendRemainder(const char16_t* text, const LJSONTokenPos* pos) {}

protected:
    // Implementations are deleted through their own class.
    ~LJSON_ANTLR_Interface() = default;
};
