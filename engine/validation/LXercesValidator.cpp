#include "engine/validation/LXercesValidator.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <unistd.h>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/framework/XMLSchemaDescription.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/GrammarResolver.hpp>
#include <xercesc/validators/schema/SchemaGrammar.hpp>

#include "engine/catalog/LXMLCatalog.h"
#include "engine/util/PathUtils.h"
#include "engine/validation/LPatternMatchGuard.h"
#include "engine/validation/LXercesValidateResult.h"
#include "engine/validation/PatternFacets.h"
#include "engine/validation/SchemaDocumentCheck.h"
#include "engine/validation/URIGrammarDescription.h"
#include "engine/validation/XSDPatternMatcher.h"
#include "engine/validation/XercesHooks.h"
#include "engine/xml/LFileInputSource.h"
#include "engine/xml/LGuardedDOMParser.h"
#include "engine/xml/LGuardedSAXParser.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/LXercesFileMgr.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/LXercesValidationInputSource.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xml/XMLEscape.h"
#include "engine/xml/XercesMessages.h"
#include "platform/AbsolutePath.h"
#include "platform/Utf.h"

using namespace xercesc;

// What each parse says when the library throws: the parses word the same exceptions their own
// way. An empty entry means the parse does not expect that exception ("Unexpected exception").
struct LXercesFailureTexts {
    std::u16string_view xmlException = {};
    std::u16string_view saxException = {};
    std::u16string_view domException = {};
};

namespace {

// Documents up to this size are read once for their scan and their validation; a buffer of
// up to kKeptBytes is kept for the next.
constexpr std::size_t kReadAheadBytes = 1024 * 1024;
constexpr std::size_t kKeptBytes = 64 * 1024;

// Why a local file cannot be read, in the system's words; empty when it can, and for a URL
// (the parser fetches it and reports a failure itself). Opened without blocking: a FIFO or a
// device is no file to read a schema from. stamp (may be null) gets the state of the file
// opened, or is cleared when there is none.
std::u16string UnreadableFileReason(const std::u16string& path, LFileStamp* stamp = nullptr) {
    if (stamp)
        *stamp = LFileStamp();
    if (path.find(u"://") != std::u16string::npos)
        return {};
    std::u16string reason;
    const int fd = LXercesFileMgr::OpenForReading(path, true, reason);
    if (fd >= 0) {
        if (stamp && !LFileStamp::TakeOpen(fd, *stamp))
            *stamp = LFileStamp();
        ::close(fd);
    }
    return reason;
}

// Arms the memory manager's deadline for one operation (none: null).
class DeadlineScope {
public:
    DeadlineScope(LBudgetMemoryManager& memory, const std::chrono::steady_clock::time_point* deadline,
                  const std::atomic<bool>* stop)
        : m_memory(memory) {
        m_memory.ResetFailure();
        if (deadline)
            m_memory.SetDeadline(*deadline);
        m_memory.SetStop(stop);
    }
    ~DeadlineScope() {
        m_memory.ClearDeadline();
        m_memory.SetStop(nullptr);
    }
    DeadlineScope(const DeadlineScope&) = delete;
    DeadlineScope& operator=(const DeadlineScope&) = delete;

private:
    LBudgetMemoryManager& m_memory;
};

// Lets the resolver record a refused schema document in the running check, for its duration.
class ResolverHandlerScope {
public:
    ResolverHandlerScope(LXercesXMLEntityResolver& resolver, SAXQuorvinErrorHandler& handler)
        : m_resolver(resolver) {
        m_resolver.SetErrorHandler(&handler);
    }
    ~ResolverHandlerScope() { m_resolver.SetErrorHandler(nullptr); }
    ResolverHandlerScope(const ResolverHandlerScope&) = delete;
    ResolverHandlerScope& operator=(const ResolverHandlerScope&) = delete;

private:
    LXercesXMLEntityResolver& m_resolver;
};

// Bounds the pattern facets of every grammar the parse builds (PatternFacets.h), once the parser
// has built it and before the document goes on: for the rest of the parse.
template <typename Parser> class PatternFacetsScope {
public:
    PatternFacetsScope(LXercesXMLEntityResolver& resolver, Parser& parser) : m_resolver(resolver) {
        m_resolver.SetGrammarLoadedHandler([&parser] {
            if (GrammarResolver* grammars = parser.GetGrammarResolver())
                BoundPatternFacets(*grammars);
        });
    }
    ~PatternFacetsScope() { m_resolver.SetGrammarLoadedHandler(nullptr); }
    PatternFacetsScope(const PatternFacetsScope&) = delete;
    PatternFacetsScope& operator=(const PatternFacetsScope&) = delete;

private:
    LXercesXMLEntityResolver& m_resolver;
};

// Lets the resolver leave full checking out of a parse whose schema holds a large content model
// (SchemaDocumentCheck.h); full checking is back on after the parse.
template <typename Parser> class FullCheckingScope {
public:
    FullCheckingScope(LXercesXMLEntityResolver& resolver, Parser& parser)
        : m_resolver(resolver), m_parser(parser) {
        m_resolver.SetFullCheckingSwitch([&parser] { parser.setValidationSchemaFullChecking(false); });
    }
    ~FullCheckingScope() {
        m_resolver.SetFullCheckingSwitch(nullptr);
        m_parser.setValidationSchemaFullChecking(true);
    }
    FullCheckingScope(const FullCheckingScope&) = delete;
    FullCheckingScope& operator=(const FullCheckingScope&) = delete;

private:
    LXercesXMLEntityResolver& m_resolver;
    Parser& m_parser;
};

constexpr std::u16string_view kUnexpectedException = u"Unexpected exception during parsing: %s\n";

constexpr LXercesFailureTexts kDOMValidationTexts{
    .xmlException = u"Error during parsing: %s\nXML Exception message is:\n %s\n",
    .domException = u"DOM Error during parsing: %s\nDOMException code is: %d\n",
};
// Validation on the SAX path and grammar loading.
constexpr LXercesFailureTexts kSAXValidationTexts{
    .xmlException = u"Error during parsing: %s\nXerces XML Exception message is:\n %s\n",
    .saxException = u"Error during parsing: %s\nXerces SAX Exception message is:\n %s\n",
};
constexpr LXercesFailureTexts kWellFormedTexts{
    .xmlException = u"Error during parsing: %s\nXML Exception message is:\n %s\n",
    .saxException = u"Error during parsing: %s\nSAX Exception message is:\n %s\n",
};

std::u16string FailureMessage(std::u16string_view format, const std::u16string& path, const XMLCh* message) {
    if (format.empty())
        return FormatXercesMessage(kUnexpectedException, {path});
    return FormatXercesMessage(format, {path, XStr(message)});
}

bool StopRequested(const LValidateItem& item) {
    return item.m_stop && item.m_stop->load(std::memory_order_relaxed);
}

} // namespace

