// The start-up and exit order with services that only record what they are asked.
#include <gtest/gtest.h>

#include "app/core/LAppExit.h"
#include "app/core/LAppStartup.h"
#include "editor/core/LOpenDocuments.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/PathUtils.h"
#include "platform/Utf.h"
#include "tests/support/FakeUiHooks.h"

namespace {

// Turns UTF-16 text into a std::string one code unit per char, so it reads right only for ASCII
// text, which every path and name these tests log is. It lets the call log hold plain strings that
// compare and print in gtest.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Stands in for both service interfaces at once, so one object serves LAppStartup and LAppExit.
// Each method appends its name and any arguments to calls, and returns whatever the public fields
// were set to. A test therefore scripts outcomes before Run and then compares the exact call
// sequence. GetEditorFontName and GetOpenDocuments are queries and leave no entry, so they never
// appear in expected sequences.
class FakeServices : public LAppStartupServices, public LAppExitServices {
public:
    // The ordered log that every test compares against; tests clear it between phases so each
    // expectation covers only the calls of one step.
    std::vector<std::string> calls;
    // Scripted outcomes.
    std::u16string dataFolder = u"/home/u/.local/share/Ostrelin/";
    // cryptoOk and cryptoError are what InitSignatureLibrary reports; a false result with a text
    // leads to the two crypto records counted in the message tests below.
    bool cryptoOk = true;
    std::u16string cryptoError;
    // When true, HandOverToRunningInstance accepts the file, which ends Run with HandedOver.
    bool handOver = false;
    // Empty by default, and then start-up sets the default editor font (the SetEditorFont entry in
    // kFullStart); a stored name suppresses that call.
    std::u16string storedFontName;
    LStartupSettings settings;
    // Same flags as the ok result in the message test, for which BuildStartupMessages yields no
    // records, so a default run shows nothing once the VM start ends.
    LJavaStartResult java{true, true, false, true, u"/usr/lib/jvm/java-17/lib/server/libjvm.so", u""};
    // When false, CreateMainFrame fails and start-up ends with NoMainWindow.
    bool frameOk = true;
    // What LoadTools and LoadCertificates return; the exit cases show these results decide whether
    // SaveTools and SaveCertificates run.
    bool toolsStored = false;
    bool certificatesStored = false;
    // Takes ownership of the messages handed to ShowStartupMessages; it stays null until then,
    // which is how a test tells whether messages were shown yet.
    std::unique_ptr<LValidateResults> shownMessages;

    // Takes the text by value and moves it into the log, since each caller builds a fresh
    // temporary.
    void Call(std::string text) { calls.push_back(std::move(text)); }

