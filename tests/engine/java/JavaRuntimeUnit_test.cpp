/*
 * Unit tests for the Java runtime layer: finding a JVM library through a chain of search places,
 * judging release versions too old, resolving and loading a library, expanding and building class
 * paths, how the XSLT engines answer when no Java is present, and the dedicated thread that runs
 * Java work. Fake Java homes are built in temporary folders by MakeHome, and NoPlaces blanks the
 * search places a test does not set up. No test here needs a real JVM; one borrows the system's
 * libm as a library that is not a JVM.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/java/LJavaRuntime.h"
#include "engine/xslt/LTransformXSL_AltovaXML.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::U16;
using qv::U8;

namespace {

// A fake Java home: lib/server/libjvm.so (a copy of a library when given) and a release file.
std::string MakeHome(const fs::path& home, const std::string& version, const fs::path& library = {}) {
    // The library must sit at lib/server/libjvm.so under the home, where the search looks for it.
    // With no library given, the file holds plain text: it is found by the search but is no shared
    // library.
    fs::create_directories(home / "lib/server");
    const fs::path jvm = home / "lib/server/libjvm.so";
    if (library.empty())
        qv::test::WriteFileBytes(jvm, "not a library");
    else
        fs::copy_file(library, jvm);
    // An empty version writes no release file at all, so the home has no JAVA_VERSION line.
    if (!version.empty())
        qv::test::WriteFileBytes(home / "release",
                                 "IMPLEMENTOR=\"Test\"\nJAVA_VERSION=\"" + version + "\"\n");
    // The library path is returned because that is what LocateJavaRuntime and FindJvmLibrary
    // report.
    return jvm.string();
}

// The default Java and the JVM root point at a folder named none that is never created, so those
// two steps find nothing; the caller fills in the place it tests.
LJavaSearchPlaces NoPlaces(const fs::path& root) {
    LJavaSearchPlaces places;
    places.defaultJava = (root / "none").string();
    places.jvmRoot = (root / "none").string();
    return places;
}

// A shared library that is not a JVM.
fs::path SomeLibrary() {
    // libm is looked for in the usual 64-bit folders of several Linux layouts; an empty path means
    // none was found and the caller skips.
    for (const char* path :
         {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6", "/lib64/libm.so.6"})
        if (fs::exists(path))
            return path;
    return {};
}

} // namespace

// Each place is emptied in turn to show the order: Java home, then the default, then PATH, then
// the newest home under the JVM root.
TEST(JavaRuntimeLocate, SearchOrder) {
    qv::test::TempDir dir;
    const std::string fromHome = MakeHome(dir / "home", "11.0.2");
    const std::string fromDefault = MakeHome(dir / "default", "17.0.1");
    const std::string fromPath = MakeHome(dir / "onpath", "21");
    fs::create_directories(dir / "onpath/bin");
    qv::test::WriteFileBytes(dir / "onpath/bin/java", "#!/bin/sh\n");
    fs::permissions(dir / "onpath/bin/java", fs::perms::owner_all);
    fs::create_directories(dir / "bin");
    fs::create_symlink(dir / "onpath/bin/java", dir / "bin/java");
    // Of the three homes, 1.8.0_151, 25.0.3 and 9, the newest is expected to be java-25, so
    // versions compare as numbers; as text "9" would sort above "25".
    MakeHome(dir / "jvm/java-8", "1.8.0_151");
    const std::string newest = MakeHome(dir / "jvm/java-25", "25.0.3");
    MakeHome(dir / "jvm/java-9", "9");

    LJavaSearchPlaces places;
    places.javaHome = (dir / "home").string();
    places.defaultJava = (dir / "default").string();
    // The relative entry and the empty folder are passed over; bin/java is a link into onpath/bin,
    // and the expected result shows the home is taken from the link's target.
    places.path = "relative/bin:" + (dir / "empty").string() + ":" + (dir / "bin").string();
    places.jvmRoot = (dir / "jvm").string();
    std::u16string version;
    EXPECT_EQ(U8(LocateJavaRuntime(places, version)), fromHome);
    EXPECT_EQ(version, u"11.0.2");
    // A Java home that does not exist falls through to the next place instead of failing the
    // search.
    places.javaHome = (dir / "missing").string();
    EXPECT_EQ(U8(LocateJavaRuntime(places, version)), fromDefault);
    places.defaultJava.clear();
    EXPECT_EQ(U8(LocateJavaRuntime(places, version)), fromPath) << "the java on PATH, through its link";
    places.path.clear();
    EXPECT_EQ(U8(LocateJavaRuntime(places, version)), newest);
    EXPECT_EQ(version, u"25.0.3");
    places.jvmRoot.clear();
    // With every place empty, both the path and the version come back empty.
    EXPECT_TRUE(LocateJavaRuntime(places, version).empty());
    EXPECT_TRUE(version.empty());
}

TEST(JavaRuntimeLocate, LibraryOrHome) {
    qv::test::TempDir dir;
    const std::string jvm = MakeHome(dir / "jdk", "17");
    // A home is accepted with or without a trailing slash, and the library path itself is returned
    // as it is; a folder without lib/server/libjvm.so gives an empty path.
    EXPECT_EQ(U8(FindJvmLibrary(qv::test::U16Path(dir / "jdk"))), jvm);
    EXPECT_EQ(U8(FindJvmLibrary(qv::test::U16Path(dir / "jdk/"))), jvm);
    EXPECT_EQ(U8(FindJvmLibrary(U16(jvm))), jvm);
    EXPECT_TRUE(FindJvmLibrary(qv::test::U16Path(dir / "nothing")).empty());
    EXPECT_TRUE(FindJvmLibrary(qv::test::U16Path(dir.path())).empty());
}

TEST(JavaRuntimeLocate, TooOldVersions) {
    // Versions below 1.5 are too old: "1.4.2" and "1.3.1_02" are, "1.5.0" is not, and a lone major
    // such as "9" is not. "" and "1" are not flagged. In "beta.1.2" the first piece is skipped,
    // leaving 1.2, which is too old.
    const std::pair<std::u16string, bool> cases[] = {
        {u"1.4.2", true},      {u"1.0", true},     {u"1.3.1_02", true},   {u"1.5.0", false},
        {u"1.8.0_151", false}, {u"9", false},      {u"17.0.21.1", false}, {u"", false},
        {u"1", false},         {u"beta.1.2", true} /* pieces without a number are skipped */};
    for (const auto& [version, tooOld] : cases)
        EXPECT_EQ(IsJavaVersionTooOld(version), tooOld) << U8(version);
}

