// The Options sheet's "Editor" page: the editor's font, encoding and limits, and the grid's colours
// over a live preview grid.
#pragma once

#include <array>
#include <string>

#include "app/core/OptionsSheet.h"
#include "app/ui/options/OptionsPage.h"
#include "grid/core/LGridViewManager.h"
#include "grid/core/LJSONGridBoxes.h"

class LGridView;
class wxColourPickerCtrl;
class wxSpinButton;
class wxTextCtrl;

namespace optdlg {
// Control ids as the tests find them (within the page).
inline constexpr int kFontName = 1029;
inline constexpr int kFontSize = 1031;
inline constexpr int kFontSizeSpin = 1032;
inline constexpr int kEncoding = 1059;
inline constexpr int kGeneratePreview = 1089;
inline constexpr int kCompactMode = 1096;
inline constexpr int kLargeFileSize = 1115;
inline constexpr int kTabWidth = 1124;
inline constexpr std::array<int, 9> kGridColorButtons = {1103, 1104, 1105, 1106, 1107,
                                                         1108, 1110, 1111, 1112};
inline constexpr int kStandardTheme = 1113;
inline constexpr int kDarkTheme = 1114;
} // namespace optdlg

// Derives privately from LGridViewManager so that it can be the preview grid's manager: the
// constructor passes this to the LGridView.
class LQuorvinAppSettingsFonts : public LOptionsPage, private LGridViewManager {
public:
    LQuorvinAppSettingsFonts(wxWindow* parent, LEditorPageModel& model, const LAppSettingsData& settings,
                             LEditorFont& font, const LColorTable& colors);
    // Detaches the preview's tree before the page's members go.
    ~LQuorvinAppSettingsFonts() override;
    std::u16string ReadControls() override;
    // Loads a whole colour set into the model, the pickers and the live grid colours.
    void SetTheme(const LGridColorSet& colors);
    LGridView* GetPreview() const { return m_preview; }

private:
    void Init() override;
    void ShowColors();
    void ApplyLiveColors();
    void OnSizeText();
    void UpdatePreviewFont();
    // LGridViewManager: the preview is not edited.
    bool CanEdit(LGridBox*, int) override { return false; }
    void OnBeginEdit(LGridBox*, int, bool& allow) override { allow = false; }

    LEditorPageModel& m_model;
    const LAppSettingsData& m_settings;
    LEditorFont& m_font;
    const LColorTable& m_colors;
    // The node factory the preview builds its boxes with. The preview holds its address.
    LJSONGridNodeFactory m_factory;
    // Picker i matches kGridColorButtons[i], the label GridColorInfo()[i] and the model's
    // colors[i].
    std::array<wxColourPickerCtrl*, 9> m_pickers{};
    wxTextCtrl* m_size = nullptr;
    wxSpinButton* m_spin = nullptr;
    LGridView* m_preview = nullptr;
};
