// The batch dialog's model and the launch of the console tool without a window: the enable
// table, the extension text, the error limit, a settings file round trip through
// qv-batch-settings, what a loaded file selects, the launch plan's paths, and the tool run
// against a fake tool (argv recorded, 1 MiB of output, exit 4), a failed start and the real
// `quorvin` writing its log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/core/BatchLaunch.h"
#include "app/core/QuickBatchModel.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "platform/AbsolutePath.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

namespace fs = std::filesystem;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// Its constructor registers the engine's task elements, which settings files with a log task such
// as transformxsl need when they are read.
struct Registered {
    Registered() { RegisterEngineTaskElements(); }
};

class QuickBatch : public testing::Test {
protected:
    // As a function-local static, the registration runs on the first SetUp only, and later tests
    // reuse it.
    void SetUp() override { static Registered registered; }
    qv::test::TempDir m_dir;
};

// Each case starts from default controls, applies its setter and compares all ten enable flags; a
// flag left out of the designated initializer takes its default.
TEST_F(QuickBatch, EnableTable) {
    using T = LBatchUnitType;
    const struct {
        const char* name;
        void (*set)(LQuickBatchControls&);
        LQuickBatchEnable expected;
    } cases[] = {
        {"defaults", [](LQuickBatchControls&) {}, {.useExternalSchema = true, .cacheSchemas = true}},
        {"folder and log",
         [](LQuickBatchControls& c) {
             // Running needs both a start folder and a log path; the next case, with the log
             // alone, enables only openLog.
             c.startFolder = u"/d";
             c.logPath = u"log.xml";
         },
         {.run = true, .openLog = true, .useExternalSchema = true, .cacheSchemas = true}},
        {"log only",
         [](LQuickBatchControls& c) { c.logPath = u"log.xml"; },
         {.openLog = true, .useExternalSchema = true, .cacheSchemas = true}},
        {"limit, keep without path, transform",
         [](LQuickBatchControls& c) {
             // A well-formedness check enables no schema controls, and keepSettings without a path
             // enables the path box but not saveSettings, as the next case shows by adding a path.
             c.limitErrors = true;
             c.keepSettings = true;
             c.transformOutput = true;
             c.type = T::WellFormed;
         },
         {.errorLimit = true, .settingsPath = true, .configureTransform = true}},
        {"keep with path",
         [](LQuickBatchControls& c) {
             c.keepSettings = true;
             c.settingsPath = u"run.xml";
             // A JSON syntax check likewise switches off every schema control, cacheSchemas
             // included.
             c.type = T::JSONSyntax;
         },
         {.settingsPath = true, .saveSettings = true}},
        {"schematron",
         [](LQuickBatchControls& c) { c.type = T::Schematron; },
         {.useExternalSchema = true, .useOnlyReferencedSchemas = true}},
        {"schematron with schema",
         [](LQuickBatchControls& c) {
             // For Schematron without an external schema, the only-referenced box is on; ticking
             // the external schema trades it for the schema path box, and cacheSchemas stays off
             // either way.
             c.type = T::Schematron;
             c.useExternalSchema = true;
         },
         {.useExternalSchema = true, .externalSchema = true}},
        {"xml validation with schema",
         [](LQuickBatchControls& c) {
             // XML validation with a schema keeps cacheSchemas on, unlike Schematron with a
             // schema.
             c.type = T::Validation;
             c.useExternalSchema = true;
         },
         {.useExternalSchema = true, .externalSchema = true, .cacheSchemas = true}},
        {"relaxng", [](LQuickBatchControls& c) { c.type = T::RelaxNG; }, {.useExternalSchema = true}},
        {"json schema", [](LQuickBatchControls& c) { c.type = T::JSONSchema; }, {.useExternalSchema = true}},
    };
    for (const auto& c : cases) {
        LQuickBatchControls controls;
        c.set(controls);
        const LQuickBatchEnable e = QuickBatchEnableState(controls);
        const LQuickBatchEnable& x = c.expected;
        // The flags are packed into two vectors so that a mismatch prints all ten side by side,
        // with the case name.
        EXPECT_EQ(std::vector<bool>({e.errorLimit, e.settingsPath, e.saveSettings, e.run, e.openLog,
                                     e.configureTransform, e.useExternalSchema, e.externalSchema,
                                     e.useOnlyReferencedSchemas, e.cacheSchemas}),
                  std::vector<bool>({x.errorLimit, x.settingsPath, x.saveSettings, x.run, x.openLog,
                                     x.configureTransform, x.useExternalSchema, x.externalSchema,
                                     x.useOnlyReferencedSchemas, x.cacheSchemas}))
            << c.name;
    }
}

TEST_F(QuickBatch, ExtensionTextAndErrorLimit) {
    const struct {
        const char16_t* text;
        std::vector<std::u16string> expected;
    } extensions[] = {
        {u"*.xml; .xsd", {u"xml", u"xsd"}},
        {u"xml,,xsd", {u"xml", u"", u"xsd"}},
        {u"xml,", {u"xml"}},
        {u",xml", {u"", u"xml"}},
        {u"", {}},
        {u" *.* ", {}},
        {u"json;JSON", {u"json", u"JSON"}},
    };
    // From these cases: "*." and a leading "." are stripped, ";" and "," both split, and spaces
    // are trimmed. A trailing empty item is dropped, but a leading or inner one is kept. Case is
    // kept, and "*.*" gives no extensions.
    for (const auto& c : extensions)
        EXPECT_EQ(ParseBatchExtensions(c.text), c.expected) << qv::U8(c.text);

    const struct {
        const char16_t* text;
        LErrorLimitParse parse;
        std::int32_t value;
    } limits[] = {{u"", LErrorLimitParse::None, -7},        {u"  ", LErrorLimitParse::None, -7},
                  {u"0", LErrorLimitParse::Value, 0},       {u" 25 ", LErrorLimitParse::Value, 25},
                  {u"9999", LErrorLimitParse::Value, 9999}, {u"10000", LErrorLimitParse::Invalid, -7},
                  {u"-1", LErrorLimitParse::Invalid, -7},   {u"1e3", LErrorLimitParse::Invalid, -7}};
    for (const auto& c : limits) {
        // The value starts at -7 so the test sees whether ParseErrorLimit wrote it: only Value
        // writes (0 to 9999, spaces trimmed), while None (empty or blank) and Invalid ("10000",
        // "-1", "1e3") leave it alone.
        std::int32_t value = -7;
        EXPECT_EQ(ParseErrorLimit(c.text, value), c.parse) << qv::U8(c.text);
        EXPECT_EQ(value, c.value) << qv::U8(c.text);
    }
}

