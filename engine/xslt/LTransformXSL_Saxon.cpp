#include "engine/xslt/LTransformXSL_Saxon.h"

#include <algorithm>
#include <string>

#include <sys/stat.h>

#include "engine/java/LJavaRuntime.h"
#include "platform/AbsolutePath.h"
#include "platform/Utf.h"

namespace {

const std::u16string kEmpty;

LXSLMessage StylesheetError(std::u16string text) {
    LXSLMessage message;
    message.m_type = LXSLMessage::kError;
    message.m_text = std::move(text);
    message.m_inStylesheet = true;
    return message;
}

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

bool LTransformXSL_Saxon::Run(const Job& job, LXSLMessageList& messages) {
    std::u16string problem = GetProblem();
    if (!problem.empty()) {
        messages.push_back(StylesheetError(std::move(problem)));
        return false;
    }
    // Required arguments; missing ones fail without a message.
    if (job.stylesheet->empty())
        return false;
    if (job.inputRequired && !job.inputIsText && job.input->empty())
        return false;
    if (job.outputPath && job.outputPath->empty())
        return false;
    bool ok = false;
    const LJavaLimits limits = m_limits;
    m_vm.GetRuntime()->Run(
        [&](JNIEnv* env) {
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
            ok = Execute(env, job, messages);
        },
        limits);
    if (!ok && limits.Ended()) {
        // Whatever the ended work said on its way out, the reason is the limit.
        LXSLMessage message;
        message.m_type = LXSLMessage::kError;
        message.m_inStylesheet = false;
        message.m_text =
            limits.stop && limits.stop->IsRequested()
                ? std::u16string(u"The transformation was stopped.")
                : u"The time-out of " + qv::U16(std::to_string(m_timeoutMs)) + u" ms was reached.";
        messages.clear();
        messages.push_back(std::move(message));
    }
    return ok;
}

void LTransformXSL_Saxon::SetTimeout(std::int32_t milliseconds) {
    LJavaStop* stop = m_limits.stop;
    m_limits = LJavaLimits::WithTimeout(milliseconds, stop);
    m_timeoutMs = milliseconds > 0 ? milliseconds : 0;
}

bool LTransformXSL_Saxon::Execute(JNIEnv* env, const Job& job, LXSLMessageList& messages) {
    jobject transformer = nullptr;
    if (job.stylesheetIsText) {
        transformer = m_vm.CreateTextTransformer(env, *job.stylesheet, *job.stylesheetBase, messages);
    } else {
        bool sourceFailed = false;
        transformer = m_vm.CreateFileTransformer(env, *job.stylesheet, messages, sourceFailed);
        if (sourceFailed)
            messages.push_back(StylesheetError(u"Unable to create source from " + *job.stylesheet));
    }
    if (!transformer)
        return false;
    jobject input = nullptr;
    if (job.inputIsText) {
        input = m_vm.CreateStringSource(env, *job.input, *job.inputBase);
        if (!input)
            return false;
    } else {
        input = m_vm.CreateFileSource(env, *job.input);
        if (!input) {
            messages.push_back(StylesheetError(u"Unable to create source from " + *job.input));
            return false;
        }
    }
    jobject result =
        job.outputPath ? m_vm.CreateFileResult(env, *job.outputPath) : m_vm.CreateStringResult(env);
    bool ok = false;
    if (result) {
        messages.clear();
        jobject recorder = m_readLog.m_on ? m_vm.AttachDocumentRecorder(env, transformer) : nullptr;
        ok = m_vm.Transform(env, transformer, input, result, messages);
        if (m_readLog.m_on)
            NoteReads(env, job, recorder);
        if (ok && job.result)
            m_vm.ReadStringResult(env, result, *job.result);
        std::u16string writeError;
        if (ok && job.outputPath &&
            !m_vm.WriteFileResult(env, result, *job.outputPath, writeError, m_outputGroup)) {
            LXSLMessage message;
            message.m_type = LXSLMessage::kError;
            message.m_text = writeError.empty() ? u"Unable to write " + *job.outputPath : writeError;
            message.m_inStylesheet = false;
            messages.push_back(std::move(message));
            ok = false;
        }
    }
    if (!job.inputIsText)
        m_vm.CloseSource(env, input);
    return ok;
}

void LTransformXSL_Saxon::NoteReads(JNIEnv* env, const Job& job, jobject documentRecorder) {
    ReadLog& log = m_readLog;
    // A stylesheet text's modules are not kept with it.
    if (job.stylesheetIsText) {
        log.m_known = false;
    } else {
        const std::u16string key = qv::AbsolutePath(*job.stylesheet);
        const std::vector<LSaxonTemplatesCache::Module>* modules = m_vm.KeptModules(key);
        if (!modules)
            log.m_known = false;
        else
            for (const LSaxonTemplatesCache::Module& module : *modules)
                log.m_paths.push_back(module.m_path);
        log.m_paths.push_back(key);
    }
    if (!job.inputIsText)
        log.m_paths.push_back(qv::AbsolutePath(*job.input));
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
    return qv::NativeToPath(identity);
}

bool LTransformXSL_Saxon::TransformFile(const std::u16string& stylesheetPath, const std::u16string& inputPath,
                                        const std::u16string& outputPath, LXSLMessageList& messages) {
    Job job;
    job.stylesheet = &stylesheetPath;
    job.input = &inputPath;
    job.outputPath = &outputPath;
    job.inputRequired = false; // a missing input fails as a source that cannot be made
    return Run(job, messages);
}

bool LTransformXSL_Saxon::TransformFileToString(const std::u16string& stylesheetPath,
                                                const std::u16string& inputPath, std::u16string& result,
                                                LXSLMessageList& messages) {
    Job job;
    job.stylesheet = &stylesheetPath;
    job.input = &inputPath;
    job.result = &result;
    return Run(job, messages);
}

bool LTransformXSL_Saxon::TransformStringToString(const std::u16string& stylesheetPath,
                                                  const std::u16string& inputText, std::u16string& result,
                                                  LXSLMessageList& messages) {
    Job job;
    job.stylesheet = &stylesheetPath;
    job.inputIsText = true;
    job.input = &inputText;
    job.inputBase = &kEmpty;
    job.result = &result;
    return Run(job, messages);
}

bool LTransformXSL_Saxon::TransformFileWithStylesheetText(const std::u16string& stylesheetText,
                                                          const std::u16string& stylesheetBasePath,
                                                          const std::u16string& inputPath,
                                                          std::u16string& result, LXSLMessageList& messages) {
    Job job;
    job.stylesheetIsText = true;
    job.stylesheet = &stylesheetText;
    job.stylesheetBase = &stylesheetBasePath;
    job.input = &inputPath;
    job.result = &result;
    return Run(job, messages);
}

bool LTransformXSL_Saxon::TransformStringWithStylesheetText(const std::u16string& stylesheetText,
                                                            const std::u16string& stylesheetBasePath,
                                                            const std::u16string& inputText,
                                                            const std::u16string& inputBasePath,
                                                            std::u16string& result,
                                                            LXSLMessageList& messages) {
    Job job;
    job.stylesheetIsText = true;
    job.stylesheet = &stylesheetText;
    job.stylesheetBase = &stylesheetBasePath;
    job.inputIsText = true;
    job.input = &inputText;
    job.inputBase = &inputBasePath;
    job.result = &result;
    return Run(job, messages);
}

bool LTransformXSL_Saxon::TransformStringWithStylesheetTextToFile(const std::u16string& stylesheetText,
                                                                  const std::u16string& stylesheetBasePath,
                                                                  const std::u16string& inputText,
                                                                  const std::u16string& inputBasePath,
                                                                  const std::u16string& outputPath,
                                                                  LXSLMessageList& messages) {
    Job job;
    job.stylesheetIsText = true;
    job.stylesheet = &stylesheetText;
    job.stylesheetBase = &stylesheetBasePath;
    job.inputIsText = true;
    job.input = &inputText;
    job.inputBase = &inputBasePath;
    job.outputPath = &outputPath;
    return Run(job, messages);
}
