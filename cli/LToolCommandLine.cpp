#include "cli/LToolCommandLine.h"

#include <cstddef>

LToolCommandLine::LToolCommandLine(const std::vector<std::u16string>& args) {
    if (!args.empty())
        m_programName = args[0];
    if (args.size() <= 1)
        return;
    // A mode alone checks nothing: the caller reports the missing files (a settings file of
    // that name is still reached as ./-v). The tool's options alone name no mode: a usage error,
    // not a settings file called "-s".
    if (args.size() == 2 && (args[1] == u"-verbose" || args[1] == u"-s" || args[1] == u"--")) {
        m_optionWithoutMode = args[1];
        return;
    }
    // The usual ways to ask for the usage; a settings file of such a name is given as ./--help.
    if (args.size() == 2 && (args[1] == u"--help" || args[1] == u"-h")) {
        m_mode = Mode::Help;
        return;
    }
    if (args.size() == 2 && args[1] != u"-v" && args[1] != u"-wf") {
        // One argument is a settings file, whatever else it looks like.
        m_mode = Mode::Batch;
        m_settingsPath = args[1];
        return;
    }
    if (args[1] == u"-v")
        m_mode = Mode::Validate;
    else if (args[1] == u"-wf")
        m_mode = Mode::WellFormed;
    else
        return;

    std::size_t i = 2;
    // Options stand between the mode and the first file; unknown ones are ignored.
    for (; i < args.size() && !args[i].empty() && args[i][0] == u'-'; ++i) {
        if (args[i] == u"--") {
            ++i;
            break;
        }
        if (args[i] == u"-verbose")
            m_verbose = true;
        else if (args[i] == u"-s")
            m_schemaFlag = true;
        else
            m_ignoredOptions.push_back(args[i]);
    }
    // The schema only matters for validation; with -wf every argument left is a file.
    if (m_schemaFlag && m_mode == Mode::Validate && i < args.size())
        m_schemaPath = args[i++];
    m_files.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
}