TEST_F(QuickBatch, OpensWithDefaultsAndRelativePathsLandBesideTheStartFolder) {
    LQuickBatchModel model;
    // An empty path opens with defaults: extensions "xml", ValidationSAX, date format 0, schemas
    // cached, and no run, since there is neither folder nor log.
    model.Init(u"");
    const LQuickBatchControls& c = model.Controls();
    EXPECT_EQ(c.extensions, u"xml");
    EXPECT_EQ(c.type, LBatchUnitType::ValidationSAX);
    EXPECT_EQ(c.dateFormat, 0);
    EXPECT_TRUE(c.cacheSchemas);
    EXPECT_FALSE(QuickBatchEnableState(c).run);

    // A file that is no batch settings file leaves the defaults.
    WriteFileBytes(m_dir / "plain.xml", "<a/>");
    LQuickBatchModel other;
    // An XML file that holds no batch settings opens the dialog with the same defaults and no
    // start folder.
    other.Init(U16Path(m_dir / "plain.xml"));
    EXPECT_EQ(other.Controls().extensions, u"xml");
    EXPECT_TRUE(other.Controls().startFolder.empty());

    const struct {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* expected;
    } cases[] = {{u"run.xml", u"/data/xml", u"/data/run.xml"},
                 {u"sub/run.xml", u"/data/xml/", u"/data/sub/run.xml"},
                 {u"/abs/run.xml", u"/data/xml", u"/abs/run.xml"},
                 {u"run.xml", u"", u"run.xml"},
                 {u"\\run.xml", u"/data/xml", u"/data/run.xml"}};
    // A relative path lands in the start folder's parent ("run.xml" with "/data/xml" or
    // "/data/xml/" gives "/data/run.xml"). An absolute one is kept, an empty folder leaves the
    // path as written, and a leading backslash is dropped before resolving.
    for (const auto& p : cases)
        EXPECT_EQ(ResolveBesideFolder(p.path, p.folder), p.expected) << qv::U8(p.path);
}

