// The outcome of checking, signing or converting one file: status flags, a general failure text
// and the ordered messages. Validators return a new one that the caller owns.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/results/LValidateResult.h"

// What a results object is the outcome of (LValidateResults::m_kind): which check, or which task.
// The numbers are not stored anywhere.
enum class LResultsKind : std::int32_t {
    Validation = 0, // an XML document against its schema, DTD or an external schema
    SignatureVerification = 1,
    Conversion = 2, // XML to JSON, JSON to XML
    Signing = 3,
    JsonToCsv = 4,
    WellFormed = 5, // the XML well-formed check
    Schematron = 6,
    JsonSyntax = 7,
    JsonSchema = 8,
};

// The checks answer "valid" or "well-formed"; the other kinds are tasks with their own words.
constexpr bool IsCheck(LResultsKind kind) {
    switch (kind) {
    case LResultsKind::Validation:
    case LResultsKind::WellFormed:
    case LResultsKind::Schematron:
    case LResultsKind::JsonSyntax:
    case LResultsKind::JsonSchema:
        return true;
    default:
        return false;
    }
}

// What GetResult hands out: either a copy that the reference owns (the results object hands out
// copies) or the stored record, borrowed from the results object, which must outlive the
// reference. Either way the caller never deletes anything itself.
class LValidateResultRef {
public:
    LValidateResultRef() = default;
    explicit LValidateResultRef(std::unique_ptr<LValidateResult> copy)
        : m_owned(std::move(copy)), m_record(m_owned.get()) {}
    explicit LValidateResultRef(const LValidateResult* stored) : m_record(stored) {}

    explicit operator bool() const { return m_record != nullptr; }
    const LValidateResult* get() const { return m_record; }
    const LValidateResult* operator->() const { return m_record; }
    const LValidateResult& operator*() const { return *m_record; }
    // True when this reference owns a copy.
    bool IsCopy() const { return m_owned != nullptr; }
    // The owned copy, for keeping it; null for a stored record.
    std::unique_ptr<LValidateResult> ReleaseCopy() {
        m_record = nullptr;
        return std::move(m_owned);
    }

private:
    std::unique_ptr<LValidateResult> m_owned;
    const LValidateResult* m_record = nullptr;
};

// The words for a check that never ran, one per kind of check; the console tool and the report
// lists use the same ones.
std::u16string_view NotStartedText(bool wellFormedCheck);

class LValidateResults {
public:
    // What became of the check, worked out from the flags below in one place. Every reader of
    // results (console, report lists, batch log, drivers) maps it to its own words with a table.
    enum class Outcome {
        Passed,                 // ran to its end and passed: valid, well-formed, signed, converted
        Failed,                 // ran to its end and did not pass
        FailedWithoutReference, // a validation that ran to its end without passing, with no schema,
                                // DTD, external schema or rules to answer for the verdict
        NoReference,            // a validation that never ran: nothing to validate against
        NotDone,                // did not run to its end; the general message says why, when it can
    };

    // The raw bytes of one line followed by 5 zero bytes, by 0-based line index.
    using LineSnippets = std::map<std::int32_t, std::vector<std::uint8_t>>;
    using Records = std::vector<std::unique_ptr<LValidateResult>>;

    LValidateResults() = default;
    LValidateResults& operator=(const LValidateResults&) = delete;
    virtual ~LValidateResults();

    virtual std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_records.size()); }
    // Empty past the end. A copy (plain LValidateResult) when this object hands out copies,
    // otherwise the stored record.
    virtual LValidateResultRef GetResult(std::uint32_t index) const;
    // An independent object with at most limit records (a negative limit: all).
    virtual std::unique_ptr<LValidateResults> Clone(std::int32_t limit) const;
    // Appends and takes ownership; the error count stays. Null is ignored.
    virtual void Add(std::unique_ptr<LValidateResult> record);

    // Counts an error-type record, then appends it.
    void AddResult(std::unique_ptr<LValidateResult> record);
    std::int32_t GetErrorCount() const { return m_errorCount; }
    void IncrementErrorCount() { ++m_errorCount; }
    bool HandsOutCopies() const { return m_handsOutCopies; }

    // Clears the status flags, the error count and both messages; hands out copies again. The
    // kind stays.
    void ResetFlags();
    // Deletes every record and line snippet.
    void ClearResults();
    void Reset() {
        ResetFlags();
        ClearResults();
    }
    // Replaces this object's line snippets by copies of the other's.
    void CopyLineSnippets(const LValidateResults& other);
    Outcome GetOutcome() const;
    bool Passed() const { return GetOutcome() == Outcome::Passed; }
    // The one-line status of the file for report lists.
    void GetSummaryText(std::u16string& text) const;

    const Records& GetRecords() const { return m_records; }

    // What the kind says, for the readers that only ask one thing of it.
    bool IsCheck() const { return ::IsCheck(m_kind); }
    // XML well-formedness or JSON syntax: "well-formed" rather than "valid".
    bool IsWellFormedCheck() const {
        return m_kind == LResultsKind::WellFormed || m_kind == LResultsKind::JsonSyntax;
    }
    // Schematron: its records are rule reports, and its rules are grounds for a verdict.
    bool IsRulesCheck() const { return m_kind == LResultsKind::Schematron; }

    bool m_hasSchemaReference = false;
    bool m_usesExternalSchema = false;
    std::u16string m_externalSchemaPath;
    bool m_isSchemaFile = false;
    bool m_done = false;
    bool m_wellFormed = false;
    bool m_valid = false;
    std::u16string m_path;
    std::int64_t m_time = 0; // seconds since 1970, stamped by the caller
    std::u16string m_generalMessage;
    std::u16string m_secondMessage;
    LineSnippets m_lineSnippets;
    LResultsKind m_kind = LResultsKind::Validation;

protected:
    // Copies flags, texts, time, kind and line snippets; records are left for Clone to fill.
    LValidateResults(const LValidateResults& other);
    // Fills a fresh clone with at most limit records taken through GetResult.
    void CloneRecordsInto(LValidateResults& clone, std::int32_t limit) const;
    std::uint32_t CloneCount(std::int32_t limit) const;

    bool m_handsOutCopies = true;
    Records m_records;
    std::int32_t m_errorCount = 0;
};
