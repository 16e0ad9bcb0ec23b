// The Options sheet "Options": a property sheet in list look with its seven pages over the page
// models of app/core (OptionsSheet.h). A page fills its controls the first time it is shown
// and from then on keeps its model up to date; OK reads every shown page back, refusing a
// number out of range on the page that holds it, and the caller applies the models.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/propdlg.h>

#include "app/core/OptionsSheet.h"
#include "grid/core/LGridViewManager.h"
#include "grid/core/LJSONGridBoxes.h"

class LGridView;
class wxBitmapButton;
class wxBookCtrlEvent;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxComboBox;
class wxListCtrl;
class wxListEvent;
class wxRadioButton;
class wxSpinButton;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

namespace optdlg {
// Control ids as the pages' tests find them (within their page).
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

inline constexpr int kXSLAltova = 1020;
inline constexpr int kXSLSaxon = 1021;
inline constexpr int kXSLSaxonClassPath = 1022;
inline constexpr int kXSLJSONSchemaClassPath = 1060;
inline constexpr int kXSLMaxParser = 1090;
inline constexpr int kXSLMaxDisplay = 1091;
inline constexpr int kXSLCheckJSON = 1089;
inline constexpr int kXSLCheckXML = 1092;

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

inline constexpr int kJavaSetManually = 1087;
inline constexpr int kJavaPath = 1060;
inline constexpr int kJavaBrowse = 1086;
inline constexpr int kJavaHelp = 1088;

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

inline constexpr int kExtensionList = 1096;
inline constexpr int kExtensionAdd = 1100;
inline constexpr int kExtensionRemove = 1101;
inline constexpr int kExtensionDescription = 1097;
inline constexpr int kExtensionFormat = 1098;
inline constexpr int kExtensionType = 1102;
inline constexpr int kExtensionView = 1099;
} // namespace optdlg

// One page: its controls are filled the first time it is shown (which sets its "shown" flag).
class LOptionsPage : public wxPanel {
public:
    LOptionsPage(wxWindow* parent, bool& shown);
    void EnsureShown();
    bool IsInitialised() const { return m_shown; }
    // Reads what the controls hold into the model; a message when a value is refused (the page
    // stays).
    virtual std::u16string ReadControls() { return {}; }

protected:
    virtual void Init() = 0;

private:
    bool& m_shown;
};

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

class LQuorvinAppSettingsXSL : public LOptionsPage {
public:
    LQuorvinAppSettingsXSL(wxWindow* parent, LXSLPageModel& model);
    std::u16string ReadControls() override;

private:
    void Init() override;
    LXSLPageModel& m_model;
};

class LQuorvinAppSettingsFonts : public LOptionsPage, private LGridViewManager {
public:
    LQuorvinAppSettingsFonts(wxWindow* parent, LEditorPageModel& model, const LAppSettingsData& settings,
                             LEditorFont& font, const LColorTable& colors);
    ~LQuorvinAppSettingsFonts() override;
    std::u16string ReadControls() override;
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
    LJSONGridNodeFactory m_factory;
    std::array<wxColourPickerCtrl*, 9> m_pickers{};
    wxTextCtrl* m_size = nullptr;
    wxSpinButton* m_spin = nullptr;
    LGridView* m_preview = nullptr;
};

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

private:
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnOK(wxCommandEvent& event);

    std::array<LOptionsPage*, kOptionsPageCount> m_pages{};
    LQuorvinAppSettingsTools* m_tools = nullptr;
    LQuorvinAppSettingsFonts* m_fonts = nullptr;
    LQuorvinAppSettingsCertificates* m_certificates = nullptr;
};
