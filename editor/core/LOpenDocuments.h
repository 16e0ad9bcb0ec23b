// The documents open in the editor, as closing them at exit sees them. The editor implements
// it; until it exists there are no documents. A document that is no longer open is refused by
// each call (callers may still hold one).
#pragma once

#include <string>
#include <vector>

class LDocumentInterface;

class LOpenDocuments {
public:
    virtual ~LOpenDocuments() = default;

    // In the editor's order.
    virtual std::vector<LDocumentInterface*> GetDocuments() = 0;
    // The name its tab shows (the file's name, or "untitled.xml" and the like).
    virtual std::u16string GetDisplayName(LDocumentInterface* document) = 0;
    // The modified flag as it stands.
    virtual bool GetModifiedFlag(LDocumentInterface* document) = 0;
    // Shows the document to the user: the Editor page, the document active with the focus.
    virtual void ShowDocument(LDocumentInterface* document) = 0;
    // Lets a pending in-place edit finish, then tells whether the document is modified.
    virtual bool FinishEditAndCheckModified(LDocumentInterface* document) = 0;
    // Saves to the document's own path (asking for one when it has none); false on failure.
    virtual bool Save(LDocumentInterface* document) = 0;
    // The preview forgets the document before it closes.
    virtual void ForgetPreview(LDocumentInterface* document) = 0;
    // False when the document refused to close.
    virtual bool Close(LDocumentInterface* document) = 0;
};
