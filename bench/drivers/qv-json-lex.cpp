// qv-json-lex: the text view's JSON lexer from outside.
//   qv-json-lex [--schema] [--from LINE] FILE
// prints one line per line of FILE (its bytes as the editor holds them, UTF-8), tab-separated:
// its number (from 1), its fold level in decimal without the flags, H (a fold header), W (a
// blank line) or -, and one base-36 digit per byte (its line end included) for the byte's style.
// --schema lexes in JSON Schema mode. --from LINE lexes the whole text, then again from that
// line's start as after an edit there, and prints what the second pass gave (lines from LINE).
// Exit 0 done, 1 the file cannot be read, 2 bad usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/drivers/DriverOutput.h"
#include "editor/core/LJSONLexer.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-json-lex [--schema] [--from LINE] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool schema = false;
    unsigned long from = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--schema") {
            schema = true;
        } else if (arg == "--from" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            from = std::strtoul(argv[++i], &end, 10);
            if (errno != 0 || *end != '\0' || from == 0 || argv[i][0] == '-')
                return Usage();
        } else if (!path && !arg.empty() && arg[0] != '-') {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (!path)
        return Usage();
    std::string text;
    if (!qv::driver::ReadWholeFile(path, text)) {
        std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
        return 1;
    }

    LJSONLexer lexer(schema ? LJSONLexerMode::JSONSchema : LJSONLexerMode::JSON);
    LJSONLexResult result = lexer.LexAll(text);
    const std::vector<std::size_t> starts = LineStartsOf(text);
    if (from > starts.size()) {
        std::fprintf(stderr, "%s: no line %lu (%zu lines)\n", path, from, starts.size());
        return 1;
    }
    if (from > 0) {
        const std::size_t line = from - 1;
        const int depth = line > 0 ? result.lineStates[line - 1] : 0;
        LJSONLexResult again;
        lexer.Lex(text, starts[line], line, text.size(), depth, again);
        result = std::move(again);
    }

    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (std::size_t i = 0; i < result.foldLevels.size(); ++i) {
        const std::size_t line = result.firstLine + i;
        const std::size_t begin = starts[line];
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
        const int level = result.foldLevels[i];
        out += std::to_string(line + 1);
        out += '\t';
        out += std::to_string(level & kJSONFoldNumberMask);
        out += '\t';
        out += (level & kJSONFoldHeaderFlag) ? 'H' : (level & kJSONFoldWhiteFlag) ? 'W' : '-';
        out += '\t';
        for (std::size_t at = begin; at < end; ++at) {
            const unsigned char style = result.styles[at - result.start];
            out += style < 36 ? kDigits[style] : '?';
        }
        out += '\n';
        if (out.size() >= (1u << 20)) {
            if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
                return 1;
            out.clear();
        }
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
