// The engine's limits on documents for the parses of the Java side: the Java class QuorvinGuard
// gets the limits and messages of the engine's own parser (nesting, entity expansions, entity
// amplification) and the size a tree-building parse may reach there (the parser's memory budget,
// as UTF-16 characters), with the runtime's stop block; a Saxon configuration under the guard
// parses every document and stylesheet with QuorvinGuardedReader and puts checkpoints into what
// it compiles. Runs on the Java thread (GuardJavaWorker on a worker's).
#pragma once

#include <cstddef>

#include <jni.h>

class LJavaRuntime;
class LJavaWorker;

// The text of one document a parse of the Java side builds a tree of: the engine parser's
// memory budget of 512 MB, as UTF-16 characters.
inline constexpr std::size_t kJavaDocumentCharacterLimit = 256u << 20;
inline constexpr const char16_t* kJavaDocumentSizeMessage =
    u"The document's text is larger than the parser's memory budget of 512 MB: the document is refused";

// Once per runtime. False when the class is missing from the class path.
bool InstallJavaDocumentGuard(JNIEnv* env, LJavaRuntime& runtime);
// The worker's own stop block for the guard, on the worker's thread; false when the class is
// missing (the worker's work could then not be ended).
bool GuardJavaWorker(JNIEnv* env, LJavaWorker& worker);
// The configuration of a Saxon transformer factory under the guard; false for another factory.
bool GuardSaxonFactory(JNIEnv* env, jobject factory);
