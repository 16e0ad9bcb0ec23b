/*
 * Tests LXercesValidator against a table of data files and in single cases. The corpus runs each
 * case through up to three entries: SAX and DOM over the file, and SAX over the file's text held
 * in memory. It checks the verdict, done flag, record count and schema-file flag against the
 * table, requires every entry's records to equal those of SAX over the file, and asks xmllint for
 * its verdict once per case. The single tests share Fixture, whose validator is initialized with
 * its catalog and, on request, a FakeLoader standing in for the editor; Init must come before any
 * validation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <tuple>

#include <sys/stat.h>

#include "engine/catalog/LXMLCatalog.h"
#include "engine/util/PathUtils.h"
#include "engine/validation/LDocumentLoader.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

namespace fs = std::filesystem;

// Paths of the test data under its validator folder; DataU16 gives the UTF-16 form that the
// validator's items take.
fs::path Data(const std::string& relative) {
    return qv::test::DataPath("validator/" + relative);
}
std::u16string DataU16(const std::string& relative) {
    return qv::test::U16Path(Data(relative));
}

// Documents "open in the editor": path -> current text.
class FakeLoader : public LDocumentLoader {
public:
    // Keys must equal the UTF-16 path the validator asks for, as DataU16 builds it, or the
    // document counts as not open.
    std::map<std::u16string, std::u16string> m_open;
    // Every path asked for, in order, whether open or not, so a test can check that a schema was
    // requested.
    std::vector<std::u16string> m_asked;
    // For an open path, fills text and returns openDocumentsOnly, so it returns true only when the
    // caller asked for open documents only. For any other path it sets errorText to "not open" and
    // returns false. The last argument is ignored.
    bool LoadDocumentText(const std::u16string& path, std::u16string& text, std::u16string& errorText,
                          bool openDocumentsOnly, std::int32_t) override {
        m_asked.push_back(path);
        auto it = m_open.find(path);
        if (it == m_open.end()) {
            errorText = u"not open";
            return false;
        }
        text = it->second;
        return openDocumentsOnly;
    }
};

// Validate runs ValidateXerces and reads m_valid; WellFormed runs CheckWellFormed and reads
// m_wellFormed.
enum class Mode { Validate, WellFormed };
// Which xmllint run checks the verdict: None skips the check, WellFormed only parses, Dtd
// validates against the DTD, Schema validates against oracleSchema, and SchemaCompiles checks that
// the file itself compiles as a schema.
enum class Oracle { None, WellFormed, Dtd, Schema, SchemaCompiles };

struct Case {
    const char* name;
    const char* file;
    Mode mode = Mode::Validate;
    bool expectedVerdict = true; // valid, well-formed, or (schema files) compiled without errors
    Oracle oracle = Oracle::None;
    const char* oracleSchema = nullptr; // for Oracle::Schema
    const char* externalSchema = nullptr;
    bool withCatalog = false;
    // A lower bound on the number of records, not an exact count.
    int minRecords = 0;
    // Compared with m_done; only the case without any reference expects false.
    bool expectDone = true;
};

// Fields left out take the defaults above, so a case such as "DTD valid" expects a finished, valid
// validation with any number of records.
const Case kCases[] = {
    {.name = "well-formed", .file = "wf-ok.xml", .mode = Mode::WellFormed, .oracle = Oracle::WellFormed},
    {.name = "not well-formed",
     .file = "wf-broken.xml",
     .mode = Mode::WellFormed,
     .expectedVerdict = false,
     .oracle = Oracle::WellFormed,
     .minRecords = 1},
    {.name = "several fatal errors",
     .file = "wf-two-errors.xml",
     .mode = Mode::WellFormed,
     .expectedVerdict = false,
     .oracle = Oracle::WellFormed,
     .minRecords = 2},
    // A warning is no well-formedness error; it stays in the records.
    {.name = "warning only",
     .file = "wf-warning.xml",
     .mode = Mode::WellFormed,
     .oracle = Oracle::WellFormed,
     .minRecords = 1},
    {.name = "warning and fatal error",
     .file = "wf-warning-and-fatal.xml",
     .mode = Mode::WellFormed,
     .expectedVerdict = false,
     .oracle = Oracle::WellFormed,
     .minRecords = 2},
    {.name = "DTD valid", .file = "dtd/valid.xml", .oracle = Oracle::Dtd},
    {.name = "DTD invalid",
     .file = "dtd/invalid.xml",
     .expectedVerdict = false,
     .oracle = Oracle::Dtd,
     .minRecords = 2},
    {.name = "internal DTD subset", .file = "dtd/internal-valid.xml", .oracle = Oracle::Dtd},
    // Without any reference and without catalog entries nothing is parsed.
    {.name = "no reference",
     .file = "wf-ok.xml",
     .expectedVerdict = false,
     .minRecords = 1,
     .expectDone = false},
    // A document that cannot be scanned is parsed all the same, so its errors show.
    {.name = "broken without reference",
     .file = "wf-broken.xml",
     .expectedVerdict = false,
     .oracle = Oracle::WellFormed,
     .minRecords = 1},
    {.name = "XSD include and import valid",
     .file = "xsd/order-valid.xml",
     .oracle = Oracle::Schema,
     .oracleSchema = "xsd/order.xsd"},
    {.name = "XSD include and import invalid",
     .file = "xsd/order-invalid.xml",
     .expectedVerdict = false,
     .oracle = Oracle::Schema,
     .oracleSchema = "xsd/order.xsd",
     .minRecords = 2},
    {.name = "external schema valid",
     .file = "xsd/note-plain.xml",
     .oracle = Oracle::Schema,
     .oracleSchema = "xsd/plain.xsd",
     .externalSchema = "xsd/plain.xsd"},
    {.name = "external schema invalid",
     .file = "xsd/note-plain-invalid.xml",
     .expectedVerdict = false,
     .oracle = Oracle::Schema,
     .oracleSchema = "xsd/plain.xsd",
     .externalSchema = "xsd/plain.xsd",
     .minRecords = 1},
    {.name = "catalog namespace valid",
     .file = "catalog/invoice-valid.xml",
     .oracle = Oracle::Schema,
     .oracleSchema = "catalog/invoice.xsd",
     .withCatalog = true,
     .minRecords = 1},
    {.name = "catalog namespace invalid",
     .file = "catalog/invoice-invalid.xml",
     .expectedVerdict = false,
     .oracle = Oracle::Schema,
     .oracleSchema = "catalog/invoice.xsd",
     .withCatalog = true,
     .minRecords = 2},
    // The catalog replaces the location a document names for a catalogued namespace.
    {.name = "catalog replaces a location", .file = "catalog/invoice-hinted.xml", .withCatalog = true},
    {.name = "schema file compiled", .file = "xsd/order.xsd", .oracle = Oracle::SchemaCompiles},
    {.name = "broken schema file",
     .file = "xsd/broken.xsd",
     .expectedVerdict = false,
     .oracle = Oracle::SchemaCompiles,
     .minRecords = 1},
    {.name = "upper-case extension", .file = "xsd/UPPER.XSD", .oracle = Oracle::SchemaCompiles},
    {.name = "DTD file compiled", .file = "dtd/note.dtd"},
    {.name = "broken DTD file", .file = "dtd/broken.dtd", .expectedVerdict = false, .minRecords = 1},
    {.name = "non-ASCII path valid",
     .file = "données/élément.xml",
     .oracle = Oracle::Schema,
     .oracleSchema = "données/schéma.xsd"},
    {.name = "non-ASCII path invalid",
     .file = "données/élément-faux.xml",
     .expectedVerdict = false,
     .oracle = Oracle::Schema,
     .oracleSchema = "données/schéma.xsd",
     .minRecords = 1},
    {.name = "non-ASCII path well-formed",
     .file = "données/élément.xml",
     .mode = Mode::WellFormed,
     .oracle = Oracle::WellFormed},
};

// How the document reaches the validator: the SAX path over the file (what every caller uses),
// the DOM path over the file, and the SAX path over the document's text held in memory (an
// editor buffer). Every entry must give the same verdict and records.
enum class Entry { SAXFile, DOMFile, Text };

using CorpusParam = std::tuple<Case, Entry>;

class ValidatorCorpus : public testing::TestWithParam<CorpusParam> {};

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// "DTD valid" through Entry::Text is named DTD_valid_Text.
std::string CaseName(const testing::TestParamInfo<CorpusParam>& info) {
    std::string name;
    for (const char* p = std::get<0>(info.param).name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    // Indexed by the Entry value, so this list must keep the order of the enum.
    static const char* const kEntryNames[] = {"_SAXFile", "_DOMFile", "_Text"};
    return name + kEntryNames[static_cast<int>(std::get<1>(info.param))];
}

// The results of one case through one entry.
std::unique_ptr<LXercesValidateResults> RunCase(const Case& c, Entry entry) {
    // Every call builds its own catalog and validator, so the entries of one case share no state,
    // and the SAX rerun in the test starts afresh.
    LXMLCatalog catalog;
    if (c.withCatalog)
        catalog.AddUserEntry(u"urn:invoice", DataU16("catalog/invoice.xsd"), false);
    LValidateItem item;
    item.m_path = DataU16(c.file);
    if (c.externalSchema)
        item.m_externalSchema = DataU16(c.externalSchema);
    std::unique_ptr<LStringInputSource> text;
    if (entry == Entry::Text) {
        // The Text entry reads the file's bytes as UTF-8 and hands the validator their UTF-16
        // text. The system id is set to the file's path so that references in the text resolve
        // against the file's folder.
        text = std::make_unique<LStringInputSource>(qv::Utf8ToUtf16(qv::test::ReadFileBytes(Data(c.file))));
        text->SetSystemIdText(item.m_path);
    }
    // The validator gets the text source, which is null for the file entries; text is declared
    // first, so it is destroyed after the validator.
    LXercesValidator validator(text.get());
    // SAX for SAXFile and Text, DOM only for DOMFile.
    validator.SetSAXMode(entry != Entry::DOMFile);
    // The third argument is false here; the grammar pool test passes true.
    EXPECT_TRUE(validator.Init(&catalog, nullptr, false));
    return c.mode == Mode::Validate ? validator.ValidateXerces(item) : validator.CheckWellFormed(item);
}

// One line per record: type, place and text.
std::string RecordLines(const LValidateResults& results) {
    // Each record becomes a new line holding type, line:column and text, so two runs compare equal
    // only when every record matches in kind, place, text and order.
    std::string lines;
    for (std::uint32_t i = 0; i < results.GetCount(); ++i) {
        const LValidateResultRef r = results.GetResult(i);
        lines += "\n  " + std::to_string(r->m_type) + " " + std::to_string(r->m_line) + ":" +
                 std::to_string(r->m_column) + " " + qv::U8(r->GetText());
    }
    return lines;
}

// The DOM path applies neither an external schema nor the catalog's schemas: rows that take
// their schema from there run through the two SAX entries only.
std::vector<CorpusParam> CorpusParams() {
    std::vector<CorpusParam> params;
    for (const Case& c : kCases)
        for (Entry entry : {Entry::SAXFile, Entry::DOMFile, Entry::Text})
            if (entry != Entry::DOMFile || (!c.externalSchema && !c.withCatalog))
                params.emplace_back(c, entry);
    return params;
}

} // namespace

TEST_P(ValidatorCorpus, VerdictAgreesWithXmllint) {
    const auto& [c, entry] = GetParam();
    const auto results = RunCase(c, entry);
    ASSERT_TRUE(results);
    const std::string records = RecordLines(*results);
    SCOPED_TRACE(records + "\n  general: " + qv::U8(results->m_generalMessage));
    // Every entry gives the records of the SAX path over the file.
    if (entry != Entry::SAXFile) {
        // A Text or DOM run is checked against a fresh SAX run over the file, and the record lines
        // must match exactly.
        const auto sax = RunCase(c, Entry::SAXFile);
        ASSERT_TRUE(sax);
        EXPECT_EQ(records, RecordLines(*sax));
    }
    const std::u16string path = DataU16(c.file);
    EXPECT_EQ(results->m_done, c.expectDone);
    // No corpus case gives a general message; outcomes such as a missing reference show up as
    // records instead.
    EXPECT_TRUE(results->m_generalMessage.empty());
    EXPECT_GE(results->GetCount(), static_cast<std::uint32_t>(c.minRecords));
    // Only .xsd and .dtd files, and only in Validate mode, count as schema files.
    const bool isSchema = HasFileExtension(path, u"xsd") || HasFileExtension(path, u"dtd");
    EXPECT_EQ(results->m_isSchemaFile, isSchema && c.mode == Mode::Validate);
    const bool verdict = c.mode == Mode::WellFormed ? results->m_wellFormed : results->m_valid;
    EXPECT_EQ(verdict, c.expectedVerdict);
    // The oracle's answer does not depend on the entry: asked once per case.
    if (entry != Entry::SAXFile)
        return;

    const std::string file = Data(c.file).string();
    std::optional<int> peer;
    switch (c.oracle) {
    case Oracle::None:
        return;
    case Oracle::WellFormed:
        // xmllint exits with 0 when the file passes; --noout drops its copy of the document and
        // --nonet keeps it from fetching anything over the network.
        peer = qv::test::ProgramStatus({"xmllint", "--noout", "--nonet", file});
        break;
    case Oracle::Dtd:
        peer = qv::test::ProgramStatus({"xmllint", "--noout", "--nonet", "--valid", file});
        break;
    case Oracle::Schema:
        peer = qv::test::ProgramStatus(
            {"xmllint", "--noout", "--nonet", "--schema", Data(c.oracleSchema).string(), file});
        break;
    case Oracle::SchemaCompiles: {
        // xmllint ends with 5 when the schema itself does not compile.
        auto rc = qv::test::ProgramStatus(
            {"xmllint", "--noout", "--nonet", "--schema", file, Data("wf-ok.xml").string()});
        ASSERT_TRUE(rc) << "xmllint did not run";
        // The instance wf-ok.xml may fail against the schema, and that exit still counts as
        // compiled; only exit 5 means the schema itself failed.
        EXPECT_EQ(verdict, *rc != 5) << "xmllint exit " << *rc;
        return;
    }
    }
    // For the other oracles, the verdict must be true exactly when xmllint exits with 0.
    ASSERT_TRUE(peer) << "xmllint did not run";
    EXPECT_EQ(verdict, *peer == 0) << "xmllint exit " << *peer;
}

// Names each instance with CaseName, one instance per case and entry that CorpusParams yields.
INSTANTIATE_TEST_SUITE_P(Corpus, ValidatorCorpus, testing::ValuesIn(CorpusParams()), CaseName);

namespace {

// Members are built in declaration order, so catalog and loader exist before the constructor hands
// them to Init, and they outlive the validator, which is destroyed first. The loader is passed
// only when withLoader is set. A test that changes the catalog afterwards calls Init again.
struct Fixture {
    LXMLCatalog catalog;
    FakeLoader loader;
    LXercesValidator validator;
    explicit Fixture(bool sax = true, bool withLoader = false) {
        validator.SetSAXMode(sax);
        EXPECT_TRUE(validator.Init(&catalog, withLoader ? &loader : nullptr, false));
    }
    // limit goes to m_resultLimit, where 0 gives every record: ten-errors.xml yields 10 records at
    // 0 and 3 at limit 3.
    std::unique_ptr<LXercesValidateResults> Validate(const std::string& file, const char* external = nullptr,
                                                     int limit = 0) {
        LValidateItem item;
        item.m_path = DataU16(file);
        item.m_resultLimit = limit;
        if (external)
            item.m_externalSchema = DataU16(external);
        auto results = validator.ValidateXerces(item);
        EXPECT_TRUE(results);
        return results;
    }
};

std::u16string Description(const LXercesValidateResults& r, std::uint32_t i) {
    return r.GetResult(i)->m_description;
}

} // namespace

// Without Init, both Validate and CheckWellFormed return no results.
TEST(LXercesValidator, NeedsInit) {
    LXercesValidator validator;
    LValidateItem item;
    item.m_path = DataU16("wf-ok.xml");
    EXPECT_FALSE(validator.Validate(item));
    EXPECT_FALSE(validator.CheckWellFormed(item));
}

// With no reference and no catalog entry, the single record is a message rather than an error, and
// nothing is checked.
TEST(LXercesValidator, DocumentsWithoutReferenceAndTheCatalog) {
    {
        Fixture f;
        auto r = f.Validate("wf-ok.xml");
        ASSERT_EQ(r->GetCount(), 1u);
        EXPECT_EQ(r->GetResult(0)->m_type, kResultMessage);
        EXPECT_EQ(Description(*r, 0).rfind(
                      u"No schema reference found in XML file and no external schema is set.", 0),
                  0u);
        EXPECT_FALSE(r->m_done);
        EXPECT_FALSE(r->m_valid);
        EXPECT_EQ(r->GetErrorCount(), 0);
    }
    // With urn:invoice catalogued, a document outside that namespace still goes unchecked. The
    // invoice document, however, is checked against the catalog's schema and ends done and valid,
    // with one record saying that catalog schemas were used.
    Fixture f;
    f.catalog.AddUserEntry(u"urn:invoice", DataU16("catalog/invoice.xsd"), false);
    f.validator.Init(&f.catalog, nullptr, false);
    auto none = f.Validate("wf-ok.xml");
    ASSERT_EQ(none->GetCount(), 1u);
    EXPECT_EQ(Description(*none, 0).rfind(u"Unable to validate file.", 0), 0u);
    EXPECT_FALSE(none->m_done);
    auto declared = f.Validate("catalog/invoice-valid.xml");
    ASSERT_EQ(declared->GetCount(), 1u);
    EXPECT_EQ(Description(*declared, 0), u"No schema reference found in XML file. Schema files from the XML "
                                         u"catalog are available for validation.");
    EXPECT_TRUE(declared->m_done);
    EXPECT_TRUE(declared->m_valid);
}

// The external schema has target namespace urn:invoice, while the document asks for a schema of no
// namespace; the refusal comes as a general message with no records.
TEST(LXercesValidator, ExternalTargetNamespaceAgainstNoNamespaceLocationIsRefused) {
    Fixture f;
    auto r = f.Validate("xsd/note-other.xml", "catalog/invoice.xsd");
    EXPECT_EQ(r->m_generalMessage.rfind(u"Unable to validate XML instance file against this schema.", 0), 0u);
    EXPECT_EQ(r->GetCount(), 0u);
    EXPECT_FALSE(r->m_valid);
}

TEST(LXercesValidator, ExternalSchemaDoesNotStickToTheNextValidation) {
    Fixture f;
    EXPECT_TRUE(f.Validate("xsd/note-plain.xml", "xsd/plain.xsd")->m_valid);
    // A relative external schema path is taken from the working folder, not the document's.
    LValidateItem relative;
    relative.m_path = DataU16("xsd/note-plain-invalid.xml");
    relative.m_externalSchema = qv::test::U16Path(fs::relative(Data("xsd/plain.xsd")));
    // The single record, which is about body, shows the schema was found from the working folder
    // and applied.
    auto r0 = f.validator.ValidateXerces(relative);
    EXPECT_TRUE(r0->m_done);
    ASSERT_EQ(r0->GetCount(), 1u);
    EXPECT_NE(r0->GetResult(0)->m_description.find(u"body"), std::u16string::npos);
    // This document names its own schema, which the previous external schema contradicts.
    auto r = f.Validate("xsd/note-other.xml");
    // A valid verdict shows that neither external schema from the earlier runs was applied to this
    // document.
    EXPECT_TRUE(r->m_valid) << (r->GetCount() ? qv::U8(Description(*r, 0)) : "");
}

// The validator reads the external schema's root once per run of documents, but a schema
// rewritten between two documents (a target namespace added, then the file made unreadable) is
// read again: each verdict is that of a fresh validator.
TEST(LXercesValidator, ExternalSchemaChangedBetweenValidationsIsReadAgain) {
    // The document names other.xsd, which is never written, so every verdict comes from the
    // external schema s.xsd.
    qv::test::TempDir dir;
    const auto schema = dir / "s.xsd";
    const auto document = dir / "d.xml";
    qv::test::WriteFileBytes(document, R"(<r xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
                                       R"(xsi:noNamespaceSchemaLocation="other.xsd"/>)");
    const std::string plain = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">)"
                              R"(<xs:element name="r"/></xs:schema>)";
    const std::string targeted = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" )"
                                 R"(targetNamespace="urn:t"><xs:element name="r"/></xs:schema>)";
    struct Step {
        const std::string* text; // null: the schema is removed
        bool valid;
        const char16_t* messageStart;
    } steps[] = {
        {&plain, true, u""},
        {&plain, true, u""},
        {&targeted, false, u"Unable to validate XML instance file against this schema."},
        {&targeted, false, u"Unable to validate XML instance file against this schema."},
        {nullptr, false, u"Unable to read the schema file"},
        {&plain, true, u""},
    };
    Fixture f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text ? *step.text : "removed");
        // Removing first lets the null step leave no file; fs::remove on a missing file returns
        // false without throwing.
        fs::remove(schema);
        if (step.text)
            qv::test::WriteFileBytes(schema, *step.text);
        LValidateItem item;
        item.m_path = qv::test::U16Path(document);
        item.m_externalSchema = qv::test::U16Path(schema);
        auto r = f.validator.ValidateXerces(item);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->m_valid, step.valid);
        // rfind from 0 returns 0 only when the general message starts with the step's prefix.
        EXPECT_EQ(r->m_generalMessage.rfind(step.messageStart, 0), 0u) << qv::U8(r->m_generalMessage);
    }
}

// An external schema that cannot be read says why on both paths (the DOM path applies none, and
// its parse would only say that no grammar was found), and a FIFO is not waited on.
TEST(LXercesValidator, UnreadableExternalSchemaSaysWhyOnBothPaths) {
    qv::test::TempDir dir;
    const auto document = dir / "d.xml";
    qv::test::WriteFileBytes(document, "<r/>");
    // A named pipe: opening it for reading could block until something writes to it, so the
    // expected reason comes from the file's type.
    ASSERT_EQ(mkfifo((dir / "fifo.xsd").c_str(), 0600), 0);
    struct Case {
        const char* schema;
        const char* reason;
    };
    // Both paths must give the same message: the full schema path, then the reason on a second
    // line.
    for (const bool sax : {true, false}) {
        for (const Case& c : {Case{"fifo.xsd", "not a regular file: a FIFO"},
                              Case{"missing.xsd", "No such file or directory"}}) {
            SCOPED_TRACE(std::string(sax ? "SAX, " : "DOM, ") + c.schema);
            Fixture f(sax);
            LValidateItem item;
            item.m_path = qv::test::U16Path(document);
            item.m_externalSchema = qv::test::U16Path(dir / c.schema);
            auto r = f.validator.ValidateXerces(item);
            ASSERT_TRUE(r);
            EXPECT_FALSE(r->m_done);
            EXPECT_EQ(qv::U8(r->m_generalMessage), "Unable to read the schema file " +
                                                       (dir / c.schema).string() + "\nReason: " + c.reason);
        }
    }
}

TEST(LXercesValidator, ResultLimitCapsRecords) {
    Fixture f;
    // At limit 0 all ten errors are recorded; at limit 3 the records stop at three, yet the run
    // still finishes, done and invalid.
    auto all = f.Validate("limits/ten-errors.xml");
    EXPECT_EQ(all->GetCount(), 10u);
    auto capped = f.Validate("limits/ten-errors.xml", nullptr, 3);
    EXPECT_EQ(capped->GetCount(), 3u);
    EXPECT_EQ(capped->GetErrorCount(), 3);
    EXPECT_FALSE(capped->m_valid);
    EXPECT_TRUE(capped->m_done);
}

TEST(LXercesValidator, RecordsNameTheEntityOnlyWhenItIsAnotherFile) {
    Fixture f;
    // An error inside an included schema names that part's file.
    auto schema = f.Validate("xsd/include-error.xsd");
    ASSERT_GE(schema->GetCount(), 1u);
    EXPECT_NE(schema->GetResult(0)->m_file.find(u"include-error-part.xsd"), std::u16string::npos);
    auto instance = f.Validate("xsd/order-invalid.xml");
    ASSERT_GE(instance->GetCount(), 1u);
    // Records from the instance leave m_file empty but still carry a line.
    EXPECT_TRUE(instance->GetResult(0)->m_file.empty());
    EXPECT_GT(instance->GetResult(0)->m_line, 0u);
    // A record from an imported schema's namespace is still the instance's own, also when the
    // file is named by a relative path with dot steps.
    const auto relative =
        fs::relative(Data("xsd/order-invalid.xml")).parent_path() / ".." / "xsd" / "order-invalid.xml";
    for (const auto& path : {Data("xsd/order-invalid.xml"), relative}) {
        LValidateItem item;
        item.m_path = qv::test::U16Path(path);
        auto r = f.validator.ValidateXerces(item);
        ASSERT_GE(r->GetCount(), 2u) << path;
        for (std::uint32_t i = 0; i < r->GetCount(); ++i)
            EXPECT_TRUE(r->GetResult(i)->m_file.empty()) << path;
    }
}

TEST(LXercesValidator, OpenDocumentsServeSchemasWithTheirOwnPath) {
    for (bool sax : {true, false}) {
        // Both parse paths are tried, each with the FakeLoader attached; the first run uses the
        // schema on disk and finds the document invalid.
        Fixture f(sax, true);
        EXPECT_FALSE(f.Validate("open/doc.xml")->m_valid);
        // The editor holds a modified schema whose new type comes from its own include,
        // which resolves against the schema's folder.
        const std::u16string schemaPath = DataU16("open/schemas/s.xsd");
        // Keyed by the same path the validator asks for, so the next run gets this text instead of
        // the file.
        f.loader.m_open[schemaPath] =
            u"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:include "
            u"schemaLocation='s-types.xsd'/>"
            u"<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='v' type='Word'/>"
            u"</xs:sequence></xs:complexType></xs:element></xs:schema>";
        auto r = f.Validate("open/doc.xml");
        EXPECT_TRUE(r->m_valid) << sax << (r->GetCount() ? qv::U8(r->GetResult(0)->GetText()) : "");
        // The loader must have been asked for the schema's own path.
        EXPECT_NE(std::find(f.loader.m_asked.begin(), f.loader.m_asked.end(), schemaPath),
                  f.loader.m_asked.end());
        // Broken in the editor: its errors name the schema's file.
        f.loader.m_open[schemaPath] =
            u"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r' "
            u"type='Missing'/></xs:schema>";
        auto broken = f.Validate("open/doc.xml");
        ASSERT_GE(broken->GetCount(), 1u);
        // The record names the schema held in the editor by its path, not the instance.
        EXPECT_EQ(broken->GetResult(0)->m_file, schemaPath);
    }
}

// The DOM path honors the references inside the documents, schema and DTD alike.
TEST(LXercesValidator, DomPathValidates) {
    Fixture f(false);
    EXPECT_TRUE(f.Validate("xsd/order-valid.xml")->m_valid);
    EXPECT_FALSE(f.Validate("xsd/order-invalid.xml")->m_valid);
    EXPECT_TRUE(f.Validate("dtd/valid.xml")->m_valid);
    EXPECT_FALSE(f.Validate("dtd/invalid.xml")->m_valid);
}

TEST(LXercesValidator, TextSourceStandsInForTheFile) {
    LStringInputSource text(
        u"<?xml version=\"1.0\"?>\n<!DOCTYPE note SYSTEM \"note.dtd\">\n<note><to>A</to></note>");
    // The validator reads this text in place of the file at m_path.
    LXercesValidator validator(&text);
    validator.SetSAXMode(true);
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    // The system id is the file's path, so note.dtd resolves beside dtd/valid.xml, and records
    // from the text leave m_file empty.
    text.SetSystemIdText(DataU16("dtd/valid.xml"));
    LValidateItem item;
    item.m_path = DataU16("dtd/valid.xml");
    auto r = validator.ValidateXerces(item);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->m_done);
    EXPECT_FALSE(r->m_valid); // the text lacks <body>, the file does not
    ASSERT_GE(r->GetCount(), 1u);
    // <note> stands on the third line of the text, and its missing content is reported there.
    EXPECT_EQ(r->GetResult(0)->m_line, 3u);
    EXPECT_TRUE(r->GetResult(0)->m_file.empty());
    // The well-formedness check reads the same text.
    auto wf = validator.CheckWellFormed(item);
    EXPECT_TRUE(wf->m_wellFormed);
}

TEST(LXercesValidator, GrammarPoolCachesLoadedGrammars) {
    LXMLCatalog catalog;
    LXercesValidator validator;
    validator.SetSAXMode(true);
    // Passing true as the third Init argument turns on the grammar pool, which already holds a
    // grammar for the placeholder namespace right after Init.
    ASSERT_TRUE(validator.Init(&catalog, nullptr, true));
    EXPECT_TRUE(validator.RetrieveCachedGrammar(LXercesValidator::kPlaceholderNamespace));
    LValidateItem item;
    item.m_path = DataU16("catalog/invoice.xsd");
    LXercesValidateResults results;
    // Loading invoice.xsd with caching on adds no records and puts its grammar in the pool under
    // urn:invoice.
    EXPECT_TRUE(validator.LoadGrammar(item, &results, true));
    EXPECT_EQ(results.GetCount(), 0u);
    EXPECT_TRUE(validator.RetrieveCachedGrammar(u"urn:invoice"));
    EXPECT_TRUE(validator.GetXSModel());
    EXPECT_TRUE(validator.GetURIStringPool());
    // A compiled check caches nothing.
    item.m_path = DataU16("xsd/plain.xsd");
    EXPECT_FALSE(validator.LoadGrammar(item, &results, false));
    // After the pool is cleared, urn:invoice is gone, and loading with null results fails as well.
    validator.ClearGrammarCache();
    EXPECT_FALSE(validator.RetrieveCachedGrammar(u"urn:invoice"));
    EXPECT_FALSE(validator.LoadGrammar(item, nullptr, true));
}

// Hostile input ends with an error record within seconds, and the validator stays usable.
TEST(LXercesValidator, EntityAndSchemaBombsEndWithAnErrorRecord) {
    // One validator handles every input, with a normal document after each, so any state left
    // behind by a stopped parse would show.
    Fixture f;
    for (const char* file :
         {"limits/billion-laughs.xml", "limits/maxoccurs-bomb.xml", "limits/maxoccurs-bomb.xsd"}) {
        const auto start = std::chrono::steady_clock::now();
        auto r = f.Validate(file);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A guard against a hang, not a speed figure (about 2.5 s in a release build, much
        // longer under sanitizers).
        EXPECT_LT(seconds, 120.0) << file;
        EXPECT_FALSE(r->m_valid) << file;
        EXPECT_GE(r->GetErrorCount(), 1) << file;
        EXPECT_TRUE(f.Validate("xsd/order-valid.xml")->m_valid) << "after " << file;
    }
    LValidateItem item;
    item.m_path = DataU16("limits/billion-laughs.xml");
    // The well-formedness check on the entity bomb also fails, with a record at a real line.
    auto wf = f.validator.CheckWellFormed(item);
    EXPECT_FALSE(wf->m_wellFormed);
    ASSERT_GE(wf->GetCount(), 1u);
    EXPECT_GT(wf->GetResult(0)->m_line, 0u);
}

TEST(LXercesValidator, TimeOutStopsALongValidation) {
    // 200,000 qty elements under one root; ten-errors.xsd is found in limits, the folder of the
    // system id set below.
    std::u16string text = u"<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                          u"xsi:noNamespaceSchemaLocation='ten-errors.xsd'>";
    for (int i = 0; i < 200000; ++i)
        text += u"<qty>1</qty>";
    text += u"</r>";
    LStringInputSource source(text);
    LXercesValidator validator(&source);
    validator.SetSAXMode(true);
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    LValidateItem item;
    item.m_path = DataU16("limits/long.xml");
    source.SetSystemIdText(item.m_path);
    // Without a time-out the whole text validates, so the failure below can come only from the
    // time-out.
    auto full = validator.ValidateXerces(item);
    EXPECT_TRUE(full->m_valid);
    // A time-out of 1 stops the run before the end: not done, not valid, and a general message
    // naming the time-out.
    item.m_timeout = 1;
    auto stopped = validator.ValidateXerces(item);
    EXPECT_FALSE(stopped->m_done);
    EXPECT_FALSE(stopped->m_valid);
    EXPECT_NE(stopped->m_generalMessage.find(u"time-out"), std::u16string::npos);
}
