// The native side of the Java class QuorvinXPath: hands it the document text (a direct buffer
// over the caller's UTF-16 code units: nothing is copied), the context element's element-index
// path, the expression and the item cap, and reads its answer back. Runs on the runtime's Java
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <jni.h>

#include "engine/java/LJavaStop.h"
#include "engine/xpath/LXPathDocument.h"

class LJavaRuntime;

struct LXPathJavaItem {
    // As QuorvinXPath numbers them.
    enum class Kind {
        Element,
        Attribute,
        Text,
        Comment,
        ProcessingInstruction,
        Document,
        Namespace,
        Atomic,
        Function
    };
    Kind m_kind = Kind::Atomic;
    std::u16string m_value;      // atomic values, function items, namespace nodes
    LXPathNodeAddress m_address; // the other nodes
    // A node that the native DOM holds too (not a namespace node, not an atomic value).
    bool IsInDocument() const { return m_kind <= Kind::Document; }
};

static_assert(static_cast<int>(LXPathJavaItem::Kind::Document) ==
              static_cast<int>(LXPathNodeAddress::Kind::Document));

struct LXPathJavaAnswer {
    std::vector<LXPathJavaItem> m_items;
    bool m_capped = false;
    bool m_failed = false;      // the evaluation ended with an error (items read before it stay)
    std::u16string m_errorCode; // "XPST0003", or empty
    std::u16string m_errorMessage;
    bool m_stopped = false; // ended by the limits' stop or deadline
};

class LXPathJavaBridge {
public:
    explicit LXPathJavaBridge(LJavaRuntime* runtime);
    ~LXPathJavaBridge();
    LXPathJavaBridge(const LXPathJavaBridge&) = delete;
    LXPathJavaBridge& operator=(const LXPathJavaBridge&) = delete;

    // Empty when the class can be called; else why not.
    const std::u16string& GetProblem() const { return m_problem; }

    // text must stay unchanged during the call. valueLimit: values are handed back with at
    // most valueLimit + 1 code units. firstNodeOnly: stop at the first node, passing over
    // other items. limits: a stop or a deadline that ends the evaluation early (m_stopped).
    // False (with the answer's error) when Java could not be called at all.
    bool Evaluate(std::u16string_view text, const LElementIndexPath& context, std::u16string_view expression,
                  std::int32_t cap, std::int32_t valueLimit, bool firstNodeOnly, LXPathJavaAnswer& answer,
                  const LJavaLimits& limits = {});

private:
    void LookUp(JNIEnv* env);
    bool Read(JNIEnv* env, jobject result, LXPathJavaAnswer& answer);

    LJavaRuntime* m_runtime;
    jclass m_class = nullptr; // global reference
    jmethodID m_evaluate = nullptr;
    std::u16string m_problem;
};
