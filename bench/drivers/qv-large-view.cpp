// qv-large-view: the large-file viewer's core on a real file, without a window.
//   qv-large-view FILE [--encoding CP] [--goto N] [--find TEXT [--ignore-case] [--time]] [--edit N TEXT]
// Indexes FILE and loads its first window of lines, then prints the line-count and line-ending
// labels, the first line, and the top line and status text where the view stands. --goto N
// shows line N (1-based) as the viewer does; --find TEXT searches from the start, case
// sensitive (--ignore-case: letters in either case, as the window's Find does by default),
// and prints the hit's line, column and text (--time: and on standard error the seconds the
// search took, the file being open already, as in the window); --edit N TEXT replaces line N's text
// (its line end stays) in edit mode and saves. --encoding takes a code page number or an
// encoding's name.
// Exit 0 done, 1 failed or not found (the program's message on standard error, the file
// untouched), 2 bad usage.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/util/TextFiles.h"
#include "explorer/core/LLargeFileViewerCore.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-large-view FILE [--encoding CP] [--goto N] [--find TEXT [--ignore-case] "
                         "[--time]] [--edit N TEXT]\n");
    return 2;
}

int Failed(const std::u16string& message) {
    std::fprintf(stderr, "%s\n", qv::U8(message).c_str());
    return 1;
}

bool ParseNumber(const std::string& text, std::uint64_t& value) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || text[0] == '-')
        return false;
    value = parsed;
    return true;
}

void Print(const char* label, const std::u16string& text) {
    std::printf("%s%s\n", label, qv::U8(text).c_str());
}

void PrintView(LLargeFileViewerCore& core, const LLargeFilePlainBuffer& buffer, std::uint64_t bufferLine,
               std::uint64_t column) {
    std::printf("top line: %llu\n", static_cast<unsigned long long>(core.GetGutterTopLine()));
    Print("status: ", core.GetStatusText(bufferLine, column, column));
    Print("line: ", buffer.GetLine(bufferLine));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0].rfind("--", 0) == 0)
        return Usage();
    std::uint64_t gotoLine = 0, editLine = 0;
    std::string find, editText, encoding;
    bool hasFind = false, hasEdit = false, ignoreCase = false, timed = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool more = i + 1 < args.size();
        if (arg == "--goto" && more) {
            if (!ParseNumber(args[++i], gotoLine) || gotoLine == 0)
                return Usage();
        } else if (arg == "--find" && more) {
            find = args[++i];
            hasFind = true;
        } else if (arg == "--edit" && i + 2 < args.size()) {
            if (!ParseNumber(args[++i], editLine) || editLine == 0)
                return Usage();
            editText = args[++i];
            hasEdit = true;
        } else if (arg == "--ignore-case") {
            ignoreCase = true;
        } else if (arg == "--time") {
            timed = true;
        } else if (arg == "--encoding" && more) {
            encoding = args[++i];
        } else {
            return Usage();
        }
    }

    LLargeFilePlainBuffer buffer;
    LLargeFileViewerCore core(buffer);
    if (!core.OpenFile(qv::NativeToPath(args[0]), nullptr))
        return Failed(core.GetErrorText());
    if (!encoding.empty()) {
        std::uint64_t codePage = 0;
        if (!ParseNumber(encoding, codePage)) {
            const LTextEncoding code = EncodingFromName(qv::U16(encoding));
            codePage = CodePageFromEncoding(code);
        }
        if (codePage == 0 || codePage > UINT32_MAX || !core.SetCodePage(static_cast<std::uint32_t>(codePage)))
            return Failed(u"Unknown encoding: " + qv::U16(encoding));
    }
    Print("", core.GetLineCountLabel());
    Print("", core.GetLineEndingLabel());
    Print("first line: ", buffer.GetLine(0));

    std::u16string message;
    std::uint64_t bufferLine = 0, column = 0;
    if (gotoLine > 0) {
        const std::uint64_t line = std::min(gotoLine, core.GetLineCount()) - 1;
        if (!core.GoToLine(line, bufferLine, message))
            return Failed(message);
    }
    if (hasFind) {
        LLargeFileFindFlags flags;
        flags.matchCase = !ignoreCase;
        const auto start = std::chrono::steady_clock::now();
        const LLargeFileFindResult r = core.Find(qv::U16(find), flags, false, 0, 0, nullptr);
        if (timed)
            std::fprintf(stderr, "search: %.6f s\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (r.outcome != LLargeFileFindOutcome::Found)
            return Failed(r.message.empty() ? std::u16string(u"Nothing to find.") : r.message);
        bufferLine = r.hit.line;
        column = r.hit.column;
        std::printf("hit: line %llu column %llu\n",
                    static_cast<unsigned long long>(core.GetFirstLoadedLine() + bufferLine + 1),
                    static_cast<unsigned long long>(column + 1));
    }
    if (hasEdit) {
        if (editLine > core.GetLineCount())
            return Failed(u"Line " + qv::U16(std::to_string(editLine)) + u" does not exist.");
        if (!core.GoToLine(editLine - 1, bufferLine, message) || !core.BeginEditMode(message))
            return Failed(message);
        if (!buffer.ReplaceLine(bufferLine, qv::U16(editText)))
            return Failed(u"Line " + qv::U16(std::to_string(editLine)) + u" does not exist.");
        LLargeFileSaveResult saved = core.SaveChanges(buffer.GetText(), false);
        if (saved.outcome != LLargeFileSaveOutcome::Saved) {
            core.CloseFile(); // the working copy goes, the file stays as it was
            return Failed(saved.message);
        }
        if (!saved.message.empty())
            return Failed(saved.message);
        std::printf("saved\n");
        core.GoToLine(editLine - 1, bufferLine, message);
        column = 0;
    }
    PrintView(core, buffer, bufferLine, column);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
