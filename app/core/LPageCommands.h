// The commands that act on "the selection of this page": each page of the main window's tabs
// (File Explorer, Reports, Large File Viewer, Editor) has one implementation, given by the glue
// class of the feature that owns the page, so that no command handler asks which page is shown.
// The registry answers for the selected page; a page without an implementation of its own gets
// the fallback (the Results pane empty, nothing else happens). The Results pane's owner asks the
// selected page what the pane shows; a page tells the owner when that changed.
#pragma once

#include <array>

#include "app/core/DocumentCommands.h"
#include "app/core/MainWindowLayout.h"
#include "editor/core/DocumentChecks.h"

class LReportCtrlValidatorWndParentInterface;
class LValidateResults;

// What the Results pane shows for a page.
struct LPageResults {
    const LValidateResults* results = nullptr;              // null: nothing; the page's, read during the call
    LReportCtrlValidatorWndParentInterface* rows = nullptr; // handles the rows' clicks; null: none
};

class LPageCommands {
public:
    virtual ~LPageCommands() = default;

    // A check (F8, F7, F10, F11) of what the page shows or has selected, its results shown.
    virtual void RunCheck(LCheckKind kind) = 0;
    // The page's part of the state that the enabling rules read (state.page is set).
    virtual void FillCommandState(LDocumentCommandState& state) = 0;
    // What the Results pane shows while the page is selected.
    virtual LPageResults GetShownResults() = 0;
    // File > Reload.
    virtual void Reload() = 0;
    // File > "Open current path in file manager".
    virtual void OpenCurrentPath() = 0;
};

class LPageCommandsRegistry {
public:
    // What a page without an implementation of its own gets; null: nothing.
    void SetFallback(LPageCommands* fallback) { m_fallback = fallback; }
    // Replaces the page's implementation (null: the fallback again).
    void Register(LMainTabPage page, LPageCommands* commands);
    // Takes the page's implementation away if it is still this one.
    void Unregister(LMainTabPage page, const LPageCommands* commands);
    // The page's own implementation, else the fallback; null when there is neither.
    LPageCommands* For(LMainTabPage page) const;
    bool HasOwn(LMainTabPage page) const;

private:
    std::array<LPageCommands*, kMainTabPages.size()> m_pages{};
    LPageCommands* m_fallback = nullptr;
};
