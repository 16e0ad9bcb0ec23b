// The copies of modified documents that an earlier run kept when its session ended on a signal
// (LRecoveryStore): offered once the main window runs, reopened in the editor as modified
// documents under their paths (a large-file view's edits in edit mode over their lines),
// discarded, or kept for the next start.
// A large-file view's typed edits (LLineRangeEdit, through LDocumentInterface::GetLineRangeEdit) go
// back into edit mode over their lines (LQuorvinLineBasedParentWnd::RestoreEdits) while the file is
// as it was, else into a new document.
#pragma once

#include "app/core/LRecoveryStore.h"

class LDocumentOpening;
class LEditorDocuments;
class LQuorvinDocument;

class LAppRecovery {
public:
    LAppRecovery(LEditorDocuments& documents, LDocumentOpening& opening, LRecoveryStore& store)
        : m_documents(documents), m_opening(opening), m_store(store) {}

    // Asks about the copies found: Yes reopens them (the store answers for them until a normal
    // end), No discards them, Cancel leaves them for the next start. Nothing without copies.
    void Offer();
    // The copy as a modified document under its path (its file is not read), or its text as one
    // edit of the document open with that path. Null when the editor cannot open it.
    LQuorvinDocument* Reopen(const LRecoveryCopy& copy);

private:
    // A large-file view's edits: back in edit mode over their lines while the file is as it
    // was, else (or when that fails) a new document with their text, so that nothing is lost.
    LQuorvinDocument* ReopenLineRange(const LRecoveryCopy& copy);

    LEditorDocuments& m_documents;
    LDocumentOpening& m_opening;
    LRecoveryStore& m_store;
};
