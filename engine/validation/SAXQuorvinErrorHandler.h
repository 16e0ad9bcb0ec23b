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

private:
    LValidateResults* m_owner;
    std::u16string m_fileKey; // the owner's path, normalised; set at the first message
    std::int32_t m_limit = 0;
};