    std::u16string GetProgramFolder() override {
        Call("ProgramFolder");
        return u"/opt/q/share/quorvin/";
    }
    std::u16string GetAppDataFolder() override {
        Call("AppDataFolder");
        return dataFolder;
    }
    // Logs the program, data and program-files folders; the brackets make an empty program-files
    // folder visible as "[]".
    void SetFolders(const LAppFolders& f) override {
        Call("SetFolders " + Narrow(f.program) + " " + Narrow(f.data) + " [" + Narrow(f.programFiles) + "]");
    }
    // Hands the scripted error out through the reference even on success, where it is empty.
    bool InitSignatureLibrary(std::u16string& error) override {
        Call("InitSignatureLibrary");
        error = cryptoError;
        return cryptoOk;
    }
    void FillSignatureMethodTable() override { Call("FillSignatureMethodTable"); }
    void SetUserCatalogPath(const std::u16string& path) override {
        Call("SetUserCatalogPath " + Narrow(path));
    }
    void LoadSettings() override { Call("LoadSettings"); }
    LStartupSettings GetStartupSettings() override {
        Call("GetStartupSettings");
        return settings;
    }
    void ClearJavaRuntimePath() override { Call("ClearJavaRuntimePath"); }
    void ValidateCommandLineFiles(const std::vector<std::u16string>& files) override {
        Call("ValidateCommandLineFiles " + std::to_string(files.size()));
    }
    bool HandOverToRunningInstance(const std::u16string& file) override {
        Call("HandOver " + Narrow(file));
        return handOver;
    }
    void SettleLeftovers() override { Call("SettleLeftovers"); }
    void LoadEditorFont() override { Call("LoadEditorFont"); }
    std::u16string GetEditorFontName() override { return storedFontName; }
    void SetEditorFont(const std::u16string& name, std::int32_t size, bool bold) override {
        Call("SetEditorFont " + Narrow(name) + " " + std::to_string(size) + (bold ? " bold" : ""));
    }
    void SetDefaultToolPaths(const std::u16string& program, const std::u16string& programFiles) override {
        Call("SetDefaultToolPaths " + Narrow(program) + " [" + Narrow(programFiles) + "]");
    }
    void LoadColorTable() override { Call("LoadColorTable"); }
    void ApplyGridColors() override { Call("ApplyGridColors"); }
    void LoadFileExtensions() override { Call("LoadFileExtensions"); }
    void OpenDatabase(const std::u16string& folder) override { Call("OpenDatabase " + Narrow(folder)); }
    void SetStandardCatalogPath(const std::u16string& path) override {
        Call("SetStandardCatalogPath " + Narrow(path));
    }
    void LoadCatalog() override { Call("LoadCatalog"); }
    void LoadClassCatalog(const std::u16string& path) override { Call("LoadClassCatalog " + Narrow(path)); }
    void StartJava(const std::u16string& path, const std::u16string& classPath) override {
        Call("StartJava [" + Narrow(path) + "] " + Narrow(classPath));
    }
    // Returns the scripted result that start-up then judges, both for messages and for dropping
    // the runtime setting.
    LJavaStartResult FinishJava() override {
        Call("FinishJava");
        return java;
    }
    void CreateXSLEngine() override { Call("CreateXSLEngine"); }
    bool LoadTools() override {
        Call("LoadTools");
        return toolsStored;
    }
    bool LoadCertificates() override {
        Call("LoadCertificates");
        return certificatesStored;
    }
    bool CreateMainFrame() override {
        Call("CreateMainFrame");
        return frameOk;
    }
    void SetMainWindowIcon() override { Call("SetMainWindowIcon"); }
    void ShowMainFrame() override { Call("ShowMainFrame"); }
    void InitDocumentValidator() override { Call("InitDocumentValidator"); }
    void ShowStartupMessages(std::unique_ptr<LValidateResults> messages) override {
        Call("ShowStartupMessages");
        shownMessages = std::move(messages);
    }
    void InitEntryHelperValidator() override { Call("InitEntryHelperValidator"); }
    void OpenStartupFile(const std::u16string& path) override { Call("OpenStartupFile " + Narrow(path)); }
    void CheckForUpdate() override { Call("CheckForUpdate"); }

