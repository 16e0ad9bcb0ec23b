// One watchdog for every check a run makes under a time-out (a batch's unit time-out): while a
// watch lives, its check's stop flag is one the watchdog turns when the time-out passes, or as
// soon as the stop flag the caller gave turns. Every check heeds its stop flag (the XML and DTD
// parses between pieces and in the schema library's slow steps, pattern matches, Schematron and
// Java work, JSON checks), so each ends at its time-out whatever it was doing; a check that still
// returns past it is settled as not done, with the time-out as the reason.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class LValidateItem;
class LValidateResults;

class LCheckWatchdog {
public:
    // Watches the item's check when it has a time-out (item.m_timeout > 0): item.m_stop is the
    // watch's own flag until the watch ends, when the caller's is put back. Else does nothing.
    explicit LCheckWatchdog(LValidateItem& item);
    ~LCheckWatchdog();
    LCheckWatchdog(const LCheckWatchdog&) = delete;
    LCheckWatchdog& operator=(const LCheckWatchdog&) = delete;

    // Whether the time-out has passed.
    bool TimedOut() const;
    // Results of a check that ended past its time-out: not done, with the time-out as the reason
    // (its records stay). Others are left as they are.
    void Settle(LValidateResults& results) const;

    // The reason given: "The time-out of N ms was reached."
    static std::u16string TimeoutText(std::int32_t milliseconds);

    struct Watch; // shared with the watchdog's thread

private:
    LValidateItem& m_item;
    const std::atomic<bool>* m_callerStop;
    std::shared_ptr<Watch> m_watch; // null: no time-out
};
