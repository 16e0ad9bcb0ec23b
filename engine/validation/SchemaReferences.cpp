/*
 * Finds the local files a schema, an instance document or a stylesheet will read, and enters each
 * into a run ledger before the run starts. Each document is scanned by a SAX parser whose messages
 * are silenced, and handler classes collect the locations it names as written. LocalPath turns
 * each location into an absolute local path and drops addresses of other schemes. EnterStartOf
 * reads a document only up to its first element, which yields its DTD, the DTD's external entities
 * and any xsi schema locations. The two public walkers follow schemas or stylesheet modules
 * breadth-first, with a seen set capped at kMaxSchemaReferences.
 */
#include "engine/validation/SchemaReferences.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <iterator>
#include <set>
#include <string_view>
#include <vector>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "engine/util/RunLedger.h"
#include "engine/xml/LFileInputSource.h"
#include "engine/xml/LGuardedSAXParser.h"
#include "engine/xml/LQuietDocumentHandler.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/AbsolutePath.h"
#include "platform/FileKind.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

constexpr std::u16string_view kXSDNamespace = u"http://www.w3.org/2001/XMLSchema";
constexpr std::u16string_view kSchematronNamespace = u"http://purl.oclc.org/dsdl/schematron";

// A null pointer becomes an empty view, so a missing name or prefix compares equal to an empty
// string rather than being dereferenced.
std::u16string_view Str(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// The locations one document names, as written.
class LocationCollector : public LQuietDocumentHandler {
public:
    explicit LocationCollector(LGuardedSAXParser& parser) : m_parser(parser) {}

    // Only XSD include, import, redefine and override contribute their schemaLocation, and only
    // Schematron include and extends contribute their href; any other element returns at once.
    void startElement(const XMLElementDecl& element, const unsigned int uriId, const XMLCh* const,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool,
                      const bool) override {
        // The element's namespace comes from the scanner's URI table by uriId, which holds real
        // namespaces only because NamedLocations turns namespace processing on.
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
            // The empty-prefix test means a namespaced attribute that shares the local name is not
            // taken as a location.
            if (Str(attribute->getName()) == wanted && Str(attribute->getPrefix()).empty())
                m_locations.emplace_back(Str(attribute->getValue()));
        }
    }

    std::vector<std::u16string> m_locations;
    // NamedLocations moves m_loads out for any collector type, so this field has to exist even
    // though it stays empty.
    std::vector<std::u16string> m_loads; // none: a schema loads nothing by an expression

private:
    LGuardedSAXParser& m_parser;
};

// A local file a location names, against the folder of the document that names it; empty for
// an address of another scheme.
std::u16string LocalPath(std::u16string_view location, const std::u16string& folder) {
    // Whitespace around an attribute value is trimmed from both ends, so " a.xsd\n" becomes
    // "a.xsd" and a value made only of whitespace yields an empty result.
    while (!location.empty() && (location.front() == u' ' || location.front() == u'\t' ||
                                 location.front() == u'\r' || location.front() == u'\n'))
        location.remove_prefix(1);
    while (!location.empty() && (location.back() == u' ' || location.back() == u'\t' ||
                                 location.back() == u'\r' || location.back() == u'\n'))
        location.remove_suffix(1);
    if (location.empty())
        return {};
    std::u16string path;
    // A file URL is converted directly and is not looked at further.
    if (qv::PathFromFileUrl(location, path))
        return path;
    const std::size_t colon = location.find(u':');
    const std::size_t slash = location.find(u'/');
    // A colon before any slash marks a scheme: "urn:x" (colon at 3, no slash) gives empty, while
    // "dir/a:b.xsd" (slash at 3, colon at 5) is kept as a relative path.
    if (colon != std::u16string_view::npos && (slash == std::u16string_view::npos || colon < slash))
        return {}; // http:, urn: and the like
    // A relative reference: its escapes stand for the characters of the file's name.
    const std::size_t end = location.find_first_of(u"?#");
    // The query or fragment is cut off before decoding, so "a.xsd#top" names a.xsd, while
    // "a%23b.xsd" decodes to a file whose name contains '#'.
    return qv::AbsolutePath(qv::DecodePercentEscapes(location.substr(0, end)), folder);
}

// Parses one document with Collector installed and returns what it gathered. Validation and the
// external DTD are off, so only the document itself is opened. The inner catch keeps the locations
// found before a fatal error, and the outer catch returns nothing if setting up the parser throws.
template <typename Collector>
std::vector<std::u16string> NamedLocations(const std::u16string& path,
                                           std::vector<std::u16string>* loads = nullptr) {
    try {
        LGuardedSAXParser parser;
        Collector collector(parser);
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
        // The handler is uninstalled before collector goes out of scope at the end of the try
        // block.
        parser.removeAdvDocHandler(&collector);
        if (loads)
            *loads = std::move(collector.m_loads);
        return std::move(collector.m_locations);
    } catch (...) {
        return {};
    }
}

