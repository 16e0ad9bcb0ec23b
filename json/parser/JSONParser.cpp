// The JSON parser behind RunJSONParser: the generated lexer and parser with a token factory that
// reuses a fixed pool and a token stream that keeps only a ring of recent tokens, so memory does
// not grow with the input. All ANTLR types stay in this file and in the generated sources.
#include "json/parser/JSONParser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "json/parser/JSONGrammarSupport.h"

// The generated headers define every token name as a macro (String, Double, EOF...): they come
// last, and nothing below uses those names for anything else.
#include "json_grammarLexer.h"
#include "json_grammarParser.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Input: UTF-16 in machine order, one code point per lexer character.

const char16_t* InputPos(pANTLR3_INPUT_STREAM input) {
    return static_cast<const char16_t*>(input->nextChar);
}
const char16_t* InputEnd(pANTLR3_INPUT_STREAM input) {
    return JSONInputEnd(input);
}
int CodePointUnits(const char16_t* p, const char16_t* end) {
    return JSONCodePointUnits(p, end);
}

void JSONInputConsume(pANTLR3_INT_STREAM is) {
    JSONLexerConsume(static_cast<pANTLR3_INPUT_STREAM>(is->super));
}

// Moves the input to its end with the line and column that consuming it would give.
void SkipInputToEnd(pANTLR3_INPUT_STREAM input) {
    const char16_t* p = InputPos(input);
    const char16_t* end = InputEnd(input);
    ANTLR3_UINT32 line = input->line;
    ANTLR3_INT32 column = input->charPositionInLine;
    const char16_t* lineStart = static_cast<const char16_t*>(input->currentLine);
    while (p < end) {
        if (*p == u'\n') {
            ++line;
            column = 0;
            lineStart = ++p;
        } else {
            ++column;
            p += CodePointUnits(p, end);
        }
    }
    input->line = line;
    input->charPositionInLine = column;
    input->currentLine = const_cast<char16_t*>(lineStart);
    input->nextChar = const_cast<char16_t*>(end);
}

// ---------------------------------------------------------------------------------------------
// Token factory: a fixed pool handed out in turn. A token stays valid until the pool has gone
// round once; the parser never looks back that far.

struct JSONRingTokenFactory {
    ANTLR3_TOKEN_FACTORY base; // first: the runtime sees only this part
    pANTLR3_COMMON_TOKEN pool = nullptr;
    ANTLR3_UINT32 size = 0;
    std::uint64_t next = 0; // tokens handed out so far
    ANTLR3_UINT32 slot = 0; // next % size
};

void FreeTokenCustom(pANTLR3_COMMON_TOKEN token) {
    if (token->custom != nullptr && token->freeCustom != nullptr) {
        token->freeCustom(token->custom);
    }
    token->custom = nullptr;
}

void BindToken(pANTLR3_COMMON_TOKEN token, pANTLR3_INPUT_STREAM input) {
    token->input = input;
    token->strFactory = input != nullptr ? input->strFactory : nullptr;
}

void InitPoolToken(pANTLR3_COMMON_TOKEN token, pANTLR3_INPUT_STREAM input);

pANTLR3_COMMON_TOKEN RingNewToken(pANTLR3_TOKEN_FACTORY factory) {
    auto* self = reinterpret_cast<JSONRingTokenFactory*>(factory);
    pANTLR3_COMMON_TOKEN token = &self->pool[self->slot];
    if (++self->slot == self->size) {
        self->slot = 0;
    }
    if (self->next >= self->size) {
        FreeTokenCustom(token);
    } else {
        // Pool tokens are set up when first handed out: a short text touches few of them.
        InitPoolToken(token, self->base.input);
    }
    ++self->next;
    return token;
}

