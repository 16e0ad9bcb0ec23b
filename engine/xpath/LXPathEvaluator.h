// XPath 2.0 evaluation for the XPath Evaluator pane and the views: the document's text parsed
// into a DOM here and by Saxon in the process's Java VM, the expression evaluated there from the
// document node or a context element, and each item of the result made a row; nodes are found
// in the DOM (or, from the document node, by a scan without one), written out and named by
// their location path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <xercesc/dom/DOMNode.hpp>

#include "engine/validation/LXercesValidateResults.h"
#include "engine/xpath/LXPathDocument.h"
#include "engine/xpath/LXPathJavaBridge.h"
#include "engine/xpath/LXPathResult.h"

class LJavaRuntime;

// Where an evaluation starts: the document node, the element at the text view's caret, or the
// node that the grid view's location path names.
struct LXPathContext {
    // The caret in UTF-16 code units into the text; -1: none.
    std::int64_t m_caretOffset = -1;
    // The attribute the caret stands in (its name), for the context row.
    std::u16string m_caretAttribute;
    // A simple location path (root[1]/item[2], maybe ending in /@name); empty: none.
    std::u16string m_path;

    bool IsDocument() const { return m_caretOffset < 0 && m_path.empty(); }
};

class LXPathEvaluator {
public:
    // Gives the process's Java runtime once its start has ended (a call made while the VM still
    // starts waits here), or null when there is no VM.
    using RuntimeSource = std::function<LJavaRuntime*()>;

    explicit LXPathEvaluator(RuntimeSource runtime);
    explicit LXPathEvaluator(LJavaRuntime* runtime);
    ~LXPathEvaluator();
    LXPathEvaluator(const LXPathEvaluator&) = delete;
    LXPathEvaluator& operator=(const LXPathEvaluator&) = delete;

    static constexpr std::u16string_view kNoJavaText =
        u"XPath evaluation needs the Java runtime (see Tools | Options).";
    static constexpr std::u16string_view kStoppedText = u"The evaluation was stopped.";

    // What ends the evaluations that follow early, with an Error row saying so: a stop (not
    // owned; null: none), raised from any thread, and a time limit per evaluation (0: none).
    void SetStop(LJavaStop* stop) { m_stop = stop; }
    void SetTimeout(std::int32_t milliseconds) { m_timeoutMs = milliseconds > 0 ? milliseconds : 0; }

    // The pane's evaluation. rows gets the context row ("Context: " and the context's location
    // path, or "Document"), one row per item (at most cap items are read) and, when the
    // expression failed, an Error row with the message up to "[err:" and the error code. False
    // when the text is not well-formed: parseResults then holds the parser's records and rows
    // stay empty. Without Java, rows hold the one Error row kNoJavaText.
    bool Evaluate(std::u16string text, std::u16string_view expression, const LXPathContext& context,
                  LXPathResults& rows, std::unique_ptr<LXercesValidateResults>& parseResults,
                  std::int32_t cap = kXPathItemCap);

    // The same over a parsed document from a context node (null: the document node); the
    // context row names contextAttribute too when it is not empty.
    void EvaluateOn(LXPathDocument& document, const xercesc::DOMNode* context,
                    std::u16string_view contextAttribute, std::u16string_view expression, LXPathResults& rows,
                    std::int32_t cap = kXPathItemCap);

    // The first item of the result that is a node of the DOM (an attribute gives its owner
    // element), for selecting it; null when there is none or the expression failed (errorText).
    const xercesc::DOMNode* FirstNode(LXPathDocument& document, const xercesc::DOMNode* context,
                                      std::u16string_view expression, std::u16string& errorText);

    // A node as the Value column shows it: elements and the document node serialised (namespace
    // declarations added where the node needs them), attributes as name="value", text escaped,
    // comments and processing instructions in their markup; cut as CutXPathValue does.
    static std::u16string NodeValue(const xercesc::DOMNode* node);

private:
    // The bridge, made once the runtime is there; null with the reason otherwise.
    LXPathJavaBridge* Bridge(std::u16string& problem);
    // The bridge's evaluation under this evaluator's stop and time limit.
    void AskJava(LXPathJavaBridge& bridge, std::u16string_view text, const LElementIndexPath& context,
                 std::u16string_view expression, std::int32_t cap, std::int32_t valueLimit,
                 bool firstNodeOnly, LXPathJavaAnswer& answer) const;
    // The context node of a context description (null: the document node); attribute gets the
    // name of an attribute the context stands in.
    const xercesc::DOMNode* FindContext(const LXPathDocument& document, const LXPathContext& context,
                                        std::u16string& attribute) const;
    void AddRows(LXPathDocument& document, const LXPathJavaAnswer& answer, LXPathResults& rows) const;
    // A node item's value and location path, by its index in the answer.
    using NodeRow = std::function<void(std::size_t item, std::u16string& value, std::u16string& xpath)>;
    static void AddRows(const LXPathJavaAnswer& answer, LXPathResults& rows, const NodeRow& nodeRow);

    RuntimeSource m_runtimeSource;
    std::unique_ptr<LXPathJavaBridge> m_bridge;
    LJavaStop* m_stop = nullptr;
    std::int32_t m_timeoutMs = 0;
};