constexpr std::u16string_view kXSLNamespace = u"http://www.w3.org/1999/XSL/Transform";

// The literal names an expression loads: document('a.xml'), doc("b.xml"), unparsed-text('c').
void LiteralLoads(std::u16string_view expression, std::vector<std::u16string>& documents) {
    static constexpr std::u16string_view kFunctions[] = {u"document", u"doc", u"unparsed-text",
                                                         u"unparsed-text-lines", u"json-doc"};
    // For each '(' the code steps back over spaces and then over ASCII letters, digits and hyphens
    // to find the function name. A prefix stops the scan at its colon, so "fn:doc(" still matches
    // "doc". Example: in "doc ( 'b.xml')" the '(' is at 4, the name is "doc", the quote is at 6,
    // the closing quote is at 12, and "b.xml" is kept.
    for (std::size_t at = expression.find(u'('); at != std::u16string_view::npos;
         at = expression.find(u'(', at + 1)) {
        std::size_t nameEnd = at;
        while (nameEnd > 0 && expression[nameEnd - 1] == u' ')
            --nameEnd;
        std::size_t nameStart = nameEnd;
        // Non-ASCII characters are mapped to 0 before isalnum, so they end a name and never reach
        // isalnum outside its defined range.
        while (nameStart > 0 && (std::isalnum(static_cast<unsigned char>(
                                     expression[nameStart - 1] < 128 ? expression[nameStart - 1] : 0)) ||
                                 expression[nameStart - 1] == u'-'))
            --nameStart;
        const std::u16string_view name = expression.substr(nameStart, nameEnd - nameStart);
        if (std::find(std::begin(kFunctions), std::end(kFunctions), name) == std::end(kFunctions))
            continue;
        // Only a first argument that is a string literal counts; a variable or a concatenated name
        // is skipped.
        std::size_t quote = expression.find_first_not_of(u' ', at + 1);
        if (quote == std::u16string_view::npos || (expression[quote] != u'\'' && expression[quote] != u'"'))
            continue;
        // A quote that is never closed adds nothing.
        const std::size_t end = expression.find(expression[quote], quote + 1);
        if (end != std::u16string_view::npos)
            documents.emplace_back(expression.substr(quote + 1, end - quote - 1));
    }
}

// The modules and loaded files one stylesheet module names, as written.
class StylesheetCollector : public LQuietDocumentHandler {
public:
    explicit StylesheetCollector(LGuardedSAXParser& parser) : m_parser(parser) {}

    void startElement(const XMLElementDecl& element, const unsigned int uriId, const XMLCh* const,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool,
                      const bool) override {
        // Only xsl:include and xsl:import give modules. Every other attribute, on any element in
        // any namespace, is searched for literal loads whenever it contains '('.
        const bool xsl = Str(m_parser.GetScanner().getURIText(uriId)) == kXSLNamespace;
        const std::u16string_view name = Str(element.getBaseName());
        const bool module = xsl && (name == u"include" || name == u"import");
        for (XMLSize_t i = 0; i < count; ++i) {
            const XMLAttr* attribute = attributes.elementAt(i);
            const std::u16string_view value = Str(attribute->getValue());
            if (module && Str(attribute->getName()) == u"href" && Str(attribute->getPrefix()).empty())
                m_locations.emplace_back(value);
            else if (value.find(u'(') != std::u16string_view::npos)
                LiteralLoads(value, m_loads);
        }
    }

    std::vector<std::u16string> m_locations; // modules
    std::vector<std::u16string> m_loads;     // files its expressions load

private:
    LGuardedSAXParser& m_parser;
};

constexpr std::u16string_view kXSINamespace = u"http://www.w3.org/2001/XMLSchema-instance";

// Reads a document up to its first element: the DTD is read (and enters the ledger through the
// file manager), its external entities and the first element's schema locations are kept.
class StartScanner : public LGuardedSAXParser {
public:
    // The base class handles the declaration first. Then only external, parsed entities that have
    // a system id are kept, together with the base they resolve against.
    void entityDecl(const DTDEntityDecl& decl, const bool isPEDecl, const bool isIgnored) override {
        LGuardedSAXParser::entityDecl(decl, isPEDecl, isIgnored);
        if (decl.isExternal() && !decl.isUnparsed() && decl.getSystemId())
            m_entities.push_back(
                {std::u16string(Str(decl.getSystemId())), std::u16string(Str(decl.getBaseURI()))});
    }

