// The validators that only the console tool offers to validation units. MSXML, AltovaXML and
// the CSE HTML validator do not exist on this platform and say so; XSV and the Saxon validator
// are outside programs whose output is read back.
#pragma once

#include <string>
#include <string_view>

#include <xercesc/sax2/DefaultHandler.hpp>

#include "cli/validators/ExtraValidatorResults.h"
#include "engine/validation/LValidatorBase.h"

// What every extra validator does first: the results with the path, whether the file names a
// schema or DTD, whether it is a schema itself. False when there is nothing to check it against.
bool StartExtraValidation(const LValidatorBase& validator, const LValidateItem& item,
                          LValidateResults& results);

class LSaxonValidator : public LValidatorBase {
public:
    std::unique_ptr<LValidateResults> Validate(LValidateItem& item) override;

    // Reads the validator's joined standard output and error; exitCode is how it ended.
    static void ParseOutput(std::u16string_view text, int exitCode, LSaxonValidateResults& results);
};

class LMSXMLValidator : public LValidatorBase {
public:
    std::unique_ptr<LValidateResults> Validate(LValidateItem& item) override;
};

class LAltovaXMLValidator : public LValidatorBase {
public:
    std::unique_ptr<LValidateResults> Validate(LValidateItem& item) override;
};

class LXSVValidator : public LValidatorBase {
public:
    std::unique_ptr<LValidateResults> Validate(LValidateItem& item) override;

    // Reads an XSV log file into the results; a broken or missing log leaves them not done.
    static void ParseLog(const std::u16string& logPath, LXSVValidateResults& results);
    // The log XSV writes for a file: the work folder, the file's name without its last
    // extension, "_xsvlog.xml".
    std::u16string LogPathFor(std::u16string_view path) const;
    // The program: XSVFolder/xsv, or xsv on the search path without a folder.
    std::u16string ProgramPath() const;

    std::u16string m_workFolder;
    std::u16string m_xsvFolder;
};

class LXSVSAXDocumentHandler : public XERCES_CPP_NAMESPACE::DefaultHandler {
public:
    explicit LXSVSAXDocumentHandler(LValidateResults& results) : m_results(results) {}

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const XERCES_CPP_NAMESPACE::Attributes& attrs) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;
    // A log never fetches anything.
    XERCES_CPP_NAMESPACE::InputSource* resolveEntity(const XMLCh* const publicId,
                                                     const XMLCh* const systemId) override;

private:
    LValidateResults& m_results;
    std::unique_ptr<LValidateResult> m_current;
    bool m_firstChunk = false;
    std::u16string m_pending;
};

// No HTML validator library is bound here: Init refuses, so a unit of this kind cannot start.
class LCSEHTMLValidator : public LValidatorBase {
public:
    bool Init(LXMLCatalog*, LDocumentLoader*, bool) override { return false; }
    std::unique_ptr<LValidateResults> Validate(LValidateItem&) override { return nullptr; }

    long m_engine = 0;
    int m_messageLevel = -1;
};
