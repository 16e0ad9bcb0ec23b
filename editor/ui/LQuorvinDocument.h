// One open document of the editor area, one tab of the Editor page: its views (the text view
// its own, the others made by the factory registered for their kind), the window that hosts
// their windows, its identity (path or title), the format its file was read in, content format
// and document type, its last results and the files associated with it. The editor area creates
// and deletes documents.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <wx/window.h>

#include "editor/core/DocumentChecks.h"
#include "editor/core/DocumentPreview.h"
#include "editor/core/DocumentRules.h"
#include "editor/core/LDocumentFile.h"
#include "editor/core/LDocumentInterface.h"
#include "editor/core/LEntryHelperSchema.h"
#include "editor/core/LFileAssociation.h"
#include "editor/core/LResultsPublish.h"
#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LQuorvinView.h"
#include "editor/ui/LTextViewOwner.h"
#include "engine/util/LFileStamp.h"
#include "json/tree/LJSONNode.h"

class LEditorAppServices;
class LQuorvinEditorParentWnd;
class LValidateResults;
class LXMLCatalog;
struct LFileExtensionRecord;

// The window a document puts into its tab: it hosts the views' windows and keeps each of them
// filling its client area.
class LQuorvinViewsParent : public wxWindow {
public:
    LQuorvinViewsParent(wxWindow* parent, LQuorvinEditorParentWnd* editor);

    LQuorvinEditorParentWnd* GetEditor() const { return m_editor; }
    // The window fills the client area from now on.
    void AddChildWindow(wxWindow* window);

private:
    void OnSize(wxSizeEvent& event);

    LQuorvinEditorParentWnd* m_editor;
    std::vector<wxWindow*> m_children;
};

class LQuorvinDocument : public LTextViewOwner, public LDocumentInterface {
public:
    explicit LQuorvinDocument(LEditorAppServices* services);
    ~LQuorvinDocument() override;
    LQuorvinDocument(const LQuorvinDocument&) = delete;
    LQuorvinDocument& operator=(const LQuorvinDocument&) = delete;

    // Creates the views parent in the tab control and the views' windows. False on failure.
    bool CreateWindows(LQuorvinEditorParentWnd* editor, wxWindow* tabControl, const wxRect& rect);
    LQuorvinViewsParent* GetViewsParent() const { return m_viewsParent; }

    // Switches the active view; text null takes the old view's text (or, for a new document,
    // the template's). False when the switch was refused; the old view stays active.
    bool SetViewKind(LViewKind kind, bool setFocus, const std::u16string* text,
                     LContentFormat templateFormat);
    void ShowTextView(const std::u16string& text, bool setFocus);
    LViewKind GetViewKind() const override { return m_viewKind; }
    // Null while no view is chosen.
    LQuorvinView* GetActiveView();
    // A capability of the active view; null without a view or where it has not got it.
    template <class C> C* GetActiveCapability() {
        LQuorvinView* view = GetActiveView();
        return view ? view->Capability<C>() : nullptr;
    }
    // The views this document can switch to: the text view, and each kind the application gives
    // a factory for.
    LAvailableViews GetAvailableViews() const;
    LQuorvinTextView& GetTextView() { return m_textView; }
    // The grid view once it was made (the document was shown in it), else null.
    LViewGridEditing* GetGridView() const;

    // Content format and document type from a file-extension record, or, without one, from
    // what the active view detects.
    void ApplyFileExtension(const LFileExtensionRecord* record);
    const LFileExtensionRecord* LookupFileExtension() const;

    // Identity. The associations stored for the path replace the document's unless
    // keepAssociations is set (a save: the document's are newer than the stored row).
    void SetPath(const std::u16string& path, bool keepAssociations = false);
    const std::u16string& GetPath() const override { return m_path; }
    void SetTitle(const std::u16string& title);
    const std::u16string& GetTitle() const { return m_title; }
    std::u16string GetDisplayName() const override;
    void UpdateDocumentType();

