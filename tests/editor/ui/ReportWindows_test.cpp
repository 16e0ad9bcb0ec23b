// The report windows on screen: the Results pane after a real check, its stop line and menu,
// the Reports tab's add, open and clear, and the report dialog with one and two results.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/mimetype.h>
#include <wx/uiaction.h>

#include "editor/core/LReportRows.h"
#include "editor/ui/FileTypeIcons.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "editor/ui/LQuorvinResultsPane.h"
#include "editor/ui/LReportCtrl.h"
#include "editor/ui/QuorvinGantryReportDlg.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResults.h"
#include "engine/validation/LXercesValidator.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

// The check the Editor's commands run: validation (or well-formedness) in SAX mode.
std::unique_ptr<LValidateResults> Check(const fs::path& file, bool wellFormed = false) {
    // Every call builds its own catalog and validator.
    LXMLCatalog catalog;
    LXercesValidator validator;
    validator.SetSAXMode(true);
    EXPECT_TRUE(validator.Init(&catalog, nullptr, false));
    LValidateItem item;
    item.m_path = qv::test::U16Path(file);
    // The flag picks the well-formedness check instead of validation.
    auto results = wellFormed ? validator.CheckWellFormed(item) : validator.Validate(item);
    EXPECT_TRUE(results);
    if (results)
        results->m_time = 1700000000;
    return results;
}

std::unique_ptr<LValidateResults> WithMessages(const std::u16string& path, int count) {
    auto results = std::make_unique<LValidateResults>();
    results->m_path = path;
    results->m_done = true;
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<LValidateResult>();
        record->m_type = kResultError;
        record->m_line = static_cast<std::uint32_t>(i + 1);
        record->m_column = 2;
        record->SetDescription(u"message " + qv::U16(std::to_string(i + 1)));
        results->Add(std::move(record));
    }
    return results;
}

// The lines xmllint names in its messages on the file.
std::set<long> XmllintLines(const fs::path& file, bool valid) {
    // --valid is added only for validation, matching the check that Check runs.
    std::vector<std::string> argv{"xmllint", "--noout"};
    if (valid)
        argv.push_back("--valid");
    // xmllint runs in the file's folder and is given only the name, so its messages begin with the
    // name.
    argv.push_back(file.filename().string());
    qv::test::ProgramOptions options;
    options.cwd = file.parent_path();
    const qv::test::ProgramRun run = qv::test::RunProgram(argv, options);
    std::set<long> lines;
    // Takes the number after the name from lines of xmllint's error output: "invalid.xml:12: ..."
    // yields 12.
    const std::regex line("^" + file.filename().string() + ":([0-9]+):");
    std::smatch m;
    std::istringstream in(run.err);
    for (std::string text; std::getline(in, text);)
        if (std::regex_search(text, m, line))
            lines.insert(std::stol(m[1]));
    return lines;
}

std::string ClipboardText() {
    // Returns an empty string when the clipboard cannot be opened or holds no text.
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->GetData(data))
        return {};
    return data.GetText().utf8_string();
}

