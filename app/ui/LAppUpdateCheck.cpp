/*
 * Wraps LUpdateCheck for the main window. The core gets the settings, the job runner, the hub's
 * notify callback (an empty one without a hub) and a callback that saves the settings when a
 * registry key is set. While a window is attached, the wrapper is registered for kUpdateCheckDone.
 * Detaching cancels the check and unregisters, and the destructor detaches. OnDone hands the job
 * id to the core, which calls Announce; Announce shows LNewVersionDlg modally, or gives it to the
 * test hook instead.
 */
#include "app/ui/LAppUpdateCheck.h"

#include "app/ui/CMainFrame.h"
#include "app/ui/LNotificationHub.h"
#include "engine/settings/LAppSettingsData.h"

LAppUpdateCheck::LAppUpdateCheck(LAppSettingsData& settings, LNotificationHub* hub, LBackgroundJobs* jobs)
    : m_hub(hub), m_check(std::make_unique<LUpdateCheck>(
                      settings, jobs, hub ? hub->GetNotifyCallback() : LNotifyCallback(), [&settings] {
                          if (!settings.m_RegistryKey.empty())
                              settings.Save();
                      })) {}

LAppUpdateCheck::~LAppUpdateCheck() {
    Attach(nullptr);
}

void LAppUpdateCheck::Attach(CMainFrame* frame) {
    if (m_frame && !frame) {
        m_check->Cancel();
        if (m_hub)
            m_hub->Unregister(notify::kUpdateCheckDone);
    }
    m_frame = frame;
    if (frame && m_hub)
        m_hub->Register(notify::kUpdateCheckDone, [this](const LNotifyEvent& event) { OnDone(event); });
}

bool LAppUpdateCheck::Start() {
    if (!m_frame || !m_hub)
        return false;
    // The core reports a start with a nonzero value.
    return m_check->Start() != 0;
}

void LAppUpdateCheck::OnDone(const LNotifyEvent& event) {
    m_check->HandleDone(event.GetJobId(), [this](const LVersionXMLInfo& info) { Announce(info); });
}

void LAppUpdateCheck::Announce(const LVersionXMLInfo& info) {
    if (!m_frame)
        return;
    LNewVersionDlg dialog(&info, m_frame, m_opener);
    if (m_dialogHook)
        m_dialogHook(dialog);
    else
        dialog.ShowModal();
}
