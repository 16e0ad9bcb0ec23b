// The console tool's entry: a UTF-8 locale, the arguments as UTF-8, then the tool itself.
#include <iostream>
#include <string>
#include <vector>

#include "cli/ConsoleOutput.h"
#include "cli/ExitCodes.h"
#include "cli/QuorvinMain.h"
#include "platform/Locale.h"

int main(int argc, char** argv) {
    // File names and arguments are UTF-8 whatever the user's locale, and the C library's
    // messages keep their plain form.
    if (!qv::UseUtf8Locale(qv::LocaleUse::Plain)) {
        WriteLine(std::cerr, std::string_view("Error: Quorvin.exe initialization failed!"));
        return qv::cli::kExitInitFailed;
    }
    std::vector<std::string> args(argv, argv + argc);
    return QuorvinMain(args, std::cout, std::cerr, QuorvinEnvironment::FromProcess());
}
