#include "app/ui/LModalDialogTracker.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/dialog.h>

int LModalDialogTracker::Enter(wxDialog* dialog) {
    m_open.push_back(dialog);
    return wxID_NONE;
}

void LModalDialogTracker::Exit(wxDialog* dialog) {
    const auto found = std::find(m_open.rbegin(), m_open.rend(), dialog);
    if (found != m_open.rend())
        m_open.erase(std::next(found).base());
}

bool LModalDialogTracker::EndInnermost() {
    if (m_open.empty())
        return false;
    wxDialog* dialog = m_open.back();
    if (dialog->IsModal()) {
        dialog->EndModal(wxID_CANCEL);
        return true;
    }
    // Native message boxes run GTK's own dialog loop: answer it as its Cancel button would.
    GtkWidget* widget = static_cast<GtkWidget*>(dialog->GetHandle());
    if (widget && GTK_IS_DIALOG(widget)) {
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
        return true;
    }
    m_open.pop_back();
    return false;
}