std::u16string StackLimitText(std::size_t usableStack) {
    return FormatXercesMessage(
        u"the schemas nest their definitions (references to groups, types and attribute groups, "
        u"derivations, nested particles) deeper than the validator follows within its stack of %s MB",
        {DecimalText(static_cast<long long>(usableStack / (1024 * 1024)))});
}

std::u16string StoppedMessage(const std::u16string& path) {
    return FormatXercesMessage(u"Error during parsing: %s\nThe check was stopped.\n", {path});
}

template <typename Parse>
LXercesValidator::ParseEnd
LXercesValidator::RunGuarded(const LXercesFailureTexts& texts, const LValidateItem& item,
                             LXercesValidateResults& results, bool ownParsers, Parse&& parse,
                             XMLErrorReporter* reporter, const Locator* locator) {
    // The deadline ends before a resource failure is reported: the report reads why it ended.
    bool outOfResources = false;
    LPatternMatchGuard::Trip trip = LPatternMatchGuard::Trip::None;
    std::u16string trippedText;
    SAXQuorvinErrorHandler& handler = results.GetSAXErrorHandler();
    {
        std::optional<std::chrono::steady_clock::time_point> end;
        if (item.m_timeout > 0)
            end = std::chrono::steady_clock::now() + std::chrono::milliseconds(item.m_timeout);
        const std::chrono::steady_clock::time_point* deadlineAt = end ? &*end : nullptr;
        DeadlineScope deadline(*m_memory, deadlineAt, item.m_stop);
        // A value matched against a pattern facet ends with the check: its stop, its time-out.
        LPatternMatchGuard::Scope patterns(item.m_stop, deadlineAt, reporter, locator);
        ResolverHandlerScope resolverHandler(m_resolver, handler);
        try {
            parse();
            handler.Finish();
            return ParseEnd::Returned;
        } catch (const OutOfMemoryException&) {
            outOfResources = true;
            trip = LPatternMatchGuard::Tripped();
            trippedText = LPatternMatchGuard::TrippedText();
        } catch (const XMLException& e) {
            results.m_generalMessage = FailureMessage(texts.xmlException, item.m_path, e.getMessage());
        } catch (const SAXParseException& e) {
            // Our own handler ended the parse (records full, or an error that kept repeating):
            // the records say everything, and the verdict stands as at the end of the document.
            if (handler.Stopped()) {
                results.m_done = true;
                return ParseEnd::Returned;
            }
            results.m_generalMessage = FailureMessage(texts.saxException, item.m_path, e.getMessage());
        } catch (const DOMException& e) {
            results.m_generalMessage = texts.domException.empty()
                                           ? FormatXercesMessage(kUnexpectedException, {item.m_path})
                                           : DOMExceptionMessage(texts.domException, e, item.m_path);
        } catch (...) {
            results.m_generalMessage = FormatXercesMessage(kUnexpectedException, {item.m_path});
        }
    }
    handler.Finish();
    if (!outOfResources)
        return ParseEnd::Threw;
    ReportResourceFailure(results, item.m_path, trip, trippedText);
    // The library leaves a parser that ran out of memory in an undefined state.
    if (ownParsers)
        m_needsRebuild = true;
    return ParseEnd::OutOfResources;
}

namespace {

// A build in which a hook of the library did not take checks nothing: its verdicts would be the
// library's own (patterns by backtracking, lengths in code units, ...).
bool RefuseWithoutHooks(LXercesValidateResults& results) {
    if (xerceshooks::Took())
        return false;
    results.m_done = false;
    results.m_generalMessage = xerceshooks::RunSelfTest().refusal;
    return true;
}

} // namespace

LXercesValidator::LXercesValidator(LStringInputSource* textSource)
    : m_memory(std::make_unique<LBudgetMemoryManager>()), m_textSource(textSource),
      m_scanner(m_memory.get()) {
    LinkXSDPatternHooks();
    LinkXercesDateTimeHooks();
    LinkXercesContentModelHooks();
    LinkXercesValueHooks();
}

LXercesValidator::~LXercesValidator() {
    ReleaseParsers();
}

void LXercesValidator::CreatePool() {
    m_pool = std::make_unique<LXercesGrammarPool>(m_memory.get(), m_catalog);
    SchemaGrammar* placeholder = m_pool->createSchemaGrammar();
    placeholder->setTargetNamespace(kPlaceholderNamespace);
    XMLSchemaDescription* description = m_pool->createSchemaDescription(kPlaceholderNamespace);
    placeholder->setGrammarDescription(description);
    if (!m_pool->cacheGrammar(placeholder))
        delete placeholder;
}

