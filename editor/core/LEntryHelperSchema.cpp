/*
 * Keeps the schema that the XML entry helpers look in for one document. Prepare resets the state
 * and then either switches to the built-in schemas or records the path of a schema to compile.
 * Compile builds a grammar that owns its validator and loader, and Adopt installs that grammar.
 * Reload and LoadSchema run these steps in one call. GetSource and Lookup then read from the
 * built-in validator or from the adopted grammar's validator.
 */
#include "editor/core/LEntryHelperSchema.h"

#include "editor/core/DocumentRules.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"

LEntryHelperGrammar::LEntryHelperGrammar() = default;
// The validator points to the loader: it goes first.
LEntryHelperGrammar::~LEntryHelperGrammar() {
    validator.reset();
}

LEntryHelperSchema::LEntryHelperSchema() = default;
LEntryHelperSchema::~LEntryHelperSchema() = default;

void LEntryHelperSchema::Clear() {
    m_grammar.reset();
    m_useBuiltInSchemas = false;
    m_schemaPath.clear();
}

std::u16string LEntryHelperSchema::Prepare(const LXMLInfo& info, LDocumentType type,
                                           const std::u16string& documentPath) {
    // Clearing first means a root that now names nothing drops any grammar left from an earlier
    // call.
    Clear();
    const std::u16string location =
        NamedSchemaLocation(info.m_schemaLocationValues, info.m_noNamespaceSchemaLocationValues);
    if (location.empty()) {
        // This is reached only when no location is named. Schema, XSLT and Schematron documents
        // fall back to the built-in schemas; any other document gets no source.
        m_useBuiltInSchemas =
            info.m_declaresXMLSchema || info.m_declaresXSLT || type == LDocumentType::Schematron;
        return {};
    }
    // The path is kept even before compiling, so GetSchemaPath reports it while the compile runs
    // or after it fails.
    m_schemaPath = AssignedSchemaPath(location, documentPath);
    return m_schemaPath;
}

void LEntryHelperSchema::Reload(const LXMLInfo& info, LDocumentType type, const std::u16string& documentPath,
                                LDocumentLoader* loader) {
    const std::u16string path = Prepare(info, type, documentPath);
    if (!path.empty())
        LoadSchema(path, loader);
}

bool LEntryHelperSchema::LoadSchema(const std::u16string& path, LDocumentLoader* loader) {
    // Clear empties m_schemaPath, so the path has to be set after it.
    Clear();
    m_schemaPath = path;
    // The caller keeps the loader.
    Adopt(Compile(path, std::shared_ptr<LDocumentLoader>(loader, [](LDocumentLoader*) {})));
    return m_grammar != nullptr;
}

std::unique_ptr<LEntryHelperGrammar> LEntryHelperSchema::Compile(const std::u16string& path,
                                                                 std::shared_ptr<LDocumentLoader> loader) {
    auto grammar = std::make_unique<LEntryHelperGrammar>();
    grammar->path = path;
    grammar->loader = std::move(loader);
    grammar->validator = std::make_unique<LXercesValidator>();
    // A failed Init or grammar load returns null, which Adopt stores as no grammar.
    if (!grammar->validator->Init(nullptr, grammar->loader.get(), true))
        return nullptr;
    grammar->validator->SetSAXMode(true);
    grammar->validator->SetUseCachedGrammars(true);
    LValidateItem item;
    item.m_path = path;
    LXercesValidateResults messages; // the load's messages are not shown
    grammar->hasGrammar = grammar->validator->LoadGrammar(item, &messages, true) != nullptr;
    if (!grammar->hasGrammar)
        return nullptr;
    LXMLInfo schemaInfo;
    // A failed scan leaves the target namespace empty, but the grammar is still returned.
    if (ScanXMLInfo(nullptr, path, schemaInfo, nullptr, true))
        grammar->targetNamespace = schemaInfo.m_targetNamespace;
    return grammar;
}

void LEntryHelperSchema::Adopt(std::unique_ptr<LEntryHelperGrammar> grammar) {
    m_grammar = std::move(grammar);
}

const std::u16string& LEntryHelperSchema::GetTargetNamespace() const {
    static const std::u16string none;
    return m_grammar ? m_grammar->targetNamespace : none;
}

LSchemaSource LEntryHelperSchema::GetSource(LXercesValidator* builtIn) const {
    LSchemaSource source;
    // The built-in flag wins over any adopted grammar; with neither, the source has no validator.
    source.m_validator = m_useBuiltInSchemas ? builtIn : (m_grammar ? m_grammar->validator.get() : nullptr);
    source.m_targetNamespace = GetTargetNamespace();
    return source;
}

bool LEntryHelperSchema::Lookup(LXercesValidator* builtIn, LSchemaLookup& lookup) const {
    return LookupSchemaFacts(GetSource(builtIn), lookup);
}
