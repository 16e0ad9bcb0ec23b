// qv-grid-json [--compact] [--set POINTER=TEXT]... [--type POINTER=T|#|B|0] [--undo N] FILE: loads
// the JSON file into the grid's boxes (no window), sets values (as typed, each one undo step) and
// value types (T string, # number, B boolean, 0 null) of the boxes the JSON Pointers name, in
// the order given and by the rules of the end of an in-place edit (a number or boolean takes
// only its literal: other typed text makes it a string, another type is refused), undoes the
// last N steps, and writes the boxes back as the grid writes JSON (tab-indented, or compact) to
// standard output as UTF-8. A pointer runs up to the first "=".
// Exit 0 when done, 1 when the file is not JSON, a pointer names no box or a type was refused
// (the reason on standard error; the text is still written), 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/drivers/DriverOutput.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/xml/LXercesPlatform.h"
#include "grid/core/LGridDocumentController.h"
#include "grid/core/LHeadlessGridView.h"
#include "grid/core/LJSONGridBoxes.h"
#include "platform/Utf.h"
#include "json/convert/JSONInputText.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: qv-grid-json [--compact] [--set POINTER=TEXT]... [--type POINTER=T|#|B|0] [--undo N] FILE\n");
    return 2;
}

struct Change {
    bool type = false;
    std::u16string pointer;
    std::u16string text;
};

} // namespace

int main(int argc, char** argv) {
    bool compact = false;
    long undo = 0;
    std::vector<Change> changes;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--compact") {
            compact = true;
        } else if ((arg == "--set" || arg == "--type") && hasValue) {
            const std::u16string value = qv::U16(argv[++i]);
            const std::size_t equals = value.find(u'=');
            if (equals == std::u16string::npos)
                return Usage();
            changes.push_back({arg == "--type", value.substr(0, equals), value.substr(equals + 1)});
        } else if (arg == "--undo" && hasValue) {
            char* end = nullptr;
            undo = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || undo < 0)
                return Usage();
        } else if (!arg.empty() && arg[0] != '-' && file == nullptr) {
            file = argv[i];
        } else {
            return Usage();
        }
    }
    if (file == nullptr)
        return Usage();
    for (const Change& change : changes) {
        static const std::u16string kLabels = u"T#B0";
        if (change.type && (change.text.size() != 1 || kLabels.find(change.text[0]) == std::u16string::npos))
            return Usage();
    }

    std::u16string text;
    std::u16string reason;
    if (!ReadJSONFileText(qv::NativeToPath(file), text, reason)) {
        std::fprintf(stderr, "qv-grid-json: cannot read %s: %s\n", file, qv::U8(reason).c_str());
        return 1;
    }
    LXercesPlatform::Initialize(); // a text that is no JSON is tried as XML
    LGridDocumentController controller(nullptr, nullptr);
    LHeadlessGridView grid(&controller, &controller);
    controller.SetGrid(&grid);
    if (!controller.Load(text, false) || controller.GetMode() != LGridMode::JSON) {
        std::fprintf(stderr, "qv-grid-json: %s is not JSON\n", file);
        return 1;
    }

    int code = 0;
    for (const Change& change : changes) {
        LGridBox* box = FindGridBoxByPointer(grid.GetRoot(), change.pointer);
        if (box == nullptr || box->GetData() == nullptr) {
            std::fprintf(stderr, "qv-grid-json: no box at \"%s\"\n", qv::U8(change.pointer).c_str());
            return 1;
        }
        if (change.type && box->GetKind() != kGridBoxValue) {
            std::fprintf(stderr, "qv-grid-json: \"%s\" is not a value\n", qv::U8(change.pointer).c_str());
            return 1;
        }
        const bool done = change.type
                              ? grid.CommitValueTypeFromIndex(
                                    box, static_cast<int>(std::u16string(u"T#B0").find(change.text[0])))
                              : grid.CommitPartText(box, change.text, kGridPartValue);
        if (!done) {
            std::fprintf(stderr, "qv-grid-json: \"%s\": %s\n", qv::U8(change.pointer).c_str(),
                         qv::U8(controller.GetLastRefusal()).c_str());
            code = 1;
        }
    }
    for (long i = 0; i < undo && grid.CanUndo(); ++i)
        grid.Undo();

    LMemChunkBuffer buffer;
    if (grid.GetRoot() != nullptr)
        grid.GetRoot()->WriteJSON(buffer, 0, kGridBoxNone, compact);
    buffer.AppendString(u"\n");
    if (!qv::driver::WriteBuffer(buffer, stdout) || std::fflush(stdout) != 0) {
        qv::driver::TellLostOutput();
        return 1;
    }
    return code;
}
