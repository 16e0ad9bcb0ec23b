// A listener that writes every event as one line of text, for comparing with expected traces.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Utf.h"
#include "json/parser/LJSON_ANTLR_Interface.h"

// Turns each parser callback into one text line in events, such as "Integer 10 2:9/2", so a test
// can compare the whole call sequence with an expected list. A test sets the public fields before
// parsing and reads them afterwards.
class JSONTraceListener : public LJSON_ANTLR_Interface {
public:
    std::vector<std::string> events;
    // A negative value never asks the parser to stop. Otherwise the stop request comes on the call
    // that brings values up to this number; with 0 that is the very first call.
    int stopAfterValues = -1; // stop once this many values are complete
    bool wantsRemainder = false;
    // Counts calls to IsStopRequested, not the events recorded. It is incremented before the
    // comparison, so the first call already sees 1.
    int values = 0;

    virtual ~JSONTraceListener() = default;

    void OnPairName(const char16_t* text, const LJSONTokenPos* pos) override { Text("PairName", text, pos); }
    void OnStartObject(const LJSONTokenPos* pos) override { Plain("StartObject", pos); }
    void OnEndObject(const LJSONTokenPos* pos) override { Plain("EndObject", pos); }
    void OnStartArray(const LJSONTokenPos* pos) override { Plain("StartArray", pos); }
    void OnEndArray(const LJSONTokenPos* pos) override { Plain("EndArray", pos); }
    void OnComma(const LJSONTokenPos* pos) override { Plain("Comma", pos); }
    void OnString(const char16_t* text, const LJSONTokenPos* pos) override { Text("String", text, pos); }
    void OnInteger(const char16_t* text, const LJSONTokenPos* pos) override { Text("Integer", text, pos); }
    void OnDouble(const char16_t* text, const LJSONTokenPos* pos) override { Text("Double", text, pos); }
    void OnTrue(const LJSONTokenPos* pos) override { Plain("True", pos); }
    void OnFalse(const LJSONTokenPos* pos) override { Plain("False", pos); }
    void OnNull(const LJSONTokenPos* pos) override { Plain("Null", pos); }
    // extraContent only picks which name the event gets; text and position are recorded the same
    // way in both cases.
    void OnParserError(bool extraContent, const char16_t* text, const LJSONTokenPos* pos) override {
        Error(extraContent ? "ExtraContent" : "ParserError", text, pos);
    }
    void OnLexerError(const char16_t* text, const LJSONTokenPos* pos) override {
        Error("LexerError", text, pos);
    }
    bool IsStopRequested() override {
        ++values;
        return stopAfterValues >= 0 && values >= stopAfterValues;
    }
    bool WantsRemainder() override { return wantsRemainder; }
    void AppendRemainder(const char16_t* text, const LJSONTokenPos* pos) override {
        Text("Remainder", text, pos);
    }

private:
    static std::string Where(const LJSONTokenPos* pos) {
        return std::to_string(pos->line) + ":" + std::to_string(pos->column) + "/" +
               std::to_string(pos->length);
    }
    void Plain(const char* name, const LJSONTokenPos* pos) {
        events.push_back(std::string(name) + " " + Where(pos));
    }
    void Text(const char* name, const char16_t* text, const LJSONTokenPos* pos) {
        // Event texts point into the input; the length is in the position.
        std::u16string_view view(text, static_cast<std::size_t>(pos->length));
        events.push_back(std::string(name) + " " + qv::U8(view) + " " + Where(pos));
    }
    // Unlike Text, the error text goes to qv::U8 as it is, without the position's length. A null
    // text is written as "(null)", so a missing message still yields a line.
    void Error(const char* name, const char16_t* text, const LJSONTokenPos* pos) {
        events.push_back(std::string(name) + " " + (text != nullptr ? qv::U8(text) : std::string("(null)")) +
                         " " + Where(pos));
    }
};
