/*
 * Carries the program's UI requests out with wx over GTK: message boxes, yes/no questions, file
 * choosers, a password prompt and the busy cursor. When m_silent is set, messages go to standard
 * error, questions return their default answer, and choosers and prompts return false. Inside a
 * paint or update handler, questions get their default answer and messages are postponed with
 * CallAfter. Before each message box, a one-time GLib hook on every widget's "realize" is
 * installed, and it widens GTK message dialogs to fit their titles. The parent window is fetched
 * anew from m_parent for each dialog.
 */
#include "app/ui/WxUiHooks.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "app/core/MainWindowLayout.h"
#include "app/ui/WxText.h"
#include "engine/util/PathUtils.h"
#include "grid/ui/DrawingHandlers.h"
#include "platform/Utf.h"

namespace {

wxString Caption(const std::u16string& caption) {
    // An empty caption falls back to the main window's title.
    return ToWx(caption.empty() ? kMainWindowTitle : std::u16string_view(caption));
}

// GTK sizes a message box by its text alone, so that a title naming a document (the save
// question's) is cut in the title bar. Each message box is made as wide as its title needs,
// with room for the title bar's buttons, and stands over the window it belongs to.
gboolean OnWidgetRealized(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    // values[0] is the widget being realized; anything other than a message dialog is passed over
    // unchanged.
    if (count < 1 || !G_VALUE_HOLDS_OBJECT(&values[0]))
        return TRUE;
    auto* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!object || !GTK_IS_MESSAGE_DIALOG(object))
        return TRUE;
    GtkWidget* widget = GTK_WIDGET(object);
    gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER_ON_PARENT);
    const int width = MessageBoxWidthForTitle(widget);
    // The size request only grows: a width of 0 (no title) or a smaller width leaves the request
    // alone, and the requested height is kept.
    int requested = -1, height = -1;
    gtk_widget_get_size_request(widget, &requested, &height);
    if (width > requested)
        gtk_widget_set_size_request(widget, width, height);
    return TRUE; // stays for the next message box
}

void ToStandardError(const std::u16string& caption, const std::u16string& text) {
    // Writes one line in the form "caption: text"; an empty caption becomes the main window's
    // title.
    std::fprintf(stderr, "%s: %s\n", qv::Utf16ToUtf8(caption.empty() ? kMainWindowTitle : caption).c_str(),
                 qv::Utf16ToUtf8(text).c_str());
}

} // namespace

int MessageBoxWidthForTitle(GtkWidget* dialog) {
    const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
    if (!title || !*title)
        return 0;
    // The title bar's font is the window manager's, often bold and larger: measured in the
    // dialog's bold font with a fifth more, and the buttons' room beside it.
    PangoLayout* layout = gtk_widget_create_pango_layout(dialog, nullptr);
    // Escaping keeps characters such as '&' or '<' in a document name from breaking the markup.
    gchar* escaped = g_markup_escape_text(title, -1);
    pango_layout_set_markup(layout, (std::string("<b>") + escaped + "</b>").c_str(), -1);
    g_free(escaped);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    g_object_unref(layout);
    // For example, a title 300 pixels wide gives 300*6/5 + 160 = 520.
    int width = textWidth * 6 / 5 + 160;
    // Never wider than the screen's work area.
    GdkDisplay* display = gtk_widget_get_display(dialog);
    // Only the first monitor's work area is used; a work area 1920 wide caps the width at 1880,
    // and work areas 80 or narrower are ignored.
    if (GdkMonitor* monitor = display ? gdk_display_get_monitor(display, 0) : nullptr) {
        GdkRectangle area{};
        gdk_monitor_get_workarea(monitor, &area);
        if (area.width > 80)
            width = std::min(width, area.width - 40);
    }
    return width;
}

WxUiHooks::WxUiHooks(std::function<wxWindow*()> parent) : m_parent(std::move(parent)) {}

void WxUiHooks::FitMessageBoxesToTheirTitles() {
    // A single hook per process, shared by every WxUiHooks object, installed just before the first
    // message box.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Adding the hook to GtkWidget's "realize" signal means it runs for every widget realized
    // afterwards.
    g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, OnWidgetRealized, nullptr,
                               nullptr);
}

// Returns true after logging the question, and callers then return their default answer.
bool WxUiHooks::RefusedInsideDrawing(const std::u16string& caption, const std::u16string& question) {
    if (!qv::ui::InsideDrawingHandler())
        return false;
    // A question cannot wait: it gets its default answer rather than a loop inside the handler.
    ToStandardError(caption, question + u"\n(answered by default: asked inside a paint or update handler)");
    return true;
}

void WxUiHooks::ShowMessage(const std::u16string& text, const std::u16string& caption, qv::MessageKind kind) {
    if (m_silent) {
        ToStandardError(caption, text);
        return;
    }
    // Told once the paint or update handler has returned: no modal loop runs inside one.
    if (qv::ui::InsideDrawingHandler() && wxTheApp) {
        // The queued call captures this, so the hooks object must still exist when it runs;
        // without wxTheApp, the message is shown at once.
        wxTheApp->CallAfter([this, text, caption, kind] { ShowMessage(text, caption, kind); });
        return;
    }
    // Any kind other than Warning or Error gets the information icon.
    long icon = wxICON_INFORMATION;
    if (kind == qv::MessageKind::Warning)
        icon = wxICON_WARNING;
    else if (kind == qv::MessageKind::Error)
        icon = wxICON_ERROR;
    FitMessageBoxesToTheirTitles();
    wxMessageDialog dialog(m_parent(), ToWx(text), Caption(caption), wxOK | icon);
    dialog.ShowModal();
}

