// The explorer's jobs on temporary trees, with a notifier that records what reaches the "GUI
// thread" (this test's thread). Also run under ThreadSanitizer (label tsan).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/xml/ScanXMLInfo.h"
#include "explorer/core/LExplorerListModel.h"
#include "explorer/core/LFolderListingJob.h"
#include "explorer/core/LXMLInfoReaderJob.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using namespace std::chrono_literals;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;
using Clock = std::chrono::steady_clock;

// What the hub would queue: every notification in order, with the job that sent it.
class Recorder {
public:
    // onNotify runs on the job's thread, before the notification is recorded.
    LNotifyCallback Notifier(std::function<void(int)> onNotify = nullptr) {
        // The lambda keeps this, so the Recorder must outlive every job given the notifier.
        // onNotify runs before the lock is taken, so a callback that calls into the job does not
        // hold the recorder's mutex while it does.
        return [this, onNotify](int id, std::uint64_t jobId) {
            if (onNotify)
                onNotify(id);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ids.push_back(id);
            m_jobIds.push_back(jobId);
            // Wakes WaitFor, which checks again for the id it is waiting on.
            m_signal.notify_all();
        };
    }
    std::vector<int> Ids() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ids;
    }
    // Also true when nothing has been recorded.
    bool AllFrom(std::uint64_t jobId) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::all_of(m_jobIds.begin(), m_jobIds.end(), [&](std::uint64_t id) { return id == jobId; });
    }
    // Gives up after 120 s and returns false, so a job that never sends the id fails the test
    // rather than hanging it.
    bool WaitFor(int id) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_signal.wait_for(lock, 120s,
                                 [&] { return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end(); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::vector<int> m_ids;
    std::vector<std::uint64_t> m_jobIds;
};

// Creates empty files f0.xml, f1.xml and so on with open and close; they have no content.
void MakeEmptyFiles(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const int fd = ::open((folder / ("f" + std::to_string(i) + ".xml")).c_str(),
                              O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

// Sets only the folder and the recurse flag; every other option keeps its default.
LFolderListingOptions Options(const std::filesystem::path& folder, bool recurse = false) {
    LFolderListingOptions options;
    options.m_folder = U16Path(folder);
    options.m_recurse = recurse;
    return options;
}

// Sorted, so that comparisons do not depend on the order the listing found the entries in.
std::vector<std::u16string> Paths(const WSFileStorage& storage) {
    std::vector<std::u16string> paths;
    for (const auto& record : storage)
        paths.push_back(record->GetPath());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(FolderListingJob, FiftyThousandFilesCountUpThenDoneThenEnded) {
    TempDir dir;
    MakeEmptyFiles(dir / "big", 50000);
    Recorder recorder;
    LFolderListingJob job(Options(dir / "big"), recorder.Notifier());
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(job.Start());
    // The storage is taken only after the ended notification, when the job has handed it over.
    ASSERT_TRUE(recorder.WaitFor(notify::kListingEnded));
    const Clock::duration took = Clock::now() - start;
    const std::unique_ptr<WSFileStorage> storage = job.TakeStorage();
    ASSERT_NE(storage, nullptr);
    // The 50000 files plus the "/.." parent entry make 50001.
    EXPECT_EQ(storage->size(), 50001u); // with the parent entry
    EXPECT_EQ(job.GetCount(), 50001u);
    EXPECT_TRUE(job.GetOutcome().m_error.empty());
    EXPECT_EQ(storage->GetFolderPath(), U16Path(dir / "big"));
    EXPECT_NE(storage->FindRecord(U16Path(dir / "big") + u"/.."), nullptr);

    const std::vector<int> ids = recorder.Ids();
    ASSERT_GE(ids.size(), 3u);
    // Progress is reported from the first record onward, so it comes ahead of any other
    // notification.
    EXPECT_EQ(ids[0], notify::kListingProgress); // the count shows from the first record
    EXPECT_EQ(ids[ids.size() - 2], notify::kListingDone);
    EXPECT_EQ(ids.back(), notify::kListingEnded);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), notify::kListingDone), 1);
    EXPECT_TRUE(recorder.AllFrom(job.GetId()));
    // at most one progress notification per 100 ms, whatever the speed
    const auto progress = std::count(ids.begin(), ids.end(), notify::kListingProgress);
    // A listing that took 1.25 s may send at most 1 + 12 = 13 progress notifications.
    EXPECT_LE(static_cast<std::size_t>(progress), 1u + static_cast<std::size_t>(took / 100ms));
}

TEST(FolderListingJob, LinkLoopsEndAndLinksShowAsRows) {
    TempDir dir;
    std::filesystem::create_directories(dir / "root" / "sub");
    WriteFileBytes(dir / "root" / "sub" / "a.xml", "<a/>");
    // "back" leads from inside the tree to the tree's root, and "self" leads to its own folder.
    // The recursive listing must return anyway, with each link as a row that is not entered.
    std::filesystem::create_directory_symlink(dir / "root", dir / "root" / "sub" / "back");
    std::filesystem::create_directory_symlink(".", dir / "root" / "self");
    std::filesystem::create_symlink(dir / "nowhere", dir / "root" / "broken.xml");
    WSFileStorage storage;
    LFolderListingOutcome outcome;
    ASSERT_TRUE(ListFolder(Options(dir / "root", true), storage, outcome));
    const std::u16string root = U16Path(dir / "root");
    EXPECT_EQ(Paths(storage),
              (std::vector<std::u16string>{root + u"/..", root + u"/broken.xml", root + u"/self",
                                           root + u"/sub", root + u"/sub/a.xml", root + u"/sub/back"}));
    EXPECT_TRUE(storage.FindRecord(root + u"/sub/back")->IsFolder());
    const WSFileRecord* broken = storage.FindRecord(root + u"/broken.xml");
    // A link that leads nowhere is still a file row, of kind Link, that cannot be read.
    EXPECT_TRUE(broken->IsFile());
    EXPECT_EQ(broken->GetKind(), LFileKind::Link);
    EXPECT_FALSE(broken->CanBeRead());
}

// A link out of the listed tree to the listed folder or one above it (to "/": the whole file
// system) is a row, never entered; a link to a folder elsewhere is entered once, however many
// links lead there.
TEST(FolderListingJob, LinksToAnAncestorAreListedNotEnteredAndNoFolderTwice) {
    TempDir dir;
    std::filesystem::create_directories(dir / "root" / "sub");
    std::filesystem::create_directories(dir / "elsewhere");
    WriteFileBytes(dir / "root" / "sub" / "a.xml", "<a/>");
    WriteFileBytes(dir / "elsewhere" / "e.xml", "<e/>");
    std::filesystem::create_directory_symlink("/", dir / "root" / "top");
    std::filesystem::create_directory_symlink(dir.path(), dir / "root" / "sub" / "up");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "root" / "out");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "root" / "sub" / "again");
    WSFileStorage storage;
    LFolderListingOutcome outcome;
    LFolderListingOptions options = Options(dir / "root", true);
    // An empty m_cutShort shows that the listing never reached the bound, so the link to "/" was
    // not entered.
    options.m_entryBound = 1000; // without the rule the listing of "/" stops here
    ASSERT_TRUE(ListFolder(options, storage, outcome));
    EXPECT_EQ(outcome.m_cutShort, u"");
    const std::u16string root = U16Path(dir / "root");
    std::vector<std::u16string> paths = Paths(storage);
    // The folder elsewhere shows under whichever of its two links was entered first.
    const auto found = std::remove_if(paths.begin(), paths.end(),
                                      [](const std::u16string& path) { return path.ends_with(u"/e.xml"); });
    EXPECT_EQ(paths.end() - found, 1) << "entered once";
    paths.erase(found, paths.end());
    EXPECT_EQ(paths, (std::vector<std::u16string>{root + u"/..", root + u"/out", root + u"/sub",
                                                  root + u"/sub/a.xml", root + u"/sub/again",
                                                  root + u"/sub/up", root + u"/top"}));
    // A link to a folder shows as a folder even though it is not entered.
    EXPECT_TRUE(storage.FindRecord(root + u"/top")->IsFolder());
}