void RingClose(pANTLR3_TOKEN_FACTORY factory) {
    auto* self = reinterpret_cast<JSONRingTokenFactory*>(factory);
    std::uint64_t used = self->next < self->size ? self->next : self->size;
    for (std::uint64_t i = 0; i < used; ++i) {
        FreeTokenCustom(&self->pool[i]);
    }
    std::free(self->pool);
    self->~JSONRingTokenFactory();
    std::free(self);
}

void RingReset(pANTLR3_TOKEN_FACTORY factory) {
    auto* self = reinterpret_cast<JSONRingTokenFactory*>(factory);
    std::uint64_t used = self->next < self->size ? self->next : self->size;
    for (std::uint64_t i = 0; i < used; ++i) {
        FreeTokenCustom(&self->pool[i]);
    }
    self->next = 0;
    self->slot = 0;
}

void RingSetInputStream(pANTLR3_TOKEN_FACTORY factory, pANTLR3_INPUT_STREAM input) {
    auto* self = reinterpret_cast<JSONRingTokenFactory*>(factory);
    self->base.input = input;
    BindToken(&self->base.unTruc, input);
    std::uint64_t used = self->next < self->size ? self->next : self->size;
    for (std::uint64_t i = 0; i < used; ++i) {
        BindToken(&self->pool[i], input);
    }
}

void InitPoolToken(pANTLR3_COMMON_TOKEN token, pANTLR3_INPUT_STREAM input) {
    std::memset(token, 0, sizeof(*token));
    antlr3SetTokenAPI(token);
    token->factoryMade = ANTLR3_TRUE;
    token->textState = ANTLR3_TEXT_NONE;
    token->custom = nullptr;
    token->freeCustom = nullptr;
    BindToken(token, input);
}

JSONRingTokenFactory* NewRingTokenFactory(ANTLR3_UINT32 size, pANTLR3_INPUT_STREAM input) {
    void* memory = std::calloc(1, sizeof(JSONRingTokenFactory));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* self = new (memory) JSONRingTokenFactory;
    self->pool = static_cast<pANTLR3_COMMON_TOKEN>(std::malloc(size * sizeof(ANTLR3_COMMON_TOKEN)));
    if (self->pool == nullptr) {
        std::free(memory);
        return nullptr;
    }
    self->size = size;
    InitPoolToken(&self->base.unTruc, input);
    self->base.input = input;
    self->base.newToken = RingNewToken;
    self->base.reset = RingReset;
    self->base.setInputStream = RingSetInputStream;
    self->base.close = RingClose;
    return self;
}

// ---------------------------------------------------------------------------------------------
// Token stream: the parser looks one token ahead and, for its error texts, a little behind; a
// ring of 2 x N recent on-channel tokens serves both without keeping the whole token list.

struct JSONSlidingTokenStream {
    pANTLR3_COMMON_TOKEN_STREAM cts = nullptr;
    pANTLR3_COMMON_TOKEN* ring = nullptr;
    std::int64_t p = 0;    // index of the next token to consume
    std::int64_t last = 0; // index of the last token fetched
    ANTLR3_UINT32 size = 0;
    ANTLR3_UINT32 ringSize = 0;
    ANTLR3_UINT32 pSlot = 0; // p % ringSize
    bool firstUse = true;
    bool endReached = false;
    pANTLR3_COMMON_TOKEN eof = nullptr;
    pANTLR3_INPUT_STREAM input = nullptr;
};

JSONSlidingTokenStream* StreamOf(pANTLR3_TOKEN_STREAM ts) {
    return static_cast<JSONSlidingTokenStream*>(static_cast<pANTLR3_COMMON_TOKEN_STREAM>(ts->super)->super);
}

JSONSlidingTokenStream* StreamOf(pANTLR3_INT_STREAM is) {
    return StreamOf(static_cast<pANTLR3_TOKEN_STREAM>(is->super));
}

