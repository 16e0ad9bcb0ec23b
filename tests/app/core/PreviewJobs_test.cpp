// The Preview pane's runs off the GUI thread: a newer run of a document supersedes an older one
// (whose late answer and output never show), a cancelled run leaves no file behind whether it
// ends before or after the cancel, and only the answer taken puts the output in place.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/core/LBackgroundJobs.h"
#include "app/core/LPreviewJobs.h"
#include "engine/xslt/LXSLEngine.h"
#include "platform/Utf.h"
#include "tests/support/FakeXSLEngine.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using qv::test::U16Path;

// The notifications as the GUI thread would receive them.
class Posted {
public:
    LNotifyCallback Callback() {
        return [this](int id, std::uint64_t jobId) {
            std::lock_guard lock(m_mutex);
            if (id == notify::kPreviewDone)
                m_done.push_back(jobId);
            m_changed.notify_all();
        };
    }
    bool WaitFor(std::uint64_t jobId) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, 120s, [&] { return std::find(m_done.begin(), m_done.end(), jobId) != m_done.end(); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::uint64_t> m_done;
};

// A transformation that writes its text once let go (at once without a gate).
LPreviewJobs::Work Writing(std::string text, std::shared_future<void> gate = {},
                           LPreviewOutcome::Kind kind = LPreviewOutcome::Kind::File) {
    return [text, gate, kind](const std::u16string& output) {
        if (gate.valid())
            gate.wait();
        LPreviewOutcome outcome;
        outcome.kind = kind;
        if (!output.empty())
            qv::test::WriteFileBytes(qv::PathToNative(output), text);
        if (kind == LPreviewOutcome::Kind::Failed)
            outcome.error = u"Error on applying the stylesheet";
        if (kind == LPreviewOutcome::Kind::Page)
            outcome.page = qv::Utf8ToUtf16(text);
        return outcome;
    };
}

class PreviewJobsTest : public ::testing::Test {
protected:
    const LDocumentInterface* Document(int n) {
        return reinterpret_cast<const LDocumentInterface*>(&m_slots[n]);
    }
    LPreviewFileEntry File(const char* name, bool generated = true) {
        return {U16Path(m_dir / name), generated};
    }
    // Files in the folder other than the named ones.
    std::vector<std::string> Leftovers() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    qv::test::TempDir m_dir;
    char m_slots[4] = {};
    Posted m_posted;
    LBackgroundJobs m_jobs;
};

TEST_F(PreviewJobsTest, ANewerRunSupersedesAnOlderOneThatEndsLater) {
    LPreviewJobs runs(&m_jobs, m_posted.Callback());
    const LPreviewFileEntry file = File("A.html");
    std::promise<void> slow;
    const std::uint64_t older =
        runs.Start(Document(0), file, true, Writing("older", slow.get_future().share()));
    const std::uint64_t newer = runs.Start(Document(0), file, false, Writing("newer"));
    EXPECT_TRUE(runs.IsRunning(Document(0)));
    EXPECT_EQ(runs.GetRunningCount(), 1u);

    ASSERT_TRUE(m_posted.WaitFor(newer));
    std::optional<LPreviewRunResult> result = runs.TakeFinished(newer);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->document, Document(0));
    EXPECT_EQ(result->outcome.kind, LPreviewOutcome::Kind::File);
    EXPECT_FALSE(result->tellFailure);
    EXPECT_FALSE(runs.IsRunning(Document(0)));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "A.html"), "newer");

    // The older run ends after: its answer is never handed out and its output goes.
    slow.set_value();
    ASSERT_TRUE(m_posted.WaitFor(older));
    EXPECT_FALSE(runs.TakeFinished(older));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "A.html"), "newer");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"A.html"});
    EXPECT_EQ(m_jobs.GetCount(), 0u);
}