    struct Entity {
        std::u16string systemId;
        std::u16string base;
    };
    std::vector<Entity> m_entities;
};

class StartCollector : public LQuietDocumentHandler {
public:
    explicit StartCollector(const StartScanner& scanner) : m_scanner(scanner) {}

    // Only the first element is looked at. Setting m_started also ends the progressive parse loop
    // in EnterStartOf.
    void startElement(const XMLElementDecl&, const unsigned int, const XMLCh* const,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool,
                      const bool) override {
        if (m_started)
            return;
        m_started = true;
        for (XMLSize_t i = 0; i < count; ++i) {
            const XMLAttr* attribute = attributes.elementAt(i);
            // Each attribute's namespace is resolved from its own URI id, so the xsi attributes
            // are recognised whatever prefix they use.
            if (Str(m_scanner.GetScanner().getURIText(attribute->getURIId())) != kXSINamespace)
                continue;
            const std::u16string_view name = Str(attribute->getName());
            const std::u16string_view value = Str(attribute->getValue());
            if (name == u"noNamespaceSchemaLocation") {
                m_schemas.emplace_back(value);
            } else if (name == u"schemaLocation") {
                // Pairs of namespace and location: every second word.
                std::size_t word = 0;
                std::size_t at = 0;
                while (at < value.size()) {
                    const std::size_t start = value.find_first_not_of(u" \t\r\n", at);
                    if (start == std::u16string_view::npos)
                        break;
                    std::size_t end = value.find_first_of(u" \t\r\n", start);
                    if (end == std::u16string_view::npos)
                        end = value.size();
                    if (word++ % 2 == 1)
                        m_schemas.emplace_back(value.substr(start, end - start));
                    at = end;
                }
            }
        }
    }

    bool m_started = false;
    std::vector<std::u16string> m_schemas;

private:
    const StartScanner& m_scanner;
};

// The folder of a base the parser names (a path or a file URL); fallback when it names none.
std::u16string BaseFolder(const std::u16string& base, const std::u16string& fallback) {
    std::u16string path = base;
    // A base that is neither a file URL nor an absolute path falls back to the caller's folder.
    if (base.empty() || (!qv::PathFromFileUrl(base, path) && base.front() != u'/'))
        return fallback;
    // The folder keeps its trailing slash: "/s/d/x.ent" gives "/s/d/".
    return path.substr(0, path.rfind(u'/') + 1);
}

// Enters the DTD and its external entities of the document at path (absolute); the schemas its
// first element names go to schemas.
void EnterStartOf(LRunLedger& ledger, const std::u16string& path, std::vector<std::u16string>* schemas) {
    // A FIFO would keep the run waiting; a file that is not there names nothing.
    if (!qv::NotRegularFileReason(qv::PathToNative(path)).empty())
        return;
    // This folder ends in '/' and is the fallback base for entities whose own base cannot be used.
    const std::u16string folder = path.substr(0, path.rfind(u'/') + 1);
    std::vector<StartScanner::Entity> entities;
    try {
        StartScanner scanner;
        StartCollector collector(scanner);
        HandlerBase quiet; // messages are the real reading's to tell
        scanner.installAdvDocHandler(&collector);
        scanner.setDoNamespaces(true);
        scanner.setValidationScheme(SAXParser::Val_Never);
        // Unlike NamedLocations, the external DTD is loaded here, because it and its parameter
        // entities are among the files the document reads.
        scanner.setLoadExternalDTD(true);
        scanner.setExitOnFirstFatalError(true);
        scanner.setSecurityManager(LXercesPlatform::GetSecurityManager());
        scanner.setErrorHandler(&quiet);
        // What the parser opens (the DTD, its parameter entities) enters the ledger.
        const LRunLedger::ReadScope reads(&ledger);
        LFileInputSource source(path);
        XMLPScanToken token;
        try {
            // parseFirst reads the prolog, DTD included. parseNext then advances one token at a
            // time until the first start tag has been seen, so the body of the document is never
            // read.
            if (scanner.parseFirst(source, token))
                while (!collector.m_started && scanner.parseNext(token)) {
                }
        } catch (...) {
        }
        try {
            // Scanning stopped partway through, so the scanner is reset and any error it raises
            // while resetting is ignored.
            scanner.parseReset(token);
        } catch (...) {
        }
        scanner.removeAdvDocHandler(&collector);
        // Entities are moved out while the scanner is still alive and resolved after the try
        // block. A throw that happens before this line leaves the list empty.
        entities = std::move(scanner.m_entities);
        if (schemas)
            *schemas = std::move(collector.m_schemas);
    } catch (...) {
    }
    // Each entity resolves against the folder of its own declaring base, or against the document's
    // folder when that base gives none.
    for (const StartScanner::Entity& entity : entities)
        if (std::u16string file = LocalPath(entity.systemId, BaseFolder(entity.base, folder)); !file.empty())
            ledger.Add(file, LRunLedger::kReadByTheRun);
}

} // namespace

