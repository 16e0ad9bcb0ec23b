// The File Explorer page: the navigation row (back, forward, the path box with folder
// suggestions, folder up), the find row ("Find what:", "Look in:", Find, Clear find), "Search in
// subfolders" and the explorer list under them. The folder history lives in the settings record;
// the listing itself, the folder database and the tab's label belong to the host.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "grid/core/LSuggestionsModel.h"

class LAppSettingsData;
class LQuorvinFileExplorerList;
class LSuggestionsBoxFolderPaths;
class WSFileStorage;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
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
    // Clear find: the rows from the storage again and the XML information read again.
    virtual void RefillExplorerList() = 0;
    // Opens the selected files (a double click on files).
    virtual void OpenExplorerSelection() = 0;
};

class LQuorvinFileExplorerParentWnd : public wxPanel, private LSuggestionsBoxCallback {
public:
    LQuorvinFileExplorerParentWnd(wxWindow* parent, wxWindowID id, LAppSettingsData& settings,
                                  LExplorerParentHost& host);
    ~LQuorvinFileExplorerParentWnd() override;

    LQuorvinFileExplorerList* GetList() const { return m_list; }
    wxTextCtrl* GetPathBox() const { return m_pathBox; }
    wxTextCtrl* GetFindBox() const { return m_findBox; }
    wxChoice* GetLookInBox() const { return m_lookIn; }
    LSuggestionsBoxFolderPaths* GetSuggestions() const { return m_suggestions; }
    // The controls by their command ids (back 293, forward 294, folder up 232, Find 146, Clear
    // find 147), null for others.
    wxWindow* GetControl(int id) const;

    // Lists the folder (none: the path box's text) when it exists; with record it joins the
    // history. A folder that does not exist changes nothing but the suggestions' filter.
    void NavigateTo(const std::optional<std::u16string>& folder, bool record);
    void GoBack();
    void GoForward();
    void GoUp();
    // Keeps only the rows whose text under the look-in key matches the find box's pattern.
    void Find();
    void ClearFind();
    // Back and forward as the history allows; Find and Clear find while no listing runs.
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
    void OnRecurse(wxCommandEvent& event);
    void OnListDoubleClick();
    void OnListRightDown(const wxPoint& point);

    class ListCallbacks;

    LAppSettingsData& m_settings;
    LExplorerParentHost& m_host;
    wxBitmapButton* m_back = nullptr;
    wxBitmapButton* m_forward = nullptr;
    wxTextCtrl* m_pathBox = nullptr;
    wxBitmapButton* m_up = nullptr;
    wxTextCtrl* m_findBox = nullptr;
    wxChoice* m_lookIn = nullptr;
    std::vector<int> m_lookInKeys;
    wxButton* m_find = nullptr;
    wxButton* m_clearFind = nullptr;
    wxCheckBox* m_recurse = nullptr;
    LQuorvinFileExplorerList* m_list = nullptr;
    LSuggestionsBoxFolderPaths* m_suggestions = nullptr;
    bool m_settingPath = false; // the path box's text set by NavigateTo, not typed
};
