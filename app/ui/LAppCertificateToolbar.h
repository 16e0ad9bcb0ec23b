// The "Certificates" toolbar's certificate buttons: one per certificate marked for the toolbar,
// after the toolbar's own commands and their separator, at most one pressed (the certificate
// signing and verifying take), and the certificates settings button. The window keeps the toolbar;
// the buttons' state is the core's LCertificateButtons.
#pragma once

#include <functional>

#include "app/core/DocumentServices.h"
#include "app/core/LCertificateButtons.h"

class CMainFrame;
class wxCommandEvent;
class wxUpdateUIEvent;

class LAppCertificateToolbar : public LCertificateToolbar {
public:
    LAppCertificateToolbar() = default;
    LAppCertificateToolbar(const LAppCertificateToolbar&) = delete;
    LAppCertificateToolbar& operator=(const LAppCertificateToolbar&) = delete;

    // Binds the buttons and puts those already built on the toolbar. Null: the window is going.
    void Attach(CMainFrame* frame);

    // LCertificateToolbar
    const LCertificateButtons& GetCertificateButtons() const override { return m_buttons; }
    void RebuildCertificateButtons(const LCertificatesCollection& list) override;
    void SetCertificateSettingsOpener(std::function<void()> opener) override;

private:
    void AddButtons();
    void OnButton(wxCommandEvent& event);
    void OnUpdateButton(wxUpdateUIEvent& event);
    void OnSettings(wxCommandEvent& event);

    LCertificateButtons m_buttons;
    bool m_separator = false; // the buttons' separator is on the toolbar
    std::function<void()> m_settingsOpener;
    CMainFrame* m_frame = nullptr;
};