bool LXercesValidator::Init(LXMLCatalog* catalog, LDocumentLoader* loader, bool forceGrammarPool) {
    m_loader = loader;
    m_catalog = catalog;
    m_forceGrammarPool = forceGrammarPool;
    m_resolver.SetLoader(loader);
    m_resolver.SetCatalog(catalog);
    try {
        if (!m_pool && ((catalog && catalog->HasUserEntries()) || forceGrammarPool))
            CreatePool();
        m_domImplementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
        if (!m_domParser)
            m_domParser = std::make_unique<LGuardedDOMParser>(nullptr, m_memory.get(), m_pool.get());
        if (!m_saxParser)
            m_saxParser = std::make_unique<LGuardedSAXParser>(nullptr, m_memory.get(), m_pool.get());
        ApplyParserSettings();
        // Always installed: besides the loader and the catalog it maps the validator's own
        // location tokens back to paths.
        m_domParser->setXMLEntityResolver(&m_resolver);
        m_saxParser->setXMLEntityResolver(&m_resolver);
        LXercesPlatform::ConfigureForOutsideInput(*m_domParser);
        m_saxParser->setSecurityManager(LXercesPlatform::GetSecurityManager());
    } catch (...) {
        return false;
    }
    m_needsRebuild = false;
    return m_domImplementation && m_domParser && m_saxParser;
}

void LXercesValidator::ApplyParserSettings() {
    if (m_domParser) {
        m_domParser->setDoNamespaces(true);
        m_domParser->setDoSchema(true);
        m_domParser->setValidationScheme(XercesDOMParser::Val_Always);
        m_domParser->setValidationSchemaFullChecking(true);
    }
    if (m_saxParser) {
        m_saxParser->setDoNamespaces(true);
        m_saxParser->setDoSchema(true);
        m_saxParser->setValidationScheme(SAXParser::Val_Always);
        m_saxParser->setValidationSchemaFullChecking(true);
    }
}

void LXercesValidator::ReleaseParsers() {
    if (m_domParser) {
        try {
            m_domParser->resetDocumentPool();
        } catch (...) {
        }
    }
    m_domParser.reset();
    m_saxParser.reset();
    m_sharedParser.reset();
    m_sharedEntry.reset();
    m_wellFormedParser.reset();
    m_pool.reset();
}

void LXercesValidator::ClearGrammarCache() {
    try {
        if (m_saxParser)
            m_saxParser->resetCachedGrammarPool();
        if (m_domParser)
            m_domParser->resetCachedGrammarPool();
        if (m_pool)
            m_pool->clear();
    } catch (...) {
    }
}

XMLStringPool* LXercesValidator::GetURIStringPool() {
    return m_pool ? m_pool->getURIStringPool() : nullptr;
}

XSModel* LXercesValidator::GetXSModel() {
    if (!m_pool)
        return nullptr;
    bool changed = false;
    return m_pool->getXSModel(changed);
}

Grammar* LXercesValidator::RetrieveCachedGrammar(std::u16string_view namespaceURI) {
    if (!m_pool)
        return nullptr;
    URIGrammarDescription description{std::u16string(namespaceURI)};
    return m_pool->retrieveGrammar(&description);
}

std::u16string LXercesValidator::LocationToken(const std::u16string& path) {
    if (path.find_first_of(u" \t\r\n%") == std::u16string::npos)
        return path;
    std::u16string token;
    for (char16_t c : path) {
        switch (c) {
        case u' ':
            token += u"%20";
            break;
        case u'\t':
            token += u"%09";
            break;
        case u'\r':
            token += u"%0D";
            break;
        case u'\n':
            token += u"%0A";
            break;
        case u'%':
            token += u"%25";
            break;
        default:
            token += c;
            break;
        }
    }
    m_resolver.AddPathAlias(token, path);
    return token;
}

std::u16string LXercesValidator::CatalogSchemaLocations(const LXMLInfo& info) {
    std::u16string list;
    if (!m_catalog)
        return list;
    std::vector<std::u16string> seen;
    for (const auto& ns : info.m_namespaceURIs) {
        if (ns.empty() || std::find(seen.begin(), seen.end(), ns) != seen.end())
            continue;
        seen.push_back(ns);
        std::u16string location;
        if (!m_catalog->FindSchemaLocation(ns.c_str(), location) || location.empty())
            continue;
        if (!list.empty())
            list += u' ';
        list += ns + u' ' + LocationToken(location);
    }
    return list;
}

namespace {

bool IsPatternLimitText(const std::u16string& text) {
    // A number not compared whole, a content model not built.
    const std::u16string_view whole = u": the document is not checked";
    return text.rfind(LPatternMatchGuard::kMessagePrefix, 0) == 0 ||
           (text.size() > whole.size() &&
            std::u16string_view(text).substr(text.size() - whole.size()) == whole);
}

// A schema refused by the content-model bound or for a number it holds past what the library
// reads says nothing of the document: it was not checked, which the results say in place of a
// verdict (the refusal stays their record). So does a value whose match against a pattern facet
// was given up.
void MarkRefusedSchemaNotChecked(LXercesValidateResults& results) {
    for (std::uint32_t i = 0; i < results.GetCount(); ++i) {
        LValidateResultRef record = results.GetResult(i);
        if (!record || (record->m_description != kContentModelTooLargeText &&
                        record->m_description != kContentModelFarTooLargeText &&
                        !IsNumberTooLargeText(record->m_description) &&
                        !IsDerivationTooDeepText(record->m_description) &&
                        !IsComplexDerivationTooDeepText(record->m_description) &&
                        !IsPatternLimitText(record->m_description)))
            continue;
        const std::u16string& file = record->m_file.empty() ? results.m_path : record->m_file;
        results.m_done = false;
        results.m_generalMessage = FormatXercesMessage(
            u"Not checked: %s (%s, line %s, column %s)",
            {record->m_description, file, DecimalText(static_cast<long long>(record->m_line)),
             DecimalText(static_cast<long long>(record->m_column))});
        return;
    }
}

bool HasPatternLimitRecord(const LXercesValidateResults& results) {
    for (std::uint32_t i = 0; i < results.GetCount(); ++i)
        if (LValidateResultRef record = results.GetResult(i);
            record && IsPatternLimitText(record->m_description))
            return true;
    return false;
}

} // namespace

std::unique_ptr<LValidateResults> LXercesValidator::Validate(LValidateItem& item) {
    return ValidateXerces(item);
}