// A settings file that cannot be loaded is told with the reader's reason, and none of its values
// stays behind: a file cut short has already given its options and log task, which must not run
// under the dialog's defaults. "Load settings" of such a file keeps what was loaded.
TEST_F(QuickBatch, SettingsThatCannotBeLoadedAreToldAndLeaveNothingBehind) {
    // The head opens a settings file whose log document carries a transformxsl task; the unit
    // closes the file, so head plus unit would be complete.
    const std::string head = "<?xml version=\"1.0\"?>\n<batch_settings><batch_units>"
                             "<log_document path=\"/logs/bad.xml\"><task type=\"transformxsl\"><parameters "
                             "stylesheet=\"/s/t.xsl\" output=\"/o/t.html\"/></task></log_document>";
    const std::string unit = "<batch_unit type=\"well_formed_check\"><folder_settings folder=\"/bad\" "
                             "subfolders=\"true\"/><file_extensions><extension>xq</extension>"
                             "</file_extensions></batch_unit></batch_units></batch_settings>\n";
    // good.xml is the state a failed "Load settings" must keep: log path /logs/good.xml and the
    // extension xq.
    WriteFileBytes(m_dir / "good.xml", "<?xml version=\"1.0\"?>\n<batch_settings><batch_units>"
                                       "<log_document path=\"/logs/good.xml\"/>" +
                                           unit);
    const std::string options = "<options run_as_test=\"true\" omit_time=\"true\"/>";
    // The unit is cut at "subfolders", after the options run_as_test and omit_time, so the reader
    // has already seen the log task and options when it fails.
    WriteFileBytes(m_dir / "cut.xml", head + options + unit.substr(0, unit.find("subfolders")));
    WriteFileBytes(m_dir / "plain.xml", "<a/>");
    WriteFileBytes(m_dir / "json.xml", "{\"batch_units\": []}");
    // A FIFO named like an XML file checks that a non-regular file is refused with "not a regular
    // file: a FIFO".
    ASSERT_EQ(mkfifo((m_dir / "pipe.xml").c_str(), 0600), 0);
    // Only a settings file (one holding batch_units) that is refused is told of at the dialog's
    // opening; any other file selected opens it silently with its defaults. "Load settings"
    // tells every failure.
    const struct {
        const char* file;
        const char16_t* reason;
        bool toldAtOpening;
    } cases[] = {{"cut.xml", u"line 2, column ", true},
                 {"plain.xml", u"it is not XML with batch settings", false},
                 {"json.xml", u"it is not XML with batch settings", false},
                 {"pipe.xml", u"not a regular file: a FIFO", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::u16string path = U16Path(m_dir / c.file);
        LQuickBatchModel model;
        model.Init(path);
        const std::u16string& failure = model.GetLoadFailure();
        if (c.toldAtOpening) {
            EXPECT_EQ(failure.rfind(u"Unable to load the batch settings file " + path + u"\nReason: ", 0), 0u)
                << qv::U8(failure);
            EXPECT_NE(failure.find(c.reason), std::u16string::npos) << qv::U8(failure);
            EXPECT_NE(failure.find(u"default settings"), std::u16string::npos) << qv::U8(failure);
        } else {
            EXPECT_EQ(failure, u"") << qv::U8(failure);
        }
        // Whatever the file, none of its values stay: default extensions, no settings path, and no
        // omitTime, run_as_test, log task or log path.
        EXPECT_EQ(model.Controls().extensions, u"xml");
        EXPECT_TRUE(model.Controls().settingsPath.empty());
        EXPECT_FALSE(model.Controls().omitTime);
        EXPECT_FALSE(model.GetSettings().GetRunAsTest());
        EXPECT_FALSE(model.GetSettings().GetOmitTime());
        EXPECT_EQ(model.GetSettings().GetLogDocumentTask(), nullptr);
        EXPECT_TRUE(model.GetSettings().GetLogPath().empty());

        LQuickBatchModel loaded;
        loaded.Init(U16Path(m_dir / "good.xml"));
        ASSERT_TRUE(loaded.GetLoadFailure().empty()) << qv::U8(loaded.GetLoadFailure());
        std::u16string reason = u"unset";
        // A model already loaded from good.xml then fails to load the same file, and must keep
        // good.xml's log path and xq extension, with no options or log task taken from the bad
        // file.
        EXPECT_FALSE(loaded.LoadSettingsFile(path, &reason));
        // The reason is checked only when c.reason does not start with "it is"; for plain.xml and
        // json.xml the text LoadSettingsFile gives is not compared.
        if (std::u16string_view(c.reason).rfind(u"it is", 0) != 0) {
            EXPECT_NE(reason.find(c.reason), std::u16string::npos) << qv::U8(reason);
        }
        EXPECT_EQ(loaded.Controls().logPath, u"/logs/good.xml");
        EXPECT_EQ(loaded.Controls().extensions, u"xq");
        EXPECT_FALSE(loaded.GetSettings().GetRunAsTest());
        EXPECT_EQ(loaded.GetSettings().GetLogDocumentTask(), nullptr);
    }
}

// A time-out that is no whole number loads by its leading digits, and the dialog says what it
// read, at the opening and on "Load settings".
TEST_F(QuickBatch, ATimeOutReadByItsDigitsIsSaid) {
    WriteFileBytes(
        m_dir / "timeout.xml",
        "<batch_settings><batch_units><log_document path=\"/logs/t.xml\"/><options timeout=\"1e3\"/>"
        "</batch_units></batch_settings>");
    // "1e3" is read by its leading digit, so the time-out becomes 1 ms and the dialog says so in
    // this exact sentence.
    const std::u16string said =
        u"The option timeout=\"1e3\" is not a whole number of milliseconds: it is read as 1 ms.";
    LQuickBatchModel model;
    model.Init(U16Path(m_dir / "timeout.xml"));
    // A warning is no failure: GetLoadFailure stays empty while GetLoadWarnings carries the
    // sentence, and the log path is still loaded.
    EXPECT_EQ(model.GetLoadFailure(), u"");
    EXPECT_EQ(model.GetLoadWarnings(), said);
    EXPECT_EQ(model.GetSettings().GetTimeout(), 1);
    EXPECT_EQ(model.Controls().logPath, u"/logs/t.xml");
    LQuickBatchModel loading;
    // A dialog opened with defaults has no warning until LoadSettingsFile reads the same file.
    loading.Init(u"");
    EXPECT_EQ(loading.GetLoadWarnings(), u"");
    ASSERT_TRUE(loading.LoadSettingsFile(U16Path(m_dir / "timeout.xml")));
    EXPECT_EQ(loading.GetLoadWarnings(), said);
}

TEST_F(QuickBatch, SettingsRoundTripThroughTheFileExchangeDriver) {
    fs::create_directories(m_dir / "data/xml");
    LQuickBatchModel model;
    model.Init(u"");
    LQuickBatchControls& c = model.Controls();
    c.startFolder = U16Path(m_dir / "data/xml");
    c.skipSubfolders = true;
    c.type = LBatchUnitType::Schematron;
    c.extensions = u"*.xml; .xsd";
    c.reportOnlyInvalid = true;
    c.omitTime = true;
    c.dateFormat = 1;
    c.omitResults = true;
    c.limitErrors = true;
    c.errorLimit = u"25";
    c.cacheSchemas = false;
    c.useExternalSchema = true;
    c.externalSchema = u"/s/rules.sch";
    c.logPath = u"log.xml";
    c.useXInclude = true;
    c.transformOutput = true;
    c.transformStylesheet = u"/s/log.xsl";
    c.transformResult = u"/out/log.html";
    c.keepSettings = true;
    c.settingsPath = u"run.xml";
    c.showMessage = true;
    // A copy of the controls as set, for comparing against the loaded copy below.
    const LQuickBatchControls before = c;

    // "run.xml" resolves beside the start folder, in the parent of data/xml, so the target is
    // data/run.xml.
    const std::u16string target = model.SettingsFileTarget();
    EXPECT_EQ(target, U16Path(m_dir / "data/run.xml"));
    std::u16string error;
    // Saving does not move the unit into the settings: the model still owns it and GetSettings
    // holds no units.
    ASSERT_TRUE(model.SaveSettingsFile(target, error)) << qv::U8(error);
    // The unit stays the dialog's.
    ASSERT_NE(model.GetUnit(), nullptr);
    EXPECT_TRUE(model.GetSettings().GetUnits().empty());

    const fs::path copy = m_dir / "copy.xml";
    // qv-batch-settings reads run.xml and writes copy.xml; byte equality shows the file passes
    // through that tool unchanged.
    const qv::test::ProgramRun run =
        qv::test::RunProgram({(qv::test::BuildDir() / "bin/qv-batch-settings").string(),
                              (m_dir / "data/run.xml").string(), copy.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(qv::test::ReadFileBytes(copy), qv::test::ReadFileBytes(m_dir / "data/run.xml"));

    LQuickBatchModel loaded;
    loaded.Init(U16Path(copy));
    // The loaded controls match what was set, except that the extensions come back normalized
    // ("*.xml; .xsd" becomes "xml,xsd") and settingsPath becomes the loaded file's own path.
    const LQuickBatchControls& l = loaded.Controls();
    EXPECT_EQ(l.startFolder, before.startFolder);
    EXPECT_EQ(l.skipSubfolders, true);
    EXPECT_EQ(l.type, LBatchUnitType::Schematron);
    EXPECT_EQ(l.extensions, u"xml,xsd");
    EXPECT_EQ(l.reportOnlyInvalid, true);
    EXPECT_EQ(l.omitTime, true);
    EXPECT_EQ(l.dateFormat, 1);
    EXPECT_EQ(l.omitResults, true);
    EXPECT_EQ(l.limitErrors, true);
    EXPECT_EQ(l.errorLimit, u"25");
    EXPECT_EQ(l.cacheSchemas, false);
    EXPECT_EQ(l.useExternalSchema, true);
    EXPECT_EQ(l.externalSchema, u"/s/rules.sch");
    EXPECT_EQ(l.useOnlyReferencedSchemas, false);
    EXPECT_EQ(l.logPath, u"log.xml");
    EXPECT_EQ(l.useXInclude, true);
    EXPECT_EQ(l.transformOutput, true);
    EXPECT_EQ(l.transformStylesheet, u"/s/log.xsl");
    EXPECT_EQ(l.transformResult, u"/out/log.html");
    EXPECT_EQ(l.showMessage, true);
    EXPECT_EQ(l.settingsPath, U16Path(copy));
    // The loaded units and log task are the controls' now.
    EXPECT_TRUE(loaded.GetSettings().GetUnits().empty());
    EXPECT_EQ(loaded.GetSettings().GetLogDocumentTask(), nullptr);
    EXPECT_FALSE(loaded.GetSettings().GetRunAsTest());
}

TEST_F(QuickBatch, UntickedSchemaAndClearedLimitDropOut) {
    LQuickBatchModel model;
    model.Init(u"");
    LQuickBatchControls& c = model.Controls();
    c.startFolder = u"/d";
    c.logPath = u"/d/log.xml";
    c.type = LBatchUnitType::Schematron;
    c.externalSchema = u"/s/rules.sch"; // typed, then the box was cleared
    c.useExternalSchema = false;
    c.limitErrors = false;
    c.errorLimit = u"5";
    // With the box unticked the typed schema drops out: the external schema and the Schematron
    // schema path are empty, though Schematron settings exist, and an unticked limit gives -1.
    ASSERT_TRUE(model.BuildBatchSettings());
    const auto* unit = dynamic_cast<const LValidationBatchUnit*>(model.GetUnit());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetValidatorKind(), kValidatorSchematron);
    EXPECT_EQ(unit->GetExternalSchema(), u"");
    EXPECT_TRUE(unit->HasSchematronSettings());
    EXPECT_EQ(unit->GetSchematronSettings().m_schemaPath, u"");
    EXPECT_EQ(model.GetSettings().GetErrorLimit(), -1);

    // An emptied limit is no limit; a limit out of range is refused and changes nothing.
    c.limitErrors = true;
    // A ticked box with an emptied limit is still no limit (-1), while "12" gives 12.
    c.errorLimit = u"";
    ASSERT_TRUE(model.BuildBatchSettings());
    EXPECT_EQ(model.GetSettings().GetErrorLimit(), -1);
    c.errorLimit = u"12";
    ASSERT_TRUE(model.BuildBatchSettings());
    EXPECT_EQ(model.GetSettings().GetErrorLimit(), 12);
    // "123456" is out of range, so the build fails and the limit stays at the earlier 12.
    c.errorLimit = u"123456";
    EXPECT_FALSE(model.BuildBatchSettings());
    EXPECT_EQ(model.GetSettings().GetErrorLimit(), 12);

    // Only referenced schemas: no Schematron settings of the unit's own.
    c.errorLimit = u"12";
    // With only referenced schemas, the built unit carries no Schematron settings of its own.
    c.useOnlyReferencedSchemas = true;
    ASSERT_TRUE(model.BuildBatchSettings());
    unit = dynamic_cast<const LValidationBatchUnit*>(model.GetUnit());
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(unit->HasSchematronSettings());
}

TEST_F(QuickBatch, LoadedUnitsSelectTheirType) {
    const struct {
        const char* unit;
        LBatchUnitType type;
        bool useExternal;
    } cases[] = {
        {R"(<batch_unit external_schema="" type="validation" validator="CSEHTML">)",
         LBatchUnitType::ValidationSAX, false},
        {R"(<batch_unit external_schema="" type="validation" validator="MSXML">)", LBatchUnitType::Validation,
         false},
        {R"(<batch_unit external_schema="/s/a.rng" type="validation" validator="RelaxNG">)",
         LBatchUnitType::RelaxNG, true},
        {R"(<batch_unit type="well_formed_check">)", LBatchUnitType::WellFormed, false},
        {R"(<batch_unit type="json_syntax_check">)", LBatchUnitType::JSONSyntax, false},
    };
    // Every case writes the same log document, transform task, folder and extension, so only the
    // unit's validator and external schema vary. From the cases: CSEHTML selects ValidationSAX,
    // MSXML selects Validation, and a non-empty external_schema ticks the schema box.
    for (const auto& c : cases) {
        WriteFileBytes(
            m_dir / "in.xml",
            std::string("<batch_settings><batch_units>"
                        R"(<log_document path="l.xml"><task type="transformxsl">)"
                        R"(<parameters input="l.xml" output="/o/r.html" stylesheet="/s/t.xsl"/></task>)"
                        "</log_document>") +
                c.unit +
                R"(<folder_settings folder="/d" subfolders="true"/>)"
                "<file_extensions><extension>xml</extension></file_extensions></batch_unit>"
                "</batch_units></batch_settings>");
        LQuickBatchModel model;
        model.Init(U16Path(m_dir / "in.xml"));
        EXPECT_EQ(model.Controls().type, c.type) << c.unit;
        EXPECT_EQ(model.Controls().useExternalSchema, c.useExternal) << c.unit;
        EXPECT_EQ(model.Controls().startFolder, u"/d") << c.unit;
        EXPECT_EQ(model.Controls().logPath, u"l.xml") << c.unit;
        EXPECT_TRUE(model.Controls().transformOutput) << c.unit;
        EXPECT_EQ(model.Controls().transformStylesheet, u"/s/t.xsl") << c.unit;
        EXPECT_EQ(model.Controls().transformResult, u"/o/r.html") << c.unit;
        // The loaded transform task becomes controls, so no log task remains in the settings.
        EXPECT_EQ(model.GetSettings().GetLogDocumentTask(), nullptr) << c.unit;
    }
}

// The `batch_unit` elements of a settings file, in order, as written.
std::vector<std::string> UnitElements(const fs::path& file) {
    // "<batch_unit " with its space never matches "<batch_units>"; each match is cut through
    // "</batch_unit>", whose 13 characters are added so the closing tag is included.
    const std::string text = qv::test::ReadFileBytes(file);
    std::vector<std::string> units;
    for (std::size_t at = 0; (at = text.find("<batch_unit ", at)) != std::string::npos;) {
        const std::size_t end = text.find("</batch_unit>", at) + 13;
        units.push_back(text.substr(at, end - at));
        at = end;
    }
    return units;
}

// Gives the unit a folder with subfolders on and the listed extensions, then hands the unit back
// for AddUnit.
std::unique_ptr<LBatchUnit> FolderUnit(std::unique_ptr<LBatchUnit> unit, const std::u16string& folder,
                                       std::initializer_list<const char16_t*> extensions) {
    auto settings = std::make_unique<LBatchFolderSettings>();
    settings->m_folder = folder;
    settings->m_subfolders = true;
    unit->SetFolderSettings(std::move(settings));
    for (const char16_t* extension : extensions)
        unit->AddExtension(extension);
    return unit;
}

// A file of three units: the dialog shows the first one it can edit and keeps the two others as
// they were read, in their places, for "Save settings" (as often as it is pressed) and for the
// run, and says so. Loading another file replaces them.
TEST_F(QuickBatch, UnitsTheDialogDoesNotShowAreKeptUnchanged) {
    // Three units in order: JSON to XML, a Xerces validation with a schema, and a JSON syntax
    // check; the dialog edits the second, as the checks below show.
    auto json = std::make_unique<LJSON2XMLBatchUnit>();
    json->SetOutputFolder(u"/out");
    json->SetOverwrite(false);
    auto validation = std::make_unique<LValidationBatchUnit>();
    validation->SetValidatorKind(kValidatorXercesC);
    validation->SetExternalSchema(u"/s/a.xsd");
    LBatchSettings original;
    original.SetLogPath(u"/logs/log.xml");
    original.AddUnit(FolderUnit(std::move(json), u"/j", {u"json"}));
    original.AddUnit(FolderUnit(std::move(validation), u"/v", {u"xml"}));
    original.AddUnit(FolderUnit(std::make_unique<LJSONSyntaxBatchUnit>(), u"/w", {u"json", u"jsonld"}));
    std::u16string error;
    ASSERT_TRUE(original.SaveToFile(U16Path(m_dir / "three.xml"), error)) << qv::U8(error);
    const std::vector<std::string> before = UnitElements(m_dir / "three.xml");
    ASSERT_EQ(before.size(), 3u);

    LQuickBatchModel model;
    model.Init(U16Path(m_dir / "three.xml"));
    // The dialog shows the validation unit (type Validation, folder /v) and keeps the other two.
    EXPECT_EQ(model.Controls().type, LBatchUnitType::Validation);
    EXPECT_EQ(model.Controls().startFolder, u"/v");
    EXPECT_EQ(model.GetKeptUnitCount(), 2u);
    EXPECT_EQ(model.KeptUnitsText(),
              u"2 further units of the settings file are kept unchanged; this dialog does not show them.");
    // After the shown unit is edited, two saves in a row each write all three units: the first and
    // third byte for byte as read, the middle one with the edits. The count of kept units is
    // unchanged by saving.
    model.Controls().type = LBatchUnitType::WellFormed;
    model.Controls().startFolder = u"/new";
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(model.SaveSettingsFile(U16Path(m_dir / "saved.xml"), error)) << qv::U8(error);
        const std::vector<std::string> after = UnitElements(m_dir / "saved.xml");
        ASSERT_EQ(after.size(), 3u) << save;
        EXPECT_EQ(after[0], before[0]);
        EXPECT_NE(after[1].find("type=\"well_formed_check\""), std::string::npos) << after[1];
        EXPECT_NE(after[1].find("folder=\"/new\""), std::string::npos) << after[1];
        EXPECT_EQ(after[2], before[2]);
        EXPECT_EQ(model.GetKeptUnitCount(), 2u);
    }

    // The run gets them all, in the file's order; the dialog holds none afterwards.
    ASSERT_TRUE(model.BuildBatchSettings());
    model.MoveUnitsIntoSettings();
    const LBatchSettings::Units& units = model.GetSettings().GetUnits();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0]->GetType(), kBatchUnitBase | kBatchUnitJSON2XML);
    EXPECT_EQ(units[1]->GetFolderSettings()->m_folder, u"/new");
    EXPECT_EQ(units[2]->GetType(), kBatchUnitBase | kBatchUnitJSONSyntax);
    EXPECT_EQ(model.GetUnit(), nullptr);
    EXPECT_EQ(model.GetKeptUnitCount(), 0u);

    // Another file replaces the kept units: one with a single unit keeps none; one whose only
    // unit the dialog cannot show keeps it after the dialog's.
    LQuickBatchModel reloaded;
    reloaded.Init(U16Path(m_dir / "three.xml"));
    // Loading saved.xml keeps its two units the dialog does not show.
    ASSERT_TRUE(reloaded.LoadSettingsFile(U16Path(m_dir / "saved.xml")));
    EXPECT_EQ(reloaded.GetKeptUnitCount(), 2u);
    LBatchSettings single;
    single.AddUnit(FolderUnit(std::make_unique<LWellFormedBatchUnit>(), u"/one", {u"xml"}));
    ASSERT_TRUE(single.SaveToFile(U16Path(m_dir / "single.xml"), error));
    // A file whose single unit the dialog can show keeps nothing, and the kept-units text is
    // empty.
    ASSERT_TRUE(reloaded.LoadSettingsFile(U16Path(m_dir / "single.xml")));
    EXPECT_EQ(reloaded.GetKeptUnitCount(), 0u);
    EXPECT_EQ(reloaded.KeptUnitsText(), u"");
    LBatchSettings other;
    other.AddUnit(FolderUnit(std::make_unique<LJSON2XMLBatchUnit>(), u"/j", {u"json"}));
    ASSERT_TRUE(other.SaveToFile(U16Path(m_dir / "other.xml"), error));
    // A file whose only unit is JSON to XML keeps that unit, and the dialog's own unit (folder
    // /one, from single.xml) stays. The text uses the singular, and a save writes the dialog's
    // unit first and then the kept one as read.
    ASSERT_TRUE(reloaded.LoadSettingsFile(U16Path(m_dir / "other.xml")));
    EXPECT_EQ(reloaded.KeptUnitsText(),
              u"1 further unit of the settings file is kept unchanged; this dialog does not show it.");
    ASSERT_TRUE(reloaded.SaveSettingsFile(U16Path(m_dir / "other-saved.xml"), error));
    const std::vector<std::string> otherUnits = UnitElements(m_dir / "other-saved.xml");
    ASSERT_EQ(otherUnits.size(), 2u);
    EXPECT_NE(otherUnits[0].find("folder=\"/one\""), std::string::npos) << otherUnits[0];
    EXPECT_EQ(otherUnits[1], UnitElements(m_dir / "other.xml")[0]);
}

