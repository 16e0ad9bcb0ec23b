// Turns the parser's warnings and errors into records of the results that embed this handler.
//
// The records of one parse are bounded, whatever the document: at most kMaxRecords (fewer with
// a result limit), and a run of the same fatal error at successive places (a parse that goes on
// after fatal errors meets one per bad character) is one record that says how often it came.
// Once the records are full and the verdict is known (an error is recorded), the handler ends
// the parse by throwing the exception it was given; Stopped() then tells the caller that the
// parse ended as planned and the records say everything.
#pragma once

#include <cstdint>
#include <string>

#include <xercesc/sax/ErrorHandler.hpp>

class LValidateResult;
class LValidateResults;

class SAXQuorvinErrorHandler : public xercesc::ErrorHandler {
public:
    // Records per results object, and repeats of one fatal error in a row, before the parse ends.
    static constexpr std::uint32_t kMaxRecords = 1000;
    static constexpr const char16_t* kStoppedText = u"Too many errors: the check stopped here.";
    static constexpr const char16_t* kWarningsDroppedText =
        u"Too many warnings: further warnings are not recorded.";

    explicit SAXQuorvinErrorHandler(LValidateResults* owner) : m_owner(owner) {}

    void warning(const xercesc::SAXParseException& exc) override;
    void error(const xercesc::SAXParseException& exc) override;
    void fatalError(const xercesc::SAXParseException& exc) override;
    void resetErrors() override {}

    // 0 or less: no limit of the caller's (kMaxRecords still holds). Records beyond the limit
    // are dropped without trace, except the first error, which is kept so that the verdict
    // stays right.
    void SetLimit(std::int32_t limit) { m_limit = limit; }
    std::int32_t GetLimit() const { return m_limit; }

    // type: 1 warning, 2 error, 3 fatal error (recorded as an error).
    void AddError(std::int32_t type, const xercesc::SAXParseException& exc);

    // Records a fatal error found outside the parser (in a document the parser is about to
    // read) and ends the parse as Stopped().
    [[noreturn]] void EndWith(const xercesc::SAXParseException& exc) {
        AddError(3, exc);
        Stop(exc, false);
    }

    // Completes the record of a run still open; call at the end of every parse.
    void Finish();

    // The handler ended the parse: the records are full, a run went on too long, or a fatal
    // error kept repeating at one place (the parser made no progress there).
    bool Stopped() const { return m_stopped; }

private:
    // One record of the given result type at the place of the exception.
    LValidateResult* Record(std::int32_t type, const xercesc::SAXParseException& exc,
                            const std::u16string& description);
    [[noreturn]] void Stop(const xercesc::SAXParseException& exc, bool withNote);

    LValidateResults* m_owner;
    std::u16string m_fileKey; // the owner's path, normalised; set at the first message
    std::int32_t m_limit = 0;
    bool m_stopped = false;
    bool m_warningsDropped = false;

    // The last fatal error, for runs and repeats.
    bool m_inRun = false;
    std::u16string m_runMessage;
    std::u16string m_runEntity;
    XMLFileLoc m_runLine = 0;
    XMLFileLoc m_runColumn = 0;
    std::uint32_t m_runRepeats = 0;         // occurrences after the first, at further places
    std::uint32_t m_samePlaceRepeats = 0;   // occurrences at the last place
    LValidateResult* m_runRecord = nullptr; // the first occurrence's record (owned by m_owner)
};