TEST_F(PreviewJobsTest, ACancelledRunLeavesNoFileWhetherItEndsBeforeOrAfter) {
    for (const bool endsFirst : {false, true}) {
        SCOPED_TRACE(endsFirst ? "ended before the cancel" : "ends after the cancel");
        LPreviewJobs runs(&m_jobs, m_posted.Callback());
        std::promise<void> gate;
        const std::uint64_t id =
            runs.Start(Document(1), File("B.html"), true, Writing("b", gate.get_future().share()));
        if (endsFirst) {
            gate.set_value();
            ASSERT_TRUE(m_posted.WaitFor(id));
            EXPECT_TRUE(fs::exists(qv::PathToNative(LPreviewJobs::RunOutputPath(File("B.html").path, id))));
            runs.Cancel(Document(1));
        } else {
            runs.Cancel(Document(1));
            gate.set_value();
            ASSERT_TRUE(m_posted.WaitFor(id));
        }
        EXPECT_FALSE(runs.IsRunning(Document(1)));
        EXPECT_FALSE(runs.TakeFinished(id));
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(m_jobs.GetCount(), 0u);
    }
}

TEST_F(PreviewJobsTest, OnlyATakenFileAnswerTakesThePreviewFilesPlace) {
    LPreviewJobs runs(&m_jobs, m_posted.Callback());
    qv::test::WriteFileBytes(m_dir / "C.html", "before");
    const struct {
        const char* name;
        LPreviewFileEntry file;
        LPreviewOutcome::Kind kind;
        std::string expected; // the preview file afterwards
    } cases[] = {
        {"failed", File("C.html"), LPreviewOutcome::Kind::Failed, "before"},
        {"made", File("C.html"), LPreviewOutcome::Kind::File, "made"},
        // The document's own file: the output is a page and nothing is written.
        {"page", File("own.html", false), LPreviewOutcome::Kind::Page, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t id = runs.Start(Document(2), c.file, true, Writing(c.name, {}, c.kind));
        // Nothing is in place before the answer is taken.
        ASSERT_TRUE(m_posted.WaitFor(id));
        if (c.file.generated) {
            EXPECT_NE(qv::test::ReadFileBytes(m_dir / "C.html"), c.name);
        }
        std::optional<LPreviewRunResult> result = runs.TakeFinished(id);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->outcome.kind, c.kind);
        EXPECT_TRUE(result->tellFailure);
        if (c.kind == LPreviewOutcome::Kind::Failed) {
            EXPECT_EQ(result->outcome.error, u"Error on applying the stylesheet");
        }
        if (c.kind == LPreviewOutcome::Kind::Page) {
            EXPECT_EQ(result->outcome.page, u"page");
        }
        if (c.file.generated) {
            EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "C.html"), c.expected);
        }
        EXPECT_EQ(Leftovers(), std::vector<std::string>{"C.html"});
        // Taken once only.
        EXPECT_FALSE(runs.TakeFinished(id));
    }
}

TEST_F(PreviewJobsTest, RunsOfDifferentDocumentsGoSideBySideAndTheEndWaitsForTheRunUnderWay) {
    std::promise<void> gate;
    std::uint64_t stuck = 0;
    std::thread release;
    {
        LPreviewJobs runs(&m_jobs, m_posted.Callback());
        stuck = runs.Start(Document(0), File("D0.html"), true, Writing("d0", gate.get_future().share()));
        const std::uint64_t other = runs.Start(Document(3), File("D3.html"), true, Writing("d3"));
        EXPECT_EQ(runs.GetRunningCount(), 2u);
        ASSERT_TRUE(m_posted.WaitFor(other));
        ASSERT_TRUE(runs.TakeFinished(other));
        EXPECT_TRUE(runs.IsRunning(Document(0)));
        EXPECT_EQ(m_jobs.GetCount(), 1u);
        // The runs go while one is still under way (as at the program's end).
        release = std::thread([&gate] {
            std::this_thread::sleep_for(150ms);
            gate.set_value();
        });
    }
    release.join();
    // The end waited for the run, which let go of its output.
    EXPECT_EQ(m_jobs.GetCount(), 0u);
    EXPECT_TRUE(m_posted.WaitFor(stuck));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"D3.html"});
}

// An engine whose transformation to a file blocks until let go, and which tells when it goes.
struct EngineLife {
    std::promise<void> entered;
    std::shared_future<void> gate;
    std::atomic<bool> inside{false};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedInside{false};
};

