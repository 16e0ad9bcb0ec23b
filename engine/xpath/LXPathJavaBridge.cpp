/*
 * Calls the static evaluate method of the Java class QuorvinXPath through JNI and reads the object
 * it returns into an LXPathJavaAnswer. The constructor looks the class and method up once through
 * the runtime and holds the class as a global reference, which the destructor releases through the
 * runtime again. A problem found there is kept and makes every Evaluate fail with it. Evaluate
 * hands over the text without a copy as a direct buffer, the context as int[] and the expression
 * as a string, under the caller's limits. Read then decodes the answer's parallel arrays item by
 * item.
 */
#include "engine/xpath/LXPathJavaBridge.h"

#include <algorithm>

#include "engine/java/LJavaRuntime.h"
#include "engine/xslt/LJavaDocumentGuard.h"

namespace {

// Takes and drops any pending Java exception, so the next JNI call runs without one; true when
// there was one.
bool Failed(JNIEnv* env) {
    if (jthrowable pending = TakeJavaException(env)) {
        env->DeleteLocalRef(pending);
        return true;
    }
    return false;
}

// An int[] field of the answer (a local reference is made and dropped here).
bool IntArrayField(JNIEnv* env, jobject object, jclass cls, const char* name, std::vector<jint>& out) {
    // A missing field or null array gives false; out is then unchanged.
    jfieldID field = env->GetFieldID(cls, name, "[I");
    if (Failed(env) || !field)
        return false;
    auto array = static_cast<jintArray>(env->GetObjectField(object, field));
    if (Failed(env) || !array)
        return false;
    const jsize length = env->GetArrayLength(array);
    // A zero-length array leaves out empty and still counts as read.
    out.resize(static_cast<std::size_t>(length));
    if (length > 0)
        env->GetIntArrayRegion(array, 0, length, out.data());
    env->DeleteLocalRef(array);
    return !Failed(env);
}

// Returns a local reference the caller drops; null on a missing field or null array.
jobjectArray StringArrayField(JNIEnv* env, jobject object, jclass cls, const char* name) {
    jfieldID field = env->GetFieldID(cls, name, "[Ljava/lang/String;");
    if (Failed(env) || !field)
        return nullptr;
    auto array = static_cast<jobjectArray>(env->GetObjectField(object, field));
    return Failed(env) ? nullptr : array;
}

void StringAt(JNIEnv* env, jobjectArray array, jsize index, std::u16string& text) {
    text.clear();
    // A null array or an index past its end gives empty text, so a shorter string array leaves the
    // later items empty.
    if (!array || index >= env->GetArrayLength(array))
        return;
    auto string = static_cast<jstring>(env->GetObjectArrayElement(array, index));
    if (Failed(env))
        return;
    JavaStringToCString(env, string, text);
    if (string)
        env->DeleteLocalRef(string);
}

// On failure text keeps what it held.
void StringField(JNIEnv* env, jobject object, jclass cls, const char* name, std::u16string& text) {
    jfieldID field = env->GetFieldID(cls, name, "Ljava/lang/String;");
    if (Failed(env) || !field)
        return;
    auto string = static_cast<jstring>(env->GetObjectField(object, field));
    if (Failed(env))
        return;
    JavaStringToCString(env, string, text);
    if (string)
        env->DeleteLocalRef(string);
}

} // namespace

LXPathJavaBridge::LXPathJavaBridge(LJavaRuntime* runtime) : m_runtime(runtime) {
    // A null runtime or a Run that could not call LookUp sets the problem; LookUp can set one
    // itself.
    if (!m_runtime || !m_runtime->Run([this](JNIEnv* env) { LookUp(env); }))
        m_problem = u"XPath evaluation needs the Java runtime (see Tools | Options).";
}

LXPathJavaBridge::~LXPathJavaBridge() {
    if (m_runtime && m_class)
        m_runtime->Run([this](JNIEnv* env) { env->DeleteGlobalRef(m_class); });
}

