/*
 * Drives the XPath pane. Attach creates the pane and wires its callbacks, update-UI refresh and
 * edit receiver. EvaluateExpression reads the active document's text and either evaluates a JSON
 * Pointer on the spot or posts an XPath request to a worker queue; OnAnswer receives that answer
 * on the GUI thread. Rows carry a serial number from m_serials rather than a document: SerialOf
 * fills the map on first use and OnDocumentClosed removes entries, so rows of a closed document
 * resolve to nothing. m_waitingFor holds the number of the one request still wanted, and every
 * other answer is dropped.
 */
#include "app/ui/LAppXPath.h"

#include <wx/button.h>

#include "app/core/DocumentServices.h"
#include "app/core/EditCommandRouting.h"
#include "app/ui/CommandUi.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/WxText.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinView.h"
#include "editor/ui/LQuorvinXQillaResultsWnd.h"
#include "engine/results/LValidateResults.h"
#include "engine/xpath/LXPathDocument.h"
#include "json/pointer/JSONPointerEvaluation.h"

// A null runtime source is replaced by one that returns no runtime, so m_runtime can always be
// called; m_guiEvaluator is declared after m_runtime, so it is built from the already-set source.
LAppXPath::LAppXPath(LEditorDocuments& documents, LDocumentCheckServices& documentChecks,
                     LDocumentEvents& events, LXPathEvaluator::RuntimeSource runtime)
    : m_documents(documents), m_documentChecks(documentChecks),
      m_runtime(runtime ? runtime : [] { return static_cast<LJavaRuntime*>(nullptr); }),
      m_guiEvaluator(m_runtime), m_alive(std::make_shared<LAppXPath*>(this)),
      m_subscription(events.Subscribe(*this)) {}

LAppXPath::~LAppXPath() {
    // Resetting m_alive first makes any answer still queued on the GUI thread find no object; then
    // the queue goes, and the documents stop using m_guiEvaluator before it is destroyed.
    m_alive.reset();
    m_queue.reset();
    m_documents.SetXPathEvaluator(nullptr);
}

void LAppXPath::Attach(CMainFrame* frame) {
    // Teardown happens only when a frame is replaced by null; attaching a second frame over a
    // first keeps the queue.
    if (m_frame && !frame) {
        // The worker goes before the pane it answers to.
        m_queue.reset();
        // Nothing is awaited any more, so IsEvaluating reports false.
        m_waitingFor = 0;
        m_frame->SetEditReceiver(LEditTarget::XPathPane, nullptr);
        m_documents.SetXPathEvaluator(nullptr);
    }
    m_frame = frame;
    // The old pane pointer is dropped in every case; only a non-null frame gets a new pane.
    m_pane = nullptr;
    if (!frame)
        return;
    m_pane = new LQuorvinXPathPane(frame->GetPaneParent(LPane::XPath), frame);
    m_pane->SetEvents(this);
    // The pane asks these callbacks each time, so their answers follow the current document and
    // page.
    m_pane->SetEnabler([this] { return IsEvaluateEnabled(); });
    m_pane->SetRunningQuery([this] { return IsEvaluating(); });
    // The document's format can change after it became active (detected from its text): the
    // caption is checked again whenever the pane's controls are updated.
    m_pane->GetEvaluateButton()->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        // Skip lets the button's own update handling run as well.
        event.Skip();
        UpdateCaption();
        UpdateEvaluateTip();
        UpdatePageReason();
        UpdateNotEvaluatedRow();
    });
    frame->SetPaneWindow(LPane::XPath, m_pane);
    frame->SetEditReceiver(LEditTarget::XPathPane, this);
    frame->BindCommand(cmd::kEvaluateXPath, &LAppXPath::OnEvaluateCommand, this);
    // Views use this GUI-thread evaluator for SelectXPath only while the pane exists; Attach(null)
    // and the destructor withdraw it.
    m_documents.SetXPathEvaluator(&m_guiEvaluator);
    UpdateCaption();
}

bool LAppXPath::IsEvaluateEnabled() const {
    const LQuorvinDocument* document = m_documents.GetActiveDocument();
    // With no active document this is still enabled; EvaluateExpression then clears the list and
    // returns.
    return m_frame && m_pane && m_frame->GetSelectedPage() == LMainTabPage::Editor &&
           !m_pane->GetExpression().empty() &&
           (!document || XPathNotEvaluatedReason(document->GetViewKind()).empty());
}

