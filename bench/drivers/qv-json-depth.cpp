// qv-json-depth [DEPTH]: the stack that the JSON parser's recursion costs. Parses arrays and
// objects nested DEPTH levels deep (default: the parser's nesting limit) and prints the stack
// bytes per level (from frame addresses seen by the listener) and the stack that the parse
// needed at the deepest point. Exit 0 when both parses ran without a parser error, 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "json/parser/JSONParser.h"

namespace {

class DepthListener final : public LJSON_ANTLR_Interface {
public:
    std::uintptr_t firstFrame = 0; // at the first container's start event
    std::uintptr_t secondFrame = 0;
    std::uintptr_t deepestFrame = 0;
    int depth = 0;
    int errors = 0;

    void OnStartObject(const LJSONTokenPos*) override { Open(); }
    void OnEndObject(const LJSONTokenPos*) override { --depth; }
    void OnStartArray(const LJSONTokenPos*) override { Open(); }
    void OnEndArray(const LJSONTokenPos*) override { --depth; }
    void OnParserError(bool, const char16_t*, const LJSONTokenPos*) override { ++errors; }
    void OnLexerError(const char16_t*, const LJSONTokenPos*) override { ++errors; }

private:
    // Not inlined: the frame address is that of this call, one level below the parser's rule.
    __attribute__((noinline)) void Open() {
        auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        ++depth;
        if (depth == 1) {
            firstFrame = frame;
        } else if (depth == 2) {
            secondFrame = frame;
        }
        if (deepestFrame == 0 || frame < deepestFrame) {
            deepestFrame = frame;
        }
    }
};

bool Measure(const char* what, const std::u16string& open, const std::u16string& inner,
             const std::u16string& close, int depth) {
    std::u16string text;
    for (int i = 0; i < depth; ++i) {
        text += open;
    }
    text += inner;
    for (int i = 0; i < depth; ++i) {
        text += close;
    }
    DepthListener listener;
    auto base = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    bool ran = RunJSONParser(text, listener, true, true);
    double perLevel =
        depth > 1 ? static_cast<double>(listener.firstFrame - listener.deepestFrame) / (depth - 1) : 0;
    std::printf("%s: depth %d, %s, %.1f bytes per level (%lu between the first two levels), %lu KB of stack "
                "below this driver's frame\n",
                what, depth, ran && listener.errors == 0 ? "parsed" : "parser error", perLevel,
                static_cast<unsigned long>(listener.firstFrame - listener.secondFrame),
                static_cast<unsigned long>((base - listener.deepestFrame) / 1024));
    return ran && listener.errors == 0;
}

} // namespace

int main(int argc, char** argv) {
    int depth = static_cast<int>(kJSONMaxNesting);
    if (argc > 2 || (argc == 2 && (depth = std::atoi(argv[1])) <= 0)) {
        std::fprintf(stderr, "usage: qv-json-depth [DEPTH]\n");
        return 2;
    }
    bool ok = Measure("arrays", u"[", u"1", u"]", depth);
    ok = Measure("objects", u"{\"a\":", u"1", u"}", depth) && ok;
    return ok ? 0 : 1;
}
