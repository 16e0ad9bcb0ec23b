// Batch mode of the console tool: `quorvin settings.xml` run as a program over a copy of the
// fixtures of tests/data/batchmode, its log compared with golden files (unit times masked, the
// copy's folder written as @ROOT@), standard output, standard error and the exit code exactly.
// The save rhythm of a unit is checked in process on a recording log writer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/LBatchValidation.h"
#include "cli/LDeferredSaxonEngine.h"
#include "cli/LTaskEngine.h"
#include "cli/QuorvinMain.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/batch/LBatchUnit.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/results/LValidateResults.h"
#include "engine/schematron/LSchematronSettings.h"
#include "engine/validation/LValidatorOutputBase.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/WinInetNetAccessor.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/engine/dsig/DSIGTestSupport.h"
#include "tests/json/schema/HostileSchemas.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/OneBusyCore.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

using namespace qv::test;

namespace {

namespace fs = std::filesystem;

const std::string kBanner = "XML Ostrelin command-line Tool\n\n\n";
const std::string kClosing = "\nFinished processing\n\n";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

fs::path Tool() {
    return BuildDir() / "bin/quorvin";
}

// A copy of the fixtures, a settings folder and a log folder beside them.
class BatchFolder {
public:
    BatchFolder() {
        fs::copy(DataPath("batchmode"), m_dir.path() / "data", fs::copy_options::recursive);
        fs::create_directories(m_dir.path() / "settings");
        fs::create_directories(m_dir.path() / "logs");
    }
    const fs::path& root() const { return m_dir.path(); }
    // The settings file, @DATA@ standing for the copy of the fixtures.
    fs::path WriteSettings(std::string body) const {
        ReplaceAll(body, "@DATA@", (root() / "data").string());
        const fs::path path = root() / "settings/settings.xml";
        WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<batch_settings><batch_units>\n" +
                                 body + "\n</batch_units></batch_settings>\n");
        return path;
    }
    ProgramRun Run(const fs::path& settings, const fs::path& tool = Tool(),
                   const std::vector<std::string>& env = {}) const {
        ProgramOptions options;
        options.cwd = root() / "settings";
        options.env = env;
        return RunProgram({tool.string(), settings.filename().string()}, options);
    }
    // The log as its golden file has it.
    std::string Masked(const fs::path& file) const {
        std::string text = ReadFileBytes(file);
        ReplaceAll(text, root().string(), "@ROOT@");
        // The user's data folder, where XSV's logs go.
        ReplaceAll(text, TestRoot().string(), "@TESTROOT@");
        return std::regex_replace(text, std::regex(R"( time="[^"]*")"), R"( time="@TIME@")");
    }

private:
    TempDir m_dir;
};

void ExpectGolden(const std::string& actual, const std::string& golden) {
    const fs::path path = DataPath("batchmode/golden/" + golden);
    if (std::getenv("QV_UPDATE_GOLDEN")) {
        WriteFileBytes(path, actual);
        return;
    }
    EXPECT_EQ(actual, ReadFileBytes(path)) << golden;
}

std::string Unit(const std::string& attributes, const std::string& folder, const std::string& extensions,
                 const std::string& inner = "", bool subfolders = true) {
    std::string text = "<batch_unit " + attributes + ">";
    if (!folder.empty())
        text += "<folder_settings folder=\"@DATA@/" + folder + "\" subfolders=\"" +
                (subfolders ? "true" : "false") + "\"/>";
    text += "<file_extensions>";
    for (const std::string& extension : {extensions})
        text += "<extension>" + extension + "</extension>";
    return text + "</file_extensions>" + inner + "</batch_unit>\n";
}

// Every unit type and validator kind in one batch: the validators that cannot run here say so,
// nothing passes by failure, the exit code stays 0 with invalid files.
TEST(BatchMode, EveryUnitTypeAndValidatorKind) {
    BatchFolder folder;
    const std::string units =
        Unit(R"(type="validation" validator="XercesC")", "xml", "xml") +
        Unit(R"(type="validation" validator="XercesC-SAX")", "xml", "XML") +
        Unit(R"(type="validation" validator="Schematron")", "sch", "xml",
             R"(<schematron_settings schema="@DATA@/sch/order.sch"/>)") +
        Unit(R"(type="validation" validator="JSONSchema" external_schema="@DATA@/json/schema.json")",
             "json/sub", "json") +
        Unit(R"(type="validation" validator="RelaxNG")", "xml", "xml") +
        Unit(R"(type="validation" validator="MSXML")", "xml", "xml") +
        Unit(R"(type="validation" validator="AltovaXML")", "xml", "xsd") +
        Unit(R"(type="validation" validator="XSV")", "xml", "xml") +
        Unit(R"(type="validation" validator="Saxon")", "xml", "xml") +
        Unit(R"(type="validation" validator="CSEHTML")", "xml", "xml") +
        Unit(R"(type="well_formed_check")", "xml", "xml") +
        Unit(R"(type="json_syntax_check")", "json", "json") +
        Unit(R"(type="json2xml" output_folder="@DATA@/out" overwrite="true")", "json", "json") +
        Unit(R"(type="no_such_type")", "xml", "xml") + Unit(R"(type="well_formed_check")", "", "xml");
    const fs::path settings = folder.WriteSettings(R"(<log_document path="../logs/out.xml"/>
<options log_valid="true" omit_time="true"/>
)" + units);
    // No XSV here, whatever the PATH holds: the folder is the empty one of a fresh settings record.
    const ProgramRun run = folder.Run(settings);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kBanner + kClosing);
    EXPECT_EQ(run.err, "");
    ExpectGolden(folder.Masked(folder.root() / "logs/out.xml"), "every_kind.xml");
    // The output tree below the unit's output folder.
    EXPECT_TRUE(fs::exists(folder.root() / "data/out/a.xml"));
    EXPECT_TRUE(fs::exists(folder.root() / "data/out/sub/b.xml"));
    EXPECT_FALSE(fs::exists(folder.root() / "data/out/sub/deep/c.xml"));
}

TEST(BatchMode, LogOptions) {
    struct Case {
        std::string name;
        std::string options;
        std::string golden;
    };
    const std::vector<Case> cases = {
        // Nothing read, converted or written: every matching file stands in the log, not done.
        {"run as test", R"(<options run_as_test="true" omit_time="true"/>)", "run_as_test.xml"},
        // Only the files that failed.
        {"log_valid off", R"(<options log_valid="false" omit_time="true"/>)", "log_valid_off.xml"},
        // Files naming the same schema share its compiled grammars: the same verdicts and messages.
        {"grammars cached", R"(<options cache_grammars="true" log_valid="false" omit_time="true"/>)",
         "log_valid_off.xml"},
        {"XInclude", R"(<options log_use_xinclude="true" omit_time="true"/>)", "xinclude.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchFolder folder;
        const fs::path settings =
            folder.WriteSettings("<log_document path=\"../logs/out.xml\"/>" + c.options + "\n" +
                                 Unit(R"(type="validation" validator="XercesC-SAX")", "xml", "xml") +
                                 Unit(R"(type="json2xml" output_folder="")", "json", "json"));
        const ProgramRun run = folder.Run(settings);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        std::string log = folder.Masked(folder.root() / "logs/out.xml");
        if (c.golden == "xinclude.xml") {
            log += "--- side file 1\n" + folder.Masked(folder.root() / "logs/out_files1.xml");
            log += "--- side file 2\n" + folder.Masked(folder.root() / "logs/out_files2.xml");
        }
        ExpectGolden(log, c.golden);
        EXPECT_EQ(fs::exists(folder.root() / "data/json/a.xml"), c.name != "run as test");
    }
}

// A JSON Schema unit checks against a schema of the draft its "$schema" names: 2020-12 here, with
// keywords draft 4 does not have.
TEST(BatchMode, JSONSchemaUnitTakesTheSchemasDraft) {
    BatchFolder folder;
    const fs::path data = folder.root() / "data/draft2020";
    WriteFileBytes(data / "schema.txt", R"({"$schema":"https://json-schema.org/draft/2020-12/schema",
        "$defs":{"kind":{"enum":["a","b"]}},
        "properties":{"kind":{"$ref":"#/$defs/kind"},"n":{"exclusiveMinimum":5}},
        "if":{"properties":{"kind":{"const":"a"}}},"then":{"required":["n"]},
        "unevaluatedProperties":false})");
    WriteFileBytes(data / "good.json", R"({"kind":"a","n":6})");
    WriteFileBytes(data / "bad.json", R"({"kind":"a","x":1})");
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options log_valid="true" omit_time="true"/>)" +
        Unit(R"(type="validation" validator="JSONSchema" external_schema="@DATA@/draft2020/schema.txt")",
             "draft2020", "json"));
    const ProgramRun run = folder.Run(settings);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const std::string log = folder.Masked(folder.root() / "logs/out.xml");
    EXPECT_NE(log.find(R"(path="@ROOT@/data/draft2020/good.json" schema_dtd_ref="false" valid="true")"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(R"(path="@ROOT@/data/draft2020/bad.json" schema_dtd_ref="false" valid="false")"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(R"(unevaluated properties which the schema does not allow: ["x"])"), std::string::npos)
        << log;
    EXPECT_NE(log.find(R"(instance matched the "if" schema but not its "then" schema)"), std::string::npos)
        << log;
}

// The hostile schemas in JSON Schema units: each file is logged with the bound its check met (a
// verdict for the capped report), and the run goes on to its end. A unit time-out of 1 ms ends
// the check of a fan-out whose steps take far longer, with the time-out as its reason.
TEST(BatchMode, JSONSchemaUnitsEndHostileChecksAtTheirBounds) {
    BatchFolder folder;
    std::string units;
    const auto cases = HostileSchemaCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "hostile" + std::to_string(i);
        WriteFileBytes(folder.root() / "data" / name / "schema.txt", cases[i].schema);
        WriteFileBytes(folder.root() / "data" / name / "instance.json", cases[i].instance);
        units += Unit(R"(type="validation" validator="JSONSchema" external_schema="@DATA@/)" + name +
                          "/schema.txt\"",
                      name, "json");
    }
    WriteFileBytes(folder.root() / "data/timeout/schema.txt", FanOut(40, R"({"type":"string"})"));
    WriteFileBytes(folder.root() / "data/timeout/instance.json", "\"hello\"");
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options log_valid="true" omit_time="true"/>)" + units);
    const ProgramRun run = folder.Run(settings);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = ReadFileBytes(folder.root() / "logs/out.xml");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::size_t file = log.find("data/hostile" + std::to_string(i) + "/instance.json");
        ASSERT_NE(file, std::string::npos) << log.substr(0, 3000);
        const std::size_t start = log.rfind("<file ", file), end = log.find("</file>", file);
        const std::string entry = log.substr(start, end - start);
        if (cases[i].outcome == "invalid") {
            EXPECT_NE(entry.find(R"(valid="false")"), std::string::npos) << entry.substr(0, 1000);
            EXPECT_NE(entry.find(cases[i].lastRecord), std::string::npos);
        } else {
            EXPECT_NE(entry.find(R"(done="false")"), std::string::npos) << entry.substr(0, 1000);
            EXPECT_NE(entry.find("<general>" + cases[i].outcome), std::string::npos) << entry.substr(0, 1000);
        }
    }
    const fs::path timed = folder.WriteSettings(
        R"(<log_document path="../logs/timed.xml"/><options timeout="1" log_valid="true" omit_time="true"/>)" +
        Unit(R"(type="validation" validator="JSONSchema" external_schema="@DATA@/timeout/schema.txt")",
             "timeout", "json"));
    const ProgramRun timedRun = folder.Run(timed);
    EXPECT_EQ(timedRun.exitCode, 0) << timedRun.err;
    const std::string timedLog = ReadFileBytes(folder.root() / "logs/timed.xml");
    // The unit's watchdog or the check's own deadline, whichever comes first, tells the time-out.
    EXPECT_NE(timedLog.find(R"(done="false")"), std::string::npos) << timedLog;
    EXPECT_NE(timedLog.find("ime-out of 1 ms was reached"), std::string::npos) << timedLog;
}

