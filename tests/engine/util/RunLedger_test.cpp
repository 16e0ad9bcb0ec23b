#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/util/OutputTarget.h"
#include "engine/util/RunLedger.h"
#include "engine/validation/SchemaReferences.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace fs = std::filesystem;
using qv::U8;
using qv::test::U16Path;

namespace {

// A batch's checked file that only later units read may be replaced by an earlier unit's output
// (they read the new one), by its name or a second name; not by the unit that reads it, a later
// one, another writer, nor once an earlier unit read it (a DTD it opened on the way).
TEST(RunLedger, AUnitsOutputMayReplaceOnlyWhatLaterUnitsRead) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "checked.xml", "<c/>");
    qv::test::WriteFileBytes(dir / "read.xml", "<r/>");
    ASSERT_EQ(link((dir / "checked.xml").c_str(), (dir / "hard.xml").c_str()), 0);
    LRunLedger ledger;
    const std::u16string checked = U16Path(dir / "checked.xml");
    const std::u16string hard = U16Path(dir / "hard.xml");
    const std::u16string read = U16Path(dir / "read.xml");
    ledger.AddChecked(checked, u"it is checked", 2);
    ledger.AddChecked(read, u"it is checked", 2);
    const struct {
        std::size_t unit;
        LRunLedger::Writer writer;
        const std::u16string& path;
        bool refused;
    } cases[] = {
        {1, LRunLedger::Writer::Work, checked, false}, {1, LRunLedger::Writer::Work, hard, false},
        {2, LRunLedger::Writer::Work, checked, true},  {3, LRunLedger::Writer::Work, checked, true},
        {1, LRunLedger::Writer::Any, checked, true},   {1, LRunLedger::Writer::Log, checked, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + " " + U8(c.path) + " " + std::to_string(int(c.writer)));
        ledger.SetWorkUnit(c.unit);
        EXPECT_EQ(ledger.Reason(c.path, c.writer).empty(), !c.refused);
    }
    // Unit 0 opened it (as a DTD, say): nobody replaces it now.
    ledger.SetWorkUnit(0);
    LRunLedger::NoteRead(read); // outside a read scope: nothing
    EXPECT_EQ(ledger.Reason(read, LRunLedger::Writer::Work), u"");
    {
        const LRunLedger::ReadScope scope(&ledger);
        LRunLedger::NoteRead(read);
    }
    ledger.SetWorkUnit(1);
    EXPECT_EQ(ledger.Reason(read, LRunLedger::Writer::Work), u"it is checked");
}

