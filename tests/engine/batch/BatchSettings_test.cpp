// Batch settings files: the exact bytes written from a model, the reader, round trips,
// and signing units passing through a program that does not sign.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "engine/batch/LBatchSettings.h"
#include "engine/dsig/LDSIGSignTask.h"
#include "engine/dsig/LDSIGVerifyTask.h"
#include "engine/dsig/SignatureMethods.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "json/convert/JSONTaskElements.h"
#include "json/convert/LJSON2XMLConvertTask.h"

using qv::test::DataPath;
using qv::test::ReadFileBytes;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

namespace {

// Converts UTF-16 model strings to UTF-8 so they can be streamed into descriptions and gtest
// messages and compared with narrow literals.
std::string U8(std::u16string_view text) {
    return qv::Utf16ToUtf8(text);
}

// Appends each transform as its kind and value; an empty list writes nothing, so two tasks whose
// lists differ in length or order describe differently.
void DescribeTransforms(std::ostream& out, const std::vector<LDSIGTransform>& list) {
    for (const LDSIGTransform& t : list)
        out << " transform(" << t.m_kind << "," << U8(t.m_value) << ")";
}

// Writes a one-line description of a post-run or unit task: "none" for null, otherwise the type
// followed by the fields of whichever known class the task turns out to be. A task of any other
// class shows only its type, so round-trip comparisons through Describe check only the fields
// listed here.
void DescribeTask(std::ostream& out, const LTaskElement* task) {
    if (!task) {
        out << "none";
        return;
    }
    out << "type " << task->GetType();
    if (const auto* xsl = dynamic_cast<const LTaskElementXSLTransformation*>(task))
        out << " input=" << U8(xsl->m_input) << " stylesheet=" << U8(xsl->m_stylesheet)
            << " output=" << U8(xsl->m_output) << " ext=" << U8(xsl->m_outputExtension)
            << " folders=" << xsl->m_createFolders << " inputname=" << xsl->m_takeInputName;
    // Booleans stream as 0 or 1 and the three key-info flags are written back to back, so
    // addKeyInfo false, addX509Data true, addKeyName false reads "keyinfo=010".
    if (const auto* sign = dynamic_cast<const LDSIGSignTask*>(task)) {
        out << " c14n=" << U8(sign->m_canonicalizationMethod) << " method=" << U8(sign->m_signatureMethod)
            << " digest=" << U8(sign->m_digestMethod) << " byIds=" << sign->m_signByIds
            << " enveloping=" << sign->m_signatureType << " cert=" << U8(sign->m_certificateName)
            << " keyinfo=" << sign->m_addKeyInfo << sign->m_addX509Data << sign->m_addKeyName
            << " keyname=" << U8(sign->m_keyName) << " postfix=" << U8(sign->m_outputPostfix);
        DescribeTransforms(out, sign->m_transforms);
        // Each reference carries its own transform list, written inside its parentheses so it
        // cannot be confused with the task-level list written just before.
        for (const LDSIGReference& r : sign->m_references) {
            out << " ref(" << U8(r.m_id) << "," << U8(r.m_attributeName);
            DescribeTransforms(out, r.m_transforms);
            out << ")";
        }
    }
    // A verify task is compared only by its certificate name.
    if (const auto* verify = dynamic_cast<const LDSIGVerifyTask*>(task))
        out << " cert=" << U8(verify->m_certificateName);
}

// Every field of the model, one line per unit.
std::string Describe(const LBatchSettings& s) {
    std::ostringstream out;
    // All options go on the first line in a fixed order, then the post-run task; the unit lines
    // follow, each starting on a new line.
    out << "log=" << U8(s.GetLogPath()) << " save=" << s.GetSaveLogDoc() << " closelog=" << s.GetCloseLogDoc()
        << " closez=" << s.GetCloseZAVEva() << " valid=" << s.GetLogValid() << " timeout=" << s.GetTimeout()
        << " limit=" << s.GetErrorLimit() << " omittime=" << s.GetOmitTime()
        << " xmldate=" << s.GetUseXMLDateFormat() << " omitresults=" << s.GetOmitResults()
        << " xinclude=" << s.GetLogUseXInclude() << " test=" << s.GetRunAsTest()
        << " cache=" << s.GetCacheGrammars() << " notify=" << s.GetNotifyFinish() << "\ntask: ";
    DescribeTask(out, s.GetLogDocumentTask());
    for (const auto& unit : s.GetUnits()) {
        out << "\nunit " << unit->GetType();
        // Folder and project selections are optional; a unit without one shows no field for it
        // rather than empty values.
        if (const auto* f = unit->GetFolderSettings())
            out << " folder=" << U8(f->m_folder) << "," << f->m_subfolders;
        if (const auto* p = unit->GetProjectSettings())
            out << " project=" << U8(p->m_startingPath) << "," << p->m_subfolders;
        out << " ext=[";
        // Every extension is followed by ";", so an empty one stays visible: "XML", "" and "x&y"
        // print as "XML;;x&y;".
        for (const auto& e : unit->GetExtensions())
            out << U8(e) << ";";
        out << "]";
        // The Schematron settings are printed even when hasSch is 0, so settings kept on a unit
        // that does not use them still have to survive a round trip.
        if (const auto* v = dynamic_cast<const LValidationBatchUnit*>(unit.get())) {
            out << " kind=" << v->GetValidatorKind() << " schema=" << U8(v->GetExternalSchema())
                << " hasSch=" << v->HasSchematronSettings();
            const LSchematronSettings& sch = v->GetSchematronSettings();
            out << " sch=" << U8(sch.m_schemaPath) << "," << U8(sch.m_piName) << "," << sch.m_engine;
        }
        // These checks are separate ifs rather than an else chain, so a unit that is an instance
        // of several of these classes gets every matching part.
        if (const auto* o = dynamic_cast<const LOutputBatchUnit*>(unit.get()))
            out << " out=" << U8(o->GetOutputFolder()) << " overwrite=" << o->GetOverwrite();
        if (const auto* d = dynamic_cast<const LDSIGSignBatchUnit*>(unit.get())) {
            out << " task: ";
            DescribeTask(out, d->GetTask());
        }
        if (const auto* d = dynamic_cast<const LDSIGVerifyBatchUnit*>(unit.get())) {
            out << " task: ";
            DescribeTask(out, d->GetTask());
        }
    }
    return out.str();
}

// Builds a unit of the given class, adds a folder selection only when folder is non-null, adds the
// extensions in the order given and hands the unit to the settings. The raw pointer is taken
// before the move because unit may be empty afterwards; it lets the caller keep configuring a unit
// the settings now own.
template <class Unit>
Unit* AddUnit(LBatchSettings& settings, const char16_t* folder, bool subfolders,
              std::initializer_list<const char16_t*> extensions) {
    auto unit = std::make_unique<Unit>();
    Unit* raw = unit.get();
    if (folder) {
        auto selection = std::make_unique<LBatchFolderSettings>();
        selection->m_folder = folder;
        selection->m_subfolders = subfolders;
        unit->SetFolderSettings(std::move(selection));
    }
    for (const char16_t* e : extensions)
        unit->AddExtension(e);
    settings.AddUnit(std::move(unit));
    return raw;
}

// A model holding every unit kind, every option away from its default and a post-run task.
void FillEveryKind(LBatchSettings& s) {
    // Each option is set away from the default the reader gives an empty options element (save and
    // log-valid true, the other flags false, timeout and error limit -1), so a field the writer
    // drops or the reader ignores shows up as a difference.
    s.SetLogPath(u"../logs/run.log.xml");
    s.SetSaveLogDoc(false);
    s.SetCloseLogDoc(true);
    s.SetCloseZAVEva(true);
    s.SetLogValid(false);
    s.SetTimeout(5000);
    s.SetErrorLimit(2);
    s.SetOmitTime(true);
    s.SetUseXMLDateFormat(true);
    s.SetOmitResults(true);
    s.SetLogUseXInclude(true);
    s.SetRunAsTest(true);
    s.SetCacheGrammars(true);
    s.SetNotifyFinish(true);
    // The post-run task leaves its output and create-folders fields as constructed; the round trip
    // still compares them through Describe.
    auto task = std::make_unique<LTaskElementXSLTransformation>();
    task->m_input = u"run.log.xml";
    task->m_stylesheet = u"report.xsl";
    task->m_outputExtension = u"html";
    task->m_takeInputName = true;
    s.SetLogDocumentTask(std::move(task));

    // The first unit holds both a folder and a project selection, and extensions differing only in
    // case, which must both be kept.
    auto* schematron = AddUnit<LValidationBatchUnit>(s, u"/data/rules", true, {u"xml", u"XML"});
    schematron->SetValidatorKind(kValidatorSchematron);
    schematron->SetHasSchematronSettings(true);
    schematron->GetSchematronSettings().m_schemaPath = u"/data/rules/order.sch";
    schematron->GetSchematronSettings().m_piName = u"oxygen";
    schematron->GetSchematronSettings().m_engine = LSchematronSettings::kEngineSaxon;
    auto project = std::make_unique<LBatchZAVEvaProjectSettings>();
    project->m_startingPath = u"/data/project.zvp";
    project->m_subfolders = true;
    schematron->SetProjectSettings(std::move(project));
    auto* sax = AddUnit<LValidationBatchUnit>(s, u"/data/orders", false, {u"xml"});
    sax->SetValidatorKind(kValidatorXercesCSAX);
    // The "&" in the schema path has to be escaped by the writer; the golden bytes and the xmllint
    // check depend on it.
    sax->SetExternalSchema(u"/data/order & co.xsd");
    AddUnit<LWellFormedBatchUnit>(s, u"/data/all", true, {u"xml", u"xsl", u"xsd"});
    AddUnit<LJSONSyntaxBatchUnit>(s, u"/data/json", false, {u"json"});
    auto* json2xml = AddUnit<LJSON2XMLBatchUnit>(s, u"/data/json", true, {u"json"});
    json2xml->SetOutputFolder(u"/data/out");
    json2xml->SetOverwrite(false);
    // The sign unit is the sixth unit, index 5, which the pass-through test relies on; GetTask is
    // cast without a check because SetUp has registered the signing creators, and that test shows
    // the task is null when they are unset.
    auto* sign = AddUnit<LDSIGSignBatchUnit>(s, u"/data/sign", false, {u"xml"});
    sign->SetOutputFolder(u"/data/signed");
    auto* signTask = static_cast<LDSIGSignTask*>(sign->GetTask());
    signTask->m_certificateName = u"Test signer";
    signTask->m_signByIds = 1;
    signTask->m_signatureType = 1;
    signTask->m_addX509Data = true;
    signTask->m_keyName = u"k1";
    signTask->m_outputPostfix = u"_signed";
    signTask->m_signatureMethod = kRsaSha256;
    signTask->m_digestMethod = kDigestSha256;
    // The task-level and reference-level transform lists hold different kinds, so writing one in
    // place of the other changes the output.
    signTask->m_transforms = {{0, u""}};
    signTask->m_references.push_back({u"id", u"part1", u"", {{2, u""}}});
    auto* verify = AddUnit<LDSIGVerifyBatchUnit>(s, u"/data/signed", false, {u"xml"});
    static_cast<LDSIGVerifyTask*>(verify->GetTask())->m_certificateName = u"Test signer";
    // An eighth unit of the plain class, with no selection and no extensions, checks that a unit
    // with nothing but its type still writes and reads back.
    AddUnit<LBatchUnit>(s, nullptr, false, {});
}

// Registers every task creator before each test. TearDown registers the signing creators again
// because the pass-through test sets them to null and the registry outlives a single test.
class BatchSettings : public testing::Test {
protected:
    void SetUp() override {
        RegisterEngineTaskElements();
        RegisterDSIGTaskElements();
        RegisterJSONTaskElements();
    }
    void TearDown() override { RegisterDSIGTaskElements(); }

