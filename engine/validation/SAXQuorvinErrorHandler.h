// Turns the parser's warnings and errors into records of the results that embed this handler,
// up to a result limit; messages beyond it are dropped.
#pragma once

#include <cstdint>
#include <string>

#include <xercesc/sax/ErrorHandler.hpp>

class LValidateResults;

class SAXQuorvinErrorHandler : public xercesc::ErrorHandler {
public:
    explicit SAXQuorvinErrorHandler(LValidateResults* owner) : m_owner(owner) {}

    void warning(const xercesc::SAXParseException& exc) override;
    void error(const xercesc::SAXParseException& exc) override;
    void fatalError(const xercesc::SAXParseException& exc) override;
    void resetErrors() override {}

    // 0 or less: no limit.
    void SetLimit(std::int32_t limit) { m_limit = limit; }
    std::int32_t GetLimit() const { return m_limit; }

    // type: 1 warning, 2 error, 3 fatal error (recorded as an error).
    void AddError(std::int32_t type, const xercesc::SAXParseException& exc);

    // A parse that goes on after fatal errors is stopped (by rethrowing the exception) when a
    // fatal error repeats at the same place: the parser makes no progress there, as with an
    // entity expansion past the limit, which the library reports again and again.
    bool StoppedOnRepeat() const { return m_stoppedOnRepeat; }

private:
    LValidateResults* m_owner;
    std::u16string m_fileKey; // the owner's path, normalised; set at the first message
    std::int32_t m_limit = 0;
    int m_fatalRepeats = 0;
    std::u16string m_lastFatalMessage;
    XMLFileLoc m_lastFatalLine = 0;
    XMLFileLoc m_lastFatalColumn = 0;
    std::u16string m_lastFatalEntity;
    bool m_stoppedOnRepeat = false;
};