// Every way an output can name a file of the ledger, against every kind of entry: a file read,
// a file the run's own work will write, the log (which its writer may write until the run reads
// it), a place with no file yet, and a rule's place; and what passes. Entered one by one and as a listing
// whose folders are looked up once.
TEST(RunLedger, AnOutputIsRefusedByPlaceAndByIdentity) {
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "entered as a listing" : "entered one by one");
        qv::test::TempDir dir;
        qv::test::WriteFileBytes(dir / "read.xml", "<r/>");
        qv::test::WriteFileBytes(dir / "planned.xml", "<p/>");
        qv::test::WriteFileBytes(dir / "walked.xml", "<w/>");
        qv::test::WriteFileBytes(dir / "free.xml", "<f/>");
        fs::create_directory(dir / "sub");
        fs::create_symlink(dir / "read.xml", dir / "link.xml");
        ASSERT_EQ(link((dir / "read.xml").c_str(), (dir / "hard.xml").c_str()), 0);
        fs::create_symlink(dir / "sub", dir / "sublink");
        qv::test::WriteFileBytes(dir / "sub" / "inner.xml", "<i/>");
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

        LRunLedger ledger;
        std::optional<LRunLedger::FolderScope> scope;
        if (listing)
            scope.emplace();
        ledger.Add(U16Path(dir / "read.xml"), u"it is read");
        ledger.Add(U16Path(dir / "sub" / "inner.xml"), u"it is inner");
        // Through the linked folder, after its target was looked up under its own name.
        ledger.Add(U16Path(dir / "sublink" / "vialink.xml"), u"it is via the link");
        ledger.Add(U16Path(dir / "missing" / "gone.xml"), u"it is nowhere");
        ledger.Add(U16Path(dir / "later.log"), u"it is the log"); // not there yet
        ledger.AddOutput(U16Path(dir / "planned.xml"), u"it is planned");
        // Entered as read after being planned: read wins.
        ledger.AddOutput(U16Path(dir / "both.xml"), u"it is planned");
        ledger.Add(U16Path(dir / "both.xml"), u"it is read too");
        ledger.AddOutput(U16Path(dir / "log.xml"), u"it is the log", LRunLedger::Writer::Log);
        // The log pointed at a DTD a document names, read once the run is under way.
        qv::test::WriteFileBytes(dir / "dtd-log.xml", "<!ELEMENT r ANY>");
        ledger.AddOutput(U16Path(dir / "dtd-log.xml"), u"it is the log", LRunLedger::Writer::Log);
        ledger.Add(U16Path(dir / "dtd-log.xml"), LRunLedger::kReadByTheRun);
        ledger.AddRule([&](const LOutputTarget& target) {
            return target.name == "walked.xml" || target.name == "new-walked.xml"
                       ? std::u16string(u"it is walked")
                       : std::u16string();
        });

        constexpr auto any = LRunLedger::Writer::Any;
        constexpr auto work = LRunLedger::Writer::Work;
        constexpr auto log = LRunLedger::Writer::Log;
        const struct {
            std::string output;
            LRunLedger::Writer writer;
            const char* reason; // null: may be written
        } cases[] = {
            {"read.xml", any, "it is read"},
            {"read.xml", work, "it is read"},
            {"./read.xml", any, "it is read"},
            {"sub/../read.xml", any, "it is read"},
            {"link.xml", any, "it is read"},           // a link to it
            {"hard.xml", any, "it is read"},           // a second name
            {"sublink/inner.xml", any, "it is inner"}, // through a linked folder
            {"sub/vialink.xml", any, "it is via the link"},
            {"sublink/vialink.xml", any, "it is via the link"},
            {"later.log", any, "it is the log"}, // its place, before it exists
            {"later.log", work, "it is the log"},
            {"planned.xml", any, "it is planned"},
            {"planned.xml", work, nullptr}, // the work that planned it writes it
            {"both.xml", work, "it is read too"},
            {"walked.xml", any, "it is walked"},
            {"walked.xml", work, "it is walked"}, // a file a walk reads
            {"new-walked.xml", any, "it is walked"},
            {"new-walked.xml", work, nullptr}, // a walk may find what the work makes
            {"fifo", any, "not a regular file: a FIFO"},
            {"fifo", work, "not a regular file: a FIFO"},
            {"sub", any, "not a regular file: a folder"},
            {"log.xml", any, "it is the log"},
            {"log.xml", work, "it is the log"}, // a unit's output over the log
            {"log.xml", log, nullptr},
            {"planned.xml", log, "it is planned"},
            {"dtd-log.xml", log, "it is a file the run reads"},
            {"dtd-log.xml", any, "it is a file the run reads"},
            {"free.xml", any, nullptr},
            {"new.xml", any, nullptr},
            {"missing/new.xml", any, nullptr}, // a folder still to be made
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.output + (c.writer == work  ? " (own output)"
                                     : c.writer == log ? " (the log)"
                                                       : ""));
            const std::u16string path = U16Path(dir.path()) + u"/" + qv::U16(c.output);
            const std::u16string refusal = ledger.Refusal(path, c.writer);
            if (!c.reason) {
                EXPECT_EQ(U8(refusal), "");
                continue;
            }
            EXPECT_EQ(U8(refusal), "Unable to write output file to " + U8(path) + "\nReason: " + c.reason);
        }
    }
}

