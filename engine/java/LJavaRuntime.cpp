#include "engine/java/LJavaRuntime.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

#include <dirent.h>
#include <dlfcn.h>
#include <glob.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "engine/java/JarManifest.h"
#include "engine/java/LJavaClassArchive.h"
#include "engine/java/LJavaLimitsScope.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

using CreateJavaVmFn = jint(JNICALL*)(JavaVM**, void**, void*);

constexpr std::size_t kMaxVmOutput = 1 << 20;
std::mutex g_vmOutputMutex;
std::string g_vmOutput;

// The VM's own printing (its warnings, -Xcheck:jni findings) is kept, not written to stderr:
// the engine never prints.
jint JNICALL VmPrintHook(FILE*, const char* format, va_list args) {
    // Called from inside the VM: nothing may be thrown from here.
    try {
        va_list copy;
        va_copy(copy, args);
        char small[512];
        int n = std::vsnprintf(small, sizeof small, format, copy);
        va_end(copy);
        if (n < 0)
            return n;
        std::string text;
        if (static_cast<std::size_t>(n) < sizeof small) {
            text.assign(small, static_cast<std::size_t>(n));
        } else {
            text.resize(static_cast<std::size_t>(n) + 1);
            std::vsnprintf(text.data(), text.size(), format, args);
            text.resize(static_cast<std::size_t>(n));
        }
        std::lock_guard lock(g_vmOutputMutex);
        if (g_vmOutput.size() < kMaxVmOutput)
            g_vmOutput += text;
        return n;
    } catch (...) {
        return 0;
    }
}

// The JNI result of a failed creation, and the last line the VM printed (it names the cause,
// as "Could not reserve enough space for object heap").
std::u16string DescribeVmFailure(jint result, const std::string& output) {
    const char* name = "error";
    switch (result) {
    case JNI_EDETACHED:
        name = "thread detached";
        break;
    case JNI_EVERSION:
        name = "JNI version not supported";
        break;
    case JNI_ENOMEM:
        name = "not enough memory";
        break;
    case JNI_EEXIST:
        name = "a VM already exists";
        break;
    case JNI_EINVAL:
        name = "invalid arguments";
        break;
    default:
        break;
    }
    std::string text = "JNI_CreateJavaVM returned " + std::to_string(result) + " (" + name + ")";
    std::size_t end = output.find_last_not_of(" \t\r\n");
    if (end != std::string::npos) {
        const std::size_t start = output.rfind('\n', end);
        text += ": " + output.substr(start == std::string::npos ? 0 : start + 1,
                                     end - (start == std::string::npos ? 0 : start + 1) + 1);
    }
    return qv::Utf8ToUtf16(text);
}

