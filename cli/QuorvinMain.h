// The console tool as a function: the command line in, the two console streams injected, the
// exit code (cli/ExitCodes.h) out. quorvin.cpp only prepares the process and calls it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// What the tool takes from its process besides the arguments.
struct QuorvinEnvironment {
    // Relative paths on the command line are taken from here; empty leaves them relative.
    std::u16string workingFolder;
    // The folder of the user XML catalog (validation_catalog.xml).
    std::u16string dataFolder;
    // The program that runs batches with signing or verification units (this one leaves the
    // signature library unmapped); empty: none is handed over to.
    std::u16string signingProgram;
    // Threads that check the files of -v and -wf (and of a batch's Schematron unit); 0:
    // workersSetting, else one per core. One thread checks every file, then prints.
    unsigned workers = 0;
    // QUORVIN_WORKERS as the environment gives it (empty: not set).
    std::string workersSetting;
    // -v over several files: documents that name the same unchanged schemas share them compiled
    // once. Off, every document compiles its own (tests compare the two).
    bool shareGrammars = true;

    // The process's current folder and the user's data folder.
    static QuorvinEnvironment FromProcess();
};

// The name of that program, beside the console tool.
inline constexpr char16_t kSigningProgramName[] = u"quorvin-batch";

// args[0] is the program name as typed. Standard output gets the banner, one line per file and
// the closing line; standard error the usage text and every error.
int QuorvinMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err,
                const QuorvinEnvironment& environment);
// The same with the arguments as the system gives them (UTF-8; other bytes are kept, so that any
// file name opens).
int QuorvinMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const QuorvinEnvironment& environment);
