/*
 * Checks the report-files model and the free helpers beside it. The helpers cover status words,
 * column titles and widths, the date pattern built from a short date format, local-time text, row
 * sorting, spare column widths and button states. Each test builds LValidateResults objects by
 * hand and hands a vector of pointers to LReportFilesModel through SetResultsList. It then calls
 * Refresh, with or without the file list forced on, before reading rows, output or selection.
 * ListFixture keeps the owning objects, the pointer vector and the model together, so the pointers
 * the model reads stay live for the whole test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/LReportButtons.h"
#include "editor/core/LReportFiles.h"
#include "engine/results/LValidateResults.h"
#include "engine/validation/LXercesValidator.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

// Only the type decides what the status tests read. Line and description are filled so the record
// looks like a real message.
std::unique_ptr<LValidateResult> Message(std::int32_t type) {
    auto result = std::make_unique<LValidateResult>();
    result->m_type = type;
    result->m_line = 1;
    result->m_description = u"m";
    return result;
}

} // namespace

// Each case starts from a default-constructed results object and sets only the fields it needs.
// Cases that set no kind rely on the default kind, which "valid" and "not valid" expect to read as
// schema validation.
TEST(ReportFiles, StatusWordOfEveryKindAndOutcome) {
    struct Case {
        const char* name;
        std::function<void(LValidateResults&)> fill;
        std::u16string status;
    };
    // The table pins down the decision order. A done object reads by its flags. A validation that
    // is not done reads "no schema/DTD" when no reference flag is set and no error record is
    // present, whatever information or warning records there are. Any error record makes it "other
    // errors". A reference flag or a general message with no records reads "unknown". A kind
    // outside the enum yields an empty word.
    const Case cases[] = {
        {"well-formed",
         [](LValidateResults& r) {
             r.m_kind = LResultsKind::WellFormed;
             r.m_done = r.m_wellFormed = true;
         },
         u"well-formed"},
        {"not well-formed",
         [](LValidateResults& r) {
             r.m_kind = LResultsKind::WellFormed;
             r.m_done = true;
         },
         u"not well-formed"},
        {"well-formed check that never ran", [](LValidateResults& r) { r.m_kind = LResultsKind::WellFormed; },
         u"not well-formed"},
        {"valid", [](LValidateResults& r) { r.m_done = r.m_valid = r.m_hasSchemaReference = true; },
         u"valid"},
        {"not valid", [](LValidateResults& r) { r.m_done = r.m_hasSchemaReference = true; }, u"not valid"},
        {"no schema or DTD, no messages", [](LValidateResults&) {}, u"no schema/DTD"},
        // The validator's own information record says why it did not validate.
        {"no schema or DTD, one information record",
         [](LValidateResults& r) { r.AddResult(Message(kResultMessage)); }, u"no schema/DTD"},
        {"no schema or DTD, a warning", [](LValidateResults& r) { r.AddResult(Message(kResultWarning)); },
         u"no schema/DTD"},
        {"no schema or DTD, an error", [](LValidateResults& r) { r.AddResult(Message(kResultError)); },
         u"other errors"},
        {"not done with a reference and messages",
         [](LValidateResults& r) {
             r.m_usesExternalSchema = true;
             r.AddResult(Message(kResultError));
         },
         u"other errors"},
        {"not done with a reference, no messages", [](LValidateResults& r) { r.m_isSchemaFile = true; },
         u"unknown"},
        {"not done for a stated reason, no messages",
         [](LValidateResults& r) { r.m_generalMessage = u"cannot open"; }, u"unknown"},
        {"rule engine not done", [](LValidateResults& r) { r.m_kind = LResultsKind::Schematron; },
         u"unknown"},
        {"signature valid",
         [](LValidateResults& r) {
             r.m_kind = LResultsKind::SignatureVerification;
             r.m_done = r.m_valid = true;
         },
         u"valid"},
        {"signature invalid",
         [](LValidateResults& r) {
             r.m_kind = LResultsKind::SignatureVerification;
             r.m_done = true;
         },
         u"invalid"},
        {"signature not verified",
         [](LValidateResults& r) { r.m_kind = LResultsKind::SignatureVerification; }, u"no verification"},
        {"signed",
         [](LValidateResults& r) {
             r.m_kind = LResultsKind::Signing;
             r.m_done = true;
         },
         u"signed"},
        {"not signed", [](LValidateResults& r) { r.m_kind = LResultsKind::Signing; }, u"not signed"},
        {"conversion with one error",
         [](LValidateResults& r) {
             r.m_kind = LResultsKind::Conversion;
             r.m_done = true;
             r.AddResult(Message(kResultError));
         },
         u"failed"},
        {"conversion with a warning only",
         [](LValidateResults& r) {
             r.m_kind = LResultsKind::Conversion;
             r.m_done = true;
             r.AddResult(Message(kResultWarning));
         },
         u"success"},
        {"JSON to CSV with one error",
         [](LValidateResults& r) {
             r.m_kind = LResultsKind::JsonToCsv;
             r.m_done = true;
             r.AddResult(Message(kResultError));
         },
         u"failed"},
        {"JSON to CSV done",
         [](LValidateResults& r) {
             r.m_kind = LResultsKind::JsonToCsv;
             r.m_done = true;
         },
         u"success"},
        {"conversion not done", [](LValidateResults& r) { r.m_kind = LResultsKind::Conversion; },
         u"no conversion"},
        {"unknown kind", [](LValidateResults& r) { r.m_kind = static_cast<LResultsKind>(99); }, u""},
    };
    // The status column is sized to the widest of the sample words: every word must be one.
    const std::vector<std::u16string> samples = ReportFileColumnSamples(1, "");
    // Column 1 is the status column, so its samples are the candidate status words. The empty word
    // of the unknown kind is skipped below because it is not one of them.
    for (const Case& c : cases) {
        LValidateResults results;
        c.fill(results);
        EXPECT_EQ(ReportStatusText(results), c.status) << c.name;
        if (!c.status.empty()) {
            EXPECT_NE(std::find(samples.begin(), samples.end(), c.status), samples.end()) << c.name;
        }
    }
}

// What the validator really returns for a file without any schema or DTD reference (one
// information record saying so) reads as the console reads it, not as "other errors".
TEST(ReportFiles, AFileWithoutReferenceReadsNoSchemaOrDTD) {
    // A real validator in SAX mode checks a document with no DOCTYPE and no schema location. The
    // ASSERTs confirm the outcome is NoReference with at least one record. A change in what the
    // validator returns then fails here, before the status word is compared.
    const qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir.path() / "plain.xml", "<plain><a/></plain>\n");
    LXercesValidator validator;
    validator.SetSAXMode(true);
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    const auto results = validator.ValidateFile(qv::test::U16Path(dir.path() / "plain.xml"));
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->GetOutcome(), LValidateResults::Outcome::NoReference);
    ASSERT_GT(results->GetCount(), 0u);
    EXPECT_EQ(ReportStatusText(*results), u"no schema/DTD");
}

// The model takes its titles and empty-list text from the kind of the first entry in the list.
// Only Validation, and a kind outside the enum, use "Error count" for column 2. Every other kind
// uses "Message count".
TEST(ReportFiles, TitlesAndNoItemsTextByTheFirstKind) {
    struct Case {
        LResultsKind kind;
        std::u16string countTitle;
        std::u16string noItems;
    };
    const Case cases[] = {
        {LResultsKind::Validation, u"Error count", u"No validation result available."},
        {LResultsKind::SignatureVerification, u"Message count",
         u"No signature verification result available."},
        {LResultsKind::Conversion, u"Message count", u"No JSON conversion result available."},
        {LResultsKind::Signing, u"Message count", u"No signature signing result available."},
        {LResultsKind::JsonToCsv, u"Message count", u"No JSON to CSV conversion result available."},
        {static_cast<LResultsKind>(9), u"Error count", u"No validation result available."},
    };
    for (const Case& c : cases) {
        LValidateResults first;
        first.m_kind = c.kind;
        // The model is given the address of this vector, so the vector is declared before the
        // model and outlives it within the iteration.
        std::vector<const LValidateResults*> list{&first};
        LReportFilesModel model;
        model.SetResultsList(&list);
        const auto columns = model.GetFileColumns();
        ASSERT_EQ(columns.size(), 4u);
        EXPECT_EQ(columns[2].m_title, c.countTitle) << static_cast<int>(c.kind);
        EXPECT_EQ(model.GetNoItemsText(), c.noItems) << static_cast<int>(c.kind);
    }
    // No first object (none, or null): validation's words.
    std::vector<const LValidateResults*> list{nullptr};
    // A null first entry gives the same words as Validation. The fixed columns are checked on the
    // free function: Files is 400 wide and Time is 120.
    LReportFilesModel model;
    model.SetResultsList(&list);
    EXPECT_EQ(model.GetFileColumns()[2].m_title, u"Error count");
    const auto columns = ReportFileColumns(LResultsKind::Validation);
    EXPECT_EQ(columns[0].m_title, u"Files");
    EXPECT_EQ(columns[0].m_width, 400);
    EXPECT_EQ(columns[1].m_title, u"Status");
    EXPECT_EQ(columns[3].m_title, u"Time");
    EXPECT_EQ(columns[3].m_width, 120);
}

// The short date format is turned into a pattern with a four-digit year and "%X" appended. "%e"
// becomes "%d", and "%D" and "%F" are expanded. The E and O modifiers are dropped, and "%%" stays
// literal. Separators are kept but cut to four characters, and a trailing separator is left out.
// For example, "%d/%m/%y" gives "%d/%m/%Y %X". A field order of no locale, or a format without a
// full date, gives an empty pattern.
TEST(ReportFiles, TimePatternFromTheShortDateFormat) {
    const std::pair<const char*, const char*> cases[] = {
        {"%m/%d/%y", "%m/%d/%Y %X"},               // C, en_US
        {"%d.%m.%Y", "%d.%m.%Y %X"},               // de_DE
        {"%Y-%m-%d", "%Y-%m-%d %X"},               // sv_SE
        {"%d/%m/%y", "%d/%m/%Y %X"},               // en_GB
        {"%e.%m.%Y", "%d.%m.%Y %X"},               // day without leading zero
        {"%D", "%m/%d/%Y %X"},                     // whole-date short forms
        {"%F", "%Y-%m-%d %X"},                     //
        {"%Ey-%Om-%Od", "%Y-%m-%d %X"},            // alternative forms
        {"%d. %m. %Y", "%d. %m. %Y %X"},           // a separator with a blank
        {"%d-----%m-----%Y", "%d----%m----%Y %X"}, // at most 4 characters
        {"%d%%%m%%%Y", "%d%%%m%%%Y %X"},           // a percent sign stays literal
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5",
         "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5 %X"}, // ja_JP: signs
        {"%Y. %m. %d.", "%Y. %m. %d %X"},                  // hu_HU: one separator, the last dot left out
        {"%y-%d-%m", ""},                                  // an order of no locale
        {"%H:%M", ""},                                     // no date at all
        {"", ""},
    };
    for (const auto& [format, pattern] : cases)
        EXPECT_EQ(ReportTimePattern(format), pattern) << format;
}

// TZ is forced to UTC so local time equals UTC. The old value is put back at the end, and tzset
// runs on both sides so the C library rereads it.
TEST(ReportFiles, CheckTimeIsFormattedInLocalTime) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 86400 + 3600 + 61 = 90061 seconds is one day, one hour, one minute and one second after the
    // epoch, which gives 02.01.1970 01:01:01. An empty pattern gives empty text.
    EXPECT_EQ(FormatReportTime(86400 + 3600 + 61, "%d.%m.%Y %X"), u"02.01.1970 01:01:01");
    EXPECT_EQ(FormatReportTime(86400, ""), u"");
    // The time column is sized to a morning and an evening time of a wide date.
    EXPECT_EQ(ReportFileColumnSamples(3, "%d.%m.%Y %X"),
              (std::vector<std::u16string>{u"28.12.2026 10:58:58", u"28.12.2026 22:58:58"}));
    // Restores TZ only if it was set before; otherwise removes it, so later tests see the
    // environment they started with.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

namespace {

// Every path gets an object that is done, valid and referenced, with one warning. Each file row
// therefore reads "valid" with count "1".
struct ListFixture {
    ListFixture(std::initializer_list<const char16_t*> paths) {
        for (const char16_t* path : paths) {
            auto results = std::make_unique<LValidateResults>();
            results->m_path = path;
            results->m_done = results->m_valid = results->m_hasSchemaReference = true;
            results->AddResult(Message(kResultWarning));
            // The raw pointer is taken before the unique_ptr is moved into owned, because the
            // moved-from pointer would give null.
            list.push_back(results.get());
            owned.push_back(std::move(results));
        }
        // The model is given the vector's address, not a copy of its contents. Entries added to
        // list later are seen at the next Refresh.
        model.SetResultsList(&list);
    }
    std::vector<std::unique_ptr<LValidateResults>> owned;
    std::vector<const LValidateResults*> list;
    LReportFilesModel model;
};

// Turns the out-parameter of GetSelectedResults into a return value for compact comparisons.
std::vector<const LValidateResults*> Selected(const LReportFilesModel& model) {
    std::vector<const LValidateResults*> out;
    model.GetSelectedResults(out);
    return out;
}

} // namespace

// With the file list forced on and no results, the root reads "Files processed" and there are no
// file rows, messages or selection.
TEST(ReportFiles, EmptyListWithFilesShownHasOnlyTheRoot) {
    ListFixture f({});
    f.model.Refresh(true);
    EXPECT_TRUE(f.model.IsFilesListShown());
    EXPECT_EQ(f.model.GetRootText(), u"Files processed");
    EXPECT_FALSE(f.model.HasFileRows());
    EXPECT_TRUE(f.model.GetOutput().GetRows().empty());
    EXPECT_EQ(f.model.GetNoItemsText(), u"No validation result available.");
    EXPECT_TRUE(Selected(f.model).empty());
}

// With one object and the list not forced, the messages of that object are shown directly.
TEST(ReportFiles, OneResultsObjectShowsItsMessagesAtOnce) {
    ListFixture f({u"/data/a.xml"});
    f.model.Refresh(false);
    EXPECT_FALSE(f.model.IsFilesListShown());
    EXPECT_EQ(f.model.GetCurrentResults(), f.list[0]);
    EXPECT_EQ(f.model.GetOutput().GetRows().size(), 2u);
    // Without the file list the selection is the current results.
    EXPECT_EQ(Selected(f.model), (std::vector<const LValidateResults*>{f.list[0]}));
    EXPECT_FALSE(f.model.HasSelectedFileRows());

    // Shown always: the root reads "Files" and the row the whole path, messages at once.
    f.model.Refresh(true);
    EXPECT_TRUE(f.model.IsFilesListShown());
    EXPECT_EQ(f.model.GetRootText(), u"Files");
    EXPECT_TRUE(f.model.IsRootBold());
    ASSERT_EQ(f.model.GetFileRows().size(), 1u);
    EXPECT_EQ(f.model.GetFileRows()[0].m_name, u"/data/a.xml");
    EXPECT_EQ(f.model.GetFileRows()[0].m_status, u"valid");
    EXPECT_EQ(f.model.GetFileRows()[0].m_count, u"1");
    EXPECT_EQ(f.model.GetOutput().GetRows().size(), 2u);
    EXPECT_TRUE(Selected(f.model).empty());
}

// The null entry is skipped, so three entries give three rows. The root shows the folder of the
// first path, and the rows show file names only. Selection indexes count the root as 0: index 2 is
// the second file row, owned[1].
TEST(ReportFiles, SeveralResultsShowFolderNamesAndTheSelectionRules) {
    ListFixture f({u"/data/x/a.xml", u"/data/y/b.xml", u"c.xml"});
    f.list.insert(f.list.begin() + 1, nullptr); // a null entry gets no row
    f.model.Refresh(false);
    EXPECT_TRUE(f.model.IsFilesListShown());
    EXPECT_EQ(f.model.GetRootText(), u"/data/x");
    ASSERT_EQ(f.model.GetFileRows().size(), 3u);
    EXPECT_EQ(f.model.GetFileRows()[0].m_name, u"a.xml");
    EXPECT_EQ(f.model.GetFileRows()[1].m_name, u"b.xml");
    EXPECT_EQ(f.model.GetFileRows()[2].m_name, u"c.xml");
    EXPECT_TRUE(f.model.GetOutput().GetRows().empty());
    EXPECT_EQ(f.model.GetCurrentResults(), nullptr);
    EXPECT_TRUE(f.model.HasFileRows());
    EXPECT_FALSE(f.model.HasSelectedFileRows());

    // One row: its messages.
    f.model.SetSelected(2, true);
    EXPECT_TRUE(f.model.OnFilesSelectionChanged(true));
    EXPECT_EQ(f.model.GetCurrentResults(), f.owned[1].get());
    EXPECT_EQ(f.model.GetOutput().GetRows().size(), 2u);
    // A second row: the messages list empties; both in row order.
    f.model.SetSelected(1, true);
    EXPECT_TRUE(f.model.OnFilesSelectionChanged(true));
    EXPECT_EQ(f.model.GetCurrentResults(), nullptr);
    EXPECT_TRUE(f.model.GetOutput().GetRows().empty());
    EXPECT_TRUE(f.model.HasSelectedFileRows());
    EXPECT_EQ(Selected(f.model), (std::vector<const LValidateResults*>{f.owned[0].get(), f.owned[1].get()}));
    // A deselection notice with several rows still selected changes nothing.
    f.model.SetSelected(3, true);
    f.model.SetSelected(3, false);
    EXPECT_FALSE(f.model.OnFilesSelectionChanged(false));
    // No row selected: nothing changes.
    f.model.SetSelected(1, false);
    f.model.SetSelected(2, false);
    EXPECT_FALSE(f.model.OnFilesSelectionChanged(false));
    // The root alone carries no results: the messages list empties.
    f.model.SetSelected(1, true);
    f.model.OnFilesSelectionChanged(true);
    ASSERT_FALSE(f.model.GetOutput().GetRows().empty());
    f.model.SetSelected(1, false);
    f.model.SetSelected(0, true);
    EXPECT_TRUE(f.model.OnFilesSelectionChanged(true));
    EXPECT_EQ(f.model.GetCurrentResults(), nullptr);
    EXPECT_TRUE(f.model.GetOutput().GetRows().empty());
    EXPECT_FALSE(f.model.HasSelectedFileRows());
    EXPECT_TRUE(Selected(f.model).empty());

    // Clear drops the rows and the current object. Later rows added with the second argument true
    // keep the full path, and a null object only marks the root bold without adding a row.
    f.model.Clear();
    EXPECT_FALSE(f.model.HasFileRows());
    EXPECT_EQ(f.model.GetCurrentResults(), nullptr);
    // Added rows keep the whole path when files are always shown; null only marks the root.
    f.model.AddFilesRow(nullptr, true);
    EXPECT_TRUE(f.model.IsRootBold());
    EXPECT_FALSE(f.model.HasFileRows());
    f.model.AddFilesRow(f.owned[2].get(), true);
    f.model.AddFilesRow(f.owned[1].get(), true);
    EXPECT_EQ(f.model.GetFileRows()[1].m_name, u"/data/y/b.xml");
}

// The spare column takes what the window leaves after the other columns. Index 1 of the message
// widths and index 0 of the file widths hold 999 for the spare column itself, which the expected
// values show is left out of the sums.
TEST(ReportFiles, SpareColumnWidths) {
    struct Case {
        int window, rows, fit, messages, files;
    };
    // Other columns: 80 + 80 + 120 = 280 (messages: 24 + 80 + 80 = 184); scroll bar 15.
    const Case cases[] = {
        {800, 5, 10, 800 - 184 - 2, 800 - 280 - 2},
        {800, 10, 10, 800 - 184 - 2, 800 - 280 - 21}, // the file list counts a full list as scrolling
        {800, 11, 10, 800 - 184 - 23, 800 - 280 - 21},
        {250, 11, 10, 100, 200}, // a very narrow window keeps the minimums
    };
    for (const Case& c : cases) {
        LReportListGeometry messages{c.window, {24, 999, 80, 80}, c.rows, c.fit, 15};
        LReportListGeometry files{c.window, {999, 80, 80, 120}, c.rows, c.fit, 15};
        EXPECT_EQ(ReportMessagesSpareWidth(messages), c.messages) << c.window << " " << c.rows;
        EXPECT_EQ(ReportFilesSpareWidth(files), c.files) << c.window << " " << c.rows;
    }
}

// CompareReportRows returns -1, 0 or 1, and each case is checked in both orders so the result must
// flip sign. Text compares by code unit, so "B" sorts before "a". Empty text sorts first, and the
// count column compares as numbers. The time column returns 0 and so keeps the present order. When
// both texts are empty, a set check state decides before the image: check 0 vs 1 gives -1 although
// image 3 > 1. With no check state, image 3 vs 1 gives 1.
TEST(ReportFiles, SortOrderOfTheFileList) {
    auto row = [](std::u16string name, std::u16string status, std::u16string count, int check = -1,
                  int image = 0) {
        // All rows share one time cell. Check -1 means no check state.
        return LReportSortRow{
            {std::move(name), std::move(status), std::move(count), u"12/14/2026 10:00:00"}, check, image};
    };
    struct Case {
        LReportSortRow a, b;
        int subItem;
        int order;
    };
    const Case cases[] = {
        {row(u"B.xml", u"", u"1"), row(u"a.xml", u"", u"1"), 0, -1}, // ordinal: upper case first
        {row(u"a.xml", u"", u"1"), row(u"a.xml", u"", u"1"), 0, 0},
        {row(u"b", u"valid", u""), row(u"a", u"not valid", u""), 1, 1},
        {row(u"", u"", u"", -1, 3), row(u"", u"", u"", -1, 1), 0, 1}, // no text: by image
        {row(u"", u"", u"", 0, 3), row(u"", u"", u"", 1, 1), 0, -1},  // no text: by check state
        {row(u"", u"x", u""), row(u"a", u"x", u""), 0, -1},           // empty text first
        {row(u"a", u"", u"9"), row(u"a", u"", u"10"), 2, -1},         // counts as numbers
        {row(u"a", u"", u"200"), row(u"a", u"", u"30"), 2, 1},
        {row(u"z", u"", u"1"), row(u"a", u"", u"2"), 3, 0}, // time keeps the order
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareReportRows(c.a, c.b, c.subItem), c.order) << c.subItem;
        EXPECT_EQ(CompareReportRows(c.b, c.a, c.subItem), -c.order) << c.subItem;
    }
}

// The dialog's opening state, its later state and the Reports tab buttons all follow the model's
// rows and selection.
TEST(ReportFiles, ButtonsAroundTheReportWindow) {
    using Paths = std::vector<std::u16string>;
    // The report dialog over one results object without the file list: both at once, and the
    // file opened is the one shown.
    ListFixture one({u"/d/a.xml"});
    one.model.Refresh(false);
    EXPECT_TRUE(GetReportDialogButtonsAtOpening(one.model).m_copy);
    EXPECT_TRUE(GetReportDialogButtonsAtOpening(one.model).m_open);
    EXPECT_EQ(GetReportFilesToOpen(one.model), (Paths{u"/d/a.xml"}));

    // With the file list and nothing selected: copying waits for a row, opening opens nothing.
    ListFixture two({u"/d/a.xml", u"/d/b.xml"});
    // At opening, Open is enabled even with nothing selected. Once the selection is read, Open
    // needs a file row and the list of files to open is empty.
    two.model.Refresh(true);
    EXPECT_FALSE(GetReportDialogButtonsAtOpening(two.model).m_copy);
    EXPECT_TRUE(GetReportDialogButtonsAtOpening(two.model).m_open);
    EXPECT_FALSE(GetReportDialogButtons(two.model, false, false).m_open);
    EXPECT_TRUE(GetReportFilesToOpen(two.model).empty());
    EXPECT_EQ(GetReportsTabButtons(two.model).m_openReport, false);
    EXPECT_EQ(GetReportsTabButtons(two.model).m_clearAllReports, true);
    // The root row alone is no file row.
    two.model.SetSelected(0, true);
    two.model.OnFilesSelectionChanged(true);
    EXPECT_FALSE(GetReportDialogButtons(two.model, false, false).m_open);
    EXPECT_FALSE(GetReportDialogButtons(two.model, false, false).m_copy);
    // One row selected enables both; the host's answer overrides opening.
    two.model.SetSelected(0, false);
    two.model.SetSelected(2, true);
    two.model.OnFilesSelectionChanged(true);
    const LReportDialogButtons selected = GetReportDialogButtons(two.model, false, false);
    EXPECT_TRUE(selected.m_copy);
    EXPECT_TRUE(selected.m_open);
    // When the second argument is true, the third decides Open: (true, false) disables it and
    // (true, true) enables it. With (false, false) the selection alone decides.
    EXPECT_FALSE(GetReportDialogButtons(two.model, true, false).m_open);
    EXPECT_TRUE(GetReportDialogButtons(two.model, true, true).m_open);
    EXPECT_TRUE(GetReportsTabButtons(two.model).m_openReport);
    // The second selected row brings its path in row order, /d/a.xml then /d/b.xml.
    two.model.SetSelected(1, true);
    two.model.OnFilesSelectionChanged(true);
    EXPECT_EQ(GetReportFilesToOpen(two.model), (Paths{u"/d/a.xml", u"/d/b.xml"}));

    // An empty Reports tab: both disabled.
    ListFixture none({});
    // With no rows, Clear All is disabled as well, unlike the two-row case.
    none.model.Refresh(true);
    EXPECT_FALSE(GetReportsTabButtons(none.model).m_openReport);
    EXPECT_FALSE(GetReportsTabButtons(none.model).m_clearAllReports);
}
