// The batch branch of the console tool: `quorvin settings.xml` runs every unit of the settings
// file and writes the log.
#pragma once

#include <memory>
#include <ostream>
#include <string>

class LBatchSettings;
class LXMLCatalog;
struct QuorvinEnvironment;

// A settings file read once: its settings, or why they could not be read. A file is read once
// per run, so that a large one is parsed once and a DTD or an address that stalls is waited for
// once.
struct LBatchSettingsRead {
    bool tried = false;                       // false: not read yet
    std::unique_ptr<LBatchSettings> settings; // null when the file could not be read
    std::u16string refusal;                   // why, when known
};

// settingsPath as given on the command line. Returns the exit code (cli/ExitCodes.h). Settings
// already read from that file (BatchNeedsSigningProgram) are taken instead of reading it again.
int RunBatchMode(const std::u16string& settingsPath, const QuorvinEnvironment& environment,
                 LXMLCatalog& catalog, std::ostream& err, LBatchSettingsRead read = {});

// True when the settings file can be read and has a signing or verification unit that this
// program cannot run. What was read is handed to read (when given).
bool BatchNeedsSigningProgram(const std::u16string& settingsPath, LBatchSettingsRead* read = nullptr);
