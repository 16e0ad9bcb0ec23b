// The application object's services without windows, over the real registry store, catalog,
// history database and validators (the Java start is scripted: one VM per process).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <tuple>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/core/ConversionCommands.h"
#include "app/core/LQuorvinAppCore.h"
#include "app/core/SessionEnvironment.h"
#include "engine/java/LJavaRuntime.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/RegistryHelpers.h"
#include "engine/util/RunLedger.h"
#include "engine/validation/LXercesValidateResults.h"
#include "engine/xpath/LXPathEvaluator.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using qv::RegistryKey;
using qv::RegistryStore;

// Stands in for the desktop program. The window steps do nothing and report success, and the Java
// start is scripted. What the core hands to the user (startup messages, validation reports, the
// feedback dialog) is kept in fields for the assertions.
class TestApp : public LQuorvinAppCore {
public:
    // The outcome FinishJava returns. Tests change it before StartAndEnd: one clears explicitUsed,
    // another value-initializes it to mean no Java at all.
    LJavaStartResult java{true, true, false, true, u"/usr/lib/jvm/x/lib/server/libjvm.so", u""};
    // Set by StartJava to the runtime path the core asked for; no VM is started.
    std::u16string javaRuntimeAsked;
    std::size_t reported = 0;
    // Takes over the reports that ShowValidationReport receives, in the order given.
    std::vector<std::unique_ptr<LValidateResults>> reports;
    std::unique_ptr<LValidateResults> startupMessages;
    // Sampled after CompleteJavaStart and before exit, because StartAndEnd expects the engine to
    // be gone once ExitInstance has run.
    bool hadXslEngine = false;

    bool HandOverToRunningInstance(const std::u16string&) override { return false; }
    void SettleLeftovers() override {}
    bool CreateMainFrame() override { return true; }
    void SetMainWindowIcon() override {}
    void ShowMainFrame() override {}
    void CheckForUpdate() override {}
    void ShowStartupMessages(std::unique_ptr<LValidateResults> messages) override {
        startupMessages = std::move(messages);
    }
    void StartJava(const std::u16string& runtimePath, const std::u16string&) override {
        javaRuntimeAsked = runtimePath;
    }
    LJavaStartResult FinishJava() override { return java; }
    // The feedback dialog: whether a window could show it, and how often it was shown.
    bool canShowFeedback = false;
    int feedbackShown = 0;
    // Returns whether the dialog was shown. The counter separates a run that could show it from a
    // run that actually did.
    bool RunFeedbackDialog() override {
        if (canShowFeedback)
            ++feedbackShown;
        return canShowFeedback;
    }

    // Start, then the close of the window and the end of the message loop.
    void StartAndEnd(const std::vector<std::u16string>& arguments = {}) {
        // Only a MainWindow outcome goes through the Java completion and the save of modified
        // documents. Other outcomes go straight to ExitInstance.
        const LStartupOutcome outcome = RunStartup(arguments);
        if (outcome == LStartupOutcome::MainWindow) {
            GetStartup().CompleteJavaStart();
            hadXslEngine = GetXSLEngine() != nullptr;
            ASSERT_TRUE(GetExit().SaveAllModified(false));
        }
        // ExitInstance runs whatever the outcome, so each test's settings are written, or not
        // written, by the same exit path.
        GetExit().ExitInstance(GetStartup().GetLoaded());
        EXPECT_EQ(GetXSLEngine(), nullptr);
    }

protected:
    void ShowValidationReport(std::vector<std::unique_ptr<LValidateResults>>& results) override {
        reports = std::move(results);
    }
    void OpenDocument(const std::u16string&) override {}
};