// The bound ends a listing with what it has, and so does the user's Stop (the job's finish):
// the rows listed so far, done told, a message saying so.
TEST(FolderListingJob, TheBoundAndStopEndTheListingWithWhatItHas) {
    TempDir dir;
    MakeEmptyFiles(dir / "big", 50);
    WSFileStorage storage;
    LFolderListingOutcome outcome;
    LFolderListingOptions options = Options(dir / "big");
    options.m_entryBound = 20;
    ASSERT_TRUE(ListFolder(options, storage, outcome));
    // A bound of 20 over 50 files keeps 20 entries plus the parent entry.
    EXPECT_EQ(storage.size(), 21u) << "twenty entries and the parent entry";
    EXPECT_EQ(outcome.m_cutShort, u"The listing ended at 20 entries, the most one listing shows.");
    EXPECT_TRUE(outcome.m_error.empty());

    MakeEmptyFiles(dir / "many", 20000);
    Recorder recorder;
    LFolderListingJob* self = nullptr;
    // Asks the job to finish on the first progress notification. self is set after construction
    // and before Start, and no notification arrives before Start.
    LFolderListingJob job(Options(dir / "many"), recorder.Notifier([&](int id) {
        if (id == notify::kListingProgress)
            self->RequestFinish();
    }));
    self = &job;
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(recorder.WaitFor(notify::kListingEnded));
    const std::vector<int> ids = recorder.Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), notify::kListingDone), 1);
    const std::unique_ptr<WSFileStorage> listed = job.TakeStorage();
    ASSERT_NE(listed, nullptr);
    // Fewer than the 20000 files and the parent entry, so the finish cut the listing short.
    EXPECT_LT(listed->size(), 20001u);
    EXPECT_NE(listed->FindRecord(U16Path(dir / "many") + u"/.."), nullptr);
    // The count in the message leaves out the parent entry, hence size() - 1.
    EXPECT_EQ(job.GetOutcome().m_cutShort,
              u"The listing was stopped at " + qv::U16(std::to_string(listed->size() - 1)) + u" entries.");
}

