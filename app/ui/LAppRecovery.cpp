/*
 * Offers the recovery copies the store finds at start and reopens the chosen ones as modified
 * documents. Offer asks once for all copies: Yes reopens each through Reopen and hands the
 * reopened ones to the store with Adopt, No discards them all, and Cancel leaves the store
 * untouched. Whole-document copies become the text of an already open or newly opened document,
 * marked modified and not on disk. Line-range copies are put back into the large-file view when
 * the file's stamp still matches; otherwise they open as a separate modified document with a
 * warning.
 */
#include "app/ui/LAppRecovery.h"

#include <algorithm>
#include <string>

#include "app/ui/EditorDocumentServices.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinView.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

void LAppRecovery::Offer() {
    // Without an editor nothing is found or asked, so the copies stay in the store.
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

namespace {

std::u16string LineRangeName(const LRecoveryCopy& copy) {
    const std::uint64_t first = copy.m_range.firstLine + 1;
    const std::uint64_t last = copy.m_range.firstLine + std::max<std::uint64_t>(copy.m_range.lineCount, 1);
    return u"lines " + qv::U16(std::to_string(first)) + u"-" + qv::U16(std::to_string(last));
}

// The edits' text as a document of its own, modified, titled after its file and lines.
LQuorvinDocument* OpenAsNewDocument(LEditorDocuments& documents, LDocumentOpening& opening,
                                    const LRecoveryCopy& copy, const std::u16string& reason) {
    LQuorvinEditorParentWnd* editor = documents.GetEditor();
    if (!editor)
        return nullptr;
    // The copy's title is preferred; the path names the document only when the title is empty.
    std::u16string name = copy.m_title.empty() ? copy.m_path : copy.m_title;
    name += u" (" + LineRangeName(copy) + u")";
    // Opened with an empty path and the copy's text as content, under the composed name.
    LQuorvinDocument* document = editor->OpenDocument(std::u16string(), name, &copy.m_text,
                                                      copy.m_contentFormat, nullptr, LViewKind::None);
    if (!document)
        return nullptr;
    editor->MarkDocumentModified(document);
    opening.ShowDocument(document);
    qv::GetUiHooks().ShowMessage(u"The edits of " + copy.m_path + u" (" + LineRangeName(copy) +
                                     u") could not be put back in edit mode" +
                                     (reason.empty() ? std::u16string(u".") : u":\n" + reason) +
                                     u"\n\nThey are open as a new document.",
                                 u"Recover documents", qv::MessageKind::Warning);
    return document;
}

} // namespace

LQuorvinDocument* LAppRecovery::ReopenLineRange(const LRecoveryCopy& copy) {
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    LFileStamp now;
    // The edits are put back only when the file's current stamp equals the one stored with the
    // range; a file whose stamp cannot be taken falls back too.
    if (!editor || !LFileStamp::Take(copy.m_path, now) || now != copy.m_range.fileStamp)
        return OpenAsNewDocument(m_documents, m_opening, copy, u"The file changed since (or is gone).");
    LQuorvinDocument* document = editor->FindDocumentByPath(copy.m_path);
    if (!document)
        document = m_opening.OpenDocument(copy.m_path);
    LQuorvinView* active = document ? document->GetActiveView() : nullptr;
    auto* view = active ? active->Capability<LViewLargeFile>() : nullptr;
    // A document not in the large-file view, or whose view is already in edit mode, falls back to
    // a new document.
    if (!view || view->IsEditMode())
        return OpenAsNewDocument(m_documents, m_opening, copy,
                                 u"The file is not open in the large-file view.");
    LLineRangeEdit edit = copy.m_range;
    edit.text = copy.m_text;
    // The record is captured by value so the callback never refers into Offer's copies vector,
    // whose elements Offer moves away once Reopen returns.
    LEditorDocuments* documents = &m_documents;
    LDocumentOpening* opening = &m_opening;
    view->RestoreEdits(std::move(edit), [documents, opening, copy](bool restored, const std::u16string& why) {
        if (!restored)
            OpenAsNewDocument(*documents, *opening, copy, why);
    });
    // The document is returned, and so counted as reopened by Offer, before the callback reports
    // whether the restore worked.
    m_opening.ShowDocument(document);
    return document;
}

LQuorvinDocument* LAppRecovery::Reopen(const LRecoveryCopy& copy) {
    if (copy.m_isLineRange)
        return ReopenLineRange(copy);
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
        // The file's current stamp is taken even though the text came from the copy.
        document->RefreshFileStamp();
    }
    // Both paths end here: the copy's text format is set, and the document is flagged as not on
    // disk, marked modified and brought forward.
    document->SetTextFormat(copy.m_textFormat);
    document->SetTextNotOnDisk();
    editor->MarkDocumentModified(document);
    m_opening.ShowDocument(document);
    return document;
}
