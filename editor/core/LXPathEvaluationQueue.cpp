/*
 * Runs the pane's XPath requests on one worker thread that waits on a condition variable for a
 * single waiting slot. Post numbers a request and puts it in the slot; the worker moves it out,
 * evaluates it and hands the answer to the callback unless a newer request or Stop has come in the
 * meantime. One mutex guards the slot, the counter and both flags, and m_stop carries a stop
 * request into the evaluator that the worker owns. The pane's caption and its not-evaluated
 * messages are decided here as well.
 */
#include "editor/core/LXPathEvaluationQueue.h"

// The thread starts inside the initializer list and begins Run at once; this holds together
// because m_worker is declared after every member Run reads, so they are built before it starts.
LXPathEvaluationQueue::LXPathEvaluationQueue(LXPathEvaluator::RuntimeSource runtime, AnswerCallback answer)
    : m_runtime(std::move(runtime)), m_answer(std::move(answer)), m_worker([this] { Run(); }) {}

LXPathEvaluationQueue::~LXPathEvaluationQueue() {
    Stop();
}

std::uint64_t LXPathEvaluationQueue::Post(LXPathRequest request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The number is taken before the stopping check, so numbers keep rising even after Stop, and
    // the first one is 1.
    request.m_number = ++m_lastNumber;
    if (!m_stopping) {
        m_waiting = std::move(request);
        m_wake.notify_one();
        // The evaluation in hand answers an older request, which nobody waits for now.
        if (m_evaluating)
            m_stop.Request();
    }
    return m_lastNumber;
}

std::uint64_t LXPathEvaluationQueue::GetLastNumber() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastNumber;
}

void LXPathEvaluationQueue::StopEvaluation() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_evaluating)
        m_stop.Request();
}

bool LXPathEvaluationQueue::IsEvaluating() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_evaluating;
}

void LXPathEvaluationQueue::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Dropping the waiting request makes the worker leave at its wait instead of running it.
        m_waiting.reset();
        if (m_evaluating)
            m_stop.Request();
    }
    m_wake.notify_one();
    if (m_worker.joinable())
        m_worker.join();
}

void LXPathEvaluationQueue::Run() {
    // The evaluator (and its Java bridge) belongs to this thread.
    LXPathEvaluator evaluator(m_runtime);
    evaluator.SetStop(&m_stop);
    for (;;) {
        LXPathRequest request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_evaluating = false;
            m_wake.wait(lock, [&] { return m_stopping || m_waiting; });
            if (m_stopping)
                return;
            request = std::move(*m_waiting);
            m_waiting.reset();
            // Reset under the lock and before m_evaluating turns true: a stop asked for the
            // previous evaluation does not end this one, and any Post from now on sees
            // m_evaluating and stops this one.
            m_stop.Reset();
            m_evaluating = true;
        }
        LXPathAnswer answer;
        answer.m_number = request.m_number;
        std::unique_ptr<LXercesValidateResults> parseResults;
        answer.m_wellFormed = evaluator.Evaluate(std::move(request.m_text), request.m_expression,
                                                 request.m_context, answer.m_rows, parseResults);
        answer.m_rows.m_documentSerial = request.m_documentSerial;
        answer.m_parseResults = std::move(parseResults);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A newer request is waiting or the queue is going: nobody wants this one.
            if (m_stopping || (m_waiting && m_waiting->m_number > answer.m_number))
                continue;
        }
        // Called without the lock, so the callback may call Post or GetLastNumber on this queue
        // without blocking on the mutex the worker would otherwise hold.
        m_answer(std::move(answer));
    }
}

std::u16string_view XPathNotEvaluatedReason(LViewKind viewKind) {
    if (viewKind == LViewKind::LargeFile)
        return u"Not evaluated in the large-file view: it holds only a window of the file's lines.";
    return {};
}

std::u16string_view XPathNotEvaluatedOnPage(LXPathPage page) {
    switch (page) {
    // The Editor page is where the pane evaluates, so it falls through to the empty text.
    case LXPathPage::Editor:
        break;
    case LXPathPage::LargeFileViewer:
        return u"Not evaluated on the Large File Viewer page:\nit shows a window of the file's lines.\n"
               u"XPath is evaluated on the active document of the Editor page.";
    case LXPathPage::Other:
        return u"XPath is evaluated on the active document of the Editor page.";
    }
    return {};
}

std::u16string XPathPaneCaption(bool editorPage, const LContentFormat* activeDocumentFormat) {
    // A null format, as when there is no active document, gives the XPath caption.
    if (editorPage && activeDocumentFormat && *activeDocumentFormat == LContentFormat::JSON)
        return u"JSON Pointer Evaluator";
    return u"XPath Evaluator";
}