class BlockingEngine : public qv::test::FakeXSLEngine {
public:
    explicit BlockingEngine(EngineLife& life, std::u16string text) : m_life(life) {
        replies = {Reply{true, std::move(text), {}}};
    }
    ~BlockingEngine() override {
        m_life.destroyedInside = m_life.inside.load();
        m_life.destroyed = true;
    }
    // Holds the preview's file output at the gate.
    bool Transform(const LXSLRequest& request, LXSLMessageList& messages) override {
        if (!request.stylesheet.IsText() || !request.outputPath.IsSet())
            return FakeXSLEngine::Transform(request, messages);
        m_life.inside = true;
        m_life.entered.set_value();
        m_life.gate.wait();
        const bool ok = FakeXSLEngine::Transform(request, messages);
        if (ok)
            qv::test::WriteFileBytes(qv::PathToNative(request.outputPath.Get()), qv::Utf16ToUtf8(output));
        m_life.inside = false;
        return ok;
    }

private:
    EngineLife& m_life;
};

LPreviewPlan TransformPlan() {
    LPreviewPlan plan;
    plan.decided = false;
    plan.toFile = true;
    plan.stylesheetText = u"<xsl:stylesheet/>";
    plan.outcome.stylesheetPath = u"/in/list.xsl";
    plan.path = u"/in/list.xml";
    plan.text = u"<list/>";
    return plan;
}

TEST_F(PreviewJobsTest, AnEngineReplacedDuringARunGoesOnlyWhenTheRunEnds) {
    LPreviewJobs runs(&m_jobs, m_posted.Callback());
    std::promise<void> gate;
    EngineLife oldLife;
    oldLife.gate = gate.get_future().share();
    // The application's engine, as Options replace it.
    std::shared_ptr<LXSLEngine> current = std::make_shared<BlockingEngine>(oldLife, u"old engine");
    const LPreviewFileEntry file = File("E.html");
    const std::uint64_t id = runs.StartTransform(Document(0), file, true, current, TransformPlan());
    ASSERT_EQ(oldLife.entered.get_future().wait_for(120s), std::future_status::ready);

    EngineLife newLife;
    std::promise<void> open;
    open.set_value();
    newLife.gate = open.get_future().share();
    current = std::make_shared<BlockingEngine>(newLife, u"new engine");
    EXPECT_FALSE(oldLife.destroyed);

    gate.set_value();
    ASSERT_TRUE(m_posted.WaitFor(id));
    std::optional<LPreviewRunResult> result = runs.TakeFinished(id);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome.kind, LPreviewOutcome::Kind::File);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "E.html"), "old engine");
    // Its last user is gone, and it never went under a transformation.
    EXPECT_TRUE(oldLife.destroyed);
    EXPECT_FALSE(oldLife.destroyedInside);

    // The next run uses the new engine.
    const std::uint64_t next = runs.StartTransform(Document(0), file, true, current, TransformPlan());
    ASSERT_TRUE(m_posted.WaitFor(next));
    ASSERT_TRUE(runs.TakeFinished(next));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "E.html"), "new engine");
    EXPECT_FALSE(newLife.destroyed);
}

TEST_F(PreviewJobsTest, AtTheEndARunInsideTheEngineIsWaitedForAndLeavesNothing) {
    LPreviewJobs runs(&m_jobs, m_posted.Callback());
    std::promise<void> gate;
    EngineLife life;
    life.gate = gate.get_future().share();
    auto engine = std::make_shared<BlockingEngine>(life, u"late");
    qv::test::WriteFileBytes(m_dir / "F.html", "shown");
    const std::uint64_t id = runs.StartTransform(Document(1), File("F.html"), true, engine, TransformPlan());
    ASSERT_EQ(life.entered.get_future().wait_for(120s), std::future_status::ready);
    // The application lets go of the engine as it exits; the run still holds it.
    engine.reset();
    std::thread release([&gate] {
        std::this_thread::sleep_for(150ms);
        gate.set_value();
    });
    runs.EndAll();
    release.join();
    // Nothing runs any more, nothing holds the engine (it may go before the Java runtime does),
    // and the late run changed nothing.
    EXPECT_FALSE(life.inside);
    EXPECT_TRUE(life.destroyed);
    EXPECT_FALSE(life.destroyedInside);
    EXPECT_EQ(m_jobs.GetCount(), 0u);
    EXPECT_FALSE(runs.IsRunning(Document(1)));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"F.html"});
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "F.html"), "shown");
    EXPECT_FALSE(runs.TakeFinished(id));
}

} // namespace