TEST(FolderListingJob, TreeListingNestsAndUnreadableSubFoldersAreSkipped) {
    TempDir dir;
    std::filesystem::create_directories(dir / "root" / "sub" / "deep");
    std::filesystem::create_directories(dir / "root" / "closed");
    WriteFileBytes(dir / "root" / "sub" / "deep" / "d.xml", "<d/>");
    LFolderListingOptions options = Options(dir / "root", true);
    // In tree mode each folder keeps its own entries as children, so the top level holds only sub,
    // closed and the parent entry.
    options.m_flat = false;
    WSFileStorage storage;
    LFolderListingOutcome outcome;
    ASSERT_TRUE(ListFolder(options, storage, outcome));
    WSFileRecord* sub = storage.FindRecord(U16Path(dir / "root" / "sub"));
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->FindChildren(), nullptr);
    const WSFileRecord* deep = sub->FindChildren()->FindRecord(U16Path(dir / "root" / "sub" / "deep"));
    ASSERT_NE(deep, nullptr);
    ASSERT_NE(deep->FindChildren(), nullptr);
    EXPECT_EQ(deep->FindChildren()->size(), 1u);
    EXPECT_EQ(storage.size(), 3u); // sub, closed, parent entry

    // root ignores folder modes: the check runs as another user, who may enter the others
    for (const auto& open : {dir.path(), dir / "root", dir / "root" / "sub", dir / "root" / "sub" / "deep"})
        ::chmod(open.c_str(), 0755);
    ::chmod((dir / "root" / "closed").c_str(), 0);
    const std::u16string closed = U16Path(dir / "root" / "closed");
    // Run as another user, the listing succeeds and records "closed" as its one skipped entry,
    // while still showing it as a row.
    EXPECT_EQ(qv::test::RunUnprivileged([&] {
                  WSFileStorage tree;
                  LFolderListingOutcome skipped;
                  return ListFolder(Options(dir / "root", true), tree, skipped) &&
                         skipped.m_skipped.size() == 1 && skipped.m_skipped[0].rfind(closed, 0) == 0 &&
                         tree.FindRecord(closed);
              }),
              0);
    ::chmod((dir / "root" / "closed").c_str(), 0700);
}

