// The batch log writer: golden logs for every option with a fixed clock, XInclude side files,
// intermediate saves, and the text kept beside the document always equal to the document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include <csignal>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/batch/LBatchLog.h"
#include "engine/batch/LBatchUnit.h"
#include "engine/results/LValidateResults.h"
#include "engine/xml/LDOMLSSerializerImpl.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

using namespace xercesc;
using qv::test::DataPath;
using qv::test::ReadFileBytes;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// Returned by the clock that MakeLog gives every writer, so each unit's start time in a written
// log is this fixed value and not the time of the test run.
constexpr std::int64_t kUnitTime = 1796911335; // 2026-12-10T14:02:15 UTC
// The time stamp of every file result below, 65 seconds after kUnitTime, so a log shows unit times
// and file times as separate values.
constexpr std::int64_t kFileTime = 1796911400;

// Builds one result record from a type, a description and a position. Line and column default to 0
// for records without a position, such as the undefined-zero record in RunTwoUnits. Callers set
// the file, XPath and pointer fields on the returned record before passing it to AddResult.
std::unique_ptr<LValidateResult> Record(std::int32_t type, std::u16string description, std::uint32_t line = 0,
                                        std::uint32_t column = 0) {
    auto record = std::make_unique<LValidateResult>();
    record->m_type = type;
    record->m_description = std::move(description);
    record->m_line = line;
    record->m_column = column;
    return record;
}

