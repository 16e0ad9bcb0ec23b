// One message of a check: where it arose, how severe it is and what it says.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Severity codes of LValidateResult::m_type.
constexpr std::int32_t kResultUndefined = 0;
constexpr std::int32_t kResultWarning = 1;
constexpr std::int32_t kResultError = 2;
constexpr std::int32_t kResultMessage = 3;

class LValidateResult {
public:
    LValidateResult() = default;
    LValidateResult(const LValidateResult&) = default;
    LValidateResult& operator=(const LValidateResult&) = default;
    virtual ~LValidateResult() = default;

    // The description, then the XPath (or the JSON positions) and the entity's file.
    virtual std::u16string GetText() const;
    // A record of the same class with the same contents.
    virtual std::unique_ptr<LValidateResult> Clone() const;

    std::u16string GetDescription() const { return m_description; }
    // Null empties the description.
    void SetDescription(const char16_t* text) { m_description = text ? text : u""; }
    void SetDescription(std::u16string_view text) { m_description = text; }

    std::uint32_t m_line = 0;   // 1-based; 0 when the producer gives none
    std::uint32_t m_column = 0; // 1-based; 0 when the producer gives none
    std::u16string m_file;      // the entity in which the message arose, when not the file itself
    std::int32_t m_type = kResultUndefined;
    std::u16string m_xpath;
    std::u16string m_instancePointer; // JSON Pointer into a JSON instance
    std::u16string m_schemaPointer;   // JSON Pointer into a JSON schema
    std::u16string m_extraText;       // carried along; no producer fills it
    std::u16string m_description;
};
