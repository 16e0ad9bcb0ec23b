#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <map>

#include "platform/AtomicFile.h"
#include "platform/AtomicFileGroup.h"
#include "platform/FaultPoint.h"
#include "platform/LeftoverFiles.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::AtomicFile;
using qv::test::FolderEntries;
using qv::test::ReadFileBytes;
using qv::test::TempDir;
using qv::test::WriteFileBytes;

namespace {

// A state folder of the test's own, which another user may write too (the kept copies of
// in-place writes and the ledger go there).
struct StateFolder {
    StateFolder() { chmod(dir.path().c_str(), 0777); }
    TempDir dir;
    qv::test::ScopedEnv env{"XDG_STATE_HOME", dir.path().string()};
};

// Files of the state folder's kept copies (none once every write has ended).
std::vector<std::string> KeptCopies() {
    std::error_code code;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(qv::KeptCopyFolder(), code))
        names.push_back(entry.path().string());
    return names;
}

// Runs each case with unnamed temp files (where the file system has them) and with named ones.
class AtomicFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { qv::AllowUnnamedTempFiles(GetParam()); }
    void TearDown() override { qv::AllowUnnamedTempFiles(true); }
    StateFolder m_state;
    TempDir m_dir;
};

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A file's extended attributes (its ACL among them), by name.
std::map<std::string, std::string> AttributesOf(const fs::path& path) {
    std::map<std::string, std::string> attributes;
    std::string names(65536, '\0');
    const ssize_t size = listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < size;) {
        const std::string name(names.data() + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        std::string value(65536, '\0');
        const ssize_t length = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
        attributes[name] = value;
    }
    return attributes;
}

TEST_P(AtomicFileTest, NewAndReplacedFilesKeepWhatTheUserSet) {
    const mode_t saved = umask(022);
    std::u16string error;
    ASSERT_TRUE(qv::WriteFileAtomically((m_dir / "new.txt").string(), "fresh", error)) << qv::U8(error);
    ASSERT_TRUE(qv::WriteFileAtomically((m_dir / "private.reg").string(), "x", error, 0600));
    umask(saved);
    EXPECT_EQ(ReadFileBytes(m_dir / "new.txt"), "fresh");
    EXPECT_EQ(ModeOf(m_dir / "new.txt"), 0644u);
    EXPECT_EQ(ModeOf(m_dir / "private.reg"), 0600u);

    // An existing file keeps its mode and owner, and a link stays a link.
    const fs::path kept = m_dir / "kept.xml";
    WriteFileBytes(kept, "old");
    ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(kept.c_str(), 65534, 65534), 0);
    }
    fs::create_symlink("kept.xml", m_dir / "link.xml");
    ASSERT_TRUE(qv::WriteFileAtomically((m_dir / "link.xml").string(), "new", error, 0600)) << qv::U8(error);
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.xml"));
    EXPECT_EQ(ReadFileBytes(kept), "new");
    EXPECT_EQ(ModeOf(kept), 0604u);
    struct stat st {};
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
    EXPECT_EQ(FolderEntries(m_dir.path()),
              (std::vector<std::string>{"kept.xml", "link.xml", "new.txt", "private.reg"}));
}

