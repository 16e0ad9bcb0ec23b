// The main window "XML Ostrelin": menu bar and the "Main" and "Certificates" toolbars built
// from the command table, the docked panes, the page tabs (File Explorer, Reports, Large File
// Viewer, Editor) and the status bar. It routes the edit commands to whatever has the focus,
// keeps the Certificates toolbar (its certificate buttons are LAppCertificateToolbar's), takes
// dropped files, and asks its owner before it closes; Exit,
// About and the View toggles are its own commands. The features' glue classes put their windows
// into the panes and pages (SetPaneWindow, SetPageWindow) and bind their commands on it
// (BindCommand, which keeps count of what is bound).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include "app/core/AppCommands.h"
#include "app/core/EditCommandRouting.h"
#include "app/core/LWindowState.h"
#include "app/core/MainWindowLayout.h"
#include "app/ui/CommandUi.h"

class LCommandStateSource;
class LFirstPaintWatch;
class wxAuiNotebook;
class wxAuiToolBar;
class wxAuiNotebookEvent;
class wxDropFilesEvent;
class wxGauge;
class wxMenu;
class wxMenuItem;

class LMainFrameOwner {
public:
    virtual ~LMainFrameOwner() = default;
    // The window is asked to close; false keeps it open (honoured only when it may refuse).
    virtual bool CanCloseMainFrame(bool mayRefuse) = 0;
    // Files dropped on the window; they replace the files waiting to be opened.
    virtual void OnFilesDropped(std::vector<std::u16string> paths) { (void)paths; }
};

// A part of the window that takes edit commands before a focused text entry does: the Large
// File Viewer's text, the Editor's active document, the XPath pane's expression editor.
class LEditCommandReceiver {
public:
    virtual ~LEditCommandReceiver() = default;
    // It takes the command now (it has the focus, or as the active document knows the command).
    virtual bool TakesEditCommand(int id) = 0;
    virtual bool IsEditCommandEnabled(int id) = 0;
    virtual void DoEditCommand(int id) = 0;
};

class CMainFrame : public wxFrame {
public:
    // owner may be null: the window then closes when asked.
    explicit CMainFrame(LMainFrameOwner* owner);
    ~CMainFrame() override;

    wxAuiNotebook* GetMainTabs() const { return m_mainTabs; }
    wxWindow* GetPage(LMainTabPage page) const;
    LMainTabPage GetSelectedPage() const;
    void SelectPage(LMainTabPage page);
    // Puts window (a child of GetMainTabs()) in place of the page's current window.
    void SetPageWindow(LMainTabPage page, wxWindow* window);

    // The parent a pane's window must have, its current window, and putting a new one in place.
    wxWindow* GetPaneParent(LPane pane) const;
    wxWindow* GetPaneWindow(LPane pane) const;
    void SetPaneWindow(LPane pane, wxWindow* window);
    // The pane's caption (its tab's text in a group) from now on.
    void SetPaneCaption(LPane pane, const wxString& caption);
    wxString GetPaneCaption(LPane pane) const;
    bool IsPaneShown(LPane pane) const;
    void ShowPane(LPane pane, bool show);

    // A page's or pane's window made on first need, so that the start draws only what shows:
    // the maker puts it in (SetPageWindow, SetPaneWindow) when its place first shows (the page
    // or the pane's tab selected, the pane shown, a modal dialog opening while it is on
    // screen), at MakeShownWindows, or with the rest once the window has been drawn. A maker
    // is called once; one given after that drawing is called at once. Null: none waits.
    void SetWindowMaker(LMainTabPage page, std::function<void()> maker);
    void SetWindowMaker(LPane pane, std::function<void()> maker);
    // The waiting windows whose place is on screen now (the start calls it before the first
    // paint), and every waiting window.
    void MakeShownWindows();
    void MakeWaitingWindows();
    wxAuiManager& GetDockManager() { return m_dock; }

