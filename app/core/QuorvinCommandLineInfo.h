// The desktop program's command line: file names to open, or the flag v followed by files that
// are validated and shown in a report, after which the program ends without its main window.
#pragma once

#include <string>
#include <vector>

class QuorvinCommandLineInfo {
public:
    enum class ShellCommand { FileNew, FileOpen };

    // One parameter, flags without their leading '-'. A flag "v" (any case) switches collecting
    // on; any other flag switches it off. A plain parameter while collecting is a file to
    // validate; otherwise the first plain parameter is the file to open.
    void ParseParam(const std::u16string& parameter, bool isFlag, bool isLast);

    ShellCommand m_shellCommand = ShellCommand::FileNew;
    std::u16string m_fileName;
    std::vector<std::u16string> m_filesToValidate;
    bool m_collecting = false;
};

// Parses the arguments after the program name: only '-' starts a flag (a name such as
// "/data/a.xml" is a file); file names are made absolute against the current folder.
void ParseCommandLine(const std::vector<std::u16string>& arguments, QuorvinCommandLineInfo& info);
