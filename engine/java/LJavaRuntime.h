// The process's Java VM: finding libjvm.so, loading it (dlopen, never unloaded), creating the
// one VM with its class path, and the string and exception helpers of the Java engines. Every
// JNI call runs on the runtime's own Java thread (see Run).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <jni.h>

#include "engine/java/LJavaClassArchive.h"
#include "engine/java/LJavaStop.h"
#include "engine/java/LJavaThread.h"

// The Saxon-HE jar of Debian's libsaxonhe-java: the default first entry of the class path.
inline constexpr std::u16string_view kDefaultSaxonJar = u"/usr/share/java/Saxon-HE.jar";
// The jar of the program's own Java classes, in the program folder.
inline constexpr std::u16string_view kQuorvinJavaJar = u"quorvin-java.jar";

// Where a Java runtime is looked for after the JavaRuntimePath setting, in this order.
struct LJavaSearchPlaces {
    std::string javaHome; // $JAVA_HOME
    std::string defaultJava = "/usr/lib/jvm/default-java";
    std::string path;                     // $PATH, searched for "java"
    std::string jvmRoot = "/usr/lib/jvm"; // its newest runtime
    static LJavaSearchPlaces FromEnvironment();
};

class LJavaRuntime {
public:
    LJavaRuntime();
    ~LJavaRuntime();
    LJavaRuntime(const LJavaRuntime&) = delete;
    LJavaRuntime& operator=(const LJavaRuntime&) = delete;

    // explicitPath: the JavaRuntimePath setting (libjvm.so or a Java home), empty for none.
    // explicitUsed is only ever set; tooOld tells that the runtime found was 1.4 or older.
    bool Resolve(std::u16string_view explicitPath, bool& explicitUsed, bool& tooOld,
                 const LJavaSearchPlaces& places);
    bool Load(std::u16string_view libraryPath);
    // The class path as the settings give it (':' or ';' separated, '\' taken as '/',
    // wildcards expanded). A VM exists at most once per process: a second call fails.
    // shortRun: the process does its work and ends (a command-line run): hot code is compiled by
    // the quick compiler only, whose work pays off within such a run; a long-running program
    // leaves it false, so that its code also gets the optimising compiler.
    bool CreateVm(std::u16string_view classPath, bool shortRun = false);
    // Why Java cannot run: no runtime found, the library not loaded, or the VM refused to start
    // (with its reason); empty otherwise.
    std::u16string GetError() const;
    // Why the last CreateVm failed (the JNI result and the VM's last words); empty after success.
    const std::u16string& GetVmError() const { return m_vmError; }

    // Runs work on the Java thread with its environment. False (work not run) without a VM.
    bool Run(const std::function<void(JNIEnv*)>& work);
    // The same, ended early at its next step on the Java side by the stop or at the deadline
    // (see LJavaStop); work run inside it without limits of its own keeps these.
    bool Run(const std::function<void(JNIEnv*)>& work, const LJavaLimits& limits);
    // Whether the Java thread or a worker (LJavaWorker) runs work under this stop now.
    bool IsRunningWith(const LJavaStop& stop) const;
    // How many workers (LJavaWorker) run work under a stop now, whichever stop it is.
    std::size_t CountWorkersUnderAStop() const;

    // The native memory the Java side reads the stop word (int at 0) and the deadline (int64 at
    // 8, CLOCK_MONOTONIC nanoseconds, 0 for none) from, as a direct buffer (a local reference).
    jobject NewStopBlockBuffer(JNIEnv* env);
    // Set once the Java side's guard was given that buffer (on the Java thread).
    bool IsGuardInstalled() const { return m_guardInstalled; }
    void SetGuardInstalled() { m_guardInstalled = true; }

    const std::u16string& GetRuntimePath() const { return m_runtimePath; }
    bool IsLoaded() const { return m_module != nullptr; }
    JavaVM* GetVm() const { return m_vm; }
    // The environment of the Java thread; only to be used inside Run.
    JNIEnv* GetEnv() const { return m_env; }
    // Global reference to java/lang/Class: the sign that Java is usable.
    jclass GetClassClass() const { return m_classClass; }
    // The class path option the VM was created with.
    const std::string& GetClassPathOption() const { return m_classPathOption; }

    // Destroys the VM (on the Java thread) and ends the thread; the library stays loaded.
    void Shutdown();

