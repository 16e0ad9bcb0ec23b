#include "engine/xslt/LTransformXSL_Saxon.h"

#include <algorithm>
#include <string>

#include <sys/stat.h>

#include "engine/java/LJavaRuntime.h"
#include "engine/java/LJavaWorker.h"
#include "engine/util/OutputTarget.h"
#include "engine/xslt/LJavaDocumentGuard.h"
#include "engine/xslt/LXSLSecondaryOutputs.h"
#include "platform/AbsolutePath.h"
#include "platform/Utf.h"

namespace {

LXSLMessage StylesheetError(std::u16string text) {
    LXSLMessage message;
    message.m_type = LXSLMessage::kError;
    message.m_text = std::move(text);
    message.m_inStylesheet = true;
    return message;
}

// The files one transformation must never write over: what it reads to run (its stylesheet with
// every module, its input) and what the caller and the engine guard. Compared by identity, so a
// link or another spelling of the same file is the same file.
class OutputRules : public LXSLOutputCheck {
public:
    OutputRules(const LXSLRequest& request, const std::vector<std::u16string>& modules,
                const LXSLOutputJudge& engineJudge)
        : m_request(request), m_modules(modules), m_engineJudge(engineJudge) {}

    std::u16string Refusal(const std::u16string& path) const override {
        const std::u16string reason = Reason(path);
        return reason.empty() ? std::u16string() : OutputRefusalText(u"output file", path, reason);
    }

private:
    std::u16string Reason(const std::u16string& path) const {
        LOutputTarget target;
        std::u16string reason;
        if (!InspectOutputTarget(path, target, reason)) {
            // A FIFO, a device or a folder is refused; a folder still to be made holds no file
            // of the run's (the writer makes it, or says why it cannot).
            struct stat st {};
            return stat(target.file.c_str(), &st) == 0 ? reason : std::u16string();
        }
        // An in-memory text stands for the file its base names (an editor's document).
        auto file = [](const LXSLSource& source) -> const std::u16string& {
            return source.IsText() ? source.Base() : source.Value();
        };
        if (!file(m_request.stylesheet).empty() && target.IsNamedBy(file(m_request.stylesheet)))
            return u"it is the transformation's stylesheet";
        for (const std::u16string& module : m_modules)
            if (target.IsNamedBy(module))
                return u"it is a module of the transformation's stylesheet";
        if (!file(m_request.input).empty() && target.IsNamedBy(file(m_request.input)))
            return u"it is the transformation's input";
        if (m_request.outputJudge && *m_request.outputJudge)
            if (reason = (*m_request.outputJudge)(target); !reason.empty())
                return reason;
        if (m_engineJudge)
            return m_engineJudge(target);
        return {};
    }

    const LXSLRequest& m_request;
    const std::vector<std::u16string>& m_modules;
    const LXSLOutputJudge& m_engineJudge;
};

} // namespace

LTransformXSL_Saxon::LTransformXSL_Saxon(LJavaRuntime* runtime) : m_vm(runtime) {}

std::u16string LTransformXSL_Saxon::GetProblem() {
    m_vm.SetUp();
    LJavaRuntime* runtime = m_vm.GetRuntime();
    if (!runtime || !runtime->GetVm()) {
        std::u16string error = runtime ? runtime->GetError() : std::u16string();
        return error.empty()
                   ? u"No Java environment available. Please check if the Saxon classpath setting is correct."
                   : error;
    }
    if (!m_vm.GetSetupProblem().empty())
        return m_vm.GetSetupProblem();
    if (!m_vm.IsUsable())
        return u"No Java environment available. Please check if the Saxon classpath setting is correct.";
    return {};
}

void LTransformXSL_Saxon::PrepareStylesheets(const std::vector<std::u16string>& paths) {
    if (paths.empty() || !GetProblem().empty())
        return;
    m_vm.GetRuntime()->Run([&](JNIEnv* env) { m_vm.StartCompilations(env, paths); });
}

bool LTransformXSL_Saxon::Transform(const LXSLRequest& request, LXSLMessageList& messages) {
    return RunRequest(request, messages, m_limits, m_timeoutMs, nullptr);
}

