// The "Find and Replace" pane: the find and replace texts, the options and the buttons
// that send the find commands to the main window, where the application runs them. Find texts
// are kept in a history that drops down under the find field as the user types.
#pragma once

#include <functional>
#include <string>

#include <wx/panel.h>
#include <wx/weakref.h>

#include "editor/core/LFindReplace.h"
#include "grid/core/LSuggestionsModel.h"
#include "grid/ui/LSuggestionsBox.h"

class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class LQuorvinFindReplacePane : public wxPanel, public LSuggestionsBoxCallback {
public:
    static constexpr int kFindEditId = 261;
    static constexpr int kReplaceEditId = 263;
    static constexpr int kMaxTextLength = 300;

    // parent: the pane's place; commandTarget receives the buttons' commands (the main window)
    // and is the parent of the history box.
    LQuorvinFindReplacePane(wxWindow* parent, wxWindow* commandTarget);
    ~LQuorvinFindReplacePane() override;

    void GetFindSettings(LFindSettings& settings) const;
    void SetFindSettings(const LFindSettings& settings);
    void AddToFindHistory(const std::u16string& text);
    // "Replace All in selection" is ticked.
    bool IsReplaceInSelection() const;
    // The focus into the find field with its whole text selected.
    void FocusFindText();

    // A long search runs: only "Find next", reading "Stop find", stays usable.
    void BeginRunningSearch();
    void EndRunningSearch();
    bool IsSearchRunning() const { return m_searchRunning; }
    bool IsStopRequested() const { return m_stopRequested; }
    void RequestStop() { m_stopRequested = true; }

    // Whether a command of the pane's buttons and check boxes is enabled now (asked on every
    // update of the controls); unset: all are.
    void SetEnabler(std::function<bool(int)> enabler) { m_enabler = std::move(enabler); }

    // LSuggestionsBoxCallback
    void OnSuggestionChosen(LSuggestionItem item) override;

    wxTextCtrl* GetFindEdit() const { return m_findEdit; }
    wxTextCtrl* GetReplaceEdit() const { return m_replaceEdit; }
    wxButton* GetButton(int commandId) const;
    wxCheckBox* GetCheckBox(int commandId) const;
    LSuggestionsBox* GetHistoryBox() const { return m_history.get(); }
    void ShowSuggestions();

private:
    void OnButton(wxCommandEvent& event);
    void OnFindTextChanged(wxCommandEvent& event);
    void OnFindKey(wxKeyEvent& event);
    void OnFindFocusLost(wxFocusEvent& event);
    void OnUpdateControl(wxUpdateUIEvent& event);
    void OnSize(wxSizeEvent& event);
    void HideSuggestions();

    wxWindow* m_commandTarget;
    wxStaticText* m_findLabel = nullptr;
    wxTextCtrl* m_findEdit = nullptr;
    wxButton* m_find = nullptr;
    wxButton* m_findNext = nullptr;
    wxStaticText* m_replaceLabel = nullptr;
    wxTextCtrl* m_replaceEdit = nullptr;
    wxButton* m_replace = nullptr;
    wxButton* m_replaceAll = nullptr;
    wxCheckBox* m_matchCase = nullptr;
    wxCheckBox* m_wholeWord = nullptr;
    wxCheckBox* m_regularExpression = nullptr;
    wxCheckBox* m_inSelection = nullptr;
    // The main window's child: it may go before the pane.
    wxWeakRef<LSuggestionsBox> m_history;
    std::function<bool(int)> m_enabler;
    bool m_stopRequested = false;
    bool m_searchRunning = false;
};