    // What one thread's work is ended by: the stop word and the deadline the Java side reads,
    // and the stop of the work it runs now.
    struct alignas(8) StopBlock {
        std::atomic<std::int32_t> stop{0};
        std::int32_t unused = 0;
        std::atomic<std::int64_t> deadline{0};
    };
    struct StopSlot {
        StopBlock block;
        LJavaStop* current = nullptr;
    };
    // A stop block as a direct buffer (a local reference); null when the VM refused it.
    static jobject StopBlockBuffer(JNIEnv* env, StopBlock& block);

private:
    friend class LJavaStop;
    friend class LJavaLimitsScope;
    friend class LJavaWorker;
    void RaiseStop(LJavaStop* stop);
    // A worker's slot, raised by stops like the Java thread's while it is added.
    void AddWorkerSlot(StopSlot* slot);
    void RemoveWorkerSlot(StopSlot* slot);

    StopSlot m_stopSlot; // the Java thread's
    std::vector<StopSlot*> m_workerSlots;
    mutable std::mutex m_stopMutex;
    bool m_guardInstalled = false;

    std::u16string m_runtimePath;
    std::string m_libraryPath; // the library loaded
    void* m_module = nullptr;
    JavaVM* m_vm = nullptr;
    JNIEnv* m_env = nullptr;
    jclass m_classClass = nullptr;
    std::string m_classPathOption;
    std::u16string m_vmError;
    bool m_vmCreatedOnce = false;
    LJavaClassArchivePlan m_classArchive; // the class-data archive of this VM
    std::unique_ptr<LJavaThread> m_thread;
};

// The process-wide runtime and the operations on it.
LJavaRuntime& GetJavaRuntime();
// Finds libjvm.so in the search places; version gets the runtime's version text from its
// release file. Both empty when nothing was found.
std::u16string LocateJavaRuntime(std::u16string& version);
std::u16string LocateJavaRuntime(const LJavaSearchPlaces& places, std::u16string& version);
bool ResolveJavaRuntime(std::u16string_view explicitPath, bool& explicitUsed, bool& tooOld);
bool LoadJavaRuntime(std::u16string_view libraryPath);
bool CreateJavaVm(std::u16string_view classPath, bool shortRun = false);
JNIEnv* GetJniEnv();
std::u16string GetJavaRuntimeError();

// libjvm.so of a path that names the library itself or a Java home; empty when none is there.
std::u16string FindJvmLibrary(std::u16string_view libraryOrHome);
// Versions 1.0 to 1.4 are too old; a single number never is.
bool IsJavaVersionTooOld(std::u16string_view version);
// The entries of a class path: split at ':' and ';', '\' turned into '/', entries with
// wildcards expanded (a folder's "*" means its jar files), sorted, empty entries dropped; each
// jar followed by the jars its manifest's Class-Path names that are there, where the VM's class
// loader takes them (JarManifest.h).
std::vector<std::string> ExpandJavaClassPath(std::u16string_view classPath);
// The class path the programs start the VM with: the Saxon class path (the Debian jar when
// empty), then the program folder's own jar.
std::u16string MakeJavaClassPath(std::u16string_view saxonClassPath, std::u16string_view programFolder);
// What the VM printed (warnings of -Xcheck:jni among them) since it was created.
std::string GetJavaVmOutput();
// Where the VM writes its crash report (hs_err_pid<N>.log) and its compiler's replay file, never
// the process's working folder (a user's documents): $XDG_STATE_HOME/Ostrelin/java.
std::string JavaCrashReportFolder();
// The VM options that send the crash report and the replay file there (the folder made once), or
// the report to standard error when the folder cannot be made.
std::vector<std::string> JavaCrashReportOptions();

// Java strings, read and made as UTF-16, so characters above U+FFFF survive.
jstring NewJavaString(JNIEnv* env, std::u16string_view text);
void JavaStringToCString(JNIEnv* env, jstring string, std::u16string& text);
// Appends the throwable's getMessage after a "\n" when text is not empty; nothing for a null
// throwable or an empty message. Leaves no exception pending.
void AppendJavaExceptionMessage(JNIEnv* env, jthrowable throwable, std::u16string& text);
// Takes a pending exception and clears it; the throwable (a local reference) or null.
jthrowable TakeJavaException(JNIEnv* env);
