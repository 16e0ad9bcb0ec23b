// Keeps the stack of open modal dialogs (wx's own and the native GTK ones: message boxes, file
// choosers), so that the end of the session can close them with Cancel, innermost first, and
// knows when the last modal loop has returned.
#pragma once

#include <functional>
#include <vector>

#include <wx/modalhook.h>

class LModalDialogTracker : public wxModalDialogHook {
public:
    LModalDialogTracker() = default;

    bool HasOpenDialog() const { return !m_open.empty(); }
    // Whether a registered tracker has a dialog open (a question must not open over it).
    static bool IsAnyDialogOpen() { return s_openCount > 0; }
    // Asks the innermost open dialog to end as its Cancel button would, once; its modal loop
    // returns later, after the handler that asked. False when none is open or it cannot be
    // ended (it is then forgotten).
    bool EndInnermost();
    // Menus that are open (a context menu runs a loop of its own until it closes, the menu bar's
    // hold the pointer) close as Escape would close them. True when one was open: its loop
    // returns after the handler that asked.
    static bool CancelOpenMenus();
    // From now on a dialog that wants to show gets Cancel at once, without showing.
    void RefuseNewDialogs() { m_refuseNew = true; }
    // Called after a dialog's modal loop has returned (the dialog is still on its caller's stack).
    void SetOnDialogClosed(std::function<void()> onClosed) { m_onClosed = std::move(onClosed); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::vector<wxDialog*> m_open;
    wxDialog* m_ending = nullptr; // asked to end, its loop not yet returned
    bool m_refuseNew = false;
    std::function<void()> m_onClosed;
    static inline int s_openCount = 0; // GUI thread only
};
