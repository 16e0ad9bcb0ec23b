/*
 * Runs the main window: a frame laid out by wxAUI with two command toolbars, a central notebook of
 * main pages, tabbed pane groups at the bottom, a Preview pane on the right, and a status bar with
 * message, progress and caret fields. Pages and panes start as empty panels; makers registered
 * with SetWindowMaker build their real windows when they come into view, before a modal dialog, or
 * after the first paint. SetPageWindow and SetPaneWindow then swap those windows in while keeping
 * the keyboard focus. Every menu command and update passes through the command rows: TryBefore
 * drops a command its row disables, and OnUpdateCommand applies a row's rule or hands it to the
 * enabler registered for its glue. Edit commands go to the receiver RouteEditCommand picks, and
 * the status line shows the newest of the messages its owners left standing.
 */
#include "app/ui/CMainFrame.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/textentry.h>
#include <wx/weakref.h>

#include "app/core/AppCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/DocumentServices.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LCommandToolBar.h"
#include "app/ui/LFirstPaintWatch.h"
#include "app/ui/SmallDialogs.h"
#include "app/ui/WxText.h"
#include "editor/ui/LReportCtrl.h"
#include "platform/Utf.h"

namespace {

// Putting a made window in the place of its stand-in (a page, a pane's tab) selects it in its
// notebook, and wxAuiNotebook gives a page it selects the keyboard focus: the windows made after
// the first paint would take the keys from the document the user was typing in (or opened at the
// start, which gets the keys once the window manager focuses the window). The window's focus
// stays where it was, unless it was in the stand-in.
class LKeepFocus {
public:
    LKeepFocus(wxTopLevelWindow& frame, wxWindow& standIn)
        : m_window(GTK_WINDOW(frame.GetHandle())), m_focus(gtk_window_get_focus(m_window)) {
        GtkWidget* replaced = standIn.GetHandle();
        if (m_focus && replaced && (m_focus == replaced || gtk_widget_is_ancestor(m_focus, replaced)))
            m_focus = nullptr;
        if (m_focus)
            g_object_ref(m_focus);
    }
    // Gives the focus back only when the swap moved it, and only to a widget that is still inside
    // this window and visible. The reference taken in the constructor is dropped in every case.
    ~LKeepFocus() {
        if (!m_focus)
            return;
        if (gtk_window_get_focus(m_window) != m_focus &&
            gtk_widget_get_toplevel(m_focus) == GTK_WIDGET(m_window) && gtk_widget_get_visible(m_focus))
            gtk_widget_grab_focus(m_focus);
        g_object_unref(m_focus);
    }
    LKeepFocus(const LKeepFocus&) = delete;
    LKeepFocus& operator=(const LKeepFocus&) = delete;

private:
    GtkWindow* m_window;
    GtkWidget* m_focus;
};

constexpr int kMainToolbarId = 59648; // command numbers, as the View toggles
constexpr int kCertificatesToolbarId = 59649;
// Both tabbed pane groups use this style: tabs below the pages, tabs the user can drag to reorder,
// and scroll buttons when the tabs don't fit.
constexpr long kGroupNotebookStyle = wxAUI_NB_BOTTOM | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS;

// Linear search of kPanes. A pane the table doesn't list falls back to index 0, so every caller
// then works on the first pane's slot instead of failing.
std::size_t PaneIndex(LPane pane) {
    for (std::size_t i = 0; i < kPanes.size(); ++i)
        if (kPanes[i].pane == pane)
            return i;
    return 0;
}

// Null for an id that no pane uses; the View toggle handlers rely on this to tell pane rows from
// the others.
const LPaneInfo* PaneById(int id) {
    for (const LPaneInfo& info : kPanes)
        if (info.windowId == id)
            return &info;
    return nullptr;
}

} // namespace

// A modal dialog would draw the window behind it: the waiting windows on screen come first.
class CMainFrame::DialogHook : public wxModalDialogHook {
public:
    // Registered for its whole life. Every modal dialog shown in that time first runs
    // MakeShownWindows, so the selected page and the visible panes have their real windows before
    // the dialog draws over them. Enter returns wxID_NONE, which lets the dialog show as usual.
    // The frame drops the hook once the first paint has made every waiting window.
    explicit DialogHook(CMainFrame& frame) : m_frame(frame) { Register(); }
    ~DialogHook() override { Unregister(); }
    DialogHook(const DialogHook&) = delete;
    DialogHook& operator=(const DialogHook&) = delete;

protected:
    int Enter(wxDialog*) override {
        m_frame.MakeShownWindows();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    CMainFrame& m_frame;
};

// The dock manager takes the frame first, since every AddPane below needs it. The toolbars are
// filled and realized before they are docked, so their panes get the right size. The main pages
// and the panes start as empty panels that the makers' windows replace later. The single
// m_dock.Update() lays everything out once all panes are added, and the handlers are bound last,
// when every part they reach exists.
CMainFrame::CMainFrame(LMainFrameOwner* owner)
    : wxFrame(nullptr, wxID_ANY, ToWx(kMainWindowTitle), wxDefaultPosition, wxSize(1024, 720)),
      m_owner(owner) {
    m_dock.SetManagedWindow(this);
    SetMenuBar(BuildMenuBar());

    // A few buttons show their text beside the image ("Give Feedback", "Schema view").
    // Their buttons show the answers their menu items get (ShowCommandState).
    constexpr long toolbarStyle =
        wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_PLAIN_BACKGROUND | wxAUI_TB_TEXT | wxAUI_TB_HORZ_TEXT;
    // Given to both toolbars, so a button goes through the same update path as its menu item.
    const auto showState = [this](int wxId) { ShowCommandState(wxId); };
    m_mainToolbar = new LCommandToolBar(this, ToWxId(kMainToolbarId), toolbarStyle, showState);
    AddToolbarCommands(m_mainToolbar, LToolbar::Main);
    m_mainToolbar->Realize();
    m_certificatesToolbar =
        new LCommandToolBar(this, ToWxId(kCertificatesToolbarId), toolbarStyle, showState);
    AddToolbarCommands(m_certificatesToolbar, LToolbar::Certificates);
    m_certificatesToolbar->Realize();
    m_dock.AddPane(m_mainToolbar, wxAuiPaneInfo()
                                      .Name("MainToolbar")
                                      .Caption(ToWx(kMainToolbarTitle))
                                      .ToolbarPane()
                                      .Top()
                                      .Row(0)
                                      .Position(0));
    m_dock.AddPane(m_certificatesToolbar, wxAuiPaneInfo()
                                              .Name("CertificatesToolbar")
                                              .Caption(ToWx(kCertificatesToolbarTitle))
                                              .ToolbarPane()
                                              .Top()
                                              .Row(0)
                                              .Position(1));

    // No close buttons: the pages stay for the life of the window.
    m_mainTabs = new wxAuiNotebook(this, kMainTabControlId, wxDefaultPosition, wxDefaultSize,
                                   wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS);
    for (const LMainTabPageInfo& info : kMainTabPages)
        m_mainTabs->AddPage(new wxPanel(m_mainTabs, info.windowId), ToWx(info.label), false);
    // File Explorer is the page shown at start; GetSelectedPage also falls back to it when there
    // is no selection.
    m_mainTabs->SetSelection(static_cast<size_t>(LMainTabPage::FileExplorer));
    m_dock.AddPane(m_mainTabs, wxAuiPaneInfo().Name("Pages").CenterPane().PaneBorder(false));

    CreatePanes();

    // Field 0 takes the rest of the width for messages, field 1 holds the progress gauge and field
    // 2 the caret position. The caret field is never narrower than kStatusCaretFieldWidth: if the
    // sample text measures 110 px, the field gets the larger of that constant and 134.
    wxStatusBar* status = CreateStatusBar(kStatusFieldCount);
    // The field's text plus the bar's borders and the size grip beside it.
    const int caretWidth =
        std::max(kStatusCaretFieldWidth, status->GetTextExtent(kStatusCaretFieldSample).x + 24);
    const int widths[kStatusFieldCount] = {-1, 160, caretWidth};
    status->SetStatusWidths(kStatusFieldCount, widths);
    SetStatusMessage(wxString());
    // Ranges from 0 to 100 and is a child of the status bar. It stays hidden until ShowProgress
    // gets a percent of zero or more.
    m_progress =
        new wxGauge(status, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_progress->Hide();
    // The gauge follows field 1 whenever the bar resizes; Skip lets the bar still lay out its own
    // fields.
    status->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        PlaceProgressGauge();
        event.Skip();
    });

