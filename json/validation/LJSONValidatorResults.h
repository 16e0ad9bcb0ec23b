// The results of the JSON checks: at most 51 records; a record refused beyond that sets the full
// flag, which ends the check.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/results/LValidateResults.h"
#include "json/validation/LJSONValidatorResult.h"

class LJSONValidatorResults : public LValidateResults {
public:
    static constexpr std::uint32_t kMaxRecords = 51;
    // Characters that a run of bad characters adds to one record at most.
    static constexpr std::size_t kMaxRunText = 256;

    LJSONValidatorResults() {
        m_kind = LResultsKind::JsonSchema;
        m_handsOutCopies = true;
    }

    bool IsFull() const { return m_full; }
    // An error record "Unexpected character(s): " with the text, or null when the error joins
    // the last record (the next column on its line) or repeats it (the same column), or when
    // the results are full. A single control character is written as its code ("0009").
    LJSONValidatorResult* AddSyntaxError(std::u16string_view text, std::uint32_t line, std::int32_t column);
    // A null text adds nothing after the prefix.
    LJSONValidatorResult* AddSyntaxError(const char16_t* text, std::uint32_t line, std::int32_t column) {
        return AddSyntaxError(text != nullptr ? std::u16string_view(text) : std::u16string_view(), line,
                              column);
    }
    // An error record with the description as it stands: no prefix, never joined to the last
    // record. Null when full.
    LJSONValidatorResult* AddError(std::u16string_view description, std::uint32_t line, std::int32_t column);
    // A plain message record (type 3); null for an empty or null text or when full.
    LValidateResult* AddMessage(const char16_t* text, std::uint32_t line, std::uint32_t column);

    // The schema could not be applied: m_generalMessage is the whole verdict, not a reason to
    // add to one.
    bool m_schemaFault = false;

private:
    bool m_full = false;
};
