// The console tool's extra validators (canned outputs of the Saxon validator and XSV logs, XSV
// as an outside program with its time-out, the validators that do not exist here) and the task
// engines (stylesheet tasks get the engine, certificates found by title).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "cli/LTaskEngine.h"
#include "cli/validators/ExtraValidators.h"
#include "engine/dsig/LCertificateStore.h"
#include "engine/dsig/LSecretText.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "engine/tasks/LXS3PSchemaDocTask.h"
#include "engine/util/RunLedger.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/engine/dsig/DSIGTestSupport.h"
#include "tests/support/FakeXSLEngine.h"
#include "tests/support/FifoGate.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

using namespace qv::test;
using qv::U16;
using qv::U8;

namespace {

namespace fs = std::filesystem;

// One expected record: its position and text; ExpectRecords also requires every record to be an
// error.
struct RecordWant {
    std::uint32_t line;
    std::uint32_t column;
    std::string description;
};

// The count must match exactly; the ASSERT returns only from this helper, so the calling test goes
// on with its other checks.
void ExpectRecords(const LValidateResults& results, const std::vector<RecordWant>& want) {
    ASSERT_EQ(results.GetCount(), want.size());
    for (std::uint32_t i = 0; i < want.size(); ++i) {
        const LValidateResultRef record = results.GetResult(i);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->m_type, kResultError) << i;
        EXPECT_EQ(record->m_line, want[i].line) << i;
        EXPECT_EQ(record->m_column, want[i].column) << i;
        EXPECT_EQ(U8(record->m_description), want[i].description) << i;
    }
}

TEST(SaxonValidatorOutput, ErrorBlocksBecomeRecords) {
    struct Case {
        std::string name;
        std::string text;
        int exitCode;
        bool done;
        bool valid;
        std::vector<RecordWant> records;
    };
    const std::vector<Case> cases = {
        {"no error block", "Validation of a.xml succeeded\n", 0, true, true, {}},
        {"one block, CR LF",
         "Validation error on line 12 column 5 of a.xml:\r\n  FORG0001: Value is not valid\r\n",
         2,
         true,
         false,
         {{12, 5, "  FORG0001: Value is not valid\r\n"}}},
        {"no column, LF CR, second block without break",
         "Validation error on line 3 of b.xml:\n\rmissing child\nValidation error on line 7 column 1",
         2,
         true,
         false,
         {{3, 0, "missing child\n"}, {7, 1, " line 7 column 1"}}},
        {"column at the very start is not used",
         "Validation error on column 9 line 4\nx",
         1,
         true,
         false,
         {{4, 0, "x"}}},
        {"two breaks of one kind end one break",
         "Validation error on line 1:\n\nrest",
         1,
         true,
         false,
         {{1, 0, "\nrest"}}},
        // Java failed before validating anything: never valid.
        {"failed start without a verdict",
         "Error occurred during initialization of VM\n",
         1,
         false,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LSaxonValidateResults results;
        results.AddResult(std::make_unique<LValidateResult>()); // an earlier record goes
        // Exit code 1 or 2 with error blocks both give a finished, invalid run.
        LSaxonValidator::ParseOutput(U16(c.text), c.exitCode, results);
        EXPECT_EQ(results.m_done, c.done);
        EXPECT_EQ(results.m_valid, c.valid);
        ExpectRecords(results, c.records);
        // A run that never reached validation keeps the whole output, byte for byte, as its
        // general message.
        if (!c.done) {
            EXPECT_EQ(U8(results.m_generalMessage), c.text);
        }
    }
}

// Three ways the runtime reports the missing validator class; each leaves the run not done, with
// the output as an error record followed by a message record saying the validator seems not
// installed.
TEST(SaxonValidatorOutput, MissingClassMeansNotInstalled) {
    const std::vector<std::string> texts = {
        "Exception in thread \"main\" java.lang.NoClassDefFoundError: com/saxonica/Validate\n",
        // Java 17's launcher.
        "Error: Could not find or load main class com.saxonica.Validate\n"
        "Caused by: java.lang.ClassNotFoundException: com.saxonica.Validate\n",
        "java.lang.ClassNotFoundException: com.saxonica.Validate\n",
    };
    for (const std::string& text : texts) {
        LSaxonValidateResults results;
        LSaxonValidator::ParseOutput(U16(text), 1, results);
        EXPECT_FALSE(results.m_done) << text;
        EXPECT_FALSE(results.m_valid);
        // Exactly two records, so a multi-line output stays one error record rather than one per
        // line.
        ASSERT_EQ(results.GetCount(), 2u);
        EXPECT_EQ(U8(results.GetResult(0)->m_description), text);
        EXPECT_EQ(results.GetResult(0)->m_type, kResultError);
        EXPECT_EQ(results.GetResult(1)->m_description, u"It seems Saxon is not installed.");
        EXPECT_EQ(results.GetResult(1)->m_type, kResultMessage);
    }
}

// The real java of this machine: its Saxon has no validator class.
TEST(SaxonValidator, JavaWithoutTheValidatorClassLeavesTheFileNotDone) {
    // Runs the java found on this machine; the fixture references a schema, so the validator is
    // started and its missing class shows in the records.
    LSaxonValidator validator;
    LValidateItem item;
    item.m_path = U16Path(DataPath("validator/xsd/order-valid.xml"));
    item.m_timeout = 120000;
    auto results = validator.Validate(item);
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->m_hasSchemaReference);
    EXPECT_FALSE(results->m_done);
    EXPECT_FALSE(results->m_valid);
    ASSERT_EQ(results->GetCount(), 2u);
    EXPECT_EQ(results->GetResult(1)->m_description, u"It seems Saxon is not installed.");

    // Nothing to check against: not run at all.
    item.m_path = U16Path(DataPath("validator/wf-ok.xml"));
    // The well-formed fixture references nothing to validate against, so nothing is started: no
    // records and no message.
    results = validator.Validate(item);
    EXPECT_FALSE(results->m_done);
    EXPECT_EQ(results->GetCount(), 0u);
    EXPECT_TRUE(results->m_generalMessage.empty());
}

