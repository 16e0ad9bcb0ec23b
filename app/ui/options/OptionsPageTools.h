// The Options sheet's "Tools setup" page: the external tools, their commands or stylesheets, icons
// and where they show.
#pragma once

#include <string>

#include "app/core/OptionsSheet.h"
#include "app/ui/options/OptionsPage.h"

class wxBitmapButton;
class wxListCtrl;
class wxListEvent;
class wxString;

namespace optdlg {
// Control ids as the tests find them (within the page).
inline constexpr int kToolList = 153;
inline constexpr int kToolNew = 150;
inline constexpr int kToolDelete = 151;
inline constexpr int kToolCommandType = 1001;
inline constexpr int kToolXSLType = 1002;
inline constexpr int kToolCommand = 148;
inline constexpr int kToolCommandBrowse = 152;
inline constexpr int kToolXSL = 158;
inline constexpr int kToolXSLBrowse = 231;
inline constexpr int kToolOutput = 160;
inline constexpr int kToolOutputMenu = 230;
inline constexpr int kToolArguments = 149;
inline constexpr int kToolArgumentsMenu = 162;
inline constexpr int kToolSetIcon = 154;
inline constexpr int kToolIcon = 155;
inline constexpr int kToolShowInMenu = 156;
inline constexpr int kToolShowAsButton = 157;
inline constexpr int kToolShowOutput = 1005;
} // namespace optdlg

class LQuorvinAppSettingsTools : public LOptionsPage {
public:
    LQuorvinAppSettingsTools(wxWindow* parent, LToolsPageModel& model);
    std::u16string ReadControls() override;
    wxListCtrl* GetList() const { return m_list; }
    void UpdateControls();
    // A placeholder from the ">" menu, at the caret of the edit of the button last used.
    void InsertPlaceholder(int buttonId, const wxString& placeholder);
    // "Set Icon..." and the icon button: the icon chooser over the tool's icon.
    void ChooseIcon();
    // The selected tool's icon: the file and the index of the icon in it.
    void SetIcon(const std::u16string& file, int index);

private:
    void Init() override;
    void FillList();
    void StoreSelected();
    void ShowSelected();
    void OnSelected(wxListEvent& event);

    LToolsPageModel& m_model;
    wxListCtrl* m_list = nullptr;
    wxBitmapButton* m_icon = nullptr;
    long m_selected = -1;
};
