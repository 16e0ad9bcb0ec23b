/*
 * Builds the preview panel: a toolbar with Refresh, the two mode check tools and a status label,
 * over a read-only styled text control, with a web view added to the sizer only when first needed.
 * ShowPreview is the main path: it finds the document's preview file entry, then hands either the
 * document's in-memory page or the file's URL to the web view through a table of functions loaded
 * from a shared module, or puts the text into the text control. m_mode, m_webAvailable and
 * m_current are shared by the tool handlers, SetMode and ShowPreview, and a mode change shows the
 * current document again.
 */
#include "editor/ui/LQuorvinPreviewPane.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/toolbar.h>

#include "editor/ui/LPreviewWebModule.h"
#include "editor/ui/LQuorvinDocument.h"
#include "engine/util/PathUtils.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"

namespace {

// Window ids of the web view, the text control and the toolbar; the tools' own ids are in kTools.
constexpr int kWebId = 300;
constexpr int kTextId = 301;
constexpr int kToolBarId = 302;

// One toolbar tool: the command it stands for (the one IsPreviewToolEnabled and
// IsPreviewToolChecked are asked about), its window id on the toolbar, and its art, texts and
// kind.
struct Tool {
    int command;
    int windowId;
    const char* icon;
    const char* label;
    const char* tip;
    wxItemKind kind;
};
// The update handler is bound to the id range from the first entry's id to the last's, so the ids
// must stay ascending and cover every tool; the constructor puts a separator before the HTML tool.
constexpr Tool kTools[] = {
    {cmd::kRefreshPreview, 310, "view-refresh-symbolic", "Refresh", "Refresh preview window.", wxITEM_NORMAL},
    {cmd::kPreviewAsHTML, 311, "text-html", "Show as HTML", "Show preview as HTML.", wxITEM_CHECK},
    {cmd::kPreviewAsText, 312, "text-x-generic-symbolic", "Show as text", "Show preview as plain text.",
     wxITEM_CHECK},
};

// One count for every pane in the process; CountRefusedScriptDialog, given to the web module when
// a view is created, increments it.
std::atomic<int> g_refusedScriptDialogs{0};

void CountRefusedScriptDialog() {
    ++g_refusedScriptDialogs;
}

// UTF-16 to wxString by way of UTF-8.
wxString Wx(const std::u16string& text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

} // namespace

LQuorvinPreviewPane::LQuorvinPreviewPane(wxWindow* parent, LPreviewFiles& files)
    : wxPanel(parent, wxID_ANY), m_files(files) {
    m_toolbar =
        new wxToolBar(this, kToolBarId, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    for (const Tool& tool : kTools) {
        if (tool.command == cmd::kPreviewAsHTML)
            m_toolbar->AddSeparator();
        m_toolbar->AddTool(tool.windowId, tool.label,
                           wxArtProvider::GetBitmapBundle(tool.icon, wxART_TOOLBAR, wxSize(16, 16)), tool.tip,
                           tool.kind);
    }
    m_toolbar->AddSeparator();
    // Wide enough for its text, so that showing it moves nothing.
    m_status = new wxStaticText(m_toolbar, wxID_ANY, "Updating preview...");
    // The label's best size with its longest text becomes its minimum, then the label is emptied;
    // SetUpdating later only swaps the text.
    m_status->SetMinSize(m_status->GetBestSize());
    m_status->SetLabel(wxString());
    m_toolbar->AddControl(m_status);
    m_toolbar->Realize();
    m_toolbar->Bind(wxEVT_TOOL, &LQuorvinPreviewPane::OnTool, this);
    // One handler for every id from 310 through 312, the first and last entries of kTools.
    Bind(wxEVT_UPDATE_UI, &LQuorvinPreviewPane::OnUpdateTool, this, kTools[0].windowId,
         kTools[std::size(kTools) - 1].windowId);

    // Whether the web view can be had is known once its module was tried.
    m_webAvailable = true;

    m_text = new wxStyledTextCtrl(this, kTextId, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    m_text->SetCodePage(wxSTC_CP_UTF8);
    m_text->SetWrapMode(wxSTC_WRAP_NONE);
    // Margin 0 shows line numbers 40 pixels wide; margin 1 is hidden.
    m_text->SetMarginType(0, wxSTC_MARGIN_NUMBER);
    m_text->SetMarginWidth(0, 40);
    m_text->SetMarginWidth(1, 0);
    m_text->SetUseHorizontalScrollBar(false);
    m_text->SetReadOnly(true);
    // Hidden until ShowView picks it.
    m_text->Hide();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_toolbar, 0, wxEXPAND | wxBOTTOM, 1);
    column->Add(m_text, 1, wxEXPAND);
    SetSizer(column);
    SetBackgroundColour(*wxWHITE);
}

LQuorvinPreviewPane::~LQuorvinPreviewPane() = default;

// Returns the existing view, or null without retrying once a try has failed; otherwise loads the
// module (at most once per process) and creates the view. A failure sets m_webAvailable false,
// which disables the HTML tool and makes SetMode fall back to text.
wxWindow* LQuorvinPreviewPane::EnsureWebView() {
    if (m_web || !m_webAvailable)
        return m_web;
    m_webFunctions = LoadPreviewWebModule();
    m_web = m_webFunctions ? m_webFunctions->create(this, kWebId, CountRefusedScriptDialog) : nullptr;
    if (!m_web) {
        m_webAvailable = false;
        return nullptr;
    }
    m_web->Hide();
    // Index 1 puts it right after the toolbar, ahead of the text control; both stretch, and
    // ShowView shows only one at a time.
    GetSizer()->Insert(1, m_web, 1, wxEXPAND);
    return m_web;
}

bool LQuorvinPreviewPane::IsWebBusy() const {
    // m_webFunctions is set whenever m_web is, since the view is made through it.
    return m_web && m_webFunctions->isBusy(m_web);
}

bool LQuorvinPreviewPane::RunWebScript(const wxString& script, wxString& result) {
    return m_web && m_webFunctions->runScript(m_web, script, &result);
}

// wxID_NONE for a command with no tool.
int LQuorvinPreviewPane::ToolId(int command) {
    for (const Tool& tool : kTools)
        if (tool.command == command)
            return tool.windowId;
    return wxID_NONE;
}

int LQuorvinPreviewPane::GetRefusedScriptDialogs() {
    return g_refusedScriptDialogs.load();
}

LPreviewToolState LQuorvinPreviewPane::GetToolState() const {
    LPreviewToolState state;
    // Counts an active document only when a refresh handler is also set, so with either unset the
    // state reports none.
    state.hasActiveDocument = m_hasActiveDocument && m_refresh && m_hasActiveDocument();
    state.mode = m_mode;
    return state;
}

void LQuorvinPreviewPane::OnTool(wxCommandEvent& event) {
    for (const Tool& tool : kTools) {
        if (tool.windowId != event.GetId())
            continue;
        // Asked again at click time, since the enabled state shown comes from an earlier UI
        // update.
        if (!IsPreviewToolEnabled(tool.command, GetToolState()))
            return;
        if (tool.command == cmd::kRefreshPreview)
            m_refresh();
        else
            SetMode(tool.command == cmd::kPreviewAsHTML ? 0 : 1);
        // A check tool toggles itself on a click; the mode decides.
        m_toolbar->ToggleTool(ToolId(cmd::kPreviewAsHTML), m_mode == 0);
        m_toolbar->ToggleTool(ToolId(cmd::kPreviewAsText), m_mode == 1);
        return;
    }
    event.Skip();
}

void LQuorvinPreviewPane::OnUpdateTool(wxUpdateUIEvent& event) {
    for (const Tool& tool : kTools) {
        if (tool.windowId != event.GetId())
            continue;
        const LPreviewToolState state = GetToolState();
        // Without a web view there is no HTML mode.
        event.Enable(IsPreviewToolEnabled(tool.command, state) &&
                     (m_webAvailable || tool.command != cmd::kPreviewAsHTML));
        // Only check tools carry a checked state.
        if (tool.kind == wxITEM_CHECK)
            event.Check(IsPreviewToolChecked(tool.command, state));
        return;
    }
}

void LQuorvinPreviewPane::SetMode(int mode) {
    // HTML only while a web view can still be had; after a failed module load, SetMode(0) gives
    // mode 1.
    m_mode = (mode == 0 && m_webAvailable) ? 0 : 1;
    if (m_current)
        ShowPreview(m_current);
}

void LQuorvinPreviewPane::CreatePreviewFile(LQuorvinDocument* document, std::u16string& path,
                                            LPreviewFileEntry& entry) {
    m_files.CreatePreviewFile(document, path, entry);
}

// Shows the given view and hides the other; null hides both. The web view may not exist yet.
void LQuorvinPreviewPane::ShowView(wxWindow* view) {
    if (m_web)
        m_web->Show(view == m_web);
    m_text->Show(view == m_text);
    Layout();
    Refresh();
}

void LQuorvinPreviewPane::ClearPreview() {
    ShowView(nullptr);
}

// m_current is set before any check, so even when false is returned a later SetMode shows the same
// document again.
bool LQuorvinPreviewPane::ShowPreview(LQuorvinDocument* document) {
    m_current = document;
    ShowView(nullptr);
    const LPreviewFileEntry* entry = document ? m_files.Find(document) : nullptr;
    if (!entry)
        return false;
    // The document's own page comes before the file on disk; with neither, nothing is shown.
    const std::optional<std::u16string>& page = document->GetPreviewPage();
    if (!page && !PathExists(entry->path))
        return false;
    // When no web view can be made, this call falls through to the text view while m_mode stays 0.
    if (m_mode == 0 && EnsureWebView()) {
        ShowView(m_web);
        if (page)
            // From the document's own place, so that its relative links and images resolve.
            m_webFunctions->setPage(m_web, Wx(*page), Wx(qv::FileUrlFromPath(entry->path)));
        else
            // A stylesheet's output need not name its encoding (HTML without a head); WebKit
            // would read it as Latin-1.
            m_webFunctions->loadURL(m_web, Wx(qv::FileUrlFromPath(entry->path)),
                                    PreviewFileCharset(entry->path).c_str());
        return true;
    }
    // The page's text, or the file's content as ReadPreviewText gives it.
    ShowView(m_text);
    std::u16string text;
    if (page)
        text = *page;
    else
        ReadPreviewText(entry->path, text);
    LoadPreviewText(text);
    return true;
}

// Read-only is lifted only while the content is replaced, and the undo buffer is emptied so the
// replacement cannot be undone.
void LQuorvinPreviewPane::LoadPreviewText(const std::u16string& text) {
    m_text->SetReadOnly(false);
    m_text->ClearAll();
    m_text->AppendText(Wx(text));
    m_text->SetReadOnly(true);
    m_text->EmptyUndoBuffer();
}

// The files forget the document even when it is not the one shown.
void LQuorvinPreviewPane::ForgetDocument(const LDocumentInterface* document) {
    if (m_current && static_cast<const LDocumentInterface*>(m_current) == document) {
        m_current = nullptr;
        ClearPreview();
    }
    m_files.Forget(document);
}

// Only a change relabels the status.
void LQuorvinPreviewPane::SetUpdating(bool updating) {
    if (updating == m_updating)
        return;
    m_updating = updating;
    m_status->SetLabel(updating ? "Updating preview..." : "");
}

wxString LQuorvinPreviewPane::GetUpdatingText() const {
    return m_status->GetLabel();
}

// The module path from the executable's: for /opt/q/bin/quorvin it is
// /opt/q/bin/../lib/quorvin/libqv_preview_web.so. readlink writes no terminator, hence the string
// built from the returned length; empty when the link cannot be read.
std::string PreviewWebModulePath() {
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return {};
    std::string folder(exe, static_cast<std::size_t>(length));
    folder.erase(folder.rfind('/'));
    return folder + "/../lib/quorvin/libqv_preview_web.so";
}

// The static initializer runs once per process, so later calls return the same table, or null with
// the same failure text; why, when given, receives that text, empty on success.
const LPreviewWebFunctions* LoadPreviewWebModule(std::string* why) {
    static std::string failure;
    static const LPreviewWebFunctions* functions = [] {
        const std::string path = PreviewWebModulePath();
        // RTLD_NOW resolves every symbol at load, so a missing one fails here instead of at first
        // use.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            failure = dlerror();
            return static_cast<const LPreviewWebFunctions*>(nullptr);
        }
        using Entry = const LPreviewWebFunctions* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(module, kPreviewWebEntry));
        if (!entry) {
            failure = path + ": no " + kPreviewWebEntry;
            return static_cast<const LPreviewWebFunctions*>(nullptr);
        }
        // Kept loaded for the process's life: its windows and event handlers live in it.
        return entry();
    }();
    if (why)
        *why = failure;
    return functions;
}