class AppCore : public testing::Test {
protected:
    // The current user's hive file under the redirected XDG_CONFIG_HOME. Its absence shows that a
    // run wrote no settings.
    fs::path Hive() const { return m_root / "config" / "Ostrelin" / "HKEY_CURRENT_USER.reg"; }
    RegistryKey Key(std::u16string_view path) {
        RegistryKey key;
        key.Open(RegistryStore::CurrentUser(), path);
        return key;
    }
    // The read's result is ignored and the sentinel stays when the value is missing, so a missing
    // value and an empty string can be told apart.
    std::u16string Text(std::u16string_view keyPath, std::u16string_view name) {
        std::u16string value = u"<missing>";
        ReadRegistryString(Key(keyPath), name, value);
        return value;
    }
    // 0xDEAD plays the same part for numbers: a missing value reads back as 0xDEAD.
    std::uint32_t Dword(std::u16string_view keyPath, std::u16string_view name) {
        std::uint32_t value = 0xDEAD;
        ReadRegistryDword(Key(keyPath), name, value);
        return value;
    }
    std::size_t SubKeyCount(std::u16string_view keyPath) {
        std::vector<std::u16string> names;
        Key(keyPath).EnumerateSubKeys(names);
        return names.size();
    }

    // Declared before the two environment overrides so that it exists when their initializers use
    // it. Members are destroyed in reverse order, so the variables are restored before the
    // directory goes.
    qv::test::TempDir m_root;
    // Both XDG variables point into the temporary root, so every test's hive, catalog and database
    // start absent and land there.
    qv::test::ScopedEnv m_config{"XDG_CONFIG_HOME", (m_root / "config").string()};
    qv::test::ScopedEnv m_data{"XDG_DATA_HOME", (m_root / "data").string()};
};

TEST_F(AppCore, AFirstStartLeavesTheSeededSettingsAndTheDatabase) {
    {
        TestApp app;
        app.StartAndEnd();
        // No startup messages: the scripted start reports a usable Java.
        EXPECT_EQ(app.startupMessages, nullptr);
        EXPECT_TRUE(app.hadXslEngine) << "XSLEngine 1 gives the Saxon engine";
    }
    EXPECT_EQ(Dword(u"Software\\Ostrelin", u"XSLEngine"), 1u);
    // No feedback dialog was shown: it must not count as seen.
    EXPECT_EQ(Dword(u"Software\\Ostrelin", u"FeedbackDlgShown"), 0u);
    EXPECT_EQ(Dword(u"Software\\Ostrelin\\Colors", u"Version"), 2u);
    EXPECT_EQ(SubKeyCount(u"Software\\Ostrelin\\Colors"), 12u);
    EXPECT_EQ(SubKeyCount(u"Software\\Ostrelin\\FileExtensions"), 5u);
    EXPECT_EQ(Text(u"Software\\Ostrelin\\FileExtensions\\Entry04", u"Extension"), u"sch");
    EXPECT_EQ(Text(u"Software\\Ostrelin\\Fonts\\StandardScintilla", u"Name"), u"DejaVu Sans");
    EXPECT_EQ(Dword(u"Software\\Ostrelin\\Fonts\\StandardScintilla", u"Size"), 10u);
    // A normal start creates the history database, unlike a command-line validation.
    EXPECT_TRUE(fs::exists(m_root / "data" / "Ostrelin" / "quorvin.db"));
    // Lists that were never stored are not written empty.
    RegistryKey list;
    EXPECT_FALSE(list.Open(RegistryStore::CurrentUser(), kCertificatesRegistryKey));
    EXPECT_FALSE(list.Open(RegistryStore::CurrentUser(), u"Software\\Tolvane\\Tools"));
}

// The feedback dialog comes at the first close that can show it, and never again.
// The program's catalogs are files every run of it reads: a conversion of the explorer's
// selection (as every other writer) refuses to make or replace one.
TEST_F(AppCore, EveryRunOfTheProgramHoldsItsCatalogs) {
    TestApp app;
    app.StartAndEnd();
    const fs::path catalog = m_root / "data" / "Ostrelin" / "validation_catalog.xml";
    ASSERT_EQ(app.GetCatalog().GetUserCatalogPath(), qv::test::U16Path(catalog));
    qv::test::WriteFileBytes(catalog.parent_path() / "validation_catalog.json", "{\"a\": 1}");
    // The catalog is removed first, so if it exists afterwards, only the conversion can have made
    // it.
    fs::remove(catalog);
    // The JSON source has the catalog's folder and stem. The conversion must end with an error
    // record naming the catalog, not with an output file.
    const auto results = ConvertFiles(
        LFileConversion::JSONToXML,
        {{0, qv::test::U16Path(catalog.parent_path() / "validation_catalog.json"), true}}, {}, {});
    ASSERT_EQ(results.size(), 1u);
    ASSERT_GT(results[0]->GetErrorCount(), 0);
    EXPECT_NE(results[0]->GetRecords()[0]->GetDescription().find(u"it is a catalog of the run"),
              std::u16string::npos)
        << qv::U8(results[0]->GetRecords()[0]->GetDescription());
    EXPECT_FALSE(fs::exists(catalog));
    // The ledger's catalog list is set through a static call, so it is cleared here for the tests
    // that run after this one in the same process.
    LRunLedger::SetProgramCatalogs({});
}