    // Loads settings from a file holding the text.
    bool Load(LBatchSettings& settings, std::string_view text) {
        // Every call writes the same file in this test's temporary folder, replacing the previous
        // text.
        const auto path = m_dir / "in.xml";
        WriteFileBytes(path, text);
        return settings.LoadFromFile(U16Path(path));
    }

    TempDir m_dir;
};

} // namespace

// Saves a model holding everything, compares the bytes with the golden file and checks them with
// xmllint, then reads them back and requires both the same description and the same bytes from a
// second write. Setting QV_UPDATE_GOLDEN rewrites the golden file from this output first, so the
// byte comparison then passes by construction.
TEST_F(BatchSettings, EveryKindIsWrittenInTheExchangedFormAndReadsBackTheSame) {
    LBatchSettings model;
    FillEveryKind(model);
    const auto path = m_dir / "settings.xml";
    std::u16string error;
    ASSERT_TRUE(model.SaveToFile(U16Path(path), error)) << U8(error);
    const std::string written = ReadFileBytes(path);

    const auto golden = DataPath("batch/settings_every_kind.golden.xml");
    if (std::getenv("QV_UPDATE_GOLDEN"))
        WriteFileBytes(golden, written);
    EXPECT_EQ(written, ReadFileBytes(golden));
    EXPECT_EQ(qv::test::ProgramStatus({"xmllint", "--noout", path.string()}), 0);

    LBatchSettings reread;
    ASSERT_TRUE(reread.LoadFromFile(U16Path(path)));
    EXPECT_EQ(Describe(reread), Describe(model));
    std::string again;
    ASSERT_TRUE(reread.Serialize(again));
    EXPECT_EQ(again, written);
}