void LXPathJavaBridge::LookUp(JNIEnv* env) {
    jclass local = env->FindClass("QuorvinXPath");
    if (!Failed(env) && local) {
        // A global reference keeps the class past this call's local references.
        m_class = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        // The signature takes buffer, int[] path, expression, cap, value limit and first-node
        // flag, and returns a QuorvinXPath holding the answer.
        m_evaluate = env->GetStaticMethodID(m_class, "evaluate",
                                            "(Ljava/nio/ByteBuffer;[ILjava/lang/String;IIZ)LQuorvinXPath;");
        if (Failed(env))
            m_evaluate = nullptr;
    }
    // The engine's limits on the documents the evaluations parse.
    if (m_runtime)
        InstallJavaDocumentGuard(env, *m_runtime);
    if (!m_class || !m_evaluate)
        m_problem = u"The Java classes of the program were not found: quorvin-java.jar from the program "
                    u"folder must be on the Java class path.";
}

bool LXPathJavaBridge::Evaluate(std::u16string_view text, const LElementIndexPath& context,
                                std::u16string_view expression, std::int32_t cap, std::int32_t valueLimit,
                                bool firstNodeOnly, LXPathJavaAnswer& answer, const LJavaLimits& limits) {
    answer = LXPathJavaAnswer();
    // An empty text fails without calling Java.
    if (!m_problem.empty() || text.empty()) {
        answer.m_failed = true;
        answer.m_errorMessage = m_problem.empty() ? u"The document is empty." : m_problem;
        return false;
    }
    bool called = false;
    const bool ran = m_runtime->Run(
        [&](JNIEnv* env) {
            // Room for 16 local references; FramePop pops the frame on every return, so every
            // local reference made below goes with it.
            if (env->PushLocalFrame(16) != 0) {
                Failed(env);
                return;
            }
            struct FramePop {
                JNIEnv* env;
                ~FramePop() { env->PopLocalFrame(nullptr); }
            } pop{env};
            // Java only reads the buffer (as a char view), during this call.
            jobject buffer = env->NewDirectByteBuffer(const_cast<char16_t*>(text.data()),
                                                      static_cast<jlong>(text.size() * sizeof(char16_t)));
            // An empty context gives a zero-length array, meaning the document node.
            jintArray path = env->NewIntArray(static_cast<jsize>(context.size()));
            if (Failed(env) || !buffer || !path)
                return;
            if (!context.empty())
                env->SetIntArrayRegion(path, 0, static_cast<jsize>(context.size()), context.data());
            jstring expressionText = NewJavaString(env, expression);
            if (Failed(env) || !expressionText)
                return;
            jobject result =
                env->CallStaticObjectMethod(m_class, m_evaluate, buffer, path, expressionText, cap,
                                            valueLimit, static_cast<jboolean>(firstNodeOnly));
            // An exception from evaluate becomes the message with the exception's text; called
            // stays false, and that message is kept below.
            if (jthrowable pending = TakeJavaException(env)) {
                answer.m_errorMessage = u"The XPath evaluation failed in Java.";
                AppendJavaExceptionMessage(env, pending, answer.m_errorMessage);
                env->DeleteLocalRef(pending);
                return;
            }
            called = result && Read(env, result, answer);
        },
        limits);
    // Run that did not finish or a call that could not be read marks the answer failed, with a
    // general message only when none was set.
    if (!ran || !called) {
        answer.m_failed = true;
        if (answer.m_errorMessage.empty())
            answer.m_errorMessage = u"The XPath evaluation could not be run in Java.";
    }
    return ran && called;
}