// The VM's crash report goes to the program's state folder, never to the working folder (the
// user's documents when the tool runs there): a java on PATH shows what it was given.
TEST(SaxonValidator, TheVMsCrashReportGoesToTheStateFolder) {
    TempDir dir;
    fs::create_directories(dir / "bin");
    const fs::path program = dir / "bin" / "java";
    // The script named java writes each argument on its own line to java.args beside itself and
    // exits without output.
    WriteFileBytes(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$0.args\"\n");
    fs::permissions(program, fs::perms::owner_all);
    // Putting the script's folder first on PATH makes the validator start it instead of the
    // machine's java.
    const ScopedEnv path("PATH", (dir / "bin").string() + ":" + std::getenv("PATH"));
    // The state folder is moved into the temporary folder, so the expected crash-report path is
    // known.
    const ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    LSaxonValidator validator;
    LValidateItem item;
    item.m_path = U16Path(DataPath("validator/xsd/order-valid.xml"));
    item.m_timeout = 120000;
    ASSERT_TRUE(validator.Validate(item));
    const std::string args = ReadFileBytes(dir / "bin" / "java.args");
    // The argument must name hs_err_pid%p.log under the state folder, where the VM puts its
    // process id in place of %p; the folder must exist after the run.
    EXPECT_NE(
        args.find("-XX:ErrorFile=" + (dir / "state" / "Ostrelin" / "java").string() + "/hs_err_pid%p.log\n"),
        std::string::npos)
        << args;
    EXPECT_TRUE(fs::is_directory(dir / "state" / "Ostrelin" / "java"));
}

void WriteLog(const fs::path& path, const std::string& body) {
    WriteFileBytes(path, body);
}