bool LTransformXSL_Saxon::RunRequest(const LXSLRequest& request, LXSLMessageList& messages,
                                     const LJavaLimits& limits, std::int32_t timeoutMs, LJavaWorker* worker) {
    std::u16string problem = GetProblem();
    if (!problem.empty()) {
        messages.push_back(StylesheetError(std::move(problem)));
        return false;
    }
    // Required arguments; missing ones fail without a message.
    if (request.stylesheet.Value().empty())
        return false;
    // A file to a file from a stylesheet file reports a missing input as a source that cannot be
    // made.
    const bool inputRequired =
        !request.outputPath.IsSet() || request.stylesheet.IsText() || request.input.IsText();
    if (inputRequired && !request.input.IsText() && request.input.Value().empty())
        return false;
    if (request.outputPath.IsSet() && request.outputPath.Get().empty())
        return false;
    bool ok = false;
    auto work = [&](JNIEnv* env) {
        if (env->PushLocalFrame(20) != 0) {
            if (jthrowable pending = TakeJavaException(env))
                env->DeleteLocalRef(pending);
            return;
        }
        // Popped also when a C++ exception leaves Execute.
        struct FramePop {
            JNIEnv* env;
            ~FramePop() { env->PopLocalFrame(nullptr); }
        } pop{env};
        ok = Execute(env, request, messages, worker != nullptr);
    };
    if (worker)
        worker->Run(work, limits);
    else
        m_vm.GetRuntime()->Run(work, limits);
    if (!ok && limits.Ended()) {
        // Whatever the ended work said on its way out, the reason is the limit.
        LXSLMessage message;
        message.m_type = LXSLMessage::kError;
        message.m_inStylesheet = false;
        message.m_text = limits.stop && limits.stop->IsRequested()
                             ? std::u16string(u"The transformation was stopped.")
                             : u"The time-out of " + qv::U16(std::to_string(timeoutMs)) + u" ms was reached.";
        messages.clear();
        messages.push_back(std::move(message));
    }
    return ok;
}

// Transforms on a thread of its own through its owner's compiled stylesheets.
class LTransformXSL_Saxon::Worker : public LXSLEngine {
public:
    Worker(LTransformXSL_Saxon& owner, LJavaRuntime& runtime)
        : m_owner(owner), m_java(runtime), m_limits{.stop = owner.m_limits.stop} {}

    // Attached and guarded: its work heeds the time-out and the stop.
    bool Start() {
        bool guarded = false;
        m_java.Run([&](JNIEnv* env) { guarded = GuardJavaWorker(env, m_java); });
        return guarded;
    }
    bool Transform(const LXSLRequest& request, LXSLMessageList& messages) override {
        return m_owner.RunRequest(request, messages, m_limits, m_timeoutMs, &m_java);
    }
    void SetStop(LJavaStop* stop) override { m_limits.stop = stop; }
    void SetTimeout(std::int32_t milliseconds) override {
        m_limits = LJavaLimits::WithTimeout(milliseconds, m_limits.stop);
        m_timeoutMs = milliseconds > 0 ? milliseconds : 0;
    }
    std::u16string GetIdentity() const override { return m_owner.GetIdentity(); }

private:
    LTransformXSL_Saxon& m_owner;
    LJavaWorker m_java;
    LJavaLimits m_limits;
    std::int32_t m_timeoutMs = 0;
};

std::unique_ptr<LXSLEngine> LTransformXSL_Saxon::NewWorker() {
    if (!GetProblem().empty())
        return nullptr;
    auto worker = std::make_unique<Worker>(*this, *m_vm.GetRuntime());
    if (!worker->Start())
        return nullptr;
    return worker;
}

LTransformXSL_Saxon::~LTransformXSL_Saxon() = default;

void LTransformXSL_Saxon::SetTimeout(std::int32_t milliseconds) {
    LJavaStop* stop = m_limits.stop;
    m_limits = LJavaLimits::WithTimeout(milliseconds, stop);
    m_timeoutMs = milliseconds > 0 ? milliseconds : 0;
}

jobject LTransformXSL_Saxon::NewRequestTransformer(JNIEnv* env, const LXSLRequest& request,
                                                   LXSLMessageList& messages,
                                                   std::vector<std::u16string>& modules) {
    jobject templates = nullptr;
    {
        std::lock_guard lock(m_compileMutex);
        if (request.stylesheet.IsText()) {
            templates = m_vm.CreateTextTemplates(env, request.stylesheet.Value(), request.stylesheet.Base(),
                                                 messages, &modules);
        } else {
            bool sourceFailed = false;
            templates =
                m_vm.CreateFileTemplates(env, request.stylesheet.Value(), messages, sourceFailed, &modules);
            if (sourceFailed)
                messages.push_back(
                    StylesheetError(u"Unable to create source from " + request.stylesheet.Value()));
        }
    }
    if (!templates)
        return nullptr;
    jobject transformer = m_vm.NewTransformer(env, templates);
    env->DeleteLocalRef(templates);
    return transformer;
}

