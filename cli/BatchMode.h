// The batch branch of the console tool: `quorvin settings.xml` runs every unit of the settings
// file and writes the log.
#pragma once

#include <memory>
#include <ostream>
#include <string>

class LBatchSettings;
class LXMLCatalog;
struct QuorvinEnvironment;

// settingsPath as given on the command line. Returns the exit code (cli/ExitCodes.h). Settings
// already read from that file (BatchNeedsSigningProgram) are taken instead of reading it again.
int RunBatchMode(const std::u16string& settingsPath, const QuorvinEnvironment& environment,
                 LXMLCatalog& catalog, std::ostream& err, std::unique_ptr<LBatchSettings> loaded = nullptr);

// True when the settings file can be read and has a signing or verification unit that this
// program cannot run. The settings read are handed to loaded (when given), so that a large file
// is parsed once.
bool BatchNeedsSigningProgram(const std::u16string& settingsPath,
                              std::unique_ptr<LBatchSettings>* loaded = nullptr);