TEST(JavaRuntimeResolve, NothingFoundExplainsItself) {
    qv::test::TempDir dir;
    LJavaRuntime runtime;
    // tooOld starts true so that the test shows Resolve clears it when nothing is found.
    bool explicitUsed = false, tooOld = true;
    EXPECT_FALSE(runtime.Resolve(qv::test::U16Path(dir / "no/such/libjvm.so"), explicitUsed, tooOld,
                                 NoPlaces(dir.path())));
    EXPECT_FALSE(explicitUsed);
    EXPECT_FALSE(tooOld);
    EXPECT_EQ(runtime.GetError(), u"Unable to resolve path to JAVA environment. Please install JAVA 64-bit.");
    // Without a loaded library, CreateVm fails with its own message rather than the resolve error.
    EXPECT_FALSE(runtime.CreateVm(u""));
    EXPECT_EQ(runtime.GetVmError(), u"no Java runtime library is loaded");
}

TEST(JavaRuntimeResolve, LibraryWithoutTheEntryIsNotKept) {
    const fs::path library = SomeLibrary();
    if (library.empty())
        GTEST_SKIP() << "no libm to stand in for a library that is not a JVM";
    qv::test::TempDir dir;
    LJavaSearchPlaces places = NoPlaces(dir.path());
    // A copy of libm stands in the home as libjvm.so: it loads as a library but lacks the JVM
    // entry, so Resolve must drop it and name the library path in its error.
    const std::string jvm = MakeHome(dir / "jdk", "17.0.1", library);
    places.javaHome = (dir / "jdk").string();
    LJavaRuntime runtime;
    bool explicitUsed = false, tooOld = false;
    EXPECT_FALSE(runtime.Resolve(u"", explicitUsed, tooOld, places));
    EXPECT_FALSE(runtime.IsLoaded());
    EXPECT_EQ(runtime.GetError(), u"Unable to load JAVA from " + U16(jvm));
    // An explicit library that is not a JVM falls back to the search, unflagged.
    EXPECT_FALSE(runtime.Resolve(library.u16string(), explicitUsed, tooOld, places));
    EXPECT_FALSE(explicitUsed);
}