TEST_F(QuickBatch, LaunchPlanPaths) {
    const struct {
        const char* name;
        const char16_t* unitFolder; // null: no unit
        const char16_t* log;
        bool keep;
        const char16_t* keptPath;
        bool notify;
        const char16_t* expectedLog;
        const char16_t* expectedSettings;  // null: the temporary one
        const char16_t* toolLog = nullptr; // where the tool writes it, from its folder; null: expectedLog
    } cases[] = {
        {"relative log beside the folder", u"/data/xml", u"log.xml", false, u"", false, u"/data/log.xml",
         nullptr},
        {"absolute log", u"/data/xml", u"/logs/l.xml", true, u"run.xml", true, u"/logs/l.xml",
         u"/data/run.xml"},
        {"no unit", nullptr, u"log.xml", true, u"run.xml", false, u"log.xml", u"run.xml"},
        {"keep without a path", u"/data/xml", u"log.xml", true, u"", false, u"/data/log.xml", nullptr},
        // Written for another system: the backslashes go and the log lands beside the folder.
        {"log with a leading backslash", u"/data/xml", u"\\log.xml", true, u"\\/run.xml", false,
         u"/data/log.xml", u"/data/run.xml"},
        {"log in a folder, backslashes", u"/data/xml", u"\\\\logs\\l.xml", false, u"", false,
         u"/data/logs/l.xml", nullptr},
        // A first unit without a folder: the leading backslash still goes, and the tool takes the
        // log from the settings file's folder.
        {"unit without a folder, leading backslash", u"", u"\\log.xml", true, u"/k/run.xml", false,
         u"log.xml", u"/k/run.xml", u"/k/log.xml"},
        {"unit without a folder, temporary settings", u"", u"\\\\logs\\l.xml", false, u"", false,
         u"logs\\l.xml", nullptr, u"/tmp/q-1/logs/l.xml"},
        // No unit: the settings keep the path as written; the tool takes it from its folder all
        // the same.
        {"no unit, leading backslash", nullptr, u"\\log.xml", true, u"/k/run.xml", false, u"\\log.xml",
         u"/k/run.xml", u"/k/log.xml"},
    };
    for (const auto& c : cases) {
        LBatchSettings settings;
        settings.SetLogPath(c.log);
        settings.SetNotifyFinish(c.notify);
        if (c.unitFolder) {
            auto unit = std::make_unique<LWellFormedBatchUnit>();
            auto folder = std::make_unique<LBatchFolderSettings>();
            folder->m_folder = c.unitFolder;
            unit->SetFolderSettings(std::move(folder));
            settings.AddUnit(std::move(unit));
        }
        LBatchLaunchRequest request;
        request.keepSettings = c.keep;
        request.settingsPath = c.keptPath;
        // The plan's log path is absolute, and the settings' log path is rewritten in place. With
        // a unit folder, "\\\\logs\\l.xml" and "/data/xml" give "/data/logs/l.xml"; with an empty
        // folder the settings keep "logs\\l.xml", and the tool resolves it from the temporary
        // settings folder to "/tmp/q-1/logs/l.xml".
        const LBatchLaunchPlan plan = PlanBatchLaunch(settings, request, u"/tmp/q-1/");
        EXPECT_EQ(plan.logPath, qv::AbsolutePath(c.toolLog ? c.toolLog : c.expectedLog)) << c.name;
        EXPECT_EQ(settings.GetLogPath(), c.expectedLog) << c.name;
        // Without keep, or with keep but no path, the settings go to quorvin_tmp_settings.xml in
        // the given folder. A kept path resolves like the log ("run.xml" and "\\/run.xml" both
        // give "/data/run.xml").
        EXPECT_EQ(plan.settingsPath,
                  c.expectedSettings ? c.expectedSettings : u"/tmp/q-1/quorvin_tmp_settings.xml")
            << c.name;
        // The desktop program waits and tells; the tool is not asked to.
        EXPECT_EQ(plan.wait, c.notify) << c.name;
        // The notify flag moves into plan.wait, and in every case it is cleared in the settings.
        EXPECT_FALSE(settings.GetNotifyFinish()) << c.name;
        EXPECT_FALSE(plan.needsAltova) << c.name;
    }
    // A validation unit using AltovaXML sets needsAltova; none of the cases above does.
    LBatchSettings altova;
    auto unit = std::make_unique<LValidationBatchUnit>();
    unit->SetValidatorKind(kValidatorAltovaXML);
    altova.AddUnit(std::move(unit));
    EXPECT_TRUE(PlanBatchLaunch(altova, {}, u"/tmp/").needsAltova);
}