std::unique_ptr<LXercesValidateResults> LXercesValidator::ValidateFile(std::u16string_view path,
                                                                       std::int32_t resultLimit,
                                                                       std::u16string_view externalSchema) {
    LValidateItem item;
    item.m_path = path;
    item.m_resultLimit = resultLimit;
    item.m_externalSchema = externalSchema;
    return ValidateXerces(item);
}

std::unique_ptr<LXercesValidateResults> LXercesValidator::CheckWellFormedFile(std::u16string_view path,
                                                                              std::int32_t resultLimit) {
    LValidateItem item;
    item.m_path = path;
    item.m_resultLimit = resultLimit;
    return CheckWellFormed(item);
}

std::unique_ptr<LXercesValidateResults> LXercesValidator::ValidateXerces(LValidateItem& item) {
    if (m_needsRebuild) {
        ReleaseParsers();
        Init(m_catalog, m_loader, m_forceGrammarPool);
    }
    if (!m_domImplementation || (m_saxMode ? !m_saxParser : !m_domParser))
        return nullptr;
    auto results = std::make_unique<LXercesValidateResults>();
    results->m_path = item.m_path;
    results->GetSAXErrorHandler().SetLimit(item.m_resultLimit);
    if (RefuseWithoutHooks(*results))
        return results;

    // A small file is read once, for both the scans and the validation.
    m_documentSystemId.clear();
    if (!m_textSource && LFileInputSource::ReadSmallFile(item.m_path, kReadAheadBytes, m_documentBytes)) {
        m_documentSystemId = LFileInputSource(item.m_path).getSystemId();
        m_documentPath = item.m_path;
    }
    struct ForgetDocument {
        LXercesValidator& validator;
        ~ForgetDocument() {
            validator.m_documentSystemId.clear();
            validator.m_documentBytes.clear();
            if (validator.m_documentBytes.capacity() > kKeptBytes)
                std::string().swap(validator.m_documentBytes);
        }
    } forget{*this};
    LXMLInfo info;
    // The root start tag tells whether the document references a schema; only a document without
    // any reference (validated against the catalog by the namespaces it declares anywhere) needs
    // the full scan, which would otherwise read a large document twice.
    auto scan = [&](bool rootOnly) {
        if (m_documentSystemId.empty())
            return m_scanner.Scan(m_textSource, item.m_path, info, nullptr, rootOnly);
        try {
            if (rootOnly && ScanXMLRootQuickly(m_documentBytes, info))
                return true;
        } catch (const std::bad_alloc&) {
        }
        const std::unique_ptr<InputSource> source = DocumentSource(item);
        return m_scanner.ScanSource(item.m_path, source.get(), info, nullptr, rootOnly);
    };
    bool scanned = scan(true);
    if (!scanned || (!info.HasSchemaReference() && item.m_externalSchema.empty() && !IsSchemaFile(item)))
        scanned = scan(false);
    if (scanned)
        results->m_hasSchemaReference = info.HasSchemaReference();
    const bool skipDTD = !(scanned && info.m_hasDOCTYPE);
    m_saxParser->setSkipDTDValidation(skipDTD);
    m_domParser->setSkipDTDValidation(skipDTD);

    results->m_isSchemaFile = IsSchemaFile(item);
    const bool usesExternalSchema = !item.m_externalSchema.empty();
    if (usesExternalSchema) {
        results->m_usesExternalSchema = true;
        results->m_externalSchemaPath = item.m_externalSchema;
    }

    if (results->m_isSchemaFile) {
        CheckSchemaFile(item, results.get());
    } else {
        // A document that could not be scanned is parsed all the same, so its own errors show
        // (a broken or hostile document is not merely one without a reference).
        if (scanned && !results->m_hasSchemaReference && !usesExternalSchema) {
            const bool catalogSupport = (m_catalog && m_catalog->HasUserEntries()) || m_useCachedGrammars;
            auto information = [&results](const char16_t* text) {
                auto record = std::make_unique<LXercesValidateResult>();
                record->m_type = kResultMessage;
                record->SetDescription(text);
                results->AddResult(std::move(record));
            };
            if (!catalogSupport) {
                information(
                    u"No schema reference found in XML file and no external schema is set. You can also add "
                    u"schema files to the XML catalog to validate files without a schema/DTD reference.");
                return results;
            }
            const std::size_t declarations = info.m_namespaceURIs.size();
            if (declarations == 0 || (declarations == 1 && info.m_usesSchemaInstanceNamespace)) {
                information(u"Unable to validate file. No schema/DTD reference and no usage of namespaces "
                            u"found in XML "
                            u"instance to validate against the XML catalog.");
                return results;
            }
            information(
                u"No schema reference found in XML file. Schema files from the XML catalog are available for "
                u"validation.");
        }
        if (m_saxMode)
            ValidateSAX(item, *results, info, scanned);
        else
            ValidateDOM(item, *results);
    }
    MarkRefusedSchemaNotChecked(*results);
    results->m_valid = results->m_done && results->GetErrorCount() == 0;
    return results;
}

std::unique_ptr<InputSource> LXercesValidator::DocumentSource(const LValidateItem& item) const {
    if (!m_documentSystemId.empty() && m_documentPath == item.m_path)
        return LFileInputSource::ForBytes(m_documentSystemId, m_documentBytes);
    return LFileInputSource::ForDocument(item.m_path);
}

