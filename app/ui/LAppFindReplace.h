// Find and replace in the main window: puts the Find and Replace pane in its place, runs Ctrl+F,
// F3, Ctrl+H and the pane's buttons on the Editor page's active view (RunFindReplace), and
// enables them by the selected page and the find text.
// Over the text a view offers (LViewTextPositions::GetFindTextBuffer) the search is editor/core's
// LTextFindTarget (PCRE2); the grid searches by itself; a page with a search of its own joins
// through SetPageSearch.
#pragma once

#include <array>
#include <functional>

#include "app/core/MainWindowLayout.h"
#include "app/ui/EditorDocumentServices.h"
#include "editor/core/LFindReplace.h"

class CMainFrame;
class LCommandStateSource;
class LEditorDocuments;
class LQuorvinFindReplacePane;
class wxCommandEvent;
class wxUpdateUIEvent;

class LAppFindReplace : public LPageSearchHost {
public:
    LAppFindReplace(LEditorDocuments& documents, LCommandStateSource& commandState);
    ~LAppFindReplace() override;
    LAppFindReplace(const LAppFindReplace&) = delete;
    LAppFindReplace& operator=(const LAppFindReplace&) = delete;

    // Places the pane and binds the commands. Null: the window is gone.
    void Attach(CMainFrame* frame);

    // LPageSearchHost
    LQuorvinFindReplacePane* GetPane() const override { return m_pane; }
    void SetPageSearch(LMainTabPage page, PageSearch search) override;

    // One request on the Editor page's active view with the pane's settings.
    LFindOutcome RunFindReplace(const LFindRequest& request);
    bool IsEnabled(int id) const;

private:
    void OnFind(wxCommandEvent& event);
    void OnFindNext(wxCommandEvent& event);
    void OnReplace(wxCommandEvent& event);
    void OnReplaceAll(wxCommandEvent& event);
    void OnPaneFind(wxCommandEvent& event);
    void OnUpdate(wxUpdateUIEvent& event);

    LEditorDocuments& m_documents;
    LCommandStateSource& m_commandState;
    CMainFrame* m_frame = nullptr;
    LQuorvinFindReplacePane* m_pane = nullptr;
    std::array<PageSearch, kMainTabPages.size()> m_pageSearches;
};
