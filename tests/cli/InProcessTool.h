// The console tool run in process: its two streams and exit code, for a given number of workers.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/QuorvinMain.h"
#include "tests/support/TestSupport.h"

namespace qv::test {

struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
    bool operator==(const ToolRun& other) const {
        return exitCode == other.exitCode && out == other.out && err == other.err;
    }
};

// args without the program name; relative paths from work. Without shareGrammars every document
// compiles its schemas itself.
inline ToolRun RunToolInProcess(const std::filesystem::path& work, const std::filesystem::path& data,
                                unsigned workers, std::vector<std::string> args, bool shareGrammars = true) {
    QuorvinEnvironment environment;
    environment.shareGrammars = shareGrammars;
    environment.workingFolder = U16Path(work);
    environment.dataFolder = U16Path(data);
    environment.workers = workers;
    args.insert(args.begin(), "quorvin");
    std::ostringstream out, err;
    const int exitCode = QuorvinMain(args, out, err, environment);
    return {exitCode, out.str(), err.str()};
}

} // namespace qv::test
