// qv-tool-argv [--index N] COMMAND PATTERN PATH...: the argument vectors an external tool with
// that Command and Arguments pattern starts for the selected PATHs, as a JSON array of arrays of
// strings (one per run). --index N: only the arguments of selection index N (-1: the first).
// Exit 0, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "explorer/core/ExternalTools.h"
#include "platform/Locale.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-tool-argv [--index N] COMMAND PATTERN PATH...\n");
    return 2;
}

std::string Json(const std::u16string& text) {
    std::string out = "\"";
    for (const char c : qv::Utf16ToUtf8(text)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void Print(const std::vector<std::vector<std::u16string>>& runs) {
    std::string out = "[";
    for (std::size_t r = 0; r < runs.size(); ++r) {
        out += r ? ",\n [" : "[";
        for (std::size_t a = 0; a < runs[r].size(); ++a)
            out += (a ? ", " : "") + Json(runs[r][a]);
        out += "]";
    }
    out += "]\n";
    std::fputs(out.c_str(), stdout);
}

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    int first = 1;
    bool hasIndex = false;
    int index = -1;
    if (argc > 2 && std::string(argv[1]) == "--index") {
        hasIndex = true;
        index = std::atoi(argv[2]);
        first = 3;
    }
    if (argc - first < 2)
        return Usage();
    CTool tool;
    tool.m_Command = qv::NativeToPath(argv[first]);
    tool.m_Arguments = qv::NativeToPath(argv[first + 1]);
    std::vector<std::u16string> paths;
    for (int i = first + 2; i < argc; ++i)
        paths.push_back(qv::NativeToPath(argv[i]));
    if (hasIndex) {
        std::vector<std::u16string> run{tool.m_Command};
        for (auto& arg : CToolArgumentsExpander(paths).ExpandArguments(tool.m_Arguments, index))
            run.push_back(std::move(arg));
        Print({run});
    } else {
        Print(PlanCommandToolRuns(tool, paths));
    }
    return 0;
}
