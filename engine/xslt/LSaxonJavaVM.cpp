/*
 * Drives Saxon through JNI for XSLT. SetUp looks up global class references and method ids once
 * through the runtime, checks that the transformer factory is Saxon's, and keeps one guarded
 * factory for every compilation. Stylesheets compile from a file or a text into Templates, which
 * are cached under an absolute path and file stamp, or a text key, together with the modules their
 * compilation read; a compilation started earlier in the background can be taken instead. A
 * transformation runs through QuorvinGuard with a fresh error listener, and its messages, error
 * count and any Java exception become LXSLMessages. Native callbacks on QuorvinRegularFiles and
 * QuorvinOutputs let the Java side ask the engine which files may be read and where secondary
 * outputs go.
 */
#include "engine/xslt/LSaxonJavaVM.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/java/LJavaRuntime.h"
#include "engine/util/RunLedger.h"
#include "engine/xslt/LJavaDocumentGuard.h"
#include "engine/xslt/LXSLSecondaryOutputs.h"
#include "platform/AbsolutePath.h"
#include "platform/AtomicFile.h"
#include "platform/AtomicFileGroup.h"
#include "platform/FileKind.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"

namespace {

// Clears a pending exception; true when there was one.
bool Failed(JNIEnv* env) {
    if (jthrowable pending = TakeJavaException(env)) {
        // Only the fact of failure is used, so the throwable's local reference is freed at once.
        env->DeleteLocalRef(pending);
        return true;
    }
    return false;
}

void Drop(JNIEnv* env, jobject object) {
    // Null is allowed, so failure paths can drop whatever they got without checking first.
    if (object)
        env->DeleteLocalRef(object);
}

// QuorvinRegularFiles.readRefusal: the engine's one check of what may be read. A file that may
// be read enters the ledger of the run on this thread (a DTD, an entity, a loaded text).
jstring JNICALL ReadRefusal(JNIEnv* env, jclass, jstring path) {
    std::u16string text;
    JavaStringToCString(env, path, text);
    const std::u16string reason = qv::NotRegularFileReason(qv::PathToNative(text));
    // A non-empty reason goes back to Java as the refusal. A null string means the file may be
    // read, and only then is the path noted in the ledger.
    if (!reason.empty())
        return NewJavaString(env, reason);
    LRunLedger::NoteRead(text);
    return nullptr;
}

// QuorvinOutputs.refusal: the judge of the transformation that writes the output.
jstring JNICALL OutputRefusal(JNIEnv* env, jclass, jlong judge, jstring path) {
    // judge carries the pointer that Transform attached through AttachOutputs. A judge of 0 gives
    // null: nothing is refused.
    const auto* outputs = reinterpret_cast<const LXSLSecondaryOutputs*>(static_cast<std::intptr_t>(judge));
    if (!outputs)
        return nullptr;
    std::u16string text;
    JavaStringToCString(env, path, text);
    const std::u16string refusal = outputs->Refusal(env, text);
    return refusal.empty() ? nullptr : NewJavaString(env, refusal);
}

// QuorvinOutputs.begin: the temporary file the output is written to, put in place when the
// transformation succeeds; an IOException with the reason when it cannot be made.
jstring JNICALL OutputBegin(JNIEnv* env, jclass, jlong judge, jstring path) {
    auto* outputs = reinterpret_cast<LXSLSecondaryOutputs*>(static_cast<std::intptr_t>(judge));
    if (!outputs)
        return nullptr;
    std::u16string text;
    JavaStringToCString(env, path, text);
    std::u16string temp;
    std::u16string errorText;
    // On success Java gets the temporary path to write to, and Begin keeps what it needs to put
    // the file in place later.
    if (outputs->Begin(text, temp, errorText))
        return NewJavaString(env, temp);
    // Returning with the IOException pending makes the Java call throw it. If the class,
    // constructor or message cannot be made, null is returned with that step's own exception, if
    // any, left pending.
    jclass io = env->FindClass("java/io/IOException");
    jmethodID ctor = io ? env->GetMethodID(io, "<init>", "(Ljava/lang/String;)V") : nullptr;
    jstring message = ctor ? NewJavaString(env, errorText) : nullptr;
    if (auto thrown = message ? static_cast<jthrowable>(env->NewObject(io, ctor, message)) : nullptr)
        env->Throw(thrown);
    return nullptr;
}

// A method looked up once (cached), else looked up now.
jmethodID Method(jmethodID cached, JNIEnv* env, jclass cls, const char* name, const char* signature) {
    // A null cached id means LookUpMethods did not find the method, so it is looked up here. On
    // failure the exception stays pending for the caller's Failed.
    return cached ? cached : env->GetMethodID(cls, name, signature);
}

// A frame for a helper that returns one local reference: its temporaries go with the frame.
class LocalFrame {
public:
    // A frame that could not be pushed leaves m_ok false, so the destructor pops nothing it did
    // not push.
    LocalFrame(JNIEnv* env, jint capacity) : m_env(env), m_ok(env->PushLocalFrame(capacity) == 0) {
        if (!m_ok)
            Failed(env);
    }
    ~LocalFrame() {
        if (m_ok)
            m_env->PopLocalFrame(nullptr);
    }
    bool ok() const { return m_ok; }
    jobject Keep(jobject result) {
        // PopLocalFrame moves result into the outer frame as a new local reference. m_ok is
        // cleared first so that the destructor does not pop a second frame.
        m_ok = false;
        return m_env->PopLocalFrame(result);
    }

private:
    JNIEnv* m_env;
    bool m_ok;
};

// The Saxon feature key and the class given for it are set on the factory by
// SetFactoryErrorListener.
constexpr const char16_t* kSaxonMessageEmitterFeature = u"http://saxon.sf.net/feature/messageEmitterClass";
constexpr const char16_t* kMessageEmitterClass = u"QuorvinMessageEmitter";

} // namespace

LSaxonJavaVM::LSaxonJavaVM(LJavaRuntime* runtime) : m_runtime(runtime) {}

void LSaxonJavaVM::SetUp() {
    // Runs at most once: m_setUp is set even when lookups failed, so a missing class is not looked
    // for again. Without a VM nothing is marked, and a later call can still set up.
    if (m_setUp || !m_runtime || !m_runtime->GetVm())
        return;
    m_runtime->Run([this](JNIEnv* env) {
        LookUp(env);
        // CheckFactory needs m_objectClass and m_classClass, which HasClasses guarantees.
        if (HasClasses())
            CheckFactory(env);
    });
    m_setUp = true;
}