// The VM takes the encoding of file names from the locale environment when it starts. File names
// here are UTF-8: under a locale that is not (LANG unset, LC_ALL=C), the VM is started with
// LC_ALL=C.UTF-8 and the environment is put back afterwards.
class Utf8LocaleForVm {
public:
    Utf8LocaleForVm() {
        locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        const bool utf8 = locale && std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
        if (locale)
            freelocale(locale);
        if (utf8)
            return;
        const char* old = std::getenv("LC_ALL");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        m_changed = setenv("LC_ALL", "C.UTF-8", 1) == 0;
    }
    ~Utf8LocaleForVm() {
        if (!m_changed)
            return;
        if (m_hadOld)
            setenv("LC_ALL", m_old.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    Utf8LocaleForVm(const Utf8LocaleForVm&) = delete;
    Utf8LocaleForVm& operator=(const Utf8LocaleForVm&) = delete;

private:
    bool m_changed = false;
    bool m_hadOld = false;
    std::string m_old;
};

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string FindJvmLibrary8(const std::string& libraryOrHome) {
    if (libraryOrHome.empty())
        return {};
    if (IsFile(libraryOrHome))
        return libraryOrHome;
    if (!IsFolder(libraryOrHome))
        return {};
    std::string home = libraryOrHome;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    for (const char* relative :
         {"/lib/server/libjvm.so", "/jre/lib/server/libjvm.so", "/lib/amd64/server/libjvm.so",
          "/jre/lib/amd64/server/libjvm.so", "/lib/client/libjvm.so", "/jre/lib/amd64/client/libjvm.so"}) {
        std::string candidate = home + relative;
        if (IsFile(candidate))
            return candidate;
    }
    return {};
}

// The JAVA_VERSION of the release file in the runtime's home (a few folders above libjvm.so).
std::string ReadRuntimeVersion(const std::string& library) {
    std::string folder = ParentOf(library);
    for (int up = 0; up < 5 && folder.size() > 1; ++up) {
        folder = ParentOf(folder);
        std::ifstream release(folder + "/release");
        if (!release)
            continue;
        std::string line;
        while (std::getline(release, line)) {
            if (line.rfind("JAVA_VERSION=", 0) != 0)
                continue;
            std::string value = line.substr(13);
            value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
            while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
                value.pop_back();
            return value;
        }
        return {};
    }
    return {};
}

std::vector<long> VersionNumbers(std::u16string_view version) {
    std::vector<long> numbers;
    std::size_t start = 0;
    while (start <= version.size()) {
        std::size_t dot = version.find(u'.', start);
        if (dot == std::u16string_view::npos)
            dot = version.size();
        std::u16string_view piece = version.substr(start, dot - start);
        if (!piece.empty() && piece[0] >= u'0' && piece[0] <= u'9') {
            long value = 0;
            for (char16_t c : piece) {
                if (c < u'0' || c > u'9')
                    break;
                value = std::min(value * 10 + (c - u'0'), 1000000L);
            }
            numbers.push_back(value);
        }
        start = dot + 1;
    }
    return numbers;
}

std::string FindJavaOnPath(const std::string& pathVariable) {
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        std::size_t colon = pathVariable.find(':', start);
        if (colon == std::string::npos)
            colon = pathVariable.size();
        std::string folder = pathVariable.substr(start, colon - start);
        start = colon + 1;
        if (folder.empty() || folder[0] != '/')
            continue; // a relative PATH entry would depend on the current folder
        std::string java = folder + "/java";
        if (access(java.c_str(), X_OK) != 0)
            continue;
        char resolved[4096];
        if (!realpath(java.c_str(), resolved))
            continue;
        // <home>/bin/java
        std::string home = ParentOf(ParentOf(resolved));
        std::string library = FindJvmLibrary8(home);
        if (!library.empty())
            return library;
    }
    return {};
}

std::string FindNewestRuntime(const std::string& root) {
    DIR* dir = opendir(root.c_str());
    if (!dir)
        return {};
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    std::string best;
    std::vector<long> bestVersion;
    for (const auto& name : names) {
        std::string library = FindJvmLibrary8(root + "/" + name);
        if (library.empty())
            continue;
        std::vector<long> version = VersionNumbers(qv::Utf8ToUtf16(ReadRuntimeVersion(library)));
        if (best.empty() || version > bestVersion) {
            best = library;
            bestVersion = version;
        }
    }
    return best;
}

} // namespace

LJavaSearchPlaces LJavaSearchPlaces::FromEnvironment() {
    LJavaSearchPlaces places;
    if (const char* home = std::getenv("JAVA_HOME"))
        places.javaHome = home;
    if (const char* path = std::getenv("PATH"))
        places.path = path;
    return places;
}

std::u16string FindJvmLibrary(std::u16string_view libraryOrHome) {
    return qv::NativeToPath(FindJvmLibrary8(qv::PathToNative(libraryOrHome)));
}

std::u16string LocateJavaRuntime(const LJavaSearchPlaces& places, std::u16string& version) {
    version.clear();
    std::string library = FindJvmLibrary8(places.javaHome);
    if (library.empty())
        library = FindJvmLibrary8(places.defaultJava);
    if (library.empty())
        library = FindJavaOnPath(places.path);
    if (library.empty())
        library = FindNewestRuntime(places.jvmRoot);
    if (library.empty())
        return {};
    version = qv::Utf8ToUtf16(ReadRuntimeVersion(library));
    return qv::NativeToPath(library);
}

std::u16string LocateJavaRuntime(std::u16string& version) {
    return LocateJavaRuntime(LJavaSearchPlaces::FromEnvironment(), version);
}

bool IsJavaVersionTooOld(std::u16string_view version) {
    std::vector<long> numbers = VersionNumbers(version);
    return numbers.size() >= 2 && numbers[0] == 1 && numbers[1] <= 4;
}