// A file's identity stands for it only while a name it was entered by still has it: once the
// run's work replaces its output (and the system may give the freed inode to the log made next),
// the old file under another name is none of the run's; a file read keeps its second name. An
// identity entered again after it went stale takes the new entry's reason.
TEST(RunLedger, AReplacedFileNoLongerHoldsItsOldIdentity) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "planned.xml", "<p/>");
    qv::test::WriteFileBytes(dir / "read.xml", "<r/>");
    ASSERT_EQ(link((dir / "planned.xml").c_str(), (dir / "old-planned.xml").c_str()), 0);
    ASSERT_EQ(link((dir / "read.xml").c_str(), (dir / "read-too.xml").c_str()), 0);
    LRunLedger ledger;
    ledger.AddOutput(U16Path(dir / "planned.xml"), u"it is planned");
    ledger.Add(U16Path(dir / "read.xml"), u"it is read");
    constexpr auto log = LRunLedger::Writer::Log;
    EXPECT_EQ(U8(ledger.Reason(U16Path(dir / "old-planned.xml"), log)), "it is planned");
    // The work writes its output as a new file renamed over the old one.
    qv::test::WriteFileBytes(dir / "planned.new", "<new/>");
    ASSERT_EQ(rename((dir / "planned.new").c_str(), (dir / "planned.xml").c_str()), 0);
    EXPECT_EQ(U8(ledger.Reason(U16Path(dir / "old-planned.xml"), log)), "");
    EXPECT_EQ(U8(ledger.Reason(U16Path(dir / "planned.xml"), log)), "it is planned"); // by place
    EXPECT_EQ(U8(ledger.Reason(U16Path(dir / "read-too.xml"), log)), "it is read");
    ledger.Add(U16Path(dir / "old-planned.xml"), u"it is read later");
    EXPECT_EQ(U8(ledger.Reason(U16Path(dir / "old-planned.xml"), log)), "it is read later");
}

// Every ledger, whoever makes it, holds the settings store's files from its making: each hive,
// the current user's also before it exists, their lock files and the history database.
TEST(RunLedger, EveryLedgerHoldsTheSettingsStore) {
    qv::test::TempDir dir;
    const qv::test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    const qv::test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    qv::test::WriteFileBytes(dir / "config" / "Ostrelin" / "OTHER_HIVE.reg", "# hive\n");
    qv::test::WriteFileBytes(dir / "config" / "Ostrelin" / "notes.txt", "mine");
    const LRunLedger ledger;
    for (const char* file : {"config/Ostrelin/HKEY_CURRENT_USER.reg",
                             "config/Ostrelin/HKEY_CURRENT_USER.reg.lock", "config/Ostrelin/OTHER_HIVE.reg",
                             "config/Ostrelin/OTHER_HIVE.reg.lock", "data/Ostrelin/quorvin.db"})
        for (const auto writer : {LRunLedger::Writer::Any, LRunLedger::Writer::Work, LRunLedger::Writer::Log})
            EXPECT_EQ(U8(ledger.Reason(U16Path(dir / file), writer)), U8(LRunLedger::kSettingsFile)) << file;
    EXPECT_EQ(U8(ledger.Reason(U16Path(dir / "config" / "Ostrelin" / "notes.txt"))), "");
}

// What the parser reads while a scope lives on the thread enters the ledger; other threads and
// reads after the scope do not.
TEST(RunLedger, ReadsEnterWhileAScopeLives) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "in.xml", "<r/>");
    qv::test::WriteFileBytes(dir / "other.xml", "<r/>");
    qv::test::WriteFileBytes(dir / "after.xml", "<r/>");
    LRunLedger ledger;
    {
        const LRunLedger::ReadScope scope(&ledger);
        LRunLedger::NoteRead(U16Path(dir / "in.xml"));
        std::thread([&] { LRunLedger::NoteRead(U16Path(dir / "other.xml")); }).join();
    }
    LRunLedger::NoteRead(U16Path(dir / "after.xml"));
    EXPECT_EQ(U8(ledger.Reason(U16Path(dir / "in.xml"))), U8(LRunLedger::kReadByTheRun));
    EXPECT_EQ(U8(ledger.Reason(U16Path(dir / "other.xml"))), "");
    EXPECT_EQ(U8(ledger.Reason(U16Path(dir / "after.xml"))), "");
}