void LXercesValidator::ReportResourceFailure(LXercesValidateResults& results, const std::u16string& path,
                                             LPatternMatchGuard::Trip trip,
                                             const std::u16string& trippedText) {
    results.m_done = false;
    if (trip == LPatternMatchGuard::Trip::Stopped ||
        (trip == LPatternMatchGuard::Trip::None && m_memory->Stopped())) {
        results.m_generalMessage = StoppedMessage(path);
        return;
    }
    if (trip == LPatternMatchGuard::Trip::Steps) {
        // The match given up is the check's record (at the value, when the parse could say where):
        // the results say "not checked" with it (MarkRefusedSchemaNotChecked).
        if (!HasPatternLimitRecord(results)) {
            auto record = std::make_unique<LXercesValidateResult>();
            record->m_type = kResultError;
            record->SetDescription(trippedText);
            results.AddResult(std::move(record));
        }
        return;
    }
    if (m_memory->StackExceeded()) {
        const std::u16string text = StackLimitText(LPatternMatchGuard::UsableStack());
        results.m_generalMessage = u"Not checked: " + text + u" (" + path + u")";
        auto record = std::make_unique<LXercesValidateResult>();
        record->m_type = kResultError;
        record->SetDescription(text);
        results.AddResult(std::move(record));
        return;
    }
    const bool timedOut = m_memory->TimedOut() || trip == LPatternMatchGuard::Trip::TimedOut;
    results.m_generalMessage =
        timedOut ? FormatXercesMessage(u"Error during parsing: %s\nThe time-out was reached.\n", {path})
                 : FormatXercesMessage(u"Error during parsing: %s\nXerces Memory Exception message "
                                       u"is:\n %s\n",
                                       {path, u"OutOfMemory"});
    auto record = std::make_unique<LXercesValidateResult>();
    record->m_type = kResultError;
    if (timedOut)
        record->SetDescription(u"Validation stopped: the time-out was reached.");
    else
        record->SetDescription(FormatXercesMessage(
            u"Validation stopped: the document or its schemas need more than %s MB of memory.",
            {DecimalText(static_cast<long long>(m_memory->GetBudget() / (1024 * 1024)))}));
    results.AddResult(std::move(record));
}

void LXercesValidator::ValidateDOM(LValidateItem& item, LXercesValidateResults& results) {
    // This path applies no external schema, but one given that cannot be read is reported as on
    // the SAX path: the parse would only say that no grammar was found.
    if (!item.m_externalSchema.empty()) {
        const std::u16string schemaPath = qv::AbsolutePath(item.m_externalSchema);
        if (const std::u16string reason = UnreadableFileReason(schemaPath, nullptr); !reason.empty()) {
            results.m_done = false;
            results.m_generalMessage =
                u"Unable to read the schema file " + schemaPath + u"\nReason: " + reason;
            return;
        }
    }
    const bool useCached = m_catalog && m_catalog->HasUserEntries() && item.m_useCachedGrammars;
    m_domParser->useCachedGrammarInParse(useCached);
    m_domParser->setErrorHandler(&results.GetSAXErrorHandler());
    FullCheckingScope fullChecking(m_resolver, *m_domParser);
    PatternFacetsScope patternFacets(m_resolver, *m_domParser);
    const ParseEnd end = RunGuarded(
        kDOMValidationTexts, item, results, true,
        [&] {
            m_domParser->resetDocumentPool();
            if (m_textSource) {
                m_textSource->SetSystemIdText(item.m_path);
                LXercesValidationInputSource source(*m_textSource, item.m_path);
                m_domParser->parse(source);
            } else {
                m_domParser->parse(*DocumentSource(item));
            }
            results.m_done = true;
        },
        m_domParser.get(), m_domParser->GetLocator());
    if (end == ParseEnd::OutOfResources)
        return;
    m_domParser->setErrorHandler(nullptr);
    if (!item.m_useCachedGrammars) {
        try {
            m_domParser->resetCachedGrammarPool();
        } catch (...) {
        }
    }
}

