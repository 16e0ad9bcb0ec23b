/*
 * Builds the find and replace panel: two text fields, four buttons and four options, laid out in a
 * grid with a wrapping row beneath. Button clicks are resent as menu commands to the command
 * target. GetFindSettings and SetFindSettings move the field and option values to and from
 * LFindSettings. A history box of past find texts pops up under the find field; FindKeyAction
 * decides what each key does to it, and a chosen row comes back through OnSuggestionChosen.
 * Enabling follows m_enabler, except that between BeginRunningSearch and EndRunningSearch only
 * Find next, relabelled Stop find, stays enabled.
 */
#include "editor/ui/LQuorvinFindReplacePane.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

#include "platform/Utf.h"

namespace {

// Both directions go through UTF-8, between wxString and the UTF-16 strings of the find settings.
wxString Wx(const std::u16string& text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

std::u16string FromWx(const wxString& text) {
    return qv::Utf8ToUtf16(text.utf8_string());
}

// Main and numpad variants map to the same key; any unlisted key becomes Other and is left to
// FindKeyAction.
LFindKey KeyOf(int code) {
    switch (code) {
    case WXK_TAB:
        return LFindKey::Tab;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return LFindKey::Enter;
    case WXK_ESCAPE:
        return LFindKey::Escape;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return LFindKey::Down;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return LFindKey::Up;
    default:
        return LFindKey::Other;
    }
}

} // namespace

LQuorvinFindReplacePane::LQuorvinFindReplacePane(wxWindow* parent, wxWindow* commandTarget)
    : wxPanel(parent, wxID_ANY), m_commandTarget(commandTarget) {
    SetBackgroundColour(*wxWHITE);
    // Labels beside their fields and the options in one row: the whole pane shows in the dock's
    // default height, in the toolkit's own control sizes.
    m_findLabel = new wxStaticText(this, wxID_ANY, "Find what:");
    m_findEdit = new wxTextCtrl(this, kFindEditId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxBORDER_SUNKEN | wxTE_PROCESS_ENTER);
    // Both fields stop at kMaxTextLength characters.
    m_findEdit->SetMaxLength(kMaxTextLength);
    m_find = new wxButton(this, cmd::kPaneFind, "Find");
    m_findNext = new wxButton(this, cmd::kPaneFindNext, "Find next");
    m_replaceLabel = new wxStaticText(this, wxID_ANY, "Replace with:");
    m_replaceEdit = new wxTextCtrl(this, kReplaceEditId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxBORDER_SUNKEN);
    m_replaceEdit->SetMaxLength(kMaxTextLength);
    m_replace = new wxButton(this, cmd::kPaneReplace, "Replace");
    m_replaceAll = new wxButton(this, cmd::kPaneReplaceAll, "Replace All");
    m_matchCase = new wxCheckBox(this, cmd::kPaneMatchCase, "Match case");
    m_wholeWord = new wxCheckBox(this, cmd::kPaneWholeWord, "Match whole word");
    m_regularExpression = new wxCheckBox(this, cmd::kPaneRegularExpression, "Use Regular Expression");
    m_inSelection = new wxCheckBox(this, cmd::kPaneInSelection, "Replace All in selection");

    // One width for the buttons, wide enough for "Stop find" too.
    wxSize button = m_findNext->GetTextExtent("Stop find");
    for (wxButton* b : {m_find, m_findNext, m_replace, m_replaceAll})
        button.x = std::max(button.x, b->GetBestSize().x);
    for (wxButton* b : {m_find, m_findNext, m_replace, m_replaceAll})
        b->SetMinSize(wxSize(button.x, -1));
    const int gap = FromDIP(4);
    // Four columns per row: label, field and two buttons; only the field column grows when the
    // pane widens.
    auto* fields = new wxFlexGridSizer(4, gap, gap);
    fields->AddGrowableCol(1);
    const auto label = wxSizerFlags().CenterVertical();
    fields->Add(m_findLabel, label);
    fields->Add(m_findEdit, wxSizerFlags().Expand().CenterVertical());
    fields->Add(m_find);
    fields->Add(m_findNext);
    fields->Add(m_replaceLabel, label);
    fields->Add(m_replaceEdit, wxSizerFlags().Expand().CenterVertical());
    fields->Add(m_replace);
    fields->Add(m_replaceAll);
    // The options wrap onto further rows when the pane is too narrow for one.
    auto* options = new wxWrapSizer(wxHORIZONTAL);
    for (wxCheckBox* box : {m_matchCase, m_wholeWord, m_regularExpression, m_inSelection})
        options->Add(box, wxSizerFlags().Border(wxRIGHT, 3 * gap));
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(fields, wxSizerFlags().Expand().Border(wxALL, gap));
    all->Add(options, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap));
    SetSizer(all);