TEST_F(QuickBatch, EachLaunchHasItsOwnSettingsFolderRemovedAfterTheRun) {
    const std::u16string temp = U16Path(m_dir.path()) + u"/";
    // Two calls give distinct folders under temp, each with owner-only permissions and no group or
    // other bits.
    const std::u16string first = MakeBatchLaunchFolder(temp);
    const std::u16string second = MakeBatchLaunchFolder(temp);
    ASSERT_NE(first, second);
    ASSERT_NE(first, temp);
    EXPECT_EQ(fs::status(qv::PathToNative(first)).permissions() & fs::perms::all, fs::perms::owner_all);
    LBatchSettings settings;
    const LBatchLaunchPlan plan = PlanBatchLaunch(settings, {}, first);
    EXPECT_TRUE(plan.temporarySettings);
    WriteFileBytes(qv::PathToNative(plan.settingsPath), "<settings/>");
    // The temporary settings file and its launch folder go; the second folder is untouched.
    RemoveBatchLaunchFiles(plan);
    EXPECT_FALSE(fs::exists(qv::PathToNative(first)));
    EXPECT_TRUE(fs::exists(qv::PathToNative(second)));
    // A kept settings file stays.
    LBatchLaunchRequest keep;
    // A settings file kept at a named path survives the removal, and with such a path
    // BatchSettingsFolder returns the shared temp folder itself.
    keep.keepSettings = true;
    keep.settingsPath = second + u"kept.xml";
    const LBatchLaunchPlan kept = PlanBatchLaunch(settings, keep, temp);
    WriteFileBytes(qv::PathToNative(kept.settingsPath), "<settings/>");
    RemoveBatchLaunchFiles(kept);
    EXPECT_TRUE(fs::exists(qv::PathToNative(kept.settingsPath)));
    EXPECT_EQ(BatchSettingsFolder(keep, temp), temp);
    // "Keep" without a path saves to a launch folder of its own as well, never to the shared one.
    keep.settingsPath.clear();
    // Keep without a path gets a folder of its own whose name starts with "batch-" under temp, and
    // the removal takes that folder with the file.
    const std::u16string own = BatchSettingsFolder(keep, temp);
    EXPECT_EQ(own.rfind(temp + u"batch-", 0), 0u) << qv::U8(own);
    const LBatchLaunchPlan unnamed = PlanBatchLaunch(settings, keep, own);
    EXPECT_EQ(unnamed.settingsPath, own + u"quorvin_tmp_settings.xml");
    WriteFileBytes(qv::PathToNative(unnamed.settingsPath), "<settings/>");
    RemoveBatchLaunchFiles(unnamed);
    EXPECT_FALSE(fs::exists(qv::PathToNative(own)));
}