    bool feedbackShown = false;
    bool ShowFeedbackDialog() override {
        Call("ShowFeedbackDialog");
        return feedbackShown;
    }
    void MarkFeedbackDialogShown() override { Call("MarkFeedbackDialogShown"); }
    // Null by default, so the exit tests run with no documents unless a test points this at a
    // FakeDocuments.
    LOpenDocuments* openDocuments = nullptr;
    LOpenDocuments* GetOpenDocuments() override { return openDocuments; }
    void KeepRecoveryCopies(LOpenDocuments&) override { Call("KeepRecoveryCopies"); }
    void RemoveRecoveryCopies() override { Call("RemoveRecoveryCopies"); }
    void StopBackgroundJobs() override { Call("StopBackgroundJobs"); }
    void SaveSettings() override { Call("SaveSettings"); }
    void SaveEditorFont() override { Call("SaveEditorFont"); }
    void SaveColorTable() override { Call("SaveColorTable"); }
    void SaveFileExtensions() override { Call("SaveFileExtensions"); }
    void SaveTools() override { Call("SaveTools"); }
    void SaveCertificates() override { Call("SaveCertificates"); }
    void DeleteXSLEngine() override { Call("DeleteXSLEngine"); }
};

// Expected log of Run with no arguments, default outcomes and the catalog set in SetUp. The user
// catalog path is the data folder plus validation_catalog.xml, and SetEditorFont appears because
// no font name is stored. HandOver, OpenStartupFile, LoadClassCatalog and StartJava are all
// absent: there is no file and no class catalog setting, and the VM starts later.
const std::vector<std::string> kFullStart = {
    "ProgramFolder",
    "AppDataFolder",
    "SetFolders /opt/q/share/quorvin/ /home/u/.local/share/Ostrelin/ []",
    "InitSignatureLibrary",
    "FillSignatureMethodTable",
    "SetUserCatalogPath /home/u/.local/share/Ostrelin/validation_catalog.xml",
    "LoadSettings",
    "SettleLeftovers",
    "LoadEditorFont",
    "SetEditorFont DejaVu Sans 10",
    "SetDefaultToolPaths /opt/q/share/quorvin/ []",
    "LoadColorTable",
    "ApplyGridColors",
    "LoadFileExtensions",
    "OpenDatabase /home/u/.local/share/Ostrelin/",
    "GetStartupSettings",
    "SetStandardCatalogPath /etc/xml/std.xml",
    "LoadCatalog",
    "LoadTools",
    "LoadCertificates",
    "CreateMainFrame",
    "SetMainWindowIcon",
    "ShowMainFrame",
    "InitDocumentValidator",
    "InitEntryHelperValidator",
    "CheckForUpdate",
};

// m_services is declared before m_startup, so it is built before LAppStartup is constructed from
// it; members initialise in declaration order, and swapping the two would hand the startup an
// unconstructed object.
class AppStartup : public testing::Test {
protected:
    // Gives SetStandardCatalogPath a value to log, as kFullStart expects.
    void SetUp() override { m_services.settings.standardXMLCatalog = u"/etc/xml/std.xml"; }
    FakeServices m_services;
    LAppStartup m_startup{m_services};
};

// The empty brackets mean no runtime path setting. The class path is a default library jar
// followed by the jar in the program folder, joined by ':'. A saxonClassPath setting replaces only
// the first entry, as the settings test shows.
const std::string kStartJava =
    "StartJava [] /usr/share/java/Saxon-HE.jar:/opt/q/share/quorvin/quorvin-java.jar";

// The window is shown before the VM starts: the VM's threads would compete with its first paint.
TEST_F(AppStartup, RunsEveryStepInOrderThenStartsTheVmWhenAskedAndShowsNothingWhenAllIsWell) {
    // Run returns with the VM start only pending: the log has no StartJava entry.
    EXPECT_EQ(m_startup.Run({}), LStartupOutcome::MainWindow);
    EXPECT_EQ(m_services.calls, kFullStart);
    EXPECT_TRUE(m_startup.IsJavaStartPending());
    EXPECT_FALSE(m_startup.IsJavaStarted());
    m_services.calls.clear();
    m_startup.StartJava();
    m_startup.StartJava(); // only once
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{kStartJava}));
    EXPECT_TRUE(m_startup.IsJavaStarted());
    m_services.calls.clear();
    // Finishing comes before creating the XSL engine, and no messages follow, since the default
    // Java result and crypto success give none.
    m_startup.CompleteJavaStart();
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"FinishJava", "CreateXSLEngine"}));
    EXPECT_FALSE(m_startup.IsJavaStartPending());
    m_startup.CompleteJavaStart(); // only once
    m_startup.StartJava();
    // Still two entries: the second CompleteJavaStart and the StartJava after it added nothing.
    EXPECT_EQ(m_services.calls.size(), 2u);
    const LAppLoaded& loaded = m_startup.GetLoaded();
    EXPECT_TRUE(loaded.settings && loaded.editorFont && loaded.colorTable && loaded.fileExtensions &&
                loaded.mainWindow);
    // Both are false because the fake's LoadTools and LoadCertificates return false by default, so
    // exit would skip SaveTools and SaveCertificates.
    EXPECT_FALSE(loaded.tools || loaded.certificates);
}

TEST_F(AppStartup, SettingsDecideFontClassCatalogAndClassPath) {
    m_services.storedFontName = u"Noto Mono";
    m_services.settings.schemaOrgClassCatalog = u"/d/schemaorg.jsonld";
    m_services.settings.saxonClassPath = u"/j/saxon9he.jar";
    m_services.settings.javaRuntimePath = u"/opt/jdk";
    m_services.dataFolder.clear(); // no data folder: the program folder stands in
    ASSERT_EQ(m_startup.Run({}), LStartupOutcome::MainWindow);
    m_startup.StartJava();
    const auto& calls = m_services.calls;
    // Checks presence anywhere in the log, since this test cares about arguments, not order.
    auto has = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    EXPECT_FALSE(std::any_of(calls.begin(), calls.end(),
                             [](const std::string& c) { return c.starts_with("SetEditorFont"); }));
    EXPECT_TRUE(has("LoadClassCatalog /d/schemaorg.jsonld"));
    // The runtime setting fills the brackets, and the class path setting replaces the first entry
    // while the program folder's jar stays second.
    EXPECT_TRUE(has("StartJava [/opt/jdk] /j/saxon9he.jar:/opt/q/share/quorvin/quorvin-java.jar"));
    // With the data folder empty, both the user catalog and the database fall back to the program
    // folder.
    EXPECT_TRUE(has("SetUserCatalogPath /opt/q/share/quorvin/validation_catalog.xml"));
    EXPECT_TRUE(has("OpenDatabase /opt/q/share/quorvin/"));
}

// One runtime-setting case: name labels the test, java is what FinishJava returns, and
// clearsSetting tells whether ClearJavaRuntimePath is expected.
struct JavaCase {
    const char* name;
    LJavaStartResult java;
    bool clearsSetting;
};

// gtest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of a byte dump of the struct.
void PrintTo(const JavaCase& c, std::ostream* os) {
    *os << c.name;
}

