// The console tool's command line: the mode chosen by the first argument, the options that
// follow it and the files.
#pragma once

#include <string>
#include <vector>

class LToolCommandLine {
public:
    enum class Mode {
        Usage,      // no arguments, an option alone, or two or more whose first is neither -v nor -wf
        Help,       // --help or -h alone: the usage, asked for
        Batch,      // exactly one argument other than the tool's modes and options: a settings file
        Validate,   // -v
        WellFormed, // -wf
    };

    // args[0] is the program name as typed.
    explicit LToolCommandLine(const std::vector<std::u16string>& args);

    Mode m_mode = Mode::Usage;
    std::u16string m_programName;
    // Usage: the one argument, an option of the modes (-verbose, -s, --) given without a mode.
    std::u16string m_optionWithoutMode;
    bool m_verbose = false;
    // -s: with -v the first non-option argument is a schema used for every file.
    bool m_schemaFlag = false;
    std::u16string m_schemaPath;
    // Batch mode: the settings file as given.
    std::u16string m_settingsPath;
    // The files in command-line order; options after the first file are files too, and so is
    // everything after "--" (the usual end of the options), whatever it begins with.
    std::vector<std::u16string> m_files;
    // Options that were not understood and were ignored, in order (a file name that begins
    // with "-" ends up here unless "--" stands before it).
    std::vector<std::u16string> m_ignoredOptions;
};