TEST_F(QuickBatch, LastOutputLines) {
    const struct {
        std::string output;
        std::size_t lines;
        const char16_t* expected;
    } cases[] = {
        {"", 3, u""},
        {"one", 3, u"one"},
        {"a\nb\nc\nd\n\n", 3, u"b\nc\nd"},
        {"a\r\nb\r\n", 3, u"a\nb"},
        {"a\nb", 1, u"b"},
        {std::string(400, 'x') + "\n", 1, nullptr},
    };
    // From the cases: trailing blank lines are skipped, CRLF becomes LF, and at most the requested
    // number of last lines is kept. A null expectation marks the 400-character line, which is cut
    // to 300 characters plus "...".
    for (const auto& c : cases) {
        const std::u16string lines = LastOutputLines(c.output, c.lines);
        if (c.expected)
            EXPECT_EQ(lines, c.expected) << c.output;
        else
            EXPECT_EQ(lines, std::u16string(300, u'x') + u"...");
    }
}

TEST_F(QuickBatch, ToolGetsThePathAsOneArgumentAndItsFailureIsTold) {
    // A fake tool: records its arguments, writes 1 MiB to both streams, ends with 4.
    const fs::path tool = m_dir / "fake tool";
    const fs::path record = m_dir / "argv.bin";
    // The script writes its argument count and each argument NUL-terminated, then 512 KiB to each
    // stream, far more than a pipe buffer holds. It ends with a line on each stream and exits with
    // 4.
    WriteFileBytes(tool, "#!/bin/sh\n"
                         "printf '%s\\0' \"$#\" \"$@\" > '" +
                             record.string() +
                             "'\n"
                             "head -c 524288 /dev/zero | tr '\\0' 'o'\n"
                             "head -c 524288 /dev/zero | tr '\\0' 'e' >&2\n"
                             "echo\necho 'checked 3 files'\necho 'last line 4' >&2\nexit 4\n");
    fs::permissions(tool, fs::perms::owner_all);
    // The path holds a space, double quotes, $HOME and a newline, which a shell would split or
    // expand; the record shows whether it arrived untouched.
    const std::u16string settings = U16Path(m_dir.path()) + u"/set tings \"q\" $HOME\nx.xml";
    WriteFileBytes(qv::PathToNative(settings), "<batch_settings/>");

    const LBatchToolRun run = RunBatchTool(U16Path(tool), settings);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 4);
    // "1" then the path shows that exactly one argument was passed, byte for byte.
    EXPECT_EQ(qv::test::ReadFileBytes(record), std::string("1\0", 2) + qv::PathToNative(settings) + '\0');
    // The last lines end with the tool's final stderr line, and the message names the log and exit
    // code 4 and quotes "checked 3 files" from stdout.
    ASSERT_GE(run.lastLines.size(), 12u);
    EXPECT_EQ(run.lastLines.substr(run.lastLines.size() - 12), u"\nlast line 4") << qv::U8(run.lastLines);
    const std::u16string message = BatchRunMessage(run, u"/d/log.xml", false);
    EXPECT_EQ(
        message.rfind(
            u"The batch run writing the log file /d/log.xml has failed with exit code 4.\n\nLast output:\n",
            0),
        0u)
        << qv::U8(message);
    EXPECT_NE(message.find(u"checked 3 files"), std::u16string::npos);

    // A tool that cannot be started; a clean run waited for, and one not waited for.
    const LBatchToolRun missing = RunBatchTool(U16Path(m_dir / "no-such-tool"), settings);
    // A tool that cannot start gives started false, and its message is the fixed start-failure
    // text.
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(BatchRunMessage(missing, u"/d/log.xml", true), kBatchStartFailedMessage);
    // A clean run that was waited for says it finished; one not waited for gives no message.
    LBatchToolRun clean;
    clean.started = clean.ended = true;
    clean.exitCode = 0;
    EXPECT_EQ(BatchRunMessage(clean, u"/d/log.xml", true),
              u"The batch run writing the log file /d/log.xml has finished.");
    EXPECT_EQ(BatchRunMessage(clean, u"/d/log.xml", false), u"");
}