namespace {

// Each jar followed by the jars its manifest names, depth first and each once, as the VM's class
// loader opens them: so the class-data archive, which takes classes only from the class path the
// VM was given, also keeps theirs (Saxon's XML parser among them). Only jars that are there: the
// archive refuses folders and the loader skips what is missing.
std::vector<std::string> WithManifestJars(const std::vector<std::string>& entries) {
    constexpr int kMaxDepth = 8;
    constexpr std::size_t kMaxAdded = 256;
    std::vector<std::string> out;
    std::set<std::string> added;
    auto visit = [&](auto& self, const std::string& jar, int depth) -> void {
        for (std::string& named : JarManifestClassPath(jar)) {
            if (added.size() >= kMaxAdded)
                return;
            if (!IsFile(named) || std::find(out.begin(), out.end(), named) != out.end())
                continue;
            added.insert(named);
            out.push_back(named);
            if (depth < kMaxDepth)
                self(self, out.back(), depth + 1);
        }
    };
    for (const std::string& entry : entries) {
        // Named by a manifest before: the loader took it there and skips it here.
        if (added.count(entry))
            continue;
        out.push_back(entry);
        visit(visit, entry, 1);
    }
    return out;
}

} // namespace

std::vector<std::string> ExpandJavaClassPath(std::u16string_view classPath) {
    std::vector<std::string> entries;
    std::string text = qv::PathToNative(classPath);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::replace(text.begin(), text.end(), ';', ':');
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t colon = text.find(':', start);
        if (colon == std::string::npos)
            colon = text.size();
        std::string entry = text.substr(start, colon - start);
        start = colon + 1;
        if (entry.empty())
            continue;
        if (entry.find_first_of("*?[") == std::string::npos) {
            entries.push_back(entry);
            continue;
        }
        // "folder/*" means the folder's jar files, as the java launcher reads it.
        const bool jarsOnly =
            entry == "*" || (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, "/*") == 0);
        glob_t found{};
        if (glob(entry.c_str(), 0, nullptr, &found) == 0) {
            for (std::size_t i = 0; i < found.gl_pathc; ++i) {
                std::string path = found.gl_pathv[i];
                if (!jarsOnly)
                    entries.push_back(path);
                else if (IsFile(path) && path.size() > 4 &&
                         (path.compare(path.size() - 4, 4, ".jar") == 0 ||
                          path.compare(path.size() - 4, 4, ".JAR") == 0))
                    entries.push_back(path);
            }
        }
        globfree(&found);
    }
    return WithManifestJars(entries);
}

std::u16string MakeJavaClassPath(std::u16string_view saxonClassPath, std::u16string_view programFolder) {
    std::u16string classPath(saxonClassPath.empty() ? kDefaultSaxonJar : saxonClassPath);
    if (!programFolder.empty()) {
        classPath += u':';
        classPath += programFolder;
        if (programFolder.back() != u'/')
            classPath += u'/';
        classPath += kQuorvinJavaJar;
    }
    return classPath;
}

std::string JavaCrashReportFolder() {
    return qv::XdgStateHome() + "/" + qv::PathToNative(qv::kProductFolderName) + "/java";
}

std::vector<std::string> JavaCrashReportOptions() {
    // The folder is made once per place, not for every VM a batch starts.
    static std::mutex mutex;
    static std::string made;
    const std::string reports = JavaCrashReportFolder();
    std::lock_guard lock(mutex);
    if (made != reports) {
        // A crash report goes to the working folder when its own place cannot be opened: without a
        // folder of ours it goes to standard error.
        if (!qv::CreatePrivateFolders(reports))
            return {"-XX:+ErrorFileToStderr"};
        made = reports;
    }
    return {"-XX:ErrorFile=" + reports + "/hs_err_pid%p.log",
            "-XX:ReplayDataFile=" + reports + "/replay_pid%p.log"};
}

std::string GetJavaVmOutput() {
    std::lock_guard lock(g_vmOutputMutex);
    return g_vmOutput;
}

LJavaRuntime::LJavaRuntime() = default;

LJavaRuntime::~LJavaRuntime() {
    Shutdown();
}

bool LJavaRuntime::Resolve(std::u16string_view explicitPath, bool& explicitUsed, bool& tooOld,
                           const LJavaSearchPlaces& places) {
    tooOld = false;
    if (!explicitPath.empty()) {
        std::u16string library = FindJvmLibrary(explicitPath);
        if (!library.empty() && Load(library)) {
            m_runtimePath = library;
            explicitUsed = true;
            return true;
        }
    }
    std::u16string version;
    m_runtimePath = LocateJavaRuntime(places, version);
    if (!version.empty())
        tooOld = IsJavaVersionTooOld(version);
    return !m_runtimePath.empty() && !tooOld && Load(m_runtimePath);
}

