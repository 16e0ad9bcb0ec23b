#include "engine/xslt/LTransformXSL_Saxon.h"

#include <algorithm>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "engine/java/LJavaRuntime.h"
#include "engine/java/LJavaWorker.h"
#include "engine/util/RunLedger.h"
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

// Enters what one transformation reads to run: its stylesheet (a text stands for the file its
// base names, an editor's document) with every module, and its input.
void EnterSources(LRunLedger& ledger, const LXSLRequest& request,
                  const std::vector<std::u16string>& modules) {
    auto file = [](const LXSLSource& source) -> const std::u16string& {
        return source.IsText() ? source.Base() : source.Value();
    };
    ledger.Add(file(request.stylesheet), u"it is the transformation's stylesheet");
    for (const std::u16string& module : modules)
        ledger.Add(module, u"it is a module of the transformation's stylesheet");
    ledger.Add(file(request.input), u"it is the transformation's input");
}

// The rule of a transformation's outputs: the run's ledger, which its stylesheet, modules and
// input enter before anything is written, and every document it loaded before the question
// (asked on the thread that transforms, where the recorder's reference holds). A ledger of the
// call's own is only ever asked here: its sources enter at the first question (most calls
// write no file and never ask), each an entry that costs the real paths of its folders.
class OutputRules : public LXSLOutputCheck {
public:
    OutputRules(LRunLedger& ledger, LSaxonJavaVM& vm, jobject recorder, const LXSLRequest* pendingRequest,
                const std::vector<std::u16string>* pendingModules)
        : m_ledger(ledger), m_vm(vm), m_recorder(recorder), m_thread(std::this_thread::get_id()),
          m_pendingRequest(pendingRequest), m_pendingModules(pendingModules) {}

    std::u16string Refusal(JNIEnv* env, const std::u16string& path) const override {
        if (m_pendingRequest) {
            EnterSources(m_ledger, *m_pendingRequest, *m_pendingModules);
            m_pendingRequest = nullptr;
        }
        if (env)
            TakeReads(env);
        return m_ledger.Refusal(path);
    }

    void TakeReads(JNIEnv* env) const {
        if (!m_recorder || std::this_thread::get_id() != m_thread)
            return;
        std::vector<std::u16string> read;
        m_vm.ReadRecordedPaths(env, m_recorder, read, false);
        for (const std::u16string& path : read)
            m_ledger.Add(path, LRunLedger::kReadByTheRun);
    }

private:
    LRunLedger& m_ledger;
    LSaxonJavaVM& m_vm;
    jobject m_recorder;
    std::thread::id m_thread;
    mutable const LXSLRequest* m_pendingRequest;
    const std::vector<std::u16string>* m_pendingModules;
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
    return RunRequest(request, messages, m_limits, m_timeoutMs, nullptr, m_kept);
}

