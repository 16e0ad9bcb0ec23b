// The Preview pane's web view lives in a module of its own (qv_preview_web, beside the program's
// libraries in lib/quorvin/), loaded when the first HTML preview shows: WebKit and the graphics
// libraries it brings stay out of the program's start. The module hands out this table.
#pragma once

#include <string>

class wxString;
class wxWindow;

struct LPreviewWebFunctions {
    // A web view (WebKitGTK) that refuses script dialogs (each refusal calls refused) and opens
    // no windows of its own; null when the toolkit has no web view backend.
    wxWindow* (*create)(wxWindow* parent, int id, void (*refused)());
    void (*setPage)(wxWindow* view, const wxString& html, const wxString& baseUrl);
    // charset: what a page that names no encoding of its own is read as (null: WebKit's default).
    void (*loadURL)(wxWindow* view, const wxString& url, const char* charset);
    bool (*isBusy)(wxWindow* view);
    // Runs a script in the page; its result as text.
    bool (*runScript)(wxWindow* view, const wxString& script, wxString* result);
};

// The name the module exports its table under.
inline constexpr char kPreviewWebEntry[] = "qv_preview_web_functions";

// Loads the module once; null when it cannot be loaded (why tells what failed).
const LPreviewWebFunctions* LoadPreviewWebModule(std::string* why = nullptr);
// Where the module is looked for: lib/quorvin/ beside the running program's bin/ (or tests/).
std::string PreviewWebModulePath();
