// The Java side of the Saxon engine: class references looked up once, and the JNI sequences
// that build sources and results, compile a stylesheet and transform. Every operation runs on
// the Java thread inside the caller's local frame; after each Java call a pending exception is
// taken and cleared before anything else is called.
#pragma once

#include <string>

#include <jni.h>

#include "engine/xslt/LXSLMessage.h"

class LJavaRuntime;

class LSaxonJavaVM {
public:
    explicit LSaxonJavaVM(LJavaRuntime* runtime);
    virtual ~LSaxonJavaVM();
    LSaxonJavaVM(const LSaxonJavaVM&) = delete;
    LSaxonJavaVM& operator=(const LSaxonJavaVM&) = delete;

    LJavaRuntime* GetRuntime() const { return m_runtime; }
    // True when a VM runs and every class was found.
    bool IsUsable() const;
    // Why the engine cannot work although a VM runs (a class missing, or the transformer factory
    // on the class path is not Saxon's); empty when all is well.
    const std::u16string& GetSetupProblem() const { return m_setupProblem; }

    bool SetFactoryErrorListener(JNIEnv* env, jobject factory);
    jobject CreateTransformer(JNIEnv* env, jobject stylesheetSource, LXSLMessageList& messages);
    bool Transform(JNIEnv* env, jobject transformer, jobject inputSource, jobject result,
                   LXSLMessageList& messages);
    int GetTotalErrorCount(JNIEnv* env, jobject transformerOrFactory, jclass cls);
    // The messages of the error listener of a transformer or factory, appended to the list.
    void ReadMessages(JNIEnv* env, jobject transformerOrFactory, jclass cls, LXSLMessageList& messages);
    int GetMessageCount(JNIEnv* env, jobject listener);
    bool GetMessageAt(JNIEnv* env, jobject listener, int index, LXSLMessage& message);

    jobject CreateFileSource(JNIEnv* env, const std::u16string& path);
    jobject CreateStringSource(JNIEnv* env, const std::u16string& text, const std::u16string& basePath);
    void CloseSource(JNIEnv* env, jobject source);
    jobject CreateFileResult(JNIEnv* env, const std::u16string& path);
    jobject CreateStringResult(JNIEnv* env);
    bool ReadStringResult(JNIEnv* env, jobject result, std::u16string& text);

    jclass TransformerClass() const { return m_transformerClass; }
    jclass FactoryClass() const { return m_factoryClass; }

private:
    void LookUp(JNIEnv* env);
    void CheckFactory(JNIEnv* env);
    jobject GetErrorListener(JNIEnv* env, jobject object, jclass cls);
    jclass Global(JNIEnv* env, const char* name);

    LJavaRuntime* m_runtime;
    jclass m_transformerClass = nullptr;
    jclass m_factoryClass = nullptr;
    jclass m_streamSourceClass = nullptr;
    jclass m_inputStreamClass = nullptr;
    jclass m_fileInputStreamClass = nullptr;
    jclass m_listenerClass = nullptr;
    jclass m_streamResultClass = nullptr;
    jclass m_stringReaderClass = nullptr;
    jclass m_stringWriterClass = nullptr;
    jclass m_objectClass = nullptr;
    jclass m_classClass = nullptr;
    std::u16string m_setupProblem;
};
