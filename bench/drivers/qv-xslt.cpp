// qv-xslt [--java PATH] [--saxon CLASSPATH] [-o OUT] STYLESHEET INPUT...: transforms each input (a file, or a
// folder's .xml files in name order) with the stylesheet in the process's Java VM (Saxon) and prints one line
// per input: "ok" or "failed" and the path, then each message with its line and column. -o names the output
// file (one input) or folder (written as OUT/<input name>); without it the results are printed after the
// verdict lines. Outputs to files are put in place in groups (one wait for the disk per group; the lines
// of a group are printed once it is in place); --one-by-one puts each in place as it is written.
// --java: a libjvm.so or Java home to use first;
// --saxon: the Saxon class path (the Debian jar when not given); --vm-log: at the end, the Java VM's own
// output (its warnings, and the logging that JAVA_TOOL_OPTIONS asks for) on standard error.
// Exit 0 when every input was transformed, 1 when any was not, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/java/LJavaRuntime.h"
#include "engine/util/LFileWalkerFolder.h"
#include "engine/util/RunLedger.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/AtomicFile.h"
#include "platform/AtomicFileGroup.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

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

const char* TypeName(int type) {
    switch (type) {
    case LXSLMessage::kWarning:
        return "warning";
    case LXSLMessage::kError:
        return "error";
    case LXSLMessage::kMessage:
        return "message";
    default:
        return "undefined";
    }
}

int Usage() {
    std::fprintf(
        stderr, "usage: qv-xslt [--java PATH] [--saxon CLASSPATH] [--vm-log] [-o OUT] STYLESHEET INPUT...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string javaPath, saxonClassPath, out;
    std::vector<std::string> positional;
    bool vmLog = false, oneByOne = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--java" && i + 1 < argc)
            javaPath = argv[++i];
        else if (arg == "--saxon" && i + 1 < argc)
            saxonClassPath = argv[++i];
        else if (arg == "--vm-log")
            vmLog = true;
        else if (arg == "--one-by-one")
            oneByOne = true;
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage();
        else
            positional.push_back(arg);
    }
    if (positional.size() < 2)
        return Usage();

    std::vector<std::u16string> inputs;
    for (std::size_t i = 1; i < positional.size(); ++i) {
        if (!IsFolder(positional[i])) {
            inputs.push_back(qv::NativeToPath(positional[i]));
            continue;
        }
        LFileWalkerFolder walker;
        Collector collector;
        walker.SetCallBack(&collector);
        walker.SetExtensions({u"xml"});
        walker.SetFolder(qv::NativeToPath(positional[i]));
        walker.Walk();
        inputs.insert(inputs.end(), collector.files.begin(), collector.files.end());
    }
    const bool outFolder = !out.empty() && (inputs.size() > 1 || IsFolder(out));
    if (outFolder)
        mkdir(out.c_str(), 0777);

    bool explicitUsed = false, tooOld = false;
    if (ResolveJavaRuntime(qv::NativeToPath(javaPath), explicitUsed, tooOld))
        CreateJavaVm(MakeJavaClassPath(qv::NativeToPath(saxonClassPath), qv::ProgramFolder()));
    auto engine = std::make_unique<LTransformXSL_Saxon>(&GetJavaRuntime());

    qv::AtomicFileGroup group;
    if (!out.empty() && !oneByOne)
        engine->SetOutputGroup(&group);
    // The run's ledger: every input, before the first transformation writes anything.
    LRunLedger ledger;
    for (const auto& input : inputs)
        ledger.Add(input, u"it is an input of the run");
    engine->SetRunLedger(&ledger);

    const std::u16string stylesheet = qv::NativeToPath(positional[0]);
    int status = 0;
    std::vector<std::u16string> results;
    // The lines of the inputs whose outputs wait in the group.
    struct Line {
        bool ok;
        std::string input;
        std::string target;
        LXSLMessageList messages;
    };
    std::vector<Line> lines;
    auto print = [&] {
        std::vector<qv::AtomicFileGroup::Failure> failures = group.Commit();
        for (Line& line : lines) {
            for (const auto& failure : failures)
                if (line.ok && failure.target == line.target) {
                    line.ok = false;
                    LXSLMessage message;
                    message.m_type = LXSLMessage::kError;
                    message.m_text = failure.errorText;
                    line.messages.push_back(std::move(message));
                }
            if (!line.ok)
                status = 1;
            std::printf("%s %s\n", line.ok ? "ok" : "failed", line.input.c_str());
            for (const auto& message : line.messages)
                std::printf("  %d:%d %s (%s) %s\n", message.m_line, message.m_column,
                            TypeName(message.m_type), message.m_inStylesheet ? "stylesheet" : "input",
                            qv::U8(message.m_text).c_str());
        }
        lines.clear();
    };
    for (const auto& input : inputs) {
        LXSLMessageList messages;
        bool ok;
        std::u16string target;
        if (out.empty()) {
            std::u16string result;
            ok = engine->Transform(
                {.stylesheet = {.path = stylesheet}, .input = {.path = input}, .result = &result}, messages);
            results.push_back(std::move(result));
        } else {
            target = qv::NativeToPath(out);
            if (outFolder)
                target += u'/' + input.substr(input.rfind(u'/') + 1);
            ok = engine->Transform(
                {.stylesheet = {.path = stylesheet}, .input = {.path = input}, .outputPath = target},
                messages);
        }
        lines.push_back({ok, qv::U8(input), qv::ReplacedFile(qv::PathToNative(target)), std::move(messages)});
        if (group.Pending() == 0 || group.Full())
            print();
    }
    print();
    engine->SetRunLedger(nullptr);
    for (const auto& result : results)
        std::fputs(qv::U8(result).c_str(), stdout);
    if (vmLog) {
        engine.reset();
        std::fflush(stdout);
        GetJavaRuntime().Shutdown(); // the VM's last words come as it ends
        std::fputs(GetJavaVmOutput().c_str(), stderr);
    }
    return status;
}