pANTLR3_COMMON_TOKEN NextOnChannelToken(JSONSlidingTokenStream* s) {
    if (s->endReached) {
        return s->eof;
    }
    pANTLR3_TOKEN_SOURCE source = s->cts->tstream->tokenSource;
    for (;;) {
        pANTLR3_COMMON_TOKEN token = source->nextToken(source);
        if (token == nullptr || token->type == ANTLR3_TOKEN_EOF) {
            if (token == nullptr) {
                token = &source->eofToken;
            }
            // The runtime leaves the end token's column unset: give it the column at the end.
            token->line = s->input->line;
            token->charPosition = s->input->charPositionInLine;
            token->start = reinterpret_cast<ANTLR3_MARKER>(s->input->nextChar);
            token->stop = token->start - 1;
            s->endReached = true;
            s->eof = token;
            return token;
        }
        if (s->cts->discardSet != nullptr &&
            s->cts->discardSet->get(s->cts->discardSet, token->type) != nullptr) {
            continue;
        }
        if (token->channel != s->cts->channel) {
            continue;
        }
        return token;
    }
}

pANTLR3_COMMON_TOKEN SlidingLT(pANTLR3_TOKEN_STREAM ts, ANTLR3_INT32 k) {
    JSONSlidingTokenStream* s = StreamOf(ts);
    // The parser asks for the next token most of the time, and usually has it already.
    if (k == 1 && !s->firstUse && s->p <= s->last) {
        return s->ring[s->pSlot];
    }
    if (k == 0) {
        return nullptr;
    }
    if (s->firstUse) {
        s->ring[0] = NextOnChannelToken(s);
        s->p = 0;
        s->pSlot = 0;
        s->last = 0;
        s->firstUse = false;
    }
    std::int64_t index = k > 0 ? s->p + k - 1 : s->p + k;
    if (index < 0 || index <= s->last - s->ringSize) {
        return nullptr;
    }
    while (index > s->last) {
        ++s->last;
        s->ring[s->last % s->ringSize] = NextOnChannelToken(s);
    }
    return s->ring[index % s->ringSize];
}

ANTLR3_UINT32 SlidingLA(pANTLR3_INT_STREAM is, ANTLR3_INT32 i) {
    pANTLR3_COMMON_TOKEN token = SlidingLT(static_cast<pANTLR3_TOKEN_STREAM>(is->super), i);
    return token != nullptr ? token->type : static_cast<ANTLR3_UINT32>(ANTLR3_TOKEN_EOF);
}

void SlidingConsume(pANTLR3_INT_STREAM is) {
    JSONSlidingTokenStream* s = StreamOf(is);
    ++s->p;
    if (++s->pSlot == s->ringSize) {
        s->pSlot = 0;
    }
}
ANTLR3_MARKER SlidingIndex(pANTLR3_INT_STREAM is) {
    return static_cast<ANTLR3_MARKER>(StreamOf(is)->p);
}
// The parser never backtracks: marks and seeks have nothing to do.
void SlidingRewind(pANTLR3_INT_STREAM, ANTLR3_MARKER) {}
void SlidingRewindLast(pANTLR3_INT_STREAM) {}
void SlidingRelease(pANTLR3_INT_STREAM, ANTLR3_MARKER) {}
void SlidingSeek(pANTLR3_INT_STREAM, ANTLR3_MARKER) {}
ANTLR3_UINT32 SlidingSize(pANTLR3_INT_STREAM) {
    return 0;
}
pANTLR3_COMMON_TOKEN SlidingGet(pANTLR3_TOKEN_STREAM, ANTLR3_UINT32) {
    return nullptr;
}
pANTLR3_STRING SlidingToString(pANTLR3_TOKEN_STREAM) {
    return nullptr;
}
pANTLR3_STRING SlidingToStringSS(pANTLR3_TOKEN_STREAM, ANTLR3_UINT32, ANTLR3_UINT32) {
    return nullptr;
}
pANTLR3_STRING SlidingToStringTT(pANTLR3_TOKEN_STREAM, pANTLR3_COMMON_TOKEN, pANTLR3_COMMON_TOKEN) {
    return nullptr;
}

