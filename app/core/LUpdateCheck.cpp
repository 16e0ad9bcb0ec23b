#include "app/core/LUpdateCheck.h"

#include <atomic>
#include <chrono>

#include "app/core/LBackgroundJobs.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/util/LBackgroundJob.h"
#include "platform/AsciiText.h"

struct LUpdateCheck::Record {
    std::shared_ptr<LThreadJob> job;
    // Written by the worker before it posts its end; read on the GUI thread after the join.
    std::unique_ptr<LVersionXMLInfo> info;
    bool read = false;
    std::string error;
};

bool ShouldCheckForUpdates(const LAppSettingsData& settings) {
    return settings.m_CheckForUpdates && !settings.m_UpdateCheckURL.empty();
}

bool IsOpenableProductURL(std::u16string_view url) {
    std::u16string_view rest;
    if (qv::StartsWithAsciiNoCase(url, u"https://"))
        rest = url.substr(8);
    else if (qv::StartsWithAsciiNoCase(url, u"http://"))
        rest = url.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == u'/' || rest.front() == u'?' || rest.front() == u'#')
        return false;
    // One address, nothing the opener could take for more than that.
    for (const char16_t c : url)
        if (c <= u' ' || c == 0x7f)
            return false;
    return true;
}

LNewVersionTexts MakeNewVersionTexts(const LVersionXMLInfo& info) {
    return {u"An update for " + info.m_app + u" is available.", u"New in version " + info.m_version + u":",
            info.m_info};
}

LUpdateCheck::LUpdateCheck(LAppSettingsData& settings, LBackgroundJobs* jobs, LNotifyCallback notify,
                           std::function<void()> save)
    : m_settings(settings), m_jobs(jobs), m_notify(std::move(notify)), m_save(std::move(save)) {}

LUpdateCheck::~LUpdateCheck() {
    Cancel();
}

std::uint64_t LUpdateCheck::Start() {
    if (!ShouldCheckForUpdates(m_settings))
        return 0;
    std::lock_guard lock(m_mutex);
    if (m_running)
        return 0;
    auto record = std::make_shared<Record>();
    // The worker keeps the record alive; the GUI thread reads it only after joining the worker.
    LThreadJob::ReportingWork work = [record, url = m_settings.m_UpdateCheckURL, makeInfo = m_makeInfo](
                                         const std::atomic<bool>& stop, const LThreadJob::Notify& notify) {
        std::unique_ptr<LVersionXMLInfo> info;
        if (makeInfo) {
            info = makeInfo();
        } else {
            LVersionFetchOptions options;
            options.stop = &stop;
            info = std::make_unique<LVersionXMLInfo>(MakeHttpsVersionFetcher(options));
        }
        record->read = info && info->Fetch(url);
        record->error = info ? info->GetError() : "no version reader";
        record->info = std::move(info);
        if (!stop.load())
            notify(notify::kUpdateCheckDone);
    };
    record->job = std::make_shared<LThreadJob>(u"Update check", m_notify, std::move(work));
    m_running = record;
    if (m_jobs)
        m_jobs->Add(record->job);
    return record->job->GetJobId();
}

bool LUpdateCheck::IsRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running != nullptr;
}

void LUpdateCheck::Cancel() {
    std::shared_ptr<Record> record;
    {
        std::lock_guard lock(m_mutex);
        record.swap(m_running);
    }
    if (!record)
        return;
    record->job->RequestStop();
    // The fetch looks at the stop flag ten times a second.
    record->job->WaitForEnd(std::chrono::seconds(5));
    if (m_jobs)
        m_jobs->Remove(record->job.get());
}

bool LUpdateCheck::HandleDone(std::uint64_t jobId, const Announce& announce) {
    std::shared_ptr<Record> record;
    {
        std::lock_guard lock(m_mutex);
        if (!m_running || m_running->job->GetJobId() != jobId)
            return false;
        record.swap(m_running);
    }
    // The worker posted its last word: its thread ends at once.
    record->job->WaitForEnd(std::chrono::seconds(5));
    if (m_jobs)
        m_jobs->Remove(record->job.get());
    m_lastError = record->error;
    if (!record->read || !record->info)
        return false;
    const LVersionXMLInfo& info = *record->info;
    if (info.m_date <= m_settings.m_CheckDate) {
        m_lastError = "no version newer than the last one announced";
        return false;
    }
    m_lastError.clear();
    // Taken before the window shows: a check that ends meanwhile does not announce it again.
    m_settings.m_CheckDate = info.m_date;
    if (m_save)
        m_save();
    if (announce)
        announce(info);
    return true;
}
