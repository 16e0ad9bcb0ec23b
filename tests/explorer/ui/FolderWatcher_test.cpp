// The folder watcher on a console event loop (no display): a burst of changes (an atomic save
// writes a temporary file and renames it into place) gives one notification, reading gives
// none, and a watch set before the loop runs begins once it does.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "explorer/core/FolderUpdate.h"
#include "explorer/ui/LFolderWatcher.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

class FolderWatcher : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_wx.IsOk());
        wxAppConsole* const app = wxAppConsole::GetInstance();
        m_loop.reset(app->GetTraits()->CreateEventLoop());
    }

    // Runs the console event loop for the given time (at least one round), or until done() holds.
    void RunLoop(std::chrono::milliseconds time, const std::function<bool()>& done = nullptr) {
        wxAppConsole* const app = wxAppConsole::GetInstance();
        wxEventLoopActivator active(m_loop.get());
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (!(done && done())) {
            m_loop->DispatchTimeout(10);
            app->ProcessPendingEvents();
            if (std::chrono::steady_clock::now() >= deadline)
                break;
        }
    }

    LNotifyCallback Recorder() {
        return [this](int id, std::uint64_t jobId) { m_seen.push_back({id, jobId}); };
    }

    static void AtomicSave(const std::filesystem::path& target, std::string_view bytes) {
        const std::filesystem::path temp = target.parent_path() / (".~" + target.filename().string());
        qv::test::WriteFileBytes(temp, bytes);
        std::filesystem::rename(temp, target);
    }

    wxInitializer m_wx;
    std::unique_ptr<wxEventLoopBase> m_loop;
    qv::test::TempDir m_dir;
    std::vector<std::pair<int, std::uint64_t>> m_seen;
};

TEST_F(FolderWatcher, AnAtomicSaveBurstGivesOneNotificationAndReadingGivesNone) {
    qv::test::WriteFileBytes(m_dir / "a.xml", "<a/>");
    LFolderWatcher watcher(Recorder());
    {
        wxEventLoopActivator active(m_loop.get());
        watcher.SetFolders({qv::test::U16Path(m_dir.path())});
    }
    EXPECT_EQ(watcher.GetWatchedCount(), 1u);
    RunLoop(100ms);
    ASSERT_TRUE(m_seen.empty());

    // Three saves in a row, each a temporary file renamed onto the file: one burst, told only
    // when it is over (the watcher's timer starts as the loop takes the first change).
    const auto saved = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
        AtomicSave(m_dir / "a.xml", "<a>" + std::to_string(i) + "</a>");
    RunLoop(qv::test::kHangBound, [&] { return !m_seen.empty(); });
    EXPECT_GE(std::chrono::steady_clock::now() - saved, std::chrono::milliseconds(LChangeBurst::kDelayMs))
        << "the burst is told only when it is over";
    RunLoop(700ms); // nothing more follows
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].first, notify::kFolderChanged);
    EXPECT_EQ(m_seen[0].second, watcher.GetId());

    // Reading a file is no change.
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "a.xml"), "<a>2</a>");
    RunLoop(800ms);
    EXPECT_EQ(m_seen.size(), 1u);

    // A later change is a burst of its own; so is a file that goes.
    qv::test::WriteFileBytes(m_dir / "b.xml", "<b/>");
    RunLoop(qv::test::kHangBound, [&] { return m_seen.size() == 2; });
    std::filesystem::remove(m_dir / "a.xml");
    RunLoop(qv::test::kHangBound, [&] { return m_seen.size() == 3; });
    EXPECT_EQ(m_seen.size(), 3u);

    // Stopped: nothing more.
    watcher.Stop();
    qv::test::WriteFileBytes(m_dir / "c.xml", "<c/>");
    RunLoop(800ms);
    EXPECT_EQ(m_seen.size(), 3u);
}

TEST_F(FolderWatcher, FollowsEveryFolderItIsGivenAndSkipsOnesThatAreGone) {
    qv::test::TempDir other;
    LFolderWatcher watcher(Recorder());
    // Set before the loop runs: the watch begins once it does.
    watcher.SetFolders({qv::test::U16Path(m_dir.path()), qv::test::U16Path(other.path()),
                        qv::test::U16Path(m_dir / "gone")});
    RunLoop(100ms);
    EXPECT_EQ(watcher.GetWatchedCount(), 2u);
    qv::test::WriteFileBytes(other / "x.json", "{}");
    RunLoop(qv::test::kHangBound, [&] { return !m_seen.empty(); });
    EXPECT_EQ(m_seen.size(), 1u);
    // Sub-folders are not followed.
    std::filesystem::create_directory(m_dir / "sub");
    RunLoop(qv::test::kHangBound, [&] { return m_seen.size() == 2; });
    ASSERT_EQ(m_seen.size(), 2u);
    qv::test::WriteFileBytes(m_dir / "sub" / "deep.xml", "<d/>");
    RunLoop(900ms);
    EXPECT_EQ(m_seen.size(), 2u);
}

} // namespace
