// The XML commands' schema history, the XPath pane's caption, and the queue that
// evaluates off the GUI thread: answers numbered, a waiting request replaced by a newer one and
// the answer to an overtaken request dropped (without a Java VM: the one error row).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "editor/core/LXPathEvaluationQueue.h"
#include "editor/core/XMLCommands.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"
#include "tests/support/XercesTestEnv.h"

namespace {

TEST(XMLCommands, BrowsedSchemasGoToTheFrontOnce) {
    std::vector<std::u16string> history{u"/s/a.xsd", u"/s/b.xsd"};
    AddToSchemaHistory(u"/s/b.xsd", history);
    EXPECT_EQ(history, (std::vector<std::u16string>{u"/s/a.xsd", u"/s/b.xsd"}));
    AddToSchemaHistory(u"/s/B.xsd", history); // another file here
    AddToSchemaHistory(u"", history);
    EXPECT_EQ(history, (std::vector<std::u16string>{u"/s/B.xsd", u"/s/a.xsd", u"/s/b.xsd"}));
}

// Pretty-print on a document's text: what the document takes (a new text, results, a message, or
// nothing). A text the serializer cannot write keeps the document's text and says why: every
// private-use character taken leaves no stand-in for its references.
TEST(XMLCommands, PrettyPrintOutcomes) {
    using Step = LPrettyPrintOutcome::Step;
    std::u16string everyPrivateUse = u"<r>&amp;<!--";
    for (char16_t c = 0xE000; c <= 0xF8FF; ++c)
        everyPrivateUse += c;
    everyPrivateUse += u"--></r>";
    const struct {
        const char* name;
        std::u16string text;
        Step step;
        std::u16string formatted;
        std::u16string messageStart;
    } rows[] = {
        {"empty", u"", Step::Unchanged, u"", u""},
        {"nested", u"<?xml version=\"1.0\"?><r><a>1</a><b/></r>", Step::Formatted,
         u"<?xml version=\"1.0\"?>\n<r>\n  <a>1</a>\n  <b/>\n</r>\n", u""},
        {"a reference kept as written", u"<!DOCTYPE r [<!ENTITY e \"x\">]><r><a>&e;</a></r>", Step::Formatted,
         u"<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r>\n  <a>&e;</a>\n</r>\n", u""},
        {"not well-formed", u"<r><a>1</r>", Step::Errors, u"", u""},
        {"no stand-in left", everyPrivateUse, Step::Failed, u"",
         std::u16string(kPrettyPrintFailedMessage) + u"Unable to write the pretty-printed document."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const LPrettyPrintOutcome outcome = PrettyPrintText(row.text);
        EXPECT_EQ(outcome.step, row.step);
        EXPECT_EQ(qv::U8(outcome.text), qv::U8(row.formatted));
        EXPECT_EQ(qv::U8(outcome.message).rfind(qv::U8(row.messageStart), 0), 0u) << qv::U8(outcome.message);
        EXPECT_EQ(outcome.message.empty(), row.step != Step::Failed);
        EXPECT_EQ(outcome.results != nullptr, row.step == Step::Errors);
        if (outcome.results) {
            EXPECT_GT(outcome.results->GetErrorCount(), 0);
            ASSERT_GT(outcome.results->GetCount(), 1u);
            EXPECT_EQ(outcome.results->GetResult(outcome.results->GetCount() - 1)->m_description,
                      kPrettyPrintErrorsMessage);
        }
    }
}

TEST(XPathPaneCaption, JSONOnlyOnTheEditorPage) {
    const LContentFormat json = LContentFormat::JSON, xml = LContentFormat::XML;
    EXPECT_EQ(XPathPaneCaption(true, &json), u"JSON Pointer Evaluator");
    EXPECT_EQ(XPathPaneCaption(false, &json), u"XPath Evaluator");
    EXPECT_EQ(XPathPaneCaption(true, &xml), u"XPath Evaluator");
    EXPECT_EQ(XPathPaneCaption(true, nullptr), u"XPath Evaluator");
}

// Collects the answers the worker hands over.
struct Answers {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<LXPathAnswer> list;

    void Add(LXPathAnswer answer) {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(std::move(answer));
        arrived.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(120), [&] { return list.size() >= count; });
    }
};

LXPathRequest Request(std::u16string expression) {
    LXPathRequest request;
    request.m_documentSerial = 7;
    request.m_text = u"<a><b/></a>";
    request.m_expression = std::move(expression);
    return request;
}

TEST(XPathEvaluationQueue, WithoutJavaEveryAnswerIsTheOneErrorRow) {
    Answers answers;
    LXPathEvaluationQueue queue([] { return static_cast<LJavaRuntime*>(nullptr); },
                                [&](LXPathAnswer a) { answers.Add(std::move(a)); });
    const std::uint64_t number = queue.Post(Request(u"count(//b)"));
    ASSERT_TRUE(answers.WaitFor(1));
    ASSERT_EQ(answers.list.size(), 1u);
    const LXPathAnswer& answer = answers.list[0];
    EXPECT_EQ(answer.m_number, number);
    EXPECT_EQ(answer.m_rows.m_documentSerial, 7u);
    ASSERT_EQ(answer.m_rows.m_rows.size(), 1u);
    EXPECT_EQ(answer.m_rows.m_rows[0].m_kind, LXPathResultKind::Error);
    EXPECT_EQ(answer.m_rows.m_rows[0].m_value, LXPathEvaluator::kNoJavaText);
}

// While one evaluation runs, later requests replace each other; the running one's answer is
// dropped because a newer request waits, and only the last request is answered.
TEST(XPathEvaluationQueue, OvertakenRequestsAreNeverAnswered) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> started{0};
    Answers answers;
    LXPathEvaluationQueue queue(
        [&]() -> LJavaRuntime* {
            ++started;
            std::unique_lock<std::mutex> lock(gate);
            opened.wait(lock, [&] { return open; });
            return nullptr;
        },
        [&](LXPathAnswer a) { answers.Add(std::move(a)); });
    queue.Post(Request(u"1"));
    while (started.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    queue.Post(Request(u"2"));
    const std::uint64_t last = queue.Post(Request(u"3"));
    EXPECT_EQ(queue.GetLastNumber(), last);
    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(answers.WaitFor(1));
    // One worker answers in turn: had the first or second request been answered, it would come
    // before the answer of a request posted now.
    const std::uint64_t after = queue.Post(Request(u"4"));
    ASSERT_TRUE(answers.WaitFor(2));
    std::lock_guard<std::mutex> lock(answers.mutex);
    ASSERT_EQ(answers.list.size(), 2u);
    EXPECT_EQ(answers.list[0].m_number, last);
    EXPECT_EQ(answers.list[1].m_number, after);
    EXPECT_EQ(started.load(), 3); // the first, the third and the fourth request ran, the second never did
}

TEST(XPathEvaluationQueue, StopEndsTheWorkerAndDropsLaterPosts) {
    Answers answers;
    LXPathEvaluationQueue queue([] { return static_cast<LJavaRuntime*>(nullptr); },
                                [&](LXPathAnswer a) { answers.Add(std::move(a)); });
    queue.Stop(); // the worker has ended: nobody is left to answer
    queue.Post(Request(u"1"));
    std::lock_guard<std::mutex> lock(answers.mutex);
    EXPECT_TRUE(answers.list.empty());
}

} // namespace
