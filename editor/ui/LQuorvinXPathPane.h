// The "XPath Evaluator" pane: a one-line expression editor, the Evaluate button with its two
// choices (from the document's start, from the current selection), Stop (enabled while an
// evaluation runs), "Evaluate on typing" and the results list. It evaluates nothing itself:
// requests go to its events sink, which fills the list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "editor/core/LXPathEvaluationQueue.h"
#include "editor/ui/LQuorvinXQillaResultsWnd.h"

class wxButton;
class wxCheckBox;
class wxStyledTextCtrl;
class wxStyledTextEvent;

class LQuorvinXPathPaneEvents {
public:
    virtual ~LQuorvinXPathPaneEvents() = default;
    // The expression changed with "Evaluate on typing" on.
    virtual void Evaluate(const std::u16string& expression, bool fromSelection) = 0;
    virtual void OnResultActivated(int row) = 0;
    // Stop was pressed: the evaluation in hand is to end.
    virtual void StopEvaluation() {}
};

class LQuorvinXPathPane : public wxPanel, public LQuorvinXQillaResultsEvents {
public:
    static constexpr int kEditorId = 281;
    static constexpr int kResultsId = 283;
    static constexpr int kEvaluateOnTypingId = 286;
    static constexpr int kStopId = 287;

    // commandTarget receives the Evaluate button's command, cmd::kEvaluateXPath (the main window).
    LQuorvinXPathPane(wxWindow* parent, wxWindow* commandTarget);
    ~LQuorvinXPathPane() override;

    void SetEvents(LQuorvinXPathPaneEvents* events) { m_events = events; }
    // Whether the Evaluate button is enabled now (asked on every update); unset: while the
    // expression is not empty.
    void SetEnabler(std::function<bool()> enabler) { m_enabler = std::move(enabler); }
    // Whether an evaluation runs now, for Stop (asked on every update); unset: never.
    void SetRunningQuery(std::function<bool()> running) { m_running = std::move(running); }

    std::u16string GetExpression() const;
    void SetExpression(const std::u16string& expression);
    // The item of the Evaluate button chosen last: cmd::kEvaluateFromSelection "From current
    // selection", else cmd::kEvaluateXPath or 0.
    void SetLastChoice(int id) { m_lastChoice = id; }
    bool FromSelection() const { return m_lastChoice == cmd::kEvaluateFromSelection; }
    bool IsEvaluateOnTyping() const;
    void SetEvaluateOnTyping(bool on);

    // The rows of the last evaluation and the document they belong to (its serial number),
    // listed unless shown is false (their document is not the active one).
    void SetResults(LXPathResults rows, bool shown = true);
    const LXPathResults& GetResults() const { return m_rows; }
    void ClearResults();
    // The rows kept are listed, or the list is empty ("No results") while they are not shown.
    void ShowResults(bool shown);
    bool AreResultsShown() const { return m_shown; }

    // The clipboard and undo commands while the expression editor has the focus; true when taken.
    bool HasEditorFocus() const;
    bool OnEditCommand(int commandId);
    bool IsEditCommandEnabled(int commandId) const;

    wxStyledTextCtrl* GetEditor() const { return m_editor; }
    wxButton* GetEvaluateButton() const { return m_evaluate; }
    wxButton* GetStopButton() const { return m_stop; }
    LQuorvinXQillaResultsWnd* GetResultsWindow() const { return m_results; }

    // LQuorvinXQillaResultsEvents
    void OnResultRowClicked(int row) override;

private:
    void OnEvaluateButton(wxCommandEvent& event);
    void OnEditorModified(wxStyledTextEvent& event);
    void OnEditorKey(wxKeyEvent& event);
    void OnUpdateEvaluate(wxUpdateUIEvent& event);
    void OnStopButton(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void SendEvaluate();

    wxWindow* m_commandTarget;
    wxStyledTextCtrl* m_editor = nullptr;
    wxButton* m_evaluate = nullptr;
    wxButton* m_stop = nullptr;
    wxCheckBox* m_evaluateOnTyping = nullptr;
    LQuorvinXQillaResultsWnd* m_results = nullptr;
    LXPathResults m_rows;
    bool m_shown = true;
    bool m_listed = true; // the rows have been listed once
    LQuorvinXPathPaneEvents* m_events = nullptr;
    std::function<bool()> m_enabler;
    std::function<bool()> m_running;
    int m_lastChoice = 0;
};
