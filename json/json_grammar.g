// JSON as the parser reads it: every JSON operation runs over this grammar with a listener
// (LJSON_ANTLR_Interface). The rules report recognition errors to the listener and go on in the
// enclosing rule; nothing is printed or repaired. Generated at build time by the antlr3 tool.
grammar json_grammar;

options {
    language = C;
}

tokens {
    ARRAY;
    DOUBLE;
    ELEMENT;
    INTEGER;
    OBJECT;
    STRING;
}

@parser::includes {
#include "json/parser/JSONGrammarSupport.h"
}

@lexer::includes {
#include "json/parser/JSONGrammarSupport.h"
}

// listener: null while no events are wanted. failed: a listener call threw; the parse was cut short.
@parser::context {
    LJSON_ANTLR_Interface* listener;
    ANTLR3_UINT8 failed;
}

@lexer::context {
    LJSON_ANTLR_Interface* listener;
    ANTLR3_UINT8 strictNumbers;
    ANTLR3_UINT8 failed;
}

// The generated parser constructor does not check the runtime parser it creates.
@parser::apifuncs {
    if (ctx->pParser == NULL) {
        ANTLR3_FREE(ctx);
        return NULL;
    }
    JSONInstallParserHandlers(ctx->pParser, ctx);
}

@lexer::apifuncs {
    ctx->strictNumbers = 1;
    JSONInstallLexerHandlers(ctx->pLexer, ctx);
}

// The generated lexer reads its input through these two macros: inline in place of a call
// through the input stream for every character.
@lexer::members {
#undef LA
#undef CONSUME
#define LA(n) JSONLexerLA(INPUT, n)
#define CONSUME() JSONLexerConsume(INPUT)
}

// A rule that meets an error reports it and returns; the caller continues as if it had succeeded.
@rulecatch {
    if (HASEXCEPTION()) {
        PREPORTERROR();
    }
}

json
    : value[0] { JSONCheckExtraContent(ctx); }
    ;

// depth: the number of objects and arrays around the value. The rules recurse once per level,
// so a container that would go deeper than kJSONMaxNesting ends the parse before it is entered.
value[ANTLR3_UINT32 depth]
    : { if (depth >= kJSONMaxNesting) { JSONCheckNesting(ctx); } }
      ( s=String { JSONEventText(ctx, JSONEvString, $s); }
      | i=Integer { JSONEventText(ctx, JSONEvInteger, $i); }
      | d=Double { JSONEventText(ctx, JSONEvDouble, $d); }
      | object[depth + 1]
      | array[depth + 1]
      | t=JSON_TRUE { JSONEventPos(ctx, JSONEvTrue, $t); }
      | f=JSON_FALSE { JSONEventPos(ctx, JSONEvFalse, $f); }
      | n=JSON_NULL { JSONEventPos(ctx, JSONEvNull, $n); }
      )
      { JSONStopCheck(ctx); }
    ;

object[ANTLR3_UINT32 depth]
    : b=LBrace { JSONEventPos(ctx, JSONEvStartObject, $b); }
      ( pair[depth] ( c=Comma { JSONEventPos(ctx, JSONEvComma, $c); } pair[depth] )* )?
      e=RBrace { JSONEventPos(ctx, JSONEvEndObject, $e); }
    ;

pair[ANTLR3_UINT32 depth]
    : s=String { JSONEventText(ctx, JSONEvPairName, $s); } Colon value[depth]
    ;

array[ANTLR3_UINT32 depth]
    : b=LBracket { JSONEventPos(ctx, JSONEvStartArray, $b); }
      // An action rather than a predicate: a ',' straight after '[' must reach value and be
      // reported there.
      { if (LA(1) != RBracket) { value(ctx, depth); } }
      ( c=Comma { JSONEventPos(ctx, JSONEvComma, $c); } value[depth] )*
      e=RBracket { JSONEventPos(ctx, JSONEvEndArray, $e); }
    ;

Colon : ':' ;
Comma : ',' ;
LBrace : '{' ;
RBrace : '}' ;
LBracket : '[' ;
RBracket : ']' ;
JSON_TRUE : 'true' ;
JSON_FALSE : 'false' ;
JSON_NULL : 'null' ;

WhiteSpace
    : ( '\t' | '\n' | '\f' | '\r' | ' ' ) { $channel = 99; }
    ;

String
    : '"' StringChar* '"'
    ;

// One rule for both kinds of number: it becomes a Double when a fraction or an exponent follows.
Integer
    : Int ( ( Frac Exp? | Exp ) { $type = Double; } )?
    ;

fragment Double : Int ( Frac Exp? | Exp ) ;
// Strict numbers: no leading zeros ("01" is 0 followed by 1).
fragment Int : '-'? ( '0' ( { !ctx->strictNumbers }?=> Digit )* | '1'..'9' Digit* ) ;
fragment Frac : Dot Digit+ ;
fragment Exp : ( 'e' | 'E' ) ( '+' | '-' )? Digit+ ;
fragment Dot : '.' ;
fragment Digit : '0'..'9' ;
fragment StringChar : UnicodeChar | EscapeSequence ;
// The generated character sets end at U+FFFF; the input stream hands a code point above it to the
// lexer as U+FFFF, so that it is a string character and starts no token.
fragment UnicodeChar : ~( '"' | '\\' ) ;
fragment EscapeSequence
    : '\\' ( '"' | '/' | '\\' | 'b' | 'f' | 'n' | 'r' | 't' | 'u' HexDigit HexDigit HexDigit HexDigit )
    ;
fragment HexDigit : '0'..'9' | 'A'..'F' | 'a'..'f' ;
