// qv-lines: the line-based file model from outside.
//   qv-lines [--split] FILE                      prints "lines N ending LF|CR|CRLF|none codepage CP"
//   qv-lines FILE FIRST LAST                     prints those lines (counted from 1) with their
//                                                line ends, as UTF-8
//   qv-lines --replace FIRST LAST NEWFILE FILE   replaces those lines by NEWFILE's bytes on a
//                                                working copy and puts the copy in place of FILE
// Exit 0 done, 1 failed (the reason on standard error), 2 bad usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/drivers/DriverOutput.h"
#include "engine/lines/LLineBasedFile.h"
#include "platform/Utf.h"

namespace {

// Returns 2, the bad-usage exit code, which every argument check in main hands straight back.
int Usage() {
    std::fprintf(stderr, "usage: qv-lines [--split] FILE\n"
                         "       qv-lines FILE FIRST LAST\n"
                         "       qv-lines --replace FIRST LAST NEWFILE FILE\n");
    return 2;
}

// Accepts only a whole decimal number with nothing after the digits. It rejects 0 because lines
// count from 1, rejects overflow (errno set by strtoull) and rejects a leading minus, which
// strtoull would otherwise wrap, for example "-1" to the largest value.
bool ParseLine(const char* text, std::uint64_t& line) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value == 0 || text[0] == '-')
        return false;
    line = value;
    return true;
}

int Failed(const std::u16string& reason) {
    std::fprintf(stderr, "%s\n", qv::U8(reason).c_str());
    return 1;
}

// Maps the file's line-ending constant to the word in the summary line; any other value prints
// "none".
const char* EndingName(std::uint32_t ending) {
    switch (ending) {
    case kLineEndingLF:
        return "LF";
    case kLineEndingCR:
        return "CR";
    case kLineEndingCRLF:
        return "CRLF";
    default:
        return "none";
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    LLineBasedFile file;
    // The replace form needs exactly five arguments and FIRST no greater than LAST. Both are
    // 1-based and are turned 0-based only when passed to ReplaceLines.
    if (!args.empty() && args[0] == "--replace") {
        std::uint64_t first = 0, last = 0;
        if (args.size() != 5 || !ParseLine(args[1].c_str(), first) || !ParseLine(args[2].c_str(), last) ||
            last < first)
            return Usage();
        std::string bytes;
        // NEWFILE is taken as raw bytes, unconverted, and a failed read reports whatever errno it
        // left.
        if (!qv::driver::ReadWholeFile(args[3].c_str(), bytes)) {
            std::fprintf(stderr, "%s: %s\n", args[3].c_str(), std::strerror(errno));
            return 1;
        }
        const std::u16string path = qv::NativeToPath(args[4]);
        if (!file.Open(&path, nullptr, nullptr, false, true))
            return Failed(file.GetErrorText());
        // The steps run in this order and stop at the first that fails, because || short-circuits.
        if (!file.CreateWorkingCopy() ||
            !file.ReplaceLines(first - 1, last - 1, bytes.data(), bytes.size()) ||
            !file.CommitWorkingCopy()) {
            // The reason is read before cleanup, so removing the working copy cannot replace it.
            const std::u16string reason = file.GetErrorText();
            // A failed step can leave the working copy's file behind, so it is deleted here.
            if (file.IsWorkingCopyActive()) {
                const std::string copy = qv::PathToNative(file.GetWorkingPath());
                std::remove(copy.c_str());
            }
            return Failed(reason);
        }
        std::printf("lines %llu\n", static_cast<unsigned long long>(file.GetLineCount()));
        return 0;
    }
    bool split = false;
    // --split belongs to the summary form only. Once it is erased, three remaining arguments fail
    // the next check.
    if (!args.empty() && args[0] == "--split") {
        split = true;
        args.erase(args.begin());
    }
    // The only forms allowed are one argument (the summary) or three without --split (a range).
    if (args.size() != 1 && !(args.size() == 3 && !split))
        return Usage();
    std::uint64_t first = 0, last = 0;
    // LAST below FIRST is not rejected. The loop below then never runs, nothing is printed and the
    // exit code is 0.
    if (args.size() == 3 && (!ParseLine(args[1].c_str(), first) || !ParseLine(args[2].c_str(), last)))
        return Usage();
    const std::u16string path = qv::NativeToPath(args[0]);
    if (!file.Open(&path, nullptr, nullptr, split, true))
        return Failed(file.GetErrorText());
    if (args.size() == 1) {
        std::printf("lines %llu ending %s codepage %u\n",
                    static_cast<unsigned long long>(file.GetLineCount()), EndingName(file.GetLineEnding()),
                    file.GetCodePage());
        return 0;
    }
    if (first - 1 >= file.GetLineCount())
        return Failed(u"no line " + qv::U16(std::to_string(first)));
    // A slice of lines at a time, so that a long range never sits in memory whole.
    constexpr std::uint64_t kSlice = 4096;
    // With FIRST 1 and LAST 10000, the slices are 0..4095, 4096..8191 and 8192..9999.
    for (std::uint64_t from = first - 1; from <= last - 1 && from < file.GetLineCount(); from += kSlice) {
        std::vector<LLineContent> lines;
        int status = kLinesOk;
        const std::uint64_t to = std::min(last - 1, from + kSlice - 1);
        if (!file.GetLines(from, to, lines, status)) {
            // An out-of-range status is reported with the slice's first line, counted from 1.
            if (status == kLinesOutOfRange)
                return Failed(u"no line " + qv::U16(std::to_string(from + 1)));
            return Failed(file.GetErrorText());
        }
        std::string out;
        for (const LLineContent& line : lines)
            qv::AppendUtf16ToUtf8(line.text, out);
        // A short write means output was lost, so the run exits 1.
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
            qv::driver::TellLostOutput();
            return 1;
        }
    }
    // Errors that only show when buffered output is flushed are caught here.
    if (std::fflush(stdout) != 0) {
        qv::driver::TellLostOutput();
        return 1;
    }
    return 0;
}
