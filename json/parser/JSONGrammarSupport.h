// What the generated JSON lexer and parser call besides the ANTLR runtime. Only the generated
// sources and JSONParser.cpp include this header; everything else reaches the parser through
// JSONParser.h.
#pragma once

#include <antlr3.h>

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

// Error reporters, recovery and the parser's back pointer; called from the constructors.
void JSONInstallLexerHandlers(pANTLR3_LEXER lexer, json_grammarLexer_Ctx_struct* ctx);
void JSONInstallParserHandlers(pANTLR3_PARSER parser, json_grammarParser_Ctx_struct* ctx);

// Events of matched tokens; nothing while no listener is set.
void JSONEventText(json_grammarParser_Ctx_struct* ctx, JSONEventKind kind, pANTLR3_COMMON_TOKEN token);
void JSONEventPos(json_grammarParser_Ctx_struct* ctx, JSONEventKind kind, pANTLR3_COMMON_TOKEN token);

// At the end of every value: a listener that has enough ends the parse here.
void JSONStopCheck(json_grammarParser_Ctx_struct* ctx);
// After the top-level value: anything but the end of input is extra content.
void JSONCheckExtraContent(json_grammarParser_Ctx_struct* ctx);
