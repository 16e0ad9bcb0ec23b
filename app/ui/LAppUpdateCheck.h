// The update check in the desktop program: started once near the end of start-up (only with an
// address in UpdateCheckURL and CheckForUpdates on), the version file fetched on a background
// job, and a newer version announced once in "Product update" over the main window.
// The fetch is LUpdateCheck (app/core, over LVersionXMLInfo and LCurlLibrary); its end comes through
// the hub (notify::kUpdateCheckDone) and LNewVersionDlg shows it.
#pragma once

#include <functional>
#include <memory>

#include "app/core/LUpdateCheck.h"
#include "app/ui/LNewVersionDlg.h"

class CMainFrame;
class LAppSettingsData;
class LBackgroundJobs;
class LNotificationHub;
class LNotifyEvent;

class LAppUpdateCheck {
public:
    // hub null (window tests without one): no check runs.
    LAppUpdateCheck(LAppSettingsData& settings, LNotificationHub* hub, LBackgroundJobs* jobs);
    ~LAppUpdateCheck();
    LAppUpdateCheck(const LAppUpdateCheck&) = delete;
    LAppUpdateCheck& operator=(const LAppUpdateCheck&) = delete;

    // Null: the window is gone; a running check is stopped and announces nothing.
    void Attach(CMainFrame* frame);
    // Starts the check when the settings ask for it; true when it started.
    bool Start();

    LUpdateCheck& GetCore() { return *m_check; }
    // For tests: how the product page opens (default: the desktop's opener), and a hook that
    // receives the dialog in place of showing it modally (it returns the answer).
    void SetOpener(LNewVersionDlg::Opener opener) { m_opener = std::move(opener); }
    void SetDialogHook(std::function<int(LNewVersionDlg&)> hook) { m_dialogHook = std::move(hook); }

private:
    void OnDone(const LNotifyEvent& event);
    void Announce(const LVersionXMLInfo& info);

    LNotificationHub* m_hub;
    std::unique_ptr<LUpdateCheck> m_check;
    CMainFrame* m_frame = nullptr;
    LNewVersionDlg::Opener m_opener;
    std::function<int(LNewVersionDlg&)> m_dialogHook;
};
