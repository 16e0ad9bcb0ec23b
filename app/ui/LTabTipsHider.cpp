#include "app/ui/LTabTipsHider.h"

#include <wx/aui/auibook.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace {

void HideIn(wxWindow* window) {
    // The language's cast: wxAuiTabCtrl has no class info of its own, so wx's cast would accept any
    // control as one.
    if (auto* tabs = dynamic_cast<wxAuiTabCtrl*>(window); tabs && tabs->GetToolTip())
        tabs->UnsetToolTip();
    for (wxWindow* child : window->GetChildren())
        HideIn(child);
}

} // namespace

void LTabTipsHider::HideTabTips(const wxWindow* dialog) {
    for (wxWindow* top : wxTopLevelWindows)
        if (top != dialog)
            HideIn(top);
}

int LTabTipsHider::Enter(wxDialog* dialog) {
    HideTabTips(dialog);
    return wxID_NONE;
}
