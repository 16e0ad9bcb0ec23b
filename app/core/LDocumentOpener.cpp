/*
 * Holds the program's document opening and closing decisions as free functions over service
 * interfaces, plus the loaders that validators use and the queue of files changed on disk.
 * OpenDocument either reuses an open document or opens one after the large-file question, then
 * shows it, places the caret, and either goes to a result or runs a check on open. Both loader
 * classes go through the free LoadDocumentText, differing only in the lookup of open texts they
 * pass. LChangedDocuments guards PromptReload against re-entry and drains paths queued while its
 * questions are open.
 */
#include "app/core/LDocumentOpener.h"

#include <algorithm>

#include "app/core/LAppExit.h"
#include "app/core/SessionEnvironment.h"
#include "editor/core/DocumentRules.h"
#include "editor/core/LDocumentFile.h"
#include "editor/core/LOpenDocuments.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "platform/MessageTemplate.h"
#include "platform/Utf.h"

namespace {

// How much of a document's text says whether it begins with markup.
constexpr std::size_t kOpenCheckTextStart = 1000;

} // namespace

LDocumentInterface* OpenDocument(LDocumentOpenServices& services, LAppSettingsData& settings,
                                 const std::u16string& path, const LValidateResults* results,
                                 int resultIndex) {
    // Nothing is recorded or shown in these cases.
    if (path.empty() || !services.HasEditor())
        return nullptr;
    LDocumentInterface* document = services.FindDocumentByPath(path);
    if (!document) {
        std::uint64_t size = 0;
        // The size is asked for only while the dialog is still wanted; a failed size query skips
        // the question and the file still opens.
        if (settings.m_ShowLargeFileInfoDlg && services.QueryFileSize(path, size) &&
            size >= kLargeFileInfoSize) {
            // A ticked box turns the setting off and saves it at once; otherwise it stays on for
            // the next large file.
            settings.m_ShowLargeFileInfoDlg = !services.ShowLargeFileInfoDialog();
            if (!settings.m_ShowLargeFileInfoDlg)
                settings.SaveChoice();
            // The session ended while the dialog showed: a large file is not read any more.
            if (IsSessionEnding())
                return nullptr;
        }
        document = services.OpenInEditor(path, results);
        if (!document)
            return nullptr;
        // Entry helpers are reloaded only for a document opened just now, not for one that was
        // already open.
        services.ReloadEntryHelpers(document);
    }
    services.AddToRecentFiles(path);
    services.ShowDocument(document);
    services.RefreshPanes();
    // A JSON extension record puts the caret inside the document's outer braces.
    services.MoveCaretToLine(document, services.GetExtensionFormat(document) == LContentFormat::JSON ? 2 : 1);
    // A result to go to takes precedence over the check. The check runs only when no results came
    // with the call and the document is below kLargeFileInfoSize: a 4'999'999-byte file is
    // checked, a 5'000'000-byte one is not.
    if (resultIndex >= 0 && services.HasResults(document)) {
        services.GoToResult(document, resultIndex);
    } else if (!results && (settings.m_CheckJSONWellFormedOnOpen || settings.m_CheckXMLWellFormedOnOpen) &&
               services.GetDocumentSize(document) < kLargeFileInfoSize) {
        // Only XML and JSON are checked: a ".txt" of plain text is no XML document. The text's
        // start is read only where it decides an XML check.
        const std::optional<LContentFormat> record = services.GetExtensionFormat(document);
        const LContentFormat content = services.GetContentFormat(document);
        const std::u16string start =
            settings.m_CheckXMLWellFormedOnOpen && OpenCheckReadsTextStart(record, content, path)
                ? services.GetTextStart(document, kOpenCheckTextStart)
                : std::u16string();
        const std::optional<LContentFormat> format = OpenCheckFormat(record, content, path, start);
        // Each check also needs its own setting: a JSON document with only the XML check enabled
        // gets no check.
        if (format == LContentFormat::JSON && settings.m_CheckJSONWellFormedOnOpen)
            services.CheckJSONOnOpen();
        else if (format == LContentFormat::XML && settings.m_CheckXMLWellFormedOnOpen)
            services.CheckXMLOnOpen(document);
    }
    return document;
}

bool ResultsSaySomething(const LValidateResults* results) {
    return results && (results->GetCount() > 0 || !results->Passed());
}