TEST_F(BatchSettings, SigningUnitsPassThroughAProgramThatDoesNotSignUnchanged) {
    const std::string golden = ReadFileBytes(DataPath("batch/settings_every_kind.golden.xml"));
    // With no creators for signing and verifying, the units still load; the sign unit has no task
    // object, yet writing it out gives the golden bytes again, so its signing content has to be
    // kept without being understood.
    RegisterTaskElementCreator(kTaskDSIGSign, nullptr);
    RegisterTaskElementCreator(kTaskDSIGVerify, nullptr);
    LBatchSettings settings;
    ASSERT_TRUE(Load(settings, golden));
    const auto& units = settings.GetUnits();
    // Eight units, in the order FillEveryKind adds them.
    ASSERT_EQ(units.size(), 8u);
    EXPECT_EQ(static_cast<LDSIGSignBatchUnit*>(units[5].get())->GetTask(), nullptr);
    std::string written;
    ASSERT_TRUE(settings.Serialize(written));
    EXPECT_EQ(written, golden);
}

// Each case loads its text into fresh settings, requires the load to succeed or fail as given, and
// then runs its check if it has one.
TEST_F(BatchSettings, ReaderAcceptsWhatTheWriterNeverWrites) {
    using Check = std::function<void(const LBatchSettings&)>;
    struct Case {
        const char* name;
        const char* xml;
        bool loads;
        Check check;
    };
    // at() throws on a missing unit instead of reading past the end; validation gives null when
    // the unit is not a validation unit.
    auto unit = [](const LBatchSettings& s, std::size_t i) -> const LBatchUnit& {
        return *s.GetUnits().at(i);
    };
    auto validation = [&](const LBatchSettings& s, std::size_t i) {
        return dynamic_cast<const LValidationBatchUnit*>(&unit(s, i));
    };
    const Case cases[] = {
        {"no options keeps the defaults", "<b><batch_units><log_document path='l.xml'/></batch_units></b>",
         true,
         [](const LBatchSettings& s) {
             // These are the values an empty model has: a loaded file with no options element
             // changes only the log path.
             EXPECT_EQ(U8(s.GetLogPath()), "l.xml");
             EXPECT_TRUE(s.GetSaveLogDoc());
             EXPECT_TRUE(s.GetLogValid());
             EXPECT_FALSE(s.GetCloseLogDoc() || s.GetCloseZAVEva() || s.GetOmitTime() ||
                          s.GetUseXMLDateFormat() || s.GetOmitResults() || s.GetLogUseXInclude() ||
                          s.GetRunAsTest() || s.GetCacheGrammars() || s.GetNotifyFinish());
             EXPECT_EQ(s.GetTimeout(), -1);
             EXPECT_EQ(s.GetErrorLimit(), -1);
             EXPECT_EQ(s.GetLogDocumentTask(), nullptr);
         }},
        {"booleans: TRUE and 1 are true, yes false, missing or empty unchanged",
         "<b><batch_units><options log_valid='yes' omit_time='TRUE' run_as_test='1' save_logdoc=''/>"
         "<batch_unit type='well_formed_check'><folder_settings folder='/a' subfolders='TRUE'/></batch_unit>"
         "<batch_unit type='well_formed_check'><folder_settings folder='/b' subfolders='1'/></batch_unit>"
         "<batch_unit type='well_formed_check'><folder_settings folder='/c' subfolders='yes'/></batch_unit>"
         "<batch_unit type='well_formed_check'><folder_settings folder='/d'/></batch_unit>"
         "</batch_units></b>",
         true,
         [&](const LBatchSettings& s) {
             // "yes" is false, while an empty save_logdoc leaves the default true; for the units,
             // "TRUE" and "1" are true, "yes" is false and a missing attribute is false.
             EXPECT_FALSE(s.GetLogValid());
             EXPECT_TRUE(s.GetOmitTime());
             EXPECT_TRUE(s.GetRunAsTest());
             EXPECT_TRUE(s.GetSaveLogDoc());
             const bool expected[] = {true, true, false, false};
             for (std::size_t i = 0; i < 4; ++i)
                 EXPECT_EQ(unit(s, i).GetFolderSettings()->m_subfolders, expected[i]) << i;
         }},
        {"an error limit stops at the first other character",
         "<b><batch_units><options timeout=' 5000 ' error_limit=' -3abc'/>"
         "</batch_units></b>",
         true,
         [](const LBatchSettings& s) {
             // Spaces around the digits are skipped and reading stops at the first other
             // character, so "-3abc" gives -3.
             EXPECT_EQ(s.GetTimeout(), 5000);
             EXPECT_EQ(s.GetErrorLimit(), -3);
         }},
        {"an error limit without digits is 0, past 32 bits the limit",
         "<b><batch_units><options timeout='+0' error_limit='99999999999'/>"
         "</batch_units></b>",
         true,
         [](const LBatchSettings& s) {
             // "+0" is read as 0, and a value past 32 bits is clamped, so 99999999999 becomes
             // INT32_MAX.
             EXPECT_EQ(s.GetTimeout(), 0);
             EXPECT_EQ(s.GetErrorLimit(), INT32_MAX);
         }},
        {"unit types ignore case; anything else is a plain unit",
         "<b><batch_units><batch_unit type='Validation' validator='xercesc-sax'/><batch_unit "
         "type='transform'/>"
         "<batch_unit/><batch_unit type='JSON2XML' overwrite='no'/><batch_unit type='json2xml'/>"
         "<batch_unit type='validation' validator='Xerces'/><batch_unit type='validation'/>"
         "</batch_units></b>",
         true,
         [&](const LBatchSettings& s) {
             // "Validation" and "JSON2XML" match regardless of case, while "transform" and a
             // missing type both give type 1; overwrite is true unless set otherwise, and an
             // unknown validator name such as "Xerces" gives no validator.
             ASSERT_EQ(s.GetUnits().size(), 7u);
             EXPECT_EQ(unit(s, 0).GetType(), 3);
             EXPECT_EQ(validation(s, 0)->GetValidatorKind(), kValidatorXercesCSAX);
             EXPECT_EQ(unit(s, 1).GetType(), 1);
             EXPECT_EQ(unit(s, 2).GetType(), 1);
             EXPECT_EQ(unit(s, 3).GetType(), 0x11);
             EXPECT_FALSE(static_cast<const LJSON2XMLBatchUnit&>(unit(s, 3)).GetOverwrite());
             EXPECT_TRUE(static_cast<const LJSON2XMLBatchUnit&>(unit(s, 4)).GetOverwrite());
             EXPECT_EQ(validation(s, 5)->GetValidatorKind(), kValidatorNone);
             EXPECT_EQ(validation(s, 6)->GetValidatorKind(), kValidatorNone);
         }},
        {"batch_units nested deep is found",
         "<a><x><y><batch_units><batch_unit type='json_syntax_check'/>"
         "</batch_units></y></x></a>",
         true, [&](const LBatchSettings& s) { EXPECT_EQ(unit(s, 0).GetType(), 9); }},
        {"batch_units as the document element is refused", "<batch_units><batch_unit/></batch_units>", false,
         nullptr},
        {"no batch_units is refused", "<batch_settings/>", false, nullptr},
        {"not XML is refused", "this is not XML", false, nullptr},
        {"several batch_units: later settings win, units accumulate",
         "<b><batch_units><log_document path='first.xml'><task type='transformxsl'><parameters "
         "stylesheet='a.xsl'/></task></log_document><options timeout='1'/><batch_unit "
         "type='json_syntax_check'/>"
         "</batch_units><batch_units><log_document path='second.xml'/><options error_limit='7'/>"
         "<batch_unit type='well_formed_check'/></batch_units></b>",
         true,
         [&](const LBatchSettings& s) {
             // Options read from the first batch_units that the second does not set are kept
             // (timeout 1), and so is the task, because the second log_document has none; the
             // units from both are kept in file order.
             EXPECT_EQ(U8(s.GetLogPath()), "second.xml");
             EXPECT_EQ(s.GetTimeout(), 1);
             EXPECT_EQ(s.GetErrorLimit(), 7);
             ASSERT_NE(s.GetLogDocumentTask(), nullptr);
             EXPECT_EQ(
                 U8(static_cast<const LTaskElementXSLTransformation*>(s.GetLogDocumentTask())->m_stylesheet),
                 "a.xsl");
             ASSERT_EQ(s.GetUnits().size(), 2u);
             EXPECT_EQ(unit(s, 0).GetType(), 9);
             EXPECT_EQ(unit(s, 1).GetType(), 5);
         }},
        {"a task of another type leaves no task",
         "<b><batch_units><log_document path='l'><task "
         "type='TransformXSL'/></log_document></batch_units></b>",
         true, [](const LBatchSettings& s) { EXPECT_EQ(s.GetLogDocumentTask(), nullptr); }},
        {"without file_extensions or folder_settings",
         "<b><batch_units><batch_unit type='well_formed_check'/></batch_units></b>", true,
         [&](const LBatchSettings& s) {
             // A unit without these child elements has no selection at all, not an empty one.
             EXPECT_TRUE(unit(s, 0).GetExtensions().empty());
             EXPECT_EQ(unit(s, 0).GetFolderSettings(), nullptr);
             EXPECT_EQ(unit(s, 0).GetProjectSettings(), nullptr);
         }},
        {"extensions as written, an empty one kept",
         "<b><batch_units><batch_unit type='well_formed_check'><file_extensions><extension>XML</extension>"
         "<extension/><extension>x&amp;y</extension></file_extensions></batch_unit></batch_units></b>",
         true,
         [&](const LBatchSettings& s) {
             // Extensions are kept as written: case unchanged, an empty element kept as an empty
             // string, and entities decoded.
             const auto& e = unit(s, 0).GetExtensions();
             ASSERT_EQ(e.size(), 3u);
             EXPECT_EQ(U8(e[0]), "XML");
             EXPECT_EQ(U8(e[1]), "");
             EXPECT_EQ(U8(e[2]), "x&y");
         }},
        {"Schematron settings are read for any validator",
         "<b><batch_units><batch_unit type='validation' validator='XercesC'><schematron_settings "
         "schema='s.sch' "
         "engine='saxon'/></batch_unit></batch_units></b>",
         true,
         [&](const LBatchSettings& s) {
             // The settings are kept even though the validator is not a Schematron one.
             EXPECT_TRUE(validation(s, 0)->HasSchematronSettings());
             EXPECT_EQ(U8(validation(s, 0)->GetSchematronSettings().m_schemaPath), "s.sch");
         }},
        {"a parse error refuses what was read before it",
         "<b><batch_units><log_document path='l.xml'/><batch_unit type='json_syntax_check'/><batch_unit",
         false, nullptr},
    };
    // ASSERT_EQ ends the whole test at the first case that loads when it should not, or the other
    // way round; the trace names that case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LBatchSettings settings;
        ASSERT_EQ(Load(settings, c.xml), c.loads);
        if (c.check)
            c.check(settings);
    }
}

