// The narrow services through which one glue class reaches another, those that name the
// editor's windows (the others: app/core/DocumentServices.h). LAppGlue hands each glue class the
// ones it uses; the comment of each says which glue class implements it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/DocumentServices.h"
#include "app/core/MainWindowLayout.h"
#include "editor/core/DocumentKinds.h"
#include "editor/core/LResultsPublish.h"

class LDocumentInterface;
class LDocumentLoader;
class LOpenDocuments;
class LQuorvinDocument;
class LQuorvinEditorParentWnd;
class LQuorvinFindReplacePane;
class LQuorvinViewFactory;
class LReportCtrlValidatorWndParentInterface;
class LValidateResults;
class LXPathEvaluator;
struct LEditorFont;
struct LFindRequest;
struct LFindSettings;

// The kinds of document view that features above the editor give (the large-file view)
// (LAppEditor).
class LViewFactoryRegistry {
public:
    virtual ~LViewFactoryRegistry() = default;
    // Null takes it away. Registered before documents open.
    virtual void SetViewFactory(LViewKind kind, LQuorvinViewFactory* factory) = 0;
};

// The editor in the Editor page and its documents, with what their views are given from above
// (their kinds' factories, the GUI thread's XPath evaluator, the JSON pointer toggle) (LAppEditor).
class LEditorDocuments : public LViewFactoryRegistry {
public:
    // Null: no window (before it, at exit).
    virtual LQuorvinEditorParentWnd* GetEditor() const = 0;
    // The Editor page's active document; null without one.
    virtual LQuorvinDocument* GetActiveDocument() const = 0;
    // The open document with exactly this path, or null.
    virtual LQuorvinDocument* FindDocumentByPath(const std::u16string& path) = 0;
    // The open document that the interface stands for; null when it is not open here.
    virtual LQuorvinDocument* FindDocument(const LDocumentInterface* document) const = 0;
    // Every open document, in order of opening; none while the editor goes.
    virtual std::vector<LQuorvinDocument*> ListDocuments() const = 0;
    // Brings the document to the front of its group, with the keyboard when setFocus.
    virtual void ActivateDocument(LQuorvinDocument* document, bool setFocus) = 0;
    // The open documents as the recovery copies meet them; null: no window.
    virtual LOpenDocuments* GetOpenDocuments() = 0;
    // Who handles clicks on a document's rows in the Results pane (going to the result); null: no
    // window.
    virtual LReportCtrlValidatorWndParentInterface* GetResultRows() = 0;
    // Who forgets a closing document's preview (the preview pane's glue); empty: nobody.
    virtual void SetPreviewForgetter(std::function<void(LQuorvinDocument*)> forget) = 0;
    // Closes the document, asking first (unless noPrompt) when it is modified; false when it
    // stays open.
    virtual bool CloseDocument(LQuorvinDocument* document, bool noPrompt) = 0;
    // False when one stays open.
    virtual bool CloseAllDocuments() = 0;
    // The validators' loader of documents: an open document's text with its unsaved edits, else
    // the file.
    virtual LDocumentLoader* GetDocumentLoader() = 0;
    // The GUI thread's XPath evaluator, which the views use (null takes it away).
    virtual void SetXPathEvaluator(LXPathEvaluator* evaluator) = 0;
    // The application's "Display JSON pointer in status line" toggle (not saved).
    virtual void SetJSONPointerInStatus(bool show) = 0;
    virtual bool IsJSONPointerInStatus() = 0;
};

// The editor's look that Tools > Options changes (LAppEditor).
class LEditorAppearance {
public:
    virtual ~LEditorAppearance() = default;
    virtual void ApplyFontToAllDocuments(const LEditorFont& font) = 0;
    // Every document's grid view, shown or not.
    virtual void ApplyGridCompactMode(bool compact) = 0;
};

// Where a document the program made comes from: the source's path (empty: none), whose folder
// Save As starts in and where a file of the same name makes the output's name taken, and the
// postfix of a name of its own (OutputDocumentName).
struct LOutputSource {
    std::u16string path;
    std::u16string postfix;
};

// Files and texts into the editor (LAppDocumentOpener).
class LDocumentOpening {
public:
    virtual ~LDocumentOpening() = default;
    // The one way a file reaches the editor. results may be null; resultIndex < 0: none.
    virtual LQuorvinDocument* OpenDocument(const std::u16string& path,
                                           const LValidateResults* results = nullptr,
                                           int resultIndex = -1) = 0;
    // A new document of that text (null: the format's template), shown in front.
    virtual LQuorvinDocument* CreateDocumentFromText(const std::u16string& displayName,
                                                     const std::u16string* text, LContentFormat contentFormat,
                                                     LViewKind view) = 0;
    // A new document of a text the program made (a transformation's, conversion's or signature's
    // output), shown in front: it is on no disk, so it stays modified until the user saves it
    // and is never closed without a question. Its name is displayName while that is free among
    // the open documents and in the source's folder, else one of its own.
    virtual LQuorvinDocument* OpenOutputDocument(const std::u16string& displayName,
                                                 const std::u16string& text, LContentFormat contentFormat,
                                                 LViewKind view, const LOutputSource& source) = 0;
    // Brings an open document to the front.
    virtual void ShowDocument(LDocumentInterface* document) = 0;
};

// The open documents as a transformation meets them (LAppDocumentOpener).
class LStylesheetDocuments {
public:
    virtual ~LStylesheetDocuments() = default;
    // The text of the document open on that path, its unsaved edits included; false when none is.
    virtual bool GetOpenText(const std::u16string& path, std::u16string& text) const = 0;
    // A failed stylesheet's results (null: none), published (with how) on the stylesheet, brought
    // forward or opened, when they are its, else on the document.
    virtual void PlaceTransformResults(LQuorvinDocument& document, const LValidateResults* results,
                                       bool inStylesheet, const std::u16string& stylesheetPath,
                                       const LResultsPublish& how) = 0;
};

// The document opener as commands that make, transform and change documents meet it: opening,
// the open documents' texts and the checks after a change (LAppDocumentOpener).
class LDocumentOpenerServices : public LDocumentOpening,
                                public LStylesheetDocuments,
                                public LDocumentCheckServices {};

// The find pane as a page with a search of its own meets it (LAppFindReplace).
class LPageSearchHost {
public:
    // A page other than the Editor that searches with the pane's settings (null: none).
    using PageSearch = std::function<void(const LFindSettings& settings, const LFindRequest& request)>;
    virtual ~LPageSearchHost() = default;
    virtual void SetPageSearch(LMainTabPage page, PageSearch search) = 0;
    // Null: no pane.
    virtual LQuorvinFindReplacePane* GetPane() const = 0;
};
