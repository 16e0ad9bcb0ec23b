// The console tool's entry: a UTF-8 locale, the arguments as UTF-8, then the tool itself. Built
// twice: as the console tool, and as the program that also signs and verifies, to which the
// console tool hands batches with signature units.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/ConsoleOutput.h"
#include "cli/ExitCodes.h"
#include "cli/QuorvinMain.h"
#include "platform/Locale.h"
#ifdef QV_SIGNING_PROGRAM
#include "cli/SignatureBatchWork.h"
#endif

int main(int argc, char** argv) {
    // File names and arguments are UTF-8 whatever the user's locale, and the C library's
    // messages keep their plain form.
    if (!qv::UseUtf8Locale(qv::LocaleUse::Plain)) {
        WriteLine(std::cerr, std::string_view("Error: Quorvin.exe initialization failed!"));
        return qv::cli::kExitInitFailed;
    }
#ifdef QV_SIGNING_PROGRAM
    RegisterSignatureBatchWork();
#endif
    // Past a file-size limit a write fails, and the tool says so, instead of ending without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    return QuorvinMain(args, std::cout, std::cerr, QuorvinEnvironment::FromProcess());
}