    // The file as it was last read or written.
    const LFileStamp& GetFileStamp() const override { return m_fileStamp; }
    void SetFileStamp(const LFileStamp& stamp) { m_fileStamp = stamp; }
    // Takes the stamp of the file at the path now (a missing file gives an empty stamp).
    void RefreshFileStamp();
    // The encoding the file was read in (24: not known).
    LTextEncoding GetEncoding() const { return m_format.m_encoding; }
    const LDocumentTextFormat& GetTextFormat() const override { return m_format; }
    void SetTextFormat(const LDocumentTextFormat& format) { m_format = format; }

    LContentFormat GetContentFormat() const override { return m_contentFormat; }
    LDocumentType GetDocumentType() const override { return m_documentType; }

    // Content.
    bool SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint);
    void GetText(std::u16string& text) override;
    void GetTextStart(std::u16string& text, std::size_t length) override;
    bool GetTextUtf8(std::string& text) override;
    bool GetLineRangeEdit(LLineRangeEdit& edit) override;
    bool SelectXPath(const std::u16string& xpath);
    bool Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
              bool regularExpression);
    void OnIdle();
    bool OnEditCommand(int commandId, LEditReach reach = LEditReach::FocusedView);
    bool OnUpdateEditCommand(LCommandUpdate& update, LEditReach reach = LEditReach::FocusedView);
    void PrepareClose();

    // The modified flag; set by the editor area from the views' save points.
    bool IsModified(bool commitFirst);
    void SetModifiedFlag(bool modified);
    // The text is no text of its file (a copy recovered after the program ended unsaved): the
    // document stays modified, even back at its save point, until it is saved or reloaded.
    void SetTextNotOnDisk() { m_textNotOnDisk = true; }
    // Where Save As starts for a document on no disk (a made document's source's folder); empty:
    // the folder the File Explorer lists.
    void SetSaveFolder(std::u16string folder) { m_saveFolder = std::move(folder); }

    // A check of what the user sees (not of the file), as PlanDocumentCheck decides it: its
    // results are published (PublishResults, with how); a check that produced nothing clears the
    // stored results. Nothing happens without an active view. catalog (may be null) and
    // externalSchema (empty: none) serve validation.
    // A check of the text runs on a worker of the application (its services') over a copy of
    // the text, so typing goes on meanwhile: its results are published when it ends, and when the
    // text changed meanwhile they say so and the caret stays where it is. A check started while
    // one runs replaces it (the running one is stopped and its results dropped); closing the
    // document stops it. The large-file view's checks run as that view runs them, the grid's
    // XML check and a Schematron schema's check here.
    void RunCheck(LCheckKind kind, LXMLCatalog* catalog, const std::u16string& externalSchema = {},
                  const LResultsPublish& how = {});
    // A check runs on a worker for this document.
    bool IsCheckRunning() const override { return m_checkInHand != nullptr; }
    // Stops the check running on a worker (its results are dropped).
    void StopCheck();
    // The text as UTF-8 in a copy of its own (the text view's: a plain copy of its bytes), for a
    // worker.
    std::shared_ptr<const std::string> ShareTextUtf8();
    // The one way a check or a command publishes its results (null: clears them): they are
    // stamped with the time and kept here, unchanged from then on; the application hears them
    // (its Reports page keeps the same object) and how the Results pane takes them.
    void PublishResults(std::unique_ptr<LValidateResults> results, const LResultsPublish& how = {});
    // The same for results the caller keeps: a copy is published.
    void PublishResults(const LValidateResults* results, const LResultsPublish& how = {});

    // Results: the last check's. SetResults stores a copy of results as they are (no stamp, not
    // published): a document opened with the results a report holds.
    void SetResults(const LValidateResults* results);
    const LValidateResults* GetResults() const override { return m_results.get(); }
    void ClearResults();
    // Moves to a stored result; openedElsewhere tells that it named another file, which was
    // opened with it (nothing moves here then). False when nothing was placed here.
    bool GoToResult(std::int32_t index, bool& openedElsewhere);
    void GoToFirstResult() override;

    // Associations.
    void SetAssociations(const LFileAssociation& association);
    const LFileAssociation& GetAssociations() const override { return m_associations; }
    bool IsJSONSchema() const override { return m_associations.m_isJSONSchema; }
    // Words the JSON completion offers: the schema words of the draft that the text's "$schema"
    // names now (while marked as a JSON schema), and the property names found in the document.
    const std::set<std::u16string>& GetJSONWords() const override;
    void AddJSONWord(const std::u16string& word) override {
        m_jsonWords.insert(word);
        m_jsonNames.insert(word);
    }
    std::u16string GetJSONSchemaPath() const;
    // The schema to open for the document: the one its XML text names (xsi:schemaLocation, else
    // xsi:noNamespaceSchemaLocation), else its JSON schema; relative ones from the document's
    // folder. Empty when it has none.
    std::u16string GetAssignedSchemaPath();

    // The preview: the file the preview pane named for it, and what the last preview made. The
    // page is set when the preview is shown from a text (an HTML document's own, or output that
    // must not be written over the document's own file); empty: the file is shown.
    void SetPreviewFile(const LPreviewFileEntry& entry) { m_previewFile = entry; }
    const LPreviewFileEntry& GetPreviewFile() const { return m_previewFile; }
    const std::optional<std::u16string>& GetPreviewPage() const { return m_previewPage; }
    // The preview in steps, the transformation running elsewhere: what the current text and
    // associations decide (the associated stylesheet, or the schema documentation stylesheet for
    // a W3C XML Schema; an HTML document without one is its own page), and the answer taken
    // (false with the reason in error, which may be empty).
    // askEngine false: the XSL engine is taken as missing, without asking for it (asking may
    // wait for the Java start).
    LPreviewPlan PlanPreview(bool askEngine = true);
    bool TakePreviewOutcome(LPreviewOutcome outcome, std::u16string& error);

    // Saves to the path (asking for one without a path or with saveAs); reports failures in a
    // message box. False when not saved (cancelled or failed; the document stays modified).
    bool Save(bool saveAs);
    // Reads the file again (asking first when modified); a failure leaves the document as it was.
    void Reload();

    // Increased on every change of the content.
    std::uint64_t GetChangeCounter() const override { return m_changeCounter; }

    // LTextViewOwner.
    void OnSavePointReached() override;
    void OnSavePointLeft() override;
    void OnTextChanged() override;
    void OnViewFocused() override;
    void OnCloseRequested() override;
    void ShowPositionStatus(const std::u16string& text) override;
    // A view of another kind tells its caret's place (the large-file view): shown while that
    // view is the one the document shows.
    void ShowPositionStatusOf(LViewKind kind, const std::u16string& text);
    void ShowContextMenu(wxWindow* window, const wxPoint& point) override;
    std::u16string GetCheckPath() const override;
    LDocumentLoader* GetDocumentLoader() override;
    std::int32_t GetMaxParserResults() const override;
    void ReloadEntryHelpers() override;
    LXPathEvaluator* GetXPathEvaluator() override;
    bool LookupSchemaEntryHelpers(LXMLCaretContext& context) override;
    const LJSONNode* GetJSONSchemaTree() override;
    const LRDFClassCatalog* GetClassCatalog() override;
    bool ShowStatusMessage(const std::u16string& text) override;
    bool IsJSONPointerInStatus() const override;
    std::uint64_t GetStatusMessageSerial() const override;

    LEditorAppServices* GetServices() const { return m_services; }
    // The schema behind the XML entry helpers, as the last ReloadEntryHelpers found it. A schema
    // file is compiled on a worker: until it is done the helpers offer what they offer without.
    const LEntryHelperSchema& GetEntryHelperSchema() const { return m_entryHelperSchema; }
    // A schema for the entry helpers is being compiled.
    bool IsLoadingEntryHelpers() const { return m_entryHelperLoad != nullptr; }
    // The grammars the XML entry helpers look in; no validator when there are none.
    LSchemaSource GetEntryHelperSource();

