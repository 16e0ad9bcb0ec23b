#include "engine/xml/LNestingDepthGuard.h"

#include <algorithm>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLValidator.hpp>
#include <xercesc/internal/ElemStack.hpp>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/internal/XMLReader.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/xml/ParseRefusal.h"
#include "engine/xml/ParserErrorSeverity.h"
#include "platform/AsciiText.h"

using namespace xercesc;

namespace {

// The scanner keeps its element stack to itself (and its subclasses); this names the member.
struct ScannerElements : XMLScanner {
    using XMLScanner::fElemStack;
};
// A validator knows the scanner it serves, but says so to its subclasses only.
struct ValidatorScanner : XMLValidator {
    using XMLValidator::getScanner;
};

} // namespace

void LNestingDepthGuard::AttachScanner(XMLScanner* scanner) {
    m_scanner = scanner;
    m_elements = scanner ? &(scanner->*(&ScannerElements::fElemStack)) : nullptr;
}

void LNestingDepthGuard::startDocument() {
    Reset();
    // What the reader sensed from the bytes, before a declaration can change it.
    m_sensedEncoding.clear();
    const XMLReader* reader =
        m_scanner && m_scanner->getReaderMgr() ? m_scanner->getReaderMgr()->getCurrentReader() : nullptr;
    if (reader && reader->getEncodingStr())
        m_sensedEncoding = reader->getEncodingStr();
}

void LNestingDepthGuard::XMLDecl(const XMLCh* const, const XMLCh* const encoding, const XMLCh* const,
                                 const XMLCh* const) {
    if (!m_scanner || !encoding || !*encoding || !m_scanner->getReaderMgr())
        return;
    auto wide = [](std::u16string_view name) {
        for (std::u16string_view prefix : {u"UTF-16", u"UCS-2", u"UCS-4", u"UTF-32", u"ISO-10646-UCS"})
            if (qv::StartsWithAsciiNoCase(name, prefix))
                return true;
        return false;
    };
    const std::u16string_view declared(encoding);
    if (wide(declared) || !wide(m_sensedEncoding))
        return;
    // The reader took the declaration (an encoding given by the input source keeps its own).
    const XMLReader* reader = m_scanner->getReaderMgr()->getCurrentReader();
    if (!reader || !reader->getEncodingStr() || !qv::EqualsAsciiNoCase(reader->getEncodingStr(), declared))
        return;
    const std::u16string message = ContradictoryEncodingMessage(declared);
    RefuseDocument(m_reporter, m_locator, message.c_str());
}

void LNestingDepthGuard::NotePrefixes(const RefVectorOf<XMLAttr>& attributes, XMLSize_t count) {
    for (XMLSize_t i = 0; i < count && m_prefixes.size() <= kMaxAnchoredPrefixes; ++i) {
        const XMLAttr* attribute = attributes.elementAt(i);
        const XMLCh* prefix = attribute->getPrefix();
        // xmlns:p binds p; a plain xmlns binds the default namespace, which is always restated.
        if (!prefix || !XMLString::equals(prefix, XMLUni::fgXMLNSString))
            continue;
        const std::u16string name = attribute->getName();
        if (std::find(m_prefixes.begin(), m_prefixes.end(), name) == m_prefixes.end())
            m_prefixes.push_back(name);
    }
}

void LNestingDepthGuard::AttachTo(SAX2XMLReaderImpl& reader) {
    XMLScanner* scanner = nullptr;
    if (XMLValidator* validator = reader.getValidator()) {
        XMLScanner* (XMLValidator::*scannerOf)() = &ValidatorScanner::getScanner;
        scanner = (validator->*scannerOf)();
    }
    Attach(&reader, scanner ? scanner->getLocator() : nullptr);
    AttachScanner(scanner);
}

void LNestingDepthGuard::Anchor() {
    // A document that binds many prefixes keeps the library's own lookup.
    if (m_prefixes.size() > kMaxAnchoredPrefixes)
        return;
    // Each lookup stops at the previous restatement at the latest, kAnchorEvery levels up.
    bool unknown = false;
    m_elements->addPrefix(u"", m_elements->mapPrefixToURI(u"", unknown));
    for (const std::u16string& prefix : m_prefixes) {
        const unsigned int uri = m_elements->mapPrefixToURI(prefix.c_str(), unknown);
        if (!unknown)
            m_elements->addPrefix(prefix.c_str(), uri);
    }
}

void LNestingDepthGuard::Refuse() {
    RefuseDocument(m_reporter, m_locator, kMessage);
}
