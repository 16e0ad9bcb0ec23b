// The Options sheet's "Certificates setup" page: the signing certificates, the one each record is
// given and whether it shows on the toolbar.
#pragma once

#include <string>

#include "app/core/OptionsSheet.h"
#include "app/ui/options/OptionsPage.h"

class wxListCtrl;

namespace optdlg {
// Control ids as the tests find them (within the page).
inline constexpr int kCertificateList = 1008;
inline constexpr int kCertificateNew = 1006;
inline constexpr int kCertificateDelete = 1007;
inline constexpr int kCertificateAssign = 1009;
inline constexpr int kCertificateShowOnToolbar = 1016;
inline constexpr int kCertificateStore = 1012;
inline constexpr int kCertificateIssuedBy = 1010;
inline constexpr int kCertificateIssuedFor = 1011;
inline constexpr int kCertificateFriendlyName = 1013;
inline constexpr int kCertificateExpires = 1015;
} // namespace optdlg

class LQuorvinAppSettingsCertificates : public LOptionsPage {
public:
    LQuorvinAppSettingsCertificates(wxWindow* parent, LCertificatesPageModel& model);
    wxListCtrl* GetList() const { return m_list; }
    // The selected record's certificate shown in the five texts.
    void ShowCertificate();
    // Gives the selected record a certificate, as "Assign Certificate..." does.
    void AssignCertificate(const LCertificateID& chosen);

private:
    void Init() override;
    void UpdateControls();
    void OnAssign();

    LCertificatesPageModel& m_model;
    wxListCtrl* m_list = nullptr;
    std::string m_timePattern;
};
