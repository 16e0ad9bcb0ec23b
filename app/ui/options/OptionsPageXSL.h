// The Options sheet's "Parsers/XSL" page: the transformation engine, the Java classpaths, the
// error counts and the checks on open.
#pragma once

#include <string>

#include "app/core/OptionsSheet.h"
#include "app/ui/options/OptionsPage.h"

namespace optdlg {
// Control ids as the tests find them (within the page).
inline constexpr int kXSLAltova = 1020;
inline constexpr int kXSLSaxon = 1021;
inline constexpr int kXSLSaxonClassPath = 1022;
inline constexpr int kXSLJSONSchemaClassPath = 1060;
inline constexpr int kXSLMaxParser = 1090;
inline constexpr int kXSLMaxDisplay = 1091;
inline constexpr int kXSLCheckJSON = 1089;
inline constexpr int kXSLCheckXML = 1092;
} // namespace optdlg

class LQuorvinAppSettingsXSL : public LOptionsPage {
public:
    LQuorvinAppSettingsXSL(wxWindow* parent, LXSLPageModel& model);
    std::u16string ReadControls() override;

private:
    void Init() override;
    LXSLPageModel& m_model;
};
