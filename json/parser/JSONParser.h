// The one way into the JSON parser. The parser builds nothing itself: it reports every token and
// every recognition error to the listener, with positions that point into the given text.
#pragma once

#include <string_view>

#include "json/parser/LJSON_ANTLR_Interface.h"

// Parses the whole text (UTF-16) with the listener. strictNumbers: numbers with leading zeros are
// split ("01" is 0 then 1); reportLexerErrors: the listener also hears OnLexerError (otherwise
// bad characters only show through the parser errors they cause). The text must stay unchanged
// for the whole call. Syntax errors never make the call fail: they go to the listener, which
// may stop the parse with IsStopRequested. Returns false when the parser could not be set up
// (no memory, a text of 2^31 code units or more) or a listener call threw; the parse then
// ended early.
//
// Nesting: the parser recurses once per level of objects and arrays (in an optimised build 64
// bytes of stack per array level, 96 per object level). A '{' or '[' that would open more than
// kJSONMaxNesting containers at once ends the parse: the listener hears OnParserError (not extra
// content) with JSONNestingErrorText() at that bracket (length 0), then, when it answers true to
// WantsRemainder, AppendRemainder from that bracket to the end of the input; then nothing more,
// not even the errors that the unclosed containers would give. No event is sent for the
// refused bracket. The call still returns true: the limit is reported as a syntax error.
bool RunJSONParser(std::u16string_view text, LJSON_ANTLR_Interface& listener, bool strictNumbers,
                   bool reportLexerErrors);

// Tokens in the parser's pool and half the size of its look-behind ring.
constexpr unsigned kJSONTokenPoolSize = 500;

// The most objects and arrays open at once: 10,000 levels of objects take under 1 MB of stack
// (bench/drivers/qv-json-depth measures it).
constexpr unsigned kJSONMaxNesting = 10000;

// "Nesting depth exceeds the maximum of 10000 levels": the text of the nesting error (terminated).
const char16_t* JSONNestingErrorText();
// Whether a parser error text is the nesting error, which is a message of its own rather than
// the text of an offending token.
bool IsJSONNestingError(const char16_t* text);