// A save keeps what the file was: its ACL (the group's bits stay the ACL's mask) and its user
// attributes; a folder's default ACL gives a file that had none nothing it did not have; a second
// name (a hard link) still names the one file; a file whose owner a new file could not take
// (another user's, written by this one) keeps its owner. Nothing is left beside the files or in
// the state folder.
TEST_P(AtomicFileTest, ASaveKeepsTheFilesACLAttributesLinksAndOwner) {
    std::u16string error;
    const fs::path acl = m_dir / "acl.xml";
    WriteFileBytes(acl, "<old/>");
    ASSERT_EQ(chmod(acl.c_str(), 0640), 0);
    ASSERT_EQ(qv::test::ProgramStatus({"setfacl", "-m", "u:12345:rw", acl.string()}), 0);
    ASSERT_EQ(setxattr(acl.c_str(), "user.origin", "kept", 4, 0), 0);
    const mode_t aclMode = ModeOf(acl);
    const auto aclAttributes = AttributesOf(acl);
    ASSERT_EQ(aclAttributes.count("system.posix_acl_access"), 1u);

    fs::create_directory(m_dir / "inherits");
    const fs::path plain = m_dir / "inherits" / "plain.xml";
    WriteFileBytes(plain, "<old/>");
    ASSERT_EQ(chmod(plain.c_str(), 0640), 0);
    ASSERT_EQ(qv::test::ProgramStatus({"setfacl", "-d", "-m", "u:12345:rwx", (m_dir / "inherits").string()}),
              0);

    const fs::path linked = m_dir / "linked.xml";
    WriteFileBytes(linked, "<old/>");
    ASSERT_EQ(link(linked.c_str(), (m_dir / "second-name.xml").c_str()), 0);
    struct stat linkedBefore {};
    ASSERT_EQ(stat(linked.c_str(), &linkedBefore), 0);

    for (const fs::path& file : {acl, plain, linked})
        EXPECT_TRUE(qv::WriteFileAtomically(file.string(), "<new/>", error)) << file << ": " << qv::U8(error);
    EXPECT_EQ(ReadFileBytes(acl), "<new/>");
    EXPECT_EQ(ModeOf(acl), aclMode);
    EXPECT_EQ(AttributesOf(acl), aclAttributes);
    EXPECT_EQ(ModeOf(plain), 0640u);
    EXPECT_EQ(AttributesOf(plain).count("system.posix_acl_access"), 0u)
        << "the folder's default ACL widened it";
    EXPECT_EQ(ReadFileBytes(m_dir / "second-name.xml"), "<new/>");
    struct stat linkedAfter {};
    ASSERT_EQ(stat(linked.c_str(), &linkedAfter), 0);
    EXPECT_EQ(linkedAfter.st_ino, linkedBefore.st_ino);
    EXPECT_EQ(linkedAfter.st_nlink, 2u);

    // Another user's file that this one may write, in a folder it may change.
    const fs::path others = m_dir / "others.xml";
    WriteFileBytes(others, "<old/>");
    ASSERT_EQ(chmod(others.c_str(), 0666), 0);
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0777), 0);
    struct stat othersBefore {};
    ASSERT_EQ(stat(others.c_str(), &othersBefore), 0);
    int status = -1;
    {
        const StateFolder othersState;
        status = qv::test::RunUnprivileged([&] {
            std::u16string denied;
            return qv::WriteFileAtomically(others.string(), "<new/>", denied);
        });
    }
    chmod(m_dir.path().c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFileBytes(others), "<new/>");
    struct stat othersAfter {};
    ASSERT_EQ(stat(others.c_str(), &othersAfter), 0);
    EXPECT_EQ(othersAfter.st_uid, othersBefore.st_uid);
    EXPECT_EQ(othersAfter.st_gid, othersBefore.st_gid);
    EXPECT_EQ(othersAfter.st_mode & 07777, 0666u);

    EXPECT_EQ(FolderEntries(m_dir.path()), (std::vector<std::string>{"acl.xml", "inherits", "linked.xml",
                                                                     "others.xml", "second-name.xml"}));
    EXPECT_EQ(FolderEntries(m_dir / "inherits"), std::vector<std::string>{"plain.xml"});
    EXPECT_EQ(KeptCopies(), std::vector<std::string>{});
}

TEST_P(AtomicFileTest, LongestLegalNamesCanBeSaved) {
    for (std::size_t length : {233u, 250u, 255u}) {
        const fs::path file = m_dir / std::string(length - 4, 'n').append(".xml");
        WriteFileBytes(file, "old");
        std::u16string error;
        EXPECT_TRUE(qv::WriteFileAtomically(file.string(), "new", error)) << length << ": " << qv::U8(error);
        EXPECT_EQ(ReadFileBytes(file), "new");
        fs::remove(file);
    }
    EXPECT_TRUE(FolderEntries(m_dir.path()).empty());
}

