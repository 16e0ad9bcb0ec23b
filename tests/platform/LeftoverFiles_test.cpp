// Files a killed process leaves behind (working copies, part files) are found again through the
// ledger: a later start removes those whose maker is gone, never one a live maker holds, nor
// anything a record does not name or that is no longer a plain file of this user.
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/LeftoverFiles.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using qv::test::TempDir;
using qv::test::WriteFileBytes;

// A maker in a process of its own: enters path in the ledger, makes the file and ends without
// removing either, as a killed process would (the lock goes with the process).
void KilledMaker(const std::string& ledger, const fs::path& path) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* record = new qv::LeftoverRecord; // never destroyed
        const bool entered = record->Enter(path.string(), ledger);
        WriteFileBytes(path, "a copy of the user's file");
        _exit(entered ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::size_t Records(const std::string& ledger) {
    std::size_t count = 0;
    std::error_code code;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(ledger, code))
        ++count;
    return count;
}

TEST(LeftoverFiles, ALaterStartRemovesWhatKilledMakersLeftAndNothingElse) {
    TempDir dir;
    const std::string ledger = (dir / "state" / "leftovers").string();
    fs::create_directories(dir / "work");
    const fs::path killed = dir / "work" / "0A1B-killed.bak";
    KilledMaker(ledger, killed);
    // A record whose file became a link (or was replaced by one): the link and its target stay.
    const fs::path target = dir / "work" / "users-file.xml";
    WriteFileBytes(target, "<user/>");
    const fs::path linked = dir / "work" / "0A1B-linked.bak";
    KilledMaker(ledger, linked);
    fs::remove(linked);
    fs::create_symlink(target, linked);
    // A record whose file is gone already (put in place before the kill).
    const fs::path gone = dir / "work" / "0A1B-gone.bak";
    KilledMaker(ledger, gone);
    fs::remove(gone);
    // A live maker's copy, and a file nobody entered.
    qv::LeftoverRecord live;
    const fs::path held = dir / "work" / "0A1B-held.bak";
    ASSERT_TRUE(live.Enter(held.string(), ledger));
    WriteFileBytes(held, "being edited");
    const fs::path unrelated = dir / "work" / "0A1B-other.bak";
    WriteFileBytes(unrelated, "not made here");
    // A record being made this moment (empty, not yet locked) is left for a minute.
    WriteFileBytes(fs::path(ledger) / "record-abcdef.txt", "");
    ASSERT_EQ(Records(ledger), 5u);

    EXPECT_EQ(qv::RemoveLeftoverFiles(ledger), 1);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(unrelated));
    EXPECT_EQ(Records(ledger), 2u) << "the live maker's and the one being made";

    // Its maker done with it: the record goes, and the file is the maker's business.
    live.Remove();
    EXPECT_EQ(Records(ledger), 1u);
    EXPECT_EQ(qv::RemoveLeftoverFiles(ledger), 0);
    EXPECT_TRUE(fs::exists(held));
}

TEST(LeftoverFiles, ARecordIsRefusedForWhatIsNoAbsolutePath) {
    TempDir dir;
    const std::string ledger = (dir / "leftovers").string();
    qv::LeftoverRecord record;
    EXPECT_FALSE(record.Enter("relative.bak", ledger));
    EXPECT_FALSE(record.Enter("/a\nb.bak", ledger));
    EXPECT_FALSE(record.IsEntered());
    EXPECT_TRUE(record.Enter((dir / "x.bak").string(), ledger));
    EXPECT_EQ(fs::status(ledger).permissions(), fs::perms::owner_all);
}

} // namespace