bool CloseDocument(LOpenDocuments& documents, LDocumentInterface* document, bool noPrompt) {
    if (!document)
        return false;
    // FinishEditAndCheckModified is called for every document before noPrompt is looked at; only
    // the question is skipped by noPrompt.
    if (documents.FinishEditAndCheckModified(document) && !noPrompt && !AskToSaveChanges(documents, document))
        return false;
    documents.ForgetPreview(document);
    return documents.Close(document);
}

bool LoadDocumentText(const LOpenDocumentText& openText, const LAppSettingsData& settings,
                      const std::u16string& path, std::u16string& text, std::u16string& errorText,
                      bool openDocumentsOnly, std::int32_t sizeLimit) {
    if (path.empty())
        return false;
    // An open document's text wins whether or not openDocumentsOnly is set.
    if (openText && openText(path, text))
        return true;
    if (openDocumentsOnly)
        return false;
    // Computed in 64 bits before the multiply. Below 1 the setting is used, and the result is
    // raised to at least 1: a limit of 0 with a setting of 20 allows 20'000'000 bytes, and a
    // setting of 0 still allows 1'000'000.
    const std::int64_t millions = sizeLimit < 1 ? settings.m_LargeFileViewSize : sizeLimit;
    LDocumentReadResult read =
        ReadDocumentFile(path, settings.m_NoDetectionDefaultEncoding,
                         static_cast<std::uint64_t>(std::max<std::int64_t>(millions, 1)) * 1'000'000u);
    if (read.m_status != LDocumentReadStatus::Ok) {
        // On failure only errorText is written; text is left as it was.
        errorText = std::move(read.m_errorText);
        return false;
    }
    text = std::move(read.m_text);
    return true;
}

LSnapshotDocumentLoader::LSnapshotDocumentLoader(const LAppSettingsData& settings, std::vector<Text> texts)
    : m_settings(std::make_unique<LAppSettingsData>(settings)), m_texts(std::move(texts)) {}

LSnapshotDocumentLoader::~LSnapshotDocumentLoader() = default;

bool LSnapshotDocumentLoader::LoadDocumentText(const std::u16string& path, std::u16string& text,
                                               std::u16string& errorText, bool openDocumentsOnly,
                                               std::int32_t sizeLimit) {
    // Reads only the copied texts. An entry without bytes yields an empty text but still counts as
    // found, so the file on disk is not read for that path.
    const LOpenDocumentText openText = [this](const std::u16string& wanted, std::u16string& found) {
        for (const Text& entry : m_texts)
            if (SameDocumentPath(entry.path, wanted)) {
                found = entry.utf8 ? qv::Utf8ToUtf16(*entry.utf8) : std::u16string();
                return true;
            }
        return false;
    };
    // Qualified with :: to reach the free function rather than this member.
    return ::LoadDocumentText(openText, *m_settings, path, text, errorText, openDocumentsOnly, sizeLimit);
}

bool LChangedDocuments::Add(const std::u16string& path) {
    // Paths are compared exactly, so the same file under differently written paths can be queued
    // twice.
    if (path.empty() || std::find(m_queue.begin(), m_queue.end(), path) != m_queue.end())
        return false;
    m_queue.push_back(path);
    return true;
}

void LChangedDocuments::PromptReload(LChangedDocumentsServices& services) {
    // A call made while the questions are open returns at once; its path waits in the queue for
    // the running loop.
    if (m_prompting)
        return;
    m_prompting = true;
    while (!m_queue.empty()) {
        std::vector<std::u16string> queue;
        // Taking the batch lets Add fill a fresh queue during the questions, which the while loop
        // then picks up.
        queue.swap(m_queue);
        for (const std::u16string& path : queue) {
            LDocumentInterface* document = services.FindDocumentByPath(path);
            // Documents closed meanwhile, or no longer changed, are passed over without a
            // question.
            if (!document || !services.StillChanged(document))
                continue;
            const bool reload = services.AskReload(qv::FillTemplate(kReloadChangedQuestion, {path}));
            // Looked up again: the document may have closed while the question was open.
            if (LDocumentInterface* still = services.FindDocumentByPath(path); still != document)
                continue;
            if (reload)
                services.Reload(document);
            else
                services.KeepAsShown(document);
        }
    }
    m_prompting = false;
}