    wxAuiToolBar* GetMainToolbar() const { return m_mainToolbar; }
    wxAuiToolBar* GetCertificatesToolbar() const { return m_certificatesToolbar; }
    // The toolbar's buttons anew, in the layout's order (command numbers, 0 a separator); the
    // certificate buttons stay at the end of theirs. A tool's button runs tools[n].
    void ApplyToolbarLayout(LToolbar which, const std::vector<int>& layout,
                            const std::vector<CTool>& tools = {});
    // What follows the Certificates toolbar's own buttons each time a layout is applied to it
    // (the certificate buttons, LAppCertificateToolbar).
    void SetCertificatesToolbarTail(std::function<void()> tail) {
        m_certificatesToolbarTail = std::move(tail);
    }
    // The toolbar laid out anew after its tools changed.
    void RealizeToolbar(wxAuiToolBar* bar);
    // The toolbar laid out anew after its tools changed.

    void SetEditReceiver(LEditTarget target, LEditCommandReceiver* receiver);

    // The one update handler of the table's rows follows each row's rule: a rule of its own is
    // evaluated over the source's state, a row of its own glue asks the handler that glue set
    // (a glue without one leaves its rows as they are).
    void SetCommandStateSource(const LCommandStateSource* source) { m_commandState = source; }
    void SetEnabler(LEnablingGlue glue, std::function<void(wxUpdateUIEvent&)> enabler);
    template <typename Handler>
    void SetEnabler(LEnablingGlue glue, void (Handler::*method)(wxUpdateUIEvent&), Handler* handler) {
        SetEnabler(glue, [handler, method](wxUpdateUIEvent& event) { (handler->*method)(event); });
    }
    bool HasEnabler(LEnablingGlue glue) const { return m_enablers.count(glue) > 0; }
    // What the one update handler answers for the command now: a command its row (or its glue)
    // calls disabled is refused before any handler runs. A number without a row, and a row
    // whose state is left as it is, are not refused.
    bool IsCommandEnabled(int commandId);

    // Binds a command of the table (its menu item, button and accelerator) to a handler and
    // records it as bound.
    template <typename Handler, typename Method>
    void BindCommand(int commandId, Method method, Handler* handler) {
        Bind(wxEVT_MENU, method, handler, ToWxId(commandId));
        m_boundCommands.insert(commandId);
    }
    template <typename Functor> void BindCommand(int commandId, Functor functor) {
        Bind(wxEVT_MENU, functor, ToWxId(commandId));
        m_boundCommands.insert(commandId);
    }
    // Some handler was bound to the command through BindCommand.
    bool IsCommandBound(int commandId) const { return m_boundCommands.count(commandId) > 0; }

    // Field 0 of the status bar; the idle text when empty, unless asGiven (a value that is
    // empty, which the field shows empty).
    void SetStatusMessage(const wxString& text, bool asGiven = false);
    // The message of a part of the program that runs steps in the background (empty: the part
    // takes its message back). Field 0 shows the most recent message still standing: a part's
    // stands until the part takes it back, SetStatusMessage's until the next one. So a step
    // that ends brings back what it covered, never the idle text over a newer message. A
    // message of work nobody asked for (the explorer following a folder's changes) shows only
    // while no other part's stands: it never covers a check the user started.
    void SetOwnStatusMessage(const void* owner, const wxString& text, bool unasked = false);
    // Counts the texts given to field 0, so a writer can tell that another one spoke since.
    std::uint64_t GetStatusMessageSerial() const { return m_statusSerial; }
    // Field 2 of the status bar, the caret's place ("Ln Col Ch"), as each page has it: the
    // selected page's text shows, another page's once that page is selected. It is shown a
    // moment later, as the text view reports from inside its paint handler (a status bar
    // repainted inside a paint crashes GTK).
    void SetPositionStatus(LMainTabPage page, const wxString& text);
    const wxString& GetPositionStatus(LMainTabPage page) const;
    // The gauge in field 1 of the status bar: shown at percent (0..100), hidden below 0.
    void ShowProgress(int percent);
    wxGauge* GetProgressGauge() const { return m_progress; }