TEST_F(AppCore, TheFeedbackDialogComesOnceAndIsRemembered) {
    // Each tuple is (window can show it, times shown in this run, value stored after the run). The
    // runs share one hive, so order matters. First the dialog is neither shown nor stored, then
    // shown once and stored, then not shown again although it could be.
    for (const auto& [canShow, shown, remembered] :
         {std::tuple{false, 0, 0u}, std::tuple{true, 1, 1u}, std::tuple{true, 0, 1u}}) {
        {
            // A fresh app for each run, destroyed before the stored value is read.
            TestApp app;
            app.canShowFeedback = canShow;
            app.StartAndEnd();
            EXPECT_EQ(app.feedbackShown, shown) << canShow;
        }
        EXPECT_EQ(Dword(u"Software\\Ostrelin", u"FeedbackDlgShown"), remembered) << canShow;
    }
}

TEST_F(AppCore, ValidatingFromTheCommandLineReportsAndWritesNothing) {
    TestApp app;
    const fs::path valid = qv::test::DataPath("cli/valid.xml");
    const fs::path invalid = qv::test::DataPath("cli/invalid.xml");
    // -v followed by files validates them from the command line; one report comes back per file,
    // in argument order.
    app.StartAndEnd({u"-v", qv::test::U16Path(valid), qv::test::U16Path(invalid)});
    ASSERT_EQ(app.reports.size(), 2u);
    EXPECT_TRUE(app.reports[0]->m_valid);
    EXPECT_FALSE(app.reports[1]->m_valid);
    EXPECT_GT(app.reports[1]->m_time, 0);
    EXPECT_EQ(app.reports[1]->m_path, qv::test::U16Path(invalid));
    // Neither the hive nor the database exists afterwards: validating from the command line leaves
    // no settings or history behind.
    EXPECT_FALSE(fs::exists(Hive()));
    EXPECT_FALSE(fs::exists(m_root / "data" / "Ostrelin" / "quorvin.db"));
}

// A JSON file named after -v is checked as JSON, by the File Explorer's rule, not as XML.
TEST_F(AppCore, ValidatingJSONFromTheCommandLineChecksItAsJSON) {
    TestApp app;
    qv::test::WriteFileBytes(m_root / "good.json", "{\"a\": [1, 2]}\n");
    qv::test::WriteFileBytes(m_root / "bad.json", "{\"a\": [1, 2}\n");
    const fs::path xml = qv::test::DataPath("cli/valid.xml");
    app.StartAndEnd({u"-v", qv::test::U16Path(m_root / "good.json"), qv::test::U16Path(m_root / "bad.json"),
                     qv::test::U16Path(xml)});
    ASSERT_EQ(app.reports.size(), 3u);
    EXPECT_TRUE(app.reports[0]->Passed());
    EXPECT_EQ(app.reports[0]->m_path, qv::test::U16Path(m_root / "good.json"));
    EXPECT_FALSE(app.reports[1]->Passed());
    ASSERT_GT(app.reports[1]->GetCount(), 0u);
    // An error mentioning invalid document structure would mean the file was parsed as XML. Its
    // absence shows that JSON rules were applied.
    EXPECT_EQ(qv::U8(app.reports[1]->GetResult(0)->GetText()).find("invalid document structure"),
              std::string::npos)
        << qv::U8(app.reports[1]->GetResult(0)->GetText());
    EXPECT_GT(app.reports[1]->m_time, 0);
    // The XML file after the two JSON files is still validated as XML.
    EXPECT_TRUE(app.reports[2]->m_valid);
    EXPECT_FALSE(fs::exists(Hive()));
}