bool WxUiHooks::AskYesNo(const std::u16string& question, const std::u16string& caption, bool defaultAnswer) {
    if (m_silent || RefusedInsideDrawing(caption, question))
        return defaultAnswer;
    FitMessageBoxesToTheirTitles();
    wxMessageDialog dialog(m_parent(), ToWx(question), Caption(caption),
                           wxYES_NO | wxICON_QUESTION | (defaultAnswer ? wxYES_DEFAULT : wxNO_DEFAULT));
    return dialog.ShowModal() == wxID_YES;
}

qv::Answer WxUiHooks::AskYesNoCancel(const std::u16string& question, const std::u16string& caption,
                                     qv::Answer defaultAnswer) {
    if (m_silent || RefusedInsideDrawing(caption, question))
        return defaultAnswer;
    // Yes is wx's default button, so only No and Cancel need a flag.
    long style = wxYES_NO | wxCANCEL | wxICON_QUESTION;
    if (defaultAnswer == qv::Answer::No)
        style |= wxNO_DEFAULT;
    else if (defaultAnswer == qv::Answer::Cancel)
        style |= wxCANCEL_DEFAULT;
    FitMessageBoxesToTheirTitles();
    wxMessageDialog dialog(m_parent(), ToWx(question), Caption(caption), style);
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return qv::Answer::Yes;
    case wxID_NO:
        return qv::Answer::No;
    // Any other result, such as the close box, counts as Cancel.
    default:
        return qv::Answer::Cancel;
    }
}

bool WxUiHooks::ShowOpenFileDialog(const qv::FileDialogRequest& request, std::u16string& path) {
    return ShowFileDialog(false, request, path);
}

bool WxUiHooks::ShowSaveFileDialog(const qv::FileDialogRequest& request, std::u16string& path) {
    return ShowFileDialog(true, request, path);
}

bool WxUiHooks::ShowFileDialog(bool save, const qv::FileDialogRequest& request, std::u16string& path) {
    if (m_silent)
        return false;
    wxString wildcard;
    // Filters are paired up to the shorter list and joined as "name|pattern|name|pattern"; for
    // example, {"XML files"} and {"*.xml"} give "XML files|*.xml".
    for (std::size_t i = 0; i < request.filterNames.size() && i < request.filterPatterns.size(); ++i) {
        if (!wildcard.empty())
            wildcard += '|';
        wildcard += ToWx(request.filterNames[i]) + '|' + ToWx(request.filterPatterns[i]);
    }
    long style = save ? wxFD_SAVE : wxFD_OPEN;
    if (save && request.overwritePrompt)
        style |= wxFD_OVERWRITE_PROMPT;
    if (!save && request.fileMustExist)
        style |= wxFD_FILE_MUST_EXIST;
    std::u16string folder;
    // The incoming path supplies the chooser's starting folder and file name.
    const std::u16string name = SplitPath(path, folder);
    wxFileDialog dialog(m_parent(), ToWx(request.title), ToWx(folder), ToWx(name),
                        wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard, style);
    if (!wildcard.empty())
        dialog.SetFilterIndex(static_cast<int>(request.initialFilter));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    std::u16string chosen = FromWx(dialog.GetPath());
    // An empty path is treated as if the chooser had been cancelled.
    if (chosen.empty())
        return false;
    // The GTK chooser adds no extension: a name typed without one gets the default.
    if (save && !request.defaultExtension.empty()) {
        std::u16string chosenFolder;
        const std::u16string chosenName = SplitPath(chosen, chosenFolder);
        // Only the name part is searched for a dot, so a dotted folder does not count;
        // "docs.v2/report" with "xml" becomes "docs.v2/report.xml", while "report.txt" is kept as
        // it is.
        if (chosenName.find(u'.') == std::u16string::npos) {
            chosen += u'.';
            chosen += request.defaultExtension;
        }
    }
    path = chosen;
    return true;
}

bool WxUiHooks::AskPassword(const std::u16string& prompt, const std::u16string& caption,
                            std::u16string& password) {
    if (m_silent)
        return false;
    wxPasswordEntryDialog dialog(m_parent(), ToWx(prompt), Caption(caption));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    password = FromWx(dialog.GetValue());
    return true;
}

void WxUiHooks::BeginWaitCursor() {
    // m_beforeLongWork runs only for the outermost call, while no busy cursor is on yet; wx counts
    // nested busy cursors.
    if (!wxIsBusy() && m_beforeLongWork)
        m_beforeLongWork();
    wxBeginBusyCursor();
}

void WxUiHooks::EndWaitCursor() {
    // An End without a matching Begin does nothing.
    if (wxIsBusy())
        wxEndBusyCursor();
}