TEST(FolderListingJob, HiddenFilesOnlyWhenAskedAndFIFOsNeverOpened) {
    TempDir dir;
    WriteFileBytes(dir / ".hidden.xml", "<h/>");
    WriteFileBytes(dir / "shown.xml", "<s/>");
    ASSERT_EQ(::mkfifo((dir / "pipe.xml").c_str(), 0600), 0);
    LFolderListingOptions options = Options(dir.path());
    WSFileStorage storage;
    LFolderListingOutcome outcome;
    // A name that starts with a dot is left out unless m_includeHidden is set.
    ASSERT_TRUE(ListFolder(options, storage, outcome));
    EXPECT_EQ(storage.FindRecord(U16Path(dir / ".hidden.xml")), nullptr);
    options.m_includeHidden = true;
    ASSERT_TRUE(ListFolder(options, storage, outcome));
    const WSFileRecord* hidden = storage.FindRecord(U16Path(dir / ".hidden.xml"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->IsHidden());
    EXPECT_FALSE(storage.FindRecord(U16Path(dir / "shown.xml"))->IsHidden());
    // The parent entry ends in "/..", yet it does not count as hidden.
    EXPECT_FALSE(storage.FindRecord(U16Path(dir.path()) + u"/..")->IsHidden());

    const WSFileRecord* pipe = storage.FindRecord(U16Path(dir / "pipe.xml"));
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(pipe->GetKind(), LFileKind::Fifo);
    EXPECT_TRUE(pipe->IsFile());
    // The FIFO is a file row, but the model never asks a reader for it.
    LExplorerListModel model;
    model.FillFromStorage(storage);
    for (const LXMLInfoRequest& request : model.BuildReaderSnapshot())
        EXPECT_NE(request.m_path, pipe->GetPath());
    // asked for it anyway (it became a FIFO since it was listed): not opened, so no wait for a writer
    LXMLInfoScanner scanner;
    // The request carries the record id, the path and the listed size.
    const LXMLInfoResult result = LXMLInfoReaderJob::ReadFile({1, pipe->GetPath(), 0}, u"", scanner);
    EXPECT_FALSE(result.m_scanned);
}

// The folder is removed on the first progress notification, and the removed flag stops that from
// happening again. The job still sends done exactly once, hands over an empty storage, and names
// the removal in its error.
TEST(FolderListingJob, AFolderRemovedWhileListedEndsWithItsMessage) {
    TempDir dir;
    MakeEmptyFiles(dir / "going", 5000);
    Recorder recorder;
    bool removed = false;
    LFolderListingJob job(Options(dir / "going"), recorder.Notifier([&](int id) {
        if (id == notify::kListingProgress && !removed) {
            removed = true; // the first progress comes after the first record
            std::filesystem::remove_all(dir / "going");
        }
    }));
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(recorder.WaitFor(notify::kListingEnded));
    const std::vector<int> ids = recorder.Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), notify::kListingDone), 1);
    const std::unique_ptr<WSFileStorage> storage = job.TakeStorage();
    ASSERT_NE(storage, nullptr);
    EXPECT_TRUE(storage->empty());
    EXPECT_NE(job.GetOutcome().m_error.find(u"removed while it was listed"), std::u16string::npos)
        << testing::PrintToString(job.GetOutcome().m_error);

    WSFileStorage missing;
    LFolderListingOutcome outcome;
    // Listing a folder that no longer exists returns false and says it cannot be listed.
    EXPECT_FALSE(ListFolder(Options(dir / "going"), missing, outcome));
    EXPECT_NE(outcome.m_error.find(u"cannot be listed"), std::u16string::npos);
}

// Unlike a finish, a stop sends no done: ended is the last notification and the job hands over no
// storage.
TEST(FolderListingJob, StoppedMidListingEndsWithoutDoneAndHandsOverNothing) {
    TempDir dir;
    MakeEmptyFiles(dir / "big", 20000);
    Recorder recorder;
    LFolderListingJob* self = nullptr;
    LFolderListingJob job(Options(dir / "big"), recorder.Notifier([&](int id) {
        if (id == notify::kListingProgress)
            self->RequestStop();
    }));
    self = &job;
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(recorder.WaitFor(notify::kListingEnded));
    const std::vector<int> ids = recorder.Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), notify::kListingDone), 0);
    EXPECT_EQ(ids.back(), notify::kListingEnded);
    EXPECT_LT(job.GetCount(), 20000u);
    EXPECT_EQ(job.TakeStorage(), nullptr);

    // a job dropped while it runs is stopped and joined by its destructor
    auto running = std::make_unique<LFolderListingJob>(Options(dir / "big"), nullptr);
    ASSERT_TRUE(running->Start());
    running.reset();
}