    // Size, place, maximised state and docking layout, to keep between runs.
    LWindowState GetWindowState() const;
    // Before the window shows. displays: the screens' rectangles (the first is the primary).
    void ApplyWindowState(const LWindowState& state, const std::vector<LWindowRect>& displays);

    // Brings the window back from the task bar and to the front.
    void RestoreMainWindow();

    // The command's state from its update handlers, shown at once on its menu bar item, its
    // toolbar buttons and shownIn (an item of a menu that opens): one answer for every place
    // that offers the command, whether a menu opens or the toolbars update at idle time.
    void ShowCommandState(int wxId, wxMenuItem* shownIn = nullptr);
    // A menu that opens (the menu bar's menus when null), through ShowCommandState.
    void DoMenuUpdates(wxMenu* menu = nullptr) override;

protected:
    // A size below the least (a stored one, or a call) is raised to it: the window manager keeps
    // only the user's resizing above it.
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    struct PaneGroup {
        wxAuiNotebook* notebook = nullptr; // null for a pane of its own
        wxString name;
    };
    void CreatePanes();
    const PaneGroup& GroupOf(LPane pane) const;
    int PageIndexInGroup(LPane pane) const;
    void UpdateGroupCaption(LPaneGroup group);
    void UpdateMenuItems(wxMenu& menu);
    LEditFocusState CurrentEditState(int commandId) const;
    LEditCommandReceiver* ReceiverFor(LEditTarget target) const;

    class DialogHook;
    void MakeWindow(std::function<void()>& maker);
    void WatchForFirstPaint();

    void OnClose(wxCloseEvent& event);
    bool TryBefore(wxEvent& event) override;
    void OnEditCommand(wxCommandEvent& event);
    void OnUpdateEditCommand(wxUpdateUIEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnViewToggle(wxCommandEvent& event);
    void OnUpdateViewToggle(wxUpdateUIEvent& event);
    void OnPageChanged(wxAuiNotebookEvent& event);
    void ShowPositionStatusLater();
    void ShowStandingStatus(const void* owner, const wxString& text, bool unasked = false);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnMoveOrSize(wxEvent& event);
    void PlaceProgressGauge();

    LMainFrameOwner* m_owner;
    wxAuiManager m_dock;
    wxAuiToolBar* m_mainToolbar = nullptr;
    wxAuiToolBar* m_certificatesToolbar = nullptr;
    wxAuiNotebook* m_mainTabs = nullptr;
    std::array<PaneGroup, 3> m_groups;                    // by LPaneGroup
    std::array<wxWindow*, kPanes.size()> m_paneWindows{}; // by index in kPanes
    std::array<wxString, kPanes.size()> m_paneCaptions;   // empty: the table's
    std::array<std::function<void()>, kMainTabPages.size()> m_pageMakers;
    std::array<std::function<void()>, kPanes.size()> m_paneMakers;
    std::unique_ptr<LFirstPaintWatch> m_makeAfterPaint;
    std::unique_ptr<DialogHook> m_makeBeforeDialog;
    std::function<void()> m_certificatesToolbarTail;
    std::array<LEditCommandReceiver*, 7> m_editReceivers{}; // by LEditTarget
    std::set<int> m_boundCommands;
    const LCommandStateSource* m_commandState = nullptr;
    std::map<LEnablingGlue, std::function<void(wxUpdateUIEvent&)>> m_enablers;
    wxRect m_normalRect;           // the size and place when neither maximised nor minimised
    wxGauge* m_progress = nullptr; // in status field 1, hidden while no work reports
    std::uint64_t m_statusSerial = 0;
    // The messages standing in field 0, the most recent last; SetStatusMessage's owner is null.
    struct StandingStatus {
        const void* owner;
        wxString text;
        bool unasked;
    };
    std::vector<StandingStatus> m_standingStatus; // oldest first
    // SetStatusMessage's empty text stands as given.
    bool m_emptyStatusAsGiven = false;
    std::array<wxString, kMainTabPages.size()> m_positionTexts;
    bool m_positionShowPending = false;
    bool m_closing = false; // the close is under way: its owner takes the parts away
};