TEST_P(AtomicFileTest, EveryFailureKeepsTheOldFileAndSaysWhy) {
    const fs::path file = m_dir / "precious.xml";
    WriteFileBytes(file, "<old/>");
    std::u16string error;

    const fs::path missing = m_dir / "no" / "such.xml";
    EXPECT_FALSE(qv::WriteFileAtomically(missing.string(), "x", error));
    EXPECT_EQ(qv::U8(error), "cannot write " + missing.string() + ": No such file or directory");

    // A folder in the target's place.
    fs::create_directory(m_dir / "folder.xml");
    EXPECT_FALSE(qv::WriteFileAtomically((m_dir / "folder.xml").string(), "x", error));
    EXPECT_EQ(qv::U8(error), "cannot replace " + (m_dir / "folder.xml").string() + ": Is a directory");
    fs::remove(m_dir / "folder.xml");

    // Content dropped before the commit, by a call or by the end of the object.
    {
        AtomicFile dropped;
        ASSERT_TRUE(dropped.Open(file.string()));
        ASSERT_TRUE(dropped.Write("<half"));
        AtomicFile discarded;
        ASSERT_TRUE(discarded.Open(qv::test::U16Path(file)));
        ASSERT_TRUE(discarded.Write("<other/>"));
        discarded.Discard();
        EXPECT_FALSE(discarded.Commit());
    }

    // A write that fails part way, as on a full disk.
    struct rlimit limits {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limits), 0);
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    struct rlimit small = limits;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    AtomicFile big;
    const bool opened = big.Open(file.string());
    const bool wrote = opened && big.Write(std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &limits);
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(big.ErrorNumber(), EFBIG);
    EXPECT_EQ(qv::U8(big.ErrorText()), "cannot write " + file.string() + ": File too large");
    big.Discard();

    // A folder the writer may not change, holding a file it may not write either.
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0555), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    const int status = qv::test::RunUnprivileged([&] {
        std::u16string denied;
        return !qv::WriteFileAtomically(file.string(), "<new/>", denied) &&
               qv::U8(denied) == "cannot create a file beside " + file.string() + ": Permission denied";
    });
    chmod(m_dir.path().c_str(), 0755);
    EXPECT_EQ(status, 0);

    EXPECT_EQ(ReadFileBytes(file), "<old/>");
    EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"precious.xml"});
}

// A writable file in a folder the writer may not change cannot be renamed over: it is written in
// place, the same file taking the new content; a write that fails part way puts the old content
// back and says so, and no copy is left beside the file, in the temp folder or the state folder.
TEST_P(AtomicFileTest, WritableFileInLockedFolderIsWrittenInPlace) {
    const fs::path file = m_dir / "shared.xml";
    WriteFileBytes(file, "<old/>");
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const TempDir temp;
    ASSERT_EQ(chmod(temp.path().c_str(), 0777), 0);
    qv::test::ScopedEnv tmpdir("TMPDIR", temp.path().c_str());
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0555), 0);

    const std::string big(100000, 'x');
    struct Case {
        const char* name;
        std::string content;
        bool limitSize; // the write stops part way, as on a full disk
        bool saved;
    } cases[] = {
        {"shorter", "<n/>", false, true},
        {"longer", "<new>" + std::string(300, 'n') + "</new>", false, true},
        {"fails part way", big, true, false},
    };
    for (const Case& c : cases) {
        WriteFileBytes(file, "<old>" + std::string(20, 'o') + "</old>");
        const int status = qv::test::RunUnprivileged([&] {
            AtomicFile out;
            if (!out.Open(file.string()) || !out.InPlace() || !out.Write(c.content))
                return false;
            if (c.limitSize) {
                signal(SIGXFSZ, SIG_IGN);
                struct rlimit small {
                    4096, 4096
                };
                if (setrlimit(RLIMIT_FSIZE, &small) != 0)
                    return false;
            }
            const bool committed = out.Commit();
            return committed == c.saved && out.OldContentPutBack() == !c.saved &&
                   (committed ||
                    qv::U8(out.ErrorText()) == "cannot write " + file.string() + ": File too large");
        });
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(ReadFileBytes(file), c.saved ? c.content : "<old>" + std::string(20, 'o') + "</old>")
            << c.name;
        struct stat after {};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode & 07777, 0666u) << c.name;
        for (const auto& entry : fs::recursive_directory_iterator(temp.path()))
            EXPECT_TRUE(entry.is_directory()) << c.name << ": " << entry.path();
        EXPECT_EQ(KeptCopies(), std::vector<std::string>{}) << c.name;
    }
    chmod(m_dir.path().c_str(), 0755);
    EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"shared.xml"});
}