// Each file declares its own namespace, "urn:n" followed by its number, so a row's cell text shows
// which file it came from.
void MakeXMLFiles(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i)
        WriteFileBytes(folder / ("doc" + std::to_string(i) + ".xml"),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc xmlns=\"urn:n" + std::to_string(i) +
                           "\"/>\n");
}

// COUNT XML files listed into storage and shown by model.
void ListXMLFiles(const std::filesystem::path& folder, int count, WSFileStorage& storage,
                  LExplorerListModel& model) {
    MakeXMLFiles(folder, count);
    LFolderListingOutcome outcome;
    ASSERT_TRUE(ListFolder(Options(folder), storage, outcome));
    model.FillFromStorage(storage);
}

TEST(XMLInfoReaderJob, ASupersededReaderStopsAndItsResultsAreDropped) {
    TempDir dir;
    WSFileStorage storage;
    LExplorerListModel model;
    // ListXMLFiles uses ASSERT, which returns only from the helper; this wrapper stops the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(ListXMLFiles(dir / "docs", 1000, storage, model));
    const std::vector<LXMLInfoRequest> snapshot = model.BuildReaderSnapshot();
    ASSERT_EQ(snapshot.size(), 1000u);

    // the first reader (one thread, so that it stops after exactly 10): drained as results
    // come; after 10 a newer reader takes over
    Recorder first;
    LXMLInfoReaderJob* old = nullptr;
    std::vector<LXMLInfoResult> oldResults;
    // The callback takes the results on every notification and stops the reader once 10 have
    // arrived. On one thread, no other read is under way when the stop lands.
    LXMLInfoReaderJob reader(snapshot, u"", first.Notifier([&](int) {
        for (LXMLInfoResult& result : old->TakeResults())
            oldResults.push_back(std::move(result));
        if (oldResults.size() >= 10)
            old->RequestStop();
    }),
                             notify::kXMLInfoRead, 1);
    old = &reader;
    // The model accepts results only from the reader it last registered.
    model.SetCurrentReader(reader.GetId());
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(reader.WaitForEnd(120s));
    EXPECT_EQ(oldResults.size(), 10u);
    EXPECT_EQ(reader.GetReadCount(), 10u);
    EXPECT_TRUE(reader.GetCurrentPath().empty());

    // the newer one on several threads: every file read once
    Recorder second;
    LXMLInfoReaderJob newer(model.BuildReaderSnapshot(), u"", second.Notifier(), notify::kXMLInfoRead,
                            LXMLInfoReaderJob::kMaxThreads);
    model.SetCurrentReader(newer.GetId());
    ASSERT_TRUE(newer.Start());
    ASSERT_TRUE(newer.WaitForEnd(120s));
    EXPECT_TRUE(second.AllFrom(newer.GetId()));
    // a result of the old reader that arrives late finds no taker
    for (LXMLInfoResult& result : oldResults)
        EXPECT_EQ(model.SetItemXMLInfo(result.m_recordId, std::move(result.m_info), reader.GetId()), -1);
    std::vector<LXMLInfoResult> results = newer.TakeResults();
    ASSERT_EQ(results.size(), 1000u);
    std::vector<std::uint64_t> ids;
    for (const LXMLInfoResult& result : results)
        ids.push_back(result.m_recordId);
    std::sort(ids.begin(), ids.end());
    // No record id appears twice, so across all the threads each file was read once.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    for (LXMLInfoResult& result : results) {
        EXPECT_TRUE(result.m_scanned);
        EXPECT_GE(model.SetItemXMLInfo(result.m_recordId, std::move(result.m_info), newer.GetId()), 0);
    }
    const long row = model.FindRow(storage.FindRecord(U16Path(dir / "docs" / "doc7.xml"))->GetId());
    // Cell 8 shows the namespace declaration and cell 4 the encoding from the XML declaration.
    EXPECT_EQ(model.GetCellText(static_cast<std::size_t>(row), 8), u"xmlns=\"urn:n7\"");
    EXPECT_EQ(model.GetCellText(static_cast<std::size_t>(row), 4), u"UTF-8");
    // Rows that already have their XML info are not asked for again.
    EXPECT_TRUE(model.BuildReaderSnapshot().empty());
}

