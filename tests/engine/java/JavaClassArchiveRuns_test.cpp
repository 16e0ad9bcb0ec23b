#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/java/LJavaClassArchive.h"
#include "engine/java/LJavaRuntime.h"
#include "platform/ProcessRunner.h"
#include "platform/Utf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::test::ReadFileBytes;
using qv::test::ScopedEnv;
using qv::test::TempDir;
using qv::test::WriteFileBytes;

namespace {

struct VmRun {
    bool ok = false;
    std::string output;
    int mapped = 0; // classes the VM took from the archive
};

// One transformation by qv-xslt in a VM of its own; the VM's class loading comes back through
// its log.
VmRun Transform(const fs::path& cache, const std::string& java = {}, const std::string& saxon = {}) {
    ScopedEnv folder("QV_JAVA_CLASS_CACHE", cache.string());
    ScopedEnv log("JAVA_TOOL_OPTIONS", "-Xlog:class+load");
    std::vector<std::u16string> argv = {qv::U16((qv::test::BuildDir() / "bin/qv-xslt").string()),
                                        u"--vm-log"};
    if (!java.empty())
        argv.insert(argv.end(), {u"--java", qv::U16(java)});
    if (!saxon.empty())
        argv.insert(argv.end(), {u"--saxon", qv::U16(saxon)});
    argv.push_back(qv::U16(qv::test::DataPath("xslt/books.xsl").string()));
    argv.push_back(qv::U16(qv::test::DataPath("xslt/books.xml").string()));
    std::unique_ptr<char[]> output;
    qv::ProcessStatus status;
    VmRun run;
    if (!qv::RunProcess(argv, output, qv::RunProcessOptions{}, nullptr, &status) || !output)
        return run;
    run.output = output.get();
    run.ok = status.exitCode == 0 && run.output.find("1999 BETA") != std::string::npos;
    for (std::size_t at = 0;
         (at = run.output.find("source: shared objects file (top)", at)) != std::string::npos; ++at)
        ++run.mapped;
    return run;
}

std::vector<fs::path> Files(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(JavaClassArchiveRuns, FirstRunWritesTheArchiveAndLaterRunsMapIt) {
    TempDir dir;
    const fs::path cache = dir / "cache";
    const VmRun first = Transform(cache);
    ASSERT_TRUE(first.ok) << first.output;
    EXPECT_EQ(first.mapped, 0);
    const std::vector<fs::path> written = Files(cache);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".jsa");
    const auto stamp = fs::last_write_time(written[0]);

    const VmRun second = Transform(cache);
    ASSERT_TRUE(second.ok) << second.output;
    EXPECT_GT(second.mapped, 500) << "Saxon's classes come from the archive";
    // So do those of the jars Saxon's manifest names (its XML parser): none is read from a jar.
    EXPECT_EQ(second.output.find("source: file:"), std::string::npos) << second.output;
    EXPECT_EQ(Files(cache), written);
    EXPECT_EQ(fs::last_write_time(written[0]), stamp) << "a run that maps the archive writes nothing";
}

TEST(JavaClassArchiveRuns, DamagedArchiveOnlyCostsTime) {
    TempDir dir;
    const fs::path cache = dir / "cache";
    ASSERT_TRUE(Transform(cache).ok);
    ASSERT_EQ(Files(cache).size(), 1u);
    const std::string good = ReadFileBytes(Files(cache)[0]);
    struct Damage {
        const char* what;
        std::size_t at;
        std::size_t length;
    };
    const Damage cases[] = {
        {"header", 64, 64},
        {"middle", good.size() / 2, 4096},
        {"cut short", good.size() / 3, std::string::npos},
    };
    for (const Damage& damage : cases) {
        std::string bytes = good;
        if (damage.length == std::string::npos)
            bytes.resize(damage.at);
        else
            for (std::size_t i = damage.at; i < damage.at + damage.length; ++i)
                bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
        // A damaged archive is written anew under the name of its new digest: the current one.
        const std::vector<fs::path> before = Files(cache);
        ASSERT_EQ(before.size(), 1u) << damage.what;
        const fs::path& archive = before[0];
        fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);
        WriteFileBytes(archive, bytes);
        const VmRun run = Transform(cache);
        EXPECT_TRUE(run.ok) << damage.what << "\n" << run.output;
        EXPECT_EQ(run.mapped, 0) << damage.what;
        EXPECT_EQ(run.output.find("fatal error"), std::string::npos) << damage.what;
    }
    // The archive cut short was removed and written anew.
    const std::vector<fs::path> files = Files(cache);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().substr(17), std::to_string(fs::file_size(files[0])) + "-" +
                                                           JavaClassArchiveDigest(files[0].string()) +
                                                           ".jsa");
    EXPECT_EQ(ReadFileBytes(files[0]).substr(0, 4), good.substr(0, 4)) << "an archive of the same kind";
}

TEST(JavaClassArchiveRuns, ArchiveOfAnotherRuntimeIsRefused) {
    // Another runtime than the one the search finds first.
    std::u16string version;
    const std::string found = fs::canonical(qv::U8(LocateJavaRuntime(version))).string();
    std::string other;
    for (const auto& entry : fs::directory_iterator("/usr/lib/jvm")) {
        // Runtimes are folders; /usr/lib/jvm also holds files such as .java-*.jinfo.
        if (!entry.is_directory())
            continue;
        const std::string library = qv::U8(FindJvmLibrary(qv::U16(entry.path().string())));
        if (!library.empty() && fs::canonical(library).string() != found)
            other = library;
    }
    if (other.empty())
        GTEST_SKIP() << "only one Java runtime is installed";

    TempDir dir;
    const fs::path cache = dir / "cache";
    ASSERT_TRUE(Transform(cache).ok);
    ASSERT_EQ(Files(cache).size(), 1u);
    const fs::path mine = Files(cache)[0];
    // Handed to the other runtime under the name its own archive would have.
    const std::vector<std::string> classPath = ExpandJavaClassPath(
        MakeJavaClassPath(u"", qv::U16((qv::test::BuildDir() / "share/quorvin").string())));
    const std::string key = JavaClassArchiveKey(other, classPath);
    const fs::path foreign = cache / (key + mine.filename().string().substr(16));
    fs::rename(mine, foreign);
    const VmRun run = Transform(cache, other);
    EXPECT_TRUE(run.ok) << run.output;
    EXPECT_EQ(run.mapped, 0);
    EXPECT_EQ(Files(cache), std::vector<fs::path>{foreign}) << "a refused archive is left for what it is";
}

TEST(JavaClassArchiveRuns, AFolderOnTheClassPathRunsWithoutAnArchive) {
    // The VM archives classes from jars only: with a folder of classes on the class path its
    // dump at the end fails and ends the process with status 1, after work that succeeded.
    TempDir dir;
    const fs::path cache = dir / "cache";
    const fs::path classes = dir / "classes";
    WriteFileBytes(classes / "extensions/readme.txt", "classes of the user's own\n");
    const std::string classPath = classes.string() + ":/usr/share/java/Saxon-HE.jar";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const VmRun ran = Transform(cache, {}, classPath);
        EXPECT_TRUE(ran.ok) << ran.output;
        EXPECT_EQ(ran.mapped, 0);
        EXPECT_TRUE(Files(cache).empty()) << "no archive and no part file";
    }
}