bool LTransformXSL_Saxon::RunRequest(const LXSLRequest& request, LXSLMessageList& messages,
                                     const LJavaLimits& limits, std::int32_t timeoutMs, LJavaWorker* worker,
                                     KeptTransformer& kept) {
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
        if (env->PushLocalFrame(24) != 0) {
            if (jthrowable pending = TakeJavaException(env))
                env->DeleteLocalRef(pending);
            return;
        }
        // Popped also when a C++ exception leaves Execute.
        struct FramePop {
            JNIEnv* env;
            ~FramePop() { env->PopLocalFrame(nullptr); }
        } pop{env};
        ok = Execute(env, request, messages, worker != nullptr, kept);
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
    ~Worker() override {
        if (m_kept.transformer)
            m_java.Run([this](JNIEnv* env) { m_kept.Drop(env); });
    }

    // Attached and guarded: its work heeds the time-out and the stop.
    bool Start() {
        bool guarded = false;
        m_java.Run([&](JNIEnv* env) { guarded = GuardJavaWorker(env, m_java); });
        return guarded;
    }
    bool Transform(const LXSLRequest& request, LXSLMessageList& messages) override {
        return m_owner.RunRequest(request, messages, m_limits, m_timeoutMs, &m_java, m_kept);
    }
    // On the worker's thread, where each call inside runs at once under its own limits.
    void RunGrouped(const std::function<void()>& work) override {
        if (!m_java.Run([&](JNIEnv*) { work(); }, LJavaLimits{.stop = m_limits.stop}))
            work();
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
    KeptTransformer m_kept;
};

std::unique_ptr<LXSLEngine> LTransformXSL_Saxon::NewWorker() {
    if (!GetProblem().empty())
        return nullptr;
    auto worker = std::make_unique<Worker>(*this, *m_vm.GetRuntime());
    if (!worker->Start())
        return nullptr;
    return worker;
}

LTransformXSL_Saxon::~LTransformXSL_Saxon() {
    if (m_kept.transformer)
        m_vm.GetRuntime()->Run([this](JNIEnv* env) { m_kept.Drop(env); });
}

void LTransformXSL_Saxon::KeptTransformer::Drop(JNIEnv* env) {
    if (templates)
        env->DeleteGlobalRef(templates);
    if (transformer)
        env->DeleteGlobalRef(transformer);
    templates = transformer = nullptr;
}

void LTransformXSL_Saxon::RunGrouped(const std::function<void()>& work) {
    LJavaRuntime* runtime = GetProblem().empty() ? m_vm.GetRuntime() : nullptr;
    if (!runtime || !runtime->Run([&](JNIEnv*) { work(); }))
        work();
}

void LTransformXSL_Saxon::SetTimeout(std::int32_t milliseconds) {
    LJavaStop* stop = m_limits.stop;
    m_limits = LJavaLimits::WithTimeout(milliseconds, stop);
    m_timeoutMs = milliseconds > 0 ? milliseconds : 0;
}

jobject LTransformXSL_Saxon::RequestTransformer(JNIEnv* env, const LXSLRequest& request,
                                                LXSLMessageList& messages,
                                                std::vector<std::u16string>& modules, KeptTransformer& kept) {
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
    // Only a call with an output text: a file output leaves its destination in the transformer.
    const bool keep = !request.outputPath.IsSet();
    if (keep && kept.transformer && env->IsSameObject(kept.templates, templates)) {
        env->DeleteLocalRef(templates);
        return env->NewLocalRef(kept.transformer);
    }
    if (keep)
        kept.Drop(env);
    jobject transformer = m_vm.NewTransformer(env, templates);
    if (transformer && keep) {
        kept.templates = env->NewGlobalRef(templates);
        kept.transformer = env->NewGlobalRef(transformer);
        if (!kept.templates || !kept.transformer)
            kept.Drop(env);
    }
    env->DeleteLocalRef(templates);
    return transformer;
}

bool LTransformXSL_Saxon::Execute(JNIEnv* env, const LXSLRequest& request, LXSLMessageList& messages,
                                  bool worker, KeptTransformer& kept) {
    // The run's ledger, or one of the call's own when the call is the whole run (a preview).
    LRunLedger own;
    LRunLedger* const given = request.ledger ? request.ledger : m_ledger;
    LRunLedger& ledger = given ? *given : own;
    // What the parser opens meanwhile (a DTD, an external entity, unparsed-text()) enters it.
    const LRunLedger::ReadScope reads(&ledger);
    std::vector<std::u16string> modules;
    jobject transformer = RequestTransformer(env, request, messages, modules, kept);
    if (!transformer)
        return false;
    // Whatever ends this call before it went well leaves no transformer to the next.
    struct KeepOnlyIfClean {
        JNIEnv* env;
        KeptTransformer& kept;
        const LXSLMessageList& messages;
        bool clean = false;
        ~KeepOnlyIfClean() {
            if (!clean || !messages.empty())
                kept.Drop(env);
        }
    } keepOnlyIfClean{env, kept, messages, request.outputPath.IsSet()};
    // Known once the stylesheet is compiled, before it runs: an output the run depends on is
    // refused with the file as it was.
    if (given)
        EnterSources(ledger, request, modules);
    // What the transformation loads (document(), doc()) enters the ledger when it is loaded.
    jobject recorder = m_vm.AttachDocumentRecorder(env, transformer);
    // Asked from the secondary outputs' native callbacks too, where a local reference of this
    // frame is not theirs.
    struct GlobalRef {
        JNIEnv* env;
        jobject ref;
        ~GlobalRef() {
            if (ref)
                env->DeleteGlobalRef(ref);
        }
    } recorderRef{env, recorder ? env->NewGlobalRef(recorder) : nullptr};
    const OutputRules rules(ledger, m_vm, recorderRef.ref, given ? nullptr : &request, &modules);
    // Removes what the transformation wrote beside its secondary outputs unless committed.
    LXSLSecondaryOutputs secondary(rules);
    auto refused = [&](std::u16string refusal) {
        LXSLMessage message;
        message.m_type = LXSLMessage::kError;
        message.m_text = std::move(refusal);
        message.m_inStylesheet = false;
        messages.push_back(std::move(message));
    };
    if (request.outputPath.IsSet())
        if (std::u16string refusal = rules.Refusal(nullptr, request.outputPath.Get()); !refusal.empty()) {
            refused(std::move(refusal));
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
        ok = m_vm.Transform(env, transformer, input, result, messages, &secondary);
        if (logReads)
            NoteReads(env, request, recorder);
        if (ok && request.result)
            m_vm.ReadStringResult(env, result, *request.result);
        // Every output once more, with what the transformation loaded meanwhile (an included
        // schema that a documentation stylesheet reads, a DTD of a document it loaded).
        if (ok) {
            std::u16string refusal = secondary.RefusalOfAny(env);
            if (refusal.empty() && request.outputPath.IsSet())
                refusal = rules.Refusal(env, request.outputPath.Get());
            if (!refusal.empty()) {
                secondary.Discard();
                refused(std::move(refusal));
                ok = false;
            }
        }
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
    keepOnlyIfClean.clean = ok;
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
