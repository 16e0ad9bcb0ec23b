// The ledger of a batch run and what the log is held to. The ledger holds the settings file,
// every file the units read (the walks as the folders hold them now, and any place a walk would
// read), the schemas and Schematron schemas the units name with what they include and import,
// the post-run task's stylesheet and the outputs the units will write; the log and its side
// files enter once they pass. The log
// (and, with XInclude, the side file of every unit) is checked before the run: it must name a
// regular file or nothing, no file of the ledger, and its folder must take new files. A log
// written over an input, the settings or a device would destroy them, and a log that cannot be
// written should not wait for the end of a long run to say so.
#pragma once

#include <string>
#include <vector>

class LBatchSettings;
class LBatchValidation;
class LRunLedger;

struct LLogTargetProblem {
    std::u16string path;   // the log or side file that cannot be written
    std::u16string reason; // why
};

// settingsPath absolute; the runner walks as the run will.
void EnterBatchFiles(const LBatchSettings& settings, const std::u16string& settingsPath,
                     const LBatchValidation& runner, LRunLedger& ledger);

// The log and, with XInclude, the side file of every unit.
std::vector<std::u16string> BatchLogFiles(const LBatchSettings& settings, const std::u16string& logPath);

// logPath resolved. False with the first problem found; true once the log files are in the
// ledger.
bool CheckLogTargets(const LBatchSettings& settings, const std::u16string& logPath, LRunLedger& ledger,
                     LLogTargetProblem& problem);