    // Below this the docked panes get less than their toolbars, scroll bars and entries need
    // (GTK draws them at negative sizes and says so).
    SetMinSize(FromDIP(wxSize(640, 480)));
    Centre();
    // The rect before any maximizing. OnMoveOrSize keeps it current and GetWindowState saves it.
    m_normalRect = GetRect();
    m_dock.Update();

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    // Every command's state, a number of a range included, comes from its row (CommandRowOf).
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this);
    SetEnabler(LEnablingGlue::EditRouting, &CMainFrame::OnUpdateEditCommand, this);
    SetEnabler(LEnablingGlue::WindowToggles, &CMainFrame::OnUpdateViewToggle, this);
    // Every id from the first to the last edit command, both included, goes to the single routing
    // handler.
    for (int id = cmd::kFirstEditCommand; id <= cmd::kLastEditCommand; ++id)
        BindCommand(id, &CMainFrame::OnEditCommand, this);
    for (int id : {cmd::kViewMainToolbar, cmd::kViewCertificatesToolbar, cmd::kViewStatusBar})
        BindCommand(id, &CMainFrame::OnViewToggle, this);
    for (const LPaneInfo& info : kPanes)
        BindCommand(info.windowId, &CMainFrame::OnViewToggle, this);
    BindCommand(cmd::kAppExit, &CMainFrame::OnExit, this);
    BindCommand(cmd::kAppAbout, &CMainFrame::OnAbout, this);
    m_mainTabs->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &CMainFrame::OnPageChanged, this);
    DragAcceptFiles(true);
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    Bind(wxEVT_SIZE, &CMainFrame::OnMoveOrSize, this);
    Bind(wxEVT_MOVE, &CMainFrame::OnMoveOrSize, this);
}

// The manager lets go of the frame before the frame's children are destroyed.
CMainFrame::~CMainFrame() {
    m_dock.UnInit();
}

// The Right group has no notebook: its one pane is docked on its own and parented to the frame.
// Every other group becomes a tabbed notebook whose pages are the panes' empty panels, added in
// kPanes order. The two notebooks dock side by side at the bottom and the Preview pane on the
// right, each with a close button.
void CMainFrame::CreatePanes() {
    m_groups[static_cast<int>(LPaneGroup::Bottom)].name = "BottomPanes";
    m_groups[static_cast<int>(LPaneGroup::BottomRight)].name = "BottomRightPanes";
    m_groups[static_cast<int>(LPaneGroup::Right)].name = "PreviewPane";
    for (PaneGroup& group : m_groups)
        if (&group != &m_groups[static_cast<int>(LPaneGroup::Right)])
            group.notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(600, 300)),
                                               kGroupNotebookStyle);
    for (std::size_t i = 0; i < kPanes.size(); ++i) {
        const LPaneInfo& info = kPanes[i];
        const PaneGroup& group = m_groups[static_cast<int>(info.group)];
        if (group.notebook) {
            m_paneWindows[i] = new wxPanel(group.notebook, wxID_ANY);
            group.notebook->AddPage(m_paneWindows[i], ToWx(info.caption), false);
        } else {
            m_paneWindows[i] = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(300, 200)));
        }
    }
    const auto& bottom = m_groups[static_cast<int>(LPaneGroup::Bottom)];
    const auto& bottomRight = m_groups[static_cast<int>(LPaneGroup::BottomRight)];
    m_dock.AddPane(bottom.notebook, wxAuiPaneInfo()
                                        .Name(bottom.name)
                                        .Bottom()
                                        .Row(0)
                                        .Position(0)
                                        .BestSize(FromDIP(wxSize(600, 220)))
                                        .MinSize(FromDIP(wxSize(120, 80)))
                                        .CloseButton(true));
    m_dock.AddPane(bottomRight.notebook, wxAuiPaneInfo()
                                             .Name(bottomRight.name)
                                             .Bottom()
                                             .Row(0)
                                             .Position(1)
                                             .BestSize(FromDIP(wxSize(360, 220)))
                                             .MinSize(FromDIP(wxSize(120, 80)))
                                             .CloseButton(true));
    m_dock.AddPane(m_paneWindows[PaneIndex(LPane::Preview)],
                   wxAuiPaneInfo()
                       .Name(m_groups[static_cast<int>(LPaneGroup::Right)].name)
                       .Caption(ToWx(kPanes[PaneIndex(LPane::Preview)].caption))
                       .Right()
                       .BestSize(FromDIP(wxSize(300, 200)))
                       .MinSize(FromDIP(wxSize(80, 80)))
                       .CloseButton(true));
    // A page change in either notebook refreshes the captions of groups 0 and 1. Through
    // CallAfter, it then makes the real window of a waiting pane whose panel is now current. The
    // lambda keeps a reference into m_groups, which lives as long as the frame. Skip lets the
    // event rise to the frame, where OnPageChanged tells it apart from the main notebook's events
    // by its object.
    for (const PaneGroup& group : m_groups)
        if (group.notebook)
            group.notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [this, &group](wxAuiNotebookEvent& event) {
                for (int g = 0; g < 2; ++g)
                    UpdateGroupCaption(static_cast<LPaneGroup>(g));
                // A pane waiting for its window gets it once the notebook has changed pages.
                for (std::size_t i = 0; i < kPanes.size(); ++i)
                    if (m_paneMakers[i] && m_paneWindows[i] == group.notebook->GetCurrentPage())
                        CallAfter([this, i] { MakeWindow(m_paneMakers[i]); });
                event.Skip();
            });
    UpdateGroupCaption(LPaneGroup::Bottom);
    UpdateGroupCaption(LPaneGroup::BottomRight);
}