// instanceAssessed must be exactly true: True leaves the run neither done nor valid. done also
// needs schemaErrors present and 0, while valid needs only an assessed instance with no instance
// errors, so it holds even when schemaErrors is absent or non-zero.
TEST(XSVLog, AttributesAndInvalidElements) {
    struct Case {
        std::string name;
        std::string log;
        bool done;
        bool valid;
        std::vector<RecordWant> records;
    };
    // Record text loses the surrounding blank lines and spaces, and text from the escaped < on is
    // dropped, so missing &lt;b&gt; gives missing with its trailing space. A log cut off mid-tag
    // keeps the records read before the cut and still counts as done.
    const std::vector<Case> cases = {
        {"valid", R"(<xsv instanceAssessed="true" instanceErrors="0" schemaErrors="0"/>)", true, true, {}},
        {"two errors",
         "<xsv xmlns='http://www.w3.org/2000/05/xsv' instanceAssessed='true' instanceErrors='2' "
         "schemaErrors='0'>"
         "<invalid line='4' char='7'>\n\n   value 'x' not allowed\n\n</invalid>"
         "<invalid line='9' char='1' code='cvc'>  missing &lt;b&gt;</invalid></xsv>",
         true,
         false,
         {{4, 7, "value 'x' not allowed"}, {9, 1, "missing "}}},
        {"no schemaErrors", R"(<xsv instanceAssessed="true" instanceErrors="0"/>)", false, true, {}},
        {"schema errors",
         R"(<xsv instanceAssessed="true" instanceErrors="0" schemaErrors="1"/>)",
         false,
         true,
         {}},
        {"not assessed",
         R"(<xsv instanceAssessed="True" instanceErrors="0" schemaErrors="0"/>)",
         false,
         false,
         {}},
        {"cut off after a record",
         "<xsv instanceAssessed='true' instanceErrors='1' schemaErrors='0'><invalid line='2' "
         "char='3'>bad</invalid><inv",
         true,
         false,
         {{2, 3, "bad"}}},
        {"not XML", "xsv: cannot read schema\n", false, false, {}},
    };
    // One folder for all cases: each case overwrites the same log.
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLog(dir / "log.xml", c.log);
        LXSVValidateResults results;
        LXSVValidator::ParseLog(U16Path(dir / "log.xml"), results);
        EXPECT_EQ(results.m_done, c.done);
        EXPECT_EQ(results.m_valid, c.valid);
        ExpectRecords(results, c.records);
    }
    LXSVValidateResults none;
    // A log that does not exist leaves the run not done.
    LXSVValidator::ParseLog(U16Path(dir / "missing.xml"), none);
    EXPECT_FALSE(none.m_done);
}

// XSV is not packaged here; a script in its folder stands for it, keeping its arguments.
class XSVProgramTest : public ::testing::Test {
protected:
    // Folders with spaces in their names check the quoting of the program path and the escaping of
    // the file URL; both schema files are copied beside the instance.
    void SetUp() override {
        fs::create_directories(m_dir / "x s v");
        fs::create_directories(m_dir / "work");
        fs::create_directories(m_dir / "in put");
        fs::copy_file(DataPath("validator/xsd/order.xsd"), m_dir / "in put/order.xsd");
        fs::copy_file(DataPath("validator/xsd/order-types.xsd"), m_dir / "in put/order-types.xsd");
        fs::copy_file(DataPath("validator/xsd/order-valid.xml"), m_dir / "in put/my order.xml");
        // Points the validator at the script's folder and at the folder that receives its logs.
        m_validator.m_xsvFolder = U16Path(m_dir / "x s v");
        m_validator.m_workFolder = U16Path(m_dir / "work");
    }
    // Replaces the script for each run; owner_all makes it executable.
    void WriteProgram(const std::string& body) {
        const fs::path program = m_dir / "x s v/xsv";
        WriteFileBytes(program, "#!/bin/sh\n" + body);
        fs::permissions(program, fs::perms::owner_all);
    }
    std::unique_ptr<LValidateResults> Validate(int timeout = 120000) {
        LValidateItem item;
        item.m_path = U16Path(m_dir / "in put/my order.xml");
        item.m_timeout = timeout;
        return m_validator.Validate(item);
    }

    TempDir m_dir;
    LXSVValidator m_validator;
};

TEST_F(XSVProgramTest, ArgumentsAndTheLogItWrites) {
    // The script saves its arguments and writes a one-error log to its second argument, the path
    // that follows -o.
    WriteProgram("printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                 "echo '<xsv instanceAssessed=\"true\" instanceErrors=\"1\" schemaErrors=\"0\">"
                 "<invalid line=\"3\" char=\"2\">no</invalid></xsv>' > \"$2\"\n");
    auto results = Validate();
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->m_done);
    EXPECT_FALSE(results->m_valid);
    ASSERT_EQ(results->GetCount(), 1u);
    EXPECT_EQ(results->GetResult(0)->m_line, 3u);
    // The log is named after the instance's stem, my order_xsvlog.xml, in the work folder, and the
    // instance goes in as a file URL with each space as %20.
    const std::string logPath = (m_dir / "work/my order_xsvlog.xml").string();
    const std::string url = "file://" + (m_dir / "in%20put/my%20order.xml").string();
    EXPECT_EQ(ReadFileBytes(m_dir / "x s v/args"), "-o\n" + logPath + "\n" + url + "\n");
    EXPECT_TRUE(fs::exists(logPath)); // kept

    // A log of an earlier run must not answer for this one.
    WriteProgram("exit 0\n");
    results = Validate();
    EXPECT_FALSE(results->m_done);
    EXPECT_FALSE(results->m_valid);
    // The earlier log is gone after the second run, which wrote none, so the result cannot come
    // from it.
    EXPECT_FALSE(fs::exists(logPath));
}