bool LTransformXSL_Saxon::Execute(JNIEnv* env, const LXSLRequest& request, LXSLMessageList& messages,
                                  bool worker) {
    std::vector<std::u16string> modules;
    jobject transformer = NewRequestTransformer(env, request, messages, modules);
    if (!transformer)
        return false;
    // Known once the stylesheet is compiled, before it runs: an output the run depends on is
    // refused with the file as it was.
    const OutputRules rules(request, modules, m_outputJudge);
    // Removes what the transformation wrote beside its secondary outputs unless committed.
    LXSLSecondaryOutputs secondary(rules);
    if (request.outputPath.IsSet())
        if (std::u16string refusal = rules.Refusal(request.outputPath.Get()); !refusal.empty()) {
            LXSLMessage message;
            message.m_type = LXSLMessage::kError;
            message.m_text = std::move(refusal);
            message.m_inStylesheet = false;
            messages.push_back(std::move(message));
            return false;
        }
    jobject input = nullptr;
    if (request.input.IsText()) {
        input = m_vm.CreateStringSource(env, request.input.Value(), request.input.Base());
        if (!input)
            return false;
    } else {
        input = m_vm.CreateFileSource(env, request.input.Value());
        if (!input) {
            messages.push_back(StylesheetError(u"Unable to create source from " + request.input.Value()));
            return false;
        }
    }
    jobject result = request.outputPath.IsSet() ? m_vm.CreateFileResult(env, request.outputPath.Get())
                                                : m_vm.CreateStringResult(env);
    bool ok = false;
    if (result) {
        messages.clear();
        const bool logReads = m_readLog.m_on && !worker;
        jobject recorder = logReads ? m_vm.AttachDocumentRecorder(env, transformer) : nullptr;
        ok = m_vm.Transform(env, transformer, input, result, messages, &secondary);
        if (logReads)
            NoteReads(env, request, recorder);
        if (ok && request.result)
            m_vm.ReadStringResult(env, result, *request.result);
        std::u16string writeError;
        // The secondary outputs take their files' places only after a transformation that
        // succeeded, before the main output.
        if (ok && !secondary.Commit(writeError)) {
            LXSLMessage message;
            message.m_type = LXSLMessage::kError;
            message.m_text = writeError;
            message.m_inStylesheet = false;
            messages.push_back(std::move(message));
            ok = false;
            writeError.clear();
        }
        if (ok && request.outputPath.IsSet() &&
            !m_vm.WriteFileResult(env, result, request.outputPath.Get(), writeError,
                                  worker ? nullptr : m_outputGroup)) {
            LXSLMessage message;
            message.m_type = LXSLMessage::kError;
            message.m_text = writeError.empty() ? u"Unable to write " + request.outputPath.Get() : writeError;
            message.m_inStylesheet = false;
            messages.push_back(std::move(message));
            ok = false;
        }
    }
    if (!request.input.IsText())
        m_vm.CloseSource(env, input);
    return ok;
}

void LTransformXSL_Saxon::NoteReads(JNIEnv* env, const LXSLRequest& request, jobject documentRecorder) {
    ReadLog& log = m_readLog;
    // A stylesheet text's modules are not kept with it.
    if (request.stylesheet.IsText()) {
        log.m_known = false;
    } else {
        const std::u16string key = qv::AbsolutePath(request.stylesheet.Value());
        const std::vector<LSaxonTemplatesCache::Module>* modules = m_vm.KeptModules(key);
        if (!modules)
            log.m_known = false;
        else
            for (const LSaxonTemplatesCache::Module& module : *modules)
                log.m_paths.push_back(module.m_path);
        log.m_paths.push_back(key);
    }
    if (!request.input.IsText())
        log.m_paths.push_back(qv::AbsolutePath(request.input.Value()));
    if (!documentRecorder || !m_vm.ReadRecordedPaths(env, documentRecorder, log.m_paths))
        log.m_known = false;
}

void LTransformXSL_Saxon::StartReadLog() {
    m_readLog = ReadLog();
    m_readLog.m_on = true;
}

bool LTransformXSL_Saxon::StopReadLog(std::vector<std::u16string>& paths) {
    const bool known = m_readLog.m_on && m_readLog.m_known;
    paths = std::move(m_readLog.m_paths);
    m_readLog = ReadLog();
    if (!known)
        paths.clear();
    return known;
}

std::u16string LTransformXSL_Saxon::GetIdentity() const {
    LJavaRuntime* runtime = m_vm.GetRuntime();
    if (!runtime || !runtime->GetVm())
        return {};
    std::lock_guard lock(m_identityMutex);
    if (m_identityVm == runtime->GetVm())
        return m_identity;
    // The runtime library and each entry of the class path, with its size, times and inode.
    std::string identity = "saxon\n";
    auto add = [&](const std::string& path) {
        struct stat st {};
        identity += path;
        if (stat(path.c_str(), &st) == 0)
            identity += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
                        std::to_string(st.st_ctim.tv_nsec) + " " + std::to_string(st.st_ino);
        identity += "\n";
    };
    add(qv::PathToNative(runtime->GetRuntimePath()));
    const std::string& option = runtime->GetClassPathOption();
    const std::size_t equals = option.find('=');
    for (std::size_t at = equals == std::string::npos ? option.size() : equals + 1; at < option.size();) {
        const std::size_t end = std::min(option.find(':', at), option.size());
        add(option.substr(at, end - at));
        at = end + 1;
    }
    m_identity = qv::NativeToPath(identity);
    m_identityVm = runtime->GetVm();
    return m_identity;
}
