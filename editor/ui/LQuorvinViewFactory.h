// Every view but the text view reaches a document through the factory that the application
// registers for its kind at start-up (LEditorAppServices::GetViewFactory); a kind without one is
// not offered. The large-file view can only come this way: it is the Large File Viewer's window,
// which lives in explorer/ (explorer/core decides, explorer/ui draws), and the editor never
// includes it.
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