void LXercesValidator::ValidateSAX(LValidateItem& item, LXercesValidateResults& results, const LXMLInfo& info,
                                   bool scanned) {
    const bool useCached =
        (m_catalog && m_catalog->HasUserEntries() && item.m_useCachedGrammars) || m_useCachedGrammars;

    // The schema settings of this validation; they never outlive it.
    std::u16string externalLocations;
    std::u16string externalNoNamespaceLocation;
    if (!item.m_externalSchema.empty()) {
        // A relative schema path is the caller's (relative to the working folder); the parser
        // would read it relative to the document.
        const std::u16string schemaPath = qv::AbsolutePath(item.m_externalSchema);
        // The caller asked for this schema: without it the parser would quietly fall back on
        // the document's own references and call the document valid.
        LFileStamp stamp;
        if (const std::u16string reason = UnreadableFileReason(schemaPath, &stamp); !reason.empty()) {
            results.m_done = false;
            results.m_generalMessage =
                u"Unable to read the schema file " + schemaPath + u"\nReason: " + reason;
            return;
        }
        // Every document of a run names the same schema: its root is read again only when the
        // file changed.
        ExternalSchemaRoot& schema = m_externalSchemaRoot;
        if (stamp.m_inode == 0 || schema.path != schemaPath || schema.stamp != stamp) {
            schema.path.clear();
            schema.scanned = m_scanner.Scan(nullptr, schemaPath, schema.info, nullptr, true);
            if (stamp.m_inode != 0) {
                schema.path = schemaPath;
                schema.stamp = stamp;
            }
        }
        const bool schemaScanned = schema.scanned;
        const std::u16string& targetNamespace = schema.info.m_targetNamespace;
        if (schemaScanned && !targetNamespace.empty() && !info.m_noNamespaceSchemaLocationNames.empty()) {
            results.m_done = false;
            results.m_generalMessage = u"Unable to validate XML instance file against this schema.\nReason: "
                                       u"The schema defines a target "
                                       u"namespace and the XML instance uses the noNamespaceSchemaLocation "
                                       u"attribute to reference a schema.";
            return;
        }
        const std::u16string token = LocationToken(schemaPath);
        if (info.m_schemaLocationNames.empty() && targetNamespace.empty()) {
            externalNoNamespaceLocation = token;
        } else {
            std::u16string ns = targetNamespace;
            if (ns.empty() && !info.m_schemaLocationValues.empty()) {
                const std::u16string& first = info.m_schemaLocationValues.front();
                const std::size_t blank = first.find(u' ');
                ns = blank == std::u16string::npos ? std::u16string() : first.substr(0, blank);
            }
            externalLocations = ns + u' ' + token;
        }
    } else if (!results.m_hasSchemaReference && scanned) {
        externalLocations = CatalogSchemaLocations(info);
    }

    LGuardedSAXParser* chosen = m_saxParser.get();
    bool shared = false;
    if (m_grammarCache && !useCached && !m_textSource && !m_loader && scanned && !info.m_hasDOCTYPE &&
        item.m_timeout <= 0) {
        if (LGuardedSAXParser* sharing = SharedGrammarParser(
                item, info, results.m_hasSchemaReference, externalLocations, externalNoNamespaceLocation)) {
            chosen = sharing;
            shared = true;
        }
    }
    LGuardedSAXParser& parser = *chosen;
    FullCheckingScope fullChecking(m_resolver, parser);
    PatternFacetsScope patternFacets(m_resolver, parser);
    if (shared) {
        // The shared grammars serve the document's schemas; a schema it names further down is
        // compiled for this parse alone.
        parser.useCachedGrammarInParse(true);
        parser.cacheGrammarFromParse(false);
        parser.setSkipDTDValidation(true);
    } else {
        parser.useCachedGrammarInParse(useCached);
        parser.cacheGrammarFromParse(useCached && m_pool);
    }
    parser.setErrorHandler(&results.GetSAXErrorHandler());
    if (!externalLocations.empty())
        parser.setExternalSchemaLocation(externalLocations.c_str());
    if (!externalNoNamespaceLocation.empty())
        parser.setExternalNoNamespaceSchemaLocation(externalNoNamespaceLocation.c_str());

    const ParseEnd end = RunGuarded(
        kSAXValidationTexts, item, results, true,
        [&] {
            std::unique_ptr<InputSource> source;
            if (m_textSource)
                source = std::make_unique<LXercesValidationInputSource>(*m_textSource, item.m_path);
            else
                source = DocumentSource(item);
            if (item.m_timeout <= 0 && !item.m_stop) {
                parser.parse(*source);
                results.m_done = true;
                return;
            }
            // Piece by piece, so that a long document stops at its time-out or when asked to.
            XMLPScanToken token;
            bool more = parser.parseFirst(*source, token);
            std::uint32_t pieces = 0;
            while (more) {
                if (StopRequested(item)) {
                    parser.parseReset(token);
                    results.m_generalMessage = StoppedMessage(item.m_path);
                    break;
                }
                if (item.m_timeout > 0 && ++pieces % 1024 == 0 && m_memory->PastDeadline()) {
                    parser.parseReset(token);
                    results.m_generalMessage =
                        FormatXercesMessage(u"Error during parsing: %s\nThe time-out of %s ms was reached.\n",
                                            {item.m_path, DecimalText(item.m_timeout)});
                    break;
                }
                more = parser.parseNext(token);
            }
            results.m_done = results.m_generalMessage.empty();
        },
        &parser, parser.GetScanner().getLocator());
    if (end == ParseEnd::OutOfResources) {
        m_resolver.ClearPathAliases();
        return;
    }
    // An external schema never sticks to the next, unrelated validation.
    parser.setExternalSchemaLocation(static_cast<const XMLCh*>(nullptr));
    parser.setExternalNoNamespaceSchemaLocation(static_cast<const XMLCh*>(nullptr));
    m_resolver.ClearPathAliases();
    parser.setErrorHandler(nullptr);
    if (!item.m_useCachedGrammars && !shared) {
        try {
            parser.resetCachedGrammarPool();
        } catch (...) {
        }
    }
}

namespace {

// XML whitespace-separated tokens of a schema-location list.
std::vector<std::u16string> LocationTokens(std::u16string_view list) {
    std::vector<std::u16string> tokens;
    std::size_t at = 0;
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (at < list.size()) {
        while (at < list.size() && blank(list[at]))
            ++at;
        const std::size_t start = at;
        while (at < list.size() && !blank(list[at]))
            ++at;
        if (at > start)
            tokens.emplace_back(list.substr(start, at - start));
    }
    return tokens;
}

// The namespaces of a list of namespace and location pairs; false when it is no list of pairs.
bool PairNamespaces(std::u16string_view list, std::vector<std::u16string>& namespaces) {
    const std::vector<std::u16string> tokens = LocationTokens(list);
    if (tokens.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < tokens.size(); i += 2)
        namespaces.push_back(tokens[i]);
    return true;
}

} // namespace

