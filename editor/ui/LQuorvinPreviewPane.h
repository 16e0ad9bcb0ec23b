// The "Preview" pane: a document's preview shown as HTML in a web view (WebKitGTK) or as its
// source in a read-only text component, under a toolbar with Refresh and the two modes. The
// pane names each document's preview file (LPreviewFiles); the document makes the content
// (LQuorvinDocument::PlanPreview). Previews show documents the user may not trust: the web
// view refuses every script dialog and keeps WebKit's defaults (no file access beyond the
// page's own).
#pragma once

#include <functional>
#include <string>

#include <wx/panel.h>

#include "editor/core/DocumentPreview.h"

class LQuorvinDocument;
struct LPreviewWebFunctions;
class wxStaticText;
class wxStyledTextCtrl;
class wxToolBar;

class LQuorvinPreviewPane : public wxPanel {
public:
    // files: the preview files (not owned; outlives the pane).
    LQuorvinPreviewPane(wxWindow* parent, LPreviewFiles& files);
    ~LQuorvinPreviewPane() override;

    // What Refresh does (the application's refresh of the active document) and what the tools'
    // enabling reads; unset: Refresh does nothing and is disabled.
    void SetRefreshHandler(std::function<void()> handler) { m_refresh = std::move(handler); }
    void SetHasActiveDocument(std::function<bool()> query) { m_hasActiveDocument = std::move(query); }

    void CreatePreviewFile(LQuorvinDocument* document, std::u16string& path, LPreviewFileEntry& entry);
    // Shows the document's preview in the current mode; false, with both views hidden, when it
    // has none (no entry, or neither a page nor an existing file).
    bool ShowPreview(LQuorvinDocument* document);
    // Hides both views.
    void ClearPreview();
    // The text view's content, read-only.
    void LoadPreviewText(const std::u16string& text);
    // The document goes: the pane no longer shows or remembers it.
    void ForgetDocument(const LDocumentInterface* document);
    // Tells on the toolbar that a new preview of the document shown is being made.
    void SetUpdating(bool updating);
    bool IsUpdating() const { return m_updating; }
    wxString GetUpdatingText() const;

    // 0 HTML, 1 text; a change shows the current document again.
    int GetMode() const { return m_mode; }
    void SetMode(int mode);
    LQuorvinDocument* GetCurrentDocument() const { return m_current; }
    LPreviewToolState GetToolState() const;

    // Made when an HTML preview is first shown (WebKit and its graphics stay out of a start
    // that shows none); null until then.
    wxWindow* GetWebView() const { return m_web; }
    // The web view's state and a script run in its page (false without a web view).
    bool IsWebBusy() const;
    bool RunWebScript(const wxString& script, wxString& result);
    wxStyledTextCtrl* GetTextView() const { return m_text; }
    wxToolBar* GetToolBar() const { return m_toolbar; }
    // The tool's window id on the toolbar (one per command of DocumentPreview.h).
    static int ToolId(int command);
    // Script dialogs (alert, confirm, prompt) the web views refused in this process.
    static int GetRefusedScriptDialogs();

private:
    void OnTool(wxCommandEvent& event);
    void OnUpdateTool(wxUpdateUIEvent& event);
    void ShowView(wxWindow* view);
    // The web view, made on first use; null when the toolkit has no web view backend.
    wxWindow* EnsureWebView();

    LPreviewFiles& m_files;
    wxToolBar* m_toolbar = nullptr;
    wxStaticText* m_status = nullptr;
    bool m_updating = false;
    wxWindow* m_web = nullptr;
    const LPreviewWebFunctions* m_webFunctions = nullptr;
    bool m_webAvailable = false;
    wxStyledTextCtrl* m_text = nullptr;
    int m_mode = 0;
    LQuorvinDocument* m_current = nullptr;
    std::function<void()> m_refresh;
    std::function<bool()> m_hasActiveDocument;
};