JSONSlidingTokenStream* NewSlidingTokenStream(ANTLR3_UINT32 size, pANTLR3_TOKEN_SOURCE source,
                                              pANTLR3_INPUT_STREAM input) {
    auto* s = new (std::nothrow) JSONSlidingTokenStream;
    if (s == nullptr) {
        return nullptr;
    }
    s->size = size;
    s->ringSize = 2 * size;
    s->input = input;
    s->ring = static_cast<pANTLR3_COMMON_TOKEN*>(std::calloc(s->ringSize, sizeof(pANTLR3_COMMON_TOKEN)));
    s->cts = s->ring != nullptr ? antlr3CommonTokenStreamSourceNew(size, source) : nullptr;
    if (s->cts == nullptr) {
        std::free(s->ring);
        delete s;
        return nullptr;
    }
    s->cts->super = s;
    pANTLR3_TOKEN_STREAM ts = s->cts->tstream;
    ts->_LT = SlidingLT;
    ts->get = SlidingGet;
    ts->toString = SlidingToString;
    ts->toStringSS = SlidingToStringSS;
    ts->toStringTT = SlidingToStringTT;
    pANTLR3_INT_STREAM is = ts->istream;
    is->_LA = SlidingLA;
    is->consume = SlidingConsume;
    is->index = SlidingIndex;
    is->mark = SlidingIndex;
    is->rewind = SlidingRewind;
    is->rewindLast = SlidingRewindLast;
    is->release = SlidingRelease;
    is->seek = SlidingSeek;
    is->size = SlidingSize;
    return s;
}