bool LJavaRuntime::Load(std::u16string_view libraryPath) {
    if (libraryPath.empty())
        return false;
    const std::string path = qv::PathToNative(libraryPath);
    if (m_module) {
        // One JVM library per process; loading the same one again is harmless.
        void* again = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        return again == m_module;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return false;
    if (!dlsym(module, "JNI_CreateJavaVM")) {
        // Not a Java VM: nothing of it ran, so it may go again.
        dlclose(module);
        return false;
    }
    m_module = module; // never unloaded: a JVM cannot be unloaded from a running process
    m_libraryPath = path;
    // The library's own static objects (its collectors' timers among them) are destroyed at exit
    // in the reverse order of their making, and they were made just now: a VM still running when
    // they go crashes at its next collection. Ending the VM from a handler made after them runs
    // before they go.
    if (this == &GetJavaRuntime())
        std::atexit([] { GetJavaRuntime().Shutdown(); });
    return true;
}

bool LJavaRuntime::CreateVm(std::u16string_view classPath, bool shortRun) {
    m_vmError.clear();
    if (!m_module) {
        m_vmError = u"no Java runtime library is loaded";
        return false;
    }
    if (m_vmCreatedOnce) {
        m_vmError = u"a Java VM was already created in this process";
        return false;
    }
    auto create = reinterpret_cast<CreateJavaVmFn>(dlsym(m_module, "JNI_CreateJavaVM"));
    if (!create) {
        m_vmError = u"the library has no JNI_CreateJavaVM";
        return false;
    }

    const std::vector<std::string> entries = ExpandJavaClassPath(classPath);
    std::string joined;
    for (const auto& entry : entries) {
        if (!joined.empty())
            joined += ':';
        joined += entry;
    }
    m_classPathOption = "-Djava.class.path=" + joined;
    std::vector<std::string> texts = {m_classPathOption, "-Xrs"};
    if (shortRun) {
        texts.emplace_back("-XX:TieredStopAtLevel=1");
        // Compiled after half the calls: a short run spends much of its time in the interpreter
        // before the usual counts are reached (a lower factor costs runs on every core more in
        // compilations than it saves).
        texts.emplace_back("-XX:CompileThresholdScaling=0.5");
        // The heap in huge pages where the system lends them: a short run touches most of its
        // young heap once, and each small page's first touch costs a fault.
        texts.emplace_back("-XX:+UseTransparentHugePages");
        // The throughput collector: the default one's concurrent threads, write barriers and
        // growing heap (every fresh page zeroed by the system) cost a run of many documents a fifth to
        // a third of its time, on one worker and on all.
        texts.emplace_back("-XX:+UseParallelGC");
    }
    // The JNI checker on demand (QV_JAVA_CHECK_JNI=1), for test runs.
    if (const char* check = std::getenv("QV_JAVA_CHECK_JNI"); check && *check && std::strcmp(check, "0") != 0)
        texts.emplace_back("-Xcheck:jni");
    for (std::string& option : JavaCrashReportOptions())
        texts.push_back(std::move(option));
    LJavaClassArchivePlan archive = PlanJavaClassArchive(JavaClassArchiveFolder(), m_libraryPath,
                                                         ReadRuntimeVersion(m_libraryPath), entries);
    texts.insert(texts.end(), archive.options.begin(), archive.options.end());

    if (!m_thread)
        m_thread = std::make_unique<LJavaThread>();
    jint result = JNI_ERR;
    m_vmCreatedOnce = true; // HotSpot cannot create a second VM in a process, even after destroying one
    m_thread->Run([&] {
        JavaVM* vm = nullptr;
        JNIEnv* env = nullptr;
        jint firstResult = JNI_OK;
        for (bool withArchive : {true, false}) {
            if (!withArchive) {
                // The archive must never cost the VM: a start it refused is tried once without.
                if (archive.options.empty())
                    break;
                texts.resize(texts.size() - archive.options.size());
                FinishJavaClassArchive(archive);
                archive = {};
            }
            std::vector<JavaVMOption> options;
            for (auto& text : texts)
                options.push_back({text.data(), nullptr});
            options.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&VmPrintHook)});
            JavaVMInitArgs args{};
            args.version = JNI_VERSION_1_6;
            args.nOptions = static_cast<jint>(options.size());
            args.options = options.data();
            args.ignoreUnrecognized = JNI_TRUE;
            Utf8LocaleForVm utf8;
            result = create(&vm, reinterpret_cast<void**>(&env), &args);
            if (result == JNI_OK)
                break;
            if (withArchive)
                firstResult = result;
            else
                result = firstResult; // the first refusal names the cause
        }
        if (result != JNI_OK)
            return;
        m_vm = vm;
        m_env = env;
        jclass local = env->FindClass("java/lang/Class");
        if (local) {
            m_classClass = static_cast<jclass>(env->NewGlobalRef(local));
            env->DeleteLocalRef(local);
        }
        if (jthrowable pending = TakeJavaException(env))
            env->DeleteLocalRef(pending);
    });
    m_classArchive = archive;
    if (result != JNI_OK)
        m_vmError = DescribeVmFailure(result, GetJavaVmOutput());
    return result == JNI_OK;
}