// A time-out is read by its leading digits, as files written for the tool always were ("5000abc"
// is 5000, one without digits 0); a value that is not a whole number is said with what it was
// read as, since "1e3" read as 1 ms ends every check at once.
TEST_F(BatchSettings, ATimeOutIsReadByItsLeadingDigitsAndSaid) {
    const struct {
        const char* value;
        std::int32_t timeout;
        bool said;
    } cases[] = {
        {"1e3", 1, true},
        {"0x10", 0, true},
        {"5000abc", 5000, true},
        {"abc", 0, true},
        {"2.5", 2, true},
        {"-", 0, true},
        {" ", 0, true},
        {"99999999999", INT32_MAX, true},
        {"-2147483649", INT32_MIN, true},
        {"3000", 3000, false},
        {" -1 ", -1, false},
        {"2147483647", INT32_MAX, false},
    };
    // Each case rewrites the same file. The load succeeds and its reason stays empty even when a
    // warning is given: "1e3" is read as 1 and the warning says "read as 1 ms.", while
    // "-2147483649" is clamped to INT32_MIN. A value with only spaces around an optional sign and
    // digits, such as " -1 ", gives no warning.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto path = m_dir / "timeout.xml";
        WriteFileBytes(path, std::string("<b><batch_units><log_document path='l.xml'/><options timeout='") +
                                 c.value + "'/></batch_units></b>");
        LBatchSettings settings;
        std::u16string reason;
        ASSERT_TRUE(settings.LoadFromFile(U16Path(path), &reason)) << U8(reason);
        EXPECT_EQ(settings.GetTimeout(), c.timeout);
        EXPECT_EQ(reason, u"");
        if (c.said) {
            ASSERT_EQ(settings.GetReadWarnings().size(), 1u);
            EXPECT_EQ(U8(settings.GetReadWarnings()[0]),
                      std::string("The option timeout=\"") + c.value +
                          "\" is not a whole number of milliseconds: it is read as " +
                          std::to_string(c.timeout) + " ms.");
        } else {
            EXPECT_TRUE(settings.GetReadWarnings().empty());
        }
    }
}

