// Listener that builds an LJSONDocument from the JSON parser's events. The first syntax error
// stops the parse: a document with errors is refused as a whole, as the schema validator wants.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/parser/LJSON_ANTLR_Interface.h"
#include "json/schema/LJSONValue.h"

// Expected sizes of a document's pools (upper bounds are best: each pool is then allocated once).
struct LJSONValueSizes {
    std::size_t nodes = 0, members = 0, items = 0, chars = 0;
};

class LJSONValueBuilder final : public LJSON_ANTLR_Interface {
public:
    explicit LJSONValueBuilder(const LJSONValueSizes& sizes = {});
    // Moves text into the document: parse SourceText() then, and strings without escapes are kept
    // as stretches of it rather than copied.
    void KeepStringsInSource(std::u16string& text) {
        m_doc->m_source = std::move(text);
        m_inSource = true;
    }
    const std::u16string& SourceText() const { return m_doc->m_source; }
    ~LJSONValueBuilder();

    // The finished document; null when an error was met or no value was seen.
    std::unique_ptr<LJSONDocument> TakeDocument();
    bool HasError() const { return m_hasError; }
    // "<what> at line L, column C".
    const std::u16string& GetErrorText() const { return m_errorText; }
    std::uint32_t GetErrorLine() const { return m_errorLine; }
    std::int32_t GetErrorColumn() const { return m_errorColumn; }

    // Direct events, for a parser that reads the text itself (from UTF-8): a value's offset in
    // the text stands in place of its line and column (UseOffsetPositions), and a string was
    // decoded to Chars() from start on.
    std::u16string& Chars() { return m_doc->m_chars; }
    void AddName(std::uint32_t start, std::uint32_t length);
    void AddString(std::uint32_t start, std::uint32_t length, std::uint32_t offset);
    // A number whose text is the length bytes at offset in the UTF-8 text the document keeps.
    void AddNumberInSource(std::uint32_t length, bool integer, std::uint32_t offset);
    void AddBoolean(bool value, std::uint32_t offset);
    void AddNull(std::uint32_t offset);
    void AddStartObject(std::uint32_t offset);
    void AddStartArray(std::uint32_t offset);
    void AddEnd() { EndContainer(); }
    void UseOffsetPositions() { m_doc->m_offsetPositions = true; }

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
    bool IsStopRequested() override { return m_hasError; }

private:
    struct Frame {
        std::uint32_t node;
        bool isObject;
        std::size_t scratchStart;
    };
    std::uint32_t AddNode(LJSONType type, const LJSONTokenPos* pos);
    std::uint32_t AddNodeAt(LJSONType type, std::uint32_t line, std::uint32_t column);
    void EndContainer();
    bool DecodeString(const char16_t* text, const LJSONTokenPos* pos, std::uint32_t& offset,
                      std::uint32_t& length);
    void Fail(std::u16string what, std::uint32_t line, std::int32_t column);
    void RemoveDuplicateMembers(std::size_t start);

    std::unique_ptr<LJSONDocument> m_doc;
    std::vector<Frame> m_stack;
    std::vector<std::uint32_t> m_scratchItems;
    std::vector<LJSONDocument::Member> m_scratchMembers;
    std::uint32_t m_pendingOffset = 0;
    std::uint32_t m_pendingLength = 0;
    bool m_inSource = false;
    bool m_haveRoot = false;
    bool m_hasError = false;
    std::u16string m_errorText;
    std::uint32_t m_errorLine = 0;
    std::int32_t m_errorColumn = 0;
};

// Parses JSON in UTF-8 (no byte-order mark) with simdjson into the document that parsing its
// UTF-16 text gives (ParseJSONValueDocumentKeepingText). Null when this parse cannot give that
// document: not JSON, nested deeper than it goes, a scalar at the root, a control character in a
// string; parsing the text then gives the document or the reason. The text is the size bytes
// from start on in buffer, which must be readable for kJSONUtf8Padding bytes beyond them; the
// document keeps the buffer.
inline constexpr std::size_t kJSONUtf8Padding = 64;
std::unique_ptr<LJSONDocument> ParseJSONValueDocumentUtf8(std::unique_ptr<char[]> buffer, std::size_t start,
                                                          std::size_t size);
// The same for bytes without that room (copied first).
std::unique_ptr<LJSONDocument> ParseJSONValueDocumentUtf8(std::string_view bytes);
// Parses a JSON text (strict numbers) into a document. On failure returns null with the reason
// (text, line and column of the first error).
std::unique_ptr<LJSONDocument> ParseJSONValueDocument(std::u16string_view text, std::u16string& errorText,
                                                      std::uint32_t* errorLine = nullptr,
                                                      std::int32_t* errorColumn = nullptr);
// The same, with the text moved into the document: its strings are then read from the text in
// place rather than copied (less memory and time for large documents).
std::unique_ptr<LJSONDocument> ParseJSONValueDocumentKeepingText(std::u16string&& text,
                                                                 std::u16string& errorText,
                                                                 std::uint32_t* errorLine = nullptr,
                                                                 std::int32_t* errorColumn = nullptr);