class JavaStart : public AppStartup, public testing::WithParamInterface<JavaCase> {};

// The setting names a runtime: it is dropped only when another runtime was found and used.
TEST_P(JavaStart, DropsAnUnusedRuntimeSetting) {
    // A runtime path must be set for clearing it to be possible at all.
    m_services.settings.javaRuntimePath = u"/not/a/jvm";
    m_services.java = GetParam().java;
    ASSERT_EQ(m_startup.Run({}), LStartupOutcome::MainWindow);
    m_services.calls.clear();
    // Called without StartJava first, it starts the VM itself, then finishes it and judges the
    // result.
    m_startup.CompleteJavaStart();
    const bool cleared = std::find(m_services.calls.begin(), m_services.calls.end(),
                                   "ClearJavaRuntimePath") != m_services.calls.end();
    EXPECT_EQ(cleared, GetParam().clearsSetting);
}

// The three results differ in their first two flags: true/true keeps the setting, true/false drops
// it, and false/false with no path keeps it.
INSTANTIATE_TEST_SUITE_P(
    Cases, JavaStart,
    testing::Values(JavaCase{"FromSetting", {true, true, false, true, u"/a", u""}, false},
                    JavaCase{"FoundElsewhere", {true, false, false, true, u"/b", u""}, true},
                    JavaCase{"NoneFound", {false, false, false, false, u"", u""}, false}),
    [](const testing::TestParamInfo<JavaCase>& param) { return param.param.name; });

// Flattens records into (type, description) pairs so whole lists compare with EXPECT_EQ and print
// readably when they differ.
std::vector<std::pair<std::int32_t, std::u16string>> Records(const LValidateResults& results) {
    std::vector<std::pair<std::int32_t, std::u16string>> records;
    for (const auto& record : results.GetRecords())
        records.emplace_back(record->m_type, record->GetDescription());
    return records;
}

const std::u16string kNoJava = u"Unable to load Java 64-bit runtime.";
// The hint given after a failed Java load when no runtime was found, placed ahead of the notice
// that Java is required.
const std::u16string kPathHint = u"If a Java runtime is installed, please check if the path to the Java bin "
                                 u"folder is also added to the PATH "
                                 u"environment variable.\nIf this doesn't help you can also use the Tools | "
                                 u"Options dialog to set the path to "
                                 u"Java libjvm.so manually.";
const std::u16string kJavaRequired =
    u"Java is required for XSL transformations, Schematron or JSON Schema support.";

// The second argument says whether the signature library failed and the third carries its error
// text; each case varies either the Java result or the crypto outcome.
TEST(StartupMessages, SayExactlyWhatIsMissing) {
    using Records_t = std::vector<std::pair<std::int32_t, std::u16string>>;
    const LJavaStartResult ok{true, true, false, true, u"/jvm/libjvm.so", u""};
    const LJavaStartResult none{false, false, false, false, u"", u""};
    const LJavaStartResult old{false, false, true, false, u"/old/libjvm.so", u""};
    const LJavaStartResult noVm{
        true,
        false,
        false,
        false,
        u"/jvm/libjvm.so",
        u"JNI_CreateJavaVM returned -4 (not enough memory): Could not reserve enough space"};

    auto all = BuildStartupMessages(ok, false, u"");
    // With all well, the result is marked done and holds no records, which is why a default start
    // shows nothing.
    EXPECT_TRUE(all->m_done);
    EXPECT_EQ(all->GetCount(), 0u);

    // No runtime found gives a warning, then two messages: the hint and the notice that Java is
    // required.
    EXPECT_EQ(
        Records(*BuildStartupMessages(none, false, u"")),
        (Records_t{{kResultWarning, kNoJava}, {kResultMessage, kPathHint}, {kResultMessage, kJavaRequired}}));
    // The third flag set adds an old-version message after the same three records.
    EXPECT_EQ(
        Records(*BuildStartupMessages(old, false, u"")),
        (Records_t{{kResultWarning, kNoJava},
                   {kResultMessage, kPathHint},
                   {kResultMessage, kJavaRequired},
                   {kResultMessage,
                    u"A Java version 1.4 or older was detected. Please install a later version of Java."}}));
    // A runtime found but no VM created replaces the hint with a message naming the library path
    // and the VM's error, with a period appended to the error text.
    EXPECT_EQ(
        Records(*BuildStartupMessages(noVm, false, u"")),
        (Records_t{{kResultWarning, kNoJava},
                   {kResultMessage, u"The Java virtual machine of /jvm/libjvm.so could not be created: "
                                    u"JNI_CreateJavaVM returned -4 (not enough memory): Could not reserve "
                                    u"enough space."},
                   {kResultMessage, kJavaRequired}}));
    // A crypto failure alone gives a message and then a warning carrying the library's own error
    // text, with no Java records.
    EXPECT_EQ(Records(*BuildStartupMessages(ok, true, u"OpenSSL provider failed")),
              (Records_t{{kResultMessage,
                          u"Error on trying to access the cryptography environment used for XML "
                          u"digital signatures.\nEnhanced features like SHA-2 might be unavailable."},
                         {kResultWarning, u"OpenSSL provider failed"}}));
}

