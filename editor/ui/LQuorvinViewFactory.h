// Views that belong to a feature above the editor reach a document through a factory that the
// application registers at start-up (LEditorAppServices::GetViewFactory): the large-file view is
// the Large File Viewer's window, which lives in explorer/ (explorer/core decides, explorer/ui
// draws), and the editor never includes it. Views of the editor's own (text, grid, JSON Schema)
// are made by the document itself.
#pragma once

#include <memory>

#include "editor/core/DocumentKinds.h"

class LQuorvinDocument;
class LQuorvinView;
class wxWindow;

class LQuorvinViewFactory {
public:
    virtual ~LQuorvinViewFactory() = default;
    // A new view of the kind for the document, its window a child of parent (the document's views
    // window, which sizes it); null when it cannot be made. The document owns the view and asks
    // for one of each kind at most once.
    virtual std::unique_ptr<LQuorvinView> CreateView(LViewKind kind, LQuorvinDocument& document,
                                                     wxWindow* parent) = 0;
};
