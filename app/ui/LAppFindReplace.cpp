/*
 * Runs the main window's find and replace commands on whichever page is selected. Attach makes the
 * pane, binds the commands and the enabler. IsEnabled builds an LFindCommandState from the
 * selected page, the pane's find text and the active document. The Find Next, Replace, Replace All
 * and pane Find handlers check it before calling RunFindReplace. RunFindReplace hands a non-Editor
 * page to the search registered with SetPageSearch. On the Editor page it uses the view's find
 * text buffer when one is offered, else it wraps the view in ViewTarget, and afterwards it reports
 * errors or the replace-all count.
 */
#include "app/ui/LAppFindReplace.h"

#include <wx/aui/auibook.h>

#include "app/core/DocumentServices.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/EditorDocumentServices.h"
#include "editor/core/LTextFind.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinFindReplacePane.h"
#include "editor/ui/LQuorvinView.h"
#include "platform/UiHooks.h"

namespace {

// Shared by ViewTarget and by the text-buffer run, which receives it as a function pointer.
bool AskContinueFromStart() {
    return qv::GetUiHooks().AskYesNo(std::u16string(kFindReachedEndQuestion), u"", true);
}

// A view that searches by itself (the grid, the large-file view's file search): the request
// sees no text positions, and its edits are not grouped. A view without editing (null) finds
// nothing.
class ViewTarget : public LFindReplaceTarget {
public:
    ViewTarget(LQuorvinDocument& document, LViewEditing* view) : m_document(document), m_view(view) {}

    // The search goes through the document, not the editing view, so it runs whether or not m_view
    // is null.
    bool Find(const LFindSettings& s, bool fromCaret) override {
        return m_document.Find(s.m_findText, s.m_matchCase, s.m_matchWholeWord, fromCaret,
                               s.m_useRegularExpression);
    }
    // found stays false when there is no editing view, so the step reports no match and replaces
    // nothing.
    bool ReplaceAndFindNext(const LFindSettings& s, LReplaceStep&) override {
        bool found = false;
        if (m_view)
            m_view->ReplaceAndFindNext(s.m_findText, s.m_replaceText, s.m_matchCase, s.m_matchWholeWord,
                                       s.m_useRegularExpression, found);
        return found;
    }
    void GoToStart() override {
        if (m_view)
            m_view->GoToStart();
    }
    void BeginUndoAction() override {}
    void EndUndoAction() override {}
    bool AskContinueFromStart() override { return ::AskContinueFromStart(); }
    // With no positions reported, the members below are inert: they return 0 or ignore their
    // arguments.
    bool HasPositions() const override { return false; }
    std::int64_t GetSelectionStart() override { return 0; }
    std::int64_t GetSelectionEnd() override { return 0; }
    void SetCaret(std::int64_t) override {}
    void Select(std::int64_t, std::int64_t) override {}
    std::int64_t GetTextLength() override { return 0; }

private:
    LQuorvinDocument& m_document;
    LViewEditing* m_view;
};

} // namespace

// Only references are kept; the documents and the command-state source must outlive this object.
LAppFindReplace::LAppFindReplace(LEditorDocuments& documents, LCommandStateSource& commandState)
    : m_documents(documents), m_commandState(commandState) {}

LAppFindReplace::~LAppFindReplace() = default;

void LAppFindReplace::Attach(CMainFrame* frame) {
    m_frame = frame;
    // Cleared first, so a null frame makes IsEnabled and RunFindReplace return early.
    m_pane = nullptr;
    if (!frame)
        return;
    m_pane = new LQuorvinFindReplacePane(frame->GetPaneParent(LPane::FindReplace), frame);
    // The pane's buttons ask the same IsEnabled as the menu commands, so both follow one set of
    // rules.
    m_pane->SetEnabler([this](int id) { return IsEnabled(id); });
    frame->SetPaneWindow(LPane::FindReplace, m_pane);
    frame->BindCommand(cmd::kFind, &LAppFindReplace::OnFind, this);
    frame->BindCommand(cmd::kFindNext, &LAppFindReplace::OnFindNext, this);
    // The F3 command and the pane's button share one handler, as do the two Replace commands;
    // IsEnabled tells them apart by id.
    frame->BindCommand(cmd::kPaneFindNext, &LAppFindReplace::OnFindNext, this);
    frame->BindCommand(cmd::kReplace, &LAppFindReplace::OnReplace, this);
    frame->BindCommand(cmd::kPaneReplace, &LAppFindReplace::OnReplace, this);
    frame->BindCommand(cmd::kPaneReplaceAll, &LAppFindReplace::OnReplaceAll, this);
    frame->BindCommand(cmd::kPaneFind, &LAppFindReplace::OnPaneFind, this);
    frame->SetEnabler(LEnablingGlue::FindReplace, &LAppFindReplace::OnUpdate, this);
}

bool LAppFindReplace::IsEnabled(int id) const {
    if (!m_frame || !m_pane)
        return false;
    LFindCommandState state;
    // Pages other than Editor and LargeFileViewer all map to Other.
    switch (m_frame->GetSelectedPage()) {
    case LMainTabPage::Editor:
        state.page = LFindPage::Editor;
        break;
    case LMainTabPage::LargeFileViewer:
        state.page = LFindPage::LargeFileViewer;
        break;
    default:
        state.page = LFindPage::Other;
        break;
    }
    LFindSettings settings;
    m_pane->GetFindSettings(settings);
    state.findTextEmpty = settings.m_findText.empty();
    state.largeFileViewerHasFile = m_commandState.GetCommandState().largeFileViewerHasFile;
    // Without an active document the document fields keep LFindCommandState's defaults.
    if (LQuorvinDocument* document = m_documents.GetActiveDocument()) {
        state.hasDocument = document->GetActiveView() != nullptr;
        state.largeFileView = document->GetViewKind() == LViewKind::LargeFile;
        // Edit mode replaces in its buffer while it takes typing.
        auto* positions = document->GetActiveCapability<LViewTextPositions>();
        // Asking with true means the large-file view counts as in edit mode only when it yields a
        // buffer for replacing.
        state.largeFileEditMode = state.largeFileView && positions && positions->GetFindTextBuffer(true);
    }
    return IsFindCommandEnabled(id, state);
}

