// A document's schema for the XML entry helpers: the schema its root names, compiled into a
// validator of its own, or (schemas, stylesheets and Schematron schemas that name none) the
// application's built-in schemas. No wx.
//
// A schema can be slow to read (a remote location), so the compile may run on a worker:
// Prepare says what to compile, Compile builds it on any thread into a grammar of its own (its own
// validator and pool, used by one thread at a time), Adopt takes it on the document's thread.
#pragma once

#include <memory>
#include <string>

#include "editor/core/DocumentKinds.h"
#include "editor/core/SchemaEntryLookup.h"

class LDocumentLoader;
class LXMLInfo;
class LXercesValidator;

// One compiled schema.
struct LEntryHelperGrammar {
    LEntryHelperGrammar();
    ~LEntryHelperGrammar();
    // Reads what the validator includes or imports; kept as long as the validator (may be null).
    std::shared_ptr<LDocumentLoader> loader;
    std::unique_ptr<LXercesValidator> validator;
    bool hasGrammar = false;
    std::u16string path;
    std::u16string targetNamespace;
};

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

    // Reload in steps. Prepare forgets the schema, takes on the built-in schemas when the root
    // names no schema, and returns the path of the schema to compile (empty: none).
    std::u16string Prepare(const LXMLInfo& info, LDocumentType type, const std::u16string& documentPath);
    // Any thread: compiles the schema at path; loader (may be null) is kept by the result.
    static std::unique_ptr<LEntryHelperGrammar> Compile(const std::u16string& path,
                                                        std::shared_ptr<LDocumentLoader> loader);
    // Takes the compiled schema (null: none could be compiled) as the document's.
    void Adopt(std::unique_ptr<LEntryHelperGrammar> grammar);

    bool UsesBuiltInSchemas() const { return m_useBuiltInSchemas; }
    // The schema asked for (also while it is still being compiled, or when it failed).
    const std::u16string& GetSchemaPath() const { return m_schemaPath; }
    const std::u16string& GetTargetNamespace() const;

    // The grammars to look in: builtIn (the application's, may be null) for the built-in
    // schemas, else the document's own.
    LSchemaSource GetSource(LXercesValidator* builtIn) const;

    // The facts of lookup's innermost open element; false when there are none.
    bool Lookup(LXercesValidator* builtIn, LSchemaLookup& lookup) const;

private:
    std::unique_ptr<LEntryHelperGrammar> m_grammar;
    bool m_useBuiltInSchemas = false;
    std::u16string m_schemaPath;
};
