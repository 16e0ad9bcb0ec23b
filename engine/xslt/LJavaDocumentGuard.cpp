/*
 * Hands the engine's document limits to the Java class QuorvinGuard over JNI: once per runtime
 * with the limits and their messages, on each Saxon transformer factory, and on each worker with
 * that worker's stop block. Each function works inside a pushed local frame, so the class, method
 * and string references it makes are all freed by one PopLocalFrame. Each function also clears any
 * Java exception it causes and reports plain success as a bool. When the class is not on the class
 * path, FindGuard gives null with nothing pending, and each function returns false.
 */
#include "engine/xslt/LJavaDocumentGuard.h"

#include <string>

#include "engine/java/LJavaRuntime.h"
#include "engine/java/LJavaWorker.h"
#include "engine/xml/LEntityExpansionGuard.h"
#include "engine/xml/LNestingDepthGuard.h"
#include "engine/xml/LXercesPlatform.h"

namespace {

// Looked up by name through FindClass, so only a class on the Java class path is found.
constexpr const char* kGuardClass = "QuorvinGuard";

// Clears a pending exception; true when there was one. The throwable's local reference is deleted
// because only the fact of failure is used.
bool Failed(JNIEnv* env) {
    if (jthrowable pending = TakeJavaException(env)) {
        env->DeleteLocalRef(pending);
        return true;
    }
    return false;
}

// The class, or null (with no exception pending) when it is not on the class path.
jclass FindGuard(JNIEnv* env) {
    jclass guard = env->FindClass(kGuardClass);
    if (Failed(env))
        return nullptr;
    return guard;
}

} // namespace

bool InstallJavaDocumentGuard(JNIEnv* env, LJavaRuntime& runtime) {
    // Only a successful install marks the runtime, so a failed attempt is tried again on the next
    // call.
    if (runtime.IsGuardInstalled())
        return true;
    // Room for the class, the method, the stop block buffer and the four message strings made
    // below.
    if (env->PushLocalFrame(16) != 0) {
        Failed(env);
        return false;
    }
    bool installed = false;
    if (jclass guard = FindGuard(env)) {
        // The signature fixes the order of the arguments below: the stop block, the depth limit,
        // the expansion limit, the free characters, the amplification factor, the character limit,
        // then the four messages in the same order.
        jmethodID install = env->GetStaticMethodID(guard, "install",
                                                   "(Ljava/nio/ByteBuffer;IIJIJLjava/lang/String;Ljava/lang/"
                                                   "String;Ljava/lang/String;Ljava/lang/String;)V");
        if (Failed(env))
            install = nullptr;
        jobject block = runtime.NewStopBlockBuffer(env);
        jstring depth = NewJavaString(env, LNestingDepthGuard::kMessage);
        jstring expansions = NewJavaString(env, LXercesPlatform::kEntityExpansionMessage);
        jstring amplification = NewJavaString(env, LEntityExpansionGuard::kMessage);
        jstring size = NewJavaString(env, kJavaDocumentSizeMessage);
        // A null from any lookup or allocation skips the call, so the guard is never installed
        // with part of its limits.
        if (install && block && depth && expansions && amplification && size) {
            env->CallStaticVoidMethod(guard, install, block, static_cast<jint>(LNestingDepthGuard::kMaxDepth),
                                      static_cast<jint>(LXercesPlatform::kEntityExpansionLimit),
                                      static_cast<jlong>(LEntityExpansionGuard::kFreeCharacters),
                                      static_cast<jint>(LEntityExpansionGuard::kMaxFactor),
                                      static_cast<jlong>(kJavaDocumentCharacterLimit), depth, expansions,
                                      amplification, size);
            installed = !Failed(env);
        }
    }
    // Frees the class, the buffer and the strings together, whichever of them were made.
    env->PopLocalFrame(nullptr);
    if (installed)
        runtime.SetGuardInstalled();
    return installed;
}

bool GuardSaxonFactory(JNIEnv* env, jobject factory) {
    // A null factory still goes through Failed, so no exception is left pending when false is
    // returned.
    if (!factory || env->PushLocalFrame(8) != 0) {
        Failed(env);
        return false;
    }
    bool guarded = false;
    if (jclass guard = FindGuard(env)) {
        jmethodID installOn =
            env->GetStaticMethodID(guard, "installOn", "(Ljavax/xml/transform/TransformerFactory;)Z");
        if (!Failed(env) && installOn) {
            // The Java method's own answer decides: it is true only for a factory it could
            // configure, and an exception counts as false.
            guarded = env->CallStaticBooleanMethod(guard, installOn, factory) == JNI_TRUE;
            if (Failed(env))
                guarded = false;
        }
    }
    env->PopLocalFrame(nullptr);
    return guarded;
}

bool GuardJavaWorker(JNIEnv* env, LJavaWorker& worker) {
    if (env->PushLocalFrame(8) != 0) {
        Failed(env);
        return false;
    }
    bool guarded = false;
    if (jclass guard = FindGuard(env)) {
        jmethodID guardWorker = env->GetStaticMethodID(guard, "guardWorker", "(Ljava/nio/ByteBuffer;)V");
        if (Failed(env))
            guardWorker = nullptr;
        // The buffer comes from the worker, not the runtime, so the guard stops this worker's work
        // through its own block.
        jobject block = worker.NewStopBlockBuffer(env);
        if (guardWorker && block) {
            env->CallStaticVoidMethod(guard, guardWorker, block);
            guarded = !Failed(env);
        }
    }
    env->PopLocalFrame(nullptr);
    return guarded;
}
