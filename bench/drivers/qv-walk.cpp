// qv-walk [-r] [-e EXTENSIONS] FOLDER: walks the folder (with -r its subfolders too) and prints
// every file the walk hands over, in order. EXTENSIONS: a list such as "xml;xsd" or "*.xml, *.xsd"
// (without it every file with an extension passes). Exit 0 when the folder was walked, 1 when it
// was not (missing or not a folder), 2 on bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/util/LFileWalkerFolder.h"
#include "engine/util/PathUtils.h"
#include "platform/Utf.h"

namespace {

class Printer : public LFileWalkerCallBack {
public:
    bool OnFile(const std::u16string& path) override {
        std::printf("%s\n", qv::PathToNative(path).c_str());
        return true;
    }
};

std::vector<std::u16string> ParseExtensions(const std::string& text) {
    std::u16string list = qv::U16(text);
    std::vector<std::u16string> extensions;
    ParseExtensionList(list, extensions);
    for (auto& extension : extensions)
        for (auto& c : extension)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
    return extensions;
}

} // namespace

int main(int argc, char** argv) {
    bool recursive = false;
    std::string extensions, folder;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-r")
            recursive = true;
        else if (arg == "-e" && i + 1 < argc)
            extensions = argv[++i];
        else if (folder.empty() && (arg.empty() || arg[0] != '-'))
            folder = arg;
        else {
            std::fprintf(stderr, "usage: qv-walk [-r] [-e EXTENSIONS] FOLDER\n");
            return 2;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: qv-walk [-r] [-e EXTENSIONS] FOLDER\n");
        return 2;
    }
    Printer printer;
    LFileWalkerFolder walker;
    walker.SetCallBack(&printer);
    walker.SetExtensions(ParseExtensions(extensions));
    walker.SetFolder(qv::NativeToPath(folder));
    walker.SetRecursive(recursive);
    if (!walker.Walk()) {
        std::fprintf(stderr, "qv-walk: not a folder: %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