// A group puts its files in place when it commits, as one file at a time would: new files with
// their content, replaced ones keeping their mode; a file that cannot take its name is reported
// and the others still land; a group dropped before its commit changes nothing.
TEST_P(AtomicFileTest, GroupPutsEveryFileInPlaceAtItsCommit) {
    fs::create_directory(m_dir / "a");
    fs::create_directory(m_dir / "b");
    WriteFileBytes(m_dir / "a" / "old.xml", "<old/>");
    ASSERT_EQ(chmod((m_dir / "a" / "old.xml").c_str(), 0640), 0);
    fs::create_directory(m_dir / "b" / "folder.xml"); // no file can take this name
    const std::vector<fs::path> targets{m_dir / "a" / "new.xml", m_dir / "a" / "old.xml",
                                        m_dir / "b" / "folder.xml", m_dir / "b" / "new.xml"};
    auto fill = [&](qv::AtomicFileGroup& group, const std::string& tag) {
        for (const fs::path& target : targets) {
            AtomicFile file;
            ASSERT_TRUE(file.Open(target.string()));
            ASSERT_TRUE(file.Write("<" + tag + ">" + target.filename().string()));
            group.Add(file);
            EXPECT_FALSE(file.IsOpen());
        }
    };
    {
        qv::AtomicFileGroup dropped;
        fill(dropped, "dropped");
        EXPECT_EQ(dropped.Pending(), targets.size());
        EXPECT_FALSE(fs::exists(targets[0]));
    }
    EXPECT_EQ(ReadFileBytes(targets[1]), "<old/>");
    EXPECT_EQ(FolderEntries(m_dir / "a"), std::vector<std::string>{"old.xml"});
    EXPECT_EQ(FolderEntries(m_dir / "b"), std::vector<std::string>{"folder.xml"});

    qv::AtomicFileGroup group;
    fill(group, "new");
    const std::vector<qv::AtomicFileGroup::Failure> failures = group.Commit();
    EXPECT_EQ(group.Pending(), 0u);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].target, targets[2].string());
    EXPECT_EQ(qv::U8(failures[0].errorText), "cannot replace " + targets[2].string() + ": Is a directory");
    EXPECT_EQ(ReadFileBytes(targets[0]), "<new>new.xml");
    EXPECT_EQ(ReadFileBytes(targets[1]), "<new>old.xml");
    EXPECT_EQ(ModeOf(targets[1]), 0640u);
    EXPECT_EQ(ReadFileBytes(targets[3]), "<new>new.xml");
    EXPECT_EQ(FolderEntries(m_dir / "a"), (std::vector<std::string>{"new.xml", "old.xml"}));
    EXPECT_EQ(FolderEntries(m_dir / "b"), (std::vector<std::string>{"folder.xml", "new.xml"}));
    EXPECT_TRUE(group.Commit().empty());
}

INSTANTIATE_TEST_SUITE_P(TempFileForms, AtomicFileTest, ::testing::Values(true, false),
                         [](const auto& param) { return param.param ? "Unnamed" : "Named"; });

TEST(AtomicFileKilled, AWriterKilledMidwayLeavesNoTempFile) {
    TempDir dir;
    const int probe = open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0)
        GTEST_SKIP() << "no unnamed files on this file system";
    close(probe);
    const fs::path file = dir / "doc.xml";
    WriteFileBytes(file, "<old/>");
    for (int round = 0; round < 3; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            AtomicFile writer;
            if (!writer.Open(file.string()) || !writer.Write(std::string(1 << 20, 'x')))
                _exit(1);
            (void)!write(ready[1], "r", 1);
            pause();
            _exit(2);
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"doc.xml"});
        EXPECT_EQ(ReadFileBytes(file), "<old/>");
    }
}

