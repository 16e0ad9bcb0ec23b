// The start-up update check without its window: whether it runs (an address set and
// CheckForUpdates on), the fetch of the version file as a background job that reports through
// the notification callback, and what its end decides: a version file dated later than
// CheckDate is announced once, and CheckDate then takes its date (and is saved), whatever the
// user answered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/core/LVersionXMLInfo.h"
#include "engine/util/LNotify.h"

class LAppSettingsData;
class LBackgroundJobs;
class LThreadJob;

// The check runs only with an address and CheckForUpdates set.
bool ShouldCheckForUpdates(const LAppSettingsData& settings);
// A product page the announcement may open: an http or https address with a host. Anything
// else (file:, a program, a relative name) is never handed to the opener.
bool IsOpenableProductURL(std::u16string_view url);

// The three texts of the announcement.
struct LNewVersionTexts {
    std::u16string headline; // "An update for <app> is available."
    std::u16string version;  // "New in version <version>:"
    std::u16string info;
};
LNewVersionTexts MakeNewVersionTexts(const LVersionXMLInfo& info);

class LUpdateCheck {
public:
    // Shows the announcement (modally) on the GUI thread.
    using Announce = std::function<void(const LVersionXMLInfo&)>;
    // Makes the info object a check fetches with (called on the worker); empty: the https
    // fetcher with its default limits.
    using MakeInfo = std::function<std::unique_ptr<LVersionXMLInfo>()>;

    // jobs may be null (the job enters no list); notify carries kUpdateCheckDone to the GUI
    // thread; save writes the settings after CheckDate changed (empty: nothing is written).
    LUpdateCheck(LAppSettingsData& settings, LBackgroundJobs* jobs, LNotifyCallback notify,
                 std::function<void()> save = {});
    ~LUpdateCheck();
    LUpdateCheck(const LUpdateCheck&) = delete;
    LUpdateCheck& operator=(const LUpdateCheck&) = delete;

    void SetMakeInfo(MakeInfo makeInfo) { m_makeInfo = std::move(makeInfo); }

    // Starts the fetch when the settings ask for a check and none runs; its job id, 0 when none
    // started.
    std::uint64_t Start();
    bool IsRunning() const;
    // Stops a running fetch and waits for its worker; its end is not announced.
    void Cancel();

    // GUI thread, the handler of kUpdateCheckDone: a version file read and dated later than
    // CheckDate is announced, then CheckDate takes its date. True when it was announced. The
    // ends of other jobs are ignored.
    bool HandleDone(std::uint64_t jobId, const Announce& announce);
    // Why the last finished check announced nothing ("" when it did, or none finished).
    const std::string& GetLastError() const { return m_lastError; }

private:
    struct Record;

    LAppSettingsData& m_settings;
    LBackgroundJobs* m_jobs;
    LNotifyCallback m_notify;
    std::function<void()> m_save;
    MakeInfo m_makeInfo;
    mutable std::mutex m_mutex;
    std::shared_ptr<Record> m_running;
    std::string m_lastError;
};
