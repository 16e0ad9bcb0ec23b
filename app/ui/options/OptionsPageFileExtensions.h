// The Options sheet's "File extensions" page: each extension's description, format, type and
// default view.
#pragma once

#include <string>

#include "app/core/OptionsSheet.h"
#include "app/ui/options/OptionsPage.h"

class wxListCtrl;

namespace optdlg {
// Control ids as the tests find them (within the page).
inline constexpr int kExtensionList = 1096;
inline constexpr int kExtensionAdd = 1100;
inline constexpr int kExtensionRemove = 1101;
inline constexpr int kExtensionDescription = 1097;
inline constexpr int kExtensionFormat = 1098;
inline constexpr int kExtensionType = 1102;
inline constexpr int kExtensionView = 1099;
} // namespace optdlg

class LQuorvinAppSettingsFileExtensions : public LOptionsPage {
public:
    LQuorvinAppSettingsFileExtensions(wxWindow* parent, LFileExtensionsPageModel& model,
                                      const LFileExtensionList& list);
    std::u16string ReadControls() override;
    wxListCtrl* GetList() const { return m_list; }

private:
    void Init() override;
    void FillList(long select);
    void StoreSelected();
    void ShowSelected();

    LFileExtensionsPageModel& m_model;
    const LFileExtensionList& m_source;
    wxListCtrl* m_list = nullptr;
    long m_selected = -1;
};
