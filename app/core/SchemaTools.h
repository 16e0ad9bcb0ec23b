// Schema documentation and the user catalog on the File Explorer's selection, decided without a
// window: where documentation files go, the folder walk's callback that counts what failed, and
// which selected schemas enter the user catalog. The glue (LAppSchemaTools) shows the dialogs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/util/LFileWalkerCallBack.h"
#include "engine/util/RunLedger.h"
#include "grid/core/CommandIds.h"

class LXMLCatalog;
class LXS3PSchemaDocTask;

inline constexpr std::u16string_view kXS3PPathNotSetMessage =
    u"The path to the XS3P stylesheet which is required to generate the Schema documentation is not set!";

// The documentation file of a schema: the file name's extension (only the name's, never a dot of
// a folder) replaced by ".html", in targetFolder when one is given, else beside the schema.
std::u16string SchemaDocumentationPath(const std::u16string& schema, const std::u16string& targetFolder = {});

// Runs the task for each schema of a folder walk. Schemas with the same name in different
// subfolders end in the same file of a target folder, the last one winning.
class LSchemaDocFileWalkerCallBack : public LFileWalkerCallBack {
public:
    // task: not owned. targetFolder: empty puts each file beside its schema.
    LSchemaDocFileWalkerCallBack(LXS3PSchemaDocTask& task, std::u16string targetFolder);

    bool OnFile(const std::u16string& path) override;
    void OnUnreadableFolder(const std::u16string& folder, const std::u16string& reason) override;

    // Called before each schema; returning false stops before it (the walk's Cancel).
    void SetBeforeEach(std::function<bool(const std::u16string&)> beforeEach) {
        m_beforeEach = std::move(beforeEach);
    }
    std::size_t GetDoneCount() const { return m_done; }
    // "path: reason" of each schema (or unreadable folder) that failed, in walk order.
    const std::vector<std::u16string>& GetFailures() const { return m_failures; }
    const std::u16string& GetTargetFolder() const { return m_targetFolder; }

private:
    LXS3PSchemaDocTask& m_task;
    // The walk's run: the schemas documented and what they include stay the run's.
    LRunLedger m_ledger;
    std::u16string m_targetFolder;
    std::function<bool(const std::u16string&)> m_beforeEach;
    std::size_t m_done = 0;
    std::vector<std::u16string> m_failures;
};

// The message at the end of a folder's documentation: "Generation of Schema documentation is
// complete!", with the count and first failures when schemas failed.
std::u16string SchemaDocCompleteMessage(std::size_t done, const std::vector<std::u16string>& failures,
                                        bool cancelled);

// One selected explorer entry, copied before the command runs.
struct LCatalogCandidate {
    std::u16string path;
    bool infoRead = false; // the list has read the file's XML information
    std::u16string targetNamespace;
};

struct LCatalogAddOutcome {
    std::vector<std::u16string> added;
    std::vector<std::u16string> failed; // no target namespace, or refused by the catalog
    bool saved = false;
    std::u16string saveError;
};

// Enters each candidate whose information was read into the user catalog by its target namespace
// (its location the file URL of its path, replacing an entry of that namespace), then saves the
// user catalog (also when nothing was added). Candidates not yet read are left out silently.
LCatalogAddOutcome AddRecordsToCatalog(LXMLCatalog& catalog,
                                       const std::vector<LCatalogCandidate>& candidates);
// The message box texts of an outcome; empty when there is nothing to say.
std::u16string CatalogFailedMessage(const LCatalogAddOutcome& outcome);
std::u16string CatalogSaveErrorMessage(const LXMLCatalog& catalog, const LCatalogAddOutcome& outcome);
