#include "engine/validation/SchemaReferences.h"

#include <deque>
#include <set>
#include <string_view>
#include <vector>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include "engine/util/RunLedger.h"
#include "engine/xml/LFileInputSource.h"
#include "engine/xml/LGuardedSAXParser.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/AbsolutePath.h"
#include "platform/FileKind.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

constexpr std::u16string_view kXSDNamespace = u"http://www.w3.org/2001/XMLSchema";
constexpr std::u16string_view kSchematronNamespace = u"http://purl.oclc.org/dsdl/schematron";

std::u16string_view Str(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// The locations one document names, as written.
class LocationCollector : public XMLDocumentHandler {
public:
    explicit LocationCollector(LGuardedSAXParser& parser) : m_parser(parser) {}

    void startElement(const XMLElementDecl& element, const unsigned int uriId, const XMLCh* const,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool,
                      const bool) override {
        const std::u16string_view space = Str(m_parser.GetScanner().getURIText(uriId));
        const std::u16string_view name = Str(element.getBaseName());
        std::u16string_view wanted;
        if (space == kXSDNamespace &&
            (name == u"include" || name == u"import" || name == u"redefine" || name == u"override"))
            wanted = u"schemaLocation";
        else if (space == kSchematronNamespace && (name == u"include" || name == u"extends"))
            wanted = u"href";
        if (wanted.empty())
            return;
        for (XMLSize_t i = 0; i < count; ++i) {
            const XMLAttr* attribute = attributes.elementAt(i);
            if (Str(attribute->getName()) == wanted && Str(attribute->getPrefix()).empty())
                m_locations.emplace_back(Str(attribute->getValue()));
        }
    }
    void endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {}
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override {}
    void endEntityReference(const XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void resetDocument() override {}
    void startDocument() override {}
    void startEntityReference(const XMLEntityDecl&) override {}
    void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}

    std::vector<std::u16string> m_locations;

private:
    LGuardedSAXParser& m_parser;
};

// A local file a location names, against the folder of the document that names it; empty for
// an address of another scheme.
std::u16string LocalPath(std::u16string_view location, const std::u16string& folder) {
    while (!location.empty() && (location.front() == u' ' || location.front() == u'\t' ||
                                 location.front() == u'\r' || location.front() == u'\n'))
        location.remove_prefix(1);
    while (!location.empty() && (location.back() == u' ' || location.back() == u'\t' ||
                                 location.back() == u'\r' || location.back() == u'\n'))
        location.remove_suffix(1);
    if (location.empty())
        return {};
    std::u16string path;
    if (qv::PathFromFileUrl(location, path))
        return path;
    const std::size_t colon = location.find(u':');
    const std::size_t slash = location.find(u'/');
    if (colon != std::u16string_view::npos && (slash == std::u16string_view::npos || colon < slash))
        return {}; // http:, urn: and the like
    // A relative reference: its escapes stand for the characters of the file's name.
    const std::size_t end = location.find_first_of(u"?#");
    return qv::AbsolutePath(qv::DecodePercentEscapes(location.substr(0, end)), folder);
}

std::vector<std::u16string> NamedLocations(const std::u16string& path) {
    try {
        LGuardedSAXParser parser;
        LocationCollector collector(parser);
        HandlerBase quiet; // messages are the real reading's to tell
        parser.installAdvDocHandler(&collector);
        parser.setDoNamespaces(true);
        parser.setValidationScheme(SAXParser::Val_Never);
        parser.setLoadExternalDTD(false);
        parser.setExitOnFirstFatalError(true);
        parser.setSecurityManager(LXercesPlatform::GetSecurityManager());
        parser.setErrorHandler(&quiet);
        LFileInputSource source(path);
        try {
            parser.parse(source);
        } catch (...) {
        }
        parser.removeAdvDocHandler(&collector);
        return std::move(collector.m_locations);
    } catch (...) {
        return {};
    }
}

} // namespace

void EnterSchemaReferences(LRunLedger& ledger, const std::u16string& schema) {
    std::u16string first;
    if (schema.empty())
        return;
    if (!qv::PathFromFileUrl(schema, first)) {
        if (schema.find(u"://") != std::u16string::npos)
            return;
        first = schema;
    }
    std::deque<std::u16string> waiting{qv::AbsolutePath(first)};
    std::set<std::u16string> seen{waiting.front()};
    while (!waiting.empty()) {
        const std::u16string path = std::move(waiting.front());
        waiting.pop_front();
        ledger.Add(path, LRunLedger::kReadByTheRun);
        // A FIFO would keep the run waiting; a file that is not there names nothing.
        if (!qv::NotRegularFileReason(qv::PathToNative(path)).empty())
            continue;
        const std::u16string folder = path.substr(0, path.rfind(u'/') + 1);
        for (const std::u16string& location : NamedLocations(path)) {
            std::u16string next = LocalPath(location, folder);
            if (!next.empty() && seen.size() < kMaxSchemaReferences && seen.insert(next).second)
                waiting.push_back(std::move(next));
        }
    }
}