const CMainFrame::PaneGroup& CMainFrame::GroupOf(LPane pane) const {
    return m_groups[static_cast<int>(kPanes[PaneIndex(pane)].group)];
}

// Returns -1 when the pane's group has no notebook. It also returns wxNOT_FOUND, which is -1 too,
// when the pane is hidden and its page is out of the notebook.
int CMainFrame::PageIndexInGroup(LPane pane) const {
    const PaneGroup& group = GroupOf(pane);
    if (!group.notebook)
        return -1;
    return group.notebook->GetPageIndex(m_paneWindows[PaneIndex(pane)]);
}

// Shows no caption when the notebook has no selection. The costly m_dock.Update() runs only when
// the caption really changes.
void CMainFrame::UpdateGroupCaption(LPaneGroup which) {
    // A tabbed group's caption is its shown pane's.
    const PaneGroup& group = m_groups[static_cast<int>(which)];
    if (!group.notebook)
        return;
    wxAuiPaneInfo& info = m_dock.GetPane(group.notebook);
    const int selection = group.notebook->GetSelection();
    const wxString caption =
        selection < 0 ? wxString() : group.notebook->GetPageText(static_cast<size_t>(selection));
    if (info.IsOk() && info.caption != caption) {
        info.Caption(caption);
        m_dock.Update();
    }
}

// The enum's value is used as the page's index in the notebook.
wxWindow* CMainFrame::GetPage(LMainTabPage page) const {
    return m_mainTabs->GetPage(static_cast<size_t>(page));
}

LMainTabPage CMainFrame::GetSelectedPage() const {
    const int selection = m_mainTabs->GetSelection();
    return selection < 0 ? LMainTabPage::FileExplorer : static_cast<LMainTabPage>(selection);
}

// The maker runs before the selection, so the notebook selects the real window and the page-change
// handler then finds no maker waiting.
void CMainFrame::SelectPage(LMainTabPage page) {
    MakeWindow(m_pageMakers[static_cast<size_t>(page)]);
    m_mainTabs->SetSelection(static_cast<size_t>(page));
}

// Replaces any earlier maker of the page. The maker then runs at the first of three events: its
// page being selected, a modal dialog while its page is selected, or the frame's first paint.
void CMainFrame::SetWindowMaker(LMainTabPage page, std::function<void()> maker) {
    m_pageMakers[static_cast<size_t>(page)] = std::move(maker);
    WatchForFirstPaint();
}

// Works as for pages. A pane's maker also runs when ShowPane shows the pane or its tab becomes
// current.
void CMainFrame::SetWindowMaker(LPane pane, std::function<void()> maker) {
    m_paneMakers[PaneIndex(pane)] = std::move(maker);
    WatchForFirstPaint();
}

// After the first paint, a new maker runs at once. Before it, the watch and the dialog hook are
// each made once, however many makers arrive. When the watch fires, it drops the hook and runs
// every waiting maker, so from then on dialogs open without making windows.
void CMainFrame::WatchForFirstPaint() {
    if (m_makeAfterPaint && m_makeAfterPaint->HasFired()) {
        MakeWaitingWindows();
        return;
    }
    if (!m_makeAfterPaint)
        m_makeAfterPaint = std::make_unique<LFirstPaintWatch>(this, [this] {
            m_makeBeforeDialog.reset();
            MakeWaitingWindows();
        });
    if (!m_makeBeforeDialog)
        m_makeBeforeDialog = std::make_unique<DialogHook>(*this);
}

// An empty maker does nothing, so each maker runs at most once. A moved-from std::function is left
// in an unspecified state, hence the explicit nullptr before the call.
void CMainFrame::MakeWindow(std::function<void()>& maker) {
    if (!maker)
        return;
    // Taken first: what the maker calls may ask for the window again.
    const std::function<void()> make = std::move(maker);
    maker = nullptr;
    make();
}

// Makes only what is on screen: the selected page, and each shown pane that has no notebook or is
// its notebook's current page. Panes behind other tabs keep waiting.
void CMainFrame::MakeShownWindows() {
    MakeWindow(m_pageMakers[static_cast<size_t>(GetSelectedPage())]);
    for (std::size_t i = 0; i < kPanes.size(); ++i) {
        if (!m_paneMakers[i] || !IsPaneShown(kPanes[i].pane))
            continue;
        const PaneGroup& group = m_groups[static_cast<int>(kPanes[i].group)];
        if (!group.notebook || group.notebook->GetCurrentPage() == m_paneWindows[i])
            MakeWindow(m_paneMakers[i]);
    }
}

