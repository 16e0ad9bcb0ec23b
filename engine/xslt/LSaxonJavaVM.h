// The Java side of the Saxon engine: class references looked up once, and the JNI sequences
// that build sources and results, compile a stylesheet and transform. Every operation runs on
// the Java thread inside the caller's local frame; after each Java call a pending exception is
// taken and cleared before anything else is called.
#pragma once

#include <string>
#include <vector>

#include <jni.h>

#include "engine/xslt/LSaxonTemplatesCache.h"
#include "engine/xslt/LXSLMessage.h"

class LJavaRuntime;
class LXSLSecondaryOutputs;

namespace qv {
class AtomicFileGroup;
}

// What the file outputs of one transformation are held to: the whole refusal text ("Unable to
// write output file to PATH" and the reason) for a file it must not write, empty otherwise. env:
// the Java thread asking (null: not asked from Java).
class LXSLOutputCheck {
public:
    virtual ~LXSLOutputCheck() = default;
    virtual std::u16string Refusal(JNIEnv* env, const std::u16string& path) const = 0;
};

class LSaxonJavaVM {
public:
    // Touches nothing in the VM: the classes are looked up by SetUp, on the thread of the first
    // use, so that an engine made while the Java thread runs a long transformation (Options OK
    // during a preview) does not wait for it.
    explicit LSaxonJavaVM(LJavaRuntime* runtime);
    virtual ~LSaxonJavaVM();
    LSaxonJavaVM(const LSaxonJavaVM&) = delete;
    LSaxonJavaVM& operator=(const LSaxonJavaVM&) = delete;

    LJavaRuntime* GetRuntime() const { return m_runtime; }
    // Looks the classes up and checks the transformer factory, once (waits for the Java thread);
    // before it, the engine is not usable.
    void SetUp();
    // True when a VM runs and every class was found.
    bool IsUsable() const;
    // Why the engine cannot work although a VM runs (a class missing, or the transformer factory
    // on the class path is not Saxon's); empty when all is well.
    const std::u16string& GetSetupProblem() const { return m_setupProblem; }

    bool SetFactoryErrorListener(JNIEnv* env, jobject factory);
    // A compiled stylesheet (a local reference) of a stylesheet text at a base path: it is kept and
    // used again for the same text and base while the modules it includes stay unchanged (a
    // batch applies one validation stylesheet to every file). modules, when given, gets the
    // local files the stylesheet included or imported (as far as they are known).
    jobject CreateTextTemplates(JNIEnv* env, const std::u16string& text, const std::u16string& basePath,
                                LXSLMessageList& messages, std::vector<std::u16string>* modules = nullptr);
    // The same for a stylesheet file, kept while the file and the modules it includes stay
    // unchanged. sourceFailed: the file could not be opened.
    jobject CreateFileTemplates(JNIEnv* env, const std::u16string& path, LXSLMessageList& messages,
                                bool& sourceFailed, std::vector<std::u16string>* modules = nullptr);
    // A transformer of a compiled stylesheet with a new listener; thread-safe as JNI is (each
    // thread its own environment).
    jobject NewTransformer(JNIEnv* env, jobject templates);
    // Starts compiling stylesheet files on background Java threads; CreateFileTransformer takes a
    // finished compilation over while the file is unchanged. Files already kept or under way are
    // left alone.
    void StartCompilations(JNIEnv* env, const std::vector<std::u16string>& paths);
    // How many stylesheets were compiled (successfully or not) so far.
    int GetCompileCount() const { return m_compileCount; }
    // outputs (null: none) judges each secondary output before it is opened and holds what was
    // written until the caller commits or discards it.
    bool Transform(JNIEnv* env, jobject transformer, jobject inputSource, jobject result,
                   LXSLMessageList& messages, LXSLSecondaryOutputs* outputs = nullptr);
    int GetTotalErrorCount(JNIEnv* env, jobject transformerOrFactory, jclass cls);
    // The messages of the error listener of a transformer or factory, appended to the list.
    void ReadMessages(JNIEnv* env, jobject transformerOrFactory, jclass cls, LXSLMessageList& messages);
    int GetMessageCount(JNIEnv* env, jobject listener);
    bool GetMessageAt(JNIEnv* env, jobject listener, int index, LXSLMessage& message);

    jobject CreateFileSource(JNIEnv* env, const std::u16string& path);
    jobject CreateStringSource(JNIEnv* env, const std::u16string& text, const std::u16string& basePath);
    void CloseSource(JNIEnv* env, jobject source);
    // A result for a file output, held in memory until WriteFileResult puts it in place.
    jobject CreateFileResult(JNIEnv* env, const std::u16string& path);
    // Replaces the file with the output of a finished transformation (temp file and rename); with
    // a group, the written output joins it and takes its place when the group commits.
    bool WriteFileResult(JNIEnv* env, jobject result, const std::u16string& path, std::u16string& errorText,
                         qv::AtomicFileGroup* group = nullptr);
    jobject CreateStringResult(JNIEnv* env);
    bool ReadStringResult(JNIEnv* env, jobject result, std::u16string& text);