void EnterDocumentReferences(LRunLedger& ledger, const std::u16string& document) {
    if (document.empty())
        return;
    const std::u16string path = qv::AbsolutePath(document);
    // The document itself is entered first, whether or not it turns out to be a readable regular
    // file.
    ledger.Add(path, LRunLedger::kReadByTheRun);
    std::vector<std::u16string> schemas;
    EnterStartOf(ledger, path, &schemas);
    const std::u16string folder = path.substr(0, path.rfind(u'/') + 1);
    // Schema locations resolve against the document's folder. Each schema is walked with its own
    // seen set.
    for (const std::u16string& location : schemas)
        if (const std::u16string schema = LocalPath(location, folder); !schema.empty())
            EnterSchemaReferences(ledger, schema);
}

void EnterSchemaReferences(LRunLedger& ledger, const std::u16string& schema) {
    std::u16string first;
    if (schema.empty())
        return;
    // A file URL or a plain path is accepted. Any other address containing "://" enters nothing.
    if (!qv::PathFromFileUrl(schema, first)) {
        if (schema.find(u"://") != std::u16string::npos)
            return;
        first = schema;
    }
    std::deque<std::u16string> waiting{qv::AbsolutePath(first)};
    // seen holds every path ever queued, including the first one, so a ring of includes ends when
    // it returns to a path already seen.
    std::set<std::u16string> seen{waiting.front()};
    while (!waiting.empty()) {
        const std::u16string path = std::move(waiting.front());
        waiting.pop_front();
        // A path is entered before the regular-file check, so a missing include still appears in
        // the ledger.
        ledger.Add(path, LRunLedger::kReadByTheRun);
        // A FIFO would keep the run waiting; a file that is not there names nothing.
        if (!qv::NotRegularFileReason(qv::PathToNative(path)).empty())
            continue;
        const std::u16string folder = path.substr(0, path.rfind(u'/') + 1);
        // Passing nullptr enters the schema document's own DTD and entities without following any
        // xsi locations it names.
        EnterStartOf(ledger, path, nullptr);
        for (const std::u16string& location : NamedLocations<LocationCollector>(path)) {
            std::u16string next = LocalPath(location, folder);
            // The size test comes before the insert, so seen never grows past the cap. Paths
            // already queued are still processed after the cap is reached.
            if (!next.empty() && seen.size() < kMaxSchemaReferences && seen.insert(next).second)
                waiting.push_back(std::move(next));
        }
    }
}

void EnterStylesheetReferences(LRunLedger& ledger, const std::u16string& stylesheet) {
    std::u16string first;
    if (stylesheet.empty())
        return;
    if (!qv::PathFromFileUrl(stylesheet, first)) {
        if (stylesheet.find(u"://") != std::u16string::npos)
            return;
        first = stylesheet;
    }
    std::deque<std::u16string> waiting{qv::AbsolutePath(first)};
    std::set<std::u16string> seen{waiting.front()};
    // main is used to give modules a different reason than the stylesheet itself.
    const std::u16string main = waiting.front();
    while (!waiting.empty()) {
        const std::u16string path = std::move(waiting.front());
        waiting.pop_front();
        ledger.Add(path, path == main ? LRunLedger::kReadByTheRun
                                      : u"it is a module of the transformation's stylesheet");
        if (!qv::NotRegularFileReason(qv::PathToNative(path)).empty())
            continue;
        const std::u16string folder = path.substr(0, path.rfind(u'/') + 1);
        EnterStartOf(ledger, path, nullptr);
        std::vector<std::u16string> loads;
        for (const std::u16string& location : NamedLocations<StylesheetCollector>(path, &loads)) {
            std::u16string next = LocalPath(location, folder);
            if (!next.empty() && seen.size() < kMaxSchemaReferences && seen.insert(next).second)
                waiting.push_back(std::move(next));
        }
        // Loaded files resolve against the folder of the module that names them. They are entered
        // but not scanned, so anything they name is not followed.
        for (const std::u16string& location : loads)
            if (const std::u16string file = LocalPath(location, folder); !file.empty())
                ledger.Add(file, LRunLedger::kReadByTheRun);
    }
}
