/*
 * Sorts command-line arguments into QuorvinCommandLineInfo. After a v or V flag, every further
 * non-flag argument, made absolute, is a file to validate. Before such a flag, the first non-flag
 * argument becomes the file to open.
 */
#include "app/core/QuorvinCommandLineInfo.h"

#include "platform/AbsolutePath.h"

namespace {

bool IsValidateFlag(const std::u16string& flag) {
    return flag == u"v" || flag == u"V";
}

} // namespace

void QuorvinCommandLineInfo::ParseParam(const std::u16string& parameter, bool isFlag, bool isLast) {
    if (isFlag) {
        // Any other flag stops collecting, so the files after it are no longer validated.
        m_collecting = IsValidateFlag(parameter);
        // Other flags have no meaning for this program.
        return;
    }
    if (m_collecting) {
        m_filesToValidate.push_back(parameter);
        return;
    }
    // Only the first such argument is kept; later ones are ignored.
    if (m_fileName.empty()) {
        m_fileName = parameter;
        m_shellCommand = ShellCommand::FileOpen;
    }
}

void ParseCommandLine(const std::vector<std::u16string>& arguments, QuorvinCommandLineInfo& info) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        const bool isLast = i + 1 == arguments.size();
        // A lone "-" counts as a file and is made absolute; empty arguments are skipped.
        if (argument.size() > 1 && argument[0] == u'-')
            info.ParseParam(argument.substr(1), true, isLast);
        else if (!argument.empty())
            info.ParseParam(qv::AbsolutePath(argument), false, isLast);
    }
}
