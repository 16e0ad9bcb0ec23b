/*
 * Implements the results object. Records are owned in m_records. Clone copies the flags through
 * the protected copy constructor, then the records through GetResult and CloneRecordsInto, then
 * the line snippets. GetOutcome turns the kind and flags into one Outcome, which GetSummaryText
 * turns into the one-line status.
 */
#include "engine/results/LValidateResults.h"

// Everything but the records, which a vector of unique_ptr cannot copy; Clone fills them
// afterwards.
LValidateResults::LValidateResults(const LValidateResults& other)
    : m_hasSchemaReference(other.m_hasSchemaReference), m_usesExternalSchema(other.m_usesExternalSchema),
      m_externalSchemaPath(other.m_externalSchemaPath), m_isSchemaFile(other.m_isSchemaFile),
      m_done(other.m_done), m_wellFormed(other.m_wellFormed), m_valid(other.m_valid), m_path(other.m_path),
      m_time(other.m_time), m_generalMessage(other.m_generalMessage), m_secondMessage(other.m_secondMessage),
      m_lineSnippets(other.m_lineSnippets), m_kind(other.m_kind), m_handsOutCopies(other.m_handsOutCopies),
      m_errorCount(other.m_errorCount) {}

LValidateResults::~LValidateResults() {
    ClearResults();
}

LValidateResultRef LValidateResults::GetResult(std::uint32_t index) const {
    if (index >= m_records.size())
        return {};
    // A plain copy, whatever the stored record's class.
    return LValidateResultRef(std::make_unique<LValidateResult>(*m_records[index]));
}

std::uint32_t LValidateResults::CloneCount(std::int32_t limit) const {
    const std::uint32_t n = GetCount();
    // A negative limit means all: with 10 records, a limit of -1 or 20 gives 10 and a limit of 3
    // gives 3.
    if (limit >= 0 && static_cast<std::uint32_t>(limit) < n)
        return static_cast<std::uint32_t>(limit);
    return n;
}

void LValidateResults::CloneRecordsInto(LValidateResults& clone, std::int32_t limit) const {
    const std::uint32_t n = CloneCount(limit);
    clone.m_records.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        LValidateResultRef ref = GetResult(i);
        if (!ref)
            continue;
        // GetResult is virtual, so a reference may own a copy, which is taken over, or borrow a
        // stored record, which is copied.
        if (ref.IsCopy())
            clone.m_records.push_back(ref.ReleaseCopy());
        else
            clone.m_records.push_back(std::make_unique<LValidateResult>(*ref));
    }
}

std::unique_ptr<LValidateResults> LValidateResults::Clone(std::int32_t limit) const {
    std::unique_ptr<LValidateResults> clone(new LValidateResults(*this));
    // Set after the copy constructor, which carried over the source's setting.
    clone->m_handsOutCopies = true;
    CloneRecordsInto(*clone, limit);
    clone->CopyLineSnippets(*this);
    return clone;
}

void LValidateResults::Add(std::unique_ptr<LValidateResult> record) {
    if (record)
        m_records.push_back(std::move(record));
}

void LValidateResults::AddResult(std::unique_ptr<LValidateResult> record) {
    if (!record)
        return;
    // Only AddResult counts errors; callers of Add that want the count keep it with
    // IncrementErrorCount.
    if (record->m_type == kResultError)
        ++m_errorCount;
    m_records.push_back(std::move(record));
}

void LValidateResults::ResetFlags() {
    m_hasSchemaReference = false;
    m_usesExternalSchema = false;
    m_isSchemaFile = false;
    m_done = false;
    m_wellFormed = false;
    m_valid = false;
    m_errorCount = 0;
    m_generalMessage.clear();
    m_secondMessage.clear();
    // The kind, path, external schema path, time, records and snippets are not touched.
    m_handsOutCopies = true;
}

void LValidateResults::ClearResults() {
    m_records.clear();
    m_lineSnippets.clear();
}

void LValidateResults::CopyLineSnippets(const LValidateResults& other) {
    // Without this, clearing first would lose the snippets being copied.
    if (&other == this)
        return;
    m_lineSnippets.clear();
    for (const auto& [line, bytes] : other.m_lineSnippets)
        m_lineSnippets.emplace(line, bytes);
}

namespace {

constexpr std::u16string_view kValidationNotStarted = u"The validation didn't start";
constexpr std::u16string_view kWellFormedNotStarted = u"The well-formed check didn't start";

// A validation's verdict stands on something: a reference in the document, a schema given from
// outside, the file being a schema itself, or a rules engine.
bool HasGrounds(const LValidateResults& r) {
    return r.m_hasSchemaReference || r.m_usesExternalSchema || r.m_isSchemaFile || r.IsRulesCheck();
}

} // namespace

std::u16string_view NotStartedText(bool wellFormedCheck) {
    return wellFormedCheck ? kWellFormedNotStarted : kValidationNotStarted;
}

LValidateResults::Outcome LValidateResults::GetOutcome() const {
    bool passed = false;
    switch (m_kind) {
    case LResultsKind::Validation:
    case LResultsKind::Schematron:
    case LResultsKind::JsonSchema:
        passed = m_valid;
        break;
    case LResultsKind::WellFormed:
    case LResultsKind::JsonSyntax:
        passed = m_wellFormed;
        break;
    case LResultsKind::SignatureVerification:
        passed = m_valid;
        break;
    case LResultsKind::Signing:
        // Signing passes whenever it is done.
        passed = true;
        break;
    default: // conversions
        // Conversion and JSON to CSV pass when no error was counted.
        passed = m_errorCount == 0;
        break;
    }
    // Validation, Schematron and JSON Schema; the well-formed kinds never count as missing a
    // reference.
    const bool validation = IsCheck() && !IsWellFormedCheck();
    if (m_done) {
        if (passed)
            return Outcome::Passed;
        // A validation that finished with m_valid false and no reference, external schema or
        // schema file gives FailedWithoutReference; as Schematron it gives Failed, its rules being
        // grounds.
        return validation && !HasGrounds(*this) ? Outcome::FailedWithoutReference : Outcome::Failed;
    }
    // A failure that was explained is no missing reference.
    if (validation && !HasGrounds(*this) && m_generalMessage.empty())
        return Outcome::NoReference;
    // Every other unfinished case, including any well-formed check and any run with a general
    // message.
    return Outcome::NotDone;
}

void LValidateResults::GetSummaryText(std::u16string& text) const {
    text = m_path;
    // Tasks other than signature verification show only the path.
    if (!IsCheck() && m_kind != LResultsKind::SignatureVerification)
        return;
    if (!m_generalMessage.empty()) {
        text += u": ";
        text += m_generalMessage;
        return;
    }
    // Signature verification without a message shows just the path.
    if (!IsCheck())
        return;
    // The report list shows a file that was never validated as not started, also when it had
    // nothing to be validated against.
    std::u16string_view status;
    // Passed and Failed add no status; NoReference and NotDone both read as not started, in the
    // well-formed or validation wording.
    switch (GetOutcome()) {
    case Outcome::Passed:
    case Outcome::Failed:
        break;
    case Outcome::FailedWithoutReference:
        status = u"Unable to locate a schema or DTD reference";
        break;
    case Outcome::NoReference:
    case Outcome::NotDone:
        status = NotStartedText(IsWellFormedCheck());
        break;
    }
    if (!status.empty()) {
        text += u": ";
        text += status;
    }
}
