#include "app/ui/LAppRecovery.h"

#include "app/ui/LAppDocumentCommands.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "platform/UiHooks.h"

void LAppRecovery::Offer() {
    if (!m_documents.GetEditor())
        return;
    std::vector<LRecoveryCopy> copies = m_store.Find();
    if (copies.empty())
        return;
    switch (
        qv::GetUiHooks().AskYesNoCancel(RecoveryQuestion(copies), u"Recover documents", qv::Answer::Yes)) {
    case qv::Answer::Yes: {
        std::vector<LRecoveryCopy> reopened;
        for (LRecoveryCopy& copy : copies)
            if (Reopen(copy))
                reopened.push_back(std::move(copy));
        // They stay until a normal end: the reopened documents are not saved yet. A copy that
        // did not open is offered again at the next start.
        m_store.Adopt(reopened);
        break;
    }
    case qv::Answer::No:
        m_store.Discard(copies);
        break;
    case qv::Answer::Cancel:
        break;
    }
}

LQuorvinDocument* LAppRecovery::Reopen(const LRecoveryCopy& copy) {
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    if (!editor)
        return nullptr;
    LQuorvinDocument* document = copy.m_path.empty() ? nullptr : editor->FindDocumentByPath(copy.m_path);
    if (document) {
        // Open already (named on the command line): the copy's text replaces it as one edit.
        if (!document->SetText(copy.m_text, false, false))
            return nullptr;
    } else {
        // The file is not read: the copy is the text, whatever the file holds now.
        document = editor->OpenDocument(copy.m_path, copy.m_path.empty() ? copy.m_title : std::u16string(),
                                        &copy.m_text, copy.m_contentFormat, nullptr, LViewKind::None);
        if (!document)
            return nullptr;
        document->RefreshFileStamp();
    }
    document->SetTextFormat(copy.m_textFormat);
    document->SetTextNotOnDisk();
    editor->MarkDocumentModified(document);
    m_documents.ShowDocument(document);
    return document;
}
