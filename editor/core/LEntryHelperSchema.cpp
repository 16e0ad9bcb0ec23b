#include "editor/core/LEntryHelperSchema.h"

#include "editor/core/DocumentRules.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"

LEntryHelperSchema::LEntryHelperSchema() = default;
LEntryHelperSchema::~LEntryHelperSchema() = default;

void LEntryHelperSchema::Clear() {
    if (m_validator)
        m_validator->ClearGrammarCache();
    m_hasGrammar = false;
    m_useBuiltInSchemas = false;
    m_schemaPath.clear();
    m_targetNamespace.clear();
}

void LEntryHelperSchema::Reload(const LXMLInfo& info, LDocumentType type, const std::u16string& documentPath,
                                LDocumentLoader* loader) {
    Clear();
    const std::u16string location =
        NamedSchemaLocation(info.m_schemaLocationValues, info.m_noNamespaceSchemaLocationValues);
    if (location.empty()) {
        m_useBuiltInSchemas =
            info.m_declaresXMLSchema || info.m_declaresXSLT || type == LDocumentType::Schematron;
        return;
    }
    LoadSchema(AssignedSchemaPath(location, documentPath), loader);
}

bool LEntryHelperSchema::LoadSchema(const std::u16string& path, LDocumentLoader* loader) {
    Clear();
    m_schemaPath = path;
    if (!m_validator) {
        m_validator = std::make_unique<LXercesValidator>();
        if (!m_validator->Init(nullptr, loader, true)) {
            m_validator.reset();
            return false;
        }
        m_validator->SetSAXMode(true);
        m_validator->SetUseCachedGrammars(true);
    }
    LValidateItem item;
    item.m_path = m_schemaPath;
    LXercesValidateResults messages; // the load's messages are not shown
    m_hasGrammar = m_validator->LoadGrammar(item, &messages, true) != nullptr;
    LXMLInfo schemaInfo;
    if (m_hasGrammar && ScanXMLInfo(nullptr, m_schemaPath, schemaInfo, nullptr, true))
        m_targetNamespace = schemaInfo.m_targetNamespace;
    return m_hasGrammar;
}

LSchemaSource LEntryHelperSchema::GetSource(LXercesValidator* builtIn) const {
    LSchemaSource source;
    source.m_validator = m_useBuiltInSchemas ? builtIn : (m_hasGrammar ? m_validator.get() : nullptr);
    source.m_targetNamespace = m_targetNamespace;
    return source;
}

bool LEntryHelperSchema::Lookup(LXercesValidator* builtIn, LSchemaLookup& lookup) const {
    return LookupSchemaFacts(GetSource(builtIn), lookup);
}
