// What a batch writes its log to, checked before the run: the log file (and, with XInclude, the
// side file of every unit) must name a regular file or nothing, must be neither the settings
// file nor a file the run reads or writes, and its folder must take new files. A log written
// over an input, the settings or a device would destroy them, and a log that cannot be written
// should not wait for the end of a long run to say so.
#pragma once

#include <string>
#include <vector>

#include "engine/util/OutputTarget.h"

class LBatchSettings;
class LBatchValidation;

struct LLogTargetProblem {
    std::u16string path;   // the log or side file that cannot be written
    std::u16string reason; // why
};

// logPath resolved; settingsPath absolute. False with the first problem found.
bool CheckLogTargets(const LBatchSettings& settings, const std::u16string& settingsPath,
                     const std::u16string& logPath, const LBatchValidation& runner,
                     LLogTargetProblem& problem);

// The first target that a run of the batch checks or writes (by name, also before it exists, or
// as the same file under another name), with why; null when there is none.
const LOutputTarget* FindBatchFile(const LBatchSettings& settings, const LBatchValidation& runner,
                                   const std::vector<LOutputTarget>& targets, std::u16string& reason);