// A settings file cut short, or otherwise not well-formed, is refused whole with the parser's
// first fatal error: the units read before it would run without those after.
TEST_F(BatchSettings, AFileCutShortIsRefusedWithTheParseError) {
    const std::string whole =
        "<b><batch_units><log_document path='l.xml'/><batch_unit type='well_formed_check'>"
        "<folder_settings folder='/data' subfolders='true'/></batch_unit></batch_units></b>";
    // "cut in an attribute" keeps three characters from "/data", so the text ends inside
    // folder='/da; "cut after the units" drops the final "</b>", leaving the document element
    // open.
    const struct {
        const char* name;
        std::string text;
        const char* reason; // in part
    } cases[] = {
        {"cut in a unit", whole.substr(0, whole.find("<folder_settings")), "line 1, column "},
        {"cut in an attribute", whole.substr(0, whole.find("/data") + 3), "line 1, column "},
        {"cut after the units", whole.substr(0, whole.size() - 4), "line 1, column "},
        {"a stray end tag", "<b><batch_units><log_document path='l.xml'/></x></batch_units></b>",
         "line 1, column "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = m_dir / "cut.xml";
        WriteFileBytes(path, c.text);
        LBatchSettings settings;
        std::u16string reason;
        bool holds = false;
        EXPECT_FALSE(settings.LoadFromFile(U16Path(path), &reason, &holds));
        EXPECT_TRUE(holds);
        EXPECT_EQ(U8(reason).rfind(c.reason, 0), 0u) << U8(reason);
        EXPECT_GT(reason.size(), std::string_view(c.reason).size() + 6) << U8(reason);
    }
    WriteFileBytes(m_dir / "whole.xml", whole);
    LBatchSettings settings;
    bool holds = false;
    EXPECT_TRUE(settings.LoadFromFile(U16Path(m_dir / "whole.xml"), nullptr, &holds));
    EXPECT_TRUE(holds);
    WriteFileBytes(m_dir / "plain.xml", "<a><b/></a>");
    EXPECT_FALSE(settings.LoadFromFile(U16Path(m_dir / "plain.xml"), nullptr, &holds));
    EXPECT_FALSE(holds);
}

// A json2xml post-run task comes from the factory with its parameters. The "1" given for overwrite
// is written back as "true", and a second read and write gives the same bytes.
TEST_F(BatchSettings, ConversionTasksComeFromTheFactoryAsPostRunTasks) {
    LBatchSettings settings;
    ASSERT_TRUE(Load(settings,
                     "<b><batch_units><log_document path='l'><task type='json2xml'><parameters "
                     "json_input='in.json' output_path='out.xml' overwrite='1'/></task></log_document>"
                     "</batch_units></b>"));
    const auto* task = dynamic_cast<const LJSON2XMLConvertTask*>(settings.GetLogDocumentTask());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(U8(task->m_input), "in.json");
    EXPECT_EQ(U8(task->m_output), "out.xml");
    EXPECT_TRUE(task->m_overwrite);
    std::string written;
    ASSERT_TRUE(settings.Serialize(written));
    EXPECT_NE(written.find("<parameters json_input=\"in.json\" output_path=\"out.xml\" overwrite=\"true\"/>"),
              std::string::npos);
    LBatchSettings reread;
    ASSERT_TRUE(Load(reread, written));
    std::string again;
    ASSERT_TRUE(reread.Serialize(again));
    EXPECT_EQ(again, written);

    // XML to JSON has no task XML of its own: the factory still gives its task.
    ASSERT_TRUE(Load(settings, "<b><batch_units><log_document path='l'><task type='xml2json'/></log_document>"
                               "</batch_units></b>"));
    ASSERT_NE(settings.GetLogDocumentTask(), nullptr);
    EXPECT_EQ(settings.GetLogDocumentTask()->GetType(), kTaskXML2JSON);
}

// a0 is 10 characters and each later entity is ten copies of the one before, so a9 would expand to
// 10^10 characters. The result of Load is not checked; only the length of what ends up in the log
// path is.
TEST_F(BatchSettings, EntityBombIsRefusedQuickly) {
    std::string bomb = "<?xml version='1.0'?><!DOCTYPE b [<!ENTITY a0 'xxxxxxxxxx'>";
    for (int i = 1; i < 10; ++i)
        bomb += "<!ENTITY a" + std::to_string(i) + " '&a" + std::to_string(i - 1) + ";&a" +
                std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) +
                ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" +
                std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) +
                ";&a" + std::to_string(i - 1) + ";'>";
    bomb += "]><b><batch_units><log_document path='&a9;'/></batch_units></b>";
    LBatchSettings settings;
    Load(settings, bomb);
    // The expansion stopped at the limit: the log path never holds the billions of characters.
    EXPECT_LT(settings.GetLogPath().size(), 1000000u);
}

