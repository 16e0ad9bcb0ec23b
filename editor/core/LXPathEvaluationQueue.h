// The XPath Evaluator pane's evaluations off the GUI thread: a request (the document's text, the
// expression, the context) goes to one worker thread, which parses the text and has the Java
// thread evaluate it; the answer comes back through a callback on the worker. A request that
// waits is replaced by a newer one, a newer request ends the evaluation in hand at its next step
// on the Java side, and every answer carries its request's number, so the owner keeps only the
// answer to the last request (typing never piles up work or shows stale rows). The caption of
// the pane is decided here too.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "editor/core/DocumentKinds.h"
#include "engine/java/LJavaStop.h"
#include "engine/xpath/LXPathEvaluator.h"
#include "grid/core/CommandIds.h"

struct LXPathRequest {
    std::uint64_t m_number = 0; // given by Post
    std::uint64_t m_documentSerial = 0;
    std::u16string m_text;
    std::u16string m_expression;
    LXPathContext m_context;
};

struct LXPathAnswer {
    std::uint64_t m_number = 0;
    LXPathResults m_rows;
    // Not well-formed: the parser's records (the rows stay empty).
    bool m_wellFormed = true;
    std::shared_ptr<LXercesValidateResults> m_parseResults;
};

class LXPathEvaluationQueue {
public:
    using AnswerCallback = std::function<void(LXPathAnswer)>;

    // answer is called on the worker thread.
    LXPathEvaluationQueue(LXPathEvaluator::RuntimeSource runtime, AnswerCallback answer);
    // Ends the evaluation in hand and waits for it.
    ~LXPathEvaluationQueue();
    LXPathEvaluationQueue(const LXPathEvaluationQueue&) = delete;
    LXPathEvaluationQueue& operator=(const LXPathEvaluationQueue&) = delete;

    // Queues the request in place of any waiting one; returns its number (never 0).
    std::uint64_t Post(LXPathRequest request);
    // The number of the last request posted: an answer with another number is stale.
    std::uint64_t GetLastNumber() const;
    // Ends the evaluation in hand (its answer says it was stopped); a request waiting behind it
    // still runs.
    void StopEvaluation();
    // Whether the worker is evaluating a request now.
    bool IsEvaluating() const;
    // Ends the evaluation in hand and the worker; later posts are dropped.
    void Stop();

private:
    void Run();

    LXPathEvaluator::RuntimeSource m_runtime;
    AnswerCallback m_answer;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<LXPathRequest> m_waiting;
    std::uint64_t m_lastNumber = 0;
    bool m_stopping = false;
    bool m_evaluating = false;
    LJavaStop m_stop; // the stop of the evaluation in hand
    std::thread m_worker;
};

// "JSON Pointer Evaluator" while the Editor page shows an active JSON document, else "XPath
// Evaluator".
std::u16string XPathPaneCaption(bool editorPage, const LContentFormat* activeDocumentFormat);

// Why the pane does not evaluate on a document shown in the view; empty where it does. The
// large-file view holds a window of the file's lines, not the document, and a file that size
// would not fit the evaluator's memory budget.
std::u16string_view XPathNotEvaluatedReason(LViewKind viewKind);

// The page of the main window, as the pane sees it.
enum class LXPathPage { Editor, LargeFileViewer, Other };
// Why the pane does not evaluate while the main window shows a page other than the Editor's
// (it evaluates the Editor page's active document); empty on the Editor page. Lines apart.
std::u16string_view XPathNotEvaluatedOnPage(LXPathPage page);
