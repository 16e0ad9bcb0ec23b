/*
 * Adds records to JSON check results under a cap of kMaxRecords, setting m_full when the cap
 * refuses one. AddSyntaxError merges bad characters that follow each other on one line into the
 * previous error record, widening its column range and growing its text up to a bound. AddError
 * makes a new error record while under the cap. AddMessage makes a message record and ignores
 * empty text.
 */
#include "json/validation/LJSONValidatorResults.h"

#include <memory>
#include <string>
#include <typeinfo>

namespace {

// Every syntax-error description starts with this prefix, so the bound on run text is measured
// past it.
const std::u16string kPrefix = u"Unexpected character(s): ";

} // namespace

LJSONValidatorResult* LJSONValidatorResults::AddSyntaxError(std::u16string_view text, std::uint32_t line,
                                                            std::int32_t column) {
    // At the cap, nothing more is added and the results are flagged full.
    if (m_records.size() >= kMaxRecords) {
        m_full = true;
        return nullptr;
    }
    if (!m_records.empty()) {
        // typeid rather than a dynamic cast: runs of bad characters come here once per character.
        LValidateResult* back = m_records.back().get();
        // Only a record of exactly this type can be extended, so a plain LValidateResult, such as
        // a message, ends the run.
        auto* last = typeid(*back) == typeid(LJSONValidatorResult) ? static_cast<LJSONValidatorResult*>(back)
                                                                   : nullptr;
        if (last != nullptr && last->m_type == kResultError && last->m_line == line) {
            // A second report for the same column is dropped.
            if (last->m_lastColumn == column) {
                return nullptr;
            }
            // For example, if the last record covers column 5, a bad character at column 6 appends
            // its text and makes m_lastColumn 6; one at column 8 starts a new record.
            if (last->m_lastColumn == column - 1) {
                // A long run of bad characters grows the record's extent, not its text without end.
                if (last->m_description.size() < kPrefix.size() + kMaxRunText) {
                    last->m_description += text;
                    if (last->m_description.size() >= kPrefix.size() + kMaxRunText) {
                        last->m_description += u"...";
                    }
                }
                last->m_lastColumn += 1;
                return nullptr;
            }
        }
    }
    auto record = std::make_unique<LJSONValidatorResult>();
    record->m_type = kResultError;
    record->m_line = line;
    // A negative column is stored as 0 in the unsigned field, while m_lastColumn keeps the signed
    // value for matching runs.
    record->m_column = column > 0 ? static_cast<std::uint32_t>(column) : 0;
    record->m_lastColumn = column;
    std::u16string description = kPrefix;
    {
        // A lone control character is written as its code in at least four digits: for example, a
        // tab (9) gives "0009".
        if (text.size() == 1 && text[0] < 0x20) {
            std::string code = std::to_string(static_cast<int>(text[0]));
            code.insert(0, code.size() < 4 ? 4 - code.size() : 0, '0');
            description.append(code.begin(), code.end());
        } else {
            description += text;
        }
    }
    record->m_description = std::move(description);
    LJSONValidatorResult* added = record.get();
    AddResult(std::move(record));
    return added;
}

LJSONValidatorResult* LJSONValidatorResults::AddError(std::u16string_view description, std::uint32_t line,
                                                      std::int32_t column) {
    // The same cap as for syntax errors, but the record is never merged with the one before it.
    if (m_records.size() >= kMaxRecords) {
        m_full = true;
        return nullptr;
    }
    auto record = std::make_unique<LJSONValidatorResult>();
    record->m_type = kResultError;
    record->m_line = line;
    record->m_column = column > 0 ? static_cast<std::uint32_t>(column) : 0;
    record->m_lastColumn = column;
    record->m_description = description;
    LJSONValidatorResult* added = record.get();
    AddResult(std::move(record));
    return added;
}

LValidateResult* LJSONValidatorResults::AddMessage(const char16_t* text, std::uint32_t line,
                                                   std::uint32_t column) {
    // A null text adds nothing and sets m_full, as the cap does.
    if (GetCount() >= kMaxRecords || text == nullptr) {
        m_full = true;
        return nullptr;
    }
    // An empty text adds nothing and leaves m_full as it is.
    if (text[0] == 0) {
        return nullptr;
    }
    auto record = std::make_unique<LValidateResult>();
    record->m_type = kResultMessage;
    record->m_line = line;
    record->m_column = column;
    record->m_description = text;
    LValidateResult* added = record.get();
    AddResult(std::move(record));
    return added;
}
