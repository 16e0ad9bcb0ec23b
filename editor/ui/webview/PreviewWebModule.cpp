// The web view of the Preview pane, built as a module of its own (see LPreviewWebModule.h).
#include <cstdlib>

#include <glib-object.h>
#include <wx/webview.h>

#include "editor/ui/LPreviewWebModule.h"

// WebKitGTK's own calls for the view's settings, found in the WebKit library the web view runs
// on (weak: this module names no WebKit version of its own; null where it is absent).
extern "C" {
__attribute__((weak)) GObject* webkit_web_view_get_settings(GObject* view);
__attribute__((weak)) void webkit_settings_set_default_charset(GObject* settings, const char* charset);
}

namespace {

// WebKit's "script-dialog": handled here, so no alert, confirm or prompt shows (a confirm is
// answered no, a prompt cancelled).
gboolean RefuseScriptDialog(GObject*, gpointer, gpointer refused) {
    if (refused)
        reinterpret_cast<void (*)()>(refused)();
    return TRUE;
}

wxWindow* Create(wxWindow* parent, int id, void (*refused)()) {
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        return nullptr;
    // The program starts GTK without OpenGL (ToolkitStartup.h): a view made with WebKit's
    // hardware acceleration policy "on demand" tries it, fails and says so on standard error.
    // The policy is read from this variable when the view is made, and only then; the user's own
    // choice stands, and tools started later do not inherit the program's.
    const bool policyUnset = std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE") == nullptr;
    if (policyUnset)
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    wxWebView* web = wxWebView::New(parent, id, wxWebViewDefaultURLStr, wxDefaultPosition, wxDefaultSize);
    if (policyUnset)
        unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
    if (!web)
        return nullptr;
    web->EnableContextMenu(true);
    web->EnableAccessToDevTools(false);
    if (auto* native = static_cast<GObject*>(web->GetNativeBackend()))
        g_signal_connect(native, "script-dialog", G_CALLBACK(RefuseScriptDialog),
                         reinterpret_cast<gpointer>(refused));
    // A page's request for a new window opens none.
    web->Bind(wxEVT_WEBVIEW_NEWWINDOW, [](wxWebViewEvent&) {});
    return web;
}

void SetPage(wxWindow* view, const wxString& html, const wxString& baseUrl) {
    static_cast<wxWebView*>(view)->SetPage(html, baseUrl);
}

void LoadURL(wxWindow* view, const wxString& url, const char* charset) {
    auto* web = static_cast<wxWebView*>(view);
    // The view's settings keep it for every later load; each load names its own.
    if (auto* native = static_cast<GObject*>(web->GetNativeBackend());
        native && charset && webkit_web_view_get_settings && webkit_settings_set_default_charset)
        if (GObject* settings = webkit_web_view_get_settings(native))
            webkit_settings_set_default_charset(settings, charset);
    web->LoadURL(url);
}

bool IsBusy(wxWindow* view) {
    return static_cast<wxWebView*>(view)->IsBusy();
}

bool RunScript(wxWindow* view, const wxString& script, wxString* result) {
    return static_cast<wxWebView*>(view)->RunScript(script, result);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const LPreviewWebFunctions* qv_preview_web_functions() {
    static const LPreviewWebFunctions functions{Create, SetPage, LoadURL, IsBusy, RunScript};
    return &functions;
}