// Without an input (or with the empty one the settings dialog writes back) the task reads the log.
TEST(BatchMode, PostRunTaskReadsTheFinishedLog) {
    for (const std::string input : {R"(input="../logs/out.xml" )", R"(input="" )", ""}) {
        SCOPED_TRACE(input);
        BatchFolder folder;
        const fs::path settings =
            folder.WriteSettings(R"(<log_document path="../logs/out.xml">
  <task type="transformxsl"><parameters )" +
                                 input +
                                 R"(output="../logs/summary.txt" stylesheet="@DATA@/post/count.xsl"/></task>
</log_document>
<options omit_time="true"/>
)" + Unit(R"(type="well_formed_check")", "xml", "xml"));
        const ProgramRun run = folder.Run(settings);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadFileBytes(folder.root() / "logs/summary.txt"), "3 files, 1 failed\n  ");
    }
}

TEST(BatchMode, ExitCodes) {
    struct Case {
        std::string name;
        std::string settings; // empty: no settings file
        int exitCode;
        std::string err;
        bool logWritten;
    };
    const std::string unit = Unit(R"(type="well_formed_check")", "xml", "xml");
    const std::vector<Case> cases = {
        {"all invalid",
         "<log_document path=\"../logs/out.xml\"/>" +
             Unit(R"(type="validation" validator="XercesC")", "xml", "XML"),
         0, "", true},
        {"no log path", "<log_document path=\"\"/>" + unit, 5,
         "Error: The settings xml does not specify a path for the log file!\n\n", false},
        {"missing", "", 7, "Error: Unable to find the settings xml file @ROOT@/settings/settings.xml\n\n",
         false},
        {"failing post-run task",
         R"(<log_document path="../logs/out.xml"><task type="transformxsl"><parameters input="../logs/out.xml" output="../logs/r.txt" stylesheet="@DATA@/post/missing.xsl"/></task></log_document>)" +
             unit,
         8, "Error: The batch run returned a general error:\n", true},
        {"a time-out that is no whole number: read by its digits, and said",
         "<log_document path=\"../logs/out.xml\"/><options timeout=\"5000abc\"/>" + unit, 0,
         "Warning: The option timeout=\"5000abc\" is not a whole number of milliseconds: it is read as "
         "5000 ms.\n\n",
         true},

        // Said before the run, not after it.
        {"log not writable", "<log_document path=\"../logs/no/such/folder/out.xml\"/>" + unit, 9,
         "Error: Unable to write log file to @ROOT@/logs/no/such/folder/out.xml\nReason: No such file or "
         "directory\n\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchFolder folder;
        fs::path settings = folder.root() / "settings/settings.xml";
        if (!c.settings.empty())
            settings = folder.WriteSettings(c.settings);
        const ProgramRun run = folder.Run(settings);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, kBanner + kClosing);
        std::string err = run.err;
        ReplaceAll(err, folder.root().string(), "@ROOT@");
        if (c.exitCode == 8)
            EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
        else
            EXPECT_EQ(err, c.err);
        EXPECT_EQ(fs::exists(folder.root() / "logs/out.xml"), c.logWritten);
    }
    // A settings file cut short in its unit is refused with the parse error, not run with a unit
    // that has lost its folder.
    {
        BatchFolder folder;
        const fs::path settings = folder.WriteSettings("<log_document path=\"../logs/out.xml\"/>" + unit);
        const std::string whole = qv::test::ReadFileBytes(settings);
        WriteFileBytes(settings, whole.substr(0, whole.find("<folder_settings") + 30));
        const ProgramRun run = folder.Run(settings);
        EXPECT_EQ(run.exitCode, 6);
        EXPECT_EQ(run.err.rfind("Error: Unable to parse the settings xml file!\nReason: line 3, column ", 0),
                  0u)
            << run.err;
        EXPECT_NE(run.err.find(": unexpected end of input\n"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(folder.root() / "logs/out.xml"));
    }
    // A FIFO is no settings file: refused at once, not waited on.
    {
        BatchFolder folder;
        const fs::path fifo = folder.root() / "settings/settings.xml";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const ProgramRun run = folder.Run(fifo);
        EXPECT_EQ(run.exitCode, 6);
        EXPECT_EQ(run.err,
                  "Error: Unable to parse the settings xml file!\nReason: not a regular file: a FIFO\n\n");
    }
    // Not XML (with the parser's message), and XML without units.
    const struct {
        const char* text;
        const char* err;
    } refused[] = {
        {"not xml", "Error: Unable to parse the settings xml file!\nReason: line 1, column 1: invalid "
                    "document structure\n\n"},
        {"<batch_settings/>", "Error: Unable to parse the settings xml file!\n\n"},
    };
    for (const auto& c : refused) {
        BatchFolder folder;
        WriteFileBytes(folder.root() / "settings/settings.xml", c.text);
        const ProgramRun run = folder.Run(folder.root() / "settings/settings.xml");
        EXPECT_EQ(run.exitCode, 6);
        EXPECT_EQ(run.err, c.err);
    }
}

// The log path as the settings name it, taken from the settings file's folder whatever the
// working folder: a leading backslash (settings written on another system) roots nothing here,
// as the desktop program, which looks for the log there, takes it too.
TEST(BatchMode, LogPathsAreTakenFromTheSettingsFolder) {
    const struct {
        const char* log;    // @ROOT@: the batch folder
        const char* landed; // below the batch folder
    } cases[] = {
        {"out.xml", "settings/out.xml"},      {"\\out.xml", "settings/out.xml"},
        {"\\\\/out.xml", "settings/out.xml"}, {"\\..\\logs\\out.xml", "logs/out.xml"},
        {"../logs/out.xml", "logs/out.xml"},  {"@ROOT@/logs/out.xml", "logs/out.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        BatchFolder folder;
        std::string log = c.log;
        ReplaceAll(log, "@ROOT@", folder.root().string());
        const fs::path settings = folder.WriteSettings("<log_document path=\"" + log + "\"/>" +
                                                       Unit(R"(type="well_formed_check")", "xml", "xml"));
        ProgramOptions options;
        options.cwd = folder.root(); // not the settings folder
        const ProgramRun run = RunProgram({Tool().string(), settings.string()}, options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> logs;
        for (const auto& entry : fs::recursive_directory_iterator(folder.root()))
            if (entry.path().filename().string().find("out.xml") != std::string::npos)
                logs.push_back(fs::relative(entry.path(), folder.root()).string());
        EXPECT_EQ(logs, std::vector<std::string>{c.landed});
    }
}

// The regular files below a folder with their bytes (links and FIFOs not followed).
std::map<std::string, std::string> FileTree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[entry.path().string()] = ReadFileBytes(entry.path());
    return files;
}

// A log path that would destroy a file, or that cannot be written, is refused before the run
// starts: exit 9 with the path and the reason, every file as it was, nothing converted.
TEST(BatchMode, LogPathsThatWouldHarmAFileAreRefusedBeforeTheRun) {
    struct Case {
        std::string name;
        std::string log;     // as the settings name it, from the settings folder
        std::string options; // an options element
        std::function<void(const fs::path& root)> prepare;
        std::string refused; // the path named; @ROOT@ is the copy's folder
        std::string reason;
    };
    const auto nothing = [](const fs::path&) {};
    const std::vector<Case> cases = {
        {"an input of the run", "../data/xml/note.xml", "", nothing, "@ROOT@/data/xml/note.xml",
         "it is a file the batch checks"},
        {"a new file where the run reads", "../data/xml/sub/new.xml", "",
         [](const fs::path& root) { fs::create_directories(root / "data/xml/sub"); },
         "@ROOT@/data/xml/sub/new.xml", "it is a file the batch checks"},
        {"an input under another name", "../logs/out.xml", "",
         [](const fs::path& root) {
             WriteFileBytes(root / "logs/out.xml", "<old/>");
             fs::create_symlink("../../logs/out.xml", root / "data/xml/link.xml");
         },
         "@ROOT@/logs/out.xml", "it is a file the batch checks"},
        {"the settings file", "settings.xml", "", nothing, "@ROOT@/settings/settings.xml",
         "it is the batch settings file"},
        {"a conversion's output", "../data/json/a.xml", "", nothing, "@ROOT@/data/json/a.xml",
         "it is a file the batch writes"},
        {"a FIFO", "../logs/out.xml", "",
         [](const fs::path& root) { mkfifo((root / "logs/out.xml").c_str(), 0600); }, "@ROOT@/logs/out.xml",
         "not a regular file: a FIFO"},
        {"a folder", "../logs/out.xml", "",
         [](const fs::path& root) { fs::create_directory(root / "logs/out.xml"); }, "@ROOT@/logs/out.xml",
         "not a regular file: a folder"},
        {"a device", "/dev/null", "", nothing, "/dev/null", "not a regular file: a character device"},
        {"a missing folder", "../missing/out.xml", "", nothing, "@ROOT@/missing/out.xml",
         "No such file or directory"},
        {"a side file that is a FIFO", "../logs/out.xml", R"(<options log_use_xinclude="true"/>)",
         [](const fs::path& root) { mkfifo((root / "logs/out_files2.xml").c_str(), 0600); },
         "@ROOT@/logs/out_files2.xml", "not a regular file: a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchFolder folder;
        const fs::path settings =
            folder.WriteSettings("<log_document path=\"" + c.log + "\"/>" + c.options + "\n" +
                                 Unit(R"(type="well_formed_check")", "xml", "xml") +
                                 Unit(R"(type="json2xml" output_folder="")", "json", "json"));
        c.prepare(folder.root());
        const auto data = FileTree(folder.root() / "data");
        const auto settingsBytes = ReadFileBytes(settings);
        const ProgramRun run = folder.Run(settings);
        EXPECT_EQ(run.exitCode, 9);
        EXPECT_EQ(run.out, kBanner + kClosing);
        std::string err = run.err;
        ReplaceAll(err, folder.root().string(), "@ROOT@");
        EXPECT_EQ(err, "Error: Unable to write log file to " + c.refused + "\nReason: " + c.reason + "\n\n");
        EXPECT_EQ(FileTree(folder.root() / "data"), data);
        EXPECT_EQ(ReadFileBytes(settings), settingsBytes);
    }
}

// A stylesheet that writes one secondary output, to href.
std::string SideOutputStylesheet(const std::string& href) {
    return "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:output method='text'/><xsl:template match='/'>main<xsl:result-document href='" +
           href + "' method='text'>side</xsl:result-document></xsl:template></xsl:stylesheet>";
}

// The post-run task's outputs obey the log's rule: never the settings file, its own stylesheet
// or a module of it, the log or its side files, or a file the batch checks (also through a link).
// The output is refused before the stylesheet runs, a secondary output (xsl:result-document) when
// it is opened: exit 8 with the path and the reason, the file as it was.
TEST(BatchMode, PostRunTaskOutputsThatWouldHarmAFileAreRefused) {
    struct Case {
        std::string name;
        std::string output; // as the task names it, from the settings folder
        std::string stylesheet;
        std::string options;
        std::function<void(const fs::path& root)> prepare;
        std::string refused; // resolved from the settings folder; @ROOT@ is the copy's folder
        std::string reason;
    };
    const auto nothing = [](const fs::path&) {};
    const std::string count = "@DATA@/post/count.xsl";
    // A stylesheet in the logs folder whose secondary output is the file named there.
    auto side = [](const std::string& file) {
        return [file](const fs::path& root) {
            WriteFileBytes(root / "logs/side.xsl", SideOutputStylesheet((root / file).string()));
        };
    };
    const std::vector<Case> cases = {
        {"the settings file", "settings.xml", count, "", nothing, "@ROOT@/settings/settings.xml",
         "it is the batch settings file"},
        {"its stylesheet", "../data/post/count.xsl", count, "", nothing, "@ROOT@/data/post/count.xsl",
         "it is the transformation's stylesheet"},
        {"its stylesheet through a link", "../logs/link.xsl", count, "",
         [](const fs::path& root) {
             fs::create_symlink(root / "data/post/count.xsl", root / "logs/link.xsl");
         },
         "@ROOT@/logs/link.xsl", "it is the transformation's stylesheet"},
        {"a module of its stylesheet", "../logs/part.xsl", "../logs/main.xsl", "",
         [](const fs::path& root) {
             WriteFileBytes(
                 root / "logs/part.xsl",
                 "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>");
             WriteFileBytes(root / "logs/main.xsl",
                            "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                            "<xsl:include href='part.xsl'/><xsl:template match='/'>x</xsl:template>"
                            "</xsl:stylesheet>");
         },
         "@ROOT@/logs/part.xsl", "it is a module of the transformation's stylesheet"},
        {"a side file of the log", "../logs/out_files1.xml", count, R"(<options log_use_xinclude="true"/>)",
         nothing, "@ROOT@/logs/out_files1.xml", "it is the batch log"},
        {"an input of the batch", "../data/xml/note.xml", count, "", nothing, "@ROOT@/data/xml/note.xml",
         "it is a file the batch checks"},
        {"an input under another name", "../logs/other.xml", count, "",
         [](const fs::path& root) {
             fs::create_symlink(root / "data/xml/note.xml", root / "logs/other.xml");
         },
         "@ROOT@/logs/other.xml", "it is a file the batch checks"},
        {"a FIFO", "../logs/fifo.txt", count, "",
         [](const fs::path& root) { mkfifo((root / "logs/fifo.txt").c_str(), 0600); }, "@ROOT@/logs/fifo.txt",
         "not a regular file: a FIFO"},
        {"a secondary output over the settings file", "../logs/summary.txt", "../logs/side.xsl", "",
         side("settings/settings.xml"), "@ROOT@/settings/settings.xml", "it is the batch settings file"},
        {"a secondary output over an input of the batch", "../logs/summary.txt", "../logs/side.xsl", "",
         side("data/xml/note.xml"), "@ROOT@/data/xml/note.xml", "it is a file the batch checks"},
        {"a secondary output at a FIFO", "../logs/summary.txt", "../logs/side.xsl", "",
         [&](const fs::path& root) {
             side("logs/fifo.txt")(root);
             mkfifo((root / "logs/fifo.txt").c_str(), 0600);
         },
         "@ROOT@/logs/fifo.txt", "not a regular file: a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchFolder folder;
        const fs::path settings = folder.WriteSettings(
            R"(<log_document path="../logs/out.xml"><task type="transformxsl"><parameters input="../logs/out.xml" output=")" +
            c.output + R"(" stylesheet=")" + c.stylesheet + R"("/></task></log_document>)" + c.options +
            Unit(R"(type="well_formed_check")", "xml", "xml"));
        c.prepare(folder.root());
        const auto data = FileTree(folder.root() / "data");
        const auto settingsBytes = ReadFileBytes(settings);
        const ProgramRun run = folder.Run(settings);
        EXPECT_EQ(run.exitCode, 8);
        std::string err = run.err;
        ReplaceAll(err, folder.root().string(), "@ROOT@");
        EXPECT_NE(err.find("Unable to write output file to " + c.refused + "\nReason: " + c.reason),
                  std::string::npos)
            << err;
        EXPECT_EQ(FileTree(folder.root() / "data"), data);
        EXPECT_EQ(ReadFileBytes(settings), settingsBytes);
        EXPECT_FALSE(fs::exists(folder.root() / "logs/summary.txt"));
        if (c.name == "a module of its stylesheet") {
            EXPECT_EQ(ReadFileBytes(folder.root() / "logs/part.xsl"),
                      "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>");
        }
        if (c.refused == "@ROOT@/logs/fifo.txt") {
            EXPECT_TRUE(fs::is_fifo(folder.root() / "logs/fifo.txt"));
        }
    }
}

// A json2xml unit never writes over the settings file or a file an earlier unit checked, whatever
// overwrite says, nor at a FIFO: the file's entry says why, and the run goes on. A new file where
// an earlier unit looked is no such file, and a later unit may check what it writes.
TEST(BatchMode, ConversionsNeverWriteOverWhatTheBatchDependsOn) {
    BatchFolder folder;
    const fs::path root = folder.root();
    WriteFileBytes(root / "settings/settings.json", R"({"a": 1})");
    WriteFileBytes(root / "data/conv/note.json", R"({"note": 1})");
    WriteFileBytes(root / "data/conv/fresh.json", R"({"fresh": 1})");
    WriteFileBytes(root / "data/conv2/x.json", R"({"x": 1})");
    WriteFileBytes(root / "data/conv2/y.json", R"({"y": 1})");
    fs::create_directories(root / "data/out");
    ASSERT_EQ(mkfifo((root / "data/out/x.xml").c_str(), 0600), 0);
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options omit_time="true"/>)" +
        Unit(R"(type="well_formed_check")", "xml", "xml") +
        R"(<batch_unit type="json2xml" output_folder="" overwrite="true"><folder_settings folder=")" +
        (root / "settings").string() +
        R"(" subfolders="false"/><file_extensions><extension>json</extension></file_extensions></batch_unit>)" +
        Unit(R"(type="json2xml" output_folder="@DATA@/xml" overwrite="true")", "conv", "json") +
        Unit(R"(type="json2xml" output_folder="@DATA@/out" overwrite="true")", "conv2", "json") +
        Unit(R"(type="well_formed_check")", "out", "xml"));
    const std::string settingsBytes = ReadFileBytes(settings);
    const std::string note = ReadFileBytes(root / "data/xml/note.xml");
    const ProgramRun run = folder.Run(settings);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(settings), settingsBytes);
    EXPECT_EQ(ReadFileBytes(root / "data/xml/note.xml"), note);
    EXPECT_TRUE(fs::is_fifo(root / "data/out/x.xml"));
    const std::string log = folder.Masked(root / "logs/out.xml");
    for (const auto& [file, reason] : std::vector<std::pair<std::string, std::string>>{
             {"@ROOT@/settings/settings.xml", "it is the batch settings file"},
             {"@ROOT@/data/xml/note.xml", "it is a file the batch checks"},
             {"@ROOT@/data/out/x.xml", "not a regular file: a FIFO"}})
        EXPECT_NE(log.find("<description>Unable to write output file to " + file + "\nReason: " + reason +
                           "</description>"),
                  std::string::npos)
            << file << "\n"
            << log;
    EXPECT_NE(ReadFileBytes(root / "data/xml/fresh.xml").find("<fresh>1</fresh>"), std::string::npos);
    // Written, then checked by the last unit.
    EXPECT_NE(ReadFileBytes(root / "data/out/y.xml").find("<y>1</y>"), std::string::npos);
    EXPECT_NE(log.find(R"(path="@ROOT@/data/out/y.xml" well_formed="true")"), std::string::npos) << log;
}