std::size_t Count(const std::string& text, const std::string& what) {
    // The search restarts one character after each match, so overlapping matches count: "aa"
    // occurs twice in "aaa".
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Records each message click as its row and item data, allowing the default each time, and counts
// clears.
class Recorder : public LReportCtrlValidatorWndParentInterface {
public:
    void OnMessageClicked(int row, std::intptr_t itemData, bool& allowDefault) override {
        clicks.emplace_back(row, itemData);
        allowDefault = true;
    }
    void OnResultsCleared() override { ++cleared; }
    std::vector<std::pair<int, std::intptr_t>> clicks;
    int cleared = 0;
};

// A 760×520 frame, shown and active. Each test creates its own window inside it.
class ReportWindows : public GuiTest {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "report windows", wxPoint(10, 10), wxSize(760, 520));
        qv::ui::LayOutBeforeFirstShow(*m_frame); // as the program shows its windows
        m_frame->Show();
        WaitUntilActive(*m_frame);
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override {
        m_frame->Destroy();
        Pump();
        GuiTest::TearDown();
    }

    // Scrolls the row into view before finding it. The ASSERT ends only this helper, and the
    // calling test goes on. x 60 lands inside the row's first columns.
    static void ClickRow(LReportCtrl* list, long item, int modifier = 0) {
        list->EnsureVisible(item);
        Pump(20ms);
        const wxRect rect = list->GetItemRect(item);
        ASSERT_FALSE(rect.IsEmpty()) << "row " << item << " is not in view";
        wxUIActionSimulator input;
        if (modifier)
            input.KeyDown(modifier);
        input.MouseMove(list->GetRowsWindow()->ClientToScreen(wxPoint(60, rect.y + 8)));
        input.MouseClick();
        if (modifier)
            input.KeyUp(modifier);
        Pump(50ms);
    }

    // Fixed columns show their titles and every cell whole at the list's font.
    static void ExpectColumnsFit(LReportCtrl* list, std::initializer_list<int> columns) {
        for (const int c : columns) {
            EXPECT_GE(list->GetColumnWidth(c), list->GetHeaderWidthFor(c)) << "title of column " << c;
            for (long row = 0; row < list->GetItemCount(); ++row)
                EXPECT_EQ(list->GetShownText(row, c).utf8_string(), list->GetItemText(row, c).utf8_string())
                    << "row " << row << " column " << c;
        }
    }

    static std::vector<std::string> Column(LReportCtrl* list, int column) {
        std::vector<std::string> texts;
        for (long i = 0; i < list->GetItemCount(); ++i)
            texts.push_back(list->GetItemText(i, column).utf8_string());
        return texts;
    }

    wxFrame* m_frame = nullptr;
};

