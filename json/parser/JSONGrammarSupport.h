// What the generated JSON lexer and parser call besides the ANTLR runtime. Only the generated
// sources and JSONParser.cpp include this header; everything else reaches the parser through
// JSONParser.h.
#pragma once

#include <antlr3.h>

#include "json/parser/JSONParser.h"
#include "json/parser/LJSON_ANTLR_Interface.h"

struct json_grammarLexer_Ctx_struct;
struct json_grammarParser_Ctx_struct;

enum JSONEventKind {
    JSONEvPairName,
    JSONEvStartObject,
    JSONEvEndObject,
    JSONEvStartArray,
    JSONEvEndArray,
    JSONEvComma,
    JSONEvString,
    JSONEvInteger,
    JSONEvDouble,
    JSONEvTrue,
    JSONEvFalse,
    JSONEvNull
};

// The input is UTF-16 in machine order, one code point per lexer character. The generated
// character sets end at U+FFFF: a code point above it is handed over as U+FFFF, which is a string
// character and starts no token; positions still step over both code units.
inline const char16_t* JSONInputEnd(pANTLR3_INPUT_STREAM input) {
    return reinterpret_cast<const char16_t*>(static_cast<const ANTLR3_UINT8*>(input->data) + input->sizeBuf);
}

inline int JSONCodePointUnits(const char16_t* p, const char16_t* end) {
    return ((*p & 0xFC00) == 0xD800 && p + 1 < end && (p[1] & 0xFC00) == 0xDC00) ? 2 : 1;
}

ANTLR3_UCHAR JSONInputLA(pANTLR3_INT_STREAM is, ANTLR3_INT32 la);

// The lexer's look-ahead and consume, inline for the common case of one character ahead.
inline ANTLR3_UCHAR JSONLexerLA(pANTLR3_INPUT_STREAM input, ANTLR3_INT32 la) {
    if (la != 1) {
        return JSONInputLA(input->istream, la);
    }
    const char16_t* p = static_cast<const char16_t*>(input->nextChar);
    const char16_t* end = JSONInputEnd(input);
    if (p >= end) {
        return ANTLR3_CHARSTREAM_EOF;
    }
    return JSONCodePointUnits(p, end) == 2 ? 0xFFFF : *p;
}

inline void JSONLexerConsume(pANTLR3_INPUT_STREAM input) {
    const char16_t* p = static_cast<const char16_t*>(input->nextChar);
    const char16_t* end = JSONInputEnd(input);
    if (p >= end) {
        return;
    }
    input->charPositionInLine++;
    if (*p == u'\n') {
        input->line++;
        input->charPositionInLine = 0;
        input->currentLine = const_cast<char16_t*>(p + 1);
    }
    input->nextChar = const_cast<char16_t*>(p + JSONCodePointUnits(p, end));
}

// Error reporters, recovery and the parser's back pointer; called from the constructors.
void JSONInstallLexerHandlers(pANTLR3_LEXER lexer, json_grammarLexer_Ctx_struct* ctx);
void JSONInstallParserHandlers(pANTLR3_PARSER parser, json_grammarParser_Ctx_struct* ctx);

// Events of matched tokens; nothing while no listener is set.
void JSONEventText(json_grammarParser_Ctx_struct* ctx, JSONEventKind kind, pANTLR3_COMMON_TOKEN token);
void JSONEventPos(json_grammarParser_Ctx_struct* ctx, JSONEventKind kind, pANTLR3_COMMON_TOKEN token);

// At the end of every value: a listener that has enough ends the parse here.
void JSONStopCheck(json_grammarParser_Ctx_struct* ctx);
// At the start of a value kJSONMaxNesting levels deep: a '{' or '[' there is reported as the
// nesting error and ends the parse.
void JSONCheckNesting(json_grammarParser_Ctx_struct* ctx);
// After the top-level value: anything but the end of input is extra content.
void JSONCheckExtraContent(json_grammarParser_Ctx_struct* ctx);
