// TEMPORARY until the generated parser lands on main: a minimal event source over the listener
// interface so that the engine can be exercised. Replaced by the real parser call.
#include <cstring>

#include "json/schema/LJSONValueBuilder.h"

namespace {

class ScaffoldLexer {
public:
    ScaffoldLexer(std::u16string_view t, LJSON_ANTLR_Interface& l) : s(t), L(l) {}
    void Run() {
        int depthExpectValue = 1;
        (void)depthExpectValue;
        Ws();
        Value();
        Ws();
        if (!L.IsStopRequested() && i < s.size())
            Err(true);
        else if (!L.IsStopRequested() && i > s.size())
            Err(false);
    }

private:
    std::u16string_view s;
    LJSON_ANTLR_Interface& L;
    std::size_t i = 0;
    std::uint32_t line = 1;
    std::size_t lineStart = 0;
    std::vector<char> stack;

    LJSONTokenPos Pos(std::size_t at, std::size_t len) {
        LJSONTokenPos p;
        p.line = line;
        p.column = static_cast<std::int32_t>(at - lineStart + 1);
        p.start = s.data() + at;
        p.length = static_cast<std::int32_t>(len);
        return p;
    }
    void Ws() {
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n' || s[i] == u'\r')) {
            if (s[i] == u'\n') {
                ++line;
                lineStart = i + 1;
            }
            ++i;
        }
    }
    void Err(bool extra) {
        LJSONTokenPos p = Pos(i, 0);
        static const char16_t eof[] = u"<EOF>";
        char16_t buf[2] = {i < s.size() ? s[i] : u'\0', 0};
        if (extra)
            L.OnParserError(true, buf, &p);
        else
            L.OnParserError(false, i < s.size() ? buf : eof, &p);
    }
    bool String(bool name) {
        std::size_t b = i++;
        while (i < s.size() && s[i] != u'"') {
            if (s[i] == u'\\')
                ++i;
            ++i;
        }
        if (i >= s.size()) {
            Err(false);
            return false;
        }
        ++i;
        LJSONTokenPos p = Pos(b, i - b);
        if (name)
            L.OnPairName(s.data() + b, &p);
        else
            L.OnString(s.data() + b, &p);
        return true;
    }
    // Iterative over containers, so deep documents cost no stack.
    void Value() {
        for (;;) {
            if (L.IsStopRequested())
                return;
            Ws();
            if (i >= s.size()) {
                Err(false);
                return;
            }
            char16_t c = s[i];
            bool opened = false;
            if (c == u'{' || c == u'[') {
                LJSONTokenPos p = Pos(i, 1);
                ++i;
                if (c == u'{')
                    L.OnStartObject(&p);
                else
                    L.OnStartArray(&p);
                stack.push_back(static_cast<char>(c));
                Ws();
                if (i < s.size() && (s[i] == u'}' || s[i] == u']')) {
                    opened = false;
                } else {
                    opened = true;
                    if (c == u'{') {
                        if (!Member())
                            return;
                    }
                    continue;
                }
            } else if (c == u'"') {
                if (!String(false))
                    return;
            } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
                std::size_t b = i;
                bool dbl = false;
                if (s[i] == u'-')
                    ++i;
                while (i < s.size() && ((s[i] >= u'0' && s[i] <= u'9') || s[i] == u'.' || s[i] == u'e' ||
                                        s[i] == u'E' || ((s[i] == u'+' || s[i] == u'-') && (s[i - 1] == u'e' || s[i - 1] == u'E')))) {
                    if (s[i] == u'.' || s[i] == u'e' || s[i] == u'E')
                        dbl = true;
                    ++i;
                }
                LJSONTokenPos p = Pos(b, i - b);
                if (dbl)
                    L.OnDouble(s.data() + b, &p);
                else
                    L.OnInteger(s.data() + b, &p);
            } else if (s.substr(i, 4) == u"true") {
                LJSONTokenPos p = Pos(i, 4);
                i += 4;
                L.OnTrue(&p);
            } else if (s.substr(i, 5) == u"false") {
                LJSONTokenPos p = Pos(i, 5);
                i += 5;
                L.OnFalse(&p);
            } else if (s.substr(i, 4) == u"null") {
                LJSONTokenPos p = Pos(i, 4);
                i += 4;
                L.OnNull(&p);
            } else {
                Err(false);
                return;
            }
            (void)opened;
            // After a value: close containers or move to the next item.
            for (;;) {
                if (stack.empty())
                    return;
                Ws();
                if (i >= s.size()) {
                    Err(false);
                    return;
                }
                char16_t top = stack.back();
                if (s[i] == u',') {
                    LJSONTokenPos p = Pos(i, 1);
                    ++i;
                    L.OnComma(&p);
                    if (top == u'{') {
                        Ws();
                        if (!Member())
                            return;
                    }
                    break;
                }
                if ((top == u'{' && s[i] == u'}') || (top == u'[' && s[i] == u']')) {
                    LJSONTokenPos p = Pos(i, 1);
                    ++i;
                    if (top == u'{')
                        L.OnEndObject(&p);
                    else
                        L.OnEndArray(&p);
                    stack.pop_back();
                    continue;
                }
                Err(false);
                return;
            }
        }
    }
    bool Member() {
        Ws();
        if (i >= s.size() || s[i] != u'"') {
            Err(false);
            return false;
        }
        if (!String(true))
            return false;
        Ws();
        if (i >= s.size() || s[i] != u':') {
            Err(false);
            return false;
        }
        ++i;
        return true;
    }
};

} // namespace

std::unique_ptr<LJSONDocument> ParseJSONValueDocument(std::u16string_view text, std::u16string& errorText,
                                                      std::uint32_t* errorLine, std::int32_t* errorColumn) {
    LJSONValueBuilder builder;
    ScaffoldLexer lexer(text, builder);
    lexer.Run();
    auto doc = builder.TakeDocument();
    if (!doc) {
        errorText = builder.HasError() ? builder.GetErrorText() : u"No JSON value";
        if (errorLine)
            *errorLine = builder.GetErrorLine();
        if (errorColumn)
            *errorColumn = builder.GetErrorColumn();
    }
    return doc;
}