// A writable file in a locked folder is written in place: a writer killed at any step of that
// write (right before each guarded system call in turn, the first write to the file among them)
// leaves a file the next start's look at the ledger makes whole again, old or new, saying so
// when it put the old content back; no kept copy stays in the temp folder, no record in the
// ledger. The new content is shorter than the old, so that a kill before the file is cut to its
// length leaves it torn.
TEST(AtomicFileKilled, AnInPlaceWriteCutAtAnyStepIsMendedAtTheNextStart) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    for (const char* sub : {"work", "tmp", "state"}) {
        fs::create_directory(dir / sub);
        ASSERT_EQ(chmod((dir / sub).c_str(), 0777), 0);
    }
    const qv::test::ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    const qv::test::ScopedEnv tmpdir("TMPDIR", (dir / "tmp").string());
    const fs::path file = dir / "work" / "shared.xml";
    const std::string oldContent = "<old>" + std::string(64 * 1024, 'o') + "</old>";
    const std::string newContent = "<new/>";
    WriteFileBytes(file, oldContent);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(chmod((dir / "work").c_str(), 0555), 0);
    const fs::path report = dir / "report.txt";

    const auto files = [](const fs::path& folder) {
        int count = 0;
        std::error_code code;
        for (const auto& entry : fs::recursive_directory_iterator(folder, code))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    };
    // As another user when run as root (root may change any folder): one line per step.
    const int status = qv::test::RunUnprivileged([&] {
        const auto save = [&] {
            AtomicFile out;
            return out.Open(file.string()) && out.InPlace() && out.Write(newContent) && out.Commit();
        };
        qv::ArmFileOperationFailure(1L << 30);
        if (!save())
            return false;
        const long steps = qv::FileOperationsSeen();
        qv::ArmFileOperationFailure(0);
        std::string lines;
        for (long step = 1; step <= steps; ++step) {
            std::u16string error;
            if (!qv::WriteFileAtomically(file.string(), oldContent, error))
                return false;
            const pid_t pid = fork();
            if (pid == 0) {
                qv::ArmFileOperationKill(step);
                save();
                _exit(0);
            }
            int waited = 0;
            if (waitpid(pid, &waited, 0) != pid || !WIFSIGNALED(waited))
                return false;
            const std::string cut = ReadFileBytes(file);
            std::vector<std::u16string> notes;
            qv::RemoveLeftoverFiles(qv::LeftoverLedgerFolder(), &notes);
            const std::string after = ReadFileBytes(file);
            lines += std::to_string(step) + " torn=" + (cut != oldContent && cut != newContent ? "1" : "0") +
                     " whole=" +
                     (after == oldContent   ? "old"
                      : after == newContent ? "new"
                                            : "no") +
                     " kept=" + std::to_string(files(dir / "tmp") + files(qv::KeptCopyFolder())) +
                     " records=" + std::to_string(FolderEntries(qv::LeftoverLedgerFolder()).size()) +
                     " notes=" + std::to_string(notes.size()) + "\n";
        }
        WriteFileBytes(report, lines);
        return true;
    });
    chmod((dir / "work").c_str(), 0755);
    ASSERT_EQ(status, 0);
    std::istringstream lines(ReadFileBytes(report));
    std::string line;
    bool sawTorn = false;
    while (std::getline(lines, line)) {
        SCOPED_TRACE(line);
        const bool torn = line.find(" torn=1") != std::string::npos;
        sawTorn = sawTorn || torn;
        EXPECT_EQ(line.find(" whole=no"), std::string::npos);
        EXPECT_NE(line.find(" kept=0 records=0"), std::string::npos);
        // Said only of a file that had to be put back.
        if (torn) {
            EXPECT_NE(line.find(" whole=old"), std::string::npos);
            EXPECT_NE(line.find(" notes=1"), std::string::npos);
        }
    }
    EXPECT_TRUE(sawTorn) << "no step left the file torn: the kill never came inside the write";
}

// A later start puts the kept copy back only over a file that is still as the cut left it: one
// another program wrote since (in place or by a new file) keeps what it holds, and the note names
// both it and the copy, which stays; a record whose copy is gone (a reboot emptied its folder)
// names the file as possibly torn. Each time the record goes.
TEST(AtomicFileKilled, ACutSaveIsPutBackOnlyWhileTheFileIsAsTheCutLeftIt) {
    const StateFolder state;
    TempDir dir;
    const fs::path file = dir / "doc.xml";
    WriteFileBytes(file, "");
    ASSERT_EQ(link(file.c_str(), (dir / "same-file.xml").c_str()), 0);
    const std::string oldContent = "<old>" + std::string(3 << 20, 'o') + "</old>";
    const std::string newContent = "<new>" + std::string(2 << 20, 'n') + "</new>";
    const std::string theirs = "<theirs/>";
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        std::string after; // the file after the start; empty: as the cut left it
        const char* said;  // in the note
        bool copyStays;
    };
    const Case cases[] = {
        {"untouched", [] {}, oldContent, "earlier content was put back", false},
        {"rewritten in place", [&] { WriteFileBytes(file, theirs); }, theirs, "was changed since", true},
        {"replaced",
         [&] {
             WriteFileBytes(dir / "theirs.tmp", theirs);
             fs::rename(dir / "theirs.tmp", file);
         },
         theirs, "was changed since", true},
        {"copy gone",
         [] {
             for (const std::string& copy : KeptCopies())
                 fs::remove(copy);
         },
         "", "the file may not be whole", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qv::test::CutInPlaceSave(file, oldContent, newContent));
        const std::string cut = ReadFileBytes(file);
        ASSERT_EQ(KeptCopies().size(), 1u);
        c.meanwhile();
        std::vector<std::u16string> notes;
        std::vector<std::string> mended;
        qv::RemoveLeftoverFiles(qv::LeftoverLedgerFolder(), &notes, &mended);
        EXPECT_TRUE(ReadFileBytes(file) == (c.after.empty() ? cut : c.after));
        ASSERT_EQ(notes.size(), 1u);
        const std::string note = qv::U8(notes[0]);
        EXPECT_NE(note.find("The save of " + file.string() + " was cut short"), std::string::npos) << note;
        EXPECT_NE(note.find(c.said), std::string::npos) << note;
        EXPECT_EQ(mended, c.copyStays || c.after.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{file.string()});
        const std::vector<std::string> copies = KeptCopies();
        if (c.copyStays) {
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_NE(note.find("kept in " + copies[0] + "."), std::string::npos) << note;
            EXPECT_TRUE(ReadFileBytes(copies[0]) == oldContent);
            fs::remove(copies[0]);
        } else {
            EXPECT_EQ(copies, std::vector<std::string>{});
        }
        EXPECT_EQ(FolderEntries(qv::LeftoverLedgerFolder()), std::vector<std::string>{});
        if (c.name == std::string("replaced")) {
            fs::remove(dir / "same-file.xml");
            ASSERT_EQ(link(file.c_str(), (dir / "same-file.xml").c_str()), 0);
        }
    }
}

