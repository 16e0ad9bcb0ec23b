// Takes the path tooltip of a hovered tab away when a modal window opens (message box, file
// chooser, any dialog): GTK leaves it painted over the dialog otherwise. The tabs set their
// tooltip again at the next mouse move over them.
#pragma once

#include <wx/modalhook.h>

class wxWindow;

class LTabTipsHider : public wxModalDialogHook {
public:
    // The tab bars' tooltips of every top-level window other than dialog go.
    static void HideTabTips(const wxWindow* dialog);

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};