// The batch's own schemas, its Schematron schema, a schema they include (read while a unit
// validates) and the post-run task's stylesheet are files the run reads: a json2xml unit with
// overwrite never writes over them, nor over a file its own walk reads; the post-run task's
// secondary output never writes over the schema a unit validated against.
TEST(BatchMode, NoOutputWritesOverASchemaOrStylesheetTheBatchReads) {
    BatchFolder folder;
    const fs::path root = folder.root();
    const std::string schema =
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:include schemaLocation='part.xml'/>"
        "<xs:element name='note' type='t'/></xs:schema>";
    const std::string part =
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:complexType name='t'>"
        "<xs:sequence><xs:any processContents='skip' maxOccurs='unbounded'/></xs:sequence>"
        "</xs:complexType></xs:schema>";
    const std::string rules = ReadFileBytes(root / "data/sch/order.sch");
    const std::string post = SideOutputStylesheet((root / "data/own/schema.xml").string());
    WriteFileBytes(root / "data/own/schema.xml", schema);
    WriteFileBytes(root / "data/own/part.xml", part);
    WriteFileBytes(root / "data/own/rules.xml", rules);
    WriteFileBytes(root / "data/own/post.xml", post);
    for (const char* name : {"schema", "part", "rules", "post"})
        WriteFileBytes(root / "data/conv" / (std::string(name) + ".json"), R"({"v": 1})");
    WriteFileBytes(root / "data/plain/n.xml", "<note><to/></note>");
    WriteFileBytes(root / "data/mixed/a.json", R"({"v": 1})");
    WriteFileBytes(root / "data/mixed/a.xml", "<a/>");
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"><task type="transformxsl"><parameters input="../logs/out.xml" )"
        R"(output="../logs/summary.txt" stylesheet="@DATA@/own/post.xml"/></task></log_document>)"
        R"(<options omit_time="true"/>)" +
        Unit(R"(type="validation" validator="XercesC-SAX" external_schema="@DATA@/own/schema.xml")", "plain",
             "xml") +
        Unit(R"(type="validation" validator="Schematron")", "sch", "xml",
             R"(<schematron_settings schema="@DATA@/own/rules.xml"/>)", false) +
        Unit(R"(type="json2xml" output_folder="@DATA@/own" overwrite="true")", "conv", "json") +
        R"(<batch_unit type="json2xml" output_folder="" overwrite="true"><folder_settings folder="@DATA@/mixed" )"
        R"(subfolders="false"/><file_extensions><extension>json</extension><extension>xml</extension>)"
        R"(</file_extensions></batch_unit>)");
    const ProgramRun run = folder.Run(settings);
    EXPECT_EQ(run.exitCode, 8) << run.err;
    std::string err = run.err;
    ReplaceAll(err, root.string(), "@ROOT@");
    EXPECT_NE(
        err.find(
            "Unable to write output file to @ROOT@/data/own/schema.xml\nReason: it is a schema of the batch"),
        std::string::npos)
        << err;
    const std::string log = folder.Masked(root / "logs/out.xml");
    for (const auto& [file, reason] : std::vector<std::pair<std::string, std::string>>{
             {"own/schema.xml", "it is a schema of the batch"},
             {"own/part.xml", "it is a file the run reads"},
             {"own/rules.xml", "it is a schema of the batch"},
             {"own/post.xml", "it is the transformation's stylesheet"},
             {"mixed/a.xml", "it is a file the batch checks"}})
        EXPECT_NE(log.find("<description>Unable to write output file to @ROOT@/data/" + file +
                           "\nReason: " + reason + "</description>"),
                  std::string::npos)
            << file << "\n"
            << log;
    EXPECT_EQ(ReadFileBytes(root / "data/own/schema.xml"), schema);
    EXPECT_EQ(ReadFileBytes(root / "data/own/part.xml"), part);
    EXPECT_EQ(ReadFileBytes(root / "data/own/rules.xml"), rules);
    EXPECT_EQ(ReadFileBytes(root / "data/own/post.xml"), post);
    EXPECT_EQ(ReadFileBytes(root / "data/mixed/a.xml"), "<a/>");
}

