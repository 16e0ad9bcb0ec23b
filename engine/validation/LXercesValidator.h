// The XML validator and well-formedness checker on Xerces-C: validates against the document's
// DTD or schemas, an external schema, or the schemas of the XML catalog by namespace; compiles
// schema and DTD files; checks well-formedness. Every outcome is a new results object.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "engine/util/LFileStamp.h"
#include "engine/validation/LBudgetMemoryManager.h"
#include "engine/validation/LPatternMatchGuard.h"
#include "engine/validation/LValidatorBase.h"
#include "engine/validation/LXercesGrammarCache.h"
#include "engine/validation/LXercesGrammarPool.h"
#include "engine/validation/LXercesValidateResults.h"
#include "engine/validation/LXercesXMLEntityResolver.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"

class LGuardedDOMParser;
class LGuardedSAXParser;
class LStringInputSource;
struct LXercesFailureTexts;

// The general message of a check stopped before the end of the document.
std::u16string StoppedMessage(const std::u16string& path);
// Why a check ended past the stack's bound (LBudgetMemoryManager::StackExceeded), with what the
// thread's stack holds above it.
std::u16string StackLimitText(std::size_t usableStack);

class LXercesValidator : public LValidatorBase {
public:
    // The namespace of the empty grammar that keeps the pool from starting empty.
    static constexpr const char16_t* kPlaceholderNamespace = u"http://quorvin.invalid/placeholderSchema";

    // textSource (not owned, may be null): the document's text in place of the file.
    explicit LXercesValidator(LStringInputSource* textSource = nullptr);
    ~LXercesValidator() override;

    bool Init(LXMLCatalog* catalog, LDocumentLoader* loader, bool forceGrammarPool) override;
    void ApplyParserSettings() override;
    // Null when Init has not succeeded.
    std::unique_ptr<LValidateResults> Validate(LValidateItem& item) override;
    std::unique_ptr<LXercesValidateResults> ValidateXerces(LValidateItem& item);
    std::unique_ptr<LXercesValidateResults> CheckWellFormed(LValidateItem& item);
    // The same check of bytes as a file would hold them (their encoding found as a file's is);
    // item.m_path names them in the records.
    std::unique_ptr<LXercesValidateResults> CheckWellFormedBytes(LValidateItem& item,
                                                                 const std::string& bytes);

    // Shorthands for a file on disk.
    std::unique_ptr<LXercesValidateResults> ValidateFile(std::u16string_view path,
                                                         std::int32_t resultLimit = 0,
                                                         std::u16string_view externalSchema = {});
    std::unique_ptr<LXercesValidateResults> CheckWellFormedFile(std::u16string_view path,
                                                                std::int32_t resultLimit = 0);

    // The compiled grammar (owned by the pool, own parser) or null; errors become records.
    xercesc::Grammar* LoadGrammar(LValidateItem& item, LXercesValidateResults* results, bool useOwnParser);
    void CheckSchemaFile(LValidateItem& item, LXercesValidateResults* results) {
        LoadGrammar(item, results, false);
    }
    void ClearGrammarCache();

    void SetTextSource(LStringInputSource* source) { m_textSource = source; }
    void SetUseCachedGrammars(bool use) { m_useCachedGrammars = use; }
    void SetSAXMode(bool sax) { m_saxMode = sax; }
    // Compiled schemas shared with the validations of other validators (and threads), where a
    // document's schemas allow it; null (the default): every validation compiles its own. The
    // cache must outlive the validator.
    void SetGrammarCache(LXercesGrammarCache* cache) { m_grammarCache = cache; }
    // Live memory allowed to the parsers (schema compilation included).
    void SetMemoryBudget(std::size_t bytes) { m_memory->SetBudget(bytes); }

    xercesc::XMLStringPool* GetURIStringPool();
    xercesc::XSModel* GetXSModel();
    xercesc::Grammar* RetrieveCachedGrammar(std::u16string_view namespaceURI);

