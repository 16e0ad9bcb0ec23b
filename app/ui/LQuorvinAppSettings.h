// The Options sheet "Options": a property sheet in list look with its seven pages over the page
// models of app/core (OptionsSheet.h), each page in app/ui/options. A page fills its controls the
// first time it is shown and from then on keeps its model up to date; OK reads every shown page
// back, refusing a number out of range on the page that holds it, and the caller applies the
// models.
#pragma once

#include <array>

#include <wx/propdlg.h>

#include "app/core/OptionsSheet.h"
#include "app/ui/options/OptionsPage.h"
#include "app/ui/options/OptionsPageCertificates.h"
#include "app/ui/options/OptionsPageEditor.h"
#include "app/ui/options/OptionsPageFileExtensions.h"
#include "app/ui/options/OptionsPageJava.h"
#include "app/ui/options/OptionsPageSchematron.h"
#include "app/ui/options/OptionsPageTools.h"
#include "app/ui/options/OptionsPageXSL.h"
#include "editor/ui/LCentredDialog.h"

class wxBookCtrlEvent;

class LQuorvinAppSettings : public wxPropertySheetDialog {
public:
    LQuorvinAppSettings(wxWindow* parent, LOptionsSheetModel& model, LOptionsTargets& targets);

    LOptionsPage* GetPage(OptionsPageId id) const { return m_pages[static_cast<int>(id)]; }
    LQuorvinAppSettingsFonts* GetEditorPage() const { return m_fonts; }
    LQuorvinAppSettingsTools* GetToolsPage() const { return m_tools; }
    LQuorvinAppSettingsCertificates* GetCertificatesPage() const { return m_certificates; }
    // The page shown.
    OptionsPageId GetSelectedPage() const;
    // OK as the button does: every shown page read back; false (the sheet stays) when a page
    // refused a value, which is then shown with its message.
    bool ConfirmPages();

    // Centred over the main window each time it shows, wherever a window manager would put it.
    bool Show(bool show = true) override;

private:
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnOK(wxCommandEvent& event);

    std::array<LOptionsPage*, kOptionsPageCount> m_pages{};
    LQuorvinAppSettingsTools* m_tools = nullptr;
    LQuorvinAppSettingsFonts* m_fonts = nullptr;
    LQuorvinAppSettingsCertificates* m_certificates = nullptr;
    LDialogCentring m_centring{*this};
};