// Runs every maker still waiting, pages first.
void CMainFrame::MakeWaitingWindows() {
    for (std::function<void()>& maker : m_pageMakers)
        MakeWindow(maker);
    for (std::function<void()>& maker : m_paneMakers)
        MakeWindow(maker);
}

// The new window goes in at the old panel's index with the same label, selected if the panel was.
// This pushes the panel to index + 1, where it is removed, so the notebook never lacks a page at
// that place. RemovePage doesn't destroy the panel, so it is destroyed afterward, once the focus
// guard's block has ended.
void CMainFrame::SetPageWindow(LMainTabPage page, wxWindow* window) {
    const auto index = static_cast<size_t>(page);
    wxWindow* old = m_mainTabs->GetPage(index);
    const bool selected = m_mainTabs->GetSelection() == static_cast<int>(index);
    {
        LKeepFocus keep(*this, *old);
        m_mainTabs->InsertPage(index, window, m_mainTabs->GetPageText(index), selected);
        m_mainTabs->RemovePage(index + 1);
    }
    old->Destroy();
}

// A real pane window must have the parent its panel had: the group's notebook, or the frame for
// the Right group.
wxWindow* CMainFrame::GetPaneParent(LPane pane) const {
    const PaneGroup& group = GroupOf(pane);
    return group.notebook ? static_cast<wxWindow*>(group.notebook) : const_cast<CMainFrame*>(this);
}

wxWindow* CMainFrame::GetPaneWindow(LPane pane) const {
    return m_paneWindows[PaneIndex(pane)];
}

// There are three cases. A pane whose page is in its notebook swaps as a page does. A hidden
// pane's page is out of the notebook, so the new window is only hidden and waits until ShowPane
// inserts m_paneWindows[i]. A pane without a notebook has its dock pane take the new window. In
// every case the slot is updated before the old panel is destroyed.
void CMainFrame::SetPaneWindow(LPane pane, wxWindow* window) {
    const std::size_t i = PaneIndex(pane);
    wxWindow* old = m_paneWindows[i];
    const PaneGroup& group = GroupOf(pane);
    if (group.notebook) {
        const int index = group.notebook->GetPageIndex(old);
        if (index != wxNOT_FOUND) {
            const bool selected = group.notebook->GetSelection() == index;
            LKeepFocus keep(*this, *old);
            group.notebook->InsertPage(static_cast<size_t>(index), window, GetPaneCaption(pane), selected);
            group.notebook->RemovePage(static_cast<size_t>(index) + 1);
        } else {
            window->Hide();
        }
    } else {
        m_dock.GetPane(old).Window(window);
        m_dock.Update();
    }
    m_paneWindows[i] = window;
    old->Destroy();
}

// An equal caption returns early and saves a relayout. For the Right group the caption goes to the
// dock pane; otherwise it goes to the tab and then to the group's caption. Setting an empty
// caption brings back the kPanes caption, since GetPaneCaption treats empty as unset.
void CMainFrame::SetPaneCaption(LPane pane, const wxString& caption) {
    const std::size_t i = PaneIndex(pane);
    if (GetPaneCaption(pane) == caption)
        return;
    m_paneCaptions[i] = caption;
    const PaneGroup& group = GroupOf(pane);
    if (!group.notebook) {
        wxAuiPaneInfo& info = m_dock.GetPane(m_paneWindows[i]);
        if (info.IsOk()) {
            info.Caption(caption);
            m_dock.Update();
        }
        return;
    }
    const int index = PageIndexInGroup(pane);
    if (index != wxNOT_FOUND)
        group.notebook->SetPageText(static_cast<size_t>(index), caption);
    UpdateGroupCaption(kPanes[i].group);
}

wxString CMainFrame::GetPaneCaption(LPane pane) const {
    const std::size_t i = PaneIndex(pane);
    return m_paneCaptions[i].empty() ? ToWx(kPanes[i].caption) : m_paneCaptions[i];
}

// A tabbed pane counts as shown only if its group's dock pane is shown and its own page is in the
// notebook, even when that page sits behind another tab.
bool CMainFrame::IsPaneShown(LPane pane) const {
    const PaneGroup& group = GroupOf(pane);
    wxAuiManager& dock = const_cast<wxAuiManager&>(m_dock);
    const wxAuiPaneInfo& info = dock.GetPane(group.notebook ? static_cast<wxWindow*>(group.notebook)
                                                            : m_paneWindows[PaneIndex(pane)]);
    return info.IsOk() && info.IsShown() && (!group.notebook || PageIndexInGroup(pane) != wxNOT_FOUND);
}

// When a tabbed pane is shown, its insertion index counts the earlier kPanes of the same group
// whose pages are present, which keeps kPanes order. For example, with A, B and C in a group and
// only C present, showing B inserts it at 0, before C. Hiding removes the page unless it is the
// only page of a group that is already hidden, and hides the group once no page is left. Hiding a
// pane whose page is already out changes nothing.
void CMainFrame::ShowPane(LPane pane, bool show) {
    // A pane brought forward leaves the keyboard where it was (the document a check ran on):
    // the notebook gives its new page the focus.
    const wxWeakRef<wxWindow> focus = show ? wxWindow::FindFocus() : nullptr;
    const auto keepFocus = [&] {
        if (focus && wxWindow::FindFocus() != focus && focus->IsShownOnScreen())
            focus->SetFocus();
    };
    const std::size_t i = PaneIndex(pane);
    if (show)
        MakeWindow(m_paneMakers[i]);
    const PaneGroup& group = GroupOf(pane);
    if (!group.notebook) {
        m_dock.GetPane(m_paneWindows[i]).Show(show);
        m_dock.Update();
        keepFocus();
        return;
    }
    wxAuiPaneInfo& info = m_dock.GetPane(group.notebook);
    int index = PageIndexInGroup(pane);
    if (show) {
        if (index == wxNOT_FOUND) {
            // Back at its place among the group's shown panes.
            size_t at = 0;
            for (std::size_t k = 0; k < i; ++k)
                if (kPanes[k].group == kPanes[i].group &&
                    group.notebook->GetPageIndex(m_paneWindows[k]) != wxNOT_FOUND)
                    ++at;
            m_paneWindows[i]->Show();
            group.notebook->InsertPage(at, m_paneWindows[i], GetPaneCaption(pane), true);
            index = static_cast<int>(at);
        }
        group.notebook->SetSelection(static_cast<size_t>(index));
        info.Show(true);
    } else if (index != wxNOT_FOUND) {
        if (info.IsShown() || group.notebook->GetPageCount() > 1) {
            group.notebook->RemovePage(static_cast<size_t>(index));
            m_paneWindows[i]->Hide();
        }
        if (group.notebook->GetPageCount() == 0)
            info.Show(false);
    } else {
        return;
    }
    UpdateGroupCaption(kPanes[i].group);
    m_dock.Update();
    keepFocus();
}