TEST_F(AppCore, StoredToolsCertificatesAndFontSurviveAStartAndExit) {
    RegistryKey tool, font;
    // A tools entry under Software\\Tolvane\\Tools that the start and exit must leave as it is.
    ASSERT_TRUE(tool.Create(RegistryStore::CurrentUser(), u"Software\\Tolvane\\Tools\\Tool00"));
    WriteRegistryString(tool, u"Title", u"Pretty print");
    WriteRegistryString(tool, u"Command", u"/usr/bin/xmllint");
    LCertificatesCollection stored;
    // Two certificates: one from a store with a 20-byte ID, one from a file with ShowOnToolbar
    // false. Every field is compared after the run.
    stored.m_list.resize(2);
    stored.m_list[0].m_Title = u"Signing key";
    stored.m_list[0].m_Store = u"[Current user]\\MY";
    stored.m_list[0].m_IDLen = 20;
    std::fill_n(stored.m_list[0].m_ID.begin(), 20, 0xA5);
    stored.m_list[1].m_Title = u"Team key";
    stored.m_list[1].m_Path = u"/home/me/team.p12";
    stored.m_list[1].m_ShowOnToolbar = false;
    ASSERT_TRUE(SaveCertificateList(stored));
    // The editor font the start must load instead of the seeded DejaVu Sans 10, and that exit must
    // write back unchanged.
    ASSERT_TRUE(font.Create(RegistryStore::CurrentUser(), u"Software\\Ostrelin\\Fonts\\StandardScintilla"));
    WriteRegistryString(font, u"Name", u"Noto Mono");
    WriteRegistryDword(font, u"Size", 12);
    WriteRegistryBool(font, u"Bold", true);
    {
        TestApp app;
        app.StartAndEnd();
        EXPECT_EQ(app.GetEditorFont().m_name, u"Noto Mono");
        ASSERT_EQ(app.GetCertificates().m_list.size(), 2u);
        EXPECT_EQ(app.GetCertificates().m_list[1].m_Path, u"/home/me/team.p12");
    }
    EXPECT_EQ(Text(u"Software\\Tolvane\\Tools\\Tool00", u"Title"), u"Pretty print");
    EXPECT_EQ(Text(u"Software\\Tolvane\\Tools\\Tool00", u"Command"), u"/usr/bin/xmllint");
    // Loaded from the store after the app is gone, so the comparison covers what exit wrote.
    LCertificatesCollection after;
    ASSERT_TRUE(LoadCertificateList(after));
    ASSERT_EQ(after.m_list.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(after.m_list[i].m_Title, stored.m_list[i].m_Title);
        EXPECT_EQ(after.m_list[i].m_Store, stored.m_list[i].m_Store);
        EXPECT_EQ(after.m_list[i].m_Path, stored.m_list[i].m_Path);
        EXPECT_EQ(after.m_list[i].m_IDLen, stored.m_list[i].m_IDLen);
        EXPECT_EQ(after.m_list[i].m_ID, stored.m_list[i].m_ID);
        EXPECT_EQ(after.m_list[i].m_ShowOnToolbar, stored.m_list[i].m_ShowOnToolbar);
    }
    EXPECT_EQ(Text(u"Software\\Ostrelin\\Fonts\\StandardScintilla", u"Name"), u"Noto Mono");
    EXPECT_EQ(Dword(u"Software\\Ostrelin\\Fonts\\StandardScintilla", u"Size"), 12u);
    EXPECT_EQ(Dword(u"Software\\Ostrelin\\Fonts\\StandardScintilla", u"Bold"), 1u);
}

TEST_F(AppCore, AJavaSettingThatWasNotUsedIsSavedEmpty) {
    RegistryKey settings;
    ASSERT_TRUE(settings.Create(RegistryStore::CurrentUser(), u"Software\\Ostrelin"));
    WriteRegistryString(settings, u"JavaRuntimePath", u"/no/such/jvm");
    TestApp app;
    app.java.explicitUsed = false; // found elsewhere
    app.StartAndEnd();
    // The stored path is still the one passed to StartJava. Because the scripted start reports it
    // unused, exit saves the value empty.
    EXPECT_EQ(app.javaRuntimeAsked, u"/no/such/jvm");
    EXPECT_TRUE(Text(u"Software\\Ostrelin", u"JavaRuntimePath").empty());
}