    auto* history = new LSuggestionsBox();
    // Parented to the command target when there is one, else to the pane; the pane receives chosen
    // rows through the callback.
    history->Create(commandTarget ? commandTarget : this, m_findEdit->GetFont());
    history->SetCallback(this);
    m_history = history;

    Bind(wxEVT_BUTTON, &LQuorvinFindReplacePane::OnButton, this);
    m_findEdit->Bind(wxEVT_TEXT, &LQuorvinFindReplacePane::OnFindTextChanged, this);
    m_findEdit->Bind(wxEVT_KEY_DOWN, &LQuorvinFindReplacePane::OnFindKey, this);
    m_findEdit->Bind(wxEVT_KILL_FOCUS, &LQuorvinFindReplacePane::OnFindFocusLost, this);
    // Enter in the find field reaches the window as a text-enter event too: it is the key's.
    m_findEdit->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
    for (wxWindow* control :
         {static_cast<wxWindow*>(m_find), static_cast<wxWindow*>(m_findNext),
          static_cast<wxWindow*>(m_replace), static_cast<wxWindow*>(m_replaceAll),
          static_cast<wxWindow*>(m_matchCase), static_cast<wxWindow*>(m_wholeWord),
          static_cast<wxWindow*>(m_regularExpression), static_cast<wxWindow*>(m_inSelection)})
        control->Bind(wxEVT_UPDATE_UI, &LQuorvinFindReplacePane::OnUpdateControl, this);
    Bind(wxEVT_SIZE, &LQuorvinFindReplacePane::OnSize, this);
}

LQuorvinFindReplacePane::~LQuorvinFindReplacePane() {
    // The box is the main window's child: it may already be gone when the window goes first.
    if (m_history) {
        // The callback is cleared first so the box cannot call back into the pane that is being
        // destroyed.
        m_history->SetCallback(nullptr);
        m_history->Destroy();
    }
}

void LQuorvinFindReplacePane::GetFindSettings(LFindSettings& settings) const {
    // The in-selection option is not part of the settings; IsReplaceInSelection reads it
    // separately.
    settings.m_findText = FromWx(m_findEdit->GetValue());
    settings.m_replaceText = FromWx(m_replaceEdit->GetValue());
    settings.m_matchCase = m_matchCase->IsChecked();
    settings.m_matchWholeWord = m_wholeWord->IsChecked();
    settings.m_useRegularExpression = m_regularExpression->IsChecked();
}

void LQuorvinFindReplacePane::SetFindSettings(const LFindSettings& settings) {
    // ChangeValue raises no text event, so applying settings neither refilters nor shows the
    // history box.
    m_findEdit->ChangeValue(Wx(settings.m_findText));
    m_replaceEdit->ChangeValue(Wx(settings.m_replaceText));
    m_matchCase->SetValue(settings.m_matchCase);
    m_wholeWord->SetValue(settings.m_matchWholeWord);
    m_regularExpression->SetValue(settings.m_useRegularExpression);
}

void LQuorvinFindReplacePane::AddToFindHistory(const std::u16string& text) {
    // Texts refused by ShouldAddToFindHistory are never added.
    if (m_history && ShouldAddToFindHistory(text))
        m_history->AddEntry(text, true, -1);
}

void LQuorvinFindReplacePane::FocusFindText() {
    m_findEdit->SetFocus();
    m_findEdit->SelectAll();
}

wxButton* LQuorvinFindReplacePane::GetButton(int commandId) const {
    // Null when no child has the id or that child is not a button.
    return dynamic_cast<wxButton*>(FindWindow(commandId));
}

bool LQuorvinFindReplacePane::IsReplaceInSelection() const {
    return m_inSelection->IsChecked();
}

wxCheckBox* LQuorvinFindReplacePane::GetCheckBox(int commandId) const {
    return dynamic_cast<wxCheckBox*>(FindWindow(commandId));
}

void LQuorvinFindReplacePane::BeginRunningSearch() {
    // The stop request is reset on both begin and end, so a stop from an earlier search does not
    // carry over.
    m_stopRequested = false;
    m_searchRunning = true;
    m_findNext->SetLabel("Stop find");
}

void LQuorvinFindReplacePane::EndRunningSearch() {
    m_stopRequested = false;
    m_searchRunning = false;
    m_findNext->SetLabel("Find next");
}