// The serializer as the final write of the tool uses it on the caller's document.
std::string SerializeDocument(const DOMDocument* document) {
    // Pretty printing and a bare "\n" line end are set so that this output can be compared byte
    // for byte with the file the log writer writes.
    LDOMLSSerializerImpl serializer(false);
    serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    serializer.setNewLine(u"\n");
    MemBufFormatTarget target;
    // The output object comes from the "LS" DOM implementation and writes into the memory target.
    // release() frees the output after the write, while the target still holds the bytes that are
    // copied into the returned string.
    DOMLSOutput* output = DOMImplementationRegistry::getDOMImplementation(u"LS")->createLSOutput();
    output->setByteStream(&target);
    output->setEncoding(u"UTF-8");
    // EXPECT rather than ASSERT, because this function returns a value. A failed write is
    // reported, and the string then holds whatever the target collected.
    EXPECT_TRUE(serializer.write(document, output));
    output->release();
    return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

// Options that MakeLog passes to the writer's setters. The defaults give the log_default golden
// file, and each case in the option test changes one field through a designated initializer.
struct LogOptions {
    bool omitTime = false;
    bool xmlDate = false;
    bool omitResults = false;
    // -1 is the value used unless a case sets one; the golden cases pin the limits 0 and 2.
    std::int32_t limit = -1;
    bool xinclude = false;
};

class BatchLog : public testing::Test {
protected:
    void SetUp() override {
        // Keeps the caller's TZ and whether it was set at all, so TearDown can restore it or unset
        // it exactly. UTC is forced so that times formatted in the local zone do not depend on the
        // machine's zone.
        const char* tz = std::getenv("TZ");
        m_oldTZ = tz ? tz : "";
        m_hadTZ = tz != nullptr;
        // tzset after setenv makes the C runtime re-read TZ; without it, local time conversion may
        // keep the earlier zone.
        setenv("TZ", "UTC", 1);
        tzset();
        // A fresh document with a root named log for each test. The writer adds its units under
        // this root, and the tests serialize this same document to compare it with the written
        // file.
        m_document = DOMImplementationRegistry::getDOMImplementation(u"LS")->createDocument();
        m_root = m_document->createElement(u"log");
        m_document->appendChild(m_root);
    }
    void TearDown() override {
        // Releases the document with every node built under it. Tests that call TearDown and then
        // SetUp inside a loop rely on this to start each case on a new document.
        m_document->release();
        if (m_hadTZ)
            setenv("TZ", m_oldTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Creates a writer over the fixture's document and root, applies every option and the log
    // path, and fixes the clock to kUnitTime. Callers must call BeginUnit before AddResult or
    // ReportError; the save test shows that entries are refused before the first unit.
    std::unique_ptr<LBatchLog> MakeLog(const LogOptions& options, const std::u16string& logPath) {
        auto log = std::make_unique<LBatchLog>(m_document);
        log->SetRootElement(m_root);
        log->SetOmitTime(options.omitTime);
        log->SetUseXMLDateFormat(options.xmlDate);
        log->SetOmitResults(options.omitResults);
        log->SetErrorLimit(options.limit);
        log->SetUseXInclude(options.xinclude);
        log->SetLogPath(logPath);
        log->SetClock([] { return kUnitTime; });
        return log;
    }

    // Two units: a validation unit over a folder with a file of five records (every record type,
    // a JSON Pointer pair, U+0001 in the path and a description), a file without records, one
    // not done, and an error; then a well-formedness unit with a project selection.
    void RunTwoUnits(LBatchLog& log) {
        // The validation unit is begun before any result is added to it. Its external schema and
        // folder settings give the golden logs a unit selected by folder.
        LValidationBatchUnit validation;
        validation.SetValidatorKind(kValidatorXercesCSAX);
        validation.SetExternalSchema(u"/schemas/order.xsd");
        auto folder = std::make_unique<LBatchFolderSettings>();
        folder->m_folder = u"/data/orders";
        folder->m_subfolders = true;
        validation.SetFolderSettings(std::move(folder));
        ASSERT_TRUE(log.BeginUnit(validation));

        // The invalid file's description holds a line feed and an indent, and its path holds a
        // control character, so the golden files pin how such values are written.
        LValidateResults invalid;
        invalid.m_path = u"/data/orders/bad\u0001name.xml";
        invalid.m_done = true;
        invalid.m_hasSchemaReference = true;
        invalid.m_time = kFileTime;
        invalid.AddResult(Record(kResultError, u"element 'x' is not allowed\n  here", 3, 7));
        auto warning = Record(kResultWarning, u"a warning with \u0001 in it", 4, 1);
        warning->m_file = u"/schemas/order.xsd";
        warning->m_xpath = u"/order[1]/x[2]";
        invalid.AddResult(std::move(warning));
        // An empty description with both JSON Pointer fields set: this record is identified by its
        // pointers alone.
        auto json = Record(kResultMessage, u"", 1, 2);
        json->m_instancePointer = u"/a/0";
        json->m_schemaPointer = u"/properties/a";
        invalid.AddResult(std::move(json));
        invalid.AddResult(Record(kResultUndefined, u"undefined zero"));
        invalid.AddResult(Record(7, u"type seven <&>"));
        // A failed ASSERT here returns only from this helper. The calling test goes on, and its
        // WriteLog and golden comparison then show the difference.
        ASSERT_TRUE(log.AddResult(invalid));

        LValidateResults valid;
        valid.m_path = u"/data/orders/good.xml";
        valid.m_done = true;
        valid.m_valid = true;
        valid.m_isSchemaFile = true;
        valid.m_hasSchemaReference = true;
        valid.m_time = kFileTime;
        ASSERT_TRUE(log.AddResult(valid));

        // m_done is left at its default, unlike the other files, and only the general message
        // describes this file.
        LValidateResults notDone;
        notDone.m_path = u"/data/orders/locked.xml";
        notDone.m_generalMessage = u"Unable to open the file.";
        notDone.m_time = kFileTime;
        ASSERT_TRUE(log.AddResult(notDone));
        // An error reported inside the unit without being tied to any file's result.
        ASSERT_TRUE(log.ReportError(u"Unable to walk /data/orders/sub"));

        LWellFormedBatchUnit wellFormed;
        // The second unit selects its files through project settings instead of a folder, so the
        // golden files hold both kinds of selection.
        auto project = std::make_unique<LBatchZAVEvaProjectSettings>();
        project->m_startingPath = u"/data/p.zvp";
        wellFormed.SetProjectSettings(std::move(project));
        ASSERT_TRUE(log.BeginUnit(wellFormed));
        LValidateResults checked;
        checked.m_path = u"/data/all/a.xml";
        checked.m_kind = LResultsKind::WellFormed;
        checked.m_done = true;
        checked.m_wellFormed = true;
        checked.m_time = kFileTime;
        ASSERT_TRUE(log.AddResult(checked));
    }

    // The written file equals its golden file (QV_UPDATE_GOLDEN=1 rewrites it) and is
    // well-formed to xmllint.
    void ExpectGolden(const std::filesystem::path& written, const std::string& goldenName) {
        // When QV_UPDATE_GOLDEN is set to any value, the stored file is first overwritten with the
        // written one, so the comparison then passes trivially. Set it only to accept an intended
        // change.
        const auto golden = DataPath("batch/" + goldenName);
        if (std::getenv("QV_UPDATE_GOLDEN"))
            WriteFileBytes(golden, ReadFileBytes(written));
        EXPECT_EQ(ReadFileBytes(written), ReadFileBytes(golden)) << goldenName;
        // xmllint --noout prints nothing and exits with 0 only when the file parses. This checks
        // well-formedness separately from the byte comparison.
        EXPECT_EQ(qv::test::ProgramStatus({"xmllint", "--noout", written.string()}), 0) << goldenName;
    }

    DOMDocument* m_document = nullptr;
    DOMElement* m_root = nullptr;
    // The temporary folder for written logs and spare files. It lasts for the whole test, across
    // the TearDown and SetUp calls made by the looping tests.
    TempDir m_dir;
    // The saved TZ value and whether TZ was set, used by TearDown.
    std::string m_oldTZ;
    bool m_hadTZ = false;
};

} // namespace

TEST_F(BatchLog, EveryOptionGivesItsGoldenLogAndTheDocumentHoldsTheSameBytes) {
    struct Case {
        const char* golden;
        LogOptions options;
    };
    const Case cases[] = {
        {"log_default.golden.xml", {}},
        {"log_omit_time.golden.xml", {.omitTime = true}},
        {"log_xmldate.golden.xml", {.xmlDate = true}},
        {"log_omit_results.golden.xml", {.omitResults = true}},
        {"log_limit_0.golden.xml", {.limit = 0}},
        {"log_limit_2.golden.xml", {.limit = 2}},
    };
    for (const Case& c : cases) {
        // Entries kept as text only give the same bytes.
        for (const bool textOnly : {false, true}) {
            // Each of the six option cases runs twice, once with entries kept as text only, and
            // the trace names the pass so that a failure inside the helpers shows which one it
            // was.
            SCOPED_TRACE(std::string(c.golden) + (textOnly ? " entries as text only" : ""));
            // TearDown and then SetUp give a new document and root for each pass, so units from an
            // earlier pass do not pile up. gtest's own TearDown later releases the last document.
            TearDown();
            SetUp();
            // Each case writes under its golden name in the temporary folder, so the written file
            // and the stored file share a name.
            const auto path = m_dir / c.golden;
            auto log = MakeLog(c.options, U16Path(path));
            log->SetEntriesAsTextOnly(textOnly);
            RunTwoUnits(*log);
            std::u16string error;
            ASSERT_TRUE(log->WriteLog(U16Path(path), error)) << qv::U8(error);
            ExpectGolden(path, c.golden);
            // The document is compared only when entries are kept as nodes; in the text-only pass
            // the same golden file alone must match.
            if (!textOnly) {
                EXPECT_EQ(ReadFileBytes(path), SerializeDocument(m_document));
            }
        }
    }
}

// An entry written as text straight from the results has the serializer's bytes for awkward
// values in every text and attribute it holds (escapes, line ends, blanks, characters XML
// forbids, surrogate pairs), saved during the run and at the end.
TEST_F(BatchLog, EntriesAsTextOnlyHaveTheSerializersBytesForAwkwardValues) {
    // Values that stress escaping: XML metacharacters and the ]]> sequence, each kind of line end,
    // leading and trailing blanks, strings made only of whitespace, the empty string, a character
    // outside the BMP, a control character, a lone surrogate and a noncharacter, and text that
    // already looks escaped.
    const std::u16string values[] = {
        u"",
        u"quote \" apostrophe ' lt < gt > amp & end ]]>",
        u"line\nfeed\r\nand\rreturn\tand tab",
        u"  blanks around  ",
        u" ",
        u"\n  ",
        u"\t",
        u"f\u00fcr Zo\u00eb \u20ac \U0001F600",
        u"control \u0001, lone \xD800 surrogate, \xFFFE",
        u"&amp; already &#10; escaped",
    };
    for (const std::u16string& value : values) {
        SCOPED_TRACE(qv::U8(value));
        // Index 0 holds the bytes written with entries as nodes and index 1 those written as text
        // only; the bool converts to 0 or 1 when used as an index.
        std::string written[2];
        std::string saved[2];
        for (const bool textOnly : {false, true}) {
            TearDown();
            SetUp();
            const auto path = m_dir / "log.xml";
            auto log = MakeLog({}, U16Path(path));
            log->SetEntriesAsTextOnly(textOnly);
            LValidationBatchUnit unit;
            unit.SetValidatorKind(kValidatorXercesCSAX);
            ASSERT_TRUE(log->BeginUnit(unit));
            LValidateResults results;
            // The value goes into every text and attribute a result can carry: the path, the
            // general message, and for both an error record and a warning record the description,
            // file, XPath and both pointers.
            results.m_path = u"/data/" + value + u".xml";
            results.m_generalMessage = value;
            results.m_time = kFileTime;
            for (std::int32_t type : {kResultError, kResultWarning}) {
                auto record = Record(type, value, 1, 2);
                record->m_file = value;
                record->m_xpath = value;
                record->m_instancePointer = value;
                record->m_schemaPointer = value;
                results.AddResult(std::move(record));
            }
            ASSERT_TRUE(log->AddResult(results));
            // A second, well-formed result whose whole path is the value, with no folder or
            // extension around it.
            LValidateResults wellFormed;
            wellFormed.m_path = value;
            wellFormed.m_kind = LResultsKind::WellFormed;
            wellFormed.m_done = true;
            wellFormed.m_wellFormed = true;
            ASSERT_TRUE(log->AddResult(wellFormed));
            // Save writes the log during the run and WriteLog writes it at the end. Both outputs
            // are kept, so the two modes are compared at each stage.
            ASSERT_TRUE(log->Save(U16Path(path)));
            saved[textOnly] = ReadFileBytes(path);
            std::u16string error;
            ASSERT_TRUE(log->WriteLog(U16Path(path), error)) << qv::U8(error);
            written[textOnly] = ReadFileBytes(path);
        }
        // The two modes are compared only with each other, so the node path through the serializer
        // sets the expected bytes for every value.
        EXPECT_EQ(written[1], written[0]);
        EXPECT_EQ(saved[1], saved[0]);
    }
}

TEST_F(BatchLog, XIncludePutsEachUnitsEntriesIntoItsOwnSideFileStartedAfresh) {
    const auto path = m_dir / "run.log.xml";
    // Left by an earlier run: it must not mix into this one.
    WriteFileBytes(m_dir / "run.log_files1.xml", "<file path='from an earlier run'/>");
    // XInclude puts each unit's entries into a side file named from the log. The earlier run's
    // file at that name must be written over, as the pinned side files below show.
    auto log = MakeLog({.xinclude = true}, U16Path(path));
    RunTwoUnits(*log);
    std::u16string error;
    ASSERT_TRUE(log->WriteLog(U16Path(path), error)) << qv::U8(error);
    // An empty failed-side-file name means that no side file failed to be written.
    EXPECT_TRUE(log->GetFailedSideFile().empty());
    ExpectGolden(path, "log_xinclude.golden.xml");
    EXPECT_EQ(ReadFileBytes(path), SerializeDocument(m_document));
    // Side files are sequences of entries without a root: pinned byte for byte.
    for (const char* side : {"run.log_files1.xml", "run.log_files2.xml"}) {
        // Each side file is compared with a stored file named xinclude_ followed by the side
        // file's name, and it is rewritten under QV_UPDATE_GOLDEN in the same way as in
        // ExpectGolden.
        const auto golden = DataPath(std::string("batch/xinclude_") + side);
        if (std::getenv("QV_UPDATE_GOLDEN"))
            WriteFileBytes(golden, ReadFileBytes(m_dir / side));
        EXPECT_EQ(ReadFileBytes(m_dir / side), ReadFileBytes(golden)) << side;
    }
    // The unit with one entry merges.
    EXPECT_EQ(qv::test::ProgramStatus({"xmllint", "--noout", "--xinclude", path.string()}), 1);
    // Although the run above exits with 1, the output still holds the second unit's single entry
    // with its done and path attributes, which shows that its side file was included.
    const auto merged = qv::test::RunProgram({"xmllint", "--xinclude", path.string()});
    EXPECT_NE(merged.out.find("<file done=\"true\" path=\"/data/all/a.xml\""), std::string::npos);
}

// A side file of an earlier run stays whole until the unit's entries are: a run killed or cut
// part-way leaves it, and one the run has read by the unit's end is not replaced.
TEST_F(BatchLog, ASideFileIsReplacedOnlyWhenItsUnitIsWhole) {
    const auto path = m_dir / "run.log.xml";
    const auto side = m_dir / "run.log_files1.xml";
    const std::string earlier = "<file path='from an earlier run'/>";
    LValidateResults results;
    results.m_path = u"/data/a.xml";
    results.m_kind = LResultsKind::WellFormed;
    results.m_done = true;
    LWellFormedBatchUnit unit;

    // The earlier side file is written before the fork, so the child's run starts with it in
    // place.
    WriteFileBytes(side, earlier);
    // The child begins a unit, adds a result, saves, and then kills itself with SIGKILL, so no
    // destructor runs. It exits with 3 only if one of those steps fails, and the WIFSIGNALED check
    // then reports that.
    const pid_t child = fork();
    if (child == 0) {
        auto killed = MakeLog({.xinclude = true}, U16Path(path));
        if (killed->BeginUnit(unit) && killed->AddResult(results) && killed->Save(U16Path(path)))
            kill(getpid(), SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not reach its kill";
    // The earlier bytes are still there, so the entries of a unit that never finished were not
    // written over the side file.
    EXPECT_EQ(ReadFileBytes(side), earlier) << "killed mid-unit";

    // Each case starts from the earlier side file and an emptied root, and it checks the side file
    // only after the writer has been destroyed.
    struct Case {
        const char* name;
        bool finished;      // the run reached its final write
        bool readMeanwhile; // the write check refuses the side file at the unit's end
        bool replaced;
    } const cases[] = {
        {"cut before its final write", false, false, false},
        {"read by the run meanwhile", true, true, false},
        {"finished", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(side, earlier);
        // Removes the units that the previous case left in the document; removeChild returns the
        // node, which is then released.
        while (DOMNode* old = m_root->getFirstChild())
            m_root->removeChild(old)->release();
        auto log = MakeLog({.xinclude = true}, U16Path(path));
        bool unitBegun = false;
        // A non-empty message refuses a target and an empty one lets the write through. Because
        // unitBegun is set only after BeginUnit, the side file can be opened for the unit and is
        // refused only at the unit's end.
        log->SetWriteCheck([&](const std::u16string& target, bool) -> std::u16string {
            return c.readMeanwhile && unitBegun && target == U16Path(side) ? u"it is a file the run reads"
                                                                           : u"";
        });
        ASSERT_TRUE(log->BeginUnit(unit));
        unitBegun = true;
        ASSERT_TRUE(log->AddResult(results));
        // While the unit is open, the side file keeps the earlier bytes in every case.
        EXPECT_EQ(ReadFileBytes(side), earlier) << "while the unit runs";
        if (c.finished) {
            std::u16string error;
            // The return value is ignored; each case is judged only by the side file's bytes
            // afterwards.
            log->WriteLog(U16Path(path), error);
        }
        // Destroying the writer ends the run. For the cut case this is the only end it gets, and
        // the side file must still hold the earlier bytes.
        log.reset();
        const std::string now = ReadFileBytes(side);
        if (c.replaced)
            EXPECT_NE(now.find("/data/a.xml"), std::string::npos) << now;
        else
            EXPECT_EQ(now, earlier);
    }
}

TEST_F(BatchLog, ASaveDuringTheRunEndsTheLastUnitWithAnEmptyFile) {
    const auto path = m_dir / "log.xml";
    auto log = MakeLog({}, U16Path(path));
    LWellFormedBatchUnit unit;
    // Before the first unit nothing is written and entries are refused.
    LValidateResults results;
    results.m_path = u"/data/a.xml";
    results.m_kind = LResultsKind::WellFormed;
    results.m_done = true;
    results.m_wellFormed = true;
    results.m_time = kFileTime;
    // No unit has been begun yet, so both calls return false. Save still succeeds but creates no
    // file.
    EXPECT_FALSE(log->AddResult(results));
    EXPECT_FALSE(log->ReportError(u"x"));
    EXPECT_TRUE(log->Save(U16Path(path)));
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(log->BeginUnit(unit));
    ASSERT_TRUE(log->AddResult(results));
    // Counts how often the file at the path is replaced, so the single save can be shown to put
    // the file in place in one step.
    qv::test::FileRewriteCounter rewrites(path);
    ASSERT_TRUE(log->Save(U16Path(path)));
    EXPECT_EQ(rewrites.Take(), 1); // put in place whole, by a rename
    ExpectGolden(path, "log_saved_after_first.golden.xml");
    // The document itself keeps no empty entry.
    std::u16string error;
    // After the final write, the file equals the serialized document and holds no empty file
    // element.
    ASSERT_TRUE(log->WriteLog(U16Path(path), error));
    EXPECT_EQ(ReadFileBytes(path), SerializeDocument(m_document));
    EXPECT_EQ(ReadFileBytes(path).find("<file/>"), std::string::npos);

    // A folder that does not exist makes both calls fail, and WriteLog then fills in the error
    // text.
    EXPECT_FALSE(log->Save(U16Path(m_dir / "missing" / "log.xml")));
    EXPECT_FALSE(log->WriteLog(U16Path(m_dir / "missing" / "log.xml"), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(BatchLog, SavesDuringTheRunKeepTwoFilesAndNeverChangeAVersionAReaderHolds) {
    const auto path = m_dir / "log.xml";
    // An earlier log that is longer than the first saves. Each save must replace it whole, or the
    // old tail would remain after the shorter new content.
    WriteFileBytes(path, "a log of an earlier run, longer than the new one will be at first\n");
    auto log = MakeLog({}, U16Path(path));
    LWellFormedBatchUnit unit;
    ASSERT_TRUE(log->BeginUnit(unit));
    int held = -1;
    std::string heldContent;
    // Five saves, each made after three more results, all within the one unit.
    for (int save = 1; save <= 5; ++save) {
        for (int i = 0; i < 3; ++i) {
            LValidateResults results;
            results.m_path =
                qv::Utf8ToUtf16("/data/" + std::to_string(save) + "-" + std::to_string(i) + ".xml");
            results.m_kind = LResultsKind::WellFormed;
            results.m_time = kFileTime;
            ASSERT_TRUE(log->AddResult(results));
        }
        ASSERT_TRUE(log->Save(U16Path(path)));
        // The document as it stands with the empty entry that marks a save during the run.
        std::string expected = SerializeDocument(m_document);
        // Inserts an empty file element just before the last batch_unit end tag, at the
        // indentation of the unit's entries.
        expected.insert(expected.rfind("\n  </batch_unit>"), "\n    <file/>");
        EXPECT_EQ(ReadFileBytes(path), expected) << "save " << save;
        // After each save, exactly two entries are in the folder: the log and one spare.
        EXPECT_EQ(qv::test::FolderEntries(m_dir.path()).size(), 2u) << "the log and one spare";
        // After the second save, a descriptor to the log is opened and kept. Later saves must not
        // change the bytes it reads, which holds only if each save puts a new file in place
        // instead of writing into the old one.
        if (save == 2) {
            held = open(path.c_str(), O_RDONLY);
            heldContent = expected;
        }
    }
    ASSERT_GE(held, 0);
    // Reads up to 100 bytes more than expected so that a longer file would show as a mismatch.
    // pread at offset 0 reads through the held descriptor.
    std::string read(heldContent.size() + 100, '\0');
    read.resize(static_cast<std::size_t>(pread(held, read.data(), read.size(), 0)));
    close(held);
    EXPECT_EQ(read, heldContent);

    std::u16string error;
    ASSERT_TRUE(log->WriteLog(U16Path(path), error));
    // After the final write, the spare is gone and only log.xml is left.
    EXPECT_EQ(qv::test::FolderEntries(m_dir.path()), std::vector<std::string>{"log.xml"});
    EXPECT_EQ(ReadFileBytes(path), SerializeDocument(m_document));
}

// The spare a writer keeps during the run is locked while the writer lives, so that another run
// leaves it alone; a writer killed during the run leaves it unlocked, and the next run clears it.
TEST_F(BatchLog, SparesOfKilledWritersAreRemovedAndThoseOfLiveOnesKept) {
    const auto path = m_dir / "log.xml";
    // Begins a unit and saves twice, which leaves one spare file, as the counts below check.
    auto saveTwice = [&](LBatchLog& log) {
        LWellFormedBatchUnit unit;
        EXPECT_TRUE(log.BeginUnit(unit));
        LValidateResults results;
        results.m_path = u"/data/a.xml";
        results.m_kind = LResultsKind::WellFormed;
        results.m_time = kFileTime;
        for (int save = 0; save < 2; ++save) {
            EXPECT_TRUE(log.AddResult(results));
            EXPECT_TRUE(log.Save(U16Path(path)));
        }
    };
    // Lists the spare files of log.xml, that is, names that start with ".log.xml.qv-"; rfind at
    // position 0 tests the prefix.
    auto spares = [&] {
        std::vector<std::string> names;
        for (const std::string& name : qv::test::FolderEntries(m_dir.path()))
            if (name.rfind(".log.xml.qv-", 0) == 0)
                names.push_back(name);
        return names;
    };
    {
        auto live = MakeLog({}, U16Path(path));
        saveTwice(*live);
        ASSERT_EQ(spares().size(), 1u);
        const int fd = open((m_dir / spares().front()).c_str(), O_RDONLY);
        // A non-blocking exclusive flock fails because the live writer holds a lock on its spare.
        EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
        close(fd);
        // While the writer lives its spare is locked, so nothing is removed and the count is 0.
        EXPECT_EQ(LBatchLog::RemoveStaleSpareFiles(U16Path(path)), 0);
        EXPECT_EQ(spares().size(), 1u);
    }
    EXPECT_TRUE(spares().empty()); // the writer removes its own

    // A writer on a log of its own, killed after its saves.
    while (DOMNode* unit = m_root->getFirstChild())
        m_root->removeChild(unit)->release();
    // The child saves twice and kills itself with SIGKILL, which leaves its spare in place without
    // the writer's own removal.
    const pid_t child = fork();
    if (child == 0) {
        auto killed = MakeLog({}, U16Path(path));
        saveTwice(*killed);
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(spares().size(), 1u);
    // The log's bytes before the cleanup, to show that RemoveStaleSpareFiles removes only the
    // spare and leaves the log unchanged.
    const std::string log = ReadFileBytes(path);
    EXPECT_EQ(LBatchLog::RemoveStaleSpareFiles(U16Path(path)), 1);
    EXPECT_TRUE(spares().empty());
    EXPECT_EQ(ReadFileBytes(path), log);
}

// Only a stale spare of this log is removed: named as the writer names them, owned by this
// user, a file of one link, not locked, and holding a version of the log (or nothing, when it
// is older than a minute).
TEST(BatchLogSpares, OnlyStaleSparesOfTheLogAreRemoved) {
    TempDir dir;
    const auto log = dir / "run.xml";
    WriteFileBytes(log, "<?xml version=\"1.0\"?><log/>");
    // File is a plain file, Locked is held under an exclusive flock, Old gets a modification time
    // two minutes in the past, Link is a symbolic link to the log, and SecondLink gets a second
    // hard link.
    enum class Make { File, Locked, Old, Link, SecondLink };
    struct Case {
        const char* name;
        const char* content;
        Make make;
        bool removed;
    };
    // Exactly two cases are removed: a file holding the start of an XML log, and an empty file
    // older than a minute. The rest are kept: a locked file, a new empty file, text that is not a
    // log, a symbolic link, a file with two links, suffixes of five or seven characters instead of
    // six, another log's name, and a name without the leading dot.
    const Case cases[] = {
        {".run.xml.qv-a1B2c3", "<?xml version=\"1.0\"?><log>", Make::File, true},
        {".run.xml.qv-z9Y8x7", "", Make::Old, true},
        {".run.xml.qv-held00", "<?xml version=\"1.0\"?><log>", Make::Locked, false},
        {".run.xml.qv-new000", "", Make::File, false},
        {".run.xml.qv-notlog", "some text of the user's", Make::File, false},
        {".run.xml.qv-link00", "", Make::Link, false},
        {".run.xml.qv-twice0", "<?xml version=\"1.0\"?><log>", Make::SecondLink, false},
        {".run.xml.qv-a1B2c", "<?xml version=\"1.0\"?><log>", Make::File, false},
        {".run.xml.qv-a1B2c3d", "<?xml version=\"1.0\"?><log>", Make::File, false},
        {".other.xml.qv-a1B2c3", "<?xml version=\"1.0\"?><log>", Make::File, false},
        {"run.xml.qv-a1B2c3", "<?xml version=\"1.0\"?><log>", Make::File, false},
    };
    std::vector<int> locks;
    for (const Case& c : cases) {
        const auto file = dir / c.name;
        if (c.make == Make::Link) {
            fs::create_symlink(log, file);
            continue;
        }
        WriteFileBytes(file, c.content);
        if (c.make == Make::Old) {
            // times[0] uses UTIME_OMIT to leave the access time alone, and times[1] sets the
            // modification time 120 seconds back, past the one-minute limit.
            const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 120, 0}};
            utimensat(AT_FDCWD, file.c_str(), times, 0);
        } else if (c.make == Make::Locked) {
            locks.push_back(open(file.c_str(), O_RDONLY));
            // The descriptors stay open until the end of the test, so the locks hold while
            // RemoveStaleSpareFiles runs.
            ASSERT_EQ(flock(locks.back(), LOCK_EX), 0);
        } else if (c.make == Make::SecondLink) {
            fs::create_hard_link(file, dir / "kept-link");
        }
    }
    EXPECT_EQ(LBatchLog::RemoveStaleSpareFiles(U16Path(log)), 2);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), !c.removed) << c.name;
    // The log itself must survive the cleanup.
    EXPECT_TRUE(fs::exists(log));
    for (int fd : locks)
        close(fd);
}

TEST_F(BatchLog, ASideFileThatCannotBeWrittenRefusesEntriesAndIsRemembered) {
    // The folder does not exist, so the first side file cannot be created.
    const auto path = m_dir / "missing" / "log.xml";
    auto log = MakeLog({.xinclude = true}, U16Path(path));
    LWellFormedBatchUnit unit;
    ASSERT_TRUE(log->BeginUnit(unit));
    LValidateResults results;
    results.m_path = u"/data/a.xml";
    // Once the side file has failed, entries and errors are refused, and the writer reports that
    // side file's path and a non-empty error.
    EXPECT_FALSE(log->AddResult(results));
    EXPECT_FALSE(log->ReportError(u"x"));
    EXPECT_EQ(qv::U8(log->GetFailedSideFile()), (m_dir / "missing" / "log_files1.xml").string());
    EXPECT_FALSE(log->GetSideFileError().empty());
}

TEST_F(BatchLog, AWriterOnADocumentItDoesNotSolelyFillStillWritesTheDocument) {
    // Something of the caller's before the units: the log is then written from the document.
    m_root->appendChild(m_document->createComment(u" run by a test "));
    const auto path = m_dir / "log.xml";
    auto log = MakeLog({}, U16Path(path));
    RunTwoUnits(*log);
    ASSERT_TRUE(log->Save(U16Path(path)));
    // Save still adds the empty entry after the last unit when the root also holds a node of the
    // caller's.
    EXPECT_NE(ReadFileBytes(path).find("<file/>\n  </batch_unit>"), std::string::npos);
    std::u16string error;
    ASSERT_TRUE(log->WriteLog(U16Path(path), error));
    EXPECT_EQ(ReadFileBytes(path), SerializeDocument(m_document));
}

TEST(BatchLogNames, SideFilesAreNamedFromTheLogsFileName) {
    struct Case {
        const char16_t* log;
        std::int32_t counter;
        const char* side;
    };
    // The counter is placed after _files and before the file name's last extension. A dot in a
    // folder name or a leading dot is not treated as an extension, and paths with backslashes are
    // split in the same way.
    const Case cases[] = {
        {u"/logs/run.log.xml", 1, "/logs/run.log_files1.xml"},
        {u"/logs/run.log.xml", 2, "/logs/run.log_files2.xml"},
        {u"/data/v1.2/run", 1, "/data/v1.2/run_files1"},
        {u"/logs/.hidden", 3, "/logs/.hidden_files3"},
        {u"run", 12, "run_files12"},
        {u"C:\\logs\\run.log.xml", 1, "C:\\logs\\run.log_files1.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::U8(LBatchLog::SideFilePath(c.log, c.counter)), c.side);
}

TEST(BatchLogNames, TimesInTheCRuntimesFormOrTheXMLDateForm) {
    setenv("TZ", "UTC", 1);
    tzset();
    // With TZ set to UTC, false gives the C runtime's month/day/two-digit-year form and true gives
    // the date and time joined by T.
    EXPECT_EQ(qv::U8(LBatchLog::FormatTime(kUnitTime, false)), "12/10/26 14:02:15");
    EXPECT_EQ(qv::U8(LBatchLog::FormatTime(kUnitTime, true)), "2026-12-10T14:02:15");
    // TZ is unset afterwards instead of being restored to an earlier value.
    unsetenv("TZ");
    tzset();
}