    // A recorder of the documents a transformation loads (document()), set as its URI resolver;
    // a local reference, or none.
    jobject AttachDocumentRecorder(JNIEnv* env, jobject transformer);
    // The local files a recorder noted; false when one was not a local file (allLocal: then
    // none are given).
    bool ReadRecordedPaths(JNIEnv* env, jobject recorder, std::vector<std::u16string>& paths,
                           bool allLocal = true);
    // The modules of a kept compiled stylesheet file (absolute path); none when it is not kept.
    const std::vector<LSaxonTemplatesCache::Module>* KeptModules(const std::u16string& path) const {
        return m_cache.Modules(path);
    }

private:
    void LookUp(JNIEnv* env);
    // Sets up, beside the first compilation, what Saxon would set up one step after another.
    void StartWarmUp(JNIEnv* env);
    // Every class but the guard's was found.
    bool HasClasses() const;
    // A new transformer factory, as TransformerFactory.newInstance() finds it (a local reference).
    jobject NewFactory(JNIEnv* env);
    void CheckFactory(JNIEnv* env);
    jobject GetErrorListener(JNIEnv* env, jobject object, jclass cls);
    jclass Global(JNIEnv* env, const char* name);
    jobject GetFactory(JNIEnv* env);
    // Keeps the factory (a global reference) and puts its configuration under the guard.
    void AdoptFactory(JNIEnv* env, jobject factory);
    // Puts QuorvinRegularFiles in front of the factory's entity resolution.
    void GuardFactory(JNIEnv* env);
    // A compiled stylesheet (a local reference) or none, when its messages are in the list. With
    // modules, the files that the compilation included or imported are noted there; it becomes
    // false when a module was not a local file.
    jobject Compile(JNIEnv* env, jobject stylesheetSource, LXSLMessageList& messages,
                    std::vector<LSaxonTemplatesCache::Module>* modules, bool* modulesKnown);
    // The modules a finished compilation's recorder noted; false when they are not all known files.
    bool ReadModules(JNIEnv* env, jobject recorder, std::vector<LSaxonTemplatesCache::Module>* modules);
    // The compiled stylesheet of a background compilation of that file and stamp (a local
    // reference), kept as a compilation would be; none when there is none or it failed.
    jobject TakeCompilation(JNIEnv* env, const std::u16string& key, const LFileStamp& stamp,
                            std::vector<std::u16string>* modulePaths);
    // The module paths of a kept entry, into paths (when given).
    void CopyKeptModules(const std::u16string& key, std::vector<std::u16string>* paths) const;
    // Puts QuorvinOutputs in front of the transformer's secondary outputs (judge: an
    // LXSLSecondaryOutputs, or 0 for none).
    void AttachOutputs(JNIEnv* env, jobject transformer, jlong judge);
    void DropCompilations(JNIEnv* env);

    LJavaRuntime* m_runtime;
    jclass m_transformerClass = nullptr;
    jclass m_factoryClass = nullptr;
    jclass m_streamSourceClass = nullptr;
    jclass m_inputStreamClass = nullptr;
    jclass m_fileInputStreamClass = nullptr;
    jclass m_bufferedStreamClass = nullptr;
    jclass m_listenerClass = nullptr;
    jclass m_streamResultClass = nullptr;
    jclass m_stringReaderClass = nullptr;
    jclass m_stringWriterClass = nullptr;
    jclass m_byteStreamClass = nullptr;
    jclass m_objectClass = nullptr;
    jclass m_classClass = nullptr;
    jclass m_templatesClass = nullptr;
    jclass m_recorderClass = nullptr;
    jclass m_compilationClass = nullptr;
    jclass m_guardClass = nullptr; // QuorvinGuard
    // The methods every transformation calls, looked up once with their classes (a look-up
    // costs a search of the class's methods by name).
    struct Methods {
        jmethodID newTransformer = nullptr; // Templates
        jmethodID listenerCtor = nullptr;   // QuorvinErrorListener
        jmethodID listenerCount = nullptr;  // getMessageCount
        jmethodID listenerErrors = nullptr; // getTotalErrorCount
        jmethodID transformerSetListener = nullptr;
        jmethodID transformerGetListener = nullptr;
        jmethodID transformerSetResolver = nullptr;
        jmethodID recorderCtor = nullptr; // QuorvinModuleRecorder
        jmethodID fileStreamCtor = nullptr;
        jmethodID bufferedStreamCtor = nullptr;
        jmethodID streamSourceCtor = nullptr; // (InputStream, String)
        jmethodID getInputStream = nullptr;
        jmethodID inputStreamClose = nullptr;
        jmethodID stringWriterCtor = nullptr;
        jmethodID writerResultCtor = nullptr;
        jmethodID getWriter = nullptr;
        jmethodID toString = nullptr; // Object
    } m_methods;
    void LookUpMethods(JNIEnv* env);
    jmethodID m_guardedTransform = nullptr;
    jclass m_regularFilesClass = nullptr;
    jclass m_outputsClass = nullptr; // QuorvinOutputs
    jmethodID m_attachOutputs = nullptr;
    jobject m_factory = nullptr; // global reference, made on first use
    LSaxonTemplatesCache m_cache;
    struct Compilation {
        std::u16string m_key;  // absolute path
        LFileStamp m_stamp;    // taken before it started
        jobject m_compilation; // global reference to a QuorvinCompilation
    };
    std::vector<Compilation> m_compilations; // under way or finished, not yet taken
    int m_compileCount = 0;
    std::u16string m_setupProblem;
    bool m_setUp = false;
};
