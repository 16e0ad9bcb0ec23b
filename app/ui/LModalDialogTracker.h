// Keeps the stack of open modal dialogs (wx's own and the native GTK ones: message boxes, file
// choosers), so that the end of the session can close them with Cancel, innermost first.
#pragma once

#include <vector>

#include <wx/modalhook.h>

class LModalDialogTracker : public wxModalDialogHook {
public:
    LModalDialogTracker() = default;

    bool HasOpenDialog() const { return !m_open.empty(); }
    // Ends the innermost open dialog as its Cancel button would; false when none is open or it
    // cannot be ended (it is then forgotten). Its modal loop returns after this handler, so end
    // one dialog per event.
    bool EndInnermost();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::vector<wxDialog*> m_open;
};
