// The documents open in the editor, as closing them at exit sees them. The editor implements
// it; until it exists there are no documents.
#pragma once

#include <vector>

class LQuorvinDocument;

class LOpenDocuments {
public:
    virtual ~LOpenDocuments() = default;

    // In the editor's order.
    virtual std::vector<LQuorvinDocument*> GetDocuments() = 0;
    // The modified flag as it stands.
    virtual bool GetModifiedFlag(LQuorvinDocument* document) = 0;
    // Shows the document to the user: the Editor page, the document active with the focus.
    virtual void ShowDocument(LQuorvinDocument* document) = 0;
    // Lets a pending in-place edit finish, then tells whether the document is modified.
    virtual bool FinishEditAndCheckModified(LQuorvinDocument* document) = 0;
    // Saves to the document's own path (asking for one when it has none); false on failure.
    virtual bool Save(LQuorvinDocument* document) = 0;
    // The preview forgets the document before it closes.
    virtual void ForgetPreview(LQuorvinDocument* document) = 0;
    // False when the document refused to close.
    virtual bool Close(LQuorvinDocument* document) = 0;
};
