#include "app/core/LAppExit.h"

#include <algorithm>

#include "app/core/MainWindowLayout.h"
#include "editor/core/LOpenDocuments.h"
#include "platform/FaultPoint.h"
#include "platform/UiHooks.h"

std::u16string SaveChangesCaption(std::u16string_view displayName) {
    std::u16string caption(displayName);
    if (!caption.empty())
        caption += u" - ";
    caption += kMainWindowTitle;
    return caption;
}

namespace {

// The question about a document already in front.
bool AskAboutShownDocument(LOpenDocuments& documents, LDocumentInterface* document) {
    const std::u16string caption = SaveChangesCaption(documents.GetDisplayName(document));
    switch (qv::GetUiHooks().AskYesNoCancel(std::u16string(kSaveChangesQuestion), caption, qv::Answer::Yes)) {
    case qv::Answer::Yes:
        return documents.Save(document);
    case qv::Answer::Cancel:
        return false;
    case qv::Answer::No:
        break;
    }
    return true;
}

} // namespace

bool AskToSaveChanges(LOpenDocuments& documents, LDocumentInterface* document) {
    documents.ShowDocument(document);
    return AskAboutShownDocument(documents, document);
}

bool CloseAllDocuments(LOpenDocuments& documents, bool endOfSession) {
    // Every question is answered before anything closes: a Cancel at the last one leaves every
    // document open as it was.
    const std::vector<LDocumentInterface*> list = documents.GetDocuments();
    std::vector<LDocumentInterface*> modified;
    for (LDocumentInterface* document : list) {
        const bool flagged = documents.GetModifiedFlag(document);
        if (flagged && !endOfSession)
            documents.ShowDocument(document);
        if (!documents.FinishEditAndCheckModified(document))
            continue;
        modified.push_back(document);
        if (endOfSession)
            continue;
        if (!flagged)
            documents.ShowDocument(document);
        if (!AskAboutShownDocument(documents, document))
            return false;
    }
    bool allClosed = true;
    for (LDocumentInterface* document : list) {
        std::vector<LDocumentInterface*> open = documents.GetDocuments();
        // Closing one may have closed others.
        if (std::find(open.begin(), open.end(), document) == open.end())
            continue;
        documents.ForgetPreview(document);
        const bool closed = documents.Close(document);
        open = documents.GetDocuments();
        // A close that leaves the document in the list counts as refused; an unmodified one
        // that stays holds nothing back.
        if ((!closed || std::find(open.begin(), open.end(), document) != open.end()) &&
            std::find(modified.begin(), modified.end(), document) != modified.end())
            allClosed = false;
    }
    return allClosed;
}

bool LAppExit::SaveAllModified(bool endOfSession) {
    LOpenDocuments* documents = m_services.GetOpenDocuments();
    if (endOfSession && documents)
        m_services.KeepRecoveryCopies(*documents);
    if (documents && !CloseAllDocuments(*documents, endOfSession))
        return false;
    if (!endOfSession) {
        m_services.RemoveRecoveryCopies();
        // Only once the program really closes (a user who cancels a save question goes on), and
        // marked only once users saw it: a dialog still to come must not count as shown.
        if (m_services.ShowFeedbackDialog())
            m_services.MarkFeedbackDialogShown();
    }
    m_services.StopBackgroundJobs();
    return true;
}

void LAppExit::KeepRecoveryCopies() {
    if (LOpenDocuments* documents = m_services.GetOpenDocuments())
        m_services.KeepRecoveryCopies(*documents);
}

void LAppExit::ExitInstance(const LAppLoaded& loaded) {
    SaveSettings(loaded);
    m_services.DeleteXSLEngine();
}

void LAppExit::SaveSettings(const LAppLoaded& loaded) {
    // Lets a test hold the end in its own work, as a slow disk or a huge hive does.
    qv::WaitWhileTestHeld("QV_HOLD_SESSION_END_SAVES", [] { return false; });
    if (loaded.mainWindow) {
        if (loaded.settings)
            m_services.SaveSettings();
        if (loaded.editorFont)
            m_services.SaveEditorFont();
        if (loaded.colorTable)
            m_services.SaveColorTable();
        if (loaded.fileExtensions)
            m_services.SaveFileExtensions();
        if (loaded.tools)
            m_services.SaveTools();
        if (loaded.certificates)
            m_services.SaveCertificates();
    }
}