TEST(JavaRuntimeResolve, TooOldRuntimeIsNotLoaded) {
    qv::test::TempDir dir;
    LJavaSearchPlaces places = NoPlaces(dir.path());
    places.javaHome = (dir / "old").string();
    // The release file says 1.4.2, so tooOld is raised and no library is kept.
    MakeHome(dir / "old", "1.4.2");
    LJavaRuntime runtime;
    bool explicitUsed = false, tooOld = false;
    EXPECT_FALSE(runtime.Resolve(u"", explicitUsed, tooOld, places));
    EXPECT_TRUE(tooOld);
    EXPECT_FALSE(runtime.IsLoaded());
}

TEST(JavaClassPath, SeparatorsSlashesAndWildcards) {
    qv::test::TempDir dir;
    for (const char* name : {"lib/b.jar", "lib/a.JAR", "lib/notes.txt", "lib/sub/c.jar"})
        qv::test::WriteFileBytes(dir / name, "");
    const std::string lib = (dir / "lib").string();
    // ';' of stored settings separates like ':'; '\' is a '/'; "dir/*" is the folder's jars.
    EXPECT_EQ(ExpandJavaClassPath(U16("C\\saxon\\s.jar;x.jar::" + lib + "/*")),
              (std::vector<std::string>{"C/saxon/s.jar", "x.jar", lib + "/a.JAR", lib + "/b.jar"}));
    // A pattern with another extension matches that file; a pattern matching nothing adds nothing.
    EXPECT_EQ(ExpandJavaClassPath(U16(lib + "/*.txt;" + lib + "/none*.jar")),
              (std::vector<std::string>{lib + "/notes.txt"}));
    EXPECT_TRUE(ExpandJavaClassPath(u"").empty());
}

TEST(JavaClassPath, SaxonFirstOwnJarLast) {
    // With no Saxon path the system's Saxon-HE jar comes first; the program's own jar is joined to
    // the given folder, with or without its trailing slash.
    EXPECT_EQ(MakeJavaClassPath(u"", u"/usr/share/quorvin/"),
              u"/usr/share/java/Saxon-HE.jar:/usr/share/quorvin/quorvin-java.jar");
    EXPECT_EQ(MakeJavaClassPath(u"/opt/saxon.jar", u"/p"), u"/opt/saxon.jar:/p/quorvin-java.jar");
}

TEST(SaxonEngineWithoutJava, EverySlotAddsOneMessage) {
    LJavaRuntime runtime; // nothing resolved
    // The runtime resolved nothing, so each slot of Transform (path or text for stylesheet and
    // input, result string or output file) must fail with exactly one error, marked as in the
    // stylesheet.
    LTransformXSL_Saxon engine(&runtime);
    std::u16string result;
    const std::u16string s = u"a.xsl", in = u"a.xml", out = u"o.xml", text = u"<x/>", none;
    const std::function<bool(LXSLMessageList&)> slots[] = {
        [&](auto& m) {
            return engine.Transform({.stylesheet = {.path = s}, .input = {.path = in}, .outputPath = out}, m);
        },
        [&](auto& m) {
            return engine.Transform({.stylesheet = {.path = s}, .input = {.path = in}, .result = &result}, m);
        },
        [&](auto& m) {
            return engine.Transform({.stylesheet = {.path = s}, .input = {.text = text}, .result = &result},
                                    m);
        },
        [&](auto& m) {
            return engine.Transform(
                {.stylesheet = {.text = text, .base = none}, .input = {.path = in}, .result = &result}, m);
        },
        [&](auto& m) {
            return engine.Transform({.stylesheet = {.text = text, .base = none},
                                     .input = {.text = text, .base = none},
                                     .result = &result},
                                    m);
        },
        [&](auto& m) {
            return engine.Transform({.stylesheet = {.text = text, .base = none},
                                     .input = {.text = text, .base = none},
                                     .outputPath = out},
                                    m);
        },
    };
    for (const auto& slot : slots) {
        LXSLMessageList messages;
        EXPECT_FALSE(slot(messages));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].m_type, LXSLMessage::kError);
        EXPECT_TRUE(messages[0].m_inStylesheet);
        EXPECT_EQ(messages[0].m_text,
                  u"Unable to resolve path to JAVA environment. Please install JAVA 64-bit.");
    }
    // An engine given no runtime at all answers with a different message, pointing at the class
    // path setting.
    LTransformXSL_Saxon detached(nullptr);
    LXSLMessageList messages;
    EXPECT_FALSE(
        detached.Transform({.stylesheet = {.path = s}, .input = {.path = in}, .outputPath = out}, messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_text,
              u"No Java environment available. Please check if the Saxon classpath setting is correct.");
}