TEST_F(AppStartup, JavaAndCryptoProblemsAreShownOnceTheVmStartEnded) {
    // Both problems at once: 3 Java records plus 2 crypto records give the 5 counted below.
    m_services.cryptoOk = false;
    m_services.cryptoError = u"no provider";
    m_services.java = {false, false, false, false, u"", u""};
    ASSERT_EQ(m_startup.Run({}), LStartupOutcome::MainWindow);
    // Run itself shows nothing; the messages wait until the VM start ends.
    EXPECT_EQ(m_services.shownMessages, nullptr);
    m_startup.CompleteJavaStart();
    ASSERT_NE(m_services.shownMessages, nullptr);
    EXPECT_EQ(m_services.shownMessages->GetCount(), 5u);
    // Showing the messages is the last step of completing the start.
    EXPECT_EQ(m_services.calls.back(), "ShowStartupMessages");
}

// Whatever needs the VM before the window was drawn starts it and waits for it.
TEST_F(AppStartup, AnEarlyCallStartsTheVmAndWaitsForIt) {
    ASSERT_EQ(m_startup.Run({}), LStartupOutcome::MainWindow);
    m_services.calls.clear();
    m_startup.CompleteJavaStart();
    // The log holds StartJava before FinishJava although the test never called StartJava:
    // completing an unstarted start begins it first.
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{kStartJava, "FinishJava", "CreateXSLEngine"}));
    EXPECT_TRUE(m_startup.IsJavaStarted());
    EXPECT_FALSE(m_startup.IsJavaStartPending());
}

TEST_F(AppStartup, AtExitAVmStartUnderWayIsWaitedForWithoutEngineOrMessages) {
    // With this setting and a failed start, a normal completion would show messages; at exit the
    // run must stay silent.
    m_services.settings.javaRuntimePath = u"/not/a/jvm";
    m_services.java = {false, false, false, false, u"", u""};
    ASSERT_EQ(m_startup.Run({}), LStartupOutcome::MainWindow);
    m_startup.StartJava();
    m_services.calls.clear();
    // true marks the exit path: the running start is finished, but no XSL engine is created and no
    // messages are shown.
    m_startup.CompleteJavaStart(true);
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"FinishJava"}));
}

// Closed before the window was drawn: the VM is not started for nothing, the setting stays.
TEST_F(AppStartup, AtExitAVmNeverStartedStaysUnstarted) {
    m_services.settings.javaRuntimePath = u"/not/a/jvm";
    // Finishing this result would drop the setting, so the empty log also shows the setting is
    // kept.
    m_services.java = {true, false, false, true, u"/b", u""};
    ASSERT_EQ(m_startup.Run({}), LStartupOutcome::MainWindow);
    m_services.calls.clear();
    m_startup.CompleteJavaStart(true);
    // After the exit completion, a late StartJava does nothing either.
    m_startup.StartJava();
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{}));
    EXPECT_FALSE(m_startup.IsJavaStartPending());
}

TEST_F(AppStartup, CommandLineValidationEndsBeforeTheWindow) {
    // -v turns the file arguments into a command-line validation, and Run ends without a window.
    EXPECT_EQ(m_startup.Run({u"-v", u"/d/a.xml", u"/d/b.xml"}), LStartupOutcome::CommandLineValidation);
    EXPECT_EQ(m_services.calls.back(), "ValidateCommandLineFiles 2");
    // Nine calls in all, with leftovers settled just before the files are validated.
    EXPECT_EQ(m_services.calls.end()[-2], "SettleLeftovers");
    EXPECT_EQ(m_services.calls.size(), 9u);
    EXPECT_TRUE(m_startup.IsCommandLineValidation());
    // Without a main window the loaded flags keep exit from saving anything, as the
    // CommandLineValidation exit case expects.
    EXPECT_FALSE(m_startup.GetLoaded().mainWindow);
}

