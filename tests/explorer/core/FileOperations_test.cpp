/*
 * Tests the explorer's file operations: which rows may be renamed, checks on a new name, renames
 * that never replace a file, and moves to the desktop trash with a confirming question and a
 * second question to delete for good when no trash is available. It also tests how copy names are
 * chosen and how copies are made beside the original, including folders, links, being stopped, and
 * being killed at each step of the copy, which is done in forked children. Trash tests rely on
 * XDG_DATA_HOME pointing into the test's private area, with folders kept on the same file system.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "explorer/core/FileOperations.h"
#include "explorer/core/WSFileRecord.h"
#include "platform/AtomicFile.h"
#include "platform/FaultPoint.h"
#include "platform/LeftoverFiles.h"
#include "platform/Utf.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {

using qv::test::ReadFileBytes;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// A null record, the ".." row of a folder and a drive are refused; an ordinary folder may be
// renamed.
TEST(FileOperations, OnlyRecordRowsThatAreFilesOrFoldersCanBeRenamed) {
    EXPECT_FALSE(CanRenameRecord(nullptr));
    WSFileRecord parent(u"/data/..");
    parent.SetFolder(true);
    EXPECT_FALSE(CanRenameRecord(&parent));
    WSFileRecord drive(u"/media/usb");
    drive.SetDrive(true);
    EXPECT_FALSE(CanRenameRecord(&drive));
    WSFileRecord folder(u"/data/sub");
    folder.SetFolder(true);
    EXPECT_TRUE(CanRenameRecord(&folder));
}

TEST(FileOperations, NamesThatAreNoFileNamesAreRefused) {
    std::u16string target, error;
    // Empty, ".", "..", and names holding a slash are refused, each with a message.
    for (const char16_t* name : {u"", u".", u"..", u"a/b", u"/"}) {
        error.clear();
        EXPECT_FALSE(RenameTarget(u"/data/a.xml", name, target, error))
            << testing::PrintToString(std::u16string(name));
        EXPECT_FALSE(error.empty());
    }
    // A source with no folder part is refused; a good name is put in the source's own folder,
    // spaces included.
    EXPECT_FALSE(RenameTarget(u"a.xml", u"b.xml", target, error));
    ASSERT_TRUE(RenameTarget(u"/data/a.xml", u"b c.xml", target, error));
    EXPECT_EQ(target, u"/data/b c.xml");
}

TEST(FileOperations, RenameNeverReplacesAnExistingName) {
    TempDir dir;
    WriteFileBytes(dir / "a.xml", "first");
    WriteFileBytes(dir / "b.xml", "second");
    std::filesystem::create_directory(dir / "empty");
    std::u16string error;
    // an existing file, and an existing empty folder (which rename(2) would replace)
    for (const char16_t* taken : {u"b.xml", u"empty"}) {
        error.clear();
        EXPECT_FALSE(RenameFileNoReplace(U16Path(dir / "a.xml"), taken, error));
        EXPECT_NE(error.find(u"exists already"), std::u16string::npos) << testing::PrintToString(error);
    }
    EXPECT_EQ(ReadFileBytes(dir / "a.xml"), "first");
    EXPECT_EQ(ReadFileBytes(dir / "b.xml"), "second");

    ASSERT_TRUE(RenameFileNoReplace(U16Path(dir / "a.xml"), u"renamed.xml", error))
        << testing::PrintToString(error);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.xml"));
    EXPECT_EQ(ReadFileBytes(dir / "renamed.xml"), "first");
    // A source that does not exist fails with its own message.
    EXPECT_FALSE(RenameFileNoReplace(U16Path(dir / "missing.xml"), u"x.xml", error));
    EXPECT_NE(error.find(u"cannot be renamed"), std::u16string::npos);
}

TEST(FileOperations, TrashMovesFilesAwayAndListsWhatItCouldNot) {
    // the private data folder lies on the file system of the test's HOME: its trash is there
    const std::filesystem::path folder = qv::test::TestRoot() / "trash-test";
    std::filesystem::create_directories(folder);
    WriteFileBytes(folder / "old.xml", "<old/>");
    // One file that exists and one that does not: only the missing one is reported, and the other
    // is still moved.
    const std::vector<LTrashFailure> failures =
        TrashFiles({U16Path(folder / "old.xml"), U16Path(folder / "missing.xml")});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].m_path, U16Path(folder / "missing.xml"));
    EXPECT_FALSE(failures[0].m_message.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "old.xml"));
    // the desktop's trash holds it, with its contents
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr);
    EXPECT_EQ(ReadFileBytes(std::filesystem::path(dataHome) / "Trash" / "files" / "old.xml"), "<old/>");
}

// A folder on the file system of the private XDG_DATA_HOME, so that its trash is that one.
std::filesystem::path FreshFolderBesideTheTrash(const char* name) {
    // Anything left by an earlier run is removed first, so the names these tests expect are free.
    const std::filesystem::path folder = qv::test::TestRoot() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Records a failure when XDG_DATA_HOME is missing but still returns a path, so later reads fail
// the test rather than dereference null.
std::filesystem::path TrashFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    EXPECT_NE(dataHome, nullptr);
    return std::filesystem::path(dataHome ? dataHome : "/nonexistent") / "Trash";
}

TEST(FileOperations, DeleteNeverTakesTheParentEntryOrADrive) {
    // The parent entries, the empty path and the drive are dropped, and the order of the rest is
    // kept.
    const std::vector<LSelectedEntry> selection = {
        {u"/data/..", true, false},  {u"/data/a.xml", false, false}, {u"", false, false},
        {u"/media/usb", true, true}, {u"/data/sub", true, false},    {u"..", true, false}};
    EXPECT_EQ(FileAndFolderPaths(selection), (std::vector<std::u16string>{u"/data/a.xml", u"/data/sub"}));
    // The question uses the singular for exactly one item.
    EXPECT_EQ(TrashQuestion(1), u"Move 1 item to the trash?");
    EXPECT_EQ(TrashQuestion(2), u"Move 2 items to the trash?");
}

TEST(FileOperations, APathEndingInDotsNamesAFolderAndIsNeverRemoved) {
    // DIR/sub/.. is DIR: neither the trash nor a delete for good may take it by that name.
    const std::filesystem::path folder = FreshFolderBesideTheTrash("dots-test");
    std::filesystem::create_directories(folder / "sub");
    WriteFileBytes(folder / "sub" / "kept.xml", "<kept/>");
    const std::u16string sub = U16Path(folder / "sub");
    const std::vector<std::u16string> paths = {sub + u"/..", sub + u"/../", sub + u"/.", sub + u"/./"};
    // The same four paths go to both the trash and the delete for good, and each must be refused
    // with the reason and no offer of a second question.
    for (const auto& remove : {LTrashFunction(TrashFiles), LTrashFunction(DeleteForGood)}) {
        const std::vector<LTrashFailure> failures = remove(paths);
        ASSERT_EQ(failures.size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(failures[i].m_path, paths[i]);
            EXPECT_NE(failures[i].m_message.find(u"names a folder"), std::u16string::npos)
                << testing::PrintToString(failures[i].m_message);
            EXPECT_FALSE(failures[i].m_noTrash) << "no second question offers to delete it";
        }
        EXPECT_EQ(ReadFileBytes(folder / "sub" / "kept.xml"), "<kept/>");
    }
    // a ".." inside the path is an ordinary way there
    ASSERT_TRUE(TrashFiles({sub + u"/../sub/kept.xml"}).empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "sub" / "kept.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "sub"));
}

TEST(FileOperations, DeleteAsksOnceThenMovesEverythingToTheTrash) {
    const std::filesystem::path folder = FreshFolderBesideTheTrash("delete-test");
    WriteFileBytes(folder / "one.xml", "<one/>");
    std::filesystem::create_directory(folder / "sub");
    WriteFileBytes(folder / "sub" / "inner.json", "{}");
    const std::vector<std::u16string> paths = {U16Path(folder / "one.xml"), U16Path(folder / "sub")};
    qv::test::FakeUiHooks hooks;

    // No: nothing moves.
    hooks.answers = {false};
    // Answering no returns an empty list after exactly one question.
    EXPECT_TRUE(DeleteWithQuestions(paths, hooks).empty());
    ASSERT_EQ(hooks.questions.size(), 1u);
    EXPECT_EQ(hooks.questions[0].text, u"Move 2 items to the trash?");
    EXPECT_TRUE(std::filesystem::exists(folder / "one.xml"));

    // Yes: both in the desktop's trash with their records, one question, no message.
    hooks.questions.clear();
    hooks.answers = {true};
    // Answering yes returns every path that was moved, and each .trashinfo record holds the
    // original path.
    EXPECT_EQ(DeleteWithQuestions(paths, hooks), paths);
    EXPECT_EQ(hooks.questions.size(), 1u);
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "one.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "sub"));
    EXPECT_EQ(ReadFileBytes(TrashFolder() / "files" / "one.xml"), "<one/>");
    EXPECT_EQ(ReadFileBytes(TrashFolder() / "files" / "sub" / "inner.json"), "{}");
    const std::string info = ReadFileBytes(TrashFolder() / "info" / "one.xml.trashinfo");
    EXPECT_NE(info.find("Path=" + (folder / "one.xml").string()), std::string::npos) << info;
}

TEST(FileOperations, WithoutATrashOnlyASecondYesDeletesForGood) {
    const std::filesystem::path folder = FreshFolderBesideTheTrash("no-trash-test");
    WriteFileBytes(folder / "kept.xml", "<kept/>");
    std::filesystem::create_directory(folder / "dir");
    WriteFileBytes(folder / "dir" / "a.xml", "<a/>");
    WriteFileBytes(folder / "outside.xml", "<outside/>");
    std::filesystem::create_symlink(folder / "outside.xml", folder / "dir" / "link.xml");
    const std::u16string dir = U16Path(folder / "dir");
    const std::u16string missing = U16Path(folder / "missing.xml");
    // The trash of a drive without one: every path fails as GIO says then, or as a missing file.
    const LTrashFunction noTrash = [&](const std::vector<std::u16string>& paths) {
        std::vector<LTrashFailure> failures;
        for (const std::u16string& path : paths)
            failures.push_back({path, u"no trash", path != missing});
        return failures;
    };
    qv::test::FakeUiHooks hooks;

    // Yes, then no: everything stays.
    hooks.answers = {true, false};
    // The second question names the paths and defaults to no, and answering no leaves everything
    // in place without a message.
    EXPECT_TRUE(DeleteWithQuestions({dir}, hooks, noTrash).empty());
    ASSERT_EQ(hooks.questions.size(), 2u);
    EXPECT_NE(hooks.questions[1].text.find(u"Delete them for good?"), std::u16string::npos);
    EXPECT_NE(hooks.questions[1].text.find(dir), std::u16string::npos);
    EXPECT_FALSE(hooks.questions[1].defaultAnswer);
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "dir" / "a.xml"));

    // Yes twice: the folder goes for good, the file its link named stays; the missing file is
    // told in one message.
    hooks.questions.clear();
    hooks.answers = {true, true};
    // Only the folder is returned; the link inside it is removed as a link, so outside.xml
    // survives, and the missing file is reported in a single message.
    EXPECT_EQ(DeleteWithQuestions({dir, missing}, hooks, noTrash), std::vector<std::u16string>{dir});
    EXPECT_EQ(hooks.questions.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder / "dir"));
    EXPECT_EQ(ReadFileBytes(folder / "outside.xml"), "<outside/>");
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_NE(hooks.messages[0].text.find(missing), std::u16string::npos);
    EXPECT_EQ(ReadFileBytes(folder / "kept.xml"), "<kept/>");
}

TEST(FileOperations, ACopyTakesTheFirstFreeCopyName) {
    struct Case {
        const char16_t* name;
        bool folder;
        std::vector<std::u16string> taken;
        const char16_t* expected;
    };
    // " - Copy" goes before the last extension and then takes (2), (3) and so on; the first free
    // name wins, so a free plain Copy beats Copy (2); a leading dot is not an extension; and a
    // folder's name is never split.
    const Case cases[] = {
        {u"a.xml", false, {}, u"a - Copy.xml"},
        {u"a.xml", false, {u"a - Copy.xml"}, u"a - Copy (2).xml"},
        {u"a.xml", false, {u"a - Copy.xml", u"a - Copy (2).xml"}, u"a - Copy (3).xml"},
        {u"a.xml", false, {u"a - Copy (2).xml"}, u"a - Copy.xml"},
        {u"archive.tar.gz", false, {}, u"archive.tar - Copy.gz"},
        {u"README", false, {}, u"README - Copy"},
        {u".profile", false, {}, u".profile - Copy"},
        {u"data.d", true, {u"data.d - Copy"}, u"data.d - Copy (2)"},
        {u"größe ✓.json", false, {}, u"größe ✓ - Copy.json"},
    };
    for (const Case& c : cases) {
        const auto taken = [&](const std::u16string& name) {
            return std::find(c.taken.begin(), c.taken.end(), name) != c.taken.end();
        };
        EXPECT_EQ(FreeCopyName(c.name, c.folder, taken), c.expected) << qv::U8(c.name);
    }
}

TEST(FileOperations, CopyBesideNeverWritesOverAFileAndCopiesFoldersWhole) {
    TempDir dir;
    WriteFileBytes(dir / "a.xml", "<a/>");
    WriteFileBytes(dir / "a - Copy.xml", "<older copy/>");
    // The copy must carry the source's 0640 mode.
    std::filesystem::permissions(dir / "a.xml", std::filesystem::perms(0640));
    std::u16string copy, error;
    // " - Copy" is taken, so the copy becomes "Copy (2)" and the old copy keeps its contents.
    ASSERT_TRUE(CopyBeside(U16Path(dir / "a.xml"), copy, error)) << qv::U8(error);
    EXPECT_EQ(copy, U16Path(dir / "a - Copy (2).xml"));
    EXPECT_EQ(ReadFileBytes(dir / "a - Copy (2).xml"), "<a/>");
    EXPECT_EQ(ReadFileBytes(dir / "a - Copy.xml"), "<older copy/>");
    EXPECT_EQ(std::filesystem::status(dir / "a - Copy (2).xml").permissions(), std::filesystem::perms(0640));

    // A folder: its files, subfolders (an empty one too) and links as links.
    std::filesystem::create_directories(dir / "d" / "sub" / "empty");
    WriteFileBytes(dir / "d" / "x.json", "{\"x\":1}");
    WriteFileBytes(dir / "d" / "sub" / "y.xml", "<y/>");
    // A relative link must be copied as the same link text, not as the file it points to.
    std::filesystem::create_symlink("../x.json", dir / "d" / "sub" / "link.json");
    ASSERT_TRUE(CopyBeside(U16Path(dir / "d"), copy, error)) << qv::U8(error);
    EXPECT_EQ(copy, U16Path(dir / "d - Copy"));
    EXPECT_EQ(ReadFileBytes(dir / "d - Copy" / "x.json"), "{\"x\":1}");
    EXPECT_EQ(ReadFileBytes(dir / "d - Copy" / "sub" / "y.xml"), "<y/>");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "d - Copy" / "sub" / "empty"));
    EXPECT_EQ(std::filesystem::read_symlink(dir / "d - Copy" / "sub" / "link.json"), "../x.json");
    ASSERT_TRUE(CopyBeside(U16Path(dir / "d"), copy, error));
    EXPECT_EQ(copy, U16Path(dir / "d - Copy (2)"));

    // A link to the folder it is in: the copy lands in that folder and is not copied into itself.
    std::filesystem::create_symlink(".", dir / "d" / "here");
    ASSERT_TRUE(CopyBeside(U16Path(dir / "d" / "here"), copy, error)) << qv::U8(error);
    EXPECT_EQ(copy, U16Path(dir / "d" / "here - Copy"));
    EXPECT_EQ(ReadFileBytes(dir / "d" / "here - Copy" / "x.json"), "{\"x\":1}");
    EXPECT_FALSE(std::filesystem::exists(dir / "d" / "here - Copy" / "here - Copy"));
    std::filesystem::remove_all(dir / "d" / "here - Copy");
    std::filesystem::remove(dir / "d" / "here");

    // Stopped: nothing of the copy stays.
    EXPECT_FALSE(CopyBeside(U16Path(dir / "d"), copy, error, [] { return true; }));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "d - Copy (3)"));

    // A bare name and one with "./", from inside the folder: the copy lands beside it, under the
    // same name either way.
    {
        // Back restores the working folder when the block ends, even when an ASSERT returns from
        // the test early.
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        struct Back {
            std::filesystem::path to;
            ~Back() { std::filesystem::current_path(to); }
        } back{before};
        // The plain name and (2) are taken, so the bare name gives (3) and "./a.xml" gives (4), in
        // the same folder.
        ASSERT_TRUE(CopyBeside(u"a.xml", copy, error)) << qv::U8(error);
        EXPECT_EQ(ReadFileBytes(dir / "a - Copy (3).xml"), "<a/>");
        ASSERT_TRUE(CopyBeside(u"./a.xml", copy, error)) << qv::U8(error);
        EXPECT_EQ(ReadFileBytes(dir / "a - Copy (4).xml"), "<a/>");
        ASSERT_TRUE(CopyBeside(u"d", copy, error)) << qv::U8(error);
        EXPECT_TRUE(std::filesystem::is_directory(dir / "d - Copy (3)"));
        // No hidden temporary file may be left beside the copies.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
    std::filesystem::remove_all(dir / "d - Copy (3)");

    // A file that is not there, and the parent entry: refused with a message.
    for (const std::u16string& bad : {U16Path(dir / "missing.xml"), U16Path(dir / "..")}) {
        error.clear();
        EXPECT_FALSE(CopyBeside(bad, copy, error)) << qv::U8(bad);
        EXPECT_NE(error.find(u"cannot be copied"), std::u16string::npos) << qv::U8(error);
    }
}

// A copy takes its name only when whole: killed at any step (each piece of a file, its sync,
// its naming) it leaves no file or folder under a copy's name but a whole one. A file's unnamed
// temporary file leaves nothing; a named one (file systems without unnamed files), and a
// folder's copy under its temporary name, are in the leftovers ledger and go at the next start.
// Stopped, a copy leaves nothing.
TEST(FileOperations, ACopyCutAtAnyStepLeavesNoPartOfItUnderItsName) {
    TempDir dir;
    const std::filesystem::path work = dir / "work";
    std::filesystem::create_directories(work / "d" / "sub");
    // Keeps whatever the code writes under XDG_STATE_HOME inside this test's temporary folder.
    const qv::test::ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    // Three pieces of a file's copy.
    std::string content(17u << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + (i * 7919 + i / 4096) % 26);
    WriteFileBytes(work / "big.xml", content);
    WriteFileBytes(work / "d" / "big.xml", content);
    WriteFileBytes(work / "d" / "sub" / "small.xml", "<small/>");
    // A whole copy is the file's exact bytes, or, for a folder, exactly two regular files with the
    // right contents.
    const auto whole = [&](const std::filesystem::path& copy, bool folder) {
        if (!folder)
            return ReadFileBytes(copy) == content;
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(copy))
            files += entry.is_regular_file() ? 1 : 0;
        return files == 2 && ReadFileBytes(copy / "big.xml") == content &&
               ReadFileBytes(copy / "sub" / "small.xml") == "<small/>";
    };
    // Lists what the copy added to the work folder, leaving out the two sources.
    const auto others = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(work))
            if (entry.path().filename() != "big.xml" && entry.path().filename() != "d")
                names.push_back(entry.path().filename().string());
        return names;
    };
    for (const bool folder : {false, true}) {
        const std::filesystem::path source = work / (folder ? "d" : "big.xml");
        const std::filesystem::path copyPath = work / (folder ? "d - Copy" : "big - Copy.xml");
        std::u16string copy, error;
        // A limit far past reach lets the copy finish while its steps are counted; the count then
        // sets how many kill points are tried.
        qv::ArmFileOperationFailure(1L << 30);
        ASSERT_TRUE(CopyBeside(U16Path(source), copy, error)) << qv::U8(error);
        const long steps = qv::FileOperationsSeen();
        qv::ArmFileOperationFailure(0);
        ASSERT_GE(steps, 5);
        EXPECT_TRUE(whole(copyPath, folder));
        std::filesystem::remove_all(copyPath);
        // Each kill point is tried once with unnamed temporary files and once with named ones.
        for (const bool named : {false, true}) {
            for (long step = 1; step <= steps; ++step) {
                SCOPED_TRACE(std::string(folder ? "folder, " : "file, ") +
                             (named ? "named, step " : "unnamed, step ") + std::to_string(step));
                // The child kills itself at the chosen step; reaching _exit means no kill
                // happened, and WIFSIGNALED then fails.
                const pid_t pid = fork();
                if (pid == 0) {
                    qv::AllowUnnamedTempFiles(!named);
                    qv::ArmFileOperationKill(step);
                    std::u16string made, why;
                    CopyBeside(U16Path(source), made, why);
                    _exit(0);
                }
                int status = 0;
                ASSERT_EQ(waitpid(pid, &status, 0), pid);
                EXPECT_TRUE(WIFSIGNALED(status));
                // The copy's name may only hold a whole copy; anything else must be a ".qv-"
                // temporary, and such a temporary is allowed only for named files or a folder.
                for (const std::string& name : others())
                    if (name == copyPath.filename())
                        EXPECT_TRUE(whole(copyPath, folder)) << "a part of the copy under its name";
                    else
                        EXPECT_TRUE((named || folder) && name.starts_with(".qv-")) << name;
                // Clearing the leftovers must remove every temporary, so at most the copy's own
                // name remains.
                qv::RemoveLeftoverFiles();
                for (const std::string& name : others())
                    EXPECT_EQ(name, copyPath.filename());
                std::filesystem::remove_all(copyPath);
            }
        }
        // Stopped before its first piece: nothing is made, nothing is told.
        error.clear();
        EXPECT_FALSE(CopyBeside(U16Path(source), copy, error, [] { return true; }));
        EXPECT_TRUE(error.empty()) << qv::U8(error);
        EXPECT_TRUE(others().empty());
    }
    EXPECT_EQ(ReadFileBytes(work / "big.xml"), content);
}

TEST(FileOperations, NewFolderIsMadeOnceAndAFailureHasItsReason) {
    TempDir dir;
    std::u16string created, error;
    // The new folder is named "New folder" inside the given folder.
    ASSERT_TRUE(CreateNewFolder(U16Path(dir.path()), created, error)) << qv::U8(error);
    EXPECT_EQ(created, U16Path(dir / "New folder"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "New folder"));
    // Twice: nothing happens, and nothing to tell.
    WriteFileBytes(dir / "New folder" / "keep.xml", "<keep/>");
    // The trailing slash names the same folder; the second call fails without a message and leaves
    // the existing folder and its contents alone.
    EXPECT_FALSE(CreateNewFolder(U16Path(dir.path()) + u"/", created, error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(ReadFileBytes(dir / "New folder" / "keep.xml"), "<keep/>");
    // A folder that is not there: the reason.
    EXPECT_FALSE(CreateNewFolder(U16Path(dir / "gone"), created, error));
    EXPECT_NE(error.find(u"cannot be made"), std::u16string::npos);
}

} // namespace
