#include "editor/ui/LQuorvinFindReplacePane.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/Utf.h"

namespace {

wxString Wx(const std::u16string& text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

std::u16string FromWx(const wxString& text) {
    return qv::Utf8ToUtf16(text.utf8_string());
}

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
    auto rect = [](int l, int t, int r, int b) { return wxRect(l, t, r - l, b - t); };
    auto place = [](wxWindow* w, const wxRect& r) { w->SetSize(r); };
    m_findLabel = new wxStaticText(this, wxID_ANY, "Find what:");
    place(m_findLabel, rect(2, 2, 200, 18));
    m_findEdit = new wxTextCtrl(this, kFindEditId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxBORDER_SUNKEN | wxTE_PROCESS_ENTER);
    m_findEdit->SetMaxLength(kMaxTextLength);
    place(m_findEdit, rect(2, 20, 200, 44));
    m_find = new wxButton(this, cmd::kPaneFind, "Find");
    place(m_find, rect(204, 20, 290, 44));
    m_findNext = new wxButton(this, cmd::kPaneFindNext, "Find next");
    place(m_findNext, rect(204, 48, 290, 72));
    m_replaceLabel = new wxStaticText(this, wxID_ANY, "Replace with:");
    place(m_replaceLabel, rect(2, 74, 200, 90));
    m_replaceEdit = new wxTextCtrl(this, kReplaceEditId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxBORDER_SUNKEN);
    m_replaceEdit->SetMaxLength(kMaxTextLength);
    place(m_replaceEdit, rect(2, 92, 200, 116));
    m_replace = new wxButton(this, cmd::kPaneReplace, "Replace");
    place(m_replace, rect(204, 92, 290, 116));
    m_replaceAll = new wxButton(this, cmd::kPaneReplaceAll, "Replace All");
    place(m_replaceAll, rect(204, 120, 290, 144));
    m_matchCase = new wxCheckBox(this, cmd::kPaneMatchCase, "Match case");
    place(m_matchCase, rect(2, 122, 200, 142));
    m_wholeWord = new wxCheckBox(this, cmd::kPaneWholeWord, "Match whole word");
    place(m_wholeWord, rect(2, 144, 200, 164));
    m_regularExpression = new wxCheckBox(this, cmd::kPaneRegularExpression, "Use Regular Expression");
    place(m_regularExpression, rect(2, 166, 200, 186));

    auto* history = new LSuggestionsBox();
    history->Create(commandTarget ? commandTarget : this, m_findEdit->GetFont());
    history->SetCallback(this);
    m_history = history;

    Bind(wxEVT_BUTTON, &LQuorvinFindReplacePane::OnButton, this);
    m_findEdit->Bind(wxEVT_TEXT, &LQuorvinFindReplacePane::OnFindTextChanged, this);
    m_findEdit->Bind(wxEVT_KEY_DOWN, &LQuorvinFindReplacePane::OnFindKey, this);
    m_findEdit->Bind(wxEVT_KILL_FOCUS, &LQuorvinFindReplacePane::OnFindFocusLost, this);
    // Enter in the find field reaches the window as a text-enter event too: it is the key's.
    m_findEdit->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
    for (wxWindow* control : {static_cast<wxWindow*>(m_find), static_cast<wxWindow*>(m_findNext),
                              static_cast<wxWindow*>(m_replace), static_cast<wxWindow*>(m_replaceAll),
                              static_cast<wxWindow*>(m_matchCase), static_cast<wxWindow*>(m_wholeWord),
                              static_cast<wxWindow*>(m_regularExpression)})
        control->Bind(wxEVT_UPDATE_UI, &LQuorvinFindReplacePane::OnUpdateControl, this);
    Bind(wxEVT_SIZE, &LQuorvinFindReplacePane::OnSize, this);
}

LQuorvinFindReplacePane::~LQuorvinFindReplacePane() {
    // The box is the main window's child: it may already be gone when the window goes first.
    if (m_history) {
        m_history->SetCallback(nullptr);
        m_history->Destroy();
    }
}

void LQuorvinFindReplacePane::GetFindSettings(LFindSettings& settings) const {
    settings.m_findText = FromWx(m_findEdit->GetValue());
    settings.m_replaceText = FromWx(m_replaceEdit->GetValue());
    settings.m_matchCase = m_matchCase->IsChecked();
    settings.m_matchWholeWord = m_wholeWord->IsChecked();
    settings.m_useRegularExpression = m_regularExpression->IsChecked();
}

void LQuorvinFindReplacePane::SetFindSettings(const LFindSettings& settings) {
    m_findEdit->ChangeValue(Wx(settings.m_findText));
    m_replaceEdit->ChangeValue(Wx(settings.m_replaceText));
    m_matchCase->SetValue(settings.m_matchCase);
    m_wholeWord->SetValue(settings.m_matchWholeWord);
    m_regularExpression->SetValue(settings.m_useRegularExpression);
}

void LQuorvinFindReplacePane::AddToFindHistory(const std::u16string& text) {
    if (m_history && ShouldAddToFindHistory(text))
        m_history->AddEntry(text, true, -1);
}

void LQuorvinFindReplacePane::FocusFindText() {
    m_findEdit->SetFocus();
    m_findEdit->SelectAll();
}

wxButton* LQuorvinFindReplacePane::GetButton(int commandId) const {
    return dynamic_cast<wxButton*>(FindWindow(commandId));
}

wxCheckBox* LQuorvinFindReplacePane::GetCheckBox(int commandId) const {
    return dynamic_cast<wxCheckBox*>(FindWindow(commandId));
}

void LQuorvinFindReplacePane::BeginRunningSearch() {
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
    m_findEdit->SetValue(Wx(item.text));
    m_findEdit->SelectAll();
    m_findEdit->ShowPosition(m_findEdit->GetLastPosition());
}

void LQuorvinFindReplacePane::ShowSuggestions() {
    if (!m_history)
        return;
    m_history->Filter();
    if (!m_history->HasRows())
        return;
    const wxRect edit = m_findEdit->GetRect();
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
    if (action.runFind) {
        wxCommandEvent command(wxEVT_BUTTON, cmd::kPaneFind);
        command.SetEventObject(m_find);
        if (!m_enabler || m_enabler(cmd::kPaneFind))
            OnButton(command);
    }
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
    if (m_searchRunning)
        enabled = id == cmd::kPaneFindNext;
    event.Enable(enabled);
    m_findEdit->Enable(!m_searchRunning);
    m_replaceEdit->Enable(!m_searchRunning);
}

void LQuorvinFindReplacePane::OnSize(wxSizeEvent& event) {
    event.Skip();
    HideSuggestions();
    const int width = GetClientSize().GetWidth();
    const int buttonWidth = m_find->GetSize().GetWidth();
    const int left = std::max(204, width - 4 - buttonWidth);
    for (wxButton* button : {m_find, m_findNext, m_replace, m_replaceAll})
        button->Move(left, button->GetPosition().y);
    for (wxTextCtrl* edit : {m_findEdit, m_replaceEdit}) {
        const wxRect r = edit->GetRect();
        edit->SetSize(r.x, r.y, std::max(40, left - 2 - r.x), r.height);
    }
}