LGuardedSAXParser* LXercesValidator::SharedGrammarParser(const LValidateItem& item, const LXMLInfo& info,
                                                         bool rootReferences,
                                                         const std::u16string& externalLocations,
                                                         const std::u16string& externalNoNamespaceLocation) {
    // The root element's own hints, as the parser will read them. Both kinds at once would make
    // their order matter (an import of the no-namespace schema from a namespace's schema).
    std::u16string rootLocations, rootNoNamespaceLocation;
    if (rootReferences) {
        if (info.m_schemaLocationValues.size() > 1 || info.m_noNamespaceSchemaLocationValues.size() > 1)
            return nullptr;
        if (!info.m_schemaLocationValues.empty())
            rootLocations = info.m_schemaLocationValues.front();
        if (!info.m_noNamespaceSchemaLocationValues.empty())
            rootNoNamespaceLocation = info.m_noNamespaceSchemaLocationValues.front();
        if (!rootLocations.empty() && !rootNoNamespaceLocation.empty())
            return nullptr;
    }
    std::vector<std::u16string> namespaces;
    if (!PairNamespaces(externalLocations, namespaces) || !PairNamespaces(rootLocations, namespaces))
        return nullptr;
    if (!externalNoNamespaceLocation.empty() || !rootNoNamespaceLocation.empty())
        namespaces.emplace_back();
    if (namespaces.empty())
        return nullptr;

    // Relative locations are read from the document's folder.
    std::u16string folder;
    SplitPath(item.m_path, folder);
    std::u16string key = folder;
    const std::u16string* parts[] = {&externalLocations, &externalNoNamespaceLocation, &rootLocations,
                                     &rootNoNamespaceLocation};
    for (const std::u16string* part : parts) {
        key += u'\0';
        key += *part;
    }

    std::shared_ptr<const LXercesGrammarCache::Entry> entry =
        m_grammarCache->Get(key, [&](XMLGrammarPool& pool, MemoryManager& memory) {
            if (!CompileForSharing(pool, memory, item.m_path, externalLocations, externalNoNamespaceLocation,
                                   rootLocations, rootNoNamespaceLocation, namespaces))
                return false;
            // Once the pool is locked, a namespace its string pool does not hold is looked up
            // under a lock that every thread shares; the documents of a run mostly declare the
            // namespaces of the first.
            XMLStringPool* uris = pool.getURIStringPool();
            for (const std::u16string& ns : info.m_namespaceURIs)
                uris->addOrFind(ns.c_str());
            return true;
        });
    if (!entry)
        return nullptr;
    if (m_sharedEntry != entry) {
        m_sharedParser.reset();
        m_sharedEntry.reset();
        try {
            auto parser = std::make_unique<LGuardedSAXParser>(nullptr, m_memory.get(), &entry->GetPool());
            parser->setDoNamespaces(true);
            parser->setDoSchema(true);
            parser->setValidationScheme(SAXParser::Val_Always);
            parser->setValidationSchemaFullChecking(true);
            parser->setXMLEntityResolver(&m_resolver);
            parser->setSecurityManager(LXercesPlatform::GetSecurityManager());
            m_sharedParser = std::move(parser);
            m_sharedEntry = std::move(entry);
        } catch (...) {
            return nullptr;
        }
    }
    return m_sharedParser.get();
}

bool LXercesValidator::CompileForSharing(XMLGrammarPool& pool, MemoryManager& memory,
                                         const std::u16string& path, const std::u16string& externalLocations,
                                         const std::u16string& externalNoNamespaceLocation,
                                         const std::u16string& rootLocations,
                                         const std::u16string& rootNoNamespaceLocation,
                                         const std::vector<std::u16string>& namespaces) {
    // A stand-in for the document: its root element carries the same hints, and it sits where
    // the document sits, so that the parser loads the very schemas it would load for the
    // document, the same way, and caches them.
    std::u16string probe = u"<?xml version=\"1.0\"?><quorvin-schema-probe "
                           u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    if (!rootLocations.empty()) {
        probe += u" xsi:schemaLocation=\"";
        AppendEscapedXML(probe, rootLocations, LXMLEscape::TokenAttribute);
        probe += u'"';
    }
    if (!rootNoNamespaceLocation.empty()) {
        probe += u" xsi:noNamespaceSchemaLocation=\"";
        AppendEscapedXML(probe, rootNoNamespaceLocation, LXMLEscape::TokenAttribute);
        probe += u'"';
    }
    probe += u"/>";
    const std::string bytes = qv::Utf16ToUtf8(probe);

    LXercesValidateResults records;
    records.m_path = path;
    try {
        // The schema documents get the same look before the library reads them as a document's
        // own do: a refusal there leaves the grammars unshared, and the document reports it.
        ResolverHandlerScope resolverHandler(m_resolver, records.GetSAXErrorHandler());
        // The content models' steps count over the compilation as over a check.
        LPatternMatchGuard::Scope steps(nullptr, nullptr);
        LGuardedSAXParser parser(nullptr, &memory, &pool);
        parser.setDoNamespaces(true);
        parser.setDoSchema(true);
        parser.setValidationScheme(SAXParser::Val_Always);
        parser.setValidationSchemaFullChecking(true);
        parser.setXMLEntityResolver(&m_resolver);
        parser.setSecurityManager(LXercesPlatform::GetSecurityManager());
        parser.useCachedGrammarInParse(true);
        parser.cacheGrammarFromParse(true);
        parser.setSkipDTDValidation(true);
        parser.setErrorHandler(&records.GetSAXErrorHandler());
        if (!externalLocations.empty())
            parser.setExternalSchemaLocation(externalLocations.c_str());
        if (!externalNoNamespaceLocation.empty())
            parser.setExternalNoNamespaceSchemaLocation(externalNoNamespaceLocation.c_str());
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), path.c_str());
        parser.parse(source);
        if (GrammarResolver* grammars = parser.GetGrammarResolver())
            BoundPatternFacets(*grammars);
    } catch (...) {
        return false;
    }
    // Whatever a schema document said would go missing from the documents served by the shared
    // grammars. What the stand-in itself got (its root element is declared nowhere) is its own.
    for (std::uint32_t i = 0; i < records.GetCount(); ++i)
        if (!records.GetResult(i)->m_file.empty())
            return false;
    // A hint that found no grammar of its namespace (a missing file, another target namespace):
    // the document reports that itself.
    for (const std::u16string& ns : namespaces) {
        URIGrammarDescription description{ns};
        Grammar* grammar = pool.retrieveGrammar(&description);
        if (!grammar || grammar->getGrammarType() != Grammar::SchemaGrammarType)
            return false;
    }
    // A schema that a hint loaded for another namespace than its own is reported at the document
    // (even when another hint brought the namespace named): it shows as a grammar loaded by a
    // hint whose namespace no hint names. Grammars of imports are the schemas' own business.
    RefHashTableOfEnumerator<Grammar> grammars = pool.getGrammarEnumerator();
    while (grammars.hasMoreElements()) {
        Grammar& grammar = grammars.nextElement();
        const auto* description = dynamic_cast<const XMLSchemaDescription*>(grammar.getGrammarDescription());
        if (!description || description->getContextType() != XMLSchemaDescription::CONTEXT_PREPARSE)
            continue;
        const XMLCh* ns = description->getTargetNamespace();
        if (std::find(namespaces.begin(), namespaces.end(), std::u16string(ns ? ns : u"")) ==
            namespaces.end())
            return false;
    }
    return true;
}

