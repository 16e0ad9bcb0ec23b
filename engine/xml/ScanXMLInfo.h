// The non-validating scan that fills an LXMLInfo from a file or an in-memory text, in full or
// stopping right after the root element's start tag.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/util/TextFiles.h"

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
XERCES_CPP_NAMESPACE_END

class LBudgetMemoryManager;
class LXMLInfo;
class LSAXParser;
class LStringInputSource;

// textSource (may be null: the file at path is read) is scanned under path as system
// identifier and can be parsed again afterwards. False when the document could not be scanned
// as far as asked; what was found up to the failure stays in info.
bool ScanXMLInfo(const LStringInputSource* textSource, std::u16string_view path, LXMLInfo& info,
                 const char16_t* schematronPITarget, bool rootOnly);
bool ScanXMLInfoFromSource(std::u16string_view path, const XERCES_CPP_NAMESPACE::InputSource* source,
                           LXMLInfo& info, const char16_t* schematronPITarget, bool rootOnly);

// XML bytes decoded by the encoding their declaration names (without one: a byte order mark, or
// UTF-16 without one, else UTF-8); code, when given, gets the encoding they were decoded in.
bool DecodeXMLBytes(std::string_view bytes, std::u16string& text, LTextEncoding* code = nullptr);

// The root-only scan of a document's bytes for plain documents (ASCII up to the end of the root
// start tag, no DOCTYPE, processing instruction or reference), without a parser. False when the
// document is not of that kind: the parser's scan then decides (info is then undefined).
bool ScanXMLRootQuickly(std::string_view bytes, LXMLInfo& info);

// The same scan with a reader kept from one document to the next: building a reader costs more
// than scanning the root of a small document. Every scan starts afresh. One thread at a time.
// The reader's memory has the parsers' budget (LBudgetMemoryManager): a document over it (a root
// attribute of hundreds of megabytes) is not scanned, and the check that parses it next says why.
class LXMLInfoScanner {
public:
    // memory: the budget to read within (not owned; it outlives the scanner); null: one of the
    // default budget, the scanner's own.
    explicit LXMLInfoScanner(LBudgetMemoryManager* memory = nullptr);
    ~LXMLInfoScanner();
    LXMLInfoScanner(const LXMLInfoScanner&) = delete;
    LXMLInfoScanner& operator=(const LXMLInfoScanner&) = delete;

    bool Scan(const LStringInputSource* textSource, std::u16string_view path, LXMLInfo& info,
              const char16_t* schematronPITarget, bool rootOnly);
    bool ScanSource(std::u16string_view path, const XERCES_CPP_NAMESPACE::InputSource* source, LXMLInfo& info,
                    const char16_t* schematronPITarget, bool rootOnly);

private:
    // Declared first: the reader allocates from it and goes before it.
    std::unique_ptr<LBudgetMemoryManager> m_ownMemory;
    LBudgetMemoryManager* m_memory;
    std::unique_ptr<LSAXParser> m_parser;
};