TEST_F(QuickBatch, RealToolWritesTheLogBesideTheFolder) {
    fs::create_directories(m_dir / "data");
    WriteFileBytes(m_dir / "data/good.xml", "<a/>");
    WriteFileBytes(m_dir / "data/bad.xml", "<a>");
    LQuickBatchModel model;
    model.Init(u"");
    LQuickBatchControls& c = model.Controls();
    c.startFolder = U16Path(m_dir / "data");
    c.type = LBatchUnitType::WellFormed;
    c.logPath = u"batch log.xml";
    c.keepSettings = true;
    c.settingsPath = u"kept settings.xml";
    // The relative log and settings names resolve beside the data folder, that is in m_dir.
    // TakeUnit moves the built unit into the settings, and "/unused/" plays no part because a kept
    // path is given.
    ASSERT_TRUE(model.BuildBatchSettings());
    LBatchSettings& settings = model.GetSettings();
    settings.AddUnit(model.TakeUnit());
    LBatchLaunchRequest request;
    request.keepSettings = true;
    request.settingsPath = c.settingsPath;
    const LBatchLaunchPlan plan = PlanBatchLaunch(settings, request, u"/unused/");
    EXPECT_EQ(plan.settingsPath, U16Path(m_dir / "kept settings.xml"));
    EXPECT_EQ(plan.logPath, U16Path(m_dir / "batch log.xml"));
    std::u16string error;
    ASSERT_TRUE(settings.SaveToFile(plan.settingsPath, error)) << qv::U8(error);

    const LBatchToolRun run = RunBatchTool(U16Path(qv::test::BuildDir() / "bin/quorvin"), plan.settingsPath);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0) << qv::U8(run.lastLines);
    const std::string log = qv::test::ReadFileBytes(m_dir / "batch log.xml");
    // The real tool exits 0 and logs both the well-formed and the broken file.
    EXPECT_NE(log.find("bad.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("good.xml"), std::string::npos) << log;
}

// The run of a loaded file of three units: the log holds the files of every unit.
TEST_F(QuickBatch, RealToolLogsEveryUnitOfALoadedFile) {
    for (const char* folder : {"d1", "d2", "d3"})
        fs::create_directories(m_dir / folder);
    WriteFileBytes(m_dir / "d1/good.xml", "<a/>");
    WriteFileBytes(m_dir / "d2/broken.xml", "<a>");
    WriteFileBytes(m_dir / "d3/data.json", "{\"a\": 1}");
    LBatchSettings three;
    three.SetLogPath(U16Path(m_dir / "log.xml"));
    three.AddUnit(FolderUnit(std::make_unique<LWellFormedBatchUnit>(), U16Path(m_dir / "d1"), {u"xml"}));
    three.AddUnit(FolderUnit(std::make_unique<LWellFormedBatchUnit>(), U16Path(m_dir / "d2"), {u"xml"}));
    three.AddUnit(FolderUnit(std::make_unique<LJSONSyntaxBatchUnit>(), U16Path(m_dir / "d3"), {u"json"}));
    std::u16string error;
    ASSERT_TRUE(three.SaveToFile(U16Path(m_dir / "three.xml"), error)) << qv::U8(error);

    LQuickBatchModel model;
    model.Init(U16Path(m_dir / "three.xml"));
    // After building, MoveUnitsIntoSettings gives the settings all three loaded units; with no
    // keep request they are saved to the temporary settings file in m_dir.
    ASSERT_TRUE(model.BuildBatchSettings());
    model.MoveUnitsIntoSettings();
    LBatchSettings& settings = model.GetSettings();
    const LBatchLaunchPlan plan = PlanBatchLaunch(settings, {}, U16Path(m_dir.path()) + u"/");
    ASSERT_TRUE(settings.SaveToFile(plan.settingsPath, error)) << qv::U8(error);
    const LBatchToolRun run = RunBatchTool(U16Path(qv::test::BuildDir() / "bin/quorvin"), plan.settingsPath);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << qv::U8(run.lastLines);
    const std::string log = qv::test::ReadFileBytes(m_dir / "log.xml");
    // The log must name a file from each of the three units' folders.
    for (const char* file : {"good.xml", "broken.xml", "data.json"})
        EXPECT_NE(log.find(file), std::string::npos) << file << "\n" << log;
}

} // namespace
