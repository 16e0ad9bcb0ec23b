/*
 * Checks how the Java class archive cache picks its folder, keys archives to a runtime and class
 * path, and plans each VM start. JavaClassArchiveFolder reads the environment and
 * JavaClassArchiveKey stamps the runtime and jar files. PlanJavaClassArchive either reserves a
 * dump file and asks the VM to write it at exit, or maps a whole archive already in the folder.
 * FinishJavaClassArchive then names or drops that dump. Plan and Finish are used as a pair around
 * one VM run and share the plan value, and the tests inspect the folder after each pair.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/java/LJavaClassArchive.h"
#include "engine/java/LJavaRuntime.h"
#include "platform/ProcessRunner.h"
#include "platform/Utf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::test::FolderEntries;
using qv::test::ReadFileBytes;
using qv::test::ScopedEnv;
using qv::test::TempDir;
using qv::test::WriteFileBytes;

namespace {

// A stand-in runtime library and jar: only their stamps matter here.
struct FakeRuntime {
    // Both files are given content so each has a size and time that the key test can later change
    // by rewriting them.
    explicit FakeRuntime(const TempDir& dir)
        : library((dir / "libjvm.so").string()), jar((dir / "a.jar").string()) {
        WriteFileBytes(library, "library");
        WriteFileBytes(jar, "jar");
    }
    // Full paths of the two files, passed as the runtime and as its one class path entry.
    std::string library, jar;
};

} // namespace

TEST(JavaClassArchive, FolderComesFromTheSettingOrTheUsersCache) {
    TempDir dir;
    // XDG_CACHE_HOME is set for the whole test, so the default folder lands inside the temp
    // folder.
    ScopedEnv cache("XDG_CACHE_HOME", (dir / "cache").string());
    {
        // With no setting, the folder is the program's folder under the cache home.
        ScopedEnv setting("QV_JAVA_CLASS_CACHE", nullptr);
        EXPECT_EQ(JavaClassArchiveFolder(), (dir / "cache/Ostrelin/java-classes").string());
    }
    {
        // A setting of "0" turns the cache off and gives an empty folder, which the plan test
        // shows yields no options at all.
        ScopedEnv setting("QV_JAVA_CLASS_CACHE", "0");
        EXPECT_EQ(JavaClassArchiveFolder(), "");
    }
    {
        // A trailing slash is dropped from a folder given by the setting.
        ScopedEnv setting("QV_JAVA_CLASS_CACHE", (dir / "mine/").string());
        EXPECT_EQ(JavaClassArchiveFolder(), (dir / "mine").string());
    }
    // A relative setting and a relative XDG_CACHE_HOME are both passed over, so the folder falls
    // back to HOME's .cache.
    ScopedEnv setting("QV_JAVA_CLASS_CACHE", "relative");
    ScopedEnv home("HOME", dir.path().string());
    ScopedEnv relativeCache("XDG_CACHE_HOME", "relative");
    EXPECT_EQ(JavaClassArchiveFolder(), (dir / ".cache/Ostrelin/java-classes").string());
}

// The key is sixteen characters and depends on which file is the runtime and which are class path
// entries, not only on the set of files.
TEST(JavaClassArchive, KeyFollowsTheRuntimeAndEveryClassPathEntry) {
    TempDir dir;
    FakeRuntime runtime(dir);
    const std::string key = JavaClassArchiveKey(runtime.library, {runtime.jar});
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(JavaClassArchiveKey(runtime.library, {runtime.jar}), key);
    EXPECT_NE(JavaClassArchiveKey(runtime.library, {}), key);
    // Swapping the runtime and the jar gives a different key.
    EXPECT_NE(JavaClassArchiveKey(runtime.jar, {runtime.library}), key);
    // A jar or a runtime replaced by another file of the same name.
    WriteFileBytes(runtime.jar, "jar, rebuilt");
    // Same name but new content and size: the key moves.
    const std::string rebuilt = JavaClassArchiveKey(runtime.library, {runtime.jar});
    EXPECT_NE(rebuilt, key);
    // Removed and rewritten with the very same bytes, the runtime still yields a new key, so an
    // identical name and content are not enough to keep it.
    fs::remove(runtime.library);
    WriteFileBytes(runtime.library, "library");
    EXPECT_NE(JavaClassArchiveKey(runtime.library, {runtime.jar}), rebuilt);
}

// An archive is planned only where a folder is set and the version is one the shown cases accept:
// 17 and 25 get options, while blank, 1.8, 11 and 12 get none.
TEST(JavaClassArchive, PlanWritesAtTheEndThenMapsOnlyAWholeArchive) {
    TempDir dir;
    FakeRuntime runtime(dir);
    const fs::path folder = dir / "cache/java";
    for (const char* version : {"", "1.8.0_392", "11.0.2", "12"})
        EXPECT_TRUE(
            PlanJavaClassArchive(folder.string(), runtime.library, version, {runtime.jar}).options.empty())
            << version;
    // An empty folder gives no options even for an accepted version.
    EXPECT_TRUE(PlanJavaClassArchive("", runtime.library, "17.0.15", {runtime.jar}).options.empty());

    const std::string key = JavaClassArchiveKey(runtime.library, {runtime.jar});
    LJavaClassArchivePlan write =
        PlanJavaClassArchive(folder.string(), runtime.library, "17.0.15", {runtime.jar});
    // A write plan reserves its dump file in the folder at once, so before the VM runs that file
    // is the folder's only entry.
    ASSERT_FALSE(write.dumpPath.empty());
    EXPECT_EQ(write.options.front(), "-XX:ArchiveClassesAtExit=" + write.dumpPath);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{fs::path(write.dumpPath).filename().string()});
    // The VM ended without writing (or was never started): nothing stays.
    FinishJavaClassArchive(write);
    EXPECT_TRUE(FolderEntries(folder).empty());

    write = PlanJavaClassArchive(folder.string(), runtime.library, "25", {runtime.jar});
    // These 1000 bytes take the place of the VM's dump, written where the plan reserved it.
    WriteFileBytes(write.dumpPath, std::string(1000, 'a'));
    // Finishing renames the dump to key-size-digest.jsa, so here it becomes key-1000-<digest of
    // those bytes>.jsa; the digest is read back from the file so the whole name can be compared.
    FinishJavaClassArchive(write);
    const std::vector<std::string> entries = FolderEntries(folder);
    ASSERT_EQ(entries.size(), 1u);
    const std::string archive = entries[0];
    EXPECT_EQ(archive, key + "-1000-" + JavaClassArchiveDigest((folder / archive).string()) + ".jsa");
    EXPECT_EQ(JavaClassArchiveDigest((folder / "none.jsa").string()), "") << "a file that is not there";

    // With a whole archive present, the next plan maps it and reserves nothing to dump.
    const LJavaClassArchivePlan map =
        PlanJavaClassArchive(folder.string(), runtime.library, "25", {runtime.jar});
    EXPECT_EQ(map.archivePath, (folder / archive).string());
    EXPECT_EQ(map.dumpPath, "");
    EXPECT_EQ(map.options.front(), "-XX:SharedArchiveFile=" + map.archivePath);
    // The digest in the name is the check: the VM's own (a CRC of every region) cost more than
    // half a second of each start.
    EXPECT_EQ(std::find(map.options.begin(), map.options.end(), "-XX:+VerifySharedSpaces"),
              map.options.end());

    // Cut short, one byte changed, the name of the old kind (no digest), or anything else under
    // the key's name: removed, and written anew.
    for (const std::string& bad : {std::string("cut"), std::string("changed"), std::string("undigested"),
                                   std::string("folder"), std::string("name")}) {
        // Each bad case starts from an empty folder that then holds only its bad entry.
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
        // The bad entries are: 999 bytes, which no longer match the size in the name; the same
        // size with one byte changed, which only the digest reveals; the old name with no digest;
        // a folder under the key's name; and a name whose size field is not a number.
        if (bad == "cut")
            WriteFileBytes(folder / archive, std::string(999, 'a'));
        else if (bad == "changed")
            WriteFileBytes(folder / archive, std::string(500, 'a') + "b" + std::string(499, 'a'));
        else if (bad == "undigested")
            WriteFileBytes(folder / (key + "-1000.jsa"), std::string(1000, 'a'));
        else if (bad == "folder")
            fs::create_directory(folder / (key + "-0.jsa"));
        else
            WriteFileBytes(folder / (key + "-x1000.jsa"), std::string(1000, 'a'));
        // The plan removes every bad entry and reserves a fresh dump, so that dump is the folder's
        // only entry.
        const LJavaClassArchivePlan again =
            PlanJavaClassArchive(folder.string(), runtime.library, "17", {runtime.jar});
        EXPECT_FALSE(again.dumpPath.empty()) << bad;
        EXPECT_EQ(FolderEntries(folder),
                  std::vector<std::string>{fs::path(again.dumpPath).filename().string()})
            << bad;
    }
}

// Finishing a write also prunes the folder. Of five older archives aged 10 down to 6 hours, only
// the newest three (2, 3, 4) stay beside the new one. A part file 48 hours old goes, while a fresh
// one, which a running VM may still be writing, stays. A file whose name the cache does not use is
// left alone.
TEST(JavaClassArchive, FolderKeepsTheNewestArchivesAndDropsOldParts) {
    TempDir dir;
    FakeRuntime runtime(dir);
    const fs::path folder = dir / "java";
    fs::create_directories(folder);
    // Sets a file's modification time the given number of hours in the past.
    const auto age = [](const fs::path& path, int hours) {
        const auto when = fs::file_time_type::clock::now() - std::chrono::hours(hours);
        fs::last_write_time(path, when);
    };
    for (int i = 0; i < 5; ++i) {
        // Old-kind names of size 3 under other keys; file i is 10 - i hours old, so file 4 is the
        // newest.
        const fs::path old = folder / ("000000000000000" + std::to_string(i) + "-3.jsa");
        WriteFileBytes(old, "old");
        age(old, 10 - i);
    }
    WriteFileBytes(folder / "0000000000000009-3.jsa.77.part", "old");
    age(folder / "0000000000000009-3.jsa.77.part", 48);
    WriteFileBytes(folder / "0000000000000008-3.jsa.78.part", "running");
    WriteFileBytes(folder / "notes.txt", "not ours");

    LJavaClassArchivePlan write = PlanJavaClassArchive(folder.string(), runtime.library, "17", {runtime.jar});
    WriteFileBytes(write.dumpPath, "new");
    FinishJavaClassArchive(write);
    const std::string key = JavaClassArchiveKey(runtime.library, {runtime.jar});
    std::vector<std::string> entries = FolderEntries(folder);
    // The new archive's name holds a digest, so it is recognised by recomputing that digest and is
    // replaced by a fixed marker before sorting.
    for (std::string& name : entries)
        if (name.rfind(key + "-3-", 0) == 0 &&
            name == key + "-3-" + JavaClassArchiveDigest((folder / name).string()) + ".jsa")
            name = "(new)";
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"(new)", "0000000000000002-3.jsa", "0000000000000003-3.jsa",
                                                 "0000000000000004-3.jsa", "0000000000000008-3.jsa.78.part",
                                                 "notes.txt"}));
}
