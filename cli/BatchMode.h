// The batch branch of the console tool: `quorvin settings.xml` runs every unit of the settings
// file and writes the log.
#pragma once

#include <ostream>
#include <string>

class LXMLCatalog;
struct QuorvinEnvironment;

// settingsPath as given on the command line. Returns the exit code (cli/ExitCodes.h).
int RunBatchMode(const std::u16string& settingsPath, const QuorvinEnvironment& environment,
                 LXMLCatalog& catalog, std::ostream& err);

// True when the settings file can be read and has a signing or verification unit that this
// program cannot run.
bool BatchNeedsSigningProgram(const std::u16string& settingsPath);
