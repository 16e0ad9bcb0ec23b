/*
 * Checks the path helpers and the file utilities that talk to the system. The user folders follow
 * XDG_DATA_HOME and TMPDIR, and deletion refuses relative and root paths. Paths go to whatever
 * xdg-open is first on PATH, folder watches report a change or time out, and file dialogs go
 * through UI hooks. Each test works in its own TempDir and sets environment variables or the
 * current folder through scoped guards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/util/PathUtils.h"
#include "platform/Utf.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::test::ScopedCwd;
using qv::test::ScopedEnv;
using qv::test::TempDir;
using qv::test::U16Path;

namespace {

// The application-data path ends in "/" and is created with mode 0700. The temp folder is TMPDIR
// plus "quorvin-<euid>/", for example ".../quorvin-1000/" for euid 1000.
TEST(UserFolders, AppDataDocumentsAndTempFolder) {
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    ScopedEnv tmp("TMPDIR", dir.path().string());
    const std::u16string appData = GetAppDataFolder(u"Ostrelin");
    EXPECT_EQ(appData, U16Path(dir / "data/Ostrelin/"));
    struct stat st {};
    ASSERT_EQ(stat((dir / "data/Ostrelin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(GetTempFolder(), U16Path(dir / ("quorvin-" + std::to_string(geteuid()) + "/")));
    EXPECT_EQ(GetDocumentsFolder(), U16Path(qv::test::TestRoot() / "home"));

    // A subfolder that cannot be created leaves the application-data folder.
    qv::test::WriteFileBytes(dir / "data/blocked", "a file, not a folder");
    // data/blocked is a regular file, so the subfolder cannot be made; the result falls back to
    // the data folder, with its trailing slash.
    EXPECT_EQ(GetAppDataFolder(u"blocked"), U16Path(dir / "data/"));
}

TEST(FileOps, PathExistsTakesRelativePathsFromTheCurrentFolder) {
    TempDir dir;
    qv::test::WriteFileBytes(dir / "here.xml", "<a/>");
    fs::create_directory(dir / "sub");
    ScopedCwd cwd(dir.path());
    EXPECT_TRUE(PathExists(U16Path(dir / "here.xml")));
    EXPECT_TRUE(PathExists(U16Path(dir / "sub")));
    EXPECT_TRUE(PathExists(u"here.xml"));
    EXPECT_TRUE(PathExists(u"sub"));
    EXPECT_FALSE(PathExists(u"missing.xml"));
    EXPECT_FALSE(PathExists(U16Path(dir / "missing.xml")));
    // An empty path counts as not existing.
    EXPECT_FALSE(PathExists(u""));
}

TEST(FileOps, DeletePathSilentlyTellsWhetherThePathIsGone) {
    TempDir dir;
    qv::test::WriteFileBytes(dir / "file.xml", "x");
    qv::test::WriteFileBytes(dir / "tree/a/b/deep.xml", "x");
    qv::test::WriteFileBytes(dir / "tree/locked/inner.xml", "x");
    // The subfolder is made read-and-execute only for its owner, yet deleting the tree below must
    // still succeed.
    fs::permissions(dir / "tree/locked", fs::perms::owner_read | fs::perms::owner_exec);
    qv::test::WriteFileBytes(dir / "target/keep.xml", "x");
    fs::create_directory_symlink(dir / "target", dir / "link");

    EXPECT_TRUE(DeletePathSilently(U16Path(dir / "file.xml")));
    EXPECT_FALSE(fs::exists(dir / "file.xml"));
    EXPECT_TRUE(DeletePathSilently(U16Path(dir / "tree")));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_TRUE(DeletePathSilently(U16Path(dir / "link")));
    // symlink_status looks at the link itself, so even a dangling link would still count as
    // existing here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
    EXPECT_TRUE(fs::exists(dir / "target/keep.xml")); // the link goes, not what it points to

    EXPECT_TRUE(DeletePathSilently(U16Path(dir / "missing"))); // gone all the same
    // The root, and "/.." which names the root again, are refused.
    EXPECT_FALSE(DeletePathSilently(u"/"));
    EXPECT_FALSE(DeletePathSilently(u"/.."));
    // A relative path is refused, even when it names something.
    qv::test::WriteFileBytes(dir / "rel.xml", "x");
    ScopedCwd cwd(dir.path());
    // Relative paths are refused even though this one resolves through the current folder.
    EXPECT_FALSE(DeletePathSilently(u"rel.xml"));
    EXPECT_TRUE(fs::exists(dir / "rel.xml"));
}

TEST(FileOps, OpenWithDefaultVerbHandsThePathToTheOpenerWithoutAShell) {
    TempDir dir;
    const fs::path bin = dir / "bin";
    const fs::path record = dir / "args.txt";
    // A stand-in opener that records the arguments it was given, one per line.
    qv::test::WriteFileBytes(bin / "xdg-open",
                             "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                 record.string() + "'\nexit ${OPENER_EXIT:-0}\n");
    // owner_all makes the script executable; PATH holds only bin, so this xdg-open is the one
    // found. The script exits with OPENER_EXIT, or 0 if unset.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", bin.string());

    // The name has spaces, $(...), backticks and a semicolon. The record must match the path
    // exactly, and no "pwned" file may appear, so it arrived as one argument with none of these
    // interpreted.
    const fs::path odd = dir / "my file $(touch pwned); `id`.xml";
    EXPECT_TRUE(OpenWithDefaultVerb(U16Path(odd)));
    EXPECT_EQ(qv::test::ReadFileBytes(record), odd.string() + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));

    {
        ScopedCwd cwd(dir.path());
        // The relative name is recorded as dir/-option-like.xml, an absolute path that starts with
        // '/' rather than '-'.
        EXPECT_TRUE(OpenWithDefaultVerb(u"-option-like.xml")); // never taken for an option
        EXPECT_EQ(qv::test::ReadFileBytes(record), (dir / "-option-like.xml").string() + "\n");
    }
    // A URL is passed on unchanged, not made absolute.
    EXPECT_TRUE(OpenWithDefaultVerb(u"https://example.org/a.xsd"));
    EXPECT_EQ(qv::test::ReadFileBytes(record), "https://example.org/a.xsd\n");
    // A page of ours with its part (the online help items): the address as it stands, in one
    // argument.
    for (const char* url : {"file:///usr/share/quorvin/help/howto-validate.html#schematron",
                            "FILE://localhost/srv/my%20help/a.html#part-2"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(OpenWithDefaultVerb(qv::U16(url)));
        EXPECT_EQ(qv::test::ReadFileBytes(record), std::string(url) + "\n");
    }

    ScopedEnv fails("OPENER_EXIT", "3");
    // The opener exits with 3, so the call reports failure.
    EXPECT_FALSE(OpenWithDefaultVerb(U16Path(odd)));
    ScopedEnv nowhere("PATH", (dir / "empty").string());
    // PATH points at a folder that does not exist, so no opener is found and the call fails.
    EXPECT_FALSE(OpenWithDefaultVerb(U16Path(odd)));
}

TEST(FileOps, WaitForFolderChange) {
    using namespace std::chrono;
    TempDir dir;
    fs::create_directories(dir / "sub/deeper");
    qv::test::WriteFileBytes(dir / "sub/deeper/file.txt", "x");
    const std::u16string folder = U16Path(dir.path());
    // Repeats an action every 50 ms while the wait runs, so that a slow start of the watch
    // cannot miss it.
    auto whileWaiting = [](std::function<void()> action, std::function<bool()> wait) {
        std::atomic<bool> done{false};
        std::thread actor([&] {
            while (!done) {
                std::this_thread::sleep_for(milliseconds(50));
                action();
            }
        });
        bool result = wait();
        done = true;
        actor.join();
        return result;
    };

    int counter = 0;
    auto create = [&] { qv::test::WriteFileBytes(dir / ("new" + std::to_string(counter++) + ".xml"), "x"); };
    // 120000 ms is only an upper bound; the wait returns true once a change is seen.
    EXPECT_TRUE(whileWaiting(create, [&] { return WaitForFolderChange(folder, false, 120000); }));

    // A change deep below counts only with the subtree flag.
    auto append = [&] { std::ofstream(dir / "sub/deeper/file.txt", std::ios::app) << "more"; };
    // Without the subtree flag, appending to sub/deeper/file.txt is not reported within 400 ms.
    EXPECT_FALSE(whileWaiting(append, [&] { return WaitForFolderChange(folder, false, 400); }));
    EXPECT_TRUE(whileWaiting(append, [&] { return WaitForFolderChange(folder, true, 120000); }));

    // Nothing happens: the time-out.
    const auto start = steady_clock::now();
    EXPECT_FALSE(WaitForFolderChange(folder, true, 150));
    // Elapsed time is at least the time-out.
    EXPECT_GE(steady_clock::now() - start, milliseconds(150));

    // With a -1 time-out, a missing folder and a path that is a file both return false.
    EXPECT_FALSE(WaitForFolderChange(U16Path(dir / "missing"), false, -1));
    EXPECT_FALSE(WaitForFolderChange(U16Path(dir / "sub/deeper/file.txt"), false, -1));
}

TEST(FileDialogs, GoThroughTheUiHooks) {
    qv::test::FakeUiHooks hooks;
    const std::vector<std::u16string> names = {u"XML files", u"Schemas", u"All files"};
    const std::vector<std::u16string> patterns = {u"*.xml", u"*.XSD;*.dtd", u"*.*"};

    std::u16string path = u"/start.xml";
    // This call comes before chosenPath is set: it returns false and leaves path alone, but it is
    // still recorded, so the second dialog is dialogs[1].
    EXPECT_FALSE(ShowOpenFileDialog(path, u"Open", names, patterns));
    EXPECT_EQ(path, u"/start.xml"); // cancelled: unchanged
    hooks.chosenPath = u"/chosen.xml";
    // The two trailing flags show up as fileMustExist true and pathMustExist false.
    EXPECT_TRUE(ShowOpenFileDialog(path, u"Open", names, patterns, true, false));
    EXPECT_EQ(path, u"/chosen.xml");
    ASSERT_EQ(hooks.dialogs.size(), 2u);
    EXPECT_FALSE(hooks.dialogs[1].save);
    EXPECT_EQ(hooks.dialogs[1].proposedPath, u"/start.xml");
    EXPECT_EQ(hooks.dialogs[1].request.title, u"Open");
    EXPECT_EQ(hooks.dialogs[1].request.filterPatterns, patterns);
    EXPECT_TRUE(hooks.dialogs[1].request.fileMustExist);
    EXPECT_FALSE(hooks.dialogs[1].request.pathMustExist);

    // Filters come only in matching pairs.
    ShowOpenFileDialog(path, u"Open", names, {u"*.xml"});
    // Three names with one pattern do not match up, so no filter names reach the dialog.
    EXPECT_TRUE(hooks.dialogs.back().request.filterNames.empty());

    // The save dialog starts with the first filter listing the default extension, else the last.
    const std::pair<std::u16string, std::size_t> starts[] = {
        {u"xml", 0}, {u"..xsd", 1}, {u"DTD", 1}, {u"json", 2}, {u"xs", 2}};
    for (const auto& [extension, index] : starts) {
        EXPECT_TRUE(ShowSaveFileDialog(path, u"Save", names, patterns, extension));
        EXPECT_TRUE(hooks.dialogs.back().save);
        EXPECT_EQ(hooks.dialogs.back().request.initialFilter, index) << qv::U8(extension);
        EXPECT_TRUE(hooks.dialogs.back().request.overwritePrompt);
    }
}

} // namespace