TEST(AltovaXMLEngine, AnswersEveryCallWithItsFailure) {
    LTransformXSL_AltovaXML engine;
    EXPECT_FALSE(LTransformXSL_AltovaXML::IsAvailable());
    // The list starts with one default message; the five supported calls each append one, giving
    // six, and the loop skips index 0.
    LXSLMessageList messages(1); // earlier messages stay: this engine only appends
    std::u16string result;
    const std::u16string s = u"a.xsl", in = u"a.xml", out = u"o.xml", text = u"<x/>", none;
    EXPECT_FALSE(
        engine.Transform({.stylesheet = {.path = s}, .input = {.path = in}, .outputPath = out}, messages));
    EXPECT_FALSE(
        engine.Transform({.stylesheet = {.path = s}, .input = {.path = in}, .result = &result}, messages));
    EXPECT_FALSE(
        engine.Transform({.stylesheet = {.path = s}, .input = {.text = text}, .result = &result}, messages));
    EXPECT_FALSE(engine.Transform(
        {.stylesheet = {.text = text, .base = none}, .input = {.path = in}, .result = &result}, messages));
    EXPECT_FALSE(engine.Transform({.stylesheet = {.text = text, .base = none},
                                   .input = {.text = text, .base = none},
                                   .result = &result},
                                  messages));
    ASSERT_EQ(messages.size(), 6u);
    for (std::size_t i = 1; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].m_text, u"Unable to get XSLT 2.0 engine from AltovaXML!");
        EXPECT_EQ(messages[i].m_type, LXSLMessage::kError);
    }
    // Unsupported slot and missing arguments: false, nothing added.
    EXPECT_FALSE(engine.Transform({.stylesheet = {.text = text, .base = none},
                                   .input = {.text = text, .base = none},
                                   .outputPath = out},
                                  messages));
    EXPECT_FALSE(engine.Transform({.stylesheet = {.text = none, .base = none},
                                   .input = {.text = text, .base = none},
                                   .result = &result},
                                  messages));
    // An empty input path is a missing argument too, so the count stays at six.
    EXPECT_FALSE(
        engine.Transform({.stylesheet = {.path = s}, .input = {.path = none}, .outputPath = out}, messages));
    EXPECT_EQ(messages.size(), 6u);
}

TEST(JavaThread, WorkRunsOnTheThreadInTurnAndNestsInline) {
    // The thread asks for an 8 MiB stack (8 << 20 bytes); the work reads its own stack size to
    // check the request was honoured.
    LJavaThread thread(8u << 20);
    const pthread_t caller = pthread_self();
    pthread_t worker{}, nested{};
    std::size_t stackSize = 0;
    ASSERT_TRUE(thread.Run([&] {
        worker = pthread_self();
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stackSize);
            pthread_attr_destroy(&attr);
        }
        EXPECT_TRUE(thread.IsCurrent());
        thread.Run([&] { nested = pthread_self(); }); // no deadlock: runs at once
    }));
    EXPECT_FALSE(pthread_equal(worker, caller));
    EXPECT_TRUE(pthread_equal(worker, nested));
    EXPECT_GE(stackSize, 8u << 20);
    EXPECT_FALSE(thread.IsCurrent());
    // Exceptions reach the caller; the thread goes on serving.
    EXPECT_THROW(thread.Run([] { throw std::runtime_error("x"); }), std::runtime_error);
    // After the throw, 100 more calls still all run on the thread.
    int calls = 0;
    for (int i = 0; i < 100; ++i)
        thread.Run([&] { ++calls; });
    EXPECT_EQ(calls, 100);
    // Several callers at once are served one after the other.
    std::atomic<int> inside{0}, most{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] {
            for (int j = 0; j < 50; ++j)
                thread.Run([&] {
                    most = std::max(most.load(), ++inside);
                    --inside;
                });
        });
    for (auto& t : callers)
        t.join();
    EXPECT_EQ(most.load(), 1);
    // Run after Stop still returns true, because the thread is started again.
    thread.Stop();
    EXPECT_TRUE(thread.Run([] {})) << "a stopped thread starts again on demand";
}