void LAppXPath::OnEvaluateCommand(wxCommandEvent&) {
    if (m_pane && IsEvaluateEnabled())
        EvaluateExpression(m_pane->FromSelection());
}

void LAppXPath::Evaluate(const std::u16string&, bool fromSelection) {
    // The pane's expression is read again where it is used.
    EvaluateExpression(fromSelection);
}

std::uint64_t LAppXPath::SerialOf(LQuorvinDocument* document) {
    // try_emplace inserts m_nextSerial only for an unseen document: the first call on A gives 1
    // and advances the next serial to 2, and a later call on A still gives 1. Since serials start
    // at 1, 0 never names a document.
    auto [it, added] = m_serials.try_emplace(document, m_nextSerial);
    if (added)
        ++m_nextSerial;
    return it->second;
}

// A linear search over the map; the address found is handed to FindDocument rather than returned
// directly.
LQuorvinDocument* LAppXPath::DocumentOfSerial(std::uint64_t serial) const {
    // Serial 0 marks rows computed on no document.
    if (serial == 0)
        return nullptr;
    for (const auto& [document, number] : m_serials)
        if (number == serial)
            return m_documents.FindDocument(document);
    return nullptr;
}

void LAppXPath::EvaluateExpression(bool fromSelection) {
    // Typing off the Editor page evaluates nothing: the list says why.
    if (!m_pane || !PageReason().empty())
        return;
    m_pane->ClearResults();
    // Whatever was asked before is stale now.
    m_waitingFor = 0;
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!document)
        return;
    // Its view's text would be empty: one row says why nothing is evaluated.
    if (!XPathNotEvaluatedReason(document->GetViewKind()).empty()) {
        UpdateNotEvaluatedRow();
        return;
    }
    LQuorvinView* view = document->GetActiveView();
    const std::u16string expression = m_pane->GetExpression();
    std::u16string text;
    if (view)
        view->GetText(text);
    // JSON documents are evaluated at once on the GUI thread and never reach the queue.
    if (document->GetContentFormat() == LContentFormat::JSON) {
        LJSONPointerEvaluation evaluation = EvaluateJSONPointer(expression, text);
        if (view && evaluation.m_located) {
            if (document->GetViewKind() == LViewKind::Text) {
                // Line and column are narrowed to int for the text view's GoToPosition.
                if (auto* positions = view->Capability<LViewTextPositions>())
                    positions->GoToPosition(static_cast<int>(evaluation.m_line),
                                            static_cast<int>(evaluation.m_column), -1);
            } else {
                // The grid selects the pointer's box itself; its row names no place.
                LViewLocation location;
                location.m_text = expression;
                if (auto* structure = view->Capability<LViewStructure>())
                    structure->GoToLocation(location);
                // The evaluation's rows are replaced by a single located row that names no place.
                evaluation.m_rows = {};
                AddJSONPointerRow(true, 0, 0, u"", evaluation.m_rows);
            }
        }
        // The serial ties these rows to this document for OnResultActivated and the visibility
        // checks.
        evaluation.m_rows.m_documentSerial = SerialOf(document);
        m_pane->SetResults(std::move(evaluation.m_rows));
        return;
    }
    LXPathRequest request;
    request.m_documentSerial = SerialOf(document);
    request.m_text = std::move(text);
    request.m_expression = expression;
    // The context depends on the view. In a grid it is the simplified path at the caret, and a
    // path that cannot be made leaves it unset. In text it is the caret offset plus, when the
    // caret sits on an attribute, that attribute's name.
    if (fromSelection && view) {
        if (document->GetViewKind() == LViewKind::Grid) {
            std::u16string path;
            std::unique_ptr<LValidateResults> errors;
            auto* structure = view->Capability<LViewStructure>();
            if (structure && structure->GetXPathAtCaret(path, true, errors))
                request.m_context.m_path = path;
        } else {
            auto* positions = view->Capability<LViewTextPositions>();
            // Without the text-position capability the offset is 0.
            request.m_context.m_caretOffset = positions ? positions->GetCurrentPosition() : 0;
            std::u16string name, value;
            std::int64_t start = 0;
            char16_t before = 0;
            auto* editing = view->Capability<LViewTextEditing>();
            // A negative offset skips the attribute lookup.
            if (request.m_context.m_caretOffset >= 0 && editing &&
                editing->GetAttributeAtCaret(name, value, start, before))
                request.m_context.m_caretAttribute = name;
        }
    }
    // The queue is made on the first XPath evaluation and reused afterwards; Attach(null) and the
    // destructor reset it.
    if (!m_queue) {
        std::weak_ptr<LAppXPath*> alive = m_alive;
        LQuorvinXPathPane* pane = m_pane;
        m_queue = std::make_unique<LXPathEvaluationQueue>(m_runtime, [alive, pane](LXPathAnswer answer) {
            // On the worker: the answer is handed to the GUI thread through the pane's queue.
            pane->CallAfter([alive, answer]() mutable {
                if (std::shared_ptr<LAppXPath*> self = alive.lock())
                    (*self)->OnAnswer(std::move(answer));
            });
        });
    }
    // Post returns the request's number, kept so that OnAnswer accepts only this answer.
    m_waitingFor = m_queue->Post(std::move(request));
}

