#include "app/ui/LModalDialogTracker.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/dialog.h>

int LModalDialogTracker::Enter(wxDialog* dialog) {
    if (m_refuseNew)
        return wxID_CANCEL;
    m_open.push_back(dialog);
    ++s_openCount;
    return wxID_NONE;
}

void LModalDialogTracker::Exit(wxDialog* dialog) {
    const auto found = std::find(m_open.rbegin(), m_open.rend(), dialog);
    if (found == m_open.rend())
        return;
    m_open.erase(std::next(found).base());
    --s_openCount;
    // A file chooser enters twice (its own ShowModal and the dialog's); it has ended with both.
    if (m_ending == dialog && std::find(m_open.begin(), m_open.end(), dialog) == m_open.end())
        m_ending = nullptr;
    if (m_onClosed)
        m_onClosed();
}

bool LModalDialogTracker::EndInnermost() {
    while (!m_open.empty()) {
        wxDialog* dialog = m_open.back();
        // Asked once: asking again before its loop returned would keep the loop busy for ever.
        if (m_ending == dialog)
            return true;
        if (dialog->IsModal()) {
            m_ending = dialog;
            dialog->EndModal(wxID_CANCEL);
            return true;
        }
        // Native message boxes run GTK's own dialog loop: answer it as its Cancel button would.
        GtkWidget* widget = static_cast<GtkWidget*>(dialog->GetHandle());
        if (widget && GTK_IS_DIALOG(widget)) {
            m_ending = dialog;
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
            return true;
        }
        m_open.pop_back();
    }
    return false;
}

bool LModalDialogTracker::CancelOpenMenus() {
    bool cancelled = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWidget* window = static_cast<GtkWidget*>(item->data);
        if (!gtk_widget_get_visible(window) ||
            gtk_window_get_window_type(GTK_WINDOW(window)) != GTK_WINDOW_POPUP)
            continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        if (child && GTK_IS_MENU(child)) {
            gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
            cancelled = true;
        }
    }
    g_list_free(windows);
    return cancelled;
}