// Realizing can change a toolbar's width, so its dock pane's best size is reset from the bar and
// the layout follows.
void CMainFrame::RealizeToolbar(wxAuiToolBar* bar) {
    bar->Realize();
    wxAuiPaneInfo& info = m_dock.GetPane(bar);
    if (info.IsOk()) {
        info.BestSize(bar->GetBestSize());
        m_dock.Update();
    }
}

// Rebuilds the tools from the layout, then moves a later toolbar in the same row up. For example,
// with both bars in row 0, the main one at position 0 and the other at 3, changing the main bar
// sets the other to position 1.
void CMainFrame::ApplyToolbarLayout(LToolbar which, const std::vector<int>& layout,
                                    const std::vector<CTool>& tools) {
    wxAuiToolBar* bar = which == LToolbar::Certificates ? m_certificatesToolbar : m_mainToolbar;
    bar->ClearTools();
    AddToolbarLayout(bar, layout, tools);
    // The certificate buttons stay after the customised ones.
    if (bar == m_certificatesToolbar && m_certificatesToolbarTail)
        m_certificatesToolbarTail();
    // A toolbar placed after it in its row keeps its place in pixels: it moves up to the
    // toolbar's new end instead of leaving a gap.
    wxAuiPaneInfo& changed = m_dock.GetPane(bar);
    for (wxAuiToolBar* other : {m_mainToolbar, m_certificatesToolbar}) {
        wxAuiPaneInfo& info = m_dock.GetPane(other);
        if (other != bar && changed.IsOk() && info.IsOk() && info.dock_direction == changed.dock_direction &&
            info.dock_layer == changed.dock_layer && info.dock_row == changed.dock_row &&
            info.dock_pos > changed.dock_pos)
            info.Position(changed.dock_pos + 1);
    }
    RealizeToolbar(bar);
    bar->Refresh();
}

// Close(false) lets OnClose ask the owner, who may veto.
void CMainFrame::OnExit(wxCommandEvent&) {
    Close(false);
}

void CMainFrame::OnAbout(wxCommandEvent&) {
    CAboutDlg dialog(this);
    dialog.ShowModal();
}

// The frame doesn't own the receiver. Passing null clears the target, after which routing finds no
// receiver for it.
void CMainFrame::SetEditReceiver(LEditTarget target, LEditCommandReceiver* receiver) {
    m_editReceivers[static_cast<int>(target)] = receiver;
}

LEditCommandReceiver* CMainFrame::ReceiverFor(LEditTarget target) const {
    return m_editReceivers[static_cast<int>(target)];
}

// Each receiver answers whether it takes the command. The Document receiver is asked only while
// the Editor page is selected, and the DocumentUnfocused one only when Document declined. The walk
// up from the focused window marks any list as focused, but marks the File Explorer's list only
// for a wxListCtrl inside that page; an LReportCtrl sets listFocused alone. A focused text entry
// reports its selection, its undo and whether it is editable.
LEditFocusState CMainFrame::CurrentEditState(int commandId) const {
    LEditFocusState state;
    state.page = GetSelectedPage();
    if (auto* viewer = ReceiverFor(LEditTarget::LargeFileViewer))
        state.viewerTextFocused = viewer->TakesEditCommand(commandId);
    if (auto* document = ReceiverFor(LEditTarget::Document); document && state.page == LMainTabPage::Editor)
        state.documentHandles = document->TakesEditCommand(commandId);
    if (auto* document = ReceiverFor(LEditTarget::DocumentUnfocused);
        document && state.page == LMainTabPage::Editor && !state.documentHandles)
        state.documentTakesUnfocused = document->TakesEditCommand(commandId);
    if (auto* xpath = ReceiverFor(LEditTarget::XPathPane))
        state.xpathEditorFocused = xpath->TakesEditCommand(commandId);
    wxWindow* focus = wxWindow::FindFocus();
    // The list's rows take the focus in a window of their own inside it.
    for (wxWindow* window = focus; window; window = window->GetParent())
        if (wxDynamicCast(window, wxListCtrl) || dynamic_cast<LReportCtrl*>(window)) {
            wxWindow* explorer = GetPage(LMainTabPage::FileExplorer);
            state.explorerListFocused =
                wxDynamicCast(window, wxListCtrl) && explorer && explorer->IsDescendant(window);
            state.listFocused = true;
            break;
        }
    if (auto* entry = focus ? dynamic_cast<wxTextEntry*>(focus) : nullptr) {
        state.textEntryFocused = true;
        long from = 0;
        long to = 0;
        entry->GetSelection(&from, &to);
        state.textEntryHasSelection = from != to;
        state.textEntryCanUndo = entry->CanUndo();
        state.textEntryEditable = entry->IsEditable();
    }
    return state;
}

