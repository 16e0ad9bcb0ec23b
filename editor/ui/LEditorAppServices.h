// What the documents and the editor area need of the application: its settings and lists, the
// history database's associations, and the application's own reactions (activation, opening a
// file for a result, closing with the save prompt). The application's document glue implements
// it and tells the documents' events on to whoever follows them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/core/DocumentKinds.h"
#include "editor/core/LFileAssociation.h"
#include "engine/validation/LDocumentLoader.h"

class LAppSettingsData;
class LBackgroundJob;
class LColorTable;
class LFileExtensionList;
class LQuorvinDocument;
class LQuorvinViewFactory;
class LRDFClassCatalog;
class LValidateResults;
class LXercesValidator;
class LXPathEvaluator;
class LXSLEngine;
class wxPoint;
class wxWindow;
struct LEditorFont;
struct LResultsPublish;

class LEditorAppServices {
public:
    virtual ~LEditorAppServices() = default;

    virtual LAppSettingsData& GetSettings() = 0;
    virtual const LFileExtensionList& GetFileExtensions() = 0;
    virtual LColorTable& GetColorTable() = 0;
    virtual const LEditorFont& GetEditorFont() = 0;
    // Given to validators so that references to open documents read the edited text; may be null.
    virtual LDocumentLoader* GetDocumentLoader() = 0;

    // The stored associations of a path (compared as it is); false when none are stored.
    virtual bool LoadFileAssociation(const std::u16string& path, LFileAssociation& association) = 0;
    virtual void SaveFileAssociation(const std::u16string& path, const LFileAssociation& association) = 0;

    // The document's file was given a new path or read again (its stamp is fresh).
    virtual void OnDocumentFileChanged(LQuorvinDocument* document) = 0;
    // The active document changed while its tab was already selected.
    virtual void OnActiveDocumentChanged() = 0;
    // The document was written to its file.
    virtual void OnDocumentSaved(LQuorvinDocument* document) { (void)document; }
    // GUI thread, as a save on a worker starts: what the worker runs right after the file is in
    // place, on its own thread (empty: nothing).
    virtual std::function<void()> TakeSaveLandedWork(LQuorvinDocument* document) {
        (void)document;
        return {};
    }
    // Its content or its modified state changed (every keystroke: cheap work only).
    virtual void OnDocumentEdited(LQuorvinDocument* document) { (void)document; }
    // The document is closing (it is still whole during the call).
    virtual void OnDocumentClosed(LQuorvinDocument* document) { (void)document; }
    // The document's results changed (published, set or cleared) or lead into another view now;
    // how says how the Results pane takes them, and carries the results a check published (the
    // Reports page keeps them).
    virtual void OnResultsChanged(LQuorvinDocument* document, const LResultsPublish& how) {
        (void)document;
        (void)how;
    }
    // The document's associations were set (by the Quick Associations pane, a command, or its
    // stored row when it was given a path).
    virtual void OnAssociationsChanged(LQuorvinDocument* document) { (void)document; }
    // The user selected a document's tab.
    virtual void ActivateDocumentFromTab(LQuorvinDocument* document) = 0;
    // Opens (or finds) the file and shows the result there; null when it could not be opened.
    virtual LQuorvinDocument* OpenDocumentWithResults(const std::u16string& path,
                                                      const LValidateResults& results,
                                                      LViewKind viewKind) = 0;
    // Closes the document, asking about unsaved changes first.
    virtual void CloseDocument(LQuorvinDocument* document) = 0;
    // Makes the Editor page the selected page of the main window.
    virtual void ShowEditorPage() = 0;

    // The caret's place for the status bar ("Ln 1   Col 1   Ch 1").
    virtual void ShowPositionStatus(const std::u16string& text) = 0;
    // The editor's context menu at a point of the window's client area.
    virtual void ShowEditorContextMenu(wxWindow* window, const wxPoint& point) = 0;
    // The application's validator that holds the built-in schemas (ISO Schematron among them);
    // null: none.
    virtual LXercesValidator* GetEntryHelperValidator() { return nullptr; }
    // Runs work on a worker that the exit stops, then done on the GUI thread once it has ended
    // (not when the application goes first). The work must own what it uses. Returns the job,
    // which the caller may ask to stop (done still follows its end). Without workers (this
    // default) both run at once and there is no job.
    virtual std::shared_ptr<LBackgroundJob>
    RunInBackground(const std::u16string& name, std::function<void(const std::atomic<bool>& stop)> work,
                    std::function<void()> done) {
        (void)name;
        const std::atomic<bool> stop{false};
        work(stop);
        done();
        return nullptr;
    }
    // Status field 0 while a document's check runs on a worker: its words, taken back with an
    // empty text (the field then shows what stood before).
    virtual void ShowCheckStatus(const LQuorvinDocument* document, const std::u16string& text) {
        (void)document;
        (void)text;
    }
    // A loader a worker may use: the modified open documents' texts as they are now, other files
    // from disk. Null: files are read from disk. The text of document taken already (as
    // ShareTextUtf8 gives it) is shared, not copied again.
    virtual std::unique_ptr<LDocumentLoader>
    SnapshotDocumentLoader(const LQuorvinDocument* document = nullptr,
                           std::shared_ptr<const std::string> taken = nullptr) {
        (void)document;
        (void)taken;
        return nullptr;
    }
    // The XPath evaluator of the GUI thread (the views select nodes by expression); null: none.
    virtual LXPathEvaluator* GetXPathEvaluator() { return nullptr; }
    // The application's XSL engine (it may wait for the Java start); null: none.
    virtual LXSLEngine* GetXSLEngine() { return nullptr; }
    // What makes the views of a kind that a feature above the editor gives (the large-file
    // view); null: this build has no such view.
    virtual LQuorvinViewFactory* GetViewFactory(LViewKind kind) {
        (void)kind;
        return nullptr;
    }

    // Caret context and entry helpers.
    // Status field 0 of the main window (the parent path at the caret); false without one.
    virtual bool SetStatusMessage(const std::u16string& text) {
        (void)text;
        return false;
    }
    // Counts the texts SetStatusMessage gave field 0 (by anyone); 0 without a main window.
    virtual std::uint64_t GetStatusMessageSerial() { return 0; }
    // The "Display JSON pointer in status line" toggle: field 0 is the pointer's while it is on.
    virtual bool IsJSONPointerInStatus() { return false; }
    // The classes offered for "@type" and "@id" values of JSON-LD documents; null: none.
    virtual const LRDFClassCatalog* GetClassCatalog() { return nullptr; }
};
