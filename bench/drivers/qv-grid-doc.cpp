// qv-grid-doc [--pointers|--xpaths] FILE: opens the file as the grid view of a document does
// (read and decoded as the editor reads it, then JSON, else well-formed XML, as boxes) and
// prints the text the grid writes back, or the JSON Pointer or XPath of every box in document
// order, one a line, as UTF-8. Exit 0 when done, 1 when the file cannot be read or the grid
// refuses it (the reason on standard error), 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/drivers/DriverOutput.h"
#include "editor/core/LDocumentFile.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/xml/LXercesPlatform.h"
#include "grid/core/LGridDocumentController.h"
#include "grid/core/LHeadlessGridView.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-grid-doc [--pointers|--xpaths] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    enum class Output { Text, Pointers, XPaths } output = Output::Text;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pointers" && output == Output::Text)
            output = Output::Pointers;
        else if (arg == "--xpaths" && output == Output::Text)
            output = Output::XPaths;
        else if (!arg.empty() && arg[0] != '-' && file == nullptr)
            file = argv[i];
        else
            return Usage();
    }
    if (file == nullptr)
        return Usage();
    LXercesPlatform::Initialize();

    const LDocumentReadResult read =
        ReadDocumentFile(qv::NativeToPath(file), LAppSettingsData().m_NoDetectionDefaultEncoding, 0);
    if (read.m_status != LDocumentReadStatus::Ok) {
        std::fprintf(stderr, "qv-grid-doc: cannot read %s: %s\n", file, qv::U8(read.m_errorText).c_str());
        return 1;
    }
    LGridDocumentController controller(nullptr, nullptr);
    LHeadlessGridView grid(&controller, &controller);
    controller.SetGrid(&grid);
    std::u16string error;
    if (!controller.Load(read.m_text, true, &error)) {
        std::fprintf(stderr, "qv-grid-doc: %s is neither JSON nor well-formed XML: %s\n", file,
                     qv::U8(error).c_str());
        return 1;
    }

    LMemChunkBuffer buffer;
    if (output == Output::Text) {
        controller.Write(buffer);
        buffer.AppendString(u"\n");
    } else {
        std::u16string path;
        for (LGridBox* box = grid.GetRoot(); box != nullptr;) {
            if (box != grid.GetRoot()) {
                if (output == Output::Pointers)
                    LGridDocumentController::GetJSONPointer(box, path);
                else
                    LGridDocumentController::GetXPath(box, path);
                buffer.AppendString(path);
                buffer.AppendString(u"\n");
            }
            LGridBox* next = nullptr;
            if (!box->Children().empty())
                next = box->Children().front();
            else if (!grid.NextBoxAfterSubtree(box, next))
                next = nullptr;
            box = next;
        }
    }
    if (!qv::driver::WriteBuffer(buffer, stdout) || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "qv-grid-doc: cannot write the output\n");
        return 1;
    }
    // The process ends here: the tree is not taken apart box by box.
    std::_Exit(0);
}
