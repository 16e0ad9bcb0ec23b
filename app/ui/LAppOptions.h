// The Options: Tools > Options... (and the Certificates toolbar's settings button, which opens
// the sheet on "Certificates setup") shows the sheet over the application's objects; OK
// applies the pages (ApplyOptions, app/core) and brings the windows in line: the explorer's
// tool buttons, the certificate buttons, the documents' font, the grid colours.
// The page models are app/core's OptionsSheet; this class is ApplyOptions' LOptionsServices, and
// the application lends its objects through LOptionsApplication.
#pragma once

#include <functional>

#include "app/core/OptionsSheet.h"

class CMainFrame;
class LCertificateToolbar;
class LEditorAppearance;
class LAppFileExplorer;
class LAppReports;
class LQuorvinAppSettings;
class wxCommandEvent;
class wxUpdateUIEvent;
struct LAppGlueContext;

class LAppOptions : private LOptionsServices {
public:
    LAppOptions(const LAppGlueContext& context, LEditorAppearance& editor,
                LCertificateToolbar& certificateToolbar, LAppFileExplorer& explorer, LAppReports& reports);
    ~LAppOptions() override;
    LAppOptions(const LAppOptions&) = delete;
    LAppOptions& operator=(const LAppOptions&) = delete;

    // Binds the command and the certificates' settings button. Null: the window is going.
    void Attach(CMainFrame* frame);

    // Shows the sheet on the page; true when it ended with OK.
    bool ShowOptions(OptionsPageId startPage);

    // Window tests drive the sheet: called once it stands, before it runs.
    void SetSheetHook(std::function<void(LQuorvinAppSettings&)> hook) { m_sheetHook = std::move(hook); }
    // Called after OK changed the tools, once the explorer's buttons are made anew.
    void SetToolsChangedHandler(std::function<void()> handler) { m_toolsChanged = std::move(handler); }

private:
    void OnOptions(wxCommandEvent& event);
    void OnUpdateOptions(wxUpdateUIEvent& event);

    // LOptionsServices
    void RebuildToolButtons(const CToolsCollection& tools) override;
    void RebuildCertificateButtons(const LCertificatesCollection& certificates) override;
    void CreateXSLEngine() override;
    void ApplyFontToAllDocuments(const LEditorFont& font) override;
    void ApplyGridCompactMode(bool compact) override;
    void ApplyGridColors(const LColorTable& table) override;
    bool IsJavaRunning() override;
    bool StartJava(const std::u16string& library, std::u16string& error) override;

    LOptionsApplication* m_application;
    LEditorAppearance& m_editor;
    LCertificateToolbar& m_certificateToolbar;
    LAppFileExplorer& m_explorer;
    LAppReports& m_reports;
    CMainFrame* m_frame = nullptr;
    bool m_shown = false;
    std::function<void(LQuorvinAppSettings&)> m_sheetHook;
    std::function<void()> m_toolsChanged;
};