void LAppXPath::OnAnswer(LXPathAnswer answer) {
    // Answers to superseded requests, and answers arriving once there is no pane, are dropped.
    if (!m_pane || answer.m_number != m_waitingFor)
        return;
    m_waitingFor = 0;
    // A parse failure shows no rows; the document's own well-formedness check reports it, provided
    // the document is still known.
    if (!answer.m_wellFormed) {
        // The parser's own words, where the user looks for them.
        if (LQuorvinDocument* document = DocumentOfSerial(answer.m_rows.m_documentSerial))
            m_documentChecks.CheckXMLWellFormed(document);
        return;
    }
    // An answer that comes after the user went to another document waits for its own.
    const bool shown = BelongsToActiveDocument(answer.m_rows.m_documentSerial) && PageReason().empty();
    // The rows are stored even when hidden, so they reappear once their document is active again
    // on the Editor page.
    m_pane->SetResults(std::move(answer.m_rows), shown);
}

bool LAppXPath::BelongsToActiveDocument(std::uint64_t serial) const {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    const auto found = document ? m_serials.find(document) : m_serials.end();
    // With no active document, or one that has no serial yet, only serial 0 belongs. For example,
    // rows with serial 3 belong only when the active document's serial is 3.
    return found != m_serials.end() ? found->second == serial : serial == 0;
}

void LAppXPath::StopEvaluation() {
    // The queue is asked to stop only while an answer is awaited.
    if (m_queue && IsEvaluating())
        m_queue->StopEvaluation();
}

void LAppXPath::OnResultActivated(int row) {
    if (!m_pane || !m_frame)
        return;
    const LXPathResults& rows = m_pane->GetResults();
    // Negative or too-large row indexes are ignored.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.m_rows.size())
        return;
    LQuorvinDocument* document = DocumentOfSerial(rows.m_documentSerial);
    if (!document)
        return;
    // The row is copied before the page and the document change, because the update handlers here
    // can replace the pane's results.
    const LXPathResult result = rows.m_rows[static_cast<std::size_t>(row)];
    m_frame->SelectPage(LMainTabPage::Editor);
    m_documents.ActivateDocument(document, true);
    // Only node rows with a path get a selection; any other row just switches to its document.
    if (result.m_kind != LXPathResultKind::Node || result.m_xpath.empty() || !document->GetActiveView())
        return;
    if (document->SelectXPath(result.m_xpath)) {
        // The focus stays with the list, so that the next row can be clicked.
        m_pane->GetResultsWindow()->SetFocus();
        return;
    }
    // When the selection fails, the text is parsed again; only a parse failure runs the check that
    // reports it.
    std::u16string text;
    document->GetText(text);
    LXPathDocument parsed;
    if (!parsed.Parse(std::move(text), false))
        m_documentChecks.CheckXMLWellFormed(document);
}

void LAppXPath::UpdateCaption() {
    if (!m_frame)
        return;
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    // A format is passed only while a document is active; otherwise the caption gets a null
    // format.
    const LContentFormat format = document ? document->GetContentFormat() : LContentFormat::XML;
    m_frame->SetPaneCaption(LPane::XPath,
                            ToWx(XPathPaneCaption(m_frame->GetSelectedPage() == LMainTabPage::Editor,
                                                  document ? &format : nullptr)));
}