void LAppFindReplace::SetPageSearch(LMainTabPage page, PageSearch search) {
    // The page indexes an array sized by kMainTabPages; a second call for the same page replaces
    // the earlier search.
    m_pageSearches[static_cast<std::size_t>(page)] = std::move(search);
}

LFindOutcome LAppFindReplace::RunFindReplace(const LFindRequest& request) {
    if (!m_frame || !m_pane)
        return {};
    // Another page searches what it shows when it has a search of its own.
    if (const LMainTabPage page = m_frame->GetSelectedPage(); page != LMainTabPage::Editor) {
        LFindSettings settings;
        m_pane->GetFindSettings(settings);
        if (const PageSearch& search = m_pageSearches[static_cast<std::size_t>(page)];
            search && !settings.m_findText.empty() && !request.replace) {
            m_pane->AddToFindHistory(settings.m_findText);
            search(settings, request);
        }
        return {};
    }
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return {};
    LFindSettings settings;
    m_pane->GetFindSettings(settings);
    // Nothing to look for: no search, and no question about going round.
    if (settings.m_findText.empty())
        return {};
    // Replace requests leave the history unchanged; only searches add to it.
    if (!request.replace)
        m_pane->AddToFindHistory(settings.m_findText);
    LFindOutcome outcome;
    // Set only for the text-buffer run; ReplaceAllMessage words its summary by it.
    bool counted = false;
    {
        // The wait cursor's scope ends before any message box is shown.
        qv::WaitCursor wait;
        auto* positions = view->Capability<LViewTextPositions>();
        // request.replace lets a view offer a buffer for searching but not for replacing. For
        // example, the large-file view outside edit mode gives none for a replace, so the next
        // branch returns nothing.
        if (LFindTextBuffer* buffer = positions ? positions->GetFindTextBuffer(request.replace) : nullptr) {
            outcome = RunTextFindReplace(*buffer, settings, request, &AskContinueFromStart);
            counted = true;
        } else if (request.replace && document->GetViewKind() == LViewKind::LargeFile) {
            // The large-file view replaces only in its edit buffer while that takes typing.
            return {};
        } else {
            ViewTarget target(*document, view->Capability<LViewEditing>());
            // The leading :: reaches the free function rather than this member of the same name.
            outcome = ::RunFindReplace(target, settings, request);
        }
    }
    // An error is shown instead of the replace-all summary, never both.
    if (!outcome.error.empty())
        qv::GetUiHooks().ShowMessage(outcome.error, u"", qv::MessageKind::Warning);
    else if (request.replaceAll)
        qv::GetUiHooks().ShowMessage(ReplaceAllMessage(outcome.replacements, counted), u"",
                                     qv::MessageKind::Information);
    return outcome;
}

void LAppFindReplace::OnFind(wxCommandEvent&) {
    if (!m_frame || !m_pane)
        return;
    // Off the Editor page Find runs the page's own search at once with the pane's current text.
    if (m_frame->GetSelectedPage() != LMainTabPage::Editor) {
        RunFindReplace({false, false, false});
        return;
    }
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return;
    m_frame->ShowPane(LPane::FindReplace, true);
    std::u16string selected;
    if (auto* positions = view->Capability<LViewTextPositions>())
        positions->GetSelectedText(selected);
    // With no selection only the find box gets focus. A selection becomes the find text and is
    // searched for at once.
    if (selected.empty()) {
        m_pane->FocusFindText();
        return;
    }
    LFindSettings settings;
    m_pane->GetFindSettings(settings);
    settings.m_findText = selected;
    m_pane->SetFindSettings(settings);
    RunFindReplace({false, false, false});
}

void LAppFindReplace::OnFindNext(wxCommandEvent& event) {
    if (!m_pane)
        return;
    // While the pane's search runs, the same command asks it to stop instead of starting another.
    if (m_pane->IsSearchRunning()) {
        m_pane->RequestStop();
        return;
    }
    // F3 or the pane's button, each by its own rule.
    if (IsEnabled(FromWxId(event.GetId())))
        RunFindReplace({true, false, false});
}

void LAppFindReplace::OnReplace(wxCommandEvent&) {
    if (IsEnabled(cmd::kReplace))
        RunFindReplace({false, true, false});
}

void LAppFindReplace::OnReplaceAll(wxCommandEvent&) {
    if (!IsEnabled(cmd::kPaneReplaceAll))
        return;
    LFindRequest request{.replace = true, .replaceAll = true};
    // Replace All alone reads the pane's in-selection option; the other requests leave inSelection
    // at its default.
    request.inSelection = m_pane->IsReplaceInSelection();
    RunFindReplace(request);
}

void LAppFindReplace::OnPaneFind(wxCommandEvent&) {
    if (IsEnabled(cmd::kPaneFind))
        RunFindReplace({false, false, false});
}

void LAppFindReplace::OnUpdate(wxUpdateUIEvent& event) {
    // The enable state is worked out afresh on each update event, from the event's id.
    event.Enable(IsEnabled(FromWxId(event.GetId())));
}
