// "Create XML directory structure": the folder tree below a selected folder (listed in the
// background), the current list, or the selected rows, saved as an XML file the user chooses.
#pragma once

#include <cstdint>
#include <string>

#include "grid/core/CommandIds.h"

class WSFileStorage;

// Asks for the target ("Save XML directory file"; the dialog asks before replacing a file) and
// writes the storage's listing there in one piece, so a failed write leaves an earlier file
// whole. False when cancelled or not written (the error was shown).
bool SaveDirectoryStructure(const WSFileStorage& storage, bool namesOnly);

// The background listing of "Selected folder and subfolders": one job at a time; a job that was
// replaced (or dropped) has its done ignored.
class LDirectoryStructureJobs {
public:
    // The notice shown before the first background listing of the run; empty after it.
    std::u16string TakeFirstUseNotice();
    // A new job takes over: the one before is forgotten.
    void Started(std::uint64_t jobId) { m_current = jobId; }
    // Whether the job's done is to be saved; it then is no longer current.
    bool TakeDone(std::uint64_t jobId);
    // The job ended without done (stopped or failed).
    void Ended(std::uint64_t jobId);
    bool IsRunning() const { return m_current != 0; }

private:
    std::uint64_t m_current = 0;
    bool m_noticeShown = false;
};