std::unique_ptr<LXercesValidateResults> LXercesValidator::CheckWellFormed(LValidateItem& item) {
    return CheckWellFormedOf(item, nullptr);
}

std::unique_ptr<LXercesValidateResults> LXercesValidator::CheckWellFormedBytes(LValidateItem& item,
                                                                               const std::string& bytes) {
    return CheckWellFormedOf(item, &bytes);
}

std::unique_ptr<LXercesValidateResults> LXercesValidator::CheckWellFormedOf(LValidateItem& item,
                                                                            const std::string* bytes) {
    if (!m_domImplementation)
        return nullptr;
    auto results = std::make_unique<LXercesValidateResults>();
    results->m_path = item.m_path;
    results->m_kind = LResultsKind::WellFormed;
    if (RefuseWithoutHooks(*results))
        return results;
    // A SAX1 parser with the settings of a non-validating SAX2 reader: it hears of every start
    // tag (the nesting limit) at no cost beyond that, and tells where the parse is. It is the
    // check's own, kept for the next check (every parse starts afresh, and setting up a parser
    // costs more than checking a small file); a failure leaves the validator's parsers as they were.
    if (!m_wellFormedParser) {
        try {
            m_wellFormedParser = std::make_unique<LGuardedSAXParser>(nullptr, m_memory.get());
        } catch (...) {
        }
    }
    if (!m_wellFormedParser)
        return results;
    SAXParser& reader = *m_wellFormedParser;
    results->GetSAXErrorHandler().SetLimit(item.m_resultLimit);
    const ParseEnd end = RunGuarded(kWellFormedTexts, item, *results, false, [&] {
        reader.setValidationScheme(SAXParser::Val_Never);
        reader.setDoNamespaces(true);
        reader.setDoSchema(false);
        reader.setLoadSchema(false);
        reader.setLoadExternalDTD(false);
        reader.setExitOnFirstFatalError(false);
        reader.setErrorHandler(&results->GetSAXErrorHandler());
        reader.setSecurityManager(LXercesPlatform::GetSecurityManager());
        std::unique_ptr<InputSource> source;
        if (bytes)
            source = LFileInputSource::ForBytes(item.m_path, *bytes);
        else if (m_textSource)
            source = std::make_unique<LXercesValidationInputSource>(*m_textSource, item.m_path);
        else
            source = LFileInputSource::ForDocument(item.m_path);
        if (!item.m_stop) {
            reader.parse(*source);
            results->m_done = true;
            return;
        }
        XMLPScanToken token;
        for (bool more = reader.parseFirst(*source, token); more; more = reader.parseNext(token)) {
            if (StopRequested(item)) {
                reader.parseReset(token);
                results->m_generalMessage = StoppedMessage(item.m_path);
                return;
            }
        }
        results->m_done = true;
    });
    // The library leaves a parser that ran out of memory in an undefined state.
    if (end == ParseEnd::OutOfResources)
        m_wellFormedParser.reset();
    else
        reader.setErrorHandler(nullptr);
    // Well-formed: no error and no fatal error. Warnings (a second declaration of an attribute)
    // stay in the records but decide nothing.
    results->m_wellFormed = results->m_done && results->GetErrorCount() == 0;
    return results;
}

Grammar* LXercesValidator::LoadGrammar(LValidateItem& item, LXercesValidateResults* results,
                                       bool useOwnParser) {
    if (!results || RefuseWithoutHooks(*results))
        return nullptr;
    std::unique_ptr<LGuardedSAXParser> fresh;
    LGuardedSAXParser* parser = m_saxParser.get();
    if (!useOwnParser || !parser) {
        if (useOwnParser)
            return nullptr;
        try {
            fresh = std::make_unique<LGuardedSAXParser>(nullptr, m_memory.get());
        } catch (...) {
            return nullptr;
        }
        parser = fresh.get();
    }
    Grammar* grammar = nullptr;
    const ParseEnd end = RunGuarded(kSAXValidationTexts, item, *results, !fresh, [&] {
        parser->setDoNamespaces(true);
        parser->setDoSchema(true);
        parser->setValidationScheme(SAXParser::Val_Always);
        parser->setValidationSchemaFullChecking(true);
        parser->setErrorHandler(&results->GetSAXErrorHandler());
        parser->setXMLEntityResolver(&m_resolver);
        parser->setSecurityManager(LXercesPlatform::GetSecurityManager());
        const Grammar::GrammarType type =
            HasFileExtension(item.m_path, u"dtd") ? Grammar::DTDGrammarType : Grammar::SchemaGrammarType;
        std::unique_ptr<InputSource> file;
        std::unique_ptr<LXercesValidationInputSource> text;
        if (m_textSource)
            text = std::make_unique<LXercesValidationInputSource>(*m_textSource, item.m_path);
        else
            file = LFileInputSource::ForDocument(item.m_path);
        const InputSource& source = text ? static_cast<const InputSource&>(*text) : *file;
        // The library reads a schema with a parser of its own, which knows no nesting limit, and
        // checks its content models in time growing with the cube of their size.
        FullCheckingScope fullChecking(m_resolver, *parser);
        if (type == Grammar::SchemaGrammarType) {
            LSchemaDocumentCheck check = CheckSchemaDocument(source, &m_resolver.Derivations());
            if (check.refusal)
                results->GetSAXErrorHandler().EndWith(*check.refusal);
            if (check.largeModel)
                parser->setValidationSchemaFullChecking(false);
        }
        grammar = parser->loadGrammar(source, type, useOwnParser);
        // A fresh parser's grammar goes with it, unused.
        if (GrammarResolver* grammars = parser->GetGrammarResolver(); grammars && !fresh)
            BoundPatternFacets(*grammars);
        results->m_done = true;
    });
    if (end == ParseEnd::OutOfResources)
        return nullptr;
    if (parser == m_saxParser.get())
        parser->setErrorHandler(nullptr);
    if (fresh)
        return nullptr;
    return grammar;
}