    void ReleaseParsers();

private:
    void CreatePool();
    // The well-formedness check over the source bytes gives (null: the text source, else the file).
    std::unique_ptr<LXercesValidateResults> CheckWellFormedOf(LValidateItem& item, const std::string* bytes);
    void ValidateDOM(LValidateItem& item, LXercesValidateResults& results);
    void ValidateSAX(LValidateItem& item, LXercesValidateResults& results, const LXMLInfo& info,
                     bool scanned);
    // Catalog schemas for the namespaces the document declares, as a schema-location list.
    std::u16string CatalogSchemaLocations(const LXMLInfo& info);
    // A parser over the shared grammars of the document's schema hints, or null when they cannot
    // be shared.
    LGuardedSAXParser* SharedGrammarParser(const LValidateItem& item, const LXMLInfo& info,
                                           bool rootReferences, const std::u16string& externalLocations,
                                           const std::u16string& externalNoNamespaceLocation);
    bool CompileForSharing(xercesc::XMLGrammarPool& pool, xercesc::MemoryManager& memory,
                           const std::u16string& path, const std::u16string& externalLocations,
                           const std::u16string& externalNoNamespaceLocation,
                           const std::u16string& rootLocations, const std::u16string& rootNoNamespaceLocation,
                           const std::vector<std::u16string>& namespaces);
    // A location that can stand in a blank-separated list; the resolver maps it back.
    std::u16string LocationToken(const std::u16string& path);
    // The source of the document being validated: its bytes when they were read ahead, else the
    // file (or the URL) itself.
    std::unique_ptr<xercesc::InputSource> DocumentSource(const LValidateItem& item) const;
    // After the library ran out of (budgeted) memory or time, or a pattern match was ended
    // (trip; trippedText: the record of the match given up): records it.
    void ReportResourceFailure(LXercesValidateResults& results, const std::u16string& path,
                               LPatternMatchGuard::Trip trip, const std::u16string& trippedText);

    enum class ParseEnd { Returned, Threw, OutOfResources };
    // Runs one parse under the item's time-out and stop, which end a pattern match too. A library
    // exception becomes the results' general message from the texts (done stays false); running
    // out of memory or time, or a pattern match given up, is recorded, and when the validator's
    // own parsers ran (ownParsers) they are rebuilt before the next use. reporter and locator: the
    // parser, which reports a pattern match given up at its place (may be null).
    template <typename Parse>
    ParseEnd RunGuarded(const LXercesFailureTexts& texts, const LValidateItem& item,
                        LXercesValidateResults& results, bool ownParsers, Parse&& parse,
                        xercesc::XMLErrorReporter* reporter = nullptr,
                        const xercesc::Locator* locator = nullptr);

    // Declared first: the parsers and the pool allocate from it and go before it.
    std::unique_ptr<LBudgetMemoryManager> m_memory;
    xercesc::DOMImplementation* m_domImplementation = nullptr;
    std::unique_ptr<LGuardedDOMParser> m_domParser;
    std::unique_ptr<LGuardedSAXParser> m_saxParser;
    bool m_saxMode = false;
    std::unique_ptr<LXercesGrammarPool> m_pool;
    bool m_useCachedGrammars = false;
    LStringInputSource* m_textSource;
    LXercesXMLEntityResolver m_resolver;
    // Reads the root start tag of each document (and of an external schema) before validating,
    // within the parsers' budget.
    LXMLInfoScanner m_scanner;
    // The root start tag of the external schema last read, while its file has this stamp.
    struct ExternalSchemaRoot {
        std::u16string path; // empty: nothing kept
        LFileStamp stamp;
        bool scanned = false;
        LXMLInfo info;
    };
    ExternalSchemaRoot m_externalSchemaRoot;
    // A small document is read once for its root scan and its validation (kept for the next).
    std::string m_documentBytes;
    std::u16string m_documentSystemId; // empty: the document is read from its file
    std::u16string m_documentPath;
    bool m_forceGrammarPool = false;
    bool m_needsRebuild = false;
    LXercesGrammarCache* m_grammarCache = nullptr;
    // The entry goes after the parser that reads its pool.
    std::shared_ptr<const LXercesGrammarCache::Entry> m_sharedEntry;
    std::unique_ptr<LGuardedSAXParser> m_sharedParser;
    std::unique_ptr<LGuardedSAXParser> m_wellFormedParser;
};