TEST_F(XSVProgramTest, MissingProgramIsTheFilesMessage) {
    // No script was written, so starting it fails; the general message begins with the quoted
    // program path and its first argument.
    auto results = Validate();
    ASSERT_TRUE(results);
    EXPECT_FALSE(results->m_done);
    // rfind with start 0 can only match at the front, so this checks a prefix.
    EXPECT_EQ(U8(results->m_generalMessage)
                  .rfind("Unable to execute: \"" + (m_dir / "x s v/xsv").string() + "\" -o", 0),
              0u)
        << U8(results->m_generalMessage);
}

TEST_F(XSVProgramTest, TimeOutKillsTheProgramWithItsChildren) {
    // The child waits at a gate that stays shut: only the kill of the group ends it.
    WriteProgram("cat \"$(dirname \"$0\")/gate\" &\nwait\n");
    // cat never finishes reading the gate, so the script's wait never returns by itself.
    qv::test::FifoGate gate(m_dir / "x s v/gate");
    const auto start = std::chrono::steady_clock::now();
    // A 3000 time-out must end the run well within kHangBound, with the run not done and the
    // time-out message as the general message.
    auto results = Validate(3000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, qv::test::kHangBound);
    ASSERT_TRUE(results);
    EXPECT_FALSE(results->m_done);
    EXPECT_EQ(results->m_generalMessage, u"A timeout occurred.");
    // Killed with its group: nothing started from the program's folder still lives.
    EXPECT_TRUE(qv::test::PollUntil([&] {
        return qv::test::CountLivingProcessesWith((m_dir / "x s v").string()) == 0;
    })) << "the program or its child outlived the time-out";
}

// The first validator reports itself unavailable only for files with a schema or DTD reference;
// the second also for a schema file that references none, and adds one empty record. Neither ever
// finishes or passes, and both keep the item's path.
TEST(AbsentValidators, SayWhyAndNeverPass) {
    struct Case {
        std::string file;
        bool msxmlMessage;  // "MSXML is not available!"
        bool altovaMessage; // "AltovaXML is not available!", with one empty record
    };
    const std::vector<Case> cases = {
        {"validator/xsd/order-valid.xml", true, true},
        {"validator/dtd/valid.xml", true, true},
        {"validator/xsd/plain.xsd", false, true}, // a schema without a reference
        {"validator/wf-ok.xml", false, false},
    };
    LMSXMLValidator msxml;
    LAltovaXMLValidator altova;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LValidateItem item;
        item.m_path = U16Path(DataPath(c.file));
        auto m = msxml.Validate(item);
        auto a = altova.Validate(item);
        for (const auto* results : {m.get(), a.get()}) {
            ASSERT_TRUE(results);
            EXPECT_FALSE(results->m_done);
            EXPECT_FALSE(results->m_valid);
            EXPECT_EQ(results->m_path, item.m_path);
        }
        EXPECT_EQ(m->m_generalMessage, c.msxmlMessage ? u"MSXML is not available!" : u"");
        EXPECT_EQ(m->GetCount(), 0u);
        EXPECT_EQ(a->m_generalMessage, c.altovaMessage ? u"AltovaXML is not available!" : u"");
        ASSERT_EQ(a->GetCount(), c.altovaMessage ? 1u : 0u);
        if (c.altovaMessage) {
            // That record is of undefined type, is held as a copy, and survives Clone(-1).
            EXPECT_EQ(a->GetResult(0)->m_type, kResultUndefined);
            EXPECT_TRUE(a->GetResult(0).IsCopy());
            EXPECT_EQ(a->Clone(-1)->GetCount(), 1u);
        }
    }
    LCSEHTMLValidator cse;
    // Init with null arguments fails, and Validate returns no result object.
    EXPECT_FALSE(cse.Init(nullptr, nullptr, false));
    LValidateItem item;
    item.m_path = U16Path(DataPath("validator/wf-ok.xml"));
    EXPECT_FALSE(cse.Validate(item));
}

