// Every exit code of the console tool, in one place. Scripts rely on these values; the shell
// shows kExitFilesFailed as 255.
#pragma once

namespace qv::cli {

enum ExitCode : int {
    kExitOk = 0,                  // everything ran; with -v/-wf every file passed
    kExitFilesFailed = -1,        // -v: a file was invalid or not validated; -wf: a file failed
    kExitInitFailed = 1,          // the console could not be set up (no UTF-8 locale)
    kExitUsage = 2,               // no arguments, or an unknown mode
    kExitNoDomImplementation = 4, // the XML parser offers no "LS" DOM implementation
    kExitNoLogPath = 5,           // the settings file names no log file
    kExitSettingsUnreadable = 6,  // the settings file could not be read as batch settings
    kExitSettingsNotFound = 7,    // the settings file does not exist
    kExitBatchFailed = 8,         // the batch run failed (the log's task failed, or Java could not start)
    kExitLogNotWritten = 9,       // the batch log or one of its side files could not be written
    kExitOutputNotWritten = 10,   // what the tool printed on standard output did not all reach it
    kExitHooksNotTaken = 11,      // this build checks nothing: a hook of the XML library did not take
};

} // namespace qv::cli