// A writer killed while its content has a temporary name leaves that file beside the user's (as
// large as the document); a later start removes it through the ledger, and nothing else.
TEST(AtomicFileKilled, ANamedTempFileOfADeadWriterGoesAtTheNextStart) {
    TempDir dir;
    const qv::test::ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    const std::string ledger = qv::LeftoverLedgerFolder();
    fs::create_directory(dir / "work");
    const fs::path file = dir / "work" / "doc.xml";
    WriteFileBytes(file, "<old/>");
    // Never entered in the ledger: a user's own file, however like ours its name.
    const fs::path users = dir / "work" / ".qv-abcdefghij.tmp";
    WriteFileBytes(users, "the user's");
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const std::string& name : FolderEntries(dir / "work"))
            if (name != "doc.xml" && name != users.filename().string())
                names.push_back(name);
        return names;
    };

    struct Case {
        const char* form;
        bool unnamed; // linked to a name just before the rename
    };
    for (const Case& c : {Case{"unnamed", true}, Case{"named", false}}) {
        SCOPED_TRACE(c.form);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qv::AllowUnnamedTempFiles(c.unnamed);
            // Counts a whole save's guarded steps (the same bytes again), then dies at the
            // rename, the second to last.
            qv::ArmFileOperationFailure(1 << 30);
            std::u16string error;
            if (!qv::WriteFileAtomically(file.string(), "<old/>", error))
                _exit(3);
            const long steps = qv::FileOperationsSeen();
            qv::ArmFileOperationKill(steps - 1);
            AtomicFile writer;
            if (!writer.Open(file.string()) || !writer.Write(std::string(1 << 20, 'x')))
                _exit(1);
            writer.Commit();
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        ASSERT_EQ(leftovers().size(), 1u) << "the kill came between the name and the rename";
        EXPECT_EQ(ReadFileBytes(file), "<old/>");

        EXPECT_EQ(qv::RemoveLeftoverFiles(ledger), 1);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_EQ(ReadFileBytes(users), "the user's");
    }

    // A live writer's temporary file stays, and its save still lands.
    qv::AllowUnnamedTempFiles(false);
    AtomicFile live;
    ASSERT_TRUE(live.Open(file.string()));
    ASSERT_TRUE(live.Write("<new/>"));
    ASSERT_EQ(leftovers().size(), 1u);
    EXPECT_EQ(qv::RemoveLeftoverFiles(ledger), 0);
    EXPECT_EQ(leftovers().size(), 1u);
    EXPECT_TRUE(live.Commit()) << qv::U8(live.ErrorText());
    qv::AllowUnnamedTempFiles(true);
    EXPECT_EQ(ReadFileBytes(file), "<new/>");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(FolderEntries(ledger), std::vector<std::string>{}) << "every record went with its file";
    EXPECT_EQ(ReadFileBytes(users), "the user's");
}

} // namespace