TEST(TaskEngine, OnlyStylesheetTasksGetTheEngine) {
    // Registration must come first so CreateTaskElement can build the task types by their kind.
    RegisterEngineTaskElements();
    FakeXSLEngine engine;
    LConsoleTaskEngine tasks(&engine);
    // A null task is refused.
    EXPECT_FALSE(tasks.RunTask(nullptr));

    TempDir dir;
    WriteFileBytes(dir / "in.xml", "<a/>");
    auto transform = CreateTaskElement(kTaskTransformXSL);
    ASSERT_TRUE(transform);
    auto* xsl = static_cast<LTaskElementXSLTransformation*>(transform.get());
    xsl->m_input = U16Path(dir / "in.xml");
    xsl->m_stylesheet = U16Path(dir / "t.xsl");
    xsl->m_output = U16Path(dir / "out.xml");
    LRunLedger run;
    // The task gets a ledger to record into; RunTask then hands it the engine, and the fake engine
    // logs exactly one call.
    xsl->m_ledger = &run;
    EXPECT_TRUE(tasks.RunTask(transform.get()));
    EXPECT_EQ(xsl->m_engine, &engine);
    ASSERT_EQ(engine.calls.size(), 1u);

    // A documentation task runs with what it holds: no engine, so it fails without calling one.
    auto doc = CreateTaskElement(kTaskXS3PSchemaDoc);
    ASSERT_TRUE(doc);
    auto* xs3p = static_cast<LXS3PSchemaDocTask*>(doc.get());
    xs3p->m_stylesheet = U16Path(dir / "t.xsl");
    xs3p->m_schema = U16Path(DataPath("validator/xsd/order.xsd"));
    xs3p->m_output = U16Path(dir / "doc.html");
    // The documentation task fails and the call count stays at one, so the engine was never passed
    // to it.
    EXPECT_FALSE(tasks.RunTask(doc.get()));
    EXPECT_EQ(engine.calls.size(), 1u);
}

class CertificateLookupTest : public ::testing::Test {
protected:
    // Each test starts with no saved certificate list and no user certificate stores; removal
    // errors such as a file that does not exist are ignored through ec.
    void SetUp() override {
        ASSERT_FALSE(KeyDir().empty()) << "QV_DSIG_KEYS is not set";
        std::error_code ec;
        fs::remove(qv::RegistryStore::CurrentUser().FilePath(), ec);
        fs::remove_all(U8(UserCertificateStoresFolder()), ec);
    }
};

TEST_F(CertificateLookupTest, FirstEntryOfTheTitleWithoutRegardToCase) {
    // An engine with no saved list has no certificates and finds no title.
    LConsoleTaskEngine none(nullptr);
    EXPECT_TRUE(none.GetCertificates().m_list.empty());
    EXPECT_FALSE(none.FindCertificate(u"My Cert"));

    auto store = OpenCertificateStore(u"MY");
    ASSERT_TRUE(store);
    LCertificateHandle imported;
    std::u16string message;
    LSecretText secret("rsa-secret");
    // Imports the RSA key pair from its PKCS#12 file into the current user's MY store, unlocked by
    // its password.
    ASSERT_TRUE(store->Import(U16Path(KeyFile("rsa.p12")), &secret, imported, message)) << U8(message);

    LCertificateID good;
    good.m_Title = u"MY CERT";
    good.m_Store = u"[Current user]\\MY";
    // The saved entry points at the imported certificate through its key id; its title differs in
    // case from the one looked up.
    good.SetKeyId(*imported);
    LCertificateID unknown = good;
    // Flipping the first byte gives an id that matches no certificate in the store.
    unknown.m_ID[0] ^= 0xff;
    LCertificatesCollection list;
    list.m_list = {good};
    ASSERT_TRUE(SaveCertificateList(list));
    // A new engine is created after each save and finds the entry whatever the case of the title,
    // but only by the whole title: My Cer finds nothing.
    LConsoleTaskEngine found(nullptr);
    LCertificateHandle certificate = found.FindCertificate(u"My Cert");
    ASSERT_TRUE(certificate);
    EXPECT_EQ(certificate->KeyId(), imported->KeyId());
    EXPECT_FALSE(found.FindCertificate(u"My Cer"));

    // The first of two entries with the title is the one: its certificate is not in the store.
    list.m_list = {unknown, good};
    ASSERT_TRUE(SaveCertificateList(list));
    LConsoleTaskEngine first(nullptr);
    // The unknown entry comes first, so the lookup fails instead of going on to the matching
    // second entry.
    EXPECT_FALSE(first.FindCertificate(u"my cert"));
}

} // namespace