TEST_F(AppCore, NoJavaGivesTheMessagesAndStillTheSaxonEngine) {
    TestApp app;
    // Value-initialized: every flag false and both paths empty, the outcome of finding no Java.
    app.java = {};
    app.StartAndEnd();
    ASSERT_NE(app.startupMessages, nullptr);
    // Three messages for the failed start. The Saxon engine is still made, as CreateXSLEngine(1,
    // nullptr) below also shows without a runtime.
    EXPECT_EQ(app.startupMessages->GetCount(), 3u);
    EXPECT_TRUE(app.hadXslEngine);
}

// The program's own Java start on the real VM (the one of this test's process).
class JavaApp : public LQuorvinAppCore {
public:
    // Unlike TestApp, JavaApp leaves StartJava and FinishJava to the core, so the real VM of this
    // process is used. The window steps are stubbed the same way.
    bool HandOverToRunningInstance(const std::u16string&) override { return false; }
    void SettleLeftovers() override {}
    bool CreateMainFrame() override { return true; }
    void SetMainWindowIcon() override {}
    void ShowMainFrame() override {}
    void CheckForUpdate() override {}
    void ShowStartupMessages(std::unique_ptr<LValidateResults> messages) override {
        startupMessages = std::move(messages);
    }
    std::unique_ptr<LValidateResults> startupMessages;

protected:
    void ShowValidationReport(std::vector<std::unique_ptr<LValidateResults>>&) override {}
    void OpenDocument(const std::u16string&) override {}
};

// Start-up leaves the VM for after the window's first paint; an XPath evaluation asked for
// before then starts it, waits for it and is answered.
TEST_F(AppCore, AnEvaluationAskedForBeforeTheVmStartedStartsItAndIsAnswered) {
    std::u16string version;
    // Skipped where no runtime can be located, since this test needs a real VM.
    if (LocateJavaRuntime(version).empty())
        GTEST_SKIP() << "no Java runtime found";
    JavaApp app;
    ASSERT_EQ(app.RunStartup({}), LStartupOutcome::MainWindow);
    // Right after RunStartup the VM is neither started nor loaded, and no XSLT engine exists yet.
    EXPECT_FALSE(app.GetStartup().IsJavaStarted());
    EXPECT_FALSE(GetJavaRuntime().IsLoaded());
    EXPECT_EQ(app.GetXSLEngine(), nullptr);

    // The evaluator gets its runtime through WaitForJava, which here has to start the VM and wait
    // for it.
    LXPathEvaluator evaluator([&app] { return app.WaitForJava(); });
    LXPathResults rows;
    std::unique_ptr<LXercesValidateResults> parse;
    ASSERT_TRUE(evaluator.Evaluate(u"<r><a/><a/></r>", u"count(//a)", {}, rows, parse));
    // Two rows come back; the second holds the value of count(//a).
    ASSERT_EQ(rows.m_rows.size(), 2u);
    EXPECT_EQ(rows.m_rows[1].m_kind, LXPathResultKind::Value);
    EXPECT_EQ(rows.m_rows[1].m_value, u"2");
    EXPECT_TRUE(app.GetStartup().IsJavaStarted());
    EXPECT_FALSE(app.GetStartup().IsJavaStartPending());
    EXPECT_NE(app.GetXSLEngine(), nullptr);
    EXPECT_EQ(app.startupMessages, nullptr) << "the VM came up";
    // Asked again: the same VM, no second start.
    EXPECT_EQ(app.WaitForJava(), &GetJavaRuntime());
    // CompleteJavaStart(true) followed by ExitInstance is the closing sequence every real-VM test
    // here uses.
    app.GetStartup().CompleteJavaStart(true);
    app.GetExit().ExitInstance(app.GetStartup().GetLoaded());
}

