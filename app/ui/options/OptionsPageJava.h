// The Options sheet's "Java" page: the Java runtime library, found by itself or set by hand.
#pragma once

#include <string>

#include "app/core/OptionsSheet.h"
#include "app/ui/options/OptionsPage.h"

namespace optdlg {
// Control ids as the tests find them (within the page).
inline constexpr int kJavaSetManually = 1087;
inline constexpr int kJavaPath = 1060;
inline constexpr int kJavaBrowse = 1086;
inline constexpr int kJavaHelp = 1088;
} // namespace optdlg

class LQuorvinAppSettingsJava : public LOptionsPage {
public:
    LQuorvinAppSettingsJava(wxWindow* parent, LJavaPageModel& model, const LAppSettingsData& settings);
    std::u16string ReadControls() override;

private:
    void Init() override;
    void UpdateEnabling();
    LJavaPageModel& m_model;
    const LAppSettingsData& m_settings;
};