// Select All on the explorer list becomes a kExplorerSelectAll menu event, which the frame
// processes like any menu event, so TryBefore checks that command's own row. The receivers judge
// enabling themselves. Only the text-entry case checks decision.enabled here; it then acts on the
// focused entry for Copy, Cut, Paste, Select All and Undo, and ignores other ids.
void CMainFrame::OnEditCommand(wxCommandEvent& event) {
    const int id = FromWxId(event.GetId());
    const LEditDecision decision = RouteEditCommand(CurrentEditState(id), id);
    if (decision.target == LEditTarget::None)
        return;
    if (decision.target == LEditTarget::ExplorerList) {
        wxCommandEvent selectAll(wxEVT_MENU, ToWxId(cmd::kExplorerSelectAll));
        selectAll.SetEventObject(this);
        ProcessWindowEvent(selectAll);
        return;
    }
    if (decision.target != LEditTarget::TextEntry) {
        // Asking the parts for their state may have run events that took the receiver away.
        if (LEditCommandReceiver* receiver = ReceiverFor(decision.target))
            receiver->DoEditCommand(id);
        return;
    }
    if (!decision.enabled)
        return;
    auto* entry = dynamic_cast<wxTextEntry*>(wxWindow::FindFocus());
    switch (id) {
    case cmd::kEditCopy:
        entry->Copy();
        break;
    case cmd::kEditCut:
        entry->Cut();
        break;
    case cmd::kEditPaste:
        entry->Paste();
        break;
    case cmd::kEditSelectAll:
        entry->SelectAll();
        break;
    case cmd::kEditUndo:
        entry->Undo();
        break;
    default:
        break;
    }
}

// Mirrors OnEditCommand. A receiver target takes its enabled state from the receiver's own answer,
// or is disabled if the receiver is gone. Every other target uses the decision's flag.
void CMainFrame::OnUpdateEditCommand(wxUpdateUIEvent& event) {
    const int id = FromWxId(event.GetId());
    const LEditDecision decision = RouteEditCommand(CurrentEditState(id), id);
    switch (decision.target) {
    case LEditTarget::LargeFileViewer:
    case LEditTarget::Document:
    case LEditTarget::DocumentUnfocused:
    case LEditTarget::XPathPane:
        // Asking the parts for their state may have run events (a wait for the clipboard's
        // answer) that took the receiver away.
        if (LEditCommandReceiver* receiver = ReceiverFor(decision.target))
            event.Enable(receiver->IsEditCommandEnabled(id));
        else
            event.Enable(false);
        return;
    default:
        event.Enable(decision.enabled);
    }
}

// Keeps one enabler per glue: a later call replaces it, and an empty function removes it, after
// which that glue's rows are left unchanged.
void CMainFrame::SetEnabler(LEnablingGlue glue, std::function<void(wxUpdateUIEvent&)> enabler) {
    if (enabler)
        m_enablers[glue] = std::move(enabler);
    else
        m_enablers.erase(glue);
}

// Ids without a row are skipped on to other handlers. A glue row goes to its enabler or, with
// none, leaves the event untouched. A row whose enabled rule reads document state is left
// untouched while no state source is set. Otherwise the state is gathered only when either rule
// reads it, and a default LDocumentCommandState is passed when neither does. When UpdateByRule
// reports no change, the event stays untouched, which IsCommandEnabled reads as enabled.
void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
    const int id = FromWxId(event.GetId());
    const LCommandInfo* row = CommandRowOf(id);
    if (!row) {
        event.Skip();
        return;
    }
    if (row->glue != LEnablingGlue::None) {
        // A copy: the handler may run events that set another one.
        const auto found = m_enablers.find(row->glue);
        if (found == m_enablers.end())
            return;
        const std::function<void(wxUpdateUIEvent&)> enabler = found->second;
        enabler(event);
        return;
    }
    // Asked for every toolbar button at every idle time: the state is gathered only for a row
    // whose rules read it.
    if (!m_commandState && row->enabled.ReadsState())
        return;
    const bool readsState = row->enabled.ReadsState() || row->checked.ReadsState();
    const std::optional<LDocumentCommandUpdate> update = UpdateByRule(
        *row, readsState && m_commandState ? m_commandState->GetCommandState() : LDocumentCommandState());
    if (!update || !update->change)
        return;
    event.Enable(update->enabled);
    if (update->checked)
        event.Check(*update->checked);
}

// A given menu is brought up to date together with its submenus; without one, every menu of the
// bar is updated.
void CMainFrame::DoMenuUpdates(wxMenu* menu) {
    if (menu) {
        UpdateMenuItems(*menu);
        return;
    }
    if (wxMenuBar* bar = GetMenuBar())
        for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
            UpdateMenuItems(*bar->GetMenu(i));
}

void CMainFrame::UpdateMenuItems(wxMenu& menu) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        ShowCommandState(item->GetId(), item);
        if (wxMenu* submenu = item->GetSubMenu())
            UpdateMenuItems(*submenu);
    }
}

// The update event goes through the frame's own handler, so TryBefore and the row rules answer it;
// if no handler takes it, nothing changes. The answer is applied to the given item, to the menu
// bar's item of the same id when that is a different item, and to the button in each toolbar. Each
// property is written only when the event sets it and it differs, and a toolbar is refreshed only
// when one of its buttons changed, so idle updates cause no redraws.
void CMainFrame::ShowCommandState(int wxId, wxMenuItem* shownIn) {
    wxUpdateUIEvent event(wxId);
    event.SetEventObject(this);
    if (!GetEventHandler()->ProcessEvent(event))
        return;
    // The menu that opens, the menu bar's item and every toolbar button of the command.
    std::vector<wxMenuItem*> items;
    if (shownIn)
        items.push_back(shownIn);
    if (wxMenuBar* bar = GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(wxId); item && item != shownIn)
            items.push_back(item);
    for (wxMenuItem* item : items) {
        if (event.GetSetText() && item->GetItemLabel() != event.GetText())
            item->SetItemLabel(event.GetText());
        if (event.GetSetChecked() && item->IsCheckable() && item->IsChecked() != event.GetChecked())
            item->Check(event.GetChecked());
        if (event.GetSetEnabled() && item->IsEnabled() != event.GetEnabled())
            item->Enable(event.GetEnabled());
    }
    for (wxAuiToolBar* bar : {m_mainToolbar, m_certificatesToolbar}) {
        const wxAuiToolBarItem* tool = bar ? bar->FindTool(wxId) : nullptr;
        if (!tool)
            continue;
        bool changed = false;
        if (event.GetSetEnabled() && bar->GetToolEnabled(wxId) != event.GetEnabled()) {
            bar->EnableTool(wxId, event.GetEnabled());
            changed = true;
        }
        if (event.GetSetChecked() && (tool->GetKind() == wxITEM_CHECK || tool->GetKind() == wxITEM_RADIO) &&
            bar->GetToolToggled(wxId) != event.GetChecked()) {
            bar->ToggleTool(wxId, event.GetChecked());
            changed = true;
        }
        if (changed)
            bar->Refresh(false);
    }
}

