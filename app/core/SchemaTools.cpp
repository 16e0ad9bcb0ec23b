/*
 * Works out where schema documentation files go, runs the documentation task for each schema a
 * folder walk reports, and builds the closing message from what the walk's callback counted. It
 * also enters selected schemas into the user catalog and builds that step's messages. The walk
 * callback keeps its own counters and failure list, and a single ledger shared by every schema of
 * one walk. AddRecordsToCatalog returns an outcome that CatalogFailedMessage and
 * CatalogSaveErrorMessage only read, so the catalog is saved once per call before any message is
 * built.
 */
#include "app/core/SchemaTools.h"

#include "engine/catalog/LXMLCatalog.h"
#include "engine/tasks/LXS3PSchemaDocTask.h"
#include "engine/util/PathUtils.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"

namespace {

// Failures listed in the closing message; the rest are counted.
constexpr std::size_t kListedFailures = 10;

} // namespace

std::u16string SchemaDocumentationPath(const std::u16string& schema, const std::u16string& targetFolder) {
    std::u16string folder;
    std::u16string name = SplitPath(schema, folder);
    // Only the last dot of the name counts, so "a.b.xsd" becomes "a.b.html", while ".xsd" keeps
    // its dot and becomes ".xsd.html".
    const std::size_t dot = name.rfind(u'.');
    // A leading dot starts a hidden file's name, not its extension.
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    name += u".html";
    // With no target folder, the folder that SplitPath returned is joined to the name as it is,
    // with no separator added here.
    if (targetFolder.empty())
        return folder + name;
    return CombinePath(targetFolder, name);
}

LSchemaDocFileWalkerCallBack::LSchemaDocFileWalkerCallBack(LXS3PSchemaDocTask& task,
                                                           std::u16string targetFolder)
    : m_task(task), m_targetFolder(std::move(targetFolder)) {
    // Settings of an older version wrote '\'.
    for (char16_t& c : m_targetFolder)
        if (c == u'\\')
            c = u'/';
    // Trailing slashes are trimmed, so "out//" becomes "out", but a lone "/" is kept because the
    // loop stops at size 1.
    while (m_targetFolder.size() > 1 && m_targetFolder.back() == u'/')
        m_targetFolder.pop_back();
}

bool LSchemaDocFileWalkerCallBack::OnFile(const std::u16string& path) {
    // When the hook refuses a schema, the task never runs and the schema is counted neither as
    // done nor as failed.
    if (m_beforeEach && !m_beforeEach(path))
        return false;
    m_task.m_schema = path;
    m_task.m_output = SchemaDocumentationPath(path, m_targetFolder);
    // Every schema of this walk gets the same ledger, so the whole walk is recorded in one place.
    m_task.m_ledger = &m_ledger;
    // The message is cleared so that a failure reports only this run's message and not one left by
    // the previous schema.
    m_task.m_message.clear();
    const bool ok = m_task.Run();
    if (ok)
        ++m_done;
    else
        m_failures.push_back(path + u": " + m_task.m_message);
    return ok;
}

void LSchemaDocFileWalkerCallBack::OnUnreadableFolder(const std::u16string& folder,
                                                      const std::u16string& reason) {
    // An unreadable folder goes into the same list as failed schemas but does not change the done
    // count.
    m_failures.push_back(folder + u": " + reason);
}

std::u16string SchemaDocCompleteMessage(std::size_t done, const std::vector<std::u16string>& failures,
                                        bool cancelled) {
    std::u16string text = cancelled ? u"Generation of Schema documentation was cancelled."
                                    : u"Generation of Schema documentation is complete!";
    // With no failures only the headline is returned, even when the walk was cancelled.
    if (failures.empty())
        return text;
    text += u"\n\n" + qv::U16(std::to_string(done)) + u" documented, " +
            qv::U16(std::to_string(failures.size())) + u" failed:\n";
    // For example, 3 done and 12 failures gives "3 documented, 12 failed:", then the first 10
    // failures, then "...".
    for (std::size_t i = 0; i < failures.size() && i < kListedFailures; ++i)
        text += u"\n" + failures[i];
    if (failures.size() > kListedFailures)
        text += u"\n...";
    return text;
}

LCatalogAddOutcome AddRecordsToCatalog(LXMLCatalog& catalog,
                                       const std::vector<LCatalogCandidate>& candidates) {
    LCatalogAddOutcome outcome;
    for (const LCatalogCandidate& candidate : candidates) {
        // Candidates whose information has not been read are neither added nor counted as failed.
        if (!candidate.infoRead)
            continue;
        if (candidate.targetNamespace.empty()) {
            outcome.failed.push_back(candidate.path);
            continue;
        }
        const std::u16string location = qv::FileUrlFromPath(candidate.path);
        // When FileUrlFromPath yields an empty string, the raw path is stored as the location
        // instead.
        if (catalog.AddUserEntry(candidate.targetNamespace, location.empty() ? candidate.path : location,
                                 true))
            outcome.added.push_back(candidate.path);
        else
            outcome.failed.push_back(candidate.path);
    }
    // The save runs even when every candidate was skipped or failed.
    outcome.saved = catalog.SaveUserCatalog(outcome.saveError);
    return outcome;
}

std::u16string CatalogFailedMessage(const LCatalogAddOutcome& outcome) {
    // With no failed paths the result is empty, and the caller can take that to mean no box is
    // shown.
    if (outcome.failed.empty())
        return {};
    std::u16string text = u"Unable to add the following schema files:\n\n";
    for (const std::u16string& path : outcome.failed)
        text += path + u"\n";
    text += u"\nThose schema files do not define a target namespace.";
    return text;
}

std::u16string CatalogSaveErrorMessage(const LXMLCatalog& catalog, const LCatalogAddOutcome& outcome) {
    if (outcome.saved)
        return {};
    return u"Error on writing the schema XML catalog file\n" + catalog.GetUserCatalogPath() + u"\n\n" +
           outcome.saveError;
}