std::u16string LJavaRuntime::GetError() const {
    // Loaded but refused to start: the VM's own words name the cause (an option it rejects).
    if (m_module && !m_vm && !m_vmError.empty())
        return u"The Java virtual machine could not be created: " + m_vmError;
    if (m_runtimePath.empty())
        return u"Unable to resolve path to JAVA environment. Please install JAVA 64-bit.";
    if (!m_module)
        return u"Unable to load JAVA from " + m_runtimePath;
    return {};
}

bool LJavaRuntime::Run(const std::function<void(JNIEnv*)>& work) {
    if (!m_vm || !m_env || !m_thread)
        return false;
    JNIEnv* env = m_env;
    return m_thread->Run([&] { work(env); });
}

LJavaLimitsScope::LJavaLimitsScope(LJavaRuntime& runtime, LJavaRuntime::StopSlot& slot,
                                   const LJavaLimits& limits)
    : m_runtime(runtime), m_slot(slot) {
    LJavaRuntime::StopBlock& block = slot.block;
    m_deadline = block.deadline.load();
    std::lock_guard lock(runtime.m_stopMutex);
    m_stop = slot.current;
    m_word = block.stop.load();
    if (limits.stop) {
        slot.current = limits.stop;
        ++limits.stop->m_users;
        limits.stop->m_runtime.store(&runtime);
        block.stop.store(limits.stop->IsRequested() ? 1 : 0);
    }
    if (limits.hasDeadline) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            limits.deadline - std::chrono::steady_clock::now());
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::int64_t at = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec +
                          std::max<std::int64_t>(left.count(), 1);
        block.deadline.store(at == 0 ? 1 : at);
    }
    m_limits = limits;
}

LJavaLimitsScope::~LJavaLimitsScope() {
    LJavaRuntime::StopBlock& block = m_slot.block;
    std::lock_guard lock(m_runtime.m_stopMutex);
    if (m_limits.stop && --m_limits.stop->m_users == 0)
        m_limits.stop->m_runtime.store(nullptr);
    m_slot.current = m_stop;
    block.stop.store(m_stop && m_stop->IsRequested() ? 1 : m_word);
    block.deadline.store(m_deadline);
}

bool LJavaRuntime::Run(const std::function<void(JNIEnv*)>& work, const LJavaLimits& limits) {
    if (!m_vm || !m_env || !m_thread)
        return false;
    JNIEnv* env = m_env;
    return m_thread->Run([&] {
        LJavaLimitsScope scope(*this, m_stopSlot, limits);
        work(env);
    });
}

bool LJavaRuntime::IsRunningWith(const LJavaStop& stop) const {
    std::lock_guard lock(m_stopMutex);
    if (m_stopSlot.current == &stop)
        return true;
    return std::any_of(m_workerSlots.begin(), m_workerSlots.end(),
                       [&](const StopSlot* slot) { return slot->current == &stop; });
}

std::size_t LJavaRuntime::CountWorkersUnderAStop() const {
    std::lock_guard lock(m_stopMutex);
    return static_cast<std::size_t>(
        std::count_if(m_workerSlots.begin(), m_workerSlots.end(),
                      [](const StopSlot* slot) { return slot->current != nullptr; }));
}

void LJavaRuntime::RaiseStop(LJavaStop* stop) {
    std::lock_guard lock(m_stopMutex);
    if (m_stopSlot.current == stop)
        m_stopSlot.block.stop.store(1);
    for (StopSlot* slot : m_workerSlots)
        if (slot->current == stop)
            slot->block.stop.store(1);
}

void LJavaRuntime::AddWorkerSlot(StopSlot* slot) {
    std::lock_guard lock(m_stopMutex);
    m_workerSlots.push_back(slot);
}

void LJavaRuntime::RemoveWorkerSlot(StopSlot* slot) {
    std::lock_guard lock(m_stopMutex);
    m_workerSlots.erase(std::remove(m_workerSlots.begin(), m_workerSlots.end(), slot), m_workerSlots.end());
}