// Settings files are read with the guards of documents: elements nested past the limit, a
// parse that needs more memory than the budget, and anything but a regular file are refused
// whole with the reason (a FIFO without waiting for a writer); the limit itself is no refusal.
TEST_F(BatchSettings, GuardsOfDocumentsRefuseSettingsFilesWithTheReason) {
    // batch_settings and batch_units are two levels, and levels - 2 nested "a" elements make up
    // the rest, so nested(10000) is exactly 10000 deep and nested(10001) one level more.
    auto nested = [](int levels) {
        std::string text = "<batch_settings><batch_units><log_document path='log.xml'/>";
        for (int i = 2; i < levels; ++i)
            text += "<a>";
        for (int i = 2; i < levels; ++i)
            text += "</a>";
        return text + "</batch_units></batch_settings>";
    };
    // 40,000 copies of a default attribute of 20,000 characters: 1.6 GB from 180 kB.
    std::string memory = "<!DOCTYPE b [<!ATTLIST c x CDATA '" + std::string(20000, 'x') +
                         "'>]><b><batch_units><log_document path='log.xml'/>";
    for (int i = 0; i < 40000; ++i)
        memory += "<c/>";
    memory += "</batch_units></b>";
    struct Case {
        const char* name;
        std::string text; // empty: a FIFO
        bool loads;
        std::string reason; // the end of the reason
    };
    const Case cases[] = {
        {"10000 levels", nested(10000), true, ""},
        {"10001 levels", nested(10001), false, ": Nesting depth exceeds the maximum of 10000 levels"},
        {"more memory than the budget", memory, false, "The settings file needs more than 512 MB of memory."},
        {"a FIFO", "", false, "not a regular file: a FIFO"},
    };
    // The file is removed first because mkfifo fails when the path exists and one case replaces
    // the file with a FIFO. A refused load has to give a reason ending as given, and a successful
    // one an empty reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = m_dir / "guarded.xml";
        std::filesystem::remove(path);
        if (c.text.empty())
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            WriteFileBytes(path, c.text);
        LBatchSettings settings;
        std::u16string reason;
        EXPECT_EQ(settings.LoadFromFile(U16Path(path), &reason), c.loads);
        EXPECT_TRUE(U8(reason).ends_with(c.reason)) << U8(reason);
        EXPECT_EQ(reason.empty(), c.loads);
        if (c.loads) {
            EXPECT_EQ(settings.GetLogPath(), u"log.xml");
        }
    }
}

// Saving into a folder that does not exist fails with the path in the message. A log path holding
// U+0001, which XML 1.0 cannot hold, makes the save fail with the old file untouched and nothing
// else left in the folder. Saving to a folder's own path fails as well.
TEST_F(BatchSettings, AFailedSaveLeavesTheOldFileAndSaysWhere) {
    LBatchSettings settings;
    settings.SetLogPath(u"log.xml");
    std::u16string error;
    const auto missing = m_dir / "no such folder" / "s.xml";
    EXPECT_FALSE(settings.SaveToFile(U16Path(missing), error));
    EXPECT_EQ(U8(error), "Error: Unable to write settings XML file to " + missing.string() + "\n");

    const auto existing = m_dir / "s.xml";
    WriteFileBytes(existing, "old");
    settings.SetLogPath(u"bad\u0001path");
    error.clear();
    EXPECT_FALSE(settings.SaveToFile(U16Path(existing), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFileBytes(existing), "old");
    EXPECT_EQ(qv::test::FolderEntries(m_dir.path()), std::vector<std::string>{"s.xml"});

    EXPECT_FALSE(settings.SaveToFile(U16Path(m_dir.path()), error));
}