LSaxonJavaVM::~LSaxonJavaVM() {
    // Never set up: nothing of it lives in the VM (and no wait for the Java thread).
    if (!m_runtime || !m_setUp)
        return;
    // Global references can only be deleted through a JNIEnv, so the release runs through the
    // runtime. The compilations and the cache go first because they hold references made from the
    // factory.
    m_runtime->Run([this](JNIEnv* env) {
        DropCompilations(env);
        m_cache.Clear(env);
        if (m_factory)
            env->DeleteGlobalRef(m_factory);
        m_factory = nullptr;
        // Every jclass field must be in this list: one left out keeps its global reference for the
        // life of the VM.
        for (jclass* cls :
             {&m_transformerClass, &m_factoryClass, &m_streamSourceClass, &m_inputStreamClass,
              &m_fileInputStreamClass, &m_bufferedStreamClass, &m_listenerClass, &m_streamResultClass,
              &m_stringReaderClass, &m_stringWriterClass, &m_byteStreamClass, &m_objectClass, &m_classClass,
              &m_templatesClass, &m_recorderClass, &m_compilationClass, &m_guardClass, &m_regularFilesClass,
              &m_outputsClass}) {
            if (*cls)
                env->DeleteGlobalRef(*cls);
            *cls = nullptr;
        }
    });
}

