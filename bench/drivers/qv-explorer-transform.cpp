// qv-explorer-transform [--same-name NAME | --ext EXT] [--folders] -o FOLDER STYLESHEET INPUT...: the
// File Explorer's "Transform XSL..." without a window. The inputs (files, or a folder's .xml files
// in name order) are the selection, transformed in order with Saxon in the process's Java VM into
// FOLDER: named by the input with another extension (--ext, "xml" by default) or numbered after
// one name (--same-name out.xml gives out0001.xml, ...); --folders makes a folder per input.
// Prints "ok" and each output, then one line per failure; exit 0 when every input was
// transformed, 1 when any was not, 2 on bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/core/LEngineRuns.h"
#include "engine/java/LJavaRuntime.h"
#include "engine/util/LFileWalkerFolder.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/Folders.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-explorer-transform [--same-name NAME | --ext EXT] [--folders] -o FOLDER "
                         "STYLESHEET INPUT...\n");
    return 2;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Collector : public LFileWalkerCallBack {
public:
    bool OnFile(const std::u16string& path) override {
        files.push_back(path);
        return true;
    }
    std::vector<std::u16string> files;
};

// The window's parts as a console sees them: failures are printed, nothing is opened.
class ConsoleHost : public LExplorerRunPump,
                    public LExplorerRunStatus,
                    public LTransformRunHost,
                    public qv::UiHooks {
public:
    void Begin(const std::u16string&) override {}
    bool PumpAndCheckCancel() override { return false; }
    void End() override {}
    void SetStatusText(const std::u16string&) override {}
    void OpenInStandardApplication(const std::u16string&) override {}
    void OpenInEditor(const std::u16string&) override {}
    void ShowMessage(const std::u16string& text, const std::u16string&, qv::MessageKind) override {
        std::string line = qv::U8(text);
        for (char& c : line)
            if (c == '\n')
                c = ' ';
        std::printf("failed %s\n", line.c_str());
    }
    bool AskYesNo(const std::u16string&, const std::u16string&, bool answer) override { return answer; }
    bool ShowOpenFileDialog(const qv::FileDialogRequest&, std::u16string&) override { return false; }
    bool ShowSaveFileDialog(const qv::FileDialogRequest&, std::u16string&) override { return false; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
};

} // namespace

int main(int argc, char** argv) {
    LTransformOptions options;
    options.takeInputName = true;
    options.outputExtension = u"xml";
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            options.outputFolder = qv::NativeToPath(argv[++i]);
        } else if (arg == "--ext" && i + 1 < argc) {
            options.takeInputName = true;
            options.outputExtension = qv::NativeToPath(argv[++i]);
        } else if (arg == "--same-name" && i + 1 < argc) {
            options.takeInputName = false;
            options.outputName = qv::NativeToPath(argv[++i]);
        } else if (arg == "--folders") {
            options.createFolders = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 2 || options.outputFolder.empty())
        return Usage();
    options.stylesheet = qv::NativeToPath(positional[0]);

    std::vector<LExplorerRunItem> selection;
    for (std::size_t i = 1; i < positional.size(); ++i) {
        if (!IsFolder(positional[i])) {
            selection.push_back({0, qv::NativeToPath(positional[i]), true, false});
            continue;
        }
        LFileWalkerFolder walker;
        Collector collector;
        walker.SetCallBack(&collector);
        walker.SetExtensions({u"xml"});
        walker.SetFolder(qv::NativeToPath(positional[i]));
        walker.Walk();
        for (const auto& file : collector.files)
            selection.push_back({0, file, true, false});
    }

    LXercesPlatform::Scope xerces;
    bool explicitUsed = false, tooOld = false;
    if (ResolveJavaRuntime(u"", explicitUsed, tooOld))
        CreateJavaVm(MakeJavaClassPath(u"", qv::ProgramFolder()), true);
    LTransformXSL_Saxon saxon(&GetJavaRuntime());
    ConsoleHost host;
    qv::UiHooks* previous = qv::SetUiHooks(&host);
    const LTransformRunOutcome outcome = RunExplorerTransform(selection, options, &saxon, host, host, host);
    qv::SetUiHooks(previous);
    std::printf("ok %zu\n", outcome.outputs.size());
    return outcome.failed == 0 && outcome.outputs.size() == selection.size() ? 0 : 1;
}