// Conversions of one run never replace each other's outputs: the later ones that would are
// refused, naming the input the file was made from; what the first made stays.
TEST(BatchMode, ConversionsOfOneRunNeverReplaceEachOther) {
    BatchFolder folder;
    const fs::path root = folder.root();
    fs::create_directories(root / "data/conv2");
    WriteFileBytes(root / "data/conv/a.json", R"({"first": 1})");
    WriteFileBytes(root / "data/conv/a.txt", R"({"second": 2})");
    WriteFileBytes(root / "data/conv2/a.json", R"({"third": 3})");
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options omit_time="true"/>)"
        R"(<batch_unit type="json2xml" output_folder="@DATA@/out" overwrite="true"><folder_settings )"
        R"(folder="@DATA@/conv" subfolders="false"/><file_extensions><extension>json</extension>)"
        R"(<extension>txt</extension></file_extensions></batch_unit>)" +
        Unit(R"(type="json2xml" output_folder="@DATA@/out" overwrite="true")", "conv2", "json"));
    const ProgramRun run = folder.Run(settings);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFileBytes(root / "data/out/a.xml").find("<first>1</first>"), std::string::npos);
    const std::string log = folder.Masked(root / "logs/out.xml");
    const std::string refusal = "<description>Unable to write output file to @ROOT@/data/out/a.xml\nReason: "
                                "the run wrote it from @ROOT@/data/conv/a.json</description>";
    std::size_t refusals = 0;
    for (std::size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 2u) << log;
}

