// Schematron validation through XSLT: the schema (given, or named by the document's association
// processing instruction) is optionally run through the includes and abstract-patterns
// pre-processes, compiled into a validation stylesheet by a skeleton stylesheet, and applied to
// the document; the SVRL or text output becomes the result records.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/schematron/LSchematronStylesheetCache.h"
#include "engine/schematron/SchematronReports.h"
#include "engine/util/LFileStamp.h"
#include "engine/validation/LValidatorBase.h"

class LJavaStop;
class LXSLEngine;
class LSchematronSettings;
class LXMLInfo;

class LSchematron_XSLEngine : public LValidatorBase {
public:
    // Neither is owned.
    LSchematron_XSLEngine(LXSLEngine* engine, LSchematronSettings* settings);

    std::unique_ptr<LValidateResults> Validate(LValidateItem& item) override;
    // Checks the items as Validate does, side by side on up to `workers` threads when the schema
    // is given (not named by each document) and the XSL engine has workers: the validation
    // stylesheet is made once, first, and each worker applies it with an engine of its own
    // under the item's time-out (one worker: this engine, the items in turn). deliver(index, results) runs on
    // the calling thread, in the items' order, each as soon as it and every item before it are done; results
    // as Validate's (null when Validate gives none). With a stop (not owned), the items run on workers even
    // when there is one worker or one item: a request ends the checks in hand at their next step
    // and starts no further item (its results are null).
    using Deliver = std::function<void(std::size_t, std::unique_ptr<LValidateResults>)>;
    void ValidateEach(std::vector<LValidateItem>& items, unsigned workers, const Deliver& deliver,
                      LJavaStop* stop = nullptr);

    // With isPath the text becomes the schema path, otherwise the schema text.
    void SetSchema(const std::u16string& text, bool isPath);
    // The schema text when there is one, else the schema path.
    const std::u16string& GetSchema() const { return m_schemaText.empty() ? m_schemaPath : m_schemaText; }
    bool IsSchemaTextEmpty() const { return m_schemaText.empty(); }
    const std::u16string& GetSchemaPath() const { return m_schemaPath; }

    // Chooses the skeleton and the way the output is read from the schema's kind.
    void SelectSkeletonXSL(const LXMLInfo& schemaInfo);
    // Sets the schema named by the instance's association instruction; false when it names none.
    bool SetSchemaFromInstance(const std::u16string& instancePath);
    // The includes and abstract-patterns steps that are switched on; their output becomes the
    // schema text. A failure sets the general message of results (when given).
    bool PreprocessSchema(LValidateResults* results);
    // Compiles the schema with the skeleton into the validation stylesheet.
    bool CompileSchema(std::u16string& stylesheet, std::u16string& errorText);
    // The validation stylesheet of the schema: the one kept from an earlier run while every file
    // it was made from is unchanged, else PreprocessSchema and CompileSchema (the result is kept
    // when the engine could tell every file they read). Failures as theirs: Preprocess sets the
    // general message of results, Compile gives errorText.
    enum class MakeStep { Done, PreprocessFailed, CompileFailed };
    MakeStep MakeStylesheet(std::u16string& stylesheet, std::u16string& errorText, LValidateResults* results);
    // Where validation stylesheets are kept between runs (the user's cache folder unless set).
    void SetStylesheetCache(LSchematronStylesheetCache cache) { m_stylesheetCache = std::move(cache); }

    // A compiled validation stylesheet on disk; while set, validation applies it directly.
    const std::u16string& GetFinalStylesheetPath() const { return m_finalStylesheetPath; }
    void SetFinalStylesheetPath(const std::u16string& path) { m_finalStylesheetPath = path; }

    const std::u16string& GetSkeletonPath() const { return m_skeletonPath; }
    bool GetSVRLMode() const { return m_svrlMode; }

    // Compiled stylesheets are applied as if from _xsl_<schema name> beside the schema (their
    // relative references resolve from there); nothing is written there.
    bool m_writeTemporaryStylesheet = false;

private:
    // Applies the validation stylesheet (the text, or the final stylesheet file while one is set)
    // to the item with the engine and reads its output into results.
    // to the item with the engine and reads its output into results (SVRL with the reader).
    void Apply(LXSLEngine& engine, const std::u16string& stylesheet, const LValidateItem& item,
               LValidateResults& results, LSVRLReader& reader) const;
    // _xsl_<schema name> beside the schema; empty without a schema path.
    std::u16string TemporaryStylesheetPath() const;

    std::u16string m_skeletonPath;
    LXSLEngine* m_engine;
    LSchematronSettings* m_settings;
    std::u16string m_schemaPath;
    std::u16string m_schemaText;
    std::u16string m_finalStylesheetPath;
    bool m_svrlMode = true;
    bool m_schemaIsISO = true; // as SelectSkeletonXSL found it
    LSchematronStylesheetCache m_stylesheetCache;
    LSVRLReader m_reader; // Validate's, one document after another
    // The validation stylesheet this engine last found or made, for the next document: used again
    // while its key is the same and none of the files it was made from changed (their stamps),
    // without reading the kept entry and the digests of those files once more.
    struct FileState {
        std::string m_path;
        bool m_exists = false;
        LFileStamp m_stamp;
    };
    struct LastStylesheet {
        std::string m_key;
        std::u16string m_stylesheet;
        std::vector<FileState> m_files;
    } m_last;
    void RememberStylesheet(const std::string& key, const std::vector<std::string>& files,
                            const std::u16string& stylesheet);
    bool FindLastStylesheet(const std::string& key, std::u16string& stylesheet) const;

    // What the validation stylesheet depends on besides the files it is made from; empty when
    // it cannot be kept (the engine cannot name itself).
    std::string StylesheetKey() const;
};