// The evaluation worker asks before the window's first paint: it makes the start itself and
// waits for it, the GUI thread doing nothing meanwhile; the GUI's completion comes after.
TEST_F(AppCore, AWorkerAskingBeforeTheFirstPaintStartsTheVmWithoutTheGuiThread) {
    std::u16string version;
    if (LocateJavaRuntime(version).empty())
        GTEST_SKIP() << "no Java runtime found";
    JavaApp app;
    ASSERT_EQ(app.RunStartup({}), LStartupOutcome::MainWindow);
    ASSERT_FALSE(app.GetStartup().IsJavaStarted());
    // std::launch::async puts the evaluation on its own thread while this thread only waits, as
    // the GUI thread would before its first paint.
    auto worker = std::async(std::launch::async, [&app] {
        LXPathEvaluator evaluator([&app] { return app.WaitForJavaRuntime(); });
        LXPathResults rows;
        std::unique_ptr<LXercesValidateResults> parse;
        evaluator.Evaluate(u"<r><a/><a/></r>", u"count(//a)", {}, rows, parse);
        return rows;
    });
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    const LXPathResults rows = worker.get();
    ASSERT_EQ(rows.m_rows.size(), 2u);
    EXPECT_EQ(rows.m_rows[1].m_value, u"2");
    EXPECT_TRUE(app.GetStartup().IsJavaStarted());
    // The worker's start leaves the start pending, because the GUI's completion has not come yet.
    EXPECT_TRUE(app.GetStartup().IsJavaStartPending());
    // The first paint's start is then a no-op, and the completion makes the XSLT engine.
    app.GetStartup().StartJava();
    app.GetStartup().CompleteJavaStart();
    EXPECT_NE(app.GetXSLEngine(), nullptr);
    // Once completed, WaitForJavaRuntime returns the process's runtime directly.
    EXPECT_EQ(app.WaitForJavaRuntime(), &GetJavaRuntime());
    app.GetStartup().CompleteJavaStart(true);
    app.GetExit().ExitInstance(app.GetStartup().GetLoaded());
}

// A class path that earlier versions stored for an outside JSON Schema validator is read and
// ignored, whichever way the VM starts (at start-up, or from the Options' Java page): it is not on
// the VM's class path, so a broken copy of one of the program's own classes there, which the VM
// would find before the program's jar, changes nothing.
class StoredValidatorClassPath : public AppCore, public testing::WithParamInterface<bool> {};

TEST_P(StoredValidatorClassPath, NeverReachesTheVm) {
    std::u16string version;
    const std::u16string library = LocateJavaRuntime(version);
    if (library.empty())
        GTEST_SKIP() << "no Java runtime found";
    // Files with the program's class names but invalid content. A successful evaluation shows that
    // none of them was loaded.
    const fs::path old = m_root / "validator";
    fs::create_directories(old);
    for (const char* name : {"QuorvinXPath.class", "QuorvinGuard.class", "QuorvinFactory.class"})
        qv::test::WriteFileBytes(old / name, "not a class");
    RegistryKey settings;
    ASSERT_TRUE(settings.Create(RegistryStore::CurrentUser(), u"Software\\Ostrelin"));
    WriteRegistryString(settings, u"JSONSchemaValidatorClassPath", qv::U16(old.string()));

    JavaApp app;
    ASSERT_EQ(app.RunStartup({}), LStartupOutcome::MainWindow);
    std::function<LJavaRuntime*()> runtime = [&app] { return app.WaitForJava(); };
    // With false the VM is started the Options page's way: StartJavaNow with the located library,
    // then the process runtime is used directly. With true the start is left to WaitForJava.
    if (!GetParam()) {
        std::u16string error;
        ASSERT_TRUE(app.StartJavaNow(library, error)) << qv::U8(error);
        runtime = [] { return &GetJavaRuntime(); };
    }
    LXPathEvaluator evaluator(runtime);
    LXPathResults rows;
    std::unique_ptr<LXercesValidateResults> parse;
    ASSERT_TRUE(evaluator.Evaluate(u"<r><a/><a/></r>", u"count(//a)", {}, rows, parse));
    ASSERT_EQ(rows.m_rows.size(), 2u);
    EXPECT_EQ(rows.m_rows[1].m_value, u"2");
    // The VM's class path option must name the program's jar and must not name the stored
    // directory.
    const std::string& option = GetJavaRuntime().GetClassPathOption();
    EXPECT_NE(option.find("quorvin-java.jar"), std::string::npos) << option;
    EXPECT_EQ(option.find(old.string()), std::string::npos) << option;
    // The stored value itself is kept for the versions that read it.
    EXPECT_EQ(app.GetOptionsTargets().settings.m_JSONSchemaValidatorClassPath, qv::U16(old.string()));
    app.GetStartup().CompleteJavaStart(true);
    app.GetExit().ExitInstance(app.GetStartup().GetLoaded());
}