void LAppXPath::UpdateEvaluateTip() {
    // A disabled Evaluate says why it is.
    const LQuorvinDocument* document = m_documents.GetActiveDocument();
    std::u16string_view reason = PageReason();
    // A page reason takes precedence over the view's reason.
    if (reason.empty() && document)
        reason = XPathNotEvaluatedReason(document->GetViewKind());
    wxButton* button = m_pane->GetEvaluateButton();
    const wxString tip = ToWx(std::u16string(reason));
    // The tip is set only when it changes, not on every update.
    if (button->GetToolTipText() == tip)
        return;
    if (tip.empty())
        button->UnsetToolTip();
    else
        button->SetToolTip(tip);
}

void LAppXPath::UpdateNotEvaluatedRow() {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!m_pane || !document || !PageReason().empty())
        return;
    const std::u16string_view reason = XPathNotEvaluatedReason(document->GetViewKind());
    const LXPathResults& shown = m_pane->GetResults();
    // This gives the active document a serial even if it has never been evaluated.
    const std::uint64_t serial = SerialOf(document);
    // The large-file view is the one view with a reason.
    const bool rowShown = shown.m_documentSerial == serial && shown.m_rows.size() == 1 &&
                          shown.m_rows[0].m_kind == LXPathResultKind::Info &&
                          shown.m_rows[0].m_value == XPathNotEvaluatedReason(LViewKind::LargeFile);
    // With a reason and the row already present, the row is kept; with no reason but the row
    // present, the document is now in an evaluating view, so the row is cleared; with neither,
    // nothing changes.
    if (reason.empty() || rowShown) {
        if (reason.empty() && rowShown)
            m_pane->ClearResults();
        return;
    }
    LXPathResults rows;
    rows.Add(LXPathResultKind::Info, std::u16string(reason));
    rows.m_documentSerial = serial;
    m_pane->SetResults(std::move(rows));
}

std::u16string_view LAppXPath::PageReason() const {
    if (!m_frame)
        return {};
    // Each page kind maps to its own reason; callers treat the Editor page's empty reason as
    // meaning that evaluation is allowed.
    switch (m_frame->GetSelectedPage()) {
    case LMainTabPage::Editor:
        return XPathNotEvaluatedOnPage(LXPathPage::Editor);
    case LMainTabPage::LargeFileViewer:
        return XPathNotEvaluatedOnPage(LXPathPage::LargeFileViewer);
    default:
        return XPathNotEvaluatedOnPage(LXPathPage::Other);
    }
}

void LAppXPath::UpdatePageReason() {
    if (!m_pane)
        return;
    const std::u16string_view reason = PageReason();
    m_pane->GetResultsWindow()->SetEmptyText(std::u16string(reason));
    // The rows are those of the document they were computed on: listed while it is the active
    // one on the Editor page, kept for it (until the next evaluation) elsewhere.
    const bool shown = reason.empty() && BelongsToActiveDocument(m_pane->GetResults().m_documentSerial);
    // ShowResults is called only when visibility changes.
    if (m_pane->AreResultsShown() != shown)
        m_pane->ShowResults(shown);
}

void LAppXPath::OnActiveDocumentChanged(LDocumentInterface*) {
    UpdateCaption();
    UpdatePageReason();
    UpdateNotEvaluatedRow();
}

// Tip, page and row updates wait for the pane to exist; UpdateCaption checks the frame itself.
void LAppXPath::OnMainTabChanged(LMainTabPage) {
    UpdateCaption();
    if (m_pane) {
        UpdateEvaluateTip();
        UpdatePageReason();
        UpdateNotEvaluatedRow();
    }
}

void LAppXPath::OnDocumentClosed(LDocumentInterface& document) {
    // A document that never got a serial has no rows to clear.
    const auto found = m_serials.find(&document);
    if (found == m_serials.end())
        return;
    // Rows of a closed document lead nowhere.
    if (m_pane && m_pane->GetResults().m_documentSerial == found->second)
        m_pane->ClearResults();
    // Once the serial is erased, DocumentOfSerial gives null for any rows still held, and a later
    // document at the same address gets a fresh serial.
    m_serials.erase(found);
}

bool LAppXPath::TakesEditCommand(int id) {
    // Edit commands are taken only while the pane's expression editor has the focus.
    return m_pane && IsEditCommand(id) && m_pane->HasEditorFocus();
}

bool LAppXPath::IsEditCommandEnabled(int id) {
    return m_pane && m_pane->IsEditCommandEnabled(id);
}

void LAppXPath::DoEditCommand(int id) {
    if (m_pane)
        m_pane->OnEditCommand(id);
}