TEST_F(AppStartup, AFileGoesToARunningInstanceWhenOneTakesIt) {
    m_services.handOver = true;
    // The file goes to the running instance and Run stops right after the handover.
    EXPECT_EQ(m_startup.Run({u"/d/a.xml"}), LStartupOutcome::HandedOver);
    EXPECT_EQ(m_services.calls.back(), "HandOver /d/a.xml");
    // the running instance settles what killed runs left before it opens the file
    EXPECT_EQ(std::count(m_services.calls.begin(), m_services.calls.end(), "SettleLeftovers"), 0);
    m_services.calls.clear();
    m_services.handOver = false;
    // A fresh LAppStartup over the same services, so the second run starts from new state.
    LAppStartup again(m_services);
    EXPECT_EQ(again.Run({u"/d/a.xml"}), LStartupOutcome::MainWindow);
    // no running instance: this one opens it, last of all but the update check
    EXPECT_EQ(m_services.calls.end()[-2], "OpenStartupFile /d/a.xml");
    EXPECT_EQ(m_services.calls.back(), "CheckForUpdate");
    // without a file nobody is asked
    m_services.calls.clear();
    LAppStartup plain(m_services);
    plain.Run({});
    // HandOver is asked only when there is a file argument.
    EXPECT_EQ(std::count_if(m_services.calls.begin(), m_services.calls.end(),
                            [](const std::string& c) { return c.starts_with("HandOver"); }),
              0);
}

TEST_F(AppStartup, NoWindowEndsStartUpWithoutStartingTheVm) {
    m_services.frameOk = false;
    EXPECT_EQ(m_startup.Run({}), LStartupOutcome::NoMainWindow);
    EXPECT_EQ(m_services.calls.back(), "CreateMainFrame");
    // With no window the VM start is not pending, so both calls do nothing and the log still ends
    // at CreateMainFrame.
    m_startup.StartJava();
    m_startup.CompleteJavaStart();
    EXPECT_EQ(m_services.calls.back(), "CreateMainFrame");
    EXPECT_FALSE(m_startup.IsJavaStartPending());
    EXPECT_FALSE(m_startup.GetLoaded().mainWindow);
}

// What exit writes, by how start-up ended and what it loaded.
struct ExitCase {
    // One exit case: arguments decide how Run ends, the three flags script the fakes, and saves
    // lists the expected writes before DeleteXSLEngine.
    const char* name;
    std::vector<std::u16string> arguments;
    bool frameOk, toolsStored, certificatesStored;
    std::vector<std::string> saves;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class AppExitWrites : public testing::TestWithParam<ExitCase> {};

TEST_P(AppExitWrites, OnlyWhatStartUpLoaded) {
    const ExitCase& c = GetParam();
    FakeServices services;
    services.frameOk = c.frameOk;
    services.toolsStored = c.toolsStored;
    services.certificatesStored = c.certificatesStored;
    LAppStartup startup(services);
    // Run ends as the arguments and flags decide, then any pending VM start is finished on the
    // exit path, as at program end.
    startup.Run(c.arguments);
    startup.CompleteJavaStart(true);
    services.calls.clear();
    // Exit gets only the loaded flags, so what it writes follows from what start-up recorded as
    // loaded.
    LAppExit(services).ExitInstance(startup.GetLoaded());
    std::vector<std::string> expected = c.saves;
    // The XSL engine is deleted last in every case, even when nothing is written.
    expected.push_back("DeleteXSLEngine");
    EXPECT_EQ(services.calls, expected);
}

const std::vector<std::string> kStandardSaves = {"SaveSettings", "SaveEditorFont", "SaveColorTable",
                                                 "SaveFileExtensions"};

// Tool and certificate lists are written only when loaded from storage. After a command-line
// validation or a failed window nothing is written, even with both lists loaded and LoadSettings
// already run.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppExitWrites,
    testing::Values(ExitCase{"Normal", {}, true, false, false, kStandardSaves},
                    ExitCase{"WithStoredLists",
                             {},
                             true,
                             true,
                             true,
                             {"SaveSettings", "SaveEditorFont", "SaveColorTable", "SaveFileExtensions",
                              "SaveTools", "SaveCertificates"}},
                    ExitCase{"CommandLineValidation", {u"-v", u"/d/a.xml"}, true, true, true, {}},
                    ExitCase{"NoWindow", {}, false, true, true, {}}),
    [](const testing::TestParamInfo<ExitCase>& param) { return param.param.name; });