// A schema's documents enter the ledger before anything is written: what it includes, imports,
// redefines and overrides, followed from document to document (a ring of includes ends), the
// files a Schematron schema includes or extends; a location by file URL, with escapes, in a
// folder above. Only local files: an address of another scheme, a FIFO (never opened) and a file
// that is not there name nothing further.
TEST(RunLedger, ASchemaEntersWhatItReadsBeforeAnythingIsWritten) {
    qv::test::TempDir dir;
    fs::create_directories(dir / "sub");
    const std::string xs = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>";
    const std::string end = "</xs:schema>";
    qv::test::WriteFileBytes(
        dir / "main.xsd",
        xs + "<xs:include schemaLocation='sub/inc.xsd'/>" + "<xs:import namespace='urn:i' schemaLocation='" +
            qv::U8(qv::FileUrlFromPath(U16Path(dir / "imp.xsd"))) + "'/>" +
            "<xs:import namespace='urn:w' schemaLocation='http://x/w.xsd'/>" +
            "<xs:include schemaLocation='missing.xsd'/>" + "<xs:include schemaLocation='fifo'/>" + end);
    qv::test::WriteFileBytes(dir / "sub" / "inc.xsd", xs +
                                                          "<xs:redefine schemaLocation='../red%20one.xsd'/>" +
                                                          "<xs:include schemaLocation='../main.xsd'/>" + end);
    qv::test::WriteFileBytes(dir / "red one.xsd", xs + "<xs:override schemaLocation='over.xsd'/>" + end);
    qv::test::WriteFileBytes(dir / "over.xsd", xs + end);
    qv::test::WriteFileBytes(dir / "imp.xsd", xs + "<xs:include schemaLocation='deep.xsd'/>" + end);
    qv::test::WriteFileBytes(dir / "deep.xsd", xs + end);
    qv::test::WriteFileBytes(dir / "loose.xsd", xs + end);
    qv::test::WriteFileBytes(dir / "rules.sch",
                             "<sch:schema xmlns:sch='http://purl.oclc.org/dsdl/schematron'>"
                             "<sch:include href='patterns.sch'/><sch:pattern><sch:rule context='r'>"
                             "<sch:extends href='sub/rule.sch'/></sch:rule></sch:pattern></sch:schema>");
    qv::test::WriteFileBytes(dir / "patterns.sch",
                             "<sch:pattern xmlns:sch='http://purl.oclc.org/dsdl/schematron'/>");
    qv::test::WriteFileBytes(dir / "sub" / "rule.sch",
                             "<sch:rule xmlns:sch='http://purl.oclc.org/dsdl/schematron'/>");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

    LRunLedger ledger;
    EnterSchemaReferences(ledger, U16Path(dir / "main.xsd"));
    EnterSchemaReferences(ledger, qv::FileUrlFromPath(U16Path(dir / "rules.sch")));
    for (const char* read : {"main.xsd", "sub/inc.xsd", "red one.xsd", "over.xsd", "imp.xsd", "deep.xsd",
                             "missing.xsd", "rules.sch", "patterns.sch", "sub/rule.sch"})
        EXPECT_EQ(ledger.Reason(U16Path(dir / read)), LRunLedger::kReadByTheRun) << read;
    EXPECT_EQ(ledger.Reason(U16Path(dir / "loose.xsd")), u"");
    EXPECT_EQ(U8(ledger.Reason(U16Path(dir / "fifo"))), "not a regular file: a FIFO");
}

} // namespace
