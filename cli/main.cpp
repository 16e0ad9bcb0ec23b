// The console tool's entry: a UTF-8 locale, the arguments as UTF-8, then the tool itself.
#include <iostream>
#include <string>
#include <vector>

#include "cli/ConsoleOutput.h"
#include "cli/ExitCodes.h"
#include "cli/QuorvinMain.h"

int main(int argc, char** argv) {
    if (!InitConsoleLocale()) {
        WriteLine(std::cerr, std::string_view("Error: Quorvin.exe initialization failed!"));
        return qv::cli::kExitInitFailed;
    }
    std::vector<std::string> args(argv, argv + argc);
    return QuorvinMain(args, std::cout, std::cerr, QuorvinEnvironment::FromProcess());
}
