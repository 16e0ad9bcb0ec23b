// The File Explorer page: the navigation row (back, forward, the path box with folder
// suggestions, folder up), the find row ("Find what:", "Look in:", Find, Clear find), "Search in
// subfolders", the explorer list with hover tips over its Valid and Signature columns, and a row
// of tool buttons under it. The folder history and the list's column widths live in the settings
// record; the listing itself, the folder database and the tab's label belong to the host, the
// tools and the Results pane to the page's commands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "explorer/core/ExternalTools.h"
#include "grid/core/LSuggestionsModel.h"

class CButtonWithTT;
class CXInfoTip;
class LAppSettingsData;
class LQuorvinFileExplorerList;
class LSuggestionsBoxFolderPaths;
class WSFileStorage;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxWrapSizer;
class wxFont;
class wxTextCtrl;

class LExplorerParentHost {
public:
    virtual ~LExplorerParentHost() = default;
    // Lists the folder in the list ("Search in subfolders" as given).
    virtual void ShowExplorerFolder(const std::u16string& folder, bool recurse) = 0;
    // The folder was navigated to: one more use in the folder database, the tab's label.
    virtual void OnExplorerFolderVisited(const std::u16string& folder) = 0;
    // The listed records (null before a listing ended) and whether a listing runs.
    virtual const WSFileStorage* GetExplorerStorage() const = 0;
    virtual bool IsExplorerListing() const = 0;
    // "Stop listing": the listing ends soon and shows the entries found so far.
    virtual void StopExplorerListing() = 0;
    // Clear find: the rows from the storage again and the XML information read again.
    virtual void RefillExplorerList() = 0;
    // Opens the selected files (a double click on files).
    virtual void OpenExplorerSelection() = 0;
};

// What the page's commands do for the window: run a tool button's tool, follow the list's
// selection in the Results pane.
class LExplorerPageHandler {
public:
    virtual ~LExplorerPageHandler() = default;
    virtual void RunToolOfButton(const CTool& tool) = 0;
    // A row became selected or lost its selection.
    virtual void OnListSelectionChanged(long row, bool selected) = 0;
    // A click on a row (-1: on empty space).
    virtual void OnListItemClick(long row) = 0;
};

class LQuorvinFileExplorerParentWnd : public wxPanel, private LSuggestionsBoxCallback {
public:
    LQuorvinFileExplorerParentWnd(wxWindow* parent, wxWindowID id, LAppSettingsData& settings,
                                  LExplorerParentHost& host);
    ~LQuorvinFileExplorerParentWnd() override;

    LQuorvinFileExplorerList* GetList() const { return m_list; }
    // The page's focus goes to the list, not to its first control.
    void SetFocus() override;
    wxTextCtrl* GetPathBox() const { return m_pathBox; }
    wxTextCtrl* GetFindBox() const { return m_findBox; }
    wxChoice* GetLookInBox() const { return m_lookIn; }
    LSuggestionsBoxFolderPaths* GetSuggestions() const { return m_suggestions; }
    wxBitmapButton* GetBrowseButton() const { return m_browse; }
    wxButton* GetStopListingButton() const { return m_stopListing; }
    // The controls by their command ids (back 293, forward 294, folder up 232, Find 146, Clear
    // find 147, "Search in subfolders" 141, tool buttons 163 on), null for others.
    wxWindow* GetControl(int id) const;
    CXInfoTip* GetValidityTip() const { return m_validityTip; }
    CXInfoTip* GetSignatureTip() const { return m_signatureTip; }
    // The path box's browse button: asks for a folder (starting at the given one); none when the
    // user cancelled. A folder dialog unless replaced (tests).
    using FolderChooser = std::function<std::optional<std::u16string>(const std::u16string& start)>;
    void SetFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // The browse button: the chosen folder is navigated to and recorded.
    void BrowseForFolder();
    // Null: tool buttons and selection changes go nowhere.
    void SetPageHandler(LExplorerPageHandler* handler) { m_handler = handler; }

    // One button per tool shown as a button, in the collection's order, under the list (the
    // old ones go); those beyond the 38 that have a command are disabled.
    void CreateToolButtons(const CToolsCollection& tools);
    void RemoveToolButtons();
    std::size_t GetToolButtonCount() const { return m_toolButtons.size(); }
    // The list's column widths (and order) into the settings record.
    void SaveColumns();
    // The list's font; the stored column widths still hold.
    void SetListFont(const wxFont& font);

    // Lists the folder (none: the path box's text) when it exists; with record it joins the
    // history. A folder that does not exist changes nothing but the suggestions' filter.
    void NavigateTo(const std::optional<std::u16string>& folder, bool record);
    void GoBack();
    void GoForward();
    void GoUp();
    // Keeps only the rows whose text under the look-in key matches the find box's pattern.
    void Find();
    void ClearFind();
    // Back and forward as the history allows; Find and Clear find while no listing runs, "Stop
    // listing" while one does.
    void UpdateButtonStates();

    // The stored folders, most used first, as the suggestions' history.
    void SetFolderSuggestions(const std::vector<std::u16string>& folders);
    // After a listing: its subfolders join the suggestions.
    void AddFolderSuggestions(const WSFileStorage& storage);
    void ShowSuggestions();
    void HideSuggestions();

private:
    void OnSuggestionChosen(LSuggestionItem item) override;
    void RefreshSuggestions(const std::u16string& text);
    void OnPathText(wxCommandEvent& event);
    void OnPathKeyDown(wxKeyEvent& event);
    void OnPathKillFocus(wxFocusEvent& event);
    void OnPathSetFocus(wxFocusEvent& event);
    void OnRecurse(wxCommandEvent& event);
    void OnListDoubleClick();
    void OnListRightDown(const wxPoint& point);
    void OnListMotion(wxMouseEvent& event);
    void HideTips();
    void OnToolButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    bool MoveFocus(bool forward);
    void RestoreColumns();

    class ListCallbacks;

    LAppSettingsData& m_settings;
    LExplorerParentHost& m_host;
    wxBitmapButton* m_back = nullptr;
    wxBitmapButton* m_forward = nullptr;
    wxTextCtrl* m_pathBox = nullptr;
    wxBitmapButton* m_browse = nullptr;
    wxBitmapButton* m_up = nullptr;
    FolderChooser m_chooseFolder;
    wxTextCtrl* m_findBox = nullptr;
    wxChoice* m_lookIn = nullptr;
    std::vector<int> m_lookInKeys;
    wxButton* m_find = nullptr;
    wxButton* m_clearFind = nullptr;
    wxCheckBox* m_recurse = nullptr;
    wxButton* m_stopListing = nullptr;
    LQuorvinFileExplorerList* m_list = nullptr;
    LSuggestionsBoxFolderPaths* m_suggestions = nullptr;
    CXInfoTip* m_validityTip = nullptr;
    CXInfoTip* m_signatureTip = nullptr;
    long m_tipRow = -1; // the cell the mouse was last over
    long m_tipColumn = -1;
    wxWrapSizer* m_toolRow = nullptr;
    std::vector<std::pair<CButtonWithTT*, CTool>> m_toolButtons;
    LExplorerPageHandler* m_handler = nullptr;
    bool m_settingPath = false;    // the path box's text set by NavigateTo, not typed
    bool m_pathFromBrowse = false; // the path box gets the focus back from the browse button
};