// After a stop: the rest of the input is skipped unread, and the next token is the end.
void SkipStreamToEnd(JSONSlidingTokenStream* s) {
    if (!s->endReached) {
        SkipInputToEnd(s->input);
    }
    if (!s->firstUse && s->last >= s->p) {
        s->last = s->p - 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Events and errors.

struct JSONParserParts {
    JSONRingTokenFactory* factory = nullptr;
    JSONSlidingTokenStream* stream = nullptr;
};

std::int32_t TokenUnits(pANTLR3_COMMON_TOKEN token) {
    // start and stop are byte addresses of the first and the last byte.
    return static_cast<std::int32_t>((token->stop + 1 - token->start) / 2);
}

LJSONTokenPos TokenPos(pANTLR3_COMMON_TOKEN token) {
    LJSONTokenPos pos;
    pos.line = token->line;
    pos.column = token->charPosition + 1;
    pos.start = reinterpret_cast<const char16_t*>(token->start);
    pos.length = TokenUnits(token);
    return pos;
}

JSONSlidingTokenStream* StreamOf(pjson_grammarParser ctx) {
    return StreamOf(ctx->pParser->tstream);
}

// A listener call threw: nothing more is reported and the parse runs out at the end of input.
void AbortParse(pjson_grammarParser ctx) {
    ctx->failed = 1;
    ctx->listener = nullptr;
    SkipStreamToEnd(StreamOf(ctx));
}

void AppendRemainderFrom(pjson_grammarParser ctx, pANTLR3_COMMON_TOKEN token) {
    if (token == nullptr || token->type == ANTLR3_TOKEN_EOF) {
        return;
    }
    const char16_t* start = reinterpret_cast<const char16_t*>(token->start);
    LJSONTokenPos pos;
    pos.line = token->line;
    pos.column = token->charPosition + 1;
    pos.start = start;
    pos.length = static_cast<std::int32_t>(InputEnd(StreamOf(ctx)->input) - start);
    ctx->listener->AppendRemainder(start, &pos);
}

void NoDisplay(pANTLR3_BASE_RECOGNIZER, pANTLR3_UINT8*) {}

void ClearException(pANTLR3_BASE_RECOGNIZER rec) {
    if (rec->state->exception != nullptr) {
        rec->state->exception->freeEx(rec->state->exception);
    }
    rec->state->exception = nullptr;
    rec->state->error = ANTLR3_FALSE;
}

void ParserReportError(pANTLR3_BASE_RECOGNIZER rec) {
    auto* parser = static_cast<pANTLR3_PARSER>(rec->super);
    auto* ctx = static_cast<pjson_grammarParser>(parser->super);
    pANTLR3_EXCEPTION ex = rec->state->exception;
    if (ctx->listener == nullptr || ex == nullptr) {
        return;
    }
    rec->state->errorCount++;
    try {
        std::u16string text;
        const char16_t* start = nullptr;
        if (auto* token = static_cast<pANTLR3_COMMON_TOKEN>(ex->token)) {
            start = reinterpret_cast<const char16_t*>(token->start);
            if (token->type == ANTLR3_TOKEN_EOF) {
                text = u"<EOF>";
            } else {
                text.assign(start, static_cast<std::size_t>(TokenUnits(token)));
            }
        }
        LJSONTokenPos pos;
        pos.line = ex->line;
        pos.column = ex->charPositionInLine + 1;
        pos.start = start;
        pos.length = 0;
        bool extraContent = ex->type == ANTLR3_NO_VIABLE_ALT_EXCEPTION && ex->decisionNum == 0;
        ctx->listener->OnParserError(extraContent, ex->token != nullptr ? text.c_str() : nullptr, &pos);
    } catch (...) {
        AbortParse(ctx);
    }
    ClearException(rec);
}

// A mismatched token is an error and nothing more: no token is inserted or deleted, the
// offending token stays in the stream.
void* RecoverFromMismatchedToken(pANTLR3_BASE_RECOGNIZER rec, ANTLR3_UINT32 ttype, pANTLR3_BITSET_LIST) {
    if (rec->state->exception == nullptr) {
        antlr3MTExceptionNew(rec);
        if (rec->state->exception != nullptr) {
            rec->state->exception->expecting = ttype;
        }
    }
    rec->state->error = ANTLR3_TRUE;
    return nullptr;
}

// Reports one lexical error to the lexer's listener. A listener that has enough and wants
// nothing of the rest ends the input here: a long run of bad characters would otherwise be lexed
// to its end. A listener that throws ends the input too.
void ReportLexicalError(pjson_grammarLexer ctx, pANTLR3_LEXER lexer, const char16_t* at, ANTLR3_UINT32 line,
                        ANTLR3_INT32 charPosition) {
    LJSON_ANTLR_Interface* listener = ctx->listener;
    if (listener == nullptr) {
        return;
    }
    try {
        const char16_t* end = InputEnd(lexer->input);
        char16_t text[6] = {0};
        if (at >= end) {
            std::char_traits<char16_t>::copy(text, u"<EOF>", 5);
        } else {
            std::char_traits<char16_t>::copy(text, at, static_cast<std::size_t>(CodePointUnits(at, end)));
        }
        LJSONTokenPos pos;
        pos.line = line;
        pos.column = charPosition + 1;
        pos.start = at;
        pos.length = 0;
        listener->OnLexerError(text, &pos);
        if (listener->IsStopRequested() && !listener->WantsRemainder()) {
            SkipInputToEnd(lexer->input);
        }
    } catch (...) {
        ctx->failed = 1;
        ctx->listener = nullptr;
        SkipInputToEnd(lexer->input);
    }
}

void LexerReportError(pANTLR3_BASE_RECOGNIZER rec) {
    auto* lexer = static_cast<pANTLR3_LEXER>(rec->super);
    pANTLR3_EXCEPTION ex = rec->state->exception;
    rec->state->errorCount++;
    if (ex != nullptr) {
        ReportLexicalError(static_cast<pjson_grammarLexer>(lexer->ctx), lexer,
                           reinterpret_cast<const char16_t*>(ex->index), ex->line, ex->charPositionInLine);
    }
    // The runtime chains lexer exceptions until the lexer is freed; one report is enough.
    ClearException(rec);
}

// Whether a token can start with the character; any other is a lexical error by itself.
bool StartsToken(ANTLR3_UCHAR c) {
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\f':
    case u'\r':
    case u' ':
    case u'"':
    case u',':
    case u':':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'-':
    case u't':
    case u'f':
    case u'n':
        return true;
    default:
        return c >= u'0' && c <= u'9';
    }
}

// The runtime skips one character after a lexical error. After a reported error, the
// characters that follow and start no token are each an error of their own, reported here
// without a trip through the runtime's exception machinery for every one of them.
void LexerRecover(pANTLR3_LEXER lexer) {
    pANTLR3_INT_STREAM is = lexer->input->istream;
    JSONInputConsume(is);
    if (lexer->rec->state->exception != nullptr) {
        return; // a failed match inside a token rule: its report is still to come
    }
    auto* ctx = static_cast<pjson_grammarLexer>(lexer->ctx);
    pANTLR3_INPUT_STREAM input = lexer->input;
    for (;;) {
        ANTLR3_UCHAR c = JSONLexerLA(input, 1);
        if (c == ANTLR3_CHARSTREAM_EOF || StartsToken(c)) {
            return;
        }
        lexer->rec->state->errorCount++;
        ReportLexicalError(ctx, lexer, InputPos(input), input->line, input->charPositionInLine);
        JSONLexerConsume(input);
    }
}

// Builds the parser over a lexer with the ring token factory and the sliding token stream. On a
// null result the caller still frees what lexerOut and parts hold.
pjson_grammarParser CreateJSONParser(JSONParserParts& parts, pANTLR3_INPUT_STREAM input,
                                     pjson_grammarLexer* lexerOut) {
    pjson_grammarLexer lexer = json_grammarLexerNew(input);
    *lexerOut = lexer;
    if (lexer == nullptr) {
        return nullptr;
    }
    pANTLR3_RECOGNIZER_SHARED_STATE state = lexer->pLexer->rec->state;
    if (state->tokFactory != nullptr) {
        state->tokFactory->close(state->tokFactory);
        state->tokFactory = nullptr;
    }
    parts.factory = NewRingTokenFactory(kJSONTokenPoolSize, input);
    if (parts.factory == nullptr) {
        return nullptr;
    }
    state->tokFactory = &parts.factory->base;
    parts.stream = NewSlidingTokenStream(kJSONTokenPoolSize, state->tokSource, input);
    if (parts.stream == nullptr) {
        return nullptr;
    }
    return json_grammarParserNew(parts.stream->cts);
}

// The factory is the lexer's: freeing the lexer closes it.
void ReleaseJSONTokenStream(JSONParserParts& parts) {
    if (parts.stream != nullptr) {
        parts.stream->cts->free(parts.stream->cts);
        std::free(parts.stream->ring);
        delete parts.stream;
    }
    parts.stream = nullptr;
    parts.factory = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Called by the generated code.

ANTLR3_UCHAR JSONInputLA(pANTLR3_INT_STREAM is, ANTLR3_INT32 la) {
    auto* input = static_cast<pANTLR3_INPUT_STREAM>(is->super);
    const char16_t* p = InputPos(input);
    const char16_t* end = InputEnd(input);
    if (la > 1) {
        for (ANTLR3_INT32 i = 1; i < la && p < end; ++i) {
            p += CodePointUnits(p, end);
        }
    } else if (la < 0) {
        const auto* begin = static_cast<const char16_t*>(input->data);
        for (; la < 0 && p > begin; ++la) {
            --p;
            if ((*p & 0xFC00) == 0xDC00 && p > begin && (p[-1] & 0xFC00) == 0xD800) {
                --p;
            }
        }
    }
    if (p >= end) {
        return ANTLR3_CHARSTREAM_EOF;
    }
    return CodePointUnits(p, end) == 2 ? 0xFFFF : *p;
}

void JSONInstallLexerHandlers(pANTLR3_LEXER lexer, json_grammarLexer_Ctx_struct*) {
    lexer->rec->displayRecognitionError = NoDisplay;
    lexer->rec->reportError = LexerReportError;
    lexer->recover = LexerRecover;
}

void JSONInstallParserHandlers(pANTLR3_PARSER parser, json_grammarParser_Ctx_struct* ctx) {
    parser->super = ctx;
    parser->rec->displayRecognitionError = NoDisplay;
    parser->rec->reportError = ParserReportError;
    parser->rec->recoverFromMismatchedToken = RecoverFromMismatchedToken;
}

void JSONEventText(json_grammarParser_Ctx_struct* ctx, JSONEventKind kind, pANTLR3_COMMON_TOKEN token) {
    LJSON_ANTLR_Interface* listener = ctx->listener;
    if (listener == nullptr || token == nullptr) {
        return;
    }
    LJSONTokenPos pos = TokenPos(token);
    try {
        switch (kind) {
        case JSONEvPairName:
            listener->OnPairName(pos.start, &pos);
            break;
        case JSONEvString:
            listener->OnString(pos.start, &pos);
            break;
        case JSONEvInteger:
            listener->OnInteger(pos.start, &pos);
            break;
        case JSONEvDouble:
            listener->OnDouble(pos.start, &pos);
            break;
        default:
            break;
        }
    } catch (...) {
        AbortParse(ctx);
    }
}

void JSONEventPos(json_grammarParser_Ctx_struct* ctx, JSONEventKind kind, pANTLR3_COMMON_TOKEN token) {
    LJSON_ANTLR_Interface* listener = ctx->listener;
    if (listener == nullptr || token == nullptr) {
        return;
    }
    LJSONTokenPos pos = TokenPos(token);
    try {
        switch (kind) {
        case JSONEvStartObject:
            listener->OnStartObject(&pos);
            break;
        case JSONEvEndObject:
            listener->OnEndObject(&pos);
            break;
        case JSONEvStartArray:
            listener->OnStartArray(&pos);
            break;
        case JSONEvEndArray:
            listener->OnEndArray(&pos);
            break;
        case JSONEvComma:
            listener->OnComma(&pos);
            break;
        case JSONEvTrue:
            listener->OnTrue(&pos);
            break;
        case JSONEvFalse:
            listener->OnFalse(&pos);
            break;
        case JSONEvNull:
            listener->OnNull(&pos);
            break;
        default:
            break;
        }
    } catch (...) {
        AbortParse(ctx);
    }
}

void JSONStopCheck(json_grammarParser_Ctx_struct* ctx) {
    LJSON_ANTLR_Interface* listener = ctx->listener;
    if (listener == nullptr) {
        return;
    }
    try {
        if (!listener->IsStopRequested()) {
            return;
        }
        if (listener->WantsRemainder()) {
            pANTLR3_TOKEN_STREAM ts = ctx->pParser->tstream;
            AppendRemainderFrom(ctx, ts->_LT(ts, 1));
        }
    } catch (...) {
        AbortParse(ctx);
        return;
    }
    // The rest is neither lexed nor parsed; the enclosing rules meet the end of input.
    SkipStreamToEnd(StreamOf(ctx));
}

void JSONCheckNesting(json_grammarParser_Ctx_struct* ctx) {
    pANTLR3_TOKEN_STREAM ts = ctx->pParser->tstream;
    pANTLR3_COMMON_TOKEN token = ts->_LT(ts, 1);
    if (token == nullptr || (token->type != LBrace && token->type != LBracket)) {
        return;
    }
    if (LJSON_ANTLR_Interface* listener = ctx->listener) {
        try {
            LJSONTokenPos pos = TokenPos(token);
            pos.length = 0;
            listener->OnParserError(false, JSONNestingErrorText(), &pos);
            if (listener->WantsRemainder()) {
                AppendRemainderFrom(ctx, token);
            }
        } catch (...) {
            AbortParse(ctx);
            return;
        }
    }
    // The listener hears nothing more: the value meets the end of input, and its error, left
    // pending without a listener, unwinds every enclosing rule at once.
    ctx->listener = nullptr;
    SkipStreamToEnd(StreamOf(ctx));
}

void JSONCheckExtraContent(json_grammarParser_Ctx_struct* ctx) {
    pANTLR3_TOKEN_STREAM ts = ctx->pParser->tstream;
    pANTLR3_COMMON_TOKEN token = ts->_LT(ts, 1);
    if (token == nullptr || token->type == ANTLR3_TOKEN_EOF) {
        return;
    }
    pANTLR3_BASE_RECOGNIZER rec = ctx->pParser->rec;
    rec->exConstruct(rec);
    if (rec->state->exception == nullptr) {
        return;
    }
    // Decision 0 marks extra content: no decision of the grammar has that number.
    rec->state->exception->type = ANTLR3_NO_VIABLE_ALT_EXCEPTION;
    rec->state->exception->message = const_cast<char*>("");
    rec->state->exception->decisionNum = 0;
    rec->state->exception->state = 0;
    rec->reportError(rec);
    if (ctx->listener == nullptr) {
        return;
    }
    try {
        if (ctx->listener->WantsRemainder()) {
            AppendRemainderFrom(ctx, token);
        }
    } catch (...) {
        AbortParse(ctx);
    }
}

// ---------------------------------------------------------------------------------------------

const char16_t* JSONNestingErrorText() {
    static const std::u16string text = [] {
        std::string digits = std::to_string(kJSONMaxNesting);
        return u"Nesting depth exceeds the maximum of " + std::u16string(digits.begin(), digits.end()) +
               u" levels";
    }();
    return text.c_str();
}

bool IsJSONNestingError(const char16_t* text) {
    return text != nullptr && std::u16string_view(text) == JSONNestingErrorText();
}

bool RunJSONParser(std::u16string_view text, LJSON_ANTLR_Interface& listener, bool strictNumbers,
                   bool reportLexerErrors) {
    // The runtime measures its input in bytes with 32 bits.
    if (text.size() >= 0x80000000u) {
        return false;
    }
    static const char16_t kEmpty[1] = {0};
    const char16_t* data = text.empty() ? kEmpty : text.data();
    pANTLR3_INPUT_STREAM input =
        antlr3StringStreamNew(reinterpret_cast<pANTLR3_UINT8>(const_cast<char16_t*>(data)),
                              ANTLR3_ENC_UTF16LE, static_cast<ANTLR3_UINT32>(text.size() * 2),
                              reinterpret_cast<pANTLR3_UINT8>(const_cast<char*>("dummy")));
    if (input == nullptr) {
        return false;
    }
    // The runtime starts the first line one column early.
    input->charPositionInLine = 0;
    input->istream->_LA = JSONInputLA;
    input->istream->consume = JSONInputConsume;

    JSONParserParts parts;
    pjson_grammarLexer lexer = nullptr;
    pjson_grammarParser parser = CreateJSONParser(parts, input, &lexer);
    bool ok = false;
    if (parser != nullptr && lexer != nullptr) {
        lexer->strictNumbers = strictNumbers ? 1 : 0;
        parser->listener = &listener;
        if (reportLexerErrors) {
            lexer->listener = &listener;
        }
        parser->json(parser);
        ok = parser->failed == 0 && lexer->failed == 0;
        parser->listener = nullptr;
        lexer->listener = nullptr;
    }
    if (parser != nullptr) {
        parser->free(parser);
    }
    if (lexer != nullptr) {
        lexer->free(lexer);
    }
    ReleaseJSONTokenStream(parts);
    input->close(input);
    return ok;
}
