// A dialog that shows centred over its parent window (over the screen without one), each time it
// shows: a dialog kept for the next time follows its parent, and none is left for a window
// manager to place (which may put it at the screen's corner).
#pragma once

#include <wx/dialog.h>

class wxActivateEvent;
class wxMoveEvent;

class LCentredDialog : public wxDialog {
public:
    using wxDialog::wxDialog;

    bool Show(bool show = true) override;

private:
    void OnMove(wxMoveEvent& event);
    void OnActivate(wxActivateEvent& event);

    bool m_bound = false;
    // From showing until the window manager has placed it (it moved it, or activated it).
    bool m_placing = false;
    wxPoint m_placedAt;
};
