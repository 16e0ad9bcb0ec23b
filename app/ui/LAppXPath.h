// The XPath Evaluator pane in the main window: places it, evaluates its expression on the Editor
// page's active document (XPath 2.0 on a worker that has the Java thread do the work, so typing
// never waits; a JSON Pointer in place for JSON documents), shows the rows, selects a clicked
// node's start tag, keeps the caption ("JSON Pointer Evaluator" for JSON) and takes the edit
// commands while its expression editor has the focus.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "app/core/LDocumentEvents.h"
#include "app/ui/CMainFrame.h"
#include "editor/core/LXPathEvaluationQueue.h"
#include "editor/ui/LQuorvinXPathPane.h"

class LDocumentCheckServices;
class LEditorDocuments;
class LQuorvinDocument;
class wxCommandEvent;
class wxUpdateUIEvent;

class LAppXPath : public LDocumentEventsListener,
                  public LQuorvinXPathPaneEvents,
                  public LEditCommandReceiver {
public:
    LAppXPath(LEditorDocuments& documents, LDocumentCheckServices& documentChecks, LDocumentEvents& events,
              LXPathEvaluator::RuntimeSource runtime);
    ~LAppXPath() override;
    LAppXPath(const LAppXPath&) = delete;
    LAppXPath& operator=(const LAppXPath&) = delete;

    // Places the pane, binds Evaluate (282) and registers the edit receiver. Null: the window is
    // going; the evaluation in hand is waited for.
    void Attach(CMainFrame* frame);
    LQuorvinXPathPane* GetPane() const { return m_pane; }

    // Clears the list and evaluates the pane's expression on the active document.
    void EvaluateExpression(bool fromSelection);
    // Evaluations posted whose answers have not come back yet.
    bool IsEvaluating() const { return m_waitingFor != 0; }

    // LQuorvinXPathPaneEvents
    void Evaluate(const std::u16string& expression, bool fromSelection) override;
    void OnResultActivated(int row) override;
    // Ends the evaluation in hand; its answer says it was stopped.
    void StopEvaluation() override;

    // LDocumentEventsListener: the caption follows the document and the page, the rows the
    // document.
    void OnActiveDocumentChanged(LDocumentInterface* document) override;
    void OnMainTabChanged(LMainTabPage page) override;
    void OnDocumentClosed(LDocumentInterface& document) override;

    // LEditCommandReceiver: the expression editor's clipboard and undo.
    bool TakesEditCommand(int id) override;
    bool IsEditCommandEnabled(int id) override;
    void DoEditCommand(int id) override;

private:
    void UpdateCaption();
    void UpdateEvaluateTip();
    // A document the pane does not evaluate (the large-file view): one row says why, in place of
    // an empty list; the row goes when the document is shown in a view that evaluates.
    void UpdateNotEvaluatedRow();
    // Why the selected page is not evaluated (empty on the Editor page's).
    std::u16string_view PageReason() const;
    // Off the Editor page the list says why in place of "No results", and the rows, which are
    // the Editor page's active document's, wait for that page.
    void UpdatePageReason();
    std::uint64_t SerialOf(LQuorvinDocument* document);
    LQuorvinDocument* DocumentOfSerial(std::uint64_t serial) const;
    // Whether rows of that document serial (0: computed on no document) are the active
    // document's.
    bool BelongsToActiveDocument(std::uint64_t serial) const;
    void OnAnswer(LXPathAnswer answer);
    void OnEvaluateCommand(wxCommandEvent& event);
    bool IsEvaluateEnabled() const;

    LEditorDocuments& m_documents;
    LDocumentCheckServices& m_documentChecks;
    LXPathEvaluator::RuntimeSource m_runtime;
    // The GUI thread's evaluator, for the views' SelectXPath with an expression.
    LXPathEvaluator m_guiEvaluator;
    std::unique_ptr<LXPathEvaluationQueue> m_queue;
    std::uint64_t m_waitingFor = 0;
    // Documents named by serial numbers: rows never hold a document's address.
    std::unordered_map<LDocumentInterface*, std::uint64_t> m_serials;
    std::uint64_t m_nextSerial = 1;
    // Answers queued to the GUI thread check it: gone when this object is.
    std::shared_ptr<LAppXPath*> m_alive;
    LDocumentEvents::Subscription m_subscription;
    CMainFrame* m_frame = nullptr;
    LQuorvinXPathPane* m_pane = nullptr;
};