INSTANTIATE_TEST_SUITE_P(AppCore, StoredValidatorClassPath, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Each instance is named after the way the VM was started.
                             return info.param ? "StartedByTheProgram" : "StartedFromTheOptions";
                         });

// Once the program exits without having started the VM, or when no start is planned, a caller
// gets no runtime at once rather than waiting for a start that never comes.
TEST_F(AppCore, NoStartToComeGivesNoRuntimeAtOnce) {
    // planned ran startup and then had its start closed with CompleteJavaStart(true) without any
    // VM. unplanned never ran startup.
    JavaApp planned;
    ASSERT_EQ(planned.RunStartup({}), LStartupOutcome::MainWindow);
    planned.GetStartup().CompleteJavaStart(true);
    JavaApp unplanned;
    for (JavaApp* app : {&planned, &unplanned}) {
        // Asked from another thread, as a worker would ask. Each must return nullptr rather than
        // wait, and must not start the VM.
        auto asked = std::async(std::launch::async, [app] { return app->WaitForJavaRuntime(); });
        ASSERT_EQ(asked.wait_for(std::chrono::seconds(120)), std::future_status::ready);
        EXPECT_EQ(asked.get(), nullptr);
        EXPECT_FALSE(app->GetStartup().IsJavaStarted());
    }
    // Only planned ran startup, so only planned goes through ExitInstance.
    planned.GetExit().ExitInstance(planned.GetStartup().GetLoaded());
}

TEST(CreateXSLEngine, SaxonForOneAndNoEngineForAltovaXML) {
    // 1 gives an engine even without a runtime; 0 and an unknown 7 give none.
    EXPECT_NE(CreateXSLEngine(1, nullptr), nullptr);
    EXPECT_EQ(CreateXSLEngine(0, nullptr), nullptr);
    EXPECT_EQ(CreateXSLEngine(7, nullptr), nullptr);
}

} // namespace

// GIO's settings stay in memory only where dconf could not reach a session bus.
TEST(SessionEnvironment, SettingsInMemoryOnlyWithoutASessionBusOrAUsersChoice) {
    qv::test::TempDir runtime;
    qv::test::TempDir withBus;
    const std::string socketPath = (withBus / "bus").string();
    // A Unix socket bound as bus inside withBus, so that directory holds a socket with that name.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path plus its terminating zero must fit in sun_path before strcpy copies it.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // In the other runtime directory, bus is a plain file, which must not count as a bus.
    qv::test::WriteFileBytes(runtime / "bus", "not a socket");
    const std::string empty = runtime.path().string();
    const std::string bus = withBus.path().string();
    // Each case gives the backend choice, the bus address and the runtime directory (nullptr means
    // unset), then whether memory settings are expected. Memory is expected only when there is no
    // backend, no address and no socket, and empty strings count as unset. A named backend or an
    // address rules memory out, and the address is not checked for a socket.
    const struct {
        const char* backend;
        const char* address;
        const char* runtimeDir;
        bool memory;
    } cases[] = {
        {nullptr, nullptr, nullptr, true},
        {nullptr, nullptr, empty.c_str(), true},
        {"", "", empty.c_str(), true},
        {nullptr, "unix:path=/run/user/1000/bus", nullptr, false},
        {nullptr, nullptr, bus.c_str(), false},
        {"dconf", nullptr, nullptr, false},
        {"keyfile", nullptr, empty.c_str(), false},
    };
    for (const auto& c : cases) {
        // Null fields print as -, so the trace tells which case failed.
        SCOPED_TRACE(std::string(c.backend ? c.backend : "-") + " " + (c.address ? c.address : "-") + " " +
                     (c.runtimeDir ? c.runtimeDir : "-"));
        EXPECT_EQ(NeedsMemorySettingsBackend(c.backend, c.address, c.runtimeDir), c.memory);
    }
    // The socket is closed only after every case has been checked against the directory that holds
    // it.
    close(fd);
}