// The feedback flag is set only when its dialog was shown: a dialog still to come (or one this
// program never shows) must not count as seen.
TEST(AppExitSaveAllModified, MarksFeedbackShownOnlyWhenItWasShown) {
    FakeServices services;
    // With no open documents, leaving removes recovery copies, offers the feedback dialog, then
    // stops background jobs; it returns true because nothing stays open.
    EXPECT_TRUE(LAppExit(services).SaveAllModified(false));
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"RemoveRecoveryCopies", "ShowFeedbackDialog", "StopBackgroundJobs"}));
    services.calls.clear();
    services.feedbackShown = true;
    EXPECT_TRUE(LAppExit(services).SaveAllModified(false));
    // Marking comes right after the dialog reports that it was shown.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"RemoveRecoveryCopies", "ShowFeedbackDialog",
                                                        "MarkFeedbackDialogShown", "StopBackgroundJobs"}));
    // At the end of the session nothing is shown.
    services.calls.clear();
    // true means the session is ending: no copies are removed and no dialog appears, only
    // background jobs stop.
    EXPECT_TRUE(LAppExit(services).SaveAllModified(true));
    EXPECT_EQ(services.calls, (std::vector<std::string>{"StopBackgroundJobs"}));
}

// An editor's documents as closing them sees them.
class FakeDocuments : public LOpenDocuments {
public:
    // A document's scripted state: saveOk and closeOk decide Save and Close, and modified clears
    // when a save succeeds.
    struct Doc {
        std::string name;
        bool modified;
        bool saveOk = true;
        bool closeOk = true;
    };
    // Every document starts open, in the given order. m_open points into m_docs, so m_docs must
    // not grow or move after this, or the handles would dangle.
    explicit FakeDocuments(std::vector<Doc> docs) : m_docs(std::move(docs)) {
        for (auto& doc : m_docs)
            m_open.push_back(&doc);
    }
    std::vector<std::string> calls;

    // Hands out each open Doc's address as an opaque handle; handles only come back through Get,
    // which casts them back to Doc.
    std::vector<LDocumentInterface*> GetDocuments() override {
        std::vector<LDocumentInterface*> list;
        for (Doc* doc : m_open)
            list.push_back(reinterpret_cast<LDocumentInterface*>(doc));
        return list;
    }
    std::u16string GetDisplayName(LDocumentInterface* d) override { return qv::U16(Get(d).name); }
    bool GetModifiedFlag(LDocumentInterface* d) override { return Get(d).modified; }
    void ShowDocument(LDocumentInterface* d) override { calls.push_back("show " + Get(d).name); }
    // Ending edits changes nothing here, so the answer is just the modified flag.
    bool FinishEditAndCheckModified(LDocumentInterface* d) override { return Get(d).modified; }
    // A failed save leaves the document modified and returns false.
    bool Save(LDocumentInterface* d) override {
        calls.push_back("save " + Get(d).name);
        if (Get(d).saveOk)
            Get(d).modified = false;
        return Get(d).saveOk;
    }
    void ForgetPreview(LDocumentInterface*) override {}
    // A refused close is still logged, and the document stays in m_open.
    bool Close(LDocumentInterface* d) override {
        calls.push_back("close " + Get(d).name);
        if (!Get(d).closeOk)
            return false;
        // Removes by address, so only this document leaves the open list.
        std::erase(m_open, &Get(d));
        return true;
    }
    // Names still open, in their original order.
    std::vector<std::string> OpenNames() const {
        std::vector<std::string> names;
        for (const Doc* doc : m_open)
            names.push_back(doc->name);
        return names;
    }

private:
    static Doc& Get(LDocumentInterface* d) { return *reinterpret_cast<Doc*>(d); }
    std::vector<Doc> m_docs;
    std::vector<Doc*> m_open;
};

// answer goes to the one question asked when "a" is modified; result is the expected return of
// CloseAllDocuments.
struct CloseCase {
    const char* name;
    bool modified;
    qv::Answer answer;
    bool saveOk;
    bool closeOk;
    bool result;
    std::vector<std::string> calls; // of the first document "a"; "b" (unmodified) follows when it goes on
    std::vector<std::string> stillOpen;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseAll : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseAll, AsksAboutModifiedDocumentsAndStopsWhereTheUserSays) {
    const CloseCase& c = GetParam();
    qv::test::FakeUiHooks hooks;
    // Queues the single answer; an unmodified "a" asks nothing, so then the answer goes unused.
    hooks.threeWayAnswers = {c.answer};
    // "b" is unmodified and closes fine, so its presence in the log shows whether closing went on
    // after "a".
    FakeDocuments documents({{"a", c.modified, c.saveOk, c.closeOk}, {"b", false}});
    EXPECT_EQ(CloseAllDocuments(documents, false), c.result);
    EXPECT_EQ(documents.calls, c.calls);
    EXPECT_EQ(documents.OpenNames(), c.stillOpen);
    // Exactly one question for a modified "a" and none otherwise; the unmodified "b" is never
    // asked about.
    ASSERT_EQ(hooks.threeWayQuestions.size(), c.modified ? 1u : 0u);
    if (c.modified) {
        EXPECT_EQ(hooks.threeWayQuestions[0].text, u"The document is modified.\nSave changes?");
        // The caption joins the document's display name with the program's title.
        EXPECT_EQ(hooks.threeWayQuestions[0].caption, u"a - XML Ostrelin");
    }
}

