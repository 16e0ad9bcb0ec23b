// The results objects of the conversion tasks: plain results of their own kind, whose clones keep
// the class.
#pragma once

#include <memory>

#include "engine/results/LValidateResults.h"

template <LResultsKind Kind> class LConvertTaskResults : public LValidateResults {
public:
    LConvertTaskResults() { m_kind = Kind; }
    LConvertTaskResults& operator=(const LConvertTaskResults&) = delete;

    std::unique_ptr<LValidateResults> Clone(std::int32_t limit) const override {
        std::unique_ptr<LConvertTaskResults> clone(new LConvertTaskResults(*this));
        clone->m_handsOutCopies = true;
        CloneRecordsInto(*clone, limit);
        clone->CopyLineSnippets(*this);
        return clone;
    }

protected:
    LConvertTaskResults(const LConvertTaskResults& other) : LValidateResults(other) {}
};

// XML to JSON and JSON to XML.
using LXML2JSONConvertTaskResults = LConvertTaskResults<LResultsKind::Conversion>;
// JSON to CSV.
using LJSON2CSVConvertTaskResults = LConvertTaskResults<LResultsKind::JsonToCsv>;

// Appends a record: information (type 3) or an error (type 2, counted).
void AddTaskMessage(LValidateResults& results, bool information, std::u16string_view text, std::uint32_t line,
                    std::uint32_t column);