TEST(XMLInfoReaderJob, StoppedOnSeveralThreadsKeepsEveryResultItReadAndEndsLast) {
    TempDir dir;
    WSFileStorage storage;
    LExplorerListModel model;
    ASSERT_NO_FATAL_FAILURE(ListXMLFiles(dir / "docs", 1000, storage, model));
    Recorder recorder;
    LXMLInfoReaderJob* self = nullptr;
    // Every notification asks for a stop. Reads already in flight on the other threads finish, and
    // their results are kept.
    LXMLInfoReaderJob reader(model.BuildReaderSnapshot(), u"",
                             recorder.Notifier([&](int) { self->RequestStop(); }), notify::kXMLInfoRead,
                             LXMLInfoReaderJob::kMaxThreads);
    self = &reader;
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(reader.WaitForEnd(120s));
    // the last notification is sent before the end, so it has been recorded by now
    const std::vector<int> ids = recorder.Ids();
    ASSERT_GE(ids.size(), 2u); // results waiting, then the end
    EXPECT_TRUE(recorder.AllFrom(reader.GetId()));
    const std::vector<LXMLInfoResult> results = reader.TakeResults();
    // Every file the reader counts has its result handed over; after that the reader holds no
    // more.
    EXPECT_EQ(results.size(), reader.GetReadCount());
    EXPECT_LT(results.size(), 1000u);
    EXPECT_TRUE(reader.TakeResults().empty());
    std::vector<std::uint64_t> recordIds;
    for (const LXMLInfoResult& result : results)
        recordIds.push_back(result.m_recordId);
    std::sort(recordIds.begin(), recordIds.end());
    EXPECT_EQ(std::unique(recordIds.begin(), recordIds.end()), recordIds.end());

    // one dropped while its threads read is stopped and joined by its destructor
    auto running = std::make_unique<LXMLInfoReaderJob>(model.BuildReaderSnapshot(), u"", recorder.Notifier(),
                                                       notify::kXMLInfoRead, LXMLInfoReaderJob::kMaxThreads);
    ASSERT_TRUE(running->Start());
    running.reset();
}

TEST(XMLInfoReaderJob, LargeFilesAreReadUpToTheirRootOnly) {
    TempDir dir;
    // well-formed up to the root's start tag, broken further on
    const std::string head = "<root xmlns:x=\"urn:x\">";
    // kLargeFileSize spaces, with the root's start tag at the front and "<<<" at the end, so the
    // file is ill-formed only near its end.
    std::string body(static_cast<std::size_t>(LXMLInfoReaderJob::kLargeFileSize), ' ');
    body.replace(0, head.size(), head);
    body.replace(body.size() - 3, 3, "<<<");
    WriteFileBytes(dir / "limit.xml", body); // 10,485,760 bytes: read whole, and found broken
    // One byte over the size, which switches the reader to stopping at the root's start tag.
    WriteFileBytes(dir / "large.xml", body + " ");
    LXMLInfoScanner scanner;
    const LXMLInfoResult whole = LXMLInfoReaderJob::ReadFile(
        {1, U16Path(dir / "limit.xml"), LXMLInfoReaderJob::kLargeFileSize}, u"", scanner);
    EXPECT_FALSE(whole.m_scanned);
    const LXMLInfoResult rootOnly = LXMLInfoReaderJob::ReadFile(
        {2, U16Path(dir / "large.xml"), LXMLInfoReaderJob::kLargeFileSize + 1}, u"", scanner);
    EXPECT_TRUE(rootOnly.m_scanned);
    EXPECT_EQ(rootOnly.m_info->m_namespaceURIs, std::vector<std::u16string>{u"urn:x"});
    // what a failed scan found still reaches the row
    EXPECT_EQ(whole.m_info->m_namespaceURIs, std::vector<std::u16string>{u"urn:x"});
}

} // namespace