jobject LJavaRuntime::NewStopBlockBuffer(JNIEnv* env) {
    return StopBlockBuffer(env, m_stopSlot.block);
}

jobject LJavaRuntime::StopBlockBuffer(JNIEnv* env, StopBlock& block) {
    jobject buffer = env->NewDirectByteBuffer(&block, static_cast<jlong>(sizeof block));
    if (jthrowable pending = TakeJavaException(env)) {
        env->DeleteLocalRef(pending);
        return nullptr;
    }
    return buffer;
}

void LJavaStop::Request() {
    // Sequentially consistent with the work's start, which sets the runtime and then reads the
    // request: one of the two sees the other.
    m_requested.store(true);
    if (LJavaRuntime* runtime = m_runtime.load())
        runtime->RaiseStop(this);
}

LJavaLimits LJavaLimits::WithTimeout(std::int32_t timeoutMs, LJavaStop* stop) {
    LJavaLimits limits;
    limits.stop = stop;
    if (timeoutMs > 0) {
        limits.hasDeadline = true;
        limits.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    return limits;
}

void LJavaRuntime::Shutdown() {
    if (m_vm && m_thread) {
        m_thread->Run([this] {
            if (m_classClass)
                m_env->DeleteGlobalRef(m_classClass);
            m_classClass = nullptr;
            m_vm->DestroyJavaVM();
        });
    }
    m_vm = nullptr;
    m_env = nullptr;
    if (m_thread)
        m_thread->Stop();
    FinishJavaClassArchive(m_classArchive);
    m_classArchive = {};
}

LJavaRuntime& GetJavaRuntime() {
    static LJavaRuntime runtime;
    return runtime;
}

bool ResolveJavaRuntime(std::u16string_view explicitPath, bool& explicitUsed, bool& tooOld) {
    return GetJavaRuntime().Resolve(explicitPath, explicitUsed, tooOld, LJavaSearchPlaces::FromEnvironment());
}

bool LoadJavaRuntime(std::u16string_view libraryPath) {
    return GetJavaRuntime().Load(libraryPath);
}

bool CreateJavaVm(std::u16string_view classPath, bool shortRun) {
    return GetJavaRuntime().CreateVm(classPath, shortRun);
}

JNIEnv* GetJniEnv() {
    return GetJavaRuntime().GetEnv();
}

std::u16string GetJavaRuntimeError() {
    return GetJavaRuntime().GetError();
}

jthrowable TakeJavaException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck())
        return nullptr;
    jthrowable pending = env->ExceptionOccurred();
    env->ExceptionClear();
    return pending;
}

jstring NewJavaString(JNIEnv* env, std::u16string_view text) {
    if (!env)
        return nullptr;
    static_assert(sizeof(jchar) == sizeof(char16_t));
    jstring string =
        env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
    if (jthrowable pending = TakeJavaException(env)) {
        env->DeleteLocalRef(pending);
        return nullptr;
    }
    return string;
}

void JavaStringToCString(JNIEnv* env, jstring string, std::u16string& text) {
    if (!env || !string)
        return;
    const jsize length = env->GetStringLength(string);
    text.resize(static_cast<std::size_t>(length));
    if (length > 0)
        env->GetStringRegion(string, 0, length, reinterpret_cast<jchar*>(text.data()));
    if (jthrowable pending = TakeJavaException(env)) {
        env->DeleteLocalRef(pending);
        text.clear();
    }
}

void AppendJavaExceptionMessage(JNIEnv* env, jthrowable throwable, std::u16string& text) {
    if (!env || !throwable || !GetJavaRuntime().GetClassClass())
        return;
    jclass cls = env->GetObjectClass(throwable);
    jmethodID getMessage = cls ? env->GetMethodID(cls, "getMessage", "()Ljava/lang/String;") : nullptr;
    jstring message = nullptr;
    if (jthrowable pending = TakeJavaException(env))
        env->DeleteLocalRef(pending);
    else if (getMessage)
        message = static_cast<jstring>(env->CallObjectMethod(throwable, getMessage));
    if (jthrowable pending = TakeJavaException(env)) {
        env->DeleteLocalRef(pending);
        message = nullptr;
    }
    std::u16string part;
    JavaStringToCString(env, message, part);
    if (!part.empty()) {
        if (!text.empty())
            text += u'\n';
        text += part;
    }
    if (message)
        env->DeleteLocalRef(message);
    if (cls)
        env->DeleteLocalRef(cls);
}