// Showing or hiding the status bar changes the client area, hence SendSizeEvent. The toolbar ids
// flip their dock panes. Any other id is treated as a pane's and ignored when no pane has it.
void CMainFrame::OnViewToggle(wxCommandEvent& event) {
    const int id = FromWxId(event.GetId());
    if (id == cmd::kViewStatusBar) {
        GetStatusBar()->Show(!GetStatusBar()->IsShown());
        SendSizeEvent();
        return;
    }
    if (id == cmd::kViewMainToolbar || id == cmd::kViewCertificatesToolbar) {
        wxAuiPaneInfo& info =
            m_dock.GetPane(id == cmd::kViewMainToolbar ? m_mainToolbar : m_certificatesToolbar);
        info.Show(!info.IsShown());
        m_dock.Update();
        return;
    }
    if (const LPaneInfo* pane = PaneById(id))
        ShowPane(pane->pane, !IsPaneShown(pane->pane));
}

// An id that matches nothing leaves the event untouched.
void CMainFrame::OnUpdateViewToggle(wxUpdateUIEvent& event) {
    const int id = FromWxId(event.GetId());
    if (id == cmd::kViewStatusBar) {
        event.Check(GetStatusBar() && GetStatusBar()->IsShown());
    } else if (id == cmd::kViewMainToolbar || id == cmd::kViewCertificatesToolbar) {
        event.Check(
            m_dock.GetPane(id == cmd::kViewMainToolbar ? m_mainToolbar : m_certificatesToolbar).IsShown());
    } else if (const LPaneInfo* pane = PaneById(id)) {
        event.Check(IsPaneShown(pane->pane));
    }
}

// Page changes of the pane notebooks rise to the frame too. Only the main notebook's changes
// update the caret field and make a waiting page's window, while the status message clears for
// either. The maker runs through CallAfter, once the notebook has finished changing pages.
void CMainFrame::OnPageChanged(wxAuiNotebookEvent& event) {
    SetStatusMessage(wxString());
    // The caret field speaks for the page now shown.
    if (event.GetEventObject() == m_mainTabs) {
        ShowPositionStatusLater();
        // A page waiting for its window gets it once the notebook has changed pages.
        const int selection = m_mainTabs->GetSelection();
        if (selection >= 0 && static_cast<std::size_t>(selection) < m_pageMakers.size() &&
            m_pageMakers[static_cast<std::size_t>(selection)])
            CallAfter([this, selection] { MakeWindow(m_pageMakers[static_cast<std::size_t>(selection)]); });
    }
    event.Skip();
}

// Each page keeps its own caret text. An unchanged text or an index past the array is ignored, and
// only the selected page's text reaches the bar.
void CMainFrame::SetPositionStatus(LMainTabPage page, const wxString& text) {
    const auto index = static_cast<std::size_t>(page);
    if (index >= m_positionTexts.size() || m_positionTexts[index] == text)
        return;
    m_positionTexts[index] = text;
    if (page == GetSelectedPage())
        ShowPositionStatusLater();
}

// An index past the array gets a static empty string, so the returned reference stays valid.
const wxString& CMainFrame::GetPositionStatus(LMainTabPage page) const {
    static const wxString none;
    const auto index = static_cast<std::size_t>(page);
    return index < m_positionTexts.size() ? m_positionTexts[index] : none;
}

// Calls made before the queued one runs add nothing, and the queued one reads whichever page is
// selected when it runs. A burst of caret moves and page changes therefore writes field 2 at most
// once.
void CMainFrame::ShowPositionStatusLater() {
    if (m_positionShowPending)
        return;
    m_positionShowPending = true;
    CallAfter([this] {
        m_positionShowPending = false;
        wxStatusBar* status = GetStatusBar();
        const wxString& text = GetPositionStatus(GetSelectedPage());
        if (status && status->GetStatusText(2) != text)
            SetStatusText(text, 2);
    });
}

// The window comes forward first. Each non-empty name is turned from the native encoding into a
// path, and the owner is told only when at least one path is left.
void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
    Raise();
    std::vector<std::u16string> paths;
    const wxString* files = event.GetFiles();
    for (int i = 0; i < event.GetNumberOfFiles(); ++i)
        if (!files[i].empty())
            paths.push_back(qv::NativeToPath(std::string(files[i].fn_str())));
    if (!paths.empty() && m_owner)
        m_owner->OnFilesDropped(std::move(paths));
}

// Records the rect only for a normal, shown window, so a maximized or minimized window keeps the
// rect to restore to.
void CMainFrame::OnMoveOrSize(wxEvent& event) {
    if (IsShown() && !IsMaximized() && !IsIconized() && !IsFullScreen())
        m_normalRect = GetRect();
    event.Skip();
}

// The frame's own message has the null owner. An empty text given with asGiven shows as empty; any
// other empty text shows the idle text.
void CMainFrame::SetStatusMessage(const wxString& text, bool asGiven) {
    m_emptyStatusAsGiven = asGiven && text.empty();
    ShowStandingStatus(nullptr, text);
}

// A null owner clears the empty-as-given flag, and unasked counts only for a non-null owner.
void CMainFrame::SetOwnStatusMessage(const void* owner, const wxString& text, bool unasked) {
    if (!owner)
        m_emptyStatusAsGiven = false;
    ShowStandingStatus(owner, text, unasked && owner);
}

