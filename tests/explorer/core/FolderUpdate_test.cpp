/*
 * Tests the pieces that keep a listed folder current. WatchedFolders turns a listing folder and a
 * document path into the folders to watch. LChangeBurst folds a run of change events into one
 * update. MergeFolderUpdate folds a fresh scan into the current storage: it keeps the records that
 * survive, reports which of them changed, and returns the verdicts that are now out of date.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "explorer/core/FolderUpdate.h"

namespace {

// Adds a record under "/d/" and returns the pointer the storage now holds, which the tests later
// compare against.
WSFileRecord* Add(WSFileStorage& storage, std::u16string name, std::int64_t size, bool folder = false) {
    auto record = std::make_unique<WSFileRecord>(u"/d/" + name);
    record->SetSize(size);
    record->SetFolder(folder);
    return storage.AddRecord(std::move(record));
}

// Trailing slashes, "//", "." and ".." are folded before folders are compared, so each of the
// first three calls yields one folder. The document's folder is added only when it differs. An
// empty folder yields just the document's folder, and a path with no slash such as "Untitled1"
// adds nothing.
TEST(FolderUpdate, WatchedFoldersHoldTheDocumentsFolderOnlyWhenItIsAnother) {
    using Folders = std::vector<std::u16string>;
    EXPECT_EQ(WatchedFolders(u"/data", u"/data/a.xml"), Folders{u"/data"});
    EXPECT_EQ(WatchedFolders(u"/data/", u"/data//./a.xml"), Folders{u"/data"});
    EXPECT_EQ(WatchedFolders(u"/data/sub/..", u"/data/a.xml"), Folders{u"/data"});
    // paths are case-sensitive here: another case is another folder
    EXPECT_EQ(WatchedFolders(u"/data", u"/Data/a.xml"), (Folders{u"/data", u"/Data"}));
    EXPECT_EQ(WatchedFolders(u"/data", u"/a.xml"), (Folders{u"/data", u"/"}));
    EXPECT_EQ(WatchedFolders(u"", u"/x/a.xml"), Folders{u"/x"});
    EXPECT_EQ(WatchedFolders(u"/data", u"Untitled1"), Folders{u"/data"});
}

// OnChange returns true only for the first change since the last update, which is when the caller
// starts the timer. OnTimer returns true once if a change is pending, and false otherwise.
TEST(FolderUpdate, ABurstOfChangesIsOneUpdate) {
    LChangeBurst burst;
    EXPECT_FALSE(burst.OnTimer());
    EXPECT_TRUE(burst.OnChange());  // start the timer
    EXPECT_FALSE(burst.OnChange()); // the temporary file, the rename...
    EXPECT_FALSE(burst.OnChange());
    EXPECT_TRUE(burst.OnTimer()); // one update
    EXPECT_FALSE(burst.OnTimer());
    EXPECT_TRUE(burst.OnChange()); // the next save is a burst of its own
}

// A changed file's verdict was about the file as it was: it leaves the record (which shows
// unchecked) for the caller to check the file again; an unchanged file keeps its own.
TEST(FolderUpdate, MergeKeepsRecordsAndReportsWhatChangedWithTheirStaleResults) {
    // The current storage holds six records. same keeps size 10, edited grows from 10 to 99,
    // touched grows from 10 to 11 with no verdict, gone is missing from the scan, x turns from a
    // file into a folder, and sub is a folder in both.
    WSFileStorage current;
    current.SetFolderPath(u"/d");
    WSFileRecord* same = Add(current, u"same.xml", 10);
    WSFileRecord* edited = Add(current, u"edited.xml", 10);
    auto results = std::make_unique<LValidateResults>();
    results->m_done = results->m_valid = true;
    const LValidateResults* editedResults = results.get();
    edited->SetValidateResults(std::move(results));
    edited->SetSignResults(std::make_unique<LValidateResults>());
    same->SetValidateResults(std::make_unique<LValidateResults>());
    const LValidateResults* sameResults = same->GetValidateResults();
    WSFileRecord* touched = Add(current, u"touched.xml", 10); // changed, never checked
    const std::uint64_t editedId = edited->GetId();
    WSFileRecord* gone = Add(current, u"gone.xml", 10);
    WSFileRecord* becameFolder = Add(current, u"x", 10);
    Add(current, u"sub", 0, true);
    const std::uint64_t goneId = gone->GetId();
    const std::uint64_t becameId = becameFolder->GetId();

    WSFileStorage scan;
    Add(scan, u"sub", 0, true);
    Add(scan, u"edited.xml", 99);
    Add(scan, u"same.xml", 10);
    Add(scan, u"new.xml", 5);
    Add(scan, u"x", 0, true);
    Add(scan, u"touched.xml", 11);
    // The merge takes the scan's records, which leaves the scan empty.
    LFolderUpdate update = MergeFolderUpdate(current, scan);

    EXPECT_TRUE(scan.empty());
    // Only records present in both, with the same kind and a different size, count as changed.
    ASSERT_EQ(update.m_changed, (std::vector<WSFileRecord*>{edited, touched}));
    EXPECT_EQ(edited->GetSize(), 99);
    EXPECT_EQ(edited->GetId(), editedId);
    // The record and its id survive, but both of its verdicts are removed. Only the validation
    // verdict comes back as stale, and it is the same object; touched had none, so it adds no
    // entry.
    EXPECT_EQ(edited->GetValidateResults(), nullptr) << "unchecked until checked again";
    EXPECT_EQ(edited->GetSignResults(), nullptr);
    ASSERT_EQ(update.m_staleResults.size(), 1u);
    EXPECT_EQ(update.m_staleResults[0].first, edited);
    EXPECT_EQ(update.m_staleResults[0].second.get(), editedResults);
    EXPECT_EQ(same->GetValidateResults(), sameResults);
    std::vector<std::uint64_t> removed;
    for (const auto& record : update.m_removed)
        removed.push_back(record->GetId());
    // A file that became a folder is removed and added again, not changed, so x's old record is
    // among the removed.
    EXPECT_EQ(removed, (std::vector<std::uint64_t>{goneId, becameId}));
    ASSERT_EQ(update.m_added.size(), 2u);
    EXPECT_EQ(update.m_added[0]->GetPath(), u"/d/new.xml");
    EXPECT_TRUE(update.m_added[1]->IsFolder());
    // Six records before the merge, two removed and two added, leaves six.
    EXPECT_EQ(current.size(), 6u);
    EXPECT_EQ(current.FindRecord(u"/d/same.xml"), same);
}

} // namespace
