// A document's schema for the XML entry helpers: the schema its root names, compiled into a
// validator of its own, or (schemas, stylesheets and Schematron schemas that name none) the
// application's built-in schemas. No wx.
#pragma once

#include <memory>
#include <string>

#include "editor/core/DocumentKinds.h"
#include "editor/core/SchemaEntryLookup.h"

class LDocumentLoader;
class LXMLInfo;
class LXercesValidator;

class LEntryHelperSchema {
public:
    LEntryHelperSchema();
    ~LEntryHelperSchema();
    LEntryHelperSchema(const LEntryHelperSchema&) = delete;
    LEntryHelperSchema& operator=(const LEntryHelperSchema&) = delete;

    // Reads again what the document's root start tag (info) names. documentPath (may be empty)
    // resolves a relative location. A schema that cannot be read or compiled leaves no grammar:
    // the entry helpers then offer nothing.
    void Reload(const LXMLInfo& info, LDocumentType type, const std::u16string& documentPath,
                LDocumentLoader* loader);
    // Compiles the schema at path; loader (may be null) reads the documents it includes or
    // imports that are open in the editor. False when it gives no grammar.
    bool LoadSchema(const std::u16string& path, LDocumentLoader* loader);
    // Forgets the schema (a document that is no XML any more).
    void Clear();

    bool UsesBuiltInSchemas() const { return m_useBuiltInSchemas; }
    const std::u16string& GetSchemaPath() const { return m_schemaPath; }
    const std::u16string& GetTargetNamespace() const { return m_targetNamespace; }

    // The grammars to look in: builtIn (the application's, may be null) for the built-in
    // schemas, else the document's own.
    LSchemaSource GetSource(LXercesValidator* builtIn) const;

    // The facts of lookup's innermost open element; false when there are none.
    bool Lookup(LXercesValidator* builtIn, LSchemaLookup& lookup) const;

private:
    std::unique_ptr<LXercesValidator> m_validator;
    bool m_hasGrammar = false;
    bool m_useBuiltInSchemas = false;
    std::u16string m_schemaPath;
    std::u16string m_targetNamespace;
};