// Convert, then check the results: run again, the conversions replace their old outputs (which
// only the later unit reads) and the check reads the new ones.
TEST(BatchMode, ConvertThenCheckRunsAgainOverItsOwnOutputs) {
    BatchFolder folder;
    const fs::path root = folder.root();
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options omit_time="true"/>)" +
        Unit(R"(type="json2xml" output_folder="@DATA@/out" overwrite="true")", "conv", "json") +
        Unit(R"(type="well_formed_check")", "out", "xml"));
    for (const char* value : {"1", "2"}) {
        SCOPED_TRACE(value);
        WriteFileBytes(root / "data/conv/a.json", std::string(R"({"v": )") + value + "}");
        const ProgramRun run = folder.Run(settings);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(ReadFileBytes(root / "data/out/a.xml").find(std::string("<v>") + value + "</v>"),
                  std::string::npos);
        const std::string log = folder.Masked(root / "logs/out.xml");
        EXPECT_EQ(log.find("Unable to write"), std::string::npos) << log;
        EXPECT_NE(log.find(R"(path="@ROOT@/data/out/a.xml" well_formed="true")"), std::string::npos) << log;
    }
}

// A file an earlier unit checked is the same file under another name: a second hard link, or the
// target of a link the walk followed. A json2xml unit refuses it as output; an unrelated file
// there is still overwritten.
TEST(BatchMode, ConversionsKnowCheckedFilesUnderAnotherName) {
    BatchFolder folder;
    const fs::path root = folder.root();
    fs::create_directories(root / "data/out");
    const std::string note = ReadFileBytes(root / "data/xml/note.xml");
    fs::create_hard_link(root / "data/xml/note.xml", root / "data/out/note.xml");
    WriteFileBytes(root / "data/out/linked.xml", "<linked/>");
    fs::create_symlink("../out/linked.xml", root / "data/xml/link.xml");
    WriteFileBytes(root / "data/out/free.xml", "<free/>");
    for (const char* name : {"note", "linked", "free"})
        WriteFileBytes(root / "data/conv" / (std::string(name) + ".json"), R"({"v": 1})");
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options omit_time="true"/>)" +
        Unit(R"(type="well_formed_check")", "xml", "xml", "", false) +
        Unit(R"(type="json2xml" output_folder="@DATA@/out" overwrite="true")", "conv", "json"));
    const ProgramRun run = folder.Run(settings);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = folder.Masked(root / "logs/out.xml");
    struct Case {
        const char* output;
        std::string kept; // empty: written
    };
    for (const Case& c :
         std::vector<Case>{{"note.xml", note}, {"linked.xml", "<linked/>"}, {"free.xml", ""}}) {
        SCOPED_TRACE(c.output);
        const std::string refusal = "<description>Unable to write output file to @ROOT@/data/out/" +
                                    std::string(c.output) +
                                    "\nReason: it is a file the batch checks</description>";
        const std::string bytes = ReadFileBytes(root / "data/out" / c.output);
        if (c.kept.empty()) {
            EXPECT_NE(bytes.find("<v>1</v>"), std::string::npos) << bytes;
            EXPECT_EQ(log.find(refusal), std::string::npos) << log;
        } else {
            EXPECT_EQ(bytes, c.kept);
            EXPECT_NE(log.find(refusal), std::string::npos) << log;
        }
    }
}

// What a unit's walk passes over although its name passes (a FIFO, a socket, a folder it does not
// enter) stands in the log, not done, with the reason, and so does a file of a Schematron unit
// without a schema of its own whose instruction names none; checked side by side, the entries keep
// the walk's order.
TEST(BatchMode, FilesTheWalkPassesOverAreLoggedWithTheReason) {
    BatchFolder folder;
    const fs::path root = folder.root();
    ASSERT_EQ(mkfifo((root / "data/xml/pipe.xml").c_str(), 0600), 0);
    fs::create_directory(root / "data/xml/dir.xml");
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (root / "data/xml/sock.xml").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(mkfifo((root / "data/sch/a-pipe.xml").c_str(), 0600), 0);
    WriteFileBytes(root / "data/sch/b-named.xml",
                   "<?quorvin_schematron \"order.sch\"?>\n"
                   "<order id=\"o1\"><line sku=\"a\" qty=\"2\" price=\"3\"/></order>\n");
    const fs::path settings =
        folder.WriteSettings(R"(<log_document path="../logs/out.xml"/><options omit_time="true"/>)" +
                             Unit(R"(type="well_formed_check")", "xml", "xml", "", false) +
                             Unit(R"(type="validation" validator="Schematron")", "sch", "xml", "", false) +
                             Unit(R"(type="validation" validator="Schematron")", "sch", "xml",
                                  R"(<schematron_settings schema="@DATA@/sch/order.sch"/>)", false));
    for (const char* workers : {"1", "3"}) {
        SCOPED_TRACE(std::string("QUORVIN_WORKERS=") + workers);
        const ProgramRun run = folder.Run(settings, Tool(), {std::string("QUORVIN_WORKERS=") + workers});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ExpectGolden(folder.Masked(root / "logs/out.xml"), "passed_over.xml");
    }
    close(listening);
}