// Cases that get past the question go on to close both documents, while a failed save and Cancel
// stop before any close. A refused close still lets "b" close, but changes the result only for a
// modified document: UnmodifiedRefusesClose returns true with "a" left open.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseAll,
    testing::Values(
        CloseCase{"Unmodified", false, qv::Answer::Yes, true, true, true, {"close a", "close b"}, {}},
        CloseCase{"UnmodifiedRefusesClose",
                  false,
                  qv::Answer::Yes,
                  true,
                  false,
                  true,
                  {"close a", "close b"},
                  {"a"}},
        CloseCase{"YesSaves",
                  true,
                  qv::Answer::Yes,
                  true,
                  true,
                  true,
                  {"show a", "save a", "close a", "close b"},
                  {}},
        CloseCase{
            "YesSaveFails", true, qv::Answer::Yes, false, true, false, {"show a", "save a"}, {"a", "b"}},
        CloseCase{"NoDiscards", true, qv::Answer::No, true, true, true, {"show a", "close a", "close b"}, {}},
        CloseCase{"NoButCloseRefused",
                  true,
                  qv::Answer::No,
                  true,
                  false,
                  false,
                  {"show a", "close a", "close b"},
                  {"a"}},
        CloseCase{"YesButCloseRefused",
                  true,
                  qv::Answer::Yes,
                  true,
                  false,
                  false,
                  {"show a", "save a", "close a", "close b"},
                  {"a"}},
        CloseCase{"Cancel", true, qv::Answer::Cancel, true, true, false, {"show a"}, {"a", "b"}}),
    [](const testing::TestParamInfo<CloseCase>& param) { return param.param.name; });

TEST(CloseAllAtSessionEnd, AsksNothingAndWritesNothing) {
    // No answers are queued, and none is needed.
    qv::test::FakeUiHooks hooks;
    FakeDocuments documents({{"a", true}, {"b", true}});
    // At session end both modified documents are closed without a save, and the call returns true.
    EXPECT_TRUE(CloseAllDocuments(documents, true));
    EXPECT_TRUE(hooks.threeWayQuestions.empty());
    EXPECT_EQ(documents.calls, (std::vector<std::string>{"close a", "close b"}));
}

// Every question comes before any document closes: Cancel at the second leaves all three open.
TEST(CloseAllThreeModified, CancelAtTheSecondKeepsEveryDocumentOpen) {
    qv::test::FakeUiHooks hooks;
    // No for "a", Cancel for "b"; "c" is never asked.
    hooks.threeWayAnswers = {qv::Answer::No, qv::Answer::Cancel};
    FakeDocuments documents({{"a", true}, {"b", true}, {"c", true}});
    EXPECT_FALSE(CloseAllDocuments(documents, false));
    ASSERT_EQ(hooks.threeWayQuestions.size(), 2u);
    // Each question names its document, shown in front just before.
    EXPECT_EQ(hooks.threeWayQuestions[1].caption, u"b - XML Ostrelin");
    // Each document is shown before its question; no save or close appears, so No at "a" did not
    // close it yet.
    EXPECT_EQ(documents.calls, (std::vector<std::string>{"show a", "show b"}));
    // Cancel leaves all three open, even "a", whose answer was No.
    EXPECT_EQ(documents.OpenNames(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(AppExitSaveAllModified, ADocumentThatStaysOpenKeepsTheProgramRunning) {
    FakeServices services;
    qv::test::FakeUiHooks hooks;
    hooks.threeWayAnswers = {qv::Answer::Cancel};
    FakeDocuments documents({{"a", true}});
    // Points the services at the documents so SaveAllModified goes through closing them.
    services.openDocuments = &documents;
    // The copies of an earlier end stay while a document stays open, and the feedback dialog
    // waits for a close that really ends the program.
    EXPECT_FALSE(LAppExit(services).SaveAllModified(false));
    // Nothing is logged: the refusal comes before copies are removed, the dialog is shown or jobs
    // are stopped.
    EXPECT_TRUE(services.calls.empty());
    ASSERT_EQ(hooks.threeWayQuestions.size(), 1u);
    // The session's end keeps copies before closing without a question.
    services.calls.clear();
    // At session end nobody is asked, so the document closes and the call succeeds.
    EXPECT_TRUE(LAppExit(services).SaveAllModified(true));
    EXPECT_EQ(services.calls, (std::vector<std::string>{"KeepRecoveryCopies", "StopBackgroundJobs"}));
    // The modified document was closed without being saved.
    EXPECT_TRUE(documents.OpenNames().empty());
}

} // namespace
