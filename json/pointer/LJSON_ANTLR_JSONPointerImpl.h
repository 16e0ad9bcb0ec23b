// JSON Pointers (RFC 6901) and text positions, both ways: the listener follows the document with
// the frame stack and either watches for the token at a line and column (position mode) or
// matches the segments of a pointer against member names and item positions (pointer mode). It
// stops the parse as soon as it has its answer. With neither mode it only counts items and
// keeps the line of the first error, which the syntax check builds on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/parser/LJSON_ANTLR_ImplBase.h"
#include "json/parser/LJSON_ANTLR_Interface.h"

class LJSON_ANTLR_JSONPointerImpl : public LJSON_ANTLR_Interface, public LJSON_ANTLR_ImplBase {
public:
    explicit LJSON_ANTLR_JSONPointerImpl(LMemChunkBuffer* output);
    virtual ~LJSON_ANTLR_JSONPointerImpl() = default;

    // Line and column are 1-based, the column counted in characters as in LJSONTokenPos.
    void SetPosition(std::int32_t line, std::int32_t column);
    void SetPointer(std::u16string_view pointer);

    bool GetFoundPointer(std::u16string& pointer) const;
    bool IsLocated() const { return m_matched && m_remaining.empty(); }
    std::uint32_t GetLocatedLine() const { return m_locatedLine; }
    std::uint32_t GetLocatedColumn() const { return m_locatedColumn; }
    bool GetErrorLine(std::int32_t& line) const;
    std::int32_t GetSegment(std::u16string& segment) const;
    std::u16string GetRemaining() const { return m_remaining; }

    void OnPairName(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnStartObject(const LJSONTokenPos* pos) override;
    void OnEndObject(const LJSONTokenPos* pos) override;
    void OnStartArray(const LJSONTokenPos* pos) override;
    void OnEndArray(const LJSONTokenPos* pos) override;
    void OnString(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnInteger(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnDouble(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnTrue(const LJSONTokenPos* pos) override;
    void OnFalse(const LJSONTokenPos* pos) override;
    void OnNull(const LJSONTokenPos* pos) override;
    void OnParserError(bool extraContent, const char16_t* text, const LJSONTokenPos* pos) override;
    void OnLexerError(const char16_t* text, const LJSONTokenPos* pos) override;
    bool IsStopRequested() override { return m_stop; }

protected:
    void CountItem(std::uint32_t line, std::int32_t column);
    void RecordLocation(std::uint32_t line, std::int32_t column);
    void Advance();
    // In position mode: takes the pointer of this token when it is the one at the target.
    bool CheckPosition(const std::u16string* memberName, const char16_t* valueText, std::int32_t textLength,
                       const LJSONTokenPos* pos);
    void OnScalar(const char16_t* text, std::int32_t length, const LJSONTokenPos* pos);
    void OnContainerEnd(const LJSONTokenPos* pos);
    bool InPointerMode() const { return !m_positionMode && m_depth > 0; }

    std::uint32_t m_locatedLine = 0;
    std::uint32_t m_locatedColumn = 0;
    std::u16string m_segment;
    std::u16string m_pointer;
    std::u16string m_remaining;
    std::int32_t m_segmentIndex = -1;
    bool m_matched = false;
    bool m_stop = false;
    bool m_errorSeen = false;
    std::int32_t m_errorLine = -1;
    std::int32_t m_depth = 0;
    bool m_positionMode = false;
    std::int32_t m_targetLine = -1;
    std::int32_t m_targetColumn = -1;
    std::u16string m_foundPointer;
};

// The pointer of the member, item or container at a line and column of the text.
bool GetJSONPointerAtPosition(std::u16string_view text, std::int32_t line, std::int32_t column,
                              std::u16string& pointer, std::u16string& message);
// The line and column of the place a pointer names (the member name, or the item's first
// token); the empty pointer and "/" give 0, 0.
bool LocateJSONPointer(std::u16string_view pointer, std::u16string_view text, std::uint32_t& line,
                       std::uint32_t& column, std::u16string& message);
// Takes the first segment off remaining. A segment of decimal digits gives its index and stays
// as written; any other has "~1" and "~0" decoded. Index -1: no index.
void PopJSONPointerSegment(std::u16string& remaining, std::u16string& segment, std::int32_t& index);
