// qv-grid-doc [--pointers|--xpaths|--roundtrip] [--set PATH=TEXT] [--rename PATH=NAME]
// [--add-attribute PATH=NAME]... FILE: opens the file as the grid view of a document does (read
// and decoded as the editor reads it, then JSON, else well-formed XML, as boxes), makes the
// edits in the order given as the window's in-place edits make them (the text typed, then the
// end of the edit with its rules), and prints the boxes as the grid writes them, or the JSON
// Pointer or XPath of every box in document order, one a line, as UTF-8. PATH is a location
// path as the status bar shows it (r/item[2]/@id) in an XML document, a JSON Pointer in a JSON
// one; it runs up to the first "=". --set types the value, --rename the name;
// --add-attribute appends a value to the element ("Append child value here") and types its
// name (an empty NAME leaves the edit with Esc, and the attribute goes again). --roundtrip: the
// text a switch from the text view to the grid and back gives (the file's own text when the
// edits changed nothing), and whether that changed the document.
// Exit 0 when done (with --roundtrip: the text stayed as it was), 3 when --roundtrip changed
// the text (the window marks the document modified), 1 when the file cannot be read, the grid
// refuses it, a path names no box or an edit was refused (the reason on standard error; the
// text is still printed), 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
    std::fprintf(stderr, "usage: qv-grid-doc [--pointers|--xpaths|--roundtrip] [--set PATH=TEXT] "
                         "[--rename PATH=NAME] [--add-attribute PATH=NAME]... FILE\n");
    return 2;
}

enum class EditKind { Set, Rename, AddAttribute };

struct Edit {
    EditKind kind;
    std::u16string path;
    std::u16string text;
};

// One edit as the window makes it; false (the reason on standard error) when it was not made.
bool MakeEdit(LGridDocumentController& controller, LHeadlessGridView& grid, const Edit& edit) {
    const std::string where = qv::U8(edit.path);
    LGridBox* box = controller.GetMode() == LGridMode::XML ? controller.LocateBoxByPath(edit.path)
                                                           : controller.LocateBoxByJSONPointer(edit.path);
    if (box == nullptr) {
        std::fprintf(stderr, "qv-grid-doc: no box at \"%s\"\n", where.c_str());
        return false;
    }
    const std::size_t refusalsBefore = controller.GetRefusalCount();
    if (edit.kind == EditKind::AddAttribute) {
        grid.SelectSingle(box);
        if (controller.GetMode() != LGridMode::XML || !controller.OnViewCommand(gridcmd::kAppendChildValue) ||
            !grid.IsEditing()) {
            std::fprintf(stderr, "qv-grid-doc: \"%s\" takes no attribute\n", where.c_str());
            return false;
        }
        if (edit.text.empty()) {
            grid.CancelEdit();
            return true;
        }
    } else if (!grid.BeginEdit(box, edit.kind == EditKind::Set ? kGridPartValue : kGridPartName)) {
        std::fprintf(stderr, "qv-grid-doc: the %s at \"%s\" cannot be edited\n",
                     edit.kind == EditKind::Set ? "value" : "name", where.c_str());
        return false;
    }
    grid.Type(edit.text);
    grid.EndEdit(false);
    if (controller.GetRefusalCount() != refusalsBefore) {
        std::fprintf(stderr, "qv-grid-doc: \"%s\": %s\n", where.c_str(),
                     qv::U8(controller.GetLastRefusal()).c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    enum class Output { Text, Pointers, XPaths, RoundTrip } output = Output::Text;
    const char* file = nullptr;
    std::vector<Edit> edits;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pointers" && output == Output::Text) {
            output = Output::Pointers;
        } else if (arg == "--xpaths" && output == Output::Text) {
            output = Output::XPaths;
        } else if (arg == "--roundtrip" && output == Output::Text) {
            output = Output::RoundTrip;
        } else if ((arg == "--set" || arg == "--rename" || arg == "--add-attribute") && i + 1 < argc) {
            const std::u16string value = qv::U16(argv[++i]);
            const std::size_t equals = value.find(u'=');
            if (equals == std::u16string::npos)
                return Usage();
            const EditKind kind = arg == "--set"      ? EditKind::Set
                                  : arg == "--rename" ? EditKind::Rename
                                                      : EditKind::AddAttribute;
            edits.push_back({kind, value.substr(0, equals), value.substr(equals + 1)});
        } else if (!arg.empty() && arg[0] != '-' && file == nullptr) {
            file = argv[i];
        } else {
            return Usage();
        }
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
    bool refused = false;
    for (const Edit& edit : edits)
        refused = !MakeEdit(controller, grid, edit) || refused;

    LMemChunkBuffer buffer;
    int code = refused ? 1 : 0;
    if (output == Output::Text) {
        controller.WriteBoxes(buffer);
    } else if (output == Output::RoundTrip) {
        std::u16string text;
        controller.Write(text);
        if (code == 0 && text != read.m_text)
            code = 3;
        buffer.AppendString(text);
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
        qv::driver::TellLostOutput();
        return 1;
    }
    // The process ends here: the tree is not taken apart box by box.
    std::_Exit(code);
}
