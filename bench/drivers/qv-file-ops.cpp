// qv-file-ops [--named-temp] trash|copy|mkdir PATH...: the File Explorer's file commands without a
// window.
//   trash PATH...   moves the paths to the desktop's trash in one call (no question asked)
//   copy PATH...    copies each file or folder beside itself ("a - Copy.xml", ...); each file
//                   takes its name when whole (--named-temp: through a named temporary file, as
//                   on file systems without unnamed ones)
//   mkdir FOLDER... makes "New folder" in each folder
// One line per path: "trashed PATH", "copied PATH -> COPY", "made PATH", or "failed PATH: why"
// ("no trash" when its drive has none; "exists" for a New folder there already). Exit 0 when
// every path succeeded, 1 when any did not, 2 on bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "explorer/core/FileOperations.h"
#include "platform/AtomicFile.h"
#include "platform/Locale.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-file-ops [--named-temp] trash|copy|mkdir PATH...\n");
    return 2;
}

void Line(const char* what, const std::u16string& path, const std::u16string& rest = {}) {
    std::printf("%s %s%s\n", what, qv::PathToNative(path).c_str(), qv::U8(rest).c_str());
}

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--named-temp") {
        qv::AllowUnnamedTempFiles(false);
        ++first;
    }
    if (argc < first + 2)
        return Usage();
    const std::string command = argv[first];
    std::vector<std::u16string> paths;
    for (int i = first + 1; i < argc; ++i)
        paths.push_back(qv::NativeToPath(argv[i]));
    bool failed = false;
    if (command == "trash") {
        const std::vector<LTrashFailure> failures = TrashFiles(paths);
        for (const std::u16string& path : paths) {
            const LTrashFailure* failure = nullptr;
            for (const LTrashFailure& f : failures)
                if (f.m_path == path)
                    failure = &f;
            if (!failure)
                Line("trashed", path);
            else
                Line("failed", path,
                     u": " + failure->m_message + (failure->m_noTrash ? u" (no trash)" : u""));
        }
        failed = !failures.empty();
    } else if (command == "copy") {
        for (const std::u16string& path : paths) {
            std::u16string copy, error;
            if (CopyBeside(path, copy, error)) {
                Line("copied", path, u" -> " + copy);
            } else {
                Line("failed", path, u": " + error);
                failed = true;
            }
        }
    } else if (command == "mkdir") {
        for (const std::u16string& folder : paths) {
            std::u16string made, error;
            if (CreateNewFolder(folder, made, error)) {
                Line("made", made);
            } else {
                Line("failed", folder, u": " + (error.empty() ? u"exists" : error));
                failed = true;
            }
        }
    } else {
        return Usage();
    }
    return failed ? 1 : 0;
}