private:
    // The caret field's text for the view shown, whichever view it is.
    void ShowViewPositionStatus(const std::u16string& text);
    // Destroys the views parent after the views (declared before them, so destroyed after).
    struct WindowHolder {
        LQuorvinViewsParent* m_window = nullptr;
        ~WindowHolder();
    };

    LQuorvinEditorParentWnd* Editor() const;
    // The view of a kind a factory makes, made on first use; null without a factory or on failure.
    LQuorvinView* FactoryView(LViewKind kind);
    // Shows a view made by a factory with the text, or without one the template of the format (a
    // grid starts an XML document from its declaration alone); when it refuses, the text view
    // shows that text if textViewOnRefusal, else false.
    bool ShowFactoryView(LViewKind kind, const std::u16string* text, LContentFormat templateFormat,
                         bool setFocus, bool textViewOnRefusal);
    // A check that ran into nothing to publish: the application hears the results it has again
    // when how asks for the pane.
    void TellResultsAgain(const LResultsPublish& how);
    // Runs the plan's check of the text on a worker (see RunCheck).
    void StartCheck(const LDocumentCheckPlan& plan, LXMLCatalog* catalog, const LResultsPublish& how);
    struct CheckInHand;
    void CheckEnded(const std::shared_ptr<CheckInHand>& check, std::unique_ptr<LValidateResults> results);
    // Forgets the entry helpers' schema and drops the compile under way.
    void ClearEntryHelpers();
    // The compiled schema of the load under way arrived.
    void AdoptEntryHelpers(std::unique_ptr<LEntryHelperGrammar> grammar);

    LEditorAppServices* m_services;
    WindowHolder m_windows;
    LQuorvinTextView m_textView;
    // By LViewKind: the views made by factories (they go before the views window).
    std::array<std::unique_ptr<LQuorvinView>, 4> m_factoryViews;
    LQuorvinViewsParent*& m_viewsParent = m_windows.m_window;
    LViewKind m_viewKind = LViewKind::None;
    std::u16string m_path;
    bool m_modified = false;
    std::u16string m_saveFolder;
    bool m_textNotOnDisk = false;
    // The text as it was opened or last saved: what an unmodified document holds.
    std::optional<LTextFingerprint> m_unmodifiedText;
    std::u16string m_title;
    LFileStamp m_fileStamp;
    LContentFormat m_contentFormat = LContentFormat::XML;
    LDocumentType m_documentType = LDocumentType::Plain;
    LDocumentTextFormat m_format;
    std::shared_ptr<const LValidateResults> m_results;
    LFileAssociation m_associations;
    // The completion's words, the names among them, and the draft whose schema words they hold
    // (0: none); the draft follows the text as it is edited.
    mutable std::set<std::u16string> m_jsonWords;
    std::set<std::u16string> m_jsonNames;
    mutable int m_jsonWordsDraft = 0;
    void FollowJSONSchemaDraft() const;
    // The associated JSON schema read for the entry helpers, the file it came from and when it
    // was last compared with that file.
    std::unique_ptr<LJSONNodeDoc> m_jsonSchemaTree;
    std::u16string m_jsonSchemaTreePath;
    LFileStamp m_jsonSchemaTreeStamp;
    std::uint32_t m_jsonSchemaTreeChecked = 0;
    std::uint64_t m_changeCounter = 0;
    LPreviewFileEntry m_previewFile;
    std::optional<std::u16string> m_previewPage;
    LEntryHelperSchema m_entryHelperSchema;
    // The schema compile under way; only the document holds it, so a worker's result for a
    // document gone or reloaded since finds it expired.
    struct EntryHelperLoad;
    std::shared_ptr<EntryHelperLoad> m_entryHelperLoad;
    // The check running on a worker; only the document holds it, so the results of a check
    // stopped or replaced since find it expired.
    std::shared_ptr<CheckInHand> m_checkInHand;
};