void LQuorvinFindReplacePane::OnSuggestionChosen(LSuggestionItem item) {
    HideSuggestions();
    // SetValue raises a text event, so OnFindTextChanged updates the filter; the box was hidden
    // just before, so it stays hidden.
    m_findEdit->SetValue(Wx(item.text));
    m_findEdit->SelectAll();
    m_findEdit->ShowPosition(m_findEdit->GetLastPosition());
}

void LQuorvinFindReplacePane::ShowSuggestions() {
    if (!m_history)
        return;
    m_history->Filter();
    // An empty filtered list shows no box.
    if (!m_history->HasRows())
        return;
    const wxRect edit = m_findEdit->GetRect();
    // The box sits in screen coordinates two pixels below the find field, as wide as the field and
    // capped to that width.
    const wxPoint topLeft = ClientToScreen(wxPoint(edit.GetLeft(), edit.GetBottom() + 2));
    m_history->SetSize(topLeft.x, topLeft.y, edit.GetWidth(), 20);
    m_history->ClearSelection();
    m_history->SetMaxWidth(edit.GetWidth());
    m_history->ShowFitted();
    m_history->Raise();
}

void LQuorvinFindReplacePane::HideSuggestions() {
    if (m_history && m_history->IsShown())
        m_history->Hide();
}

void LQuorvinFindReplacePane::OnButton(wxCommandEvent& event) {
    const int id = event.GetId();
    // Other buttons go on to other handlers.
    if (id != cmd::kPaneFind && id != cmd::kPaneFindNext && id != cmd::kPaneReplace &&
        id != cmd::kPaneReplaceAll) {
        event.Skip();
        return;
    }
    // The application handles the pane's buttons as commands of the main window.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    (m_commandTarget ? m_commandTarget : this)->GetEventHandler()->ProcessEvent(command);
}

void LQuorvinFindReplacePane::OnFindTextChanged(wxCommandEvent& event) {
    event.Skip();
    if (!m_history)
        return;
    // Hiding and reshowing an open box refits it to the new filter; a closed box stays closed
    // while the user types.
    const bool wasShown = m_history->IsShown();
    m_history->SetFilterText(FromWx(m_findEdit->GetValue()));
    HideSuggestions();
    if (wasShown)
        ShowSuggestions();
}

void LQuorvinFindReplacePane::OnFindKey(wxKeyEvent& event) {
    if (!m_history) {
        event.Skip();
        return;
    }
    // The action's flags are applied in the order below, and one key may set several of them.
    const LFindKeyAction action = FindKeyAction(KeyOf(event.GetKeyCode()), {m_history->IsShown(), true});
    if (action.hideBox)
        HideSuggestions();
    if (action.commitSelection)
        m_history->CommitSelection();
    if (action.selectNext)
        m_history->SelectNext();
    if (action.selectPrevious)
        m_history->SelectPrevious();
    if (action.showSuggestions)
        ShowSuggestions();
    // Running the find sends a kPaneFind button event through OnButton, the same path as clicking
    // Find, unless the enabler rejects that command.
    if (action.runFind) {
        wxCommandEvent command(wxEVT_BUTTON, cmd::kPaneFind);
        command.SetEventObject(m_find);
        if (!m_enabler || m_enabler(cmd::kPaneFind))
            OnButton(command);
    }
    // Keys the action does not consume reach the text field normally.
    if (!action.consumed)
        event.Skip();
}

void LQuorvinFindReplacePane::OnFindFocusLost(wxFocusEvent& event) {
    event.Skip();
    // Clicking a row of the box does not take the focus (the box never does).
    HideSuggestions();
}

void LQuorvinFindReplacePane::OnUpdateControl(wxUpdateUIEvent& event) {
    const int id = event.GetId();
    bool enabled = !m_enabler || m_enabler(id);
    // While searching, only Find next (the stop button) is enabled, whatever the enabler says, and
    // the find field is disabled.
    if (m_searchRunning)
        enabled = id == cmd::kPaneFindNext;
    event.Enable(enabled);
    m_findEdit->Enable(!m_searchRunning);
    // The replacement goes where the option of Replace All goes: nowhere on a page that only
    // searches.
    m_replaceEdit->Enable(!m_searchRunning && (!m_enabler || m_enabler(cmd::kPaneInSelection)));
}

void LQuorvinFindReplacePane::OnSize(wxSizeEvent& event) {
    // The sizer lays the controls out; the box would stay where the field was.
    event.Skip();
    HideSuggestions();
}