// The pane after validating fixtures: the headline in words, and error rows on the lines that
// xmllint also names.
TEST_F(ReportWindows, ResultsPaneShowsTheCheckWithTheLinesXmllintNames) {
    auto* pane = new LQuorvinResultsPane(m_frame);
    // The frame is already shown, so the new pane needs a size event to be laid out.
    m_frame->SendSizeEvent();
    struct Case {
        const char* file;
        bool wellFormedCheck;
        const char* firstRow; // the outcome in words when there are no messages
    };
    // With no messages the first row states the outcome in words. Otherwise it shows the first
    // message's severity.
    const Case cases[] = {
        {"cli/valid.xml", false, "The file is valid."},
        {"cli/invalid.xml", false, "Error"},
        {"cli/notwf.xml", true, "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = qv::test::DataPath(c.file);
        auto results = Check(file, c.wellFormedCheck);
        ASSERT_TRUE(results);
        pane->ShowResults(results.get(), false, nullptr);
        LReportCtrl* list = pane->GetReportWindow()->GetMessagesList();
        // A single results object shows its messages without the files list.
        EXPECT_FALSE(pane->GetReportWindow()->IsFilesListShown());
        ASSERT_GT(list->GetItemCount(), 0);
        EXPECT_EQ(list->GetItemText(0, 1).utf8_string(), c.firstRow);
        std::set<long> lines;
        // Rows with negative data, such as the headline, carry no line and are skipped.
        for (long i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItemData(i) >= 0)
                lines.insert(std::stol(list->GetItemText(i, 2).utf8_string()));
        // Validation is compared with xmllint --valid, and the well-formedness check with plain
        // xmllint.
        EXPECT_EQ(lines, XmllintLines(file, !c.wellFormedCheck));
        ExpectColumnsFit(list, {2, 3});
        if (std::string(c.file) == "cli/invalid.xml") {
            Pump(100ms);
            SaveScreenshot("invalid");
        }
    }
    // The pane shows a copy: the caller's object may go.
    pane->ShowResults(nullptr, false, nullptr);
    // Passing null clears the pane: no results and no rows.
    EXPECT_FALSE(pane->HasResults());
    EXPECT_EQ(pane->GetReportWindow()->GetMessagesList()->GetItemCount(), 0);
}

// The display limit cuts the copy; the stop line leads nowhere; the menu copies and clears.
TEST_F(ReportWindows, ResultsPaneLimitStopLineAndMenu) {
    auto* pane = new LQuorvinResultsPane(m_frame);
    m_frame->SendSizeEvent();
    Recorder owner;
    {
        // Before any results, copy and clear are disabled. The menu lives in its own block and is
        // freed there.
        std::unique_ptr<wxMenu> menu = pane->CreateMenu();
        EXPECT_FALSE(menu->IsEnabled(LQuorvinResultsPane::kCopyResultsCommand));
        EXPECT_FALSE(menu->IsEnabled(LQuorvinResultsPane::kClearResultsCommand));
    }
    auto results = WithMessages(u"/tmp/many.xml", 3);
    struct Case {
        int limit;
        long messageRows;
        bool stopLine;
    };
    // With three messages: limit 2 shows 2 message rows plus the stop line. Limit 3 shows 3 plus
    // the stop line. Limit 4 shows 3 with no stop line, and so does limit 0, so 0 does not cut.
    for (const Case& c : {Case{2, 3, true}, Case{3, 4, true}, Case{4, 3, false}, Case{0, 3, false}}) {
        SCOPED_TRACE(c.limit);
        pane->SetDisplayLimit(c.limit);
        pane->ShowResults(results.get(), false, &owner);
        LReportCtrl* list = pane->GetReportWindow()->GetMessagesList();
        long messages = 0;
        for (long i = 0; i < list->GetItemCount(); ++i)
            messages += list->GetItemData(i) >= 0 || list->GetItemData(i) == kReportItemNoTarget ? 1 : 0;
        EXPECT_EQ(messages, c.messageRows);
        const wxString last = list->GetItemText(list->GetItemCount() - 1, 1);
        // The last row is the stop line exactly in the cases that expect one.
        EXPECT_EQ(list->GetItemData(list->GetItemCount() - 1) == kReportItemNoTarget, c.stopLine);
    }
    pane->SetDisplayLimit(2);
    pane->ShowResults(results.get(), false, &owner);
    LReportCtrl* list = pane->GetReportWindow()->GetMessagesList();
    const long stop = list->GetItemCount() - 1;
    // The stop line is clicked first and then the row above it. Each click reaches the owner with
    // its row and item data: kReportItemNoTarget for the stop line, 1 for the message above.
    ClickRow(list, stop);
    ClickRow(list, stop - 1);
    ASSERT_EQ(owner.clicks.size(), 2u);
    EXPECT_EQ(owner.clicks[0], std::make_pair(static_cast<int>(stop), kReportItemNoTarget));
    EXPECT_EQ(owner.clicks[1], std::make_pair(static_cast<int>(stop - 1), std::intptr_t{1}));

    std::unique_ptr<wxMenu> menu = pane->CreateMenu();
    EXPECT_TRUE(menu->IsEnabled(LQuorvinResultsPane::kCopyResultsCommand));
    EXPECT_TRUE(menu->IsEnabled(LQuorvinResultsPane::kClearResultsCommand));
    // The copy goes to the clipboard as XML holding one file element and its results.
    pane->RunMenuCommand(LQuorvinResultsPane::kCopyResultsCommand);
    const std::string xml = ClipboardText();
    EXPECT_EQ(Count(xml, "<file "), 1u) << xml;
    EXPECT_EQ(Count(xml, "<result "), 3u) << xml; // the copy holds the stop line too
    EXPECT_NE(xml.find("path=\"/tmp/many.xml\""), std::string::npos) << xml;
    // Clearing notifies the owner once and empties the list.
    pane->RunMenuCommand(LQuorvinResultsPane::kClearResultsCommand);
    EXPECT_EQ(owner.cleared, 1);
    EXPECT_FALSE(pane->HasResults());
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(ReportWindows, ReportsTabAddsOpensAndClears) {
    auto* tab = new LQuorvinReportsParentWnd(m_frame);
    m_frame->SendSizeEvent();
    std::u16string opened;
    std::u16string openedName;
    // Opening hands the report text and a file name to this callback.
    tab->SetOpenText([&](const std::u16string& text, const std::u16string& name) {
        opened = text;
        openedName = name;
    });
    LReportCtrlValidatorWnd* window = tab->GetReportWindow();
    LReportCtrl* files = window->GetFilesList();
    // An empty tab shows a single placeholder row.
    EXPECT_EQ(Column(files, 0), std::vector<std::string>{"Files processed"});
    EXPECT_FALSE(tab->GetClearAllReportsButton()->IsEnabled());

    tab->AddReport(Check(qv::test::DataPath("cli/invalid.xml")));
    // A null report adds nothing: the count below is 2 after two real reports.
    tab->AddReport(nullptr);
    // The first report's messages show at once.
    EXPECT_GT(window->GetMessagesList()->GetItemCount(), 1);
    EXPECT_TRUE(tab->GetClearAllReportsButton()->IsEnabled());
    EXPECT_FALSE(tab->GetOpenReportButton()->IsEnabled());
    // Adding a second report leaves the shown messages unchanged.
    const long messagesBefore = window->GetMessagesList()->GetItemCount();
    tab->AddReport(Check(qv::test::DataPath("cli/valid.xml")));
    EXPECT_EQ(tab->GetReportCount(), 2u);
    const std::string valid = qv::test::DataPath("cli/valid.xml").string();
    // After the "Files" row, files are listed in the order added, with their outcome in column 1.
    EXPECT_EQ(Column(files, 0),
              (std::vector<std::string>{"Files", qv::test::DataPath("cli/invalid.xml").string(), valid}));
    EXPECT_EQ(Column(files, 1), (std::vector<std::string>{"", "not valid", "valid"}));
    EXPECT_EQ(window->GetMessagesList()->GetItemCount(), messagesBefore);

    // Selecting two files clears the messages list and enables opening.
    ClickRow(files, 1);
    ClickRow(files, 2, WXK_CONTROL);
    EXPECT_EQ(window->GetMessagesList()->GetItemCount(), 0); // two files: no messages
    EXPECT_TRUE(tab->GetOpenReportButton()->IsEnabled());
    Pump(100ms);
    // Both buttons show whole in the bar under the list.
    const wxSize client = tab->GetClientSize();
    // Each button lies below the report window and inside the tab's client area.
    for (wxButton* button : {tab->GetOpenReportButton(), tab->GetClearAllReportsButton()}) {
        SCOPED_TRACE(button->GetLabel().utf8_string());
        const wxRect rect = button->GetRect();
        EXPECT_GT(rect.y, window->GetRect().GetBottom());
        EXPECT_LT(rect.GetBottom(), client.y);
        EXPECT_GE(rect.x, 0);
        EXPECT_LT(rect.GetRight(), client.x);
    }
    // The open button sits left of the clear button.
    EXPECT_LT(tab->GetOpenReportButton()->GetRect().GetRight(), tab->GetClearAllReportsButton()->GetRect().x);
    SaveScreenshot("two-selected");
    // Opening passes one report holding both selected files, named reports.xml, in row order.
    EXPECT_TRUE(tab->OpenReport());
    EXPECT_EQ(openedName, u"reports.xml");
    const std::string xml = qv::U8(opened);
    ASSERT_EQ(Count(xml, "<file "), 2u) << xml;
    EXPECT_LT(xml.find("invalid.xml"), xml.find(valid)) << "rows out of order";

    // Clearing restores the placeholder row and disables both buttons, and opening then fails.
    tab->ClearAllReports();
    EXPECT_EQ(tab->GetReportCount(), 0u);
    EXPECT_EQ(Column(files, 0), std::vector<std::string>{"Files processed"});
    EXPECT_FALSE(tab->GetClearAllReportsButton()->IsEnabled());
    EXPECT_FALSE(tab->GetOpenReportButton()->IsEnabled());
    EXPECT_FALSE(tab->OpenReport());
}

// The report dialog shown modally: one results object shows its messages only, two show the
// file list with copying waiting for a selection. The files lie deep down, as under /tmp, so
// that their paths are too long for the Files column.
TEST_F(ReportWindows, ReportDialogWithOneAndTwoResults) {
    const qv::test::TempDir temp;
    const fs::path folder =
        temp / "a-folder-with-a-rather-long-name" / "and-another-long-one-below-it" / "work";
    fs::create_directories(folder);
    // note.dtd is copied beside the XML files, as they lie together in cli/.
    for (const char* name : {"invalid.xml", "valid.xml", "note.dtd"})
        fs::copy_file(qv::test::DataPath(std::string("cli/") + name), folder / name);
    auto invalid = Check(folder / "invalid.xml");
    auto valid = Check(folder / "valid.xml");
    struct Case {
        std::vector<const LValidateResults*> results;
        bool showFiles;
        std::size_t held;
        bool copyAtOpening;
    };
    // One results object: messages only, and copy enabled at once. Three entries with a null: two
    // held, the files list shown, and copy waiting for a selection.
    const Case cases[] = {
        {{invalid.get()}, false, 1, true},
        {{invalid.get(), nullptr, valid.get()}, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        QuorvinGantryReportDlg dialog(c.results, m_frame, u"Validation results", nullptr);
        dialog.SetShowFilesList(c.showFiles);
        EXPECT_EQ(dialog.GetResultsCount(), c.held);
        bool checked = false;
        // ShowModal blocks, so the checks run from inside its loop and end it with EndModal.
        dialog.CallAfter([&] {
            EXPECT_TRUE(RunUntil([&] { return dialog.IsShownOnScreen(); }));
            LReportCtrlValidatorWnd* window = dialog.GetReportWindow();
            EXPECT_EQ(window->IsFilesListShown(), c.showFiles);
            EXPECT_EQ(dialog.GetCopyButton()->IsEnabled(), c.copyAtOpening);
            EXPECT_TRUE(dialog.GetOpenButton()->IsEnabled());
            if (c.showFiles) {
                EXPECT_EQ(window->GetMessagesList()->GetItemCount(), 0);
                // Row 2 is valid.xml. Selecting it enables copying and fills the messages list.
                ClickRow(window->GetFilesList(), 2);
                EXPECT_TRUE(dialog.GetCopyButton()->IsEnabled());
                EXPECT_GT(window->GetMessagesList()->GetItemCount(), 0);
                // A path cut for the column keeps its file name, so the rows tell the files
                // apart; the row keeps the whole path.
                LReportCtrl* files = window->GetFilesList();
                ASSERT_EQ(files->GetItemCount(), 3);
                // Row 0 is the "Files" row, so the file rows are 1 and 2.
                for (long row = 1; row < 3; ++row) {
                    const std::string path = files->GetItemText(row, 0).utf8_string();
                    const std::string shown = files->GetShownText(row, 0).utf8_string();
                    const std::string name = fs::path(path).filename().string();
                    EXPECT_EQ(path, (folder / (row == 1 ? "invalid.xml" : "valid.xml")).string());
                    EXPECT_LT(shown.size(), path.size()) << "the path fits: nothing to see";
                    EXPECT_TRUE(shown.size() > name.size() &&
                                shown.compare(shown.size() - name.size(), name.size(), name) == 0)
                        << shown;
                }
                ExpectColumnsFit(files, {1, 2, 3});
            }
            ExpectColumnsFit(window->GetMessagesList(), {2, 3});
            Pump(100ms);
            SaveScreenshot(c.showFiles ? "two" : "one");
            // With one result the copy holds invalid.xml. With the files list it holds the
            // selected valid.xml.
            EXPECT_TRUE(dialog.CopyReports());
            const std::string xml = ClipboardText();
            EXPECT_EQ(Count(xml, "<file "), 1u) << xml;
            EXPECT_NE(xml.find(c.showFiles ? "valid=\"true\"" : "valid=\"false\""), std::string::npos) << xml;
            checked = true;
            dialog.EndModal(wxID_CLOSE);
        });
        ExpectDialog(wxID_NONE);
        dialog.ShowModal();
        // Shows the checks inside the modal loop actually ran.
        EXPECT_TRUE(checked);
    }
}

// The file rows' icons find their MIME type in the shared MIME database as wx's own MIME manager
// did (which parses the whole database first): the same type for the project's kinds of file,
// none for an extension no pattern names. Two types claim "*.json": wx's manager takes the last
// (application/schema+json), the database the first.
TEST(FileTypeIcons, MimeTypeOfAnExtensionIsTheDesktopsOwn) {
    // For each listed extension, the result must equal the MIME type wx's own manager reports.
    for (const char* extension : {"xml", "xsd", "xsl", "html", "dtd", "svg", "txt", "csv", "yaml"}) {
        SCOPED_TRACE(extension);
        std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
        wxString expected;
        ASSERT_TRUE(type && type->GetMimeType(&expected));
        EXPECT_EQ(MimeTypeOfExtension(qv::Utf8ToUtf16(extension)), expected.utf8_string());
    }
    EXPECT_EQ(MimeTypeOfExtension(u"xml"), "application/xml");
    EXPECT_EQ(MimeTypeOfExtension(u"json"), "application/json");
    // An unknown extension and an empty one both give an empty type.
    EXPECT_EQ(MimeTypeOfExtension(u"qvnosuchkind"), "");
    EXPECT_EQ(MimeTypeOfExtension(u""), "");
    // An icon is returned, and is valid, even for an extension with no type.
    EXPECT_TRUE(FileTypeIcon(u"xml").IsOk());
    EXPECT_TRUE(FileTypeIcon(u"qvnosuchkind").IsOk());
}

} // namespace
