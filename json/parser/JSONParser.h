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
bool RunJSONParser(std::u16string_view text, LJSON_ANTLR_Interface& listener, bool strictNumbers,
                   bool reportLexerErrors);

// Tokens in the parser's pool and half the size of its look-behind ring.
constexpr unsigned kJSONTokenPoolSize = 500;