jclass LSaxonJavaVM::Global(JNIEnv* env, const char* name) {
    // FindClass gives a local reference, which would die when the caller's frame ends. The global
    // reference made here lives until the destructor. A missing class gives null with its
    // exception cleared.
    jclass local = env->FindClass(name);
    if (Failed(env) || !local)
        return nullptr;
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

void LSaxonJavaVM::LookUp(JNIEnv* env) {
    m_transformerClass = Global(env, "javax/xml/transform/Transformer");
    m_factoryClass = Global(env, "javax/xml/transform/TransformerFactory");
    m_streamSourceClass = Global(env, "javax/xml/transform/stream/StreamSource");
    m_inputStreamClass = Global(env, "java/io/InputStream");
    m_fileInputStreamClass = Global(env, "java/io/FileInputStream");
    m_bufferedStreamClass = Global(env, "java/io/BufferedInputStream");
    m_listenerClass = Global(env, "QuorvinErrorListener");
    m_streamResultClass = Global(env, "javax/xml/transform/stream/StreamResult");
    m_stringReaderClass = Global(env, "java/io/StringReader");
    m_stringWriterClass = Global(env, "java/io/StringWriter");
    m_byteStreamClass = Global(env, "java/io/ByteArrayOutputStream");
    m_objectClass = Global(env, "java/lang/Object");
    m_classClass = Global(env, "java/lang/Class");
    m_templatesClass = Global(env, "javax/xml/transform/Templates");
    m_recorderClass = Global(env, "QuorvinModuleRecorder");
    m_compilationClass = Global(env, "QuorvinCompilation"); // optional: compilations in the background
    m_guardClass = Global(env, "QuorvinGuard");
    // IsUsable needs both the guard class and its transform method; without them Transform runs
    // nothing.
    if (m_guardClass) {
        m_guardedTransform = env->GetStaticMethodID(m_guardClass, "transform",
                                                    "(Ljavax/xml/transform/Transformer;Ljavax/xml/transform/"
                                                    "Source;Ljavax/xml/transform/Result;)V");
        if (Failed(env))
            m_guardedTransform = nullptr;
        // InstallJavaDocumentGuard checks the runtime's flag itself, so a second LSaxonJavaVM on
        // the same runtime does not install the guard twice.
        if (m_runtime)
            InstallJavaDocumentGuard(env, *m_runtime);
    }
    // Method ids are only looked up once every class they belong to was found.
    if (HasClasses())
        LookUpMethods(env);
    // Started whether or not the classes were found; a missing warm-up class is simply skipped.
    StartWarmUp(env);
    m_regularFilesClass = Global(env, "QuorvinRegularFiles");
    if (m_regularFilesClass) {
        JNINativeMethod reason{const_cast<char*>("readRefusal"),
                               const_cast<char*>("(Ljava/lang/String;)Ljava/lang/String;"),
                               reinterpret_cast<void*>(&ReadRefusal)};
        // If the native cannot be bound, the class reference is dropped. A null
        // m_regularFilesClass then both stops GuardFactory and sets the problem below.
        if (env->RegisterNatives(m_regularFilesClass, &reason, 1) != 0 || Failed(env)) {
            env->DeleteGlobalRef(m_regularFilesClass);
            m_regularFilesClass = nullptr;
        }
    }
    m_outputsClass = Global(env, "QuorvinOutputs");
    if (m_outputsClass) {
        JNINativeMethod natives[] = {
            {const_cast<char*>("refusal"), const_cast<char*>("(JLjava/lang/String;)Ljava/lang/String;"),
             reinterpret_cast<void*>(&OutputRefusal)},
            {const_cast<char*>("begin"), const_cast<char*>("(JLjava/lang/String;)Ljava/lang/String;"),
             reinterpret_cast<void*>(&OutputBegin)}};
        // attach and both natives must all succeed: any failure clears all three, so AttachOutputs
        // never calls a half-set-up class.
        m_attachOutputs =
            env->GetStaticMethodID(m_outputsClass, "attach", "(Ljavax/xml/transform/Transformer;J)V");
        if (Failed(env) || !m_attachOutputs || env->RegisterNatives(m_outputsClass, natives, 2) != 0 ||
            Failed(env)) {
            env->DeleteGlobalRef(m_outputsClass);
            m_outputsClass = nullptr;
            m_attachOutputs = nullptr;
        }
    }
    // Without Saxon on the class path the guard (built on it) is missing too: CheckFactory names
    // that cause.
    if (!m_listenerClass || !m_recorderClass || !m_regularFilesClass || !m_outputsClass)
        m_setupProblem = u"The Java classes of the program were not found: quorvin-java.jar from the program "
                         u"folder must be on the Java class path.";
}

void LSaxonJavaVM::LookUpMethods(JNIEnv* env) {
    // One that is not found stays unset: its use looks it up again and fails as before.
    auto find = [env](jclass cls, const char* name, const char* signature) {
        jmethodID id = env->GetMethodID(cls, name, signature);
        return Failed(env) ? nullptr : id;
    };
    // These ids stay valid for as long as the global class references made by LookUp.
    Methods& m = m_methods;
    m.newTransformer = find(m_templatesClass, "newTransformer", "()Ljavax/xml/transform/Transformer;");
    m.listenerCtor = find(m_listenerClass, "<init>", "()V");
    m.listenerCount = find(m_listenerClass, "getMessageCount", "()I");
    m.listenerErrors = find(m_listenerClass, "getTotalErrorCount", "()I");
    m.transformerSetListener =
        find(m_transformerClass, "setErrorListener", "(Ljavax/xml/transform/ErrorListener;)V");
    m.transformerGetListener =
        find(m_transformerClass, "getErrorListener", "()Ljavax/xml/transform/ErrorListener;");
    m.transformerSetResolver =
        find(m_transformerClass, "setURIResolver", "(Ljavax/xml/transform/URIResolver;)V");
    m.recorderCtor = find(m_recorderClass, "<init>", "()V");
    m.fileStreamCtor = find(m_fileInputStreamClass, "<init>", "(Ljava/lang/String;)V");
    m.bufferedStreamCtor = find(m_bufferedStreamClass, "<init>", "(Ljava/io/InputStream;)V");
    m.streamSourceCtor = find(m_streamSourceClass, "<init>", "(Ljava/io/InputStream;Ljava/lang/String;)V");
    m.getInputStream = find(m_streamSourceClass, "getInputStream", "()Ljava/io/InputStream;");
    m.inputStreamClose = find(m_inputStreamClass, "close", "()V");
    m.stringWriterCtor = find(m_stringWriterClass, "<init>", "()V");
    m.writerResultCtor = find(m_streamResultClass, "<init>", "(Ljava/io/Writer;)V");
    m.getWriter = find(m_streamResultClass, "getWriter", "()Ljava/io/Writer;");
    m.toString = find(m_objectClass, "toString", "()Ljava/lang/String;");
}

void LSaxonJavaVM::StartWarmUp(JNIEnv* env) {
    // The frame frees the warm-up class's local reference when the function returns.
    LocalFrame frame(env, 4);
    if (!frame.ok())
        return;
    jclass warmUp = env->FindClass("QuorvinWarmUp");
    jmethodID start = (!Failed(env) && warmUp) ? env->GetStaticMethodID(warmUp, "start", "()V") : nullptr;
    if (!Failed(env) && start) {
        // Whatever start throws is cleared and ignored: warming up is optional.
        env->CallStaticVoidMethod(warmUp, start);
        Failed(env);
    }
}

bool LSaxonJavaVM::IsUsable() const {
    // Needs more than HasClasses: Transform only runs through the guard's transform method.
    return HasClasses() && m_guardClass && m_guardedTransform;
}

bool LSaxonJavaVM::HasClasses() const {
    // The guard, compilation, regular-files and outputs classes are not part of this check: the
    // guard is checked by IsUsable, and the others only disable their own features.
    return m_runtime && m_runtime->GetVm() && m_transformerClass && m_factoryClass && m_streamSourceClass &&
           m_inputStreamClass && m_fileInputStreamClass && m_bufferedStreamClass && m_listenerClass &&
           m_streamResultClass && m_stringReaderClass && m_stringWriterClass && m_byteStreamClass &&
           m_objectClass && m_classClass && m_templatesClass && m_recorderClass;
}

jobject LSaxonJavaVM::NewFactory(JNIEnv* env) {
    // The program's own jar finds Saxon's factory without the JAXP look-up where that gives the
    // same answer; without the jar, the look-up itself.
    jclass own = env->FindClass("QuorvinFactory");
    // If FindClass failed, Failed clears it and own stays null; the second Failed clears a failed
    // GetStaticMethodID.
    jmethodID make = (!Failed(env) && own)
                         ? env->GetStaticMethodID(own, "newTransformerFactory",
                                                  "()Ljavax/xml/transform/TransformerFactory;")
                         : nullptr;
    if (Failed(env))
        make = nullptr;
    jobject factory = nullptr;
    if (make) {
        // Any exception from the factory method stays pending: both callers check Failed right
        // after.
        factory = env->CallStaticObjectMethod(own, make);
    } else {
        jmethodID newInstance = env->GetStaticMethodID(m_factoryClass, "newInstance",
                                                       "()Ljavax/xml/transform/TransformerFactory;");
        // A failed GetStaticMethodID gives null, so newInstance is never called with a null id.
        factory = newInstance ? env->CallStaticObjectMethod(m_factoryClass, newInstance) : nullptr;
    }
    Drop(env, own);
    return factory;
}

void LSaxonJavaVM::CheckFactory(JNIEnv* env) {
    // The frame frees the factory, the class object and the name string. The factory survives only
    // through the global reference AdoptFactory makes.
    LocalFrame frame(env, 8);
    if (!frame.ok())
        return;
    jobject factory = NewFactory(env);
    std::u16string name;
    if (!Failed(env) && factory) {
        jmethodID getClass = env->GetMethodID(m_objectClass, "getClass", "()Ljava/lang/Class;");
        jobject cls = getClass ? env->CallObjectMethod(factory, getClass) : nullptr;
        if (Failed(env))
            cls = nullptr;
        jmethodID getName = env->GetMethodID(m_classClass, "getName", "()Ljava/lang/String;");
        jobject text = (!Failed(env) && cls && getName) ? env->CallObjectMethod(cls, getName) : nullptr;
        if (!Failed(env))
            JavaStringToCString(env, static_cast<jstring>(text), name);
    } else {
        // With no factory the problem message names "none" as the processor.
        name = u"none";
    }
    // The factory made here serves every compilation: a second one would build Saxon's whole
    // configuration again.
    if (name.rfind(u"net.sf.saxon.", 0) == 0 && !m_factory)
        AdoptFactory(env, factory);
    // This message is assigned after LookUp's, so a non-Saxon processor replaces the missing-class
    // message.
    if (name.rfind(u"net.sf.saxon.", 0) != 0)
        m_setupProblem = u"The XSLT processor on the Java class path is " + name +
                         u", not Saxon: put Saxon-HE.jar (" + std::u16string(kDefaultSaxonJar) +
                         u") first on the class path.";
}

bool LSaxonJavaVM::SetFactoryErrorListener(JNIEnv* env, jobject factory) {
    if (!factory || !m_listenerClass)
        return false;
    jmethodID ctor = Method(m_methods.listenerCtor, env, m_listenerClass, "<init>", "()V");
    // A new listener for each call replaces the factory's previous one, so messages from earlier
    // compilations are not read again.
    jobject listener = ctor ? env->NewObject(m_listenerClass, ctor) : nullptr;
    if (Failed(env) || !listener)
        return false;
    jmethodID set =
        env->GetMethodID(m_factoryClass, "setErrorListener", "(Ljavax/xml/transform/ErrorListener;)V");
    if (set)
        env->CallVoidMethod(factory, set, listener);
    // The result reflects only the listener. Failures of setAttribute below are cleared and do not
    // change it.
    bool ok = !Failed(env) && set;
    // The factory now holds the listener, so the local reference can go.
    Drop(env, listener);
    // xsl:message output goes to the listeners as messages, not to the process's standard error.
    jmethodID setAttribute =
        env->GetMethodID(m_factoryClass, "setAttribute", "(Ljava/lang/String;Ljava/lang/Object;)V");
    jstring key = NewJavaString(env, kSaxonMessageEmitterFeature);
    jstring value = NewJavaString(env, kMessageEmitterClass);
    if (setAttribute && key && value)
        env->CallVoidMethod(factory, setAttribute, key, value);
    Failed(env);
    Drop(env, key);
    Drop(env, value);
    return ok;
}

jobject LSaxonJavaVM::GetErrorListener(JNIEnv* env, jobject object, jclass cls) {
    if (!object || !cls)
        return nullptr;
    // Only the transformer's method id is cached; for the factory class it is looked up each call.
    jmethodID get = Method(cls == m_transformerClass ? m_methods.transformerGetListener : nullptr, env, cls,
                           "getErrorListener", "()Ljavax/xml/transform/ErrorListener;");
    jobject listener = get ? env->CallObjectMethod(object, get) : nullptr;
    if (Failed(env)) {
        Drop(env, listener);
        return nullptr;
    }
    // A listener of another class gives null, so the listener's count and message methods are
    // never called on it.
    if (listener && !env->IsInstanceOf(listener, m_listenerClass)) {
        Drop(env, listener);
        return nullptr;
    }
    return listener;
}

int LSaxonJavaVM::GetMessageCount(JNIEnv* env, jobject listener) {
    if (!listener)
        return 0;
    jmethodID count = Method(m_methods.listenerCount, env, m_listenerClass, "getMessageCount", "()I");
    jint n = count ? env->CallIntMethod(listener, count) : 0;
    // A thrown call counts as no messages.
    return Failed(env) ? 0 : n;
}

bool LSaxonJavaVM::GetMessageAt(JNIEnv* env, jobject listener, int index, LXSLMessage& message) {
    if (!listener)
        return false;
    jmethodID getType = env->GetMethodID(m_listenerClass, "getMessageType", "(I)I");
    jmethodID getText = env->GetMethodID(m_listenerClass, "getMessage", "(I)Ljava/lang/String;");
    jmethodID getLine = env->GetMethodID(m_listenerClass, "getMessageLine", "(I)I");
    jmethodID getColumn = env->GetMethodID(m_listenerClass, "getMessageCol", "(I)I");
    // The four ids are looked up for each message; a missing one makes every message fail.
    if (Failed(env) || !getType || !getText || !getLine || !getColumn)
        return false;
    jint type = env->CallIntMethod(listener, getType, index);
    if (Failed(env))
        return false;
    // Any type outside 0 to 2 is shown as a plain message: a type of 5 becomes kMessage.
    message.m_type = (type >= 0 && type <= 2) ? type : LXSLMessage::kMessage;
    auto text = static_cast<jstring>(env->CallObjectMethod(listener, getText, index));
    if (!Failed(env))
        JavaStringToCString(env, text, message.m_text);
    Drop(env, text);
    jint line = env->CallIntMethod(listener, getLine, index);
    // A failed line or column call gives 0, but the message is still kept.
    message.m_line = Failed(env) ? 0 : line;
    jint column = env->CallIntMethod(listener, getColumn, index);
    message.m_column = Failed(env) ? 0 : column;
    // False is returned only when the methods or the type call failed; a failed text leaves
    // message.m_text as it was.
    return true;
}

void LSaxonJavaVM::ReadMessages(JNIEnv* env, jobject object, jclass cls, LXSLMessageList& messages) {
    jobject listener = GetErrorListener(env, object, cls);
    const int count = GetMessageCount(env, listener);
    // A message that cannot be read is skipped, so fewer than count messages may be added.
    for (int i = 0; i < count; ++i) {
        LXSLMessage message;
        message.m_type = LXSLMessage::kMessage;
        message.m_inStylesheet = true;
        if (GetMessageAt(env, listener, i, message))
            messages.push_back(std::move(message));
    }
    Drop(env, listener);
}

int LSaxonJavaVM::GetTotalErrorCount(JNIEnv* env, jobject object, jclass cls) {
    jobject listener = GetErrorListener(env, object, cls);
    // No listener, or one of another class, counts as no errors.
    if (!listener)
        return 0;
    jmethodID total = Method(m_methods.listenerErrors, env, m_listenerClass, "getTotalErrorCount", "()I");
    jint n = total ? env->CallIntMethod(listener, total) : 0;
    if (Failed(env))
        n = 0;
    Drop(env, listener);
    return n;
}

jobject LSaxonJavaVM::GetFactory(JNIEnv* env) {
    // m_factory is a global reference owned by this object: callers must not delete it.
    if (m_factory)
        return m_factory;
    jobject factory = NewFactory(env);
    if (Failed(env) || !factory) {
        Drop(env, factory);
        return nullptr;
    }
    AdoptFactory(env, factory);
    // AdoptFactory made its own global reference, so the local one can go.
    Drop(env, factory);
    return m_factory;
}

void LSaxonJavaVM::AdoptFactory(JNIEnv* env, jobject factory) {
    // A null factory leaves m_factory null; neither guard is then installed.
    m_factory = env->NewGlobalRef(factory);
    // Every document and stylesheet the factory's configuration reads, under the engine's limits.
    if (m_factory)
        GuardSaxonFactory(env, m_factory);
    GuardFactory(env);
}

void LSaxonJavaVM::GuardFactory(JNIEnv* env) {
    // Whatever the processor parses reads its external entities (a DOCTYPE's DTD) from regular
    // files only: a FIFO would block the transformation.
    jmethodID install = m_regularFilesClass && m_factory
                            ? env->GetStaticMethodID(m_regularFilesClass, "install",
                                                     "(Ljavax/xml/transform/TransformerFactory;)V")
                            : nullptr;
    if (!Failed(env) && install) {
        env->CallStaticVoidMethod(m_regularFilesClass, install, m_factory);
        Failed(env);
    }
}

jobject LSaxonJavaVM::Compile(JNIEnv* env, jobject stylesheetSource, LXSLMessageList& messages,
                              std::vector<LSaxonTemplatesCache::Module>* modules, bool* modulesKnown) {
    if (!stylesheetSource)
        return nullptr;
    // Every compilation shares the one kept factory, so the listener and resolver set below belong
    // to it until they are set again.
    jobject factory = GetFactory(env);
    if (!factory)
        return nullptr;
    // One factory for every compilation: each gets a listener and a module recorder of its own.
    SetFactoryErrorListener(env, factory);
    jmethodID setResolver =
        env->GetMethodID(m_factoryClass, "setURIResolver", "(Ljavax/xml/transform/URIResolver;)V");
    if (Failed(env))
        setResolver = nullptr;
    jmethodID recorderCtor = Method(m_methods.recorderCtor, env, m_recorderClass, "<init>", "()V");
    jobject recorder =
        (!Failed(env) && recorderCtor) ? env->NewObject(m_recorderClass, recorderCtor) : nullptr;
    if (Failed(env))
        recorder = nullptr;
    // If setting the resolver throws, the recorder is dropped, and the modules of this compilation
    // stay unknown.
    if (setResolver) {
        env->CallVoidMethod(factory, setResolver, recorder);
        if (Failed(env))
            Drop(env, recorder), recorder = nullptr;
    }
    // What the compilation's parser opens on this thread (a DTD, an entity) is recorded with the
    // modules.
    if (recorder) {
        jmethodID begin = env->GetMethodID(m_recorderClass, "begin", "()V");
        if (!Failed(env) && begin)
            env->CallVoidMethod(recorder, begin);
        Failed(env);
    }
    // Counts compilations actually run here; taken background compilations are counted in
    // TakeCompilation.
    ++m_compileCount;
    jmethodID newTemplates = env->GetMethodID(
        m_factoryClass, "newTemplates", "(Ljavax/xml/transform/Source;)Ljavax/xml/transform/Templates;");
    if (Failed(env))
        newTemplates = nullptr;
    jobject templates =
        newTemplates ? env->CallObjectMethod(factory, newTemplates, stylesheetSource) : nullptr;
    // The compiler's exception is taken before the listener is read.
    const bool threw = Failed(env);
    if (setResolver) {
        // The resolver is cleared so that a later compilation on the shared factory does not
        // record into this recorder.
        env->CallVoidMethod(factory, setResolver, nullptr);
        Failed(env);
    }
    bool known = false;
    if (recorder) {
        jmethodID stop = env->GetMethodID(m_recorderClass, "stop", "()V");
        if (!Failed(env) && stop) {
            env->CallVoidMethod(recorder, stop);
            // Modules are known only when stop succeeded and ReadModules could read and stamp
            // every module.
            known = !Failed(env) && ReadModules(env, recorder, modules);
        }
        Drop(env, recorder);
    }
    if (modulesKnown)
        *modulesKnown = known;
    // On success the listener's messages are not read. On failure they are appended from the
    // factory's listener, and null is returned even when templates came back.
    if (templates && !threw)
        return templates;
    Drop(env, templates);
    ReadMessages(env, factory, m_factoryClass, messages);
    Failed(env);
    return nullptr;
}

bool LSaxonJavaVM::ReadRecordedPaths(JNIEnv* env, jobject recorder, std::vector<std::u16string>& paths,
                                     bool allLocal) {
    // The three ids are looked up each call, and a missing one means the paths are unknown.
    jmethodID allFiles = env->GetMethodID(m_recorderClass, "isAllFiles", "()Z");
    jmethodID count = env->GetMethodID(m_recorderClass, "getModuleCount", "()I");
    jmethodID getPath = env->GetMethodID(m_recorderClass, "getModulePath", "(I)Ljava/lang/String;");
    if (Failed(env) || !allFiles || !count || !getPath)
        return false;
    const jboolean all = env->CallBooleanMethod(recorder, allFiles);
    // With allLocal, a recording that was not all files gives false before any path is read.
    if (Failed(env) || (!all && allLocal))
        return false;
    const jint n = env->CallIntMethod(recorder, count);
    if (Failed(env))
        return false;
    for (jint i = 0; i < n; ++i) {
        auto text = static_cast<jstring>(env->CallObjectMethod(recorder, getPath, i));
        // A null or failed path gives false, with the paths read so far left in paths.
        const bool known = !Failed(env) && text;
        if (known) {
            paths.emplace_back();
            JavaStringToCString(env, text, paths.back());
        }
        Drop(env, text);
        if (!known)
            return false;
    }
    // Without allLocal, the paths are read anyway, and the answer is still whether every module
    // was a file.
    return all;
}

bool LSaxonJavaVM::ReadModules(JNIEnv* env, jobject recorder,
                               std::vector<LSaxonTemplatesCache::Module>* modules) {
    std::vector<std::u16string> paths;
    if (!ReadRecordedPaths(env, recorder, paths))
        return false;
    if (!modules)
        return true;
    for (std::u16string& path : paths) {
        LSaxonTemplatesCache::Module module;
        // A module whose stamp cannot be taken makes the whole set unknown, and callers then do
        // not cache the templates.
        if (!LFileStamp::Take(path, module.m_stamp))
            return false;
        module.m_path = std::move(path);
        modules->push_back(std::move(module));
    }
    return true;
}

jobject LSaxonJavaVM::AttachDocumentRecorder(JNIEnv* env, jobject transformer) {
    // Both ids must exist before the recorder is made, so no recorder is left without a resolver
    // role.
    jmethodID ctor = Method(m_methods.recorderCtor, env, m_recorderClass, "<init>", "()V");
    jmethodID setResolver = Method(m_methods.transformerSetResolver, env, m_transformerClass,
                                   "setURIResolver", "(Ljavax/xml/transform/URIResolver;)V");
    jobject recorder =
        (!Failed(env) && ctor && setResolver) ? env->NewObject(m_recorderClass, ctor) : nullptr;
    if (Failed(env) || !recorder)
        return nullptr;
    // The caller owns the returned local reference and reads it after the transformation.
    env->CallVoidMethod(transformer, setResolver, recorder);
    if (Failed(env)) {
        Drop(env, recorder);
        return nullptr;
    }
    return recorder;
}

void LSaxonJavaVM::StartCompilations(JNIEnv* env, const std::vector<std::u16string>& paths) {
    // Background compilations are optional: skipped without their class, without a usable guard or
    // after a setup problem.
    if (!m_compilationClass || !IsUsable() || !m_setupProblem.empty())
        return;
    LocalFrame frame(env, 16);
    // The frame frees the local references made in the loop. Each compilation kept below holds a
    // global reference of its own.
    jobject factory = frame.ok() ? GetFactory(env) : nullptr;
    jmethodID start = factory ? env->GetStaticMethodID(m_compilationClass, "start",
                                                       "(Ljavax/xml/transform/TransformerFactory;Ljava/"
                                                       "lang/String;Ljava/lang/String;)LQuorvinCompilation;")
                              : nullptr;
    if (Failed(env) || !start)
        return;
    // What the transformations rely on (xsl:message to the listeners) is set on the factory
    // before the first compilation, wherever it runs.
    SetFactoryErrorListener(env, factory);
    for (const std::u16string& path : paths) {
        const std::u16string key = qv::AbsolutePath(path);
        LFileStamp stamp;
        // Skipped are paths with no absolute form, non-regular files, files whose stamp cannot be
        // taken and files whose templates are already cached under that stamp.
        if (key.empty() || !qv::NotRegularFileReason(qv::PathToNative(key)).empty() ||
            !LFileStamp::Take(key, stamp) || m_cache.Find(env, key, stamp))
            continue;
        // A compilation of the same key and stamp already under way is not started twice.
        const bool underWay =
            std::any_of(m_compilations.begin(), m_compilations.end(),
                        [&](const Compilation& c) { return c.m_key == key && c.m_stamp == stamp; });
        if (underWay)
            continue;
        jstring javaPath = NewJavaString(env, key);
        jstring url = javaPath ? NewJavaString(env, qv::FileUrlFromPath(key)) : nullptr;
        jobject compilation = (!Failed(env) && url) ? env->CallStaticObjectMethod(m_compilationClass, start,
                                                                                  factory, javaPath, url)
                                                    : nullptr;
        jobject global = (!Failed(env) && compilation) ? env->NewGlobalRef(compilation) : nullptr;
        Drop(env, compilation);
        Drop(env, javaPath);
        Drop(env, url);
        // A failed start is skipped; the loop goes on with the next path.
        if (!global)
            continue;
        // Hints that nobody takes up do not pile up.
        if (m_compilations.size() >= LSaxonTemplatesCache::kCapacity) {
            // The oldest hint is dropped: with the list at kCapacity, starting one more removes
            // the front entry and its global reference.
            env->DeleteGlobalRef(m_compilations.front().m_compilation);
            m_compilations.erase(m_compilations.begin());
        }
        m_compilations.push_back(Compilation{key, stamp, global});
    }
}

jobject LSaxonJavaVM::TakeCompilation(JNIEnv* env, const std::u16string& key, const LFileStamp& stamp,
                                      std::vector<std::u16string>* modulePaths) {
    auto it = std::find_if(m_compilations.begin(), m_compilations.end(),
                           [&](const Compilation& c) { return c.m_key == key; });
    if (it == m_compilations.end())
        return nullptr;
    const Compilation taken = *it;
    m_compilations.erase(it);
    jobject templates = nullptr;
    // A stamp that changed since the start means the file changed: the result is thrown away, null
    // is returned, and the caller compiles anew.
    if (taken.m_stamp == stamp) {
        jmethodID await = env->GetMethodID(m_compilationClass, "await", "()Ljavax/xml/transform/Templates;");
        jmethodID getRecorder =
            env->GetMethodID(m_compilationClass, "getRecorder", "()LQuorvinModuleRecorder;");
        // await blocks until the background compilation ends and gives its Templates, or null when
        // it failed.
        templates = (!Failed(env) && await) ? env->CallObjectMethod(taken.m_compilation, await) : nullptr;
        if (Failed(env))
            templates = nullptr;
        if (templates) {
            ++m_compileCount;
            jobject recorder =
                getRecorder ? env->CallObjectMethod(taken.m_compilation, getRecorder) : nullptr;
            if (Failed(env))
                recorder = nullptr;
            std::vector<LSaxonTemplatesCache::Module> modules;
            const bool known = recorder && ReadModules(env, recorder, &modules);
            if (modulePaths)
                for (const LSaxonTemplatesCache::Module& module : modules)
                    modulePaths->push_back(module.m_path);
            if (known)
                m_cache.Add(env, key, stamp, std::move(modules), templates);
            Drop(env, recorder);
        }
    }
    // Removed here on every path through the function, so each entry's global reference is freed
    // exactly once.
    env->DeleteGlobalRef(taken.m_compilation);
    return templates;
}

void LSaxonJavaVM::DropCompilations(JNIEnv* env) {
    for (Compilation& compilation : m_compilations)
        env->DeleteGlobalRef(compilation.m_compilation);
    m_compilations.clear();
}

jobject LSaxonJavaVM::NewTransformer(JNIEnv* env, jobject templates) {
    // Uses the cached id when it was found, and looks it up otherwise.
    jmethodID newTransformer = Method(m_methods.newTransformer, env, m_templatesClass, "newTransformer",
                                      "()Ljavax/xml/transform/Transformer;");
    if (Failed(env))
        newTransformer = nullptr;
    jobject transformer = newTransformer ? env->CallObjectMethod(templates, newTransformer) : nullptr;
    if (Failed(env) || !transformer) {
        Drop(env, transformer);
        return nullptr;
    }
    jmethodID ctor = Method(m_methods.listenerCtor, env, m_listenerClass, "<init>", "()V");
    // Each transformer gets its own listener, so the error count that Transform reads belongs to
    // this transformer alone.
    jobject listener = ctor ? env->NewObject(m_listenerClass, ctor) : nullptr;
    if (Failed(env))
        listener = nullptr;
    jmethodID set = Method(m_methods.transformerSetListener, env, m_transformerClass, "setErrorListener",
                           "(Ljavax/xml/transform/ErrorListener;)V");
    // Without a listener the transformer is still returned; its messages and errors then count as
    // none.
    if (listener && set) {
        env->CallVoidMethod(transformer, set, listener);
        Failed(env);
    }
    Drop(env, listener);
    return transformer;
}

void LSaxonJavaVM::CopyKeptModules(const std::u16string& key, std::vector<std::u16string>* paths) const {
    if (!paths)
        return;
    // Copies paths only; a key with no cache entry adds nothing.
    if (const std::vector<LSaxonTemplatesCache::Module>* modules = m_cache.Modules(key))
        for (const LSaxonTemplatesCache::Module& module : *modules)
            paths->push_back(module.m_path);
}

jobject LSaxonJavaVM::CreateTextTemplates(JNIEnv* env, const std::u16string& text,
                                          const std::u16string& basePath, LXSLMessageList& messages,
                                          std::vector<std::u16string>* modulePaths) {
    // Kept beside the files under a key no path can have: the base and the text itself.
    std::u16string key;
    key.reserve(basePath.size() + text.size() + 8);
    // The key starts with the six units NUL, t, e, x, t, NUL, then the base, a NUL and the text:
    // base /a/b.xsl with text <x/> gives NUL text NUL /a/b.xsl NUL <x/>.
    key.append(u"\0text\0", 6).append(basePath).append(1, u'\0').append(text);
    const LFileStamp none;
    if (jobject templates = m_cache.Find(env, key, none)) {
        CopyKeptModules(key, modulePaths);
        // The cache owns a global reference; a new local reference gives the caller the same kind
        // of reference a fresh compilation returns.
        return env->NewLocalRef(templates);
    }
    jobject source = CreateStringSource(env, text, basePath);
    if (!source)
        return nullptr;
    std::vector<LSaxonTemplatesCache::Module> modules;
    bool modulesKnown = false;
    jobject templates = Compile(env, source, messages, &modules, &modulesKnown);
    Drop(env, source);
    if (modulePaths)
        for (const LSaxonTemplatesCache::Module& module : modules)
            modulePaths->push_back(module.m_path);
    // Cached only when every module is known, since a module the cache cannot check could change
    // unseen.
    if (templates && modulesKnown)
        m_cache.Add(env, key, none, std::move(modules), templates);
    return templates;
}

jobject LSaxonJavaVM::CreateFileTemplates(JNIEnv* env, const std::u16string& path, LXSLMessageList& messages,
                                          bool& sourceFailed, std::vector<std::u16string>* modulePaths) {
    sourceFailed = false;
    // Taken before the file is read: a change while it compiles shows at the next call.
    const std::u16string key = qv::AbsolutePath(path);
    LFileStamp stamp;
    const bool stamped = !key.empty() && LFileStamp::Take(key, stamp);
    // An unstamped path, such as an empty key or a file whose stamp fails, skips both the cache
    // and the background compilations.
    if (stamped)
        if (jobject templates = m_cache.Find(env, key, stamp)) {
            CopyKeptModules(key, modulePaths);
            return env->NewLocalRef(templates);
        }
    if (stamped && !m_compilations.empty())
        if (jobject templates = TakeCompilation(env, key, stamp, modulePaths))
            return templates;
    // A FIFO would keep the compilation waiting for a writer for ever.
    if (const std::u16string refused = qv::NotRegularFileReason(qv::PathToNative(path)); !refused.empty()) {
        // A refused file is reported as a stylesheet error, and sourceFailed stays false.
        LXSLMessage message;
        message.m_type = LXSLMessage::kError;
        message.m_text = u"Unable to open " + path + u": " + refused;
        message.m_inStylesheet = true;
        messages.push_back(std::move(message));
        return nullptr;
    }

    jobject source = CreateFileSource(env, path);
    if (!source) {
        // sourceFailed tells the caller the file could not be opened, as distinct from a
        // stylesheet that failed to compile.
        sourceFailed = true;
        return nullptr;
    }
    std::vector<LSaxonTemplatesCache::Module> modules;
    bool modulesKnown = false;
    jobject templates = Compile(env, source, messages, &modules, &modulesKnown);
    // Closes the file stream the source opened, so the file is not left open once the reference is
    // dropped.
    CloseSource(env, source);
    Drop(env, source);
    if (modulePaths)
        for (const LSaxonTemplatesCache::Module& module : modules)
            modulePaths->push_back(module.m_path);
    // Cached only with a stamp and known modules, under the stamp taken before the file was read.
    if (templates && stamped && modulesKnown)
        m_cache.Add(env, key, stamp, std::move(modules), templates);
    return templates;
}

void LSaxonJavaVM::AttachOutputs(JNIEnv* env, jobject transformer, jlong judge) {
    if (!m_outputsClass || !m_attachOutputs)
        return;
    // A judge of 0 detaches the outputs after the transformation.
    env->CallStaticVoidMethod(m_outputsClass, m_attachOutputs, transformer, judge);
    Failed(env);
}

bool LSaxonJavaVM::Transform(JNIEnv* env, jobject transformer, jobject inputSource, jobject result,
                             LXSLMessageList& messages, LXSLSecondaryOutputs* outputs) {
    if (!transformer || !inputSource || !result)
        return false;
    // Every secondary output is judged before it is opened and written beside its file; the
    // judge is attached for this call only.
    const bool judged = outputs != nullptr;
    // The pointer travels to Java as a jlong and comes back to OutputRefusal and OutputBegin as
    // judge.
    if (judged)
        AttachOutputs(env, transformer, static_cast<jlong>(reinterpret_cast<std::intptr_t>(outputs)));
    // Through the guard: a stop, an exhausted stack or heap and an overflowed array come back in
    // words, never as a bare number.
    const bool transform = m_guardedTransform != nullptr;
    if (transform)
        env->CallStaticVoidMethod(m_guardClass, m_guardedTransform, transformer, inputSource, result);
    // Taken at once: JNI allows nothing else while an exception is pending.
    jthrowable thrown = TakeJavaException(env);
    if (judged)
        AttachOutputs(env, transformer, 0);
    // The error count is read before the messages and the reset below.
    const int errors = GetTotalErrorCount(env, transformer, m_transformerClass);
    const std::size_t before = messages.size();
    ReadMessages(env, transformer, m_transformerClass, messages);
    // Reset only after a run whose listener produced messages.
    if (messages.size() > before) {
        jmethodID reset = env->GetMethodID(m_transformerClass, "reset", "()V");
        if (reset)
            env->CallVoidMethod(transformer, reset);
        Failed(env);
    }
    if (thrown) {
        LXSLMessage message;
        // A Java exception becomes a warning outside the stylesheet, and the transformation counts
        // as failed.
        message.m_type = LXSLMessage::kWarning;
        message.m_inStylesheet = false;
        AppendJavaExceptionMessage(env, thrown, message.m_text);
        if (message.m_text.empty()) {
            // An exception without a message still names what went wrong.
            jmethodID toString =
                Method(m_methods.toString, env, m_objectClass, "toString", "()Ljava/lang/String;");
            auto text = toString ? static_cast<jstring>(env->CallObjectMethod(thrown, toString)) : nullptr;
            if (!Failed(env))
                JavaStringToCString(env, text, message.m_text);
            Drop(env, text);
        }
        // An error the listener reported already (a refused secondary output) is told once.
        const bool told = std::any_of(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end(),
                                      [&](const LXSLMessage& m) { return m.m_text == message.m_text; });
        if (!told)
            messages.push_back(std::move(message));
        Drop(env, thrown);
        return false;
    }
    // Without the guarded method nothing ran, so there is no success to report.
    if (!transform)
        return false;
    // Success means no exception and no errors counted by the transformer's listener.
    return errors == 0;
}

jobject LSaxonJavaVM::CreateFileSource(JNIEnv* env, const std::u16string& path) {
    LocalFrame frame(env, 8);
    // An empty path gives null before any Java object is made.
    if (!frame.ok() || path.empty())
        return nullptr;
    jmethodID fileCtor =
        Method(m_methods.fileStreamCtor, env, m_fileInputStreamClass, "<init>", "(Ljava/lang/String;)V");
    jmethodID bufferedCtor = Method(m_methods.bufferedStreamCtor, env, m_bufferedStreamClass, "<init>",
                                    "(Ljava/io/InputStream;)V");
    jmethodID sourceCtor = Method(m_methods.streamSourceCtor, env, m_streamSourceClass, "<init>",
                                  "(Ljava/io/InputStream;Ljava/lang/String;)V");
    jstring javaPath = NewJavaString(env, path);
    if (Failed(env) || !fileCtor || !bufferedCtor || !sourceCtor || !javaPath)
        return nullptr;
    jobject file = env->NewObject(m_fileInputStreamClass, fileCtor, javaPath);
    // A missing or unreadable file throws in the FileInputStream constructor; Failed clears that
    // exception.
    if (Failed(env) || !file)
        return nullptr; // the file cannot be opened
    // Buffered: the parser reads the start of a document byte by byte to find its encoding.
    jobject stream = env->NewObject(m_bufferedStreamClass, bufferedCtor, file);
    if (Failed(env))
        stream = nullptr;
    // The file URL becomes the system id, so relative references in the stylesheet resolve against
    // the file.
    jstring url = stream ? NewJavaString(env, qv::FileUrlFromPath(path)) : nullptr;
    jobject source = url ? env->NewObject(m_streamSourceClass, sourceCtor, stream, url) : nullptr;
    if (Failed(env) || !source) {
        // The file is closed on failure, so no stream is left open without a source to close it
        // through.
        jmethodID close = Method(m_methods.inputStreamClose, env, m_inputStreamClass, "close", "()V");
        if (close)
            env->CallVoidMethod(file, close);
        Failed(env);
        return nullptr;
    }
    // Only the source leaves the frame; it still refers to the buffered and file streams.
    return frame.Keep(source);
}

jobject LSaxonJavaVM::CreateStringSource(JNIEnv* env, const std::u16string& text,
                                         const std::u16string& basePath) {
    LocalFrame frame(env, 8);
    if (!frame.ok())
        return nullptr;
    jmethodID readerCtor = env->GetMethodID(m_stringReaderClass, "<init>", "(Ljava/lang/String;)V");
    jmethodID sourceCtor = env->GetMethodID(m_streamSourceClass, "<init>", "(Ljava/io/Reader;)V");
    jstring javaText = NewJavaString(env, text);
    if (Failed(env) || !readerCtor || !sourceCtor || !javaText)
        return nullptr;
    jobject reader = env->NewObject(m_stringReaderClass, readerCtor, javaText);
    jobject source =
        (!Failed(env) && reader) ? env->NewObject(m_streamSourceClass, sourceCtor, reader) : nullptr;
    if (Failed(env) || !source)
        return nullptr;
    // Without a base path the source has no system id, so relative references have nothing to
    // resolve against.
    if (!basePath.empty()) {
        jmethodID setSystemId = env->GetMethodID(m_streamSourceClass, "setSystemId", "(Ljava/lang/String;)V");
        jstring url = NewJavaString(env, qv::FileUrlFromPath(basePath));
        if (setSystemId && url)
            env->CallVoidMethod(source, setSystemId, url);
        // A failure to set the system id fails the whole source rather than compiling without a
        // base.
        if (Failed(env))
            return nullptr;
    }
    return frame.Keep(source);
}

void LSaxonJavaVM::CloseSource(JNIEnv* env, jobject source) {
    if (!source)
        return;
    jmethodID getStream = Method(m_methods.getInputStream, env, m_streamSourceClass, "getInputStream",
                                 "()Ljava/io/InputStream;");
    jobject stream = getStream ? env->CallObjectMethod(source, getStream) : nullptr;
    if (!Failed(env) && stream) {
        jmethodID close = Method(m_methods.inputStreamClose, env, m_inputStreamClass, "close", "()V");
        if (close)
            env->CallVoidMethod(stream, close);
        Failed(env);
    }
    Drop(env, stream);
}

jobject LSaxonJavaVM::CreateFileResult(JNIEnv* env, const std::u16string& path) {
    LocalFrame frame(env, 6);
    if (!frame.ok() || path.empty())
        return nullptr;
    // The output is collected in memory and put in place by WriteFileResult, so a failing
    // transformation leaves the file as it was. The system id still names the file: relative
    // secondary outputs resolve against it.
    jmethodID streamCtor = env->GetMethodID(m_byteStreamClass, "<init>", "()V");
    jmethodID resultCtor = env->GetMethodID(m_streamResultClass, "<init>", "(Ljava/io/OutputStream;)V");
    jmethodID setSystemId = env->GetMethodID(m_streamResultClass, "setSystemId", "(Ljava/lang/String;)V");
    if (Failed(env) || !streamCtor || !resultCtor || !setSystemId)
        return nullptr;
    jobject stream = env->NewObject(m_byteStreamClass, streamCtor);
    jobject result =
        (!Failed(env) && stream) ? env->NewObject(m_streamResultClass, resultCtor, stream) : nullptr;
    jstring url = (!Failed(env) && result) ? NewJavaString(env, qv::FileUrlFromPath(path)) : nullptr;
    // Failed runs after both steps, so an exception from either one ends here.
    if (Failed(env) || !url)
        return nullptr;
    env->CallVoidMethod(result, setSystemId, url);
    if (Failed(env))
        return nullptr;
    return frame.Keep(result);
}

bool LSaxonJavaVM::WriteFileResult(JNIEnv* env, jobject result, const std::u16string& path,
                                   std::u16string& errorText, qv::AtomicFileGroup* group) {
    LocalFrame frame(env, 4);
    if (!frame.ok() || !result)
        return false;
    jmethodID getStream =
        env->GetMethodID(m_streamResultClass, "getOutputStream", "()Ljava/io/OutputStream;");
    jmethodID toByteArray = env->GetMethodID(m_byteStreamClass, "toByteArray", "()[B");
    jobject stream = (!Failed(env) && getStream) ? env->CallObjectMethod(result, getStream) : nullptr;
    // A result whose stream is not a ByteArrayOutputStream, such as one not made by
    // CreateFileResult, gives false with no error text.
    if (Failed(env) || !stream || !toByteArray || !env->IsInstanceOf(stream, m_byteStreamClass))
        return false;
    auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(stream, toByteArray));
    if (Failed(env) || !bytes) {
        // A failure of toByteArray is reported as the output being too large for memory.
        errorText = u"Unable to write " + path + u": the output does not fit in memory.";
        return false;
    }
    const jsize length = env->GetArrayLength(bytes);
    qv::AtomicFile file;
    if (!file.Open(path)) {
        errorText = file.ErrorText();
        return false;
    }
    // Copied in pieces of at most 1 << 20 bytes (1048576): a 2.5 MB output is read as two full
    // pieces and a half piece. An empty output leaves the loop unrun, and an empty file is
    // written.
    std::vector<char> piece(std::min<jsize>(length, 1 << 20));
    for (jsize at = 0; at < length;) {
        const jsize count = std::min<jsize>(length - at, static_cast<jsize>(piece.size()));
        env->GetByteArrayRegion(bytes, at, count, reinterpret_cast<jbyte*>(piece.data()));
        if (Failed(env))
            return false;
        if (!file.Write(piece.data(), static_cast<std::size_t>(count))) {
            errorText = file.ErrorText();
            return false;
        }
        at += count;
    }
    if (group) {
        // With a group the file is added uncommitted, so the group puts its files in place
        // together; otherwise it is committed here.
        group->Add(file);
        return true;
    }
    if (!file.Commit()) {
        errorText = file.ErrorText();
        return false;
    }
    return true;
}

