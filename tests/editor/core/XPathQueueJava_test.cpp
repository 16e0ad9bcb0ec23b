// The XPath pane's evaluation queue with Saxon in the process's VM: an evaluation that would never
// end is ended by a newer request and by the queue's end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "editor/core/LXPathEvaluationQueue.h"
#include "engine/java/LJavaRuntime.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/XercesTestEnv.h"

namespace {

// Gathers answers that arrive from the queue's worker thread. Readers lock mutex before looking at
// list.
struct Answers {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<LXPathAnswer> list;

    void Add(LXPathAnswer answer) {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(std::move(answer));
        arrived.notify_all();
    }
    // The bound only catches a hang.
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(120), [&] { return list.size() >= count; });
    }
};

// The document serial keeps its default value; only the text and the expression are set.
LXPathRequest Request(std::u16string expression) {
    LXPathRequest request;
    request.m_text = u"<a><b/></a>";
    request.m_expression = std::move(expression);
    return request;
}

// The two ranges of 1000000000 values each make 10^18 additions, so the evaluation can end only
// when something stops it.
const char16_t* const kEndless = u"sum(for $i in 1 to 1000000000, $j in 1 to 1000000000 return $j)";

class XPathQueueJava : public testing::Test {
protected:
    // A machine without Java skips the test. Any other state than Running fails it.
    void SetUp() override {
        std::string why;
        const qv::test::JavaState state = qv::test::EnsureJava(why);
        if (state == qv::test::JavaState::NotFound)
            GTEST_SKIP() << why;
        ASSERT_EQ(state, qv::test::JavaState::Running) << why;
    }
    // Spins with yield until the worker has really started evaluating, so the next call interrupts
    // a running evaluation and not a waiting request.
    static void WaitUntilEvaluating(const LXPathEvaluationQueue& queue) {
        while (!queue.IsEvaluating())
            std::this_thread::yield();
    }
};

} // namespace

TEST_F(XPathQueueJava, ANewerRequestEndsTheRunningEvaluation) {
    Answers answers;
    LXPathEvaluationQueue queue([] { return &GetJavaRuntime(); },
                                [&](LXPathAnswer a) { answers.Add(std::move(a)); });
    queue.Post(Request(kEndless));
    WaitUntilEvaluating(queue);
    // Posting while the endless evaluation runs ends it. Its answer is dropped because a newer
    // request is waiting.
    const std::uint64_t last = queue.Post(Request(u"count(//b)"));
    ASSERT_TRUE(answers.WaitFor(1));
    std::lock_guard<std::mutex> lock(answers.mutex);
    ASSERT_EQ(answers.list.size(), 1u);
    EXPECT_EQ(answers.list[0].m_number, last);
    // The second row holds the count of b elements in the request's text, which is 1.
    ASSERT_EQ(answers.list[0].m_rows.m_rows.size(), 2u);
    EXPECT_EQ(answers.list[0].m_rows.m_rows[1].m_value, u"1");
}

TEST_F(XPathQueueJava, StopEvaluationAndTheQueuesEndEndTheRunningEvaluation) {
    Answers answers;
    {
        LXPathEvaluationQueue queue([] { return &GetJavaRuntime(); },
                                    [&](LXPathAnswer a) { answers.Add(std::move(a)); });
        queue.Post(Request(kEndless));
        WaitUntilEvaluating(queue);
        // Ends the running evaluation. Its answer arrives with an error row carrying kStoppedText
        // as the last row.
        queue.StopEvaluation();
        ASSERT_TRUE(answers.WaitFor(1));
        // This second endless evaluation is ended only by the queue's destruction, which gives no
        // answer. The list therefore stays at one answer.
        queue.Post(Request(kEndless));
        WaitUntilEvaluating(queue);
    } // the queue's end waits for its worker, whose evaluation it ends
    std::lock_guard<std::mutex> lock(answers.mutex);
    ASSERT_EQ(answers.list.size(), 1u);
    EXPECT_EQ(answers.list[0].m_rows.m_rows.back().m_kind, LXPathResultKind::Error);
    EXPECT_EQ(answers.list[0].m_rows.m_rows.back().m_value, LXPathEvaluator::kStoppedText);
}