// Each owner has at most one entry, and a new entry goes to the back. An owner's empty text
// removes its entry, while the null owner's entry always stays. For example, with the entries null
// "", A "Checking" (asked) and B "Indexing" (unasked), the bar shows "Checking", and "Indexing"
// once A clears. An empty result shows the idle text unless the chosen entry is the null owner's
// and the empty-as-given flag is set. m_statusSerial counts every call.
void CMainFrame::ShowStandingStatus(const void* owner, const wxString& text, bool unasked) {
    ++m_statusSerial;
    std::erase_if(m_standingStatus, [owner](const auto& standing) { return standing.owner == owner; });
    if (!owner || !text.empty())
        m_standingStatus.push_back({owner, text, unasked});
    // The newest, passing over unasked work's while a part the user set going speaks.
    const bool asked = std::any_of(m_standingStatus.begin(), m_standingStatus.end(),
                                   [](const auto& standing) { return standing.owner && !standing.unasked; });
    const auto it = std::find_if(m_standingStatus.rbegin(), m_standingStatus.rend(),
                                 [asked](const auto& standing) { return !(asked && standing.unasked); });
    const wxString shown = it == m_standingStatus.rend() ? wxString() : it->text;
    const bool asGiven = m_emptyStatusAsGiven && it != m_standingStatus.rend() && !it->owner;
    SetStatusText(shown.empty() && !asGiven ? ToWx(kIdleStatusText) : shown, 0);
}

// Sizes the gauge to field 1, less one pixel on each side.
void CMainFrame::PlaceProgressGauge() {
    wxStatusBar* status = GetStatusBar();
    wxRect field;
    if (m_progress && status && status->GetFieldRect(1, field))
        m_progress->SetSize(field.Deflate(1));
}

// A negative percent hides the gauge. Otherwise the gauge is placed before it is shown, and the
// value is clamped, so 150 shows as 100.
void CMainFrame::ShowProgress(int percent) {
    if (!m_progress)
        return;
    if (percent < 0) {
        m_progress->Hide();
        return;
    }
    if (!m_progress->IsShown()) {
        PlaceProgressGauge();
        m_progress->Show();
    }
    m_progress->SetValue(std::clamp(percent, 0, 100));
}

// Saves the normal rect rather than the current one, so a maximized window restores to its size
// before maximizing; the perspective holds the dock layout.
LWindowState CMainFrame::GetWindowState() const {
    LWindowState state;
    state.rect = LWindowRect{m_normalRect.x, m_normalRect.y, m_normalRect.width, m_normalRect.height};
    state.maximized = IsMaximized();
    state.perspective = FromWx(const_cast<wxAuiManager&>(m_dock).SavePerspective());
    return state;
}

// Every size request, including the restored one, is raised to the minimum size: with a minimum of
// 640 by 480, a request for 500 by 300 becomes 640 by 480. wxDefaultCoord passes unchanged.
void CMainFrame::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
    const wxSize least = GetMinSize();
    if (width != wxDefaultCoord && width < least.x)
        width = least.x;
    if (height != wxDefaultCoord && height < least.y)
        height = least.y;
    wxFrame::DoSetSize(x, y, width, height, sizeFlags);
}

// The saved rect is first fitted to the current displays. m_normalRect then takes the size the
// frame actually got, which DoSetSize may have raised. LoadPerspective is told not to update, so
// the centre pane's flags and the captions are set again before the single Update. Maximizing
// comes last, so the normal rect stays the restored one.
void CMainFrame::ApplyWindowState(const LWindowState& state, const std::vector<LWindowRect>& displays) {
    if (state.rect) {
        const LWindowRect rect = PlaceOnDisplays(*state.rect, displays);
        SetSize(rect.x, rect.y, rect.width, rect.height);
        m_normalRect = wxRect(wxPoint(rect.x, rect.y), GetSize());
    }
    if (!state.perspective.empty() && m_dock.LoadPerspective(ToWx(state.perspective), false)) {
        // The stored layout names the panes; their captions are the program's own.
        m_dock.GetPane(m_mainToolbar).Caption(ToWx(kMainToolbarTitle));
        m_dock.GetPane(m_certificatesToolbar).Caption(ToWx(kCertificatesToolbarTitle));
        m_dock.GetPane(m_paneWindows[PaneIndex(LPane::Preview)])
            .Caption(ToWx(kPanes[PaneIndex(LPane::Preview)].caption));
        m_dock.GetPane(m_mainTabs).CenterPane().PaneBorder(false);
        UpdateGroupCaption(LPaneGroup::Bottom);
        UpdateGroupCaption(LPaneGroup::BottomRight);
        m_dock.Update();
    }
    if (state.maximized)
        Maximize(true);
}

// Un-minimizes the window, shows it if hidden, then raises it.
void CMainFrame::RestoreMainWindow() {
    if (IsIconized())
        Iconize(false);
    if (!IsShown())
        Show();
    Raise();
}

// m_closing is set before the owner is asked, so TryBefore stops updates while the owner prompts.
// The owner's refusal counts only when the event can be vetoed; a close that can't be vetoed
// destroys the window whatever the owner answers.
void CMainFrame::OnClose(wxCloseEvent& event) {
    m_closing = true;
    if (m_owner && !m_owner->CanCloseMainFrame(event.CanVeto()) && event.CanVeto()) {
        m_closing = false;
        event.Veto();
        return;
    }
    Destroy();
}

// A command without a row, or one that no handler answered, counts as enabled. Otherwise it is
// disabled only when the update explicitly disabled it, so a row whose state was left untouched
// still runs.
bool CMainFrame::IsCommandEnabled(int commandId) {
    if (!CommandRowOf(commandId))
        return true;
    wxUpdateUIEvent event(ToWxId(commandId));
    event.SetEventObject(this);
    if (!GetEventHandler()->ProcessEvent(event))
        return true;
    return !event.GetSetEnabled() || event.GetEnabled();
}

// Returning true marks the event as handled, so no other handler receives it.
bool CMainFrame::TryBefore(wxEvent& event) {
    // While the window closes its parts go one by one: no update handler asks them any more.
    if (m_closing && event.GetEventType() == wxEVT_UPDATE_UI)
        return true;
    // The one dispatcher: a command from the menu bar, a toolbar, a context menu or a key runs
    // only while its row says it is enabled (a menu item shown enabled a moment ago, or a key of
    // a command whose item is disabled, does nothing).
    if (!m_closing && event.GetEventType() == wxEVT_MENU && !IsCommandEnabled(FromWxId(event.GetId())))
        return true;
    return wxFrame::TryBefore(event);
}