jobject LSaxonJavaVM::CreateStringResult(JNIEnv* env) {
    LocalFrame frame(env, 4);
    if (!frame.ok())
        return nullptr;
    jmethodID writerCtor = Method(m_methods.stringWriterCtor, env, m_stringWriterClass, "<init>", "()V");
    jmethodID resultCtor =
        Method(m_methods.writerResultCtor, env, m_streamResultClass, "<init>", "(Ljava/io/Writer;)V");
    // A StringWriter gathers the whole output in memory for ReadStringResult.
    jobject writer = (!Failed(env) && writerCtor) ? env->NewObject(m_stringWriterClass, writerCtor) : nullptr;
    jobject result = (!Failed(env) && writer && resultCtor)
                         ? env->NewObject(m_streamResultClass, resultCtor, writer)
                         : nullptr;
    if (Failed(env) || !result)
        return nullptr;
    return frame.Keep(result);
}

bool LSaxonJavaVM::ReadStringResult(JNIEnv* env, jobject result, std::u16string& text) {
    if (!result)
        return false;
    jmethodID getWriter =
        Method(m_methods.getWriter, env, m_streamResultClass, "getWriter", "()Ljava/io/Writer;");
    jobject writer = getWriter ? env->CallObjectMethod(result, getWriter) : nullptr;
    if (Failed(env) || !writer) {
        Drop(env, writer);
        return false;
    }
    jmethodID toString = Method(m_methods.toString, env, m_objectClass, "toString", "()Ljava/lang/String;");
    // toString of the StringWriter gives everything written to it.
    auto string = toString ? static_cast<jstring>(env->CallObjectMethod(writer, toString)) : nullptr;
    bool ok = !Failed(env) && string;
    // text is replaced only on success; on failure it is left as it was.
    if (ok)
        JavaStringToCString(env, string, text);
    Drop(env, string);
    Drop(env, writer);
    return ok;
}
