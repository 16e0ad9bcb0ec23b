// The Options sheet's "Schematron" page: the pre-process steps, the implementation used and the
// processing instruction that names a schema.
#pragma once

#include <string>

#include "app/core/OptionsSheet.h"
#include "app/ui/options/OptionsPage.h"

namespace optdlg {
// Control ids as the tests find them (within the page).
inline constexpr int kSchematronPreProcess = 205;
inline constexpr int kSchematronAlways = 206;
inline constexpr int kSchematronOnlyIncludes = 207;
inline constexpr int kSchematronPreProcessXSL = 208;
inline constexpr int kSchematronPreProcessBrowse = 211;
inline constexpr int kSchematronAbstract = 1023;
inline constexpr int kSchematronAbstractXSL = 1024;
inline constexpr int kSchematronAbstractBrowse = 1025;
inline constexpr int kSchematronSVRL = 1027;
inline constexpr int kSchematronISOText = 1028;
inline constexpr int kSchematronISOTextXSL = 210;
inline constexpr int kSchematronISOTextBrowse = 214;
inline constexpr int kSchematronSingleLine = 212;
inline constexpr int kSchematronDoubleLine = 213;
inline constexpr int kSchematronV15XSL = 209;
inline constexpr int kSchematronV15Browse = 215;
inline constexpr int kSchematronPIName = 1000;
} // namespace optdlg

class LQuorvinAppSettingsSchematron : public LOptionsPage {
public:
    LQuorvinAppSettingsSchematron(wxWindow* parent, LSchematronPageModel& model,
                                  const LAppSettingsData& settings);
    std::u16string ReadControls() override;

private:
    void Init() override;
    void UpdateEnabling();
    void Browse(int editId, const wxString& title);

    LSchematronPageModel& m_model;
    const LAppSettingsData& m_settings;
};
