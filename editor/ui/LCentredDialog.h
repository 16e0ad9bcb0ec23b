// A dialog that shows centred over its parent window (over the screen without one), each time it
// shows: a dialog kept for the next time follows its parent, and none is left for a window
// manager to place (which may put it at the screen's corner).
#pragma once

#include <wx/dialog.h>

class wxActivateEvent;
class wxMoveEvent;

// The placing itself, for a dialog that cannot derive from LCentredDialog (a property sheet): its
// Show calls BeforeShow first.
class LDialogCentring {
public:
    explicit LDialogCentring(wxDialog& dialog) : m_dialog(dialog) {}
    LDialogCentring(const LDialogCentring&) = delete;
    LDialogCentring& operator=(const LDialogCentring&) = delete;

    void BeforeShow(bool show);

private:
    void OnMove(wxMoveEvent& event);
    void OnActivate(wxActivateEvent& event);

    wxDialog& m_dialog;
    bool m_bound = false;
    // From showing until the window manager has placed it (it moved it, or activated it).
    bool m_placing = false;
    wxPoint m_placedAt;
};

class LCentredDialog : public wxDialog {
public:
    using wxDialog::wxDialog;

    bool Show(bool show = true) override;

private:
    LDialogCentring m_centring{*this};
};