// A Schematron schema that includes a FIFO and a post-run task whose stylesheet loads one would
// wait for a writer for ever, past the batch's time-out: both are refused at once, the unit's
// files with the reason in the log, the task with exit 8.
TEST(BatchMode, LoadsNamingAFIFOAreRefusedNotWaitedOn) {
    BatchFolder folder;
    const fs::path root = folder.root();
    ASSERT_EQ(mkfifo((root / "data/sch/part.sch").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((root / "logs/pipe.xml").c_str(), 0600), 0);
    WriteFileBytes(
        root / "data/sch/including.sch",
        R"(<schema xmlns="http://purl.oclc.org/dsdl/schematron" queryBinding="xslt2">)"
        R"s(<include href="part.sch"/><pattern><rule context="/*"><assert test="true()">x</assert>)s"
        R"(</rule></pattern></schema>)");
    WriteFileBytes(root / "logs/loads.xsl",
                   "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                   "<xsl:output method='text'/><xsl:template match='/'>"
                   "<xsl:value-of select=\"count(document('pipe.xml'))\"/></xsl:template></xsl:stylesheet>");
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"><task type="transformxsl"><parameters input="../logs/out.xml" output="../logs/summary.txt" stylesheet="../logs/loads.xsl"/></task></log_document>)"
        R"(<options timeout="600000"/>)" +
        Unit(R"(type="validation" validator="Schematron")", "sch", "xml",
             R"(<schematron_settings schema="@DATA@/sch/including.sch"/>)"));
    const ProgramRun run = folder.Run(settings);
    EXPECT_EQ(run.exitCode, 8);
    std::string err = run.err;
    ReplaceAll(err, root.string(), "@ROOT@");
    EXPECT_EQ(err,
              "Error: The batch run returned a general error:\nUnable to open @ROOT@/logs/pipe.xml: not a "
              "regular file: a FIFO\n\n");
    const std::string log = folder.Masked(root / "logs/out.xml");
    const std::string refused =
        "<general>Error on transforming the Schematron schema with the includes pre-process "
        "XSL!\nUnable to open @ROOT@/data/sch/part.sch: not a regular file: a FIFO</general>";
    std::size_t files = 0;
    for (std::size_t at = 0; (at = log.find(refused, at)) != std::string::npos; ++at)
        ++files;
    EXPECT_EQ(files, 2u) << log;
}

// A settings file whose DTD stalls is read once, and refused with the fetch's reason (the
// program that signs asks for it first: the file is not fetched a second time). An address is
// no settings file: refused at once, nothing fetched.
TEST(BatchMode, ASettingsFileWhoseDTDStallsEndsWithTheReason) {
    // A server that answers with headers and then nothing, counting its connections.
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening, 8), 0);
    ASSERT_EQ(getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/stall.dtd";
    std::atomic<int> connections{0};
    std::vector<int> open;
    std::thread server([&] {
        for (;;) {
            const int connection = accept(listening, nullptr, nullptr);
            if (connection < 0)
                return;
            ++connections;
            open.push_back(connection);
            char request[4096];
            [[maybe_unused]] const ssize_t read = recv(connection, request, sizeof request, 0);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
            [[maybe_unused]] const ssize_t sent = send(connection, head.data(), head.size(), MSG_NOSIGNAL);
        }
    });
    // A stall ends after a second here (the program's own wait is a minute).
    WinInetNetAccessor::Options options;
    options.lowSpeedSeconds = 1;
    LXercesPlatform::InstallNetAccessor(std::make_unique<WinInetNetAccessor>(options));

    BatchFolder folder;
    const fs::path settings = folder.root() / "settings/settings.xml";
    WriteFileBytes(settings, "<?xml version=\"1.0\"?>\n<!DOCTYPE batch_settings SYSTEM \"" + url +
                                 "\">\n<batch_settings><batch_units><log_document path=\"../logs/out.xml\"/>"
                                 "</batch_units></batch_settings>\n");
    QuorvinEnvironment environment;
    environment.workingFolder = qv::test::U16Path(folder.root() / "settings");
    environment.dataFolder = qv::test::U16Path(folder.root() / "data-folder");
    environment.signingProgram = u"/nonexistent/quorvin-batch";
    auto run = [&](const std::string& argument) {
        std::ostringstream out, err;
        const int exitCode =
            QuorvinMain(std::vector<std::string>{"quorvin", argument}, out, err, environment);
        return std::make_pair(exitCode, err.str());
    };
    const auto [exitCode, err] = run("settings.xml");
    EXPECT_EQ(exitCode, 6);
    EXPECT_EQ(
        err.rfind("Error: Unable to parse the settings xml file!\nReason: Unable to fetch " + url + " (", 0),
        0u)
        << err;
    EXPECT_NE(err.find("the last 1 seconds)\n"), std::string::npos) << err;
    EXPECT_EQ(connections.load(), 1);

    const auto [urlExit, urlErr] = run(url);
    EXPECT_EQ(urlExit, 7);
    EXPECT_EQ(urlErr, "Error: Unable to find the settings xml file " + url + "\n\n");
    EXPECT_EQ(connections.load(), 1);

    LXercesPlatform::InstallNetAccessor(nullptr);
    shutdown(listening, SHUT_RDWR);
    close(listening);
    server.join();
    for (int connection : open)
        close(connection);
}

// The batch's time-out ends every kind of XML check (well-formedness, against a schema, against a
// DTD) of a document of megabytes, which none finishes within a millisecond: each file is logged
// not done, with the time-out as the reason, and the run goes on.
TEST(BatchMode, TimeOutEndsEveryXMLCheck) {
    BatchFolder folder;
    const fs::path data = folder.root() / "data/big";
    fs::create_directories(data);
    std::string items;
    for (int i = 0; i < 400000; ++i)
        items += "<i n='" + std::to_string(i) + "'>PT1.5S</i>";
    WriteFileBytes(
        data / "s.xsd",
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'><xs:complexType>"
        "<xs:sequence><xs:element name='i' maxOccurs='unbounded'><xs:complexType><xs:simpleContent>"
        "<xs:extension base='xs:duration'><xs:attribute name='n'/></xs:extension></xs:simpleContent>"
        "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>");
    WriteFileBytes(data / "a-schema.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                          "xsi:noNamespaceSchemaLocation='s.xsd'>" +
                                              items + "</r>");
    WriteFileBytes(data / "b-dtd.xml",
                   "<!DOCTYPE r [<!ELEMENT r (i*)><!ELEMENT i (#PCDATA)><!ATTLIST i n CDATA #REQUIRED>]><r>" +
                       items + "</r>");
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options timeout="1" log_valid="true"/>)" +
        Unit(R"(type="well_formed_check")", "big", "xml") +
        Unit(R"(type="validation" validator="XercesC-SAX")", "big", "xml") +
        Unit(R"(type="validation" validator="XercesC")", "big", "xml"));
    const ProgramRun run = folder.Run(settings);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = ReadFileBytes(folder.root() / "logs/out.xml");
    std::vector<std::string> entries;
    for (std::size_t at = 0; (at = log.find("<file ", at)) != std::string::npos; ++at)
        entries.push_back(log.substr(at, log.find("</file>", at) - at));
    ASSERT_EQ(entries.size(), 6u) << log;
    for (const std::string& entry : entries) {
        EXPECT_NE(entry.find("done=\"false\""), std::string::npos) << entry;
        EXPECT_NE(entry.find("time-out"), std::string::npos) << entry;
    }
}

// The batch's time-out ends a Schematron check whose rule never ends, and the next file runs;
// checked side by side, the time-out ends the check on each worker, and the log keeps the
// files' order.
TEST(BatchMode, TimeOutEndsASchematronCheck) {
    BatchFolder folder;
    WriteFileBytes(
        folder.root() / "data/sch/endless.sch",
        R"(<schema xmlns="http://purl.oclc.org/dsdl/schematron" queryBinding="xslt2"><pattern>)"
        R"(<rule context="/*"><assert test="sum(for $i in 1 to 1000000000, $j in 1 to 1000000000 return $j) gt 0">ends</assert>)"
        R"(</rule></pattern></schema>)");
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options timeout="500" log_valid="true"/>)" +
        Unit(R"(type="validation" validator="Schematron")", "sch", "xml",
             R"(<schematron_settings schema="@DATA@/sch/endless.sch"/>)"));
    std::vector<std::string> order;
    for (const char* workers : {"1", "2"}) {
        SCOPED_TRACE(std::string("QUORVIN_WORKERS=") + workers);
        const ProgramRun run = folder.Run(settings, Tool(), {std::string("QUORVIN_WORKERS=") + workers});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string log = ReadFileBytes(folder.root() / "logs/out.xml");
        // Both documents of the folder were checked, and both ended at the time-out.
        std::vector<std::size_t> places;
        for (std::size_t at = 0;
             (at = log.find("The time-out of 500 ms was reached.", at)) != std::string::npos; ++at)
            places.push_back(at);
        ASSERT_EQ(places.size(), 2u) << log;
        std::vector<std::string> files;
        for (std::size_t at = 0; (at = log.find("<file ", at)) != std::string::npos; ++at) {
            const std::size_t path = log.find("path=\"", at) + 6;
            files.push_back(log.substr(path, log.find('"', path) - path));
        }
        if (order.empty())
            order = files;
        EXPECT_EQ(files, order) << "in the walk's order, as one after the other";
    }
}

// A Schematron unit's two workers squeezed onto one busy core (the tool under taskset), each in a
// rule that never ends: the time-out ends both checks and the run goes on to its end; SIGTERM
// ends the tool as it is (its Java VM takes no signals), and the log keeps what was saved.
TEST(BatchMode, SchematronWorkersOnOneBusyCoreEnd) {
    BatchFolder folder;
    const fs::path data = folder.root() / "data/slow";
    fs::create_directories(data);
    WriteFileBytes(
        data / "endless.sch",
        R"(<schema xmlns="http://purl.oclc.org/dsdl/schematron" queryBinding="xslt2"><pattern>)"
        R"(<rule context="/slow"><assert test="sum(for $i in 1 to 1000000000, $j in 1 to 1000000000 )"
        R"(return string-length(name(current()))) gt 0">ends</assert></rule></pattern></schema>)");
    WriteFileBytes(data / "a-quick.xml", "<quick/>");
    WriteFileBytes(data / "b-slow.xml", "<slow/>");
    WriteFileBytes(data / "c-slow.xml", "<slow/>");
    auto settingsWith = [&](const std::string& options) {
        return folder.WriteSettings(R"(<log_document path="../logs/out.xml"/><options log_valid="true")" +
                                    options + "/>" +
                                    Unit(R"(type="validation" validator="Schematron")", "slow", "xml",
                                         R"(<schematron_settings schema="@DATA@/slow/endless.sch"/>)"));
    };
    const fs::path log = folder.root() / "logs/out.xml";
    OneBusyCore core;
    ASSERT_TRUE(core.pinned());
    const std::string cpu = std::to_string(core.core());

    {
        SCOPED_TRACE("the time-out");
        const fs::path settings = settingsWith(R"( timeout="2000")");
        ProgramOptions options;
        options.cwd = folder.root() / "settings";
        options.env = {"QUORVIN_WORKERS=2"};
        options.timeLimit = std::chrono::minutes(5);
        const ProgramRun run =
            RunProgram({"taskset", "-c", cpu, Tool().string(), settings.filename().string()}, options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Each file's entry, in the walk's order; the quick one may have met the time-out in the
        // schema's compilation on so busy a core, the others meet it in the rule.
        const std::string text = ReadFileBytes(log);
        std::vector<std::string> entries;
        for (std::size_t at = 0; (at = text.find("<file ", at)) != std::string::npos; ++at)
            entries.push_back(text.substr(at, text.find("<file ", at + 1) - at));
        ASSERT_EQ(entries.size(), 3u) << text;
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_NE(entries[i].find(std::vector<std::string>{"a-quick.xml", "b-slow.xml", "c-slow.xml"}[i]),
                      std::string::npos)
                << entries[i];
        for (const std::string& entry : {entries[1], entries[2]})
            EXPECT_NE(entry.find("The time-out of 2000 ms was reached."), std::string::npos) << entry;
        fs::remove(log);
    }

    SCOPED_TRACE("SIGTERM");
    const fs::path settings = settingsWith("");
    const std::string tool = Tool().string();
    const std::string settingsName = settings.filename().string();
    std::vector<std::string> env = {"QUORVIN_WORKERS=2"};
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("QUORVIN_WORKERS=", 0) != 0)
            env.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : env)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {"taskset", "-c", cpu, tool, settingsName};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, (folder.root() / "settings").c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "taskset", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    // The first file's entry is saved once it is checked; the workers are in the rule then.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    int status = 0;
    bool ended = false;
    while (!(fs::exists(log) && ReadFileBytes(log).find("a-quick.xml") != std::string::npos) &&
           std::chrono::steady_clock::now() < bound && !(ended = ::waitpid(pid, &status, WNOHANG) == pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ended) << "the tool ended before the signal, status " << status;
    ASSERT_TRUE(ended || ::kill(pid, SIGTERM) == 0);
    while (!ended && std::chrono::steady_clock::now() < bound + std::chrono::minutes(1) &&
           !(ended = ::waitpid(pid, &status, WNOHANG) == pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the tool outlived SIGTERM";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    const std::string text = ReadFileBytes(log);
    EXPECT_NE(text.find("a-quick.xml"), std::string::npos) << text;
}

// A value whose pattern backtracks without end (on the library's matcher, which a count above
// 1000 keeps): the unit ends, and the file's entry says why
// (the matching given up at its bound, or the batch's time-out).
TEST(BatchMode, PatternThatBacktracksEndsWithItsReason) {
    BatchFolder folder;
    WriteFileBytes(
        folder.root() / "data/pattern/backtracks.xsd",
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'><xs:simpleType>"
        "<xs:restriction base='xs:string'><xs:pattern value='(a+)+b|x{1001}'/></xs:restriction>"
        "</xs:simpleType></xs:element></xs:schema>");
    WriteFileBytes(folder.root() / "data/pattern/backtracks.xml",
                   "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                   "xsi:noNamespaceSchemaLocation='backtracks.xsd'>" +
                       std::string(40, 'a') + "c</r>");
    const struct {
        const char* timeout;
        const char* reason;
    } kCases[] = {
        {"600000", "Not checked: Matching a value against the pattern \"(a+)+b|x{1001}\" took more than"},
        // A millisecond is over long before the matcher reaches its bound.
        {"1", "time-out"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("timeout ") + c.timeout);
        const fs::path settings = folder.WriteSettings(
            R"(<log_document path="../logs/out.xml"/><options log_valid="true" timeout=")" +
            std::string(c.timeout) + R"("/>)" +
            Unit(R"(type="validation" validator="XercesC-SAX")", "pattern", "xml"));
        const ProgramRun run = folder.Run(settings);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string log = ReadFileBytes(folder.root() / "logs/out.xml");
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_EQ(log.find("<file/>"), std::string::npos) << log;
    }
}

// A Schematron unit keeps its validation stylesheet between runs, as every other Schematron
// check does: the next run finds the same records without making it again. The schema is the
// source tree's, not the copy: a file written just now is not kept (its change might not show).
TEST(BatchMode, SchematronUnitKeepsItsValidationStylesheet) {
    BatchFolder folder;
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options log_valid="true" omit_time="true"/>)" +
        Unit(R"(type="validation" validator="Schematron")", "sch", "xml",
             R"(<schematron_settings schema=")" + DataPath("batchmode/sch/order.sch").string() + R"("/>)"));
    const fs::path kept = folder.root() / "kept";
    const std::vector<std::string> env = {"QV_SCHEMATRON_CACHE=" + kept.string()};
    const ProgramRun first = folder.Run(settings, Tool(), env);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string log = folder.Masked(folder.root() / "logs/out.xml");
    EXPECT_NE(log.find("<description>Rush order o2.</description>"), std::string::npos) << log;
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(kept))
        entries += entry.path().extension() == ".entry";
    EXPECT_EQ(entries, 1u);
    const ProgramRun second = folder.Run(settings, Tool(), env);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(folder.Masked(folder.root() / "logs/out.xml"), log);
}

// A class path that earlier versions stored for an outside JSON Schema validator is read and
// ignored: it is not on the tool's VM's class path, so broken copies of the program's own classes
// there, which the VM would find before the program's jar, change nothing, and a Schematron unit
// logs what it logs without the setting.
TEST(BatchMode, AStoredJSONSchemaValidatorClassPathNeverReachesTheVm) {
    BatchFolder folder;
    const fs::path old = folder.root() / "validator";
    fs::create_directories(old);
    for (const char* name :
         {"QuorvinCheckpoint", "QuorvinCheckpoints", "QuorvinCompilation", "QuorvinErrorListener",
          "QuorvinFactory", "QuorvinGuard", "QuorvinGuardedReader", "QuorvinMessageEmitter",
          "QuorvinModuleRecorder", "QuorvinOutputs", "QuorvinRegularFiles", "QuorvinWarmUp", "QuorvinXPath"})
        WriteFileBytes(old / (std::string(name) + ".class"), "not a class");
    const fs::path config = folder.root() / "config";
    {
        qv::RegistryStore store((config / "Ostrelin/HKEY_CURRENT_USER.reg").string());
        ASSERT_TRUE(store.CreateKey(u"Software\\Ostrelin"));
        ASSERT_TRUE(store.SetValue(u"Software\\Ostrelin", u"JSONSchemaValidatorClassPath",
                                   qv::RegistryValue::FromString(qv::U16(old.string()))));
    }
    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options log_valid="true" omit_time="true"/>)" +
        Unit(R"(type="validation" validator="Schematron")", "sch", "xml",
             R"(<schematron_settings schema="@DATA@/sch/order.sch"/>)"));
    const ProgramRun plain = folder.Run(settings);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::string log = folder.Masked(folder.root() / "logs/out.xml");
    ASSERT_NE(log.find("<description>Rush order o2.</description>"), std::string::npos) << log;
    fs::remove(folder.root() / "logs/out.xml");
    const ProgramRun stored = folder.Run(settings, Tool(), {"XDG_CONFIG_HOME=" + config.string()});
    EXPECT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_EQ(stored.err, plain.err);
    EXPECT_EQ(folder.Masked(folder.root() / "logs/out.xml"), log);
}

// A Java VM that refuses to start (an option it rejects, from the environment) is named with its
// own words wherever Java work was asked for, and a batch whose Schematron unit could not run
// fails; Java is found and the class path is right, so nothing may blame them.
TEST(BatchMode, AJavaVmThatCannotStartSaysWhy) {
    const std::string cause = "Unrecognized option: -Xbogus";
    const std::vector<std::string> env = {"_JAVA_OPTIONS=-Xbogus", "QV_SCHEMATRON_CACHE=0"};
    BatchFolder folder;
    const fs::path schema = folder.root() / "data/sch/order.sch";
    const fs::path document = folder.root() / "data/sch/order-valid.xml";
    // The checker on its own, compiling per file and once for all of them.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-s", schema.string(), document.string()},
          std::vector<std::string>{"--reuse", "-s", schema.string(), document.string()}}) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> argv = {(BuildDir() / "bin/qv-schematron").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProgramRun run = RunProgram(argv, {.env = env});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.out.find("FAIL: "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(cause), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("No Java environment"), std::string::npos) << run.out;
    }
    // A batch's Schematron unit: each file's entry names the cause, and so does the failed run.
    const fs::path settings =
        folder.WriteSettings(R"(<log_document path="../logs/out.xml"/><options omit_time="true"/>)" +
                             Unit(R"(type="validation" validator="Schematron")", "sch", "xml",
                                  R"(<schematron_settings schema="@DATA@/sch/order.sch"/>)"));
    for (const char* workers : {"1", "2"}) {
        SCOPED_TRACE(std::string("QUORVIN_WORKERS=") + workers);
        std::vector<std::string> batchEnv = env;
        batchEnv.push_back(std::string("QUORVIN_WORKERS=") + workers);
        const ProgramRun run = folder.Run(settings, Tool(), batchEnv);
        EXPECT_EQ(run.exitCode, 8);
        // After the VM's own notice of the option it picked up.
        EXPECT_NE(
            run.err.find("Error: The batch run returned a general error:\nThe Java virtual machine could not "
                         "be created: JNI_CreateJavaVM returned -1 (error): " +
                         cause + "\n"),
            std::string::npos)
            << run.err;
        const std::string log = ReadFileBytes(folder.root() / "logs/out.xml");
        std::size_t named = 0;
        for (std::size_t at = 0; (at = log.find(cause, at)) != std::string::npos; ++at)
            ++named;
        EXPECT_EQ(named, 2u) << log; // both files of the folder
        EXPECT_EQ(log.find("No Java environment"), std::string::npos) << log;
    }
    // Java starts ahead for a Schematron unit, but a unit that finds no file never asked for it:
    // the run ends well, as one that never starts Java.
    const fs::path none =
        folder.WriteSettings(R"(<log_document path="../logs/none.xml"/><options omit_time="true"/>)" +
                             Unit(R"(type="validation" validator="Schematron")", "sch", "nomatch",
                                  R"(<schematron_settings schema="@DATA@/sch/order.sch"/>)"));
    const ProgramRun quiet = folder.Run(none, Tool(), env);
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find(cause), std::string::npos) << quiet.err;
}

// The batch's engine (Java started on first use) hands out workers attached to the VM: without
// them a Schematron unit's files are checked one after the other.
TEST(BatchMode, TheBatchsSaxonEngineHandsOutWorkers) {
    std::string why;
    const qv::test::JavaState state = qv::test::EnsureJava(why);
    if (state == qv::test::JavaState::NotFound)
        GTEST_SKIP() << why;
    ASSERT_EQ(state, qv::test::JavaState::Running) << why;
    LDeferredSaxonEngine engine(u"", u"");
    EXPECT_NE(engine.NewWorker(), nullptr);
}

// A run clears away the spare files that killed runs left beside its log, and nothing else.
TEST(BatchMode, ARunRemovesTheSparesOfKilledRuns) {
    BatchFolder folder;
    const fs::path settings = folder.WriteSettings("<log_document path=\"../logs/out.xml\"/>" +
                                                   Unit(R"(type="well_formed_check")", "xml", "xml"));
    WriteFileBytes(folder.root() / "logs/.out.xml.qv-Ab12Cd", "<?xml version=\"1.0\"?>\n<log>\n");
    WriteFileBytes(folder.root() / "logs/.out.xml.qv-mine00", "the user's own");
    const ProgramRun run = folder.Run(settings);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FolderEntries(folder.root() / "logs"),
              (std::vector<std::string>{".out.xml.qv-mine00", "out.xml"}));
}

// The certificate list and store of a user who imported rsa.p12 with a password file, "Batch
// Signer", under the folder's home: the environment that finds them.
std::vector<std::string> ImportBatchSigner(const BatchFolder& folder) {
    const fs::path home = folder.root() / "home";
    const std::vector<std::string> env = {"HOME=" + home.string(),
                                          "XDG_CONFIG_HOME=" + (home / "config").string(),
                                          "XDG_DATA_HOME=" + (home / "data").string()};
    const fs::path passwordFile = WritePasswordFile(folder.root() / "p12pass", "rsa-secret");
    ProgramOptions options;
    options.env = env;
    const ProgramRun imported =
        RunProgram({(BuildDir() / "bin/qv-cert").string(), "add", "--password-file", passwordFile.string(),
                    "Batch Signer", KeyFile("rsa.p12").string()},
                   options);
    EXPECT_EQ(imported.exitCode, 0) << imported.out << imported.err;
    return env;
}

// Signing and verifying run in the program that signs; the console tool hands the batch over
// before it prints anything. Signed files are checked by xmlsec1.
TEST(BatchMode, SigningUnitsAreHandedToTheSigningProgram) {
    BatchFolder folder;
    const fs::path keys = KeyDir();
    ASSERT_FALSE(keys.empty());
    ProgramOptions options;
    options.env = ImportBatchSigner(folder);
    ASSERT_FALSE(testing::Test::HasFailure());

    const fs::path settings = folder.WriteSettings(
        R"(<log_document path="../logs/out.xml"/><options omit_time="true"/>)" +
        Unit(
            R"(type="dsigsign" output_folder="@DATA@/signed" overwrite="true")", "xml", "xml",
            R"(<parameters add_keyinfo="true" add_x509data="true" certificate_name="batch signer" output_postfix="_signed" signature_type="enveloped"/>)") +
        Unit(R"(type="dsigverify")", "signed", "xml", R"(<parameters certificate_name="batch signer"/>)"));
    options.cwd = folder.root() / "settings";
    const ProgramRun run = RunProgram({Tool().string(), "settings.xml"}, options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kBanner + kClosing);
    EXPECT_EQ(run.err, "");
    ExpectGolden(folder.Masked(folder.root() / "logs/out.xml"), "signing.xml");
    for (const char* name : {"note_signed.xml", "note-bad_signed.xml"})
        EXPECT_TRUE(Xmlsec1Verifies({"--trusted-pem", (keys / "ca.pem").string()},
                                    folder.root() / "data/signed" / name))
            << name;

    // Without the signing program beside it, the units say so and the others run.
    const fs::path lone = folder.root() / "bin/quorvin";
    fs::create_directories(lone.parent_path());
    fs::copy_file(Tool(), lone);
    const ProgramRun alone = folder.Run(settings, lone);
    EXPECT_EQ(alone.exitCode, 0);
    const std::string log = ReadFileBytes(folder.root() / "logs/out.xml");
    EXPECT_NE(log.find("<error>Signing and verifying need the program " +
                       (folder.root() / "bin/quorvin-batch").string() + ", which is not installed.</error>"),
              std::string::npos)
        << log;
}

// Two signings of one run that would write one file: the later one is refused, naming the input
// the file was signed from, and what the first wrote stays.
TEST(BatchMode, SigningsOfOneRunNeverReplaceEachOther) {
    BatchFolder folder;
    ASSERT_FALSE(KeyDir().empty());
    ProgramOptions options;
    options.env = ImportBatchSigner(folder);
    ASSERT_FALSE(testing::Test::HasFailure());
    const fs::path root = folder.root();
    fs::create_directories(root / "data/first");
    fs::create_directories(root / "data/second");
    WriteFileBytes(root / "data/first/n.xml", "<first/>");
    WriteFileBytes(root / "data/second/n.xml", "<second/>");
    const std::string parameters =
        R"(<parameters certificate_name="batch signer" output_postfix="_signed" signature_type="enveloped"/>)";
    const fs::path settings =
        folder.WriteSettings(R"(<log_document path="../logs/out.xml"/><options omit_time="true"/>)" +
                             Unit(R"(type="dsigsign" output_folder="@DATA@/signed" overwrite="true")",
                                  "first", "xml", parameters) +
                             Unit(R"(type="dsigsign" output_folder="@DATA@/signed" overwrite="true")",
                                  "second", "xml", parameters));
    options.cwd = root / "settings";
    const ProgramRun run = RunProgram({Tool().string(), "settings.xml"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFileBytes(root / "data/signed/n_signed.xml").find("<first>"), std::string::npos);
    const std::string log = folder.Masked(root / "logs/out.xml");
    EXPECT_NE(log.find("<general>Unable to write output file to @ROOT@/data/signed/n_signed.xml\nReason: "
                       "the run wrote it from @ROOT@/data/first/n.xml</general>"),
              std::string::npos)
        << log;
}

// Records what the runner hands to the log.
class RecordingOutput : public LValidatorOutputBase {
public:
    bool AddResult(const LValidateResults& results) override {
        events.push_back("file " + qv::U8(results.m_path.substr(results.m_path.rfind(u'/') + 1)));
        return true;
    }
    bool ReportError(const std::u16string& text) override {
        events.push_back("error " + qv::U8(text));
        return true;
    }
    bool BeginUnit(const LBatchUnit&) override {
        events.push_back("unit");
        return true;
    }
    bool Save(const std::u16string& path) override {
        events.push_back("save " + qv::U8(path));
        return true;
    }
    std::vector<std::string> events;
};

TEST(BatchRun, SavesAfterTheFirstOfEveryTwentyFilesOfAUnit) {
    TempDir dir;
    for (int i = 1; i <= 45; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.xml", i);
        WriteFileBytes(dir / name, "<a/>");
    }
    LBatchSettings settings;
    for (int n = 0; n < 2; ++n) {
        auto unit = std::make_unique<LWellFormedBatchUnit>();
        auto selection = std::make_unique<LBatchFolderSettings>();
        selection->m_folder = qv::U16(dir.path().string());
        unit->SetFolderSettings(std::move(selection));
        unit->AddExtension(u"XML"); // stored in upper case, matched all the same
        settings.AddUnit(std::move(unit));
    }
    RecordingOutput output;
    LNoCertificateTaskEngine engine(nullptr);
    LBatchValidation runner(&engine);
    runner.m_logPath = u"/resolved/out.xml";
    LSchematronSettings schematron;
    LXMLCatalog catalog;
    ASSERT_TRUE(runner.Run(settings, output, schematron, catalog));
    std::vector<std::string> want;
    for (int n = 0; n < 2; ++n) {
        want.push_back("unit");
        for (int i = 1; i <= 45; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d.xml", i);
            want.push_back(std::string("file ") + name);
            if (i == 1 || i == 21 || i == 41)
                want.push_back("save /resolved/out.xml");
        }
    }
    EXPECT_EQ(output.events, want);
}

// A folder that cannot be read leaves an error entry with the reason, where a missing one leaves
// its own: as the unit's folder, and below the folder of a unit that walks subfolders.
TEST(BatchRun, FoldersThatCannotBeReadAreLoggedWithTheReason) {
    TempDir dir;
    WriteFileBytes(dir / "a.xml", "<a/>");
    WriteFileBytes(dir / "locked/b.xml", "<b/>");
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
    LBatchSettings settings;
    for (const fs::path& folder : {dir / "locked", dir / "missing", dir.path()}) {
        auto unit = std::make_unique<LWellFormedBatchUnit>();
        auto selection = std::make_unique<LBatchFolderSettings>();
        selection->m_folder = qv::U16(folder.string());
        selection->m_subfolders = true;
        unit->SetFolderSettings(std::move(selection));
        unit->AddExtension(u"xml");
        settings.AddUnit(std::move(unit));
    }
    const std::string locked = (dir / "locked").string();
    const std::vector<std::string> want{"unit",
                                        "error Unable to start batch at " + locked + ": Permission denied",
                                        "unit",
                                        "error Unable to start batch at " + (dir / "missing").string(),
                                        "unit",
                                        "file a.xml",
                                        "error Unable to read the folder " + locked + ": Permission denied"};
    const int status = RunUnprivileged([&] {
        RecordingOutput output;
        LNoCertificateTaskEngine engine(nullptr);
        LBatchValidation runner(&engine);
        LSchematronSettings schematron;
        LXMLCatalog catalog;
        return runner.Run(settings, output, schematron, catalog) && output.events == want;
    });
    chmod((dir / "locked").c_str(), 0755);
    EXPECT_EQ(status, 0);
}

} // namespace
