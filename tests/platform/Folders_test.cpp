/*
 * Checks the per-user folder functions against the environment variables they read, using
 * throwaway TempDir folders as home, config and temp roots. Each returned folder ends in one
 * slash, and folders the code creates are expected at mode 0700. Relative, unset or unsafe values
 * fall back to a next choice.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/Utf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::test::ScopedEnv;
using qv::test::TempDir;

namespace {

// Keeps the setuid, setgid and sticky bits as well, so any extra bit fails a 0700 check. lstat
// reports a link itself rather than its target. EXPECT is used because an ASSERT cannot return
// from a function that returns a value.
unsigned Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(Folders, XdgFoldersAreCreatedPrivateAndRelativeValuesIgnored) {
    TempDir dir;
    {
        ScopedEnv data("XDG_DATA_HOME", (dir / "new/data").string());
        ScopedEnv config("XDG_CONFIG_HOME", (dir / "new/config/").string());
        EXPECT_EQ(qv::DataFolder(), qv::U16((dir / "new/data/Ostrelin/").string()));
        EXPECT_EQ(qv::ConfigFolder(), qv::U16((dir / "new/config/Ostrelin/").string()));
        // Ancestors that did not exist before, here "new" and "new/data", must come out 0700 just
        // like the leaf folders.
        for (const char* created : {"new", "new/data", "new/data/Ostrelin", "new/config/Ostrelin"})
            EXPECT_EQ(Mode(dir / created), 0700u) << created;
    }
    ScopedEnv home("HOME", dir.path().string());
    // The relative value is ignored and the unset config variable falls back the same way, both
    // under HOME.
    ScopedEnv data("XDG_DATA_HOME", "relative/data");
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(qv::DataFolder(), qv::U16((dir / ".local/share/Ostrelin/").string()));
    EXPECT_EQ(qv::ConfigFolder(), qv::U16((dir / ".config/Ostrelin/").string()));
}

TEST(Folders, ProgramFolderComesFromTheExecutableOrTheOverride) {
    {
        ScopedEnv none("QV_PROGRAM_DIR", nullptr);
        // Test programs sit in <build>/tests, beside <build>/bin: the same layout.
        const fs::path expected = qv::test::BuildDir() / "share/quorvin/";
        EXPECT_EQ(qv::ProgramFolder(), qv::U16(expected.lexically_normal().string()));
        EXPECT_TRUE(fs::is_directory(expected));
    }
    ScopedEnv set("QV_PROGRAM_DIR", "/opt/q/share/quorvin");
    EXPECT_EQ(qv::ProgramFolder(), u"/opt/q/share/quorvin/");
}

TEST(Folders, TempFolderIsPrivateAndNeverAnotherUsersOrALink) {
    TempDir dir;
    TempDir runtime;
    ScopedEnv tmp("TMPDIR", dir.path().string());
    ScopedEnv run("XDG_RUNTIME_DIR", runtime.path().string());
    // The effective user id in the name keeps users who share one TMPDIR apart.
    const fs::path usual = dir / ("quorvin-" + std::to_string(geteuid()));

    EXPECT_EQ(qv::TempFolder(), qv::U16(usual.string() + "/"));
    EXPECT_EQ(Mode(usual), 0700u);

    // An open mode left by someone is closed again.
    fs::permissions(usual, fs::perms::all);
    // A second call must tighten the mode again rather than accept the existing folder as it is.
    EXPECT_EQ(qv::TempFolder(), qv::U16(usual.string() + "/"));
    EXPECT_EQ(Mode(usual), 0700u);

    // A link planted under the usual name is not followed.
    fs::remove(usual);
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", usual);
    EXPECT_EQ(qv::TempFolder(), qv::U16((runtime / "quorvin/").string()));
    EXPECT_EQ(Mode(runtime / "quorvin"), 0700u);

    // With the runtime folder unusable too, a fresh folder of our own.
    ScopedEnv noRun("XDG_RUNTIME_DIR", nullptr);
    const std::string fresh = qv::U8(qv::TempFolder());
    ASSERT_FALSE(fresh.empty());
    // rfind from position 0 matches only at the start, so this checks that the fresh name begins
    // with the usual name plus a hyphen.
    EXPECT_EQ(fresh.rfind(usual.string() + "-", 0), 0u) << fresh;
    EXPECT_EQ(Mode(fresh), 0700u);
}

TEST(Folders, DocumentsFolderFollowsUserDirsWhenItExists) {
    TempDir dir;
    ScopedEnv home("HOME", dir.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
    EXPECT_EQ(qv::DocumentsFolder(), qv::U16(dir.path().string()));

    qv::test::WriteFileBytes(dir / "cfg/user-dirs.dirs",
                             "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n");
    // $HOME in the file's value is expanded, but a named folder that does not exist still leaves
    // HOME as the answer.
    EXPECT_EQ(qv::DocumentsFolder(), qv::U16(dir.path().string())); // named but missing
    fs::create_directory(dir / "My Docs");
    EXPECT_EQ(qv::DocumentsFolder(), qv::U16((dir / "My Docs").string()));
}

} // namespace