bool LXPathJavaBridge::Read(JNIEnv* env, jobject result, LXPathJavaAnswer& answer) {
    jfieldID countField = env->GetFieldID(m_class, "count", "I");
    jfieldID cappedField = env->GetFieldID(m_class, "capped", "Z");
    jfieldID stoppedField = env->GetFieldID(m_class, "stopped", "Z");
    if (Failed(env) || !countField || !cappedField || !stoppedField)
        return false;
    const jint count = env->GetIntField(result, countField);
    answer.m_capped = env->GetBooleanField(result, cappedField) == JNI_TRUE;
    answer.m_stopped = env->GetBooleanField(result, stoppedField) == JNI_TRUE;
    StringField(env, result, m_class, "errorCode", answer.m_errorCode);
    jfieldID messageField = env->GetFieldID(m_class, "errorMessage", "Ljava/lang/String;");
    if (Failed(env) || !messageField)
        return false;
    auto message = static_cast<jstring>(env->GetObjectField(result, messageField));
    if (Failed(env))
        return false;
    // A non-null error message marks the answer failed, but the items are still read, so partial
    // results come with the error.
    if (message) {
        answer.m_failed = true;
        JavaStringToCString(env, message, answer.m_errorMessage);
        env->DeleteLocalRef(message);
    }
    std::vector<jint> kinds, pathStarts, paths, ordinals;
    if (!IntArrayField(env, result, m_class, "kinds", kinds) ||
        !IntArrayField(env, result, m_class, "pathStarts", pathStarts) ||
        !IntArrayField(env, result, m_class, "paths", paths) ||
        !IntArrayField(env, result, m_class, "ordinals", ordinals))
        return false;
    // Items are counted by the shortest source: a negative count gives 0, and pathStarts holds one
    // entry more than there are items. For example, count 3 with three kinds and ordinals but
    // three pathStarts gives 2 items.
    const std::size_t n =
        std::min<std::size_t>({static_cast<std::size_t>(std::max<jint>(count, 0)), kinds.size(),
                               ordinals.size(), pathStarts.empty() ? 0 : pathStarts.size() - 1});
    jobjectArray values = StringArrayField(env, result, m_class, "values");
    jobjectArray uris = StringArrayField(env, result, m_class, "uris");
    jobjectArray names = StringArrayField(env, result, m_class, "names");
    answer.m_items.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        LXPathJavaItem& item = answer.m_items[i];
        const jint kind = kinds[i];
        // A kind out of range is read as an atomic value.
        item.m_kind = kind >= 0 && kind <= static_cast<jint>(LXPathJavaItem::Kind::Function)
                          ? static_cast<LXPathJavaItem::Kind>(kind)
                          : LXPathJavaItem::Kind::Atomic;
        const auto at = static_cast<jsize>(i);
        if (!item.IsInDocument()) {
            StringAt(env, values, at, item.m_value);
            continue;
        }
        LXPathNodeAddress& address = item.m_address;
        // The same integer gives the address kind, which relies on both enums numbering node kinds
        // alike.
        address.m_kind = static_cast<LXPathNodeAddress::Kind>(kind);
        // Item i's path is paths[pathStarts[i], pathStarts[i + 1]), with negative bounds raised to
        // 0 and the end held within paths; pathStarts {0, 2, 5} gives item 1 the entries 2 to 4.
        // An empty slice leaves the path empty.
        const auto from = static_cast<std::size_t>(std::max<jint>(pathStarts[i], 0));
        const auto to =
            std::min(static_cast<std::size_t>(std::max<jint>(pathStarts[i + 1], 0)), paths.size());
        if (from < to)
            address.m_path.assign(paths.begin() + static_cast<std::ptrdiff_t>(from),
                                  paths.begin() + static_cast<std::ptrdiff_t>(to));
        address.m_ordinal = ordinals[i];
        // Namespace URI and local name are read only for attributes.
        if (item.m_kind == LXPathJavaItem::Kind::Attribute) {
            StringAt(env, uris, at, address.m_uri);
            StringAt(env, names, at, address.m_localName);
        }
    }
    // The three string arrays' local references are dropped here rather than waiting for the frame
    // to pop.
    for (jobject array :
         {static_cast<jobject>(values), static_cast<jobject>(uris), static_cast<jobject>(names)})
        if (array)
            env->DeleteLocalRef(array);
    return !Failed(env);
}
