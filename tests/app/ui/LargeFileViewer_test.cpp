// The Large File Viewer in a real main window: a file opened in its page (indexed on a worker,
// the gauge in the status bar), scrolled by its gutter, searched (a hit in the last window, the
// end of the file, a search stopped from the find pane while the window may not close), checked
// with its results leading to their lines (clicked or chosen with the keyboard); a 1 GB file
// opened, scrolled to its end, searched and stopped; a document over the large-file size in the
// large-file view, one line edited and saved on a worker while the window goes on (the file
// compared byte for byte), the copy and the save cancelled, and edits not saved asked about on
// closing; the checks of a file of 240 MB on a worker, the window live under "Running" and its
// Cancel giving a stopped result, a full check giving what the check gives on its own.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/core/AppCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EditorViewCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LPumpedWork.h"
#include "app/ui/SmallDialogs.h"
#include "editor/core/LDocumentFile.h"
#include "editor/core/LFindReplace.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinFindReplacePane.h"
#include "editor/ui/LQuorvinResultsPane.h"
#include "editor/ui/LQuorvinXPathPane.h"
#include "editor/ui/LQuorvinXQillaResultsWnd.h"
#include "editor/ui/LReportCtrl.h"
#include "editor/ui/LReportCtrlValidatorWnd.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/core/LargeFileChecks.h"
#include "explorer/ui/LLineSelector.h"
#include "explorer/ui/LQuorvinLargeFileView.h"
#include "explorer/ui/LQuorvinLineBasedParentWnd.h"
#include "grid/ui/DrawingHandlers.h"
#include "platform/RegistryStore.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/app/ui/ViewCapabilities.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

// Messages recorded, questions answered as the test says. What a paint, size or update handler
// would have shown (a modal loop inside it) fails the test.
class RecordingHooks : public qv::UiHooks {
public:
    void ShowMessage(const std::u16string& text, const std::u16string&, qv::MessageKind) override {
        EXPECT_FALSE(qv::ui::InsideDrawingHandler())
            << "told inside a paint or update handler: " << qv::U8(text);
        messages.push_back(qv::U8(text));
    }
    bool AskYesNo(const std::u16string& question, const std::u16string&, bool) override {
        EXPECT_FALSE(qv::ui::InsideDrawingHandler())
            << "asked inside a paint or update handler: " << qv::U8(question);
        questions.push_back(qv::U8(question));
        offeredCancel.push_back(false);
        return answer == qv::Answer::Yes;
    }
    qv::Answer AskYesNoCancel(const std::u16string& question, const std::u16string&, qv::Answer) override {
        EXPECT_FALSE(qv::ui::InsideDrawingHandler())
            << "asked inside a paint or update handler: " << qv::U8(question);
        questions.push_back(qv::U8(question));
        offeredCancel.push_back(true);
        return answer;
    }
    bool ShowOpenFileDialog(const qv::FileDialogRequest& request, std::u16string& path) override {
        dialogTitles.push_back(qv::U8(request.title));
        path = openPath;
        return !openPath.empty();
    }
    bool ShowSaveFileDialog(const qv::FileDialogRequest&, std::u16string&) override { return false; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<bool> offeredCancel; // per question
    std::vector<std::string> dialogTitles;
    std::u16string openPath;
    qv::Answer answer = qv::Answer::Yes;
};

// Line i (0-based) of the generated files: 80 bytes with its LF.
std::string GeneratedLine(std::uint64_t i) {
    char line[96];
    const int length = std::snprintf(
        line, sizeof line, "<l n=\"%012llu\">line %012llu of the generated file ...............</l>\n",
        static_cast<unsigned long long>(i), static_cast<unsigned long long>(i));
    EXPECT_EQ(length, 80);
    return std::string(line, static_cast<std::size_t>(length));
}

// The generated lines, count of them, the one at replacedLine (if any) replaced by replacement,
// in blocks of about a megabyte.
void GenerateLines(std::uint64_t count, std::uint64_t replacedLine, const std::string& replacement,
                   const std::function<bool(const std::string&)>& write) {
    std::string block;
    block.reserve(1 << 20);
    for (std::uint64_t i = 0; i < count; ++i) {
        block += i == replacedLine ? replacement : GeneratedLine(i);
        if (block.size() >= (1 << 20) - 100) {
            if (!write(block))
                return;
            block.clear();
        }
    }
    write(block);
}

void WriteGeneratedFile(const fs::path& path, std::uint64_t count) {
    std::ofstream out(path, std::ios::binary);
    GenerateLines(count, UINT64_MAX, {}, [&](const std::string& block) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        return static_cast<bool>(out);
    });
}

// `cmp` of the file against the generated lines (fed to it on its standard input, so that no
// second file of that size is written).
bool MatchesGenerated(const fs::path& path, std::uint64_t count, std::uint64_t replacedLine = UINT64_MAX,
                      const std::string& replacement = {}) {
    const std::string command = "cmp -s - '" + path.string() + "'";
    FILE* cmp = popen(command.c_str(), "w");
    if (!cmp)
        return false;
    std::signal(SIGPIPE, SIG_IGN); // cmp stops reading at the first difference
    GenerateLines(count, replacedLine, replacement, [&](const std::string& block) {
        return std::fwrite(block.data(), 1, block.size(), cmp) == block.size();
    });
    return pclose(cmp) == 0;
}

// The start draws no page it does not show: the Large File Viewer's window is put in its page
// once the main window has been drawn, and at once when the page is shown first.
class LargeFileViewerStart : public AppWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    LargeFileViewerStart() : AppWindowTest({.windowHooks = false}) {}
    wxWindow* Page() const {
        return m_frame->GetMainTabs()->GetPage(static_cast<size_t>(LMainTabPage::LargeFileViewer));
    }
    bool PageHasTheViewer() const { return dynamic_cast<LQuorvinLineBasedParentWnd*>(Page()) != nullptr; }
};

TEST_P(LargeFileViewerStart, ThePagesWindowComesAfterTheFirstPaintOrWhenThePageShows) {
    const bool pageShown = GetParam();
    bool atShow = true;
    MainWindowSetup setup{.size = {1100, 800}, .beforeShow = [&] { atShow = PageHasTheViewer(); }};
    if (pageShown)
        setup.page = LMainTabPage::LargeFileViewer;
    ASSERT_TRUE(ShowMainWindow(setup));
    EXPECT_FALSE(atShow);
    ASSERT_TRUE(RunUntil([&] { return PageHasTheViewer(); }));
    EXPECT_EQ(Page(), m_glue.GetLargeFileViewer().GetWindow());
    if (pageShown) {
        EXPECT_TRUE(RunUntil([&] { return Page()->IsShownOnScreen(); }));
        Pump(50ms);
        SaveScreenshot("page-shown");
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, LargeFileViewerStart, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "viewer_page" : "editor_page"; });

class LargeFileViewerPage : public AppWindowTest {
protected:
    LargeFileViewerPage() : AppWindowTest({.catalog = true, .backgroundJobs = true, .windowHooks = false}) {}
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        m_settings.m_ShowLargeFileInfoDlg = false;
        m_settings.m_LargeFileViewSize = 1; // a million bytes
        for (const auto& record : DefaultFileExtensions())
            m_extensions.Add(record);
        ASSERT_TRUE(ShowMainWindow({.size = {1100, 800}, .reportWindows = true}));
        m_viewer = m_glue.GetLargeFileViewer().GetWindow();
        ASSERT_NE(m_viewer, nullptr);
    }
    void TearDown() override {
        AppWindowTest::TearDown();
        qv::SetUiHooks(m_previousHooks);
    }
    void Command(int id) {
        SendMenuCommand(*m_frame, ToWxId(id));
        Pump(20ms);
    }
    // Until the scan has ended; true when the file shows. sawGauge: the status bar's gauge
    // was seen while it ran.
    bool WaitIndexed(LQuorvinLineBasedParentWnd* window, bool* sawGauge = nullptr) {
        const bool ended = RunUntil([&] {
            if (sawGauge && m_frame->GetProgressGauge()->IsShown())
                *sawGauge = true;
            return !window->IsIndexing();
        });
        return ended && window->HasFile();
    }
    std::string Selected(LQuorvinLineBasedParentWnd* window) {
        return window->GetText()->GetSelectedText().utf8_string();
    }
    std::string Label(wxStaticText* label) { return label->GetLabel().utf8_string(); }
    void SetFind(const std::u16string& text, bool matchCase) {
        LQuorvinFindReplacePane* pane = m_glue.GetFindReplace().GetPane();
        LFindSettings settings;
        pane->GetFindSettings(settings);
        settings.m_findText = text;
        settings.m_matchCase = matchCase;
        pane->SetFindSettings(settings);
    }
    void ClickButton(wxButton* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        Pump(20ms);
    }

    RecordingHooks m_hooks;
    qv::UiHooks* m_previousHooks = qv::SetUiHooks(&m_hooks);
    LQuorvinLineBasedParentWnd* m_viewer = nullptr;
};

TEST_F(LargeFileViewerPage, PageOpensScrollsSearchesAndChecksAFile) {
    // 12,000 lines in an element, one of them not well-formed.
    std::string xml = "<r>\n";
    for (int i = 0; i < 12000; ++i)
        xml += i == 11000 ? "<l>broken</x>\n" : GeneratedLine(static_cast<std::uint64_t>(i));
    xml += "</r>\n";
    const fs::path file = m_dir / "big.xml";
    qv::test::WriteFileBytes(file, xml);

    m_hooks.openPath = qv::test::U16Path(file);
    Command(cmd::kOpenInLargeFileViewerDialog);
    ASSERT_EQ(m_hooks.dialogTitles, std::vector<std::string>{"Open file in Large File Viewer"});
    ASSERT_TRUE(WaitIndexed(m_viewer));
    Pump(50ms);
    EXPECT_EQ(m_frame->GetSelectedPage(), LMainTabPage::LargeFileViewer);
    EXPECT_EQ(m_frame->GetMainTabs()->GetPageText(2).utf8_string(), "Large File Viewer - big.xml");
    // The empty line after the final line break counts.
    EXPECT_EQ(Label(m_viewer->GetLineCountLabel()), "Lines: 12.003");
    EXPECT_EQ(Label(m_viewer->GetLineEndingLabel()), "Line ending: LF");
    EXPECT_EQ(m_viewer->GetEncodingBox()->GetStringSelection().utf8_string(), "UTF-8");
    EXPECT_TRUE(m_viewer->GetEncodingBox()->IsEnabled() && m_viewer->GetEncodingLabel()->IsEnabled());
    EXPECT_EQ(m_viewer->GetPathField()->GetValue().utf8_string(), file.string());
    EXPECT_FALSE(m_viewer->GetEditButton()->IsShown()) << "the page does not edit";
    EXPECT_FALSE(m_frame->GetProgressGauge()->IsShown()) << "the gauge goes with the scan";
    EXPECT_EQ(m_viewer->GetGutter()->GetTopLine(), 1u);
    EXPECT_EQ(m_viewer->GetText()->GetLineCount(), 5001 + 1) << "5001 lines and the empty one after them";
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kGoToLine)));
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kFileReload)));

    // The gutter's bar to the bottom: the last screen, the buffer 2500 lines before its top.
    LLineSelector* gutter = m_viewer->GetGutter();
    gutter->GetCore().ReportScroll(LLineSelectorCore::ScrollCode::Bottom,
                                   LGutterScrollScale::Range(gutter->GetCore().GetLineCount()) - 1);
    Pump(50ms);
    LLargeFileViewerCore& core = m_viewer->GetCore();
    const std::uint64_t top = core.GetFirstLoadedLine() + core.GetTop();
    EXPECT_GT(top, 11900u);
    EXPECT_EQ(core.GetFirstLoadedLine(), top - 2500);
    EXPECT_EQ(gutter->GetTopLine(), top + 1);
    SaveScreenshot("page-end");

    // Back to the start, then a text of the last window found from the start.
    gutter->GetCore().ReportScroll(LLineSelectorCore::ScrollCode::Top, 0);
    Pump(20ms);
    EXPECT_EQ(core.GetFirstLoadedLine(), 0u);
    SetFind(u"line 000000011990", false);
    Command(cmd::kPaneFind);
    EXPECT_EQ(Selected(m_viewer), "line 000000011990");
    EXPECT_EQ(m_viewer->GetStatusText().substr(0, 9), u"Ln 11992 ");
    EXPECT_TRUE(m_hooks.messages.empty());
    // A missing text: the end of the file said, the view back where it was.
    const std::uint64_t before = core.GetFirstLoadedLine() + core.GetTop();
    SetFind(u"not in the file", true);
    Command(cmd::kPaneFind);
    EXPECT_EQ(m_hooks.messages, std::vector<std::string>{"Reached end of file."});
    EXPECT_EQ(core.GetFirstLoadedLine() + core.GetTop(), before);
    m_hooks.messages.clear();

    // F7 on the page checks the file; its result leads to its line.
    Command(cmd::kCheckXMLWellFormed);
    const LValidateResults* results = m_glue.GetLargeFileViewer().GetResults();
    ASSERT_NE(results, nullptr);
    ASSERT_GT(results->GetCount(), 0u);
    EXPECT_EQ(results->GetResult(0)->m_line, 11002u);
    bool allowDefault = true;
    m_glue.GetLargeFileViewer().OnMessageClicked(0, 0, allowDefault);
    Pump(20ms);
    EXPECT_EQ(m_viewer->GetStatusText().substr(0, 9), u"Ln 11002 ");
    // The row chosen with the keyboard in the Results pane leads there too.
    std::u16string ignored;
    ASSERT_TRUE(m_viewer->GoToLine(0, 0, 0, ignored));
    ASSERT_EQ(m_viewer->GetStatusText().substr(0, 5), u"Ln 1 ");
    LReportCtrl* messages = m_glue.GetReports().GetResultsPane()->GetReportWindow()->GetMessagesList();
    messages->ClearSelection();
    for (const int key : {WXK_HOME, WXK_DOWN}) {
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = key;
        messages->GetRowsWindow()->ProcessWindowEvent(press);
        Pump(20ms);
        const std::vector<long> rows = messages->GetSelectedItems();
        ASSERT_EQ(rows.size(), 1u);
        if (messages->GetItemData(rows[0]) >= 0)
            break; // the first message (a headline may stand above it)
    }
    EXPECT_EQ(m_viewer->GetStatusText().substr(0, 9), u"Ln 11002 ");
    // From the message's column to the line's end.
    const std::string selected = Selected(m_viewer);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(std::string("<l>broken</x>").rfind(selected), 13 - selected.size());

    // Copy of the text on the page.
    m_viewer->GetText()->SetFocus();
    Pump(20ms);
    // The editor's context menu on the page offers Copy; the rows for documents stay disabled,
    // with a document open in the editor too.
    const fs::path small = m_dir / "small.xml";
    qv::test::WriteFileBytes(small, "<a/>\n");
    ASSERT_NE(m_glue.GetOpener().OpenDocument(qv::test::U16Path(small)), nullptr);
    m_frame->SelectPage(LMainTabPage::LargeFileViewer);
    m_viewer->GetText()->SetFocus();
    Pump(20ms);
    for (const LMenuItem& item : GetContextMenu(kEditorContextMenu)) {
        if (item.id == 0)
            continue;
        // As the menu is built: its Select all is the Edit menu's.
        const int id = item.id == cmd::kEditSelectAllText ? cmd::kEditSelectAll : item.id;
        EXPECT_EQ(CommandEnabled(*m_frame, ToWxId(id)), id == cmd::kEditCopy)
            << qv::U8(std::u16string(item.text));
    }
    Command(cmd::kEditCopy);
    EXPECT_EQ(ReadClipboardText().utf8_string(), selected);

    // Another encoding decodes the same bytes; UTF-8 again restores them.
    const std::string utf8 = m_viewer->GetText()->GetLine(1).utf8_string();
    m_viewer->GetEncodingBox()->SetSelection(1);
    wxCommandEvent choose(wxEVT_CHOICE, m_viewer->GetEncodingBox()->GetId());
    choose.SetEventObject(m_viewer->GetEncodingBox());
    choose.SetInt(1);
    m_viewer->GetEncodingBox()->ProcessWindowEvent(choose);
    EXPECT_NE(m_viewer->GetText()->GetLine(1).utf8_string(), utf8);
    m_viewer->GetEncodingBox()->SetSelection(0);
    choose.SetInt(0);
    m_viewer->GetEncodingBox()->ProcessWindowEvent(choose);
    EXPECT_EQ(m_viewer->GetText()->GetLine(1).utf8_string(), utf8);
    // The selection outlives the lines read again in an encoding that decodes them alike.
    ASSERT_TRUE(m_viewer->GoToLine(11001, 11, -1, ignored));
    ASSERT_EQ(Selected(m_viewer), selected);
    m_viewer->GetEncodingBox()->SetSelection(13); // ISO-8859-1
    choose.SetInt(13);
    m_viewer->GetEncodingBox()->ProcessWindowEvent(choose);
    EXPECT_EQ(m_viewer->GetEncodingBox()->GetStringSelection().utf8_string(), "ISO-8859-1 Western European");
    EXPECT_EQ(Selected(m_viewer), selected);
    EXPECT_EQ(m_viewer->GetStatusText().substr(0, 9), u"Ln 11002 ");
    SaveScreenshot("page-checked");

    // And the window of lines moving under it, while it lies in the lines loaded then: the thumb
    // to the buffer's last screen, where the buffer moves on ahead of the view. How many lines a
    // screen holds is the window's (a window manager's frame takes its part of the size).
    ASSERT_TRUE(m_viewer->GoToLine(4900, 3, 5, ignored));
    const std::string kept = Selected(m_viewer);
    ASSERT_EQ(kept.size(), 5u);
    const std::uint64_t firstBefore = core.GetFirstLoadedLine();
    const int screen = m_viewer->GetText()->LinesOnScreen();
    ASSERT_GT(screen, 0);
    const std::uint64_t lastScreen = firstBefore + LLargeFileViewerCore::kWindowSize - screen;
    gutter->GetCore().ReportScroll(LLineSelectorCore::ScrollCode::ThumbTrack, static_cast<int>(lastScreen));
    Pump(20ms);
    EXPECT_EQ(core.GetFirstLoadedLine() + core.GetTop(), lastScreen);
    ASSERT_NE(core.GetFirstLoadedLine(), firstBefore) << "the buffer moved";
    ASSERT_LE(core.GetFirstLoadedLine(), 4900u);
    EXPECT_EQ(Selected(m_viewer), kept);
    EXPECT_EQ(m_viewer->GetStatusText().substr(0, 8), u"Ln 4901 ");
    // Once it lies outside them, the caret is at the buffer's start.
    gutter->GetCore().ReportScroll(LLineSelectorCore::ScrollCode::Bottom,
                                   LGutterScrollScale::Range(gutter->GetCore().GetLineCount()) - 1);
    Pump(20ms);
    EXPECT_GT(core.GetFirstLoadedLine(), 4900u);
    EXPECT_EQ(Selected(m_viewer), "");
}

// A FIFO (no writer behind it) is refused at once with its reason, and the page goes on: the
// next file opens and reloads. Before, the scan's worker blocked in the open, and the next open,
// Reload or close waited for it.
TEST_F(LargeFileViewerPage, AFIFOIsRefusedAtOnceAndTheNextFileOpens) {
    const fs::path fifo = m_dir / "pipe.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    m_hooks.openPath = qv::test::U16Path(fifo);
    Command(cmd::kOpenInLargeFileViewerDialog);
    const bool ended = RunUntil([&] { return !m_viewer->IsIndexing(); }, 45s);
    if (!ended) {
        // Frees the blocked worker, so that the test ends.
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        Pump(500ms);
        close(writer);
    }
    ASSERT_TRUE(ended) << "the scan blocked on the FIFO";
    EXPECT_FALSE(m_viewer->HasFile());
    ASSERT_EQ(m_hooks.messages.size(), 1u);
    EXPECT_NE(m_hooks.messages[0].find(fifo.string() + ": not a regular file: a FIFO"), std::string::npos)
        << m_hooks.messages[0];
    EXPECT_EQ(m_jobs.GetCount(), 0u);

    const fs::path file = m_dir / "next.xml";
    qv::test::WriteFileBytes(file, "<r>\n<a/>\n</r>\n");
    m_hooks.openPath = qv::test::U16Path(file);
    Command(cmd::kOpenInLargeFileViewerDialog);
    ASSERT_TRUE(WaitIndexed(m_viewer));
    EXPECT_EQ(Label(m_viewer->GetLineCountLabel()), "Lines: 4");
    Command(cmd::kFileReload);
    ASSERT_TRUE(WaitIndexed(m_viewer));
    EXPECT_EQ(m_hooks.messages.size(), 1u);
    SaveScreenshot("fifo-refused");
}

// The page searches with the pane's three options, each enabled and shown as it is: a pattern
// finds what the text would not, and whole words pass over a text inside a number.
TEST_F(LargeFileViewerPage, RegularExpressionsAndWholeWordsSearchTheFile) {
    const fs::path file = m_dir / "big.xml";
    WriteGeneratedFile(file, 12000);
    m_hooks.openPath = qv::test::U16Path(file);
    Command(cmd::kOpenInLargeFileViewerDialog);
    ASSERT_TRUE(WaitIndexed(m_viewer));
    m_frame->ShowPane(LPane::FindReplace, true);
    LQuorvinFindReplacePane* pane = m_glue.GetFindReplace().GetPane();
    const auto search = [&](const std::u16string& text, bool wholeWord, bool pattern) {
        LFindSettings settings;
        pane->GetFindSettings(settings);
        settings.m_findText = text;
        settings.m_matchCase = false;
        settings.m_matchWholeWord = wholeWord;
        settings.m_useRegularExpression = pattern;
        pane->SetFindSettings(settings);
        m_hooks.messages.clear();
        Command(cmd::kPaneFind);
    };
    const struct {
        const char16_t* text;
        bool wholeWord, pattern;
        const char* selected; // empty: the end of the file is said
        const char* status;
    } cases[] = {
        {u"LINE 0+1199[0-9] of", false, true, "line 000000011990 of", "Ln 11991 "},
        {u"0000000119", false, false, "0000000119", "Ln 120 "},
        {u"0000000119", true, false, "", ""},
        {u"000000000119", true, false, "000000000119", "Ln 120 "},
        {u"n=\"0+5{3}\"", false, true, "n=\"000000000555\"", "Ln 556 "},
    };
    for (const auto& c : cases) {
        search(c.text, c.wholeWord, c.pattern);
        const std::string name = qv::U8(c.text);
        if (*c.selected == 0) {
            EXPECT_EQ(m_hooks.messages, std::vector<std::string>{"Reached end of file."}) << name;
            continue;
        }
        EXPECT_TRUE(m_hooks.messages.empty()) << name;
        EXPECT_EQ(Selected(m_viewer), c.selected) << name;
        EXPECT_EQ(qv::U8(m_viewer->GetStatusText()).substr(0, std::string(c.status).size()), c.status)
            << name;
    }
    // An empty match (^) moves on at each Find next, past the end of the window of lines too.
    const auto lineShown = [&] {
        const std::string status = qv::U8(m_viewer->GetStatusText());
        return status.substr(0, status.find(' ', 3));
    };
    search(u"^", false, true);
    EXPECT_EQ(lineShown(), "Ln 1");
    Command(cmd::kPaneFindNext);
    EXPECT_EQ(lineShown(), "Ln 2");
    LLargeFileViewerCore& core = m_viewer->GetCore();
    const std::uint64_t last = core.GetFirstLoadedLine() + core.GetBufferLineCount() - 1;
    std::u16string ignored;
    ASSERT_TRUE(m_viewer->GoToLine(last, 0, 0, ignored));
    ASSERT_EQ(lineShown(), "Ln " + std::to_string(last + 1));
    Command(cmd::kPaneFindNext);
    EXPECT_EQ(lineShown(), "Ln " + std::to_string(last + 2));
    Command(cmd::kPaneFindNext);
    EXPECT_EQ(lineShown(), "Ln " + std::to_string(last + 3));
    EXPECT_TRUE(m_hooks.messages.empty());
    // From the file's last line on there is none left.
    ASSERT_TRUE(m_viewer->GoToLine(core.GetLineCount() - 1, 0, 0, ignored));
    Command(cmd::kPaneFindNext);
    EXPECT_EQ(m_hooks.messages, std::vector<std::string>{"Reached end of file."});
    // A pattern that does not compile is said at once.
    search(u"line (", false, true);
    ASSERT_EQ(m_hooks.messages.size(), 1u);
    EXPECT_NE(m_hooks.messages[0], "Reached end of file.");
    // The options are enabled on the page and show what the search used.
    search(u"LINE 0+1199[0-9] of", false, true);
    pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    for (const int id : {cmd::kPaneMatchCase, cmd::kPaneWholeWord, cmd::kPaneRegularExpression})
        EXPECT_TRUE(pane->GetCheckBox(id)->IsEnabled()) << id;
    EXPECT_TRUE(pane->GetCheckBox(cmd::kPaneRegularExpression)->IsChecked());
    EXPECT_FALSE(pane->GetButton(cmd::kPaneReplace)->IsEnabled());
    Pump(100ms);
    SaveScreenshot("page-find-regular-expression");
}

// With no file open on the page only the search options take input: the buttons, the selection
// option of Replace All (the page never replaces) and the page's encoding box are grey.
TEST_F(LargeFileViewerPage, WithoutAFileOnlyTheSearchOptionsAreEnabled) {
    m_frame->SelectPage(LMainTabPage::LargeFileViewer);
    m_frame->ShowPane(LPane::FindReplace, true);
    LQuorvinFindReplacePane* pane = m_glue.GetFindReplace().GetPane();
    pane->GetFindEdit()->ChangeValue("text");
    Pump(50ms);
    pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    for (const int id : {cmd::kPaneFind, cmd::kPaneFindNext, cmd::kPaneReplace, cmd::kPaneReplaceAll})
        EXPECT_FALSE(pane->GetButton(id)->IsEnabled()) << id;
    EXPECT_FALSE(pane->GetCheckBox(cmd::kPaneInSelection)->IsEnabled());
    for (const int id : {cmd::kPaneMatchCase, cmd::kPaneWholeWord, cmd::kPaneRegularExpression})
        EXPECT_TRUE(pane->GetCheckBox(id)->IsEnabled()) << id;
    EXPECT_TRUE(pane->GetFindEdit()->IsEnabled());
    EXPECT_FALSE(pane->GetReplaceEdit()->IsEnabled());
    EXPECT_FALSE(m_viewer->GetEncodingBox()->IsEnabled());
    EXPECT_FALSE(m_viewer->GetEncodingLabel()->IsEnabled()) << "grey with its box";
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kGoToLine)));
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kFileReload))) << "Reload with nothing to reload";
    Pump(100ms);
    SaveScreenshot("page-without-a-file");
}

// Off the Editor page the XPath pane says why nothing is evaluated, where the rows would be and
// on Evaluate's tip; the active document's rows wait for the Editor page.
TEST_F(LargeFileViewerPage, XPathPaneSaysWhyThePageIsNotEvaluated) {
    LQuorvinXPathPane* pane = m_glue.GetXPath().GetPane();
    ASSERT_NE(pane, nullptr);
    m_frame->ShowPane(LPane::XPath, true);
    const fs::path json = m_dir / "small.json";
    qv::test::WriteFileBytes(json, "{\"a\": [1, 2]}\n");
    ASSERT_NE(m_glue.GetOpener().OpenDocument(qv::test::U16Path(json)), nullptr);
    pane->SetExpression(u"/a");
    m_glue.GetXPath().Evaluate(pane->GetExpression(), false);
    Pump(50ms);
    LReportCtrl* list = pane->GetResultsWindow()->GetList();
    ASSERT_EQ(list->GetItemCount(), 1);
    const auto onPage = [&](LMainTabPage page) {
        m_frame->SelectPage(page);
        Pump(50ms);
        pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        Pump(20ms);
    };
    onPage(LMainTabPage::LargeFileViewer);
    EXPECT_FALSE(pane->GetEvaluateButton()->IsEnabled());
    EXPECT_EQ(list->GetItemCount(), 0);
    const std::string why = list->GetNoItemsText().utf8_string();
    EXPECT_EQ(why.find("Not evaluated on the Large File Viewer page"), 0u) << why;
    EXPECT_NE(why.find("active document of the Editor page"), std::string::npos) << why;
    EXPECT_EQ(pane->GetEvaluateButton()->GetToolTipText().utf8_string(), why);
    // Typing here evaluates nothing.
    m_glue.GetXPath().Evaluate(pane->GetExpression(), false);
    Pump(20ms);
    EXPECT_EQ(list->GetItemCount(), 0);
    Pump(100ms);
    SaveScreenshot("xpath-pane-on-large-file-page");
    onPage(LMainTabPage::FileExplorer);
    EXPECT_EQ(list->GetNoItemsText().utf8_string(),
              "XPath is evaluated on the active document of the Editor page.");
    // Back on the Editor page: the document's row, and "No results" for an empty list.
    onPage(LMainTabPage::Editor);
    EXPECT_TRUE(pane->GetEvaluateButton()->IsEnabled());
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetNoItemsText().utf8_string(), "No results");
    EXPECT_EQ(pane->GetEvaluateButton()->GetToolTipText().utf8_string(), "");
}

// A document over the large-file size opens in the large-file view; a line edited in edit mode
// and saved leaves the file with exactly that line changed; typed edits not saved are asked
// about on closing (Yes saves, No leaves the file as it was and no copy behind).
class LargeFileDocument : public LargeFileViewerPage {
protected:
    LQuorvinDocument* OpenLarge(const fs::path& path) {
        LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(path));
        if (!document || document->GetViewKind() != LViewKind::LargeFile)
            return nullptr;
        auto* view = dynamic_cast<LQuorvinLargeFileView*>(document->GetActiveView());
        return view && WaitIndexed(view->GetWindow()) ? document : nullptr;
    }
    static LQuorvinLineBasedParentWnd* Window(LQuorvinDocument* document) {
        return dynamic_cast<LQuorvinLargeFileView*>(document->GetActiveView())->GetWindow();
    }
    // Types text over the buffer line's text (its line end stays).
    static void TypeOverLine(LQuorvinLineBasedParentWnd* window, int line, const std::string& text) {
        wxStyledTextCtrl* stc = window->GetText();
        stc->SetTargetStart(stc->PositionFromLine(line));
        stc->SetTargetEnd(stc->GetLineEndPosition(line));
        stc->ReplaceTarget(wxString::FromUTF8(text));
    }
    std::size_t FilesIn(const fs::path& folder) {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
            ++count;
        return count;
    }
};

TEST_F(LargeFileDocument, ClosingWithTypedEditsAsksFirst) {
    struct Case {
        qv::Answer answer;
        bool saved;
    };
    for (const Case& c : {Case{qv::Answer::Yes, true}, Case{qv::Answer::No, false}}) {
        const fs::path folder = m_dir / (c.saved ? "yes" : "no");
        fs::create_directories(folder);
        const fs::path file = folder / "doc.xml";
        WriteGeneratedFile(file, 20000); // 1.6 MB, over the size of the large-file view
        LQuorvinDocument* document = OpenLarge(file);
        ASSERT_NE(document, nullptr);
        LQuorvinLineBasedParentWnd* window = Window(document);
        EXPECT_TRUE(window->GetEditButton()->IsShown());
        EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kCheckXMLWellFormed)));
        std::u16string ignored;
        ASSERT_TRUE(window->GoToLine(12, 4, 6, ignored));
        const std::string selected = window->GetText()->GetSelectedText().utf8_string();
        ClickButton(window->GetEditButton());
        ASSERT_TRUE(RunUntil([&] { return !window->IsBusy(); }));
        ASSERT_TRUE(window->IsEditMode());
        EXPECT_EQ(window->GetText()->GetSelectedText().utf8_string(), selected) << "the lines read again";
        EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kCheckXMLWellFormed))) << "no checks while editing";
        EXPECT_FALSE(window->GetEncodingBox()->IsEnabled()) << "no other encoding while editing";
        EXPECT_FALSE(window->GetEncodingLabel()->IsEnabled()) << "grey with its box";
        EXPECT_EQ(window->GetEditButton()->GetLabel().utf8_string(), "Save changes");
        EXPECT_EQ(FilesIn(folder), 2u) << "the working copy beside the file";
        TypeOverLine(window, 7, "changed");
        ASSERT_TRUE(window->HasUnsavedEdits());
        // Reloading asks too; its Cancel keeps the edits in edit mode.
        m_hooks.answer = qv::Answer::Cancel;
        m_hooks.questions.clear();
        m_hooks.offeredCancel.clear();
        EXPECT_TRUE(document->GetActiveView()->SetText(u"", false, false, false));
        Pump(20ms);
        ASSERT_EQ(m_hooks.questions.size(), 1u);
        EXPECT_EQ(m_hooks.offeredCancel, std::vector<bool>{true});
        EXPECT_TRUE(window->IsEditMode());
        EXPECT_TRUE(window->HasUnsavedEdits());
        EXPECT_TRUE(MatchesGenerated(file, 20000));
        // Closing goes on whatever is answered, so it offers no Cancel that would lose the edits.
        m_hooks.answer = c.answer;
        m_hooks.questions.clear();
        m_hooks.offeredCancel.clear();
        m_glue.GetEditor().CloseDocument(document);
        Pump(20ms);
        ASSERT_EQ(m_hooks.questions.size(), 1u);
        EXPECT_NE(m_hooks.questions[0].find("not saved"), std::string::npos);
        EXPECT_EQ(m_hooks.offeredCancel, std::vector<bool>{false});
        EXPECT_TRUE(MatchesGenerated(file, 20000, c.saved ? 7 : UINT64_MAX, "changed\n"))
            << (c.saved ? "saved" : "left as it was");
        EXPECT_FALSE(MatchesGenerated(file, 20000, c.saved ? UINT64_MAX : 7, "changed\n"))
            << "the other outcome";
        EXPECT_EQ(FilesIn(folder), 1u) << "no working copy left";
    }
}

// A text found at the file's end, then "Start editing" (and its notice answered), or Ctrl+End in
// edit mode: the view scrolls past the lines it may edit, and what it says about that comes after
// the text's update, never from inside it (a message box there crashed the text's drawing). The
// button keeps its label; closing leaves no working copy beside the file.
TEST_F(LargeFileDocument, StartEditingAfterASearchAtTheEndTellsNothingFromAPaint) {
    const fs::path folder = m_dir / "search-end";
    fs::create_directories(folder);
    const fs::path file = folder / "doc.xml";
    constexpr std::uint64_t kLines = 60000;
    WriteGeneratedFile(file, kLines);
    LQuorvinDocument* document = OpenLarge(file);
    ASSERT_NE(document, nullptr);
    LQuorvinLineBasedParentWnd* window = Window(document);
    SetFind(u"line 000000059990", false);
    Command(cmd::kPaneFind);
    ASSERT_EQ(window->GetText()->GetSelectedText().utf8_string(), "line 000000059990");
    ClickButton(window->GetEditButton());
    ASSERT_TRUE(RunUntil([&] { return !window->IsBusy(); }));
    ASSERT_TRUE(window->IsEditMode());
    Pump(50ms);
    window->GetText()->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == window->GetText(); }));
    wxUIActionSimulator input;
    for (const int key : {WXK_END, WXK_HOME, WXK_END}) {
        input.Char(key, wxMOD_CONTROL);
        Pump(50ms);
    }
    SaveScreenshot("edit-mode-at-the-end");
    EXPECT_EQ(window->GetEditButton()->GetLabel().utf8_string(), "Save changes");
    EXPECT_TRUE(window->IsEditMode());
    m_glue.GetEditor().CloseDocument(document);
    Pump(20ms);
    EXPECT_EQ(FilesIn(folder), 1u) << "a working copy stayed beside the file";
    EXPECT_TRUE(MatchesGenerated(file, kLines));
}

// "Save changes" over a read-only file asks first, as the document's Save does: No writes
// nothing and keeps edit mode with the typed edits and the working copy; Yes saves, and the file
// stays read-only.
TEST_F(LargeFileDocument, SavingOverAReadOnlyFileAsksFirst) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        const fs::path folder = m_dir / (yes ? "yes" : "no");
        fs::create_directories(folder);
        const fs::path file = folder / "doc.xml";
        WriteGeneratedFile(file, 20000);
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        LQuorvinDocument* document = OpenLarge(file);
        ASSERT_NE(document, nullptr);
        LQuorvinLineBasedParentWnd* window = Window(document);
        ClickButton(window->GetEditButton());
        ASSERT_TRUE(RunUntil([&] { return !window->IsBusy(); }));
        ASSERT_TRUE(window->IsEditMode());
        TypeOverLine(window, 7, "changed");
        m_hooks.answer = yes ? qv::Answer::Yes : qv::Answer::No;
        m_hooks.questions.clear();
        m_hooks.messages.clear();
        ClickButton(window->GetEditButton());
        ASSERT_TRUE(RunUntil([&] { return !window->IsBusy(); }));
        ASSERT_EQ(m_hooks.questions.size(), 1u);
        EXPECT_EQ(m_hooks.questions[0], qv::U8(ReadOnlySaveQuestion(qv::test::U16Path(file))));
        EXPECT_TRUE(m_hooks.messages.empty());
        EXPECT_EQ(window->IsEditMode(), !yes);
        EXPECT_EQ(window->HasUnsavedEdits(), !yes);
        EXPECT_EQ(window->GetText()->GetLine(7).utf8_string(), "changed\n");
        EXPECT_EQ(FilesIn(folder), yes ? 1u : 2u) << "the working copy stays with the edits";
        EXPECT_TRUE(MatchesGenerated(file, 20000, yes ? 7 : UINT64_MAX, "changed\n"));
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        if (!yes)
            SaveScreenshot("read-only-save-refused");
        m_hooks.answer = qv::Answer::No;
        m_glue.GetEditor().CloseDocument(document);
        Pump(20ms);
        EXPECT_EQ(FilesIn(folder), 1u);
    }
}

// A document's file cut short where it lies while its large-file view shows it: "Reload?"
// answered No, or (the question not come yet) the gutter's bar pulled to the end of the range
// it had, shows the file's last lines under the file's count, and status field 0 says why;
// typed edits there save into the file as it now is.
TEST_F(LargeFileDocument, AFileCutShortUnderTheViewIsFollowedAndSaid) {
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "No to Reload?" : "gutter to the end");
        const fs::path file = m_dir / (asked ? "asked.xml" : "scrolled.xml");
        WriteGeneratedFile(file, 20000);
        LQuorvinDocument* document = OpenLarge(file);
        ASSERT_NE(document, nullptr);
        LQuorvinLineBasedParentWnd* window = Window(document);
        std::u16string ignored;
        ASSERT_TRUE(window->GoToLine(15000, 0, 0, ignored));
        Pump(20ms);
        m_hooks.answer = qv::Answer::No; // to "Reload?"
        m_hooks.questions.clear();
        m_hooks.messages.clear();
        fs::resize_file(file, 12000 * 80); // lines 0 .. 11999
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1));
        LLineSelector* gutter = window->GetGutter();
        if (asked) {
            m_glue.GetChangedOnDisk().CheckDocumentChangedOnDisk(*document);
            m_glue.GetChangedOnDisk().PromptReloadChangedDocuments();
            EXPECT_EQ(m_hooks.questions.size(), 1u);
        } else {
            gutter->GetCore().ReportScroll(LLineSelectorCore::ScrollCode::Bottom,
                                           LGutterScrollScale::Range(gutter->GetCore().GetLineCount()) - 1);
        }
        Pump(50ms);
        EXPECT_EQ(Label(window->GetLineCountLabel()), "Lines: 12.001");
        EXPECT_EQ(gutter->GetCore().GetLineCount(), 12001u);
        wxStyledTextCtrl* text = window->GetText();
        const std::uint64_t first = window->GetCore().GetFirstLoadedLine();
        const int last = text->GetLineCount() - 2; // before the empty line after the final break
        ASSERT_GT(last, 0);
        EXPECT_EQ(first + static_cast<std::uint64_t>(last), 11999u) << "no lines past the file's end";
        EXPECT_EQ(text->GetLine(last).utf8_string(), GeneratedLine(11999));
        EXPECT_EQ(text->GetLine(text->GetFirstVisibleLine()).utf8_string(),
                  GeneratedLine(first + static_cast<std::uint64_t>(text->GetFirstVisibleLine())));
        // The status bar takes the sentence when the window's notice reaches it.
        EXPECT_TRUE(RunUntil([&] {
            return m_frame->GetStatusBar()->GetStatusText(0).utf8_string() ==
                   qv::U8(LLargeFileViewerCore::GetCutShortText());
        })) << m_frame->GetStatusBar()->GetStatusText(0).utf8_string();
        // The file's change also reaches the File Explorer: the end of its folder update takes
        // back its own message only.
        m_glue.GetFileExplorer().OnFolderChanged();
        EXPECT_TRUE(m_glue.GetFileExplorer().IsUpdating());
        ASSERT_TRUE(RunUntil([&] { return !m_glue.GetFileExplorer().IsUpdating(); }));
        EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0).utf8_string(),
                  qv::U8(LLargeFileViewerCore::GetCutShortText()));
        EXPECT_TRUE(m_hooks.messages.empty());
        SaveScreenshot(asked ? "file-cut-short-asked" : "file-cut-short-scrolled");

        // Edited and saved there: the file as it now is, with the edit.
        ClickButton(window->GetEditButton());
        ASSERT_TRUE(RunUntil([&] { return !window->IsBusy(); }));
        ASSERT_TRUE(window->IsEditMode());
        TypeOverLine(window, last, "changed");
        m_hooks.messages.clear(); // the notice about the backup copy
        ClickButton(window->GetEditButton());
        ASSERT_TRUE(RunUntil([&] { return !window->IsBusy(); }));
        EXPECT_FALSE(window->IsEditMode());
        EXPECT_TRUE(MatchesGenerated(file, 12000, 11999, "changed\n"));
        EXPECT_TRUE(m_hooks.messages.empty());
        m_glue.GetEditor().CloseDocument(document);
        Pump(20ms);
    }
}

// A document in the large-file view holds a window of its file's lines, not its text: the XPath
// Evaluator does not evaluate it (Evaluate disabled, its tip and a row say why, no check of the
// whole file follows), and with the JSON Pointer toggle on status field 0 says that there is no
// pointer.
TEST_F(LargeFileDocument, XPathAndJSONPointerSayWhyThereIsNoAnswer) {
    LQuorvinXPathPane* pane = m_glue.GetXPath().GetPane();
    ASSERT_NE(pane, nullptr);
    m_frame->ShowPane(LPane::XPath, true);
    const fs::path xml = m_dir / "big.xml";
    WriteGeneratedFile(xml, 20000);
    LQuorvinDocument* document = OpenLarge(xml);
    ASSERT_NE(document, nullptr);
    pane->SetExpression(u"count(//*)");
    pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(pane->GetEvaluateButton()->IsEnabled());
    EXPECT_NE(pane->GetEvaluateButton()->GetToolTipText().Find("large-file view"), wxNOT_FOUND);
    // Before anything is evaluated the list already says why, in place of "No results".
    const auto listsWhy = [&] {
        return pane->GetResults().m_rows.size() == 1 && pane->AreResultsShown() &&
               pane->GetResultsWindow()->GetList()->GetItemCount() == 1 &&
               pane->GetResults().m_rows[0].m_value.find(u"Not evaluated in the large-file view") == 0;
    };
    EXPECT_TRUE(RunUntil(listsWhy));
    Pump(100ms);
    SaveScreenshot("xpath-pane-says-why-before-evaluating");
    // "Evaluate on typing" asks all the same: one row answers.
    m_glue.GetXPath().Evaluate(pane->GetExpression(), false);
    Pump(50ms);
    ASSERT_EQ(pane->GetResults().m_rows.size(), 1u);
    EXPECT_EQ(pane->GetResults().m_rows[0].m_value.find(u"Not evaluated in the large-file view"), 0u)
        << qv::U8(pane->GetResults().m_rows[0].m_value);
    EXPECT_EQ(document->GetResults(), nullptr) << "no check of the whole file";
    EXPECT_FALSE(m_glue.GetXPath().IsEvaluating());
    Pump(100ms);
    SaveScreenshot("xpath-in-large-file-view");

    const fs::path json = m_dir / "big.json";
    {
        std::ofstream out(json, std::ios::binary);
        out << "[\n";
        for (int i = 0; i < 40000; ++i)
            out << "  {\"n\": " << i << ", \"text\": \"one object of the array\"},\n";
        out << "  {\"n\": 1}\n]\n";
    }
    LQuorvinDocument* jsonDocument = OpenLarge(json);
    ASSERT_NE(jsonDocument, nullptr);
    // The JSON Pointer Evaluator says the same for this document.
    EXPECT_TRUE(RunUntil([&] { return listsWhy() && pane->GetResults().m_documentSerial != 0; }));
    // The toggle was set on another document: the command itself is disabled in this view.
    m_glue.GetConversions().ToggleJSONPointerInStatus();
    std::u16string ignored;
    ASSERT_TRUE(Window(jsonDocument)->GoToLine(3, 4, 6, ignored));
    EXPECT_TRUE(RunUntil([&] {
        return m_frame->GetStatusBar()->GetStatusText(0) ==
               "Unable to get JSON pointer for current selection.";
    })) << m_frame->GetStatusBar()->GetStatusText(0);
    SaveScreenshot("json-pointer-in-large-file-view");
    m_glue.GetConversions().ToggleJSONPointerInStatus();
}

// Replace and Replace All of a document's large-file view work on the edit buffer (the lines
// loaded) in edit mode, with the question at its end asked once, and are disabled outside it.
// F10 (and F8) in a JSON document's large-file view: the file's syntax on a worker under
// "Running", its results ending with the note that the file was read; Cancel gives a stopped
// result. "Running" is looked at when its first pump runs, before the work starts.
TEST_F(LargeFileDocument, JSONCheckOfTheFileRunsOnAWorkerWithCancel) {
    const fs::path file = m_dir / "big.json";
    {
        std::ofstream out(file, std::ios::binary);
        out << "[\n";
        for (int i = 0; i < 40000; ++i)
            out << "  {\"n\": " << i << ", \"text\": \"one object of the array\"},\n";
        out << "  {\"n\": 1,}\n]\n"; // line 40002: a member missing
    }
    LQuorvinDocument* document = OpenLarge(file);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetContentFormat(), LContentFormat::JSON);
    LCancelTaskDlg* running = m_glue.GetExplorerPage().GetRunningDialog();
    ASSERT_NE(running, nullptr);
    struct Seen {
        bool shown = false;
        std::string text;
    };
    const auto run = [&](int command, bool cancel) {
        Seen seen;
        wxTheApp->CallAfter([&, cancel] {
            seen.shown = running->IsShown();
            seen.text = running->GetTextControl()->GetLabel().utf8_string();
            if (cancel) {
                wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
                running->ProcessWindowEvent(press);
            }
        });
        Command(command);
        EXPECT_FALSE(running->IsShown());
        return seen;
    };
    LLargeFileCheckOptions options;
    const std::unique_ptr<LValidateResults> own =
        CheckLargeFile(LLargeFileCheck::JSONSyntax, qv::test::U16Path(file), options);
    ASSERT_NE(own, nullptr);
    ASSERT_GT(own->GetCount(), 0u);
    for (int command : {cmd::kCheckJSONWellFormed, cmd::kValidate}) {
        SCOPED_TRACE(command);
        const Seen seen = run(command, false);
        EXPECT_TRUE(seen.shown) << "the check ran under Running";
        EXPECT_EQ(seen.text, "JSON well-formed check in progress...");
        const LValidateResults* results = document->GetResults();
        ASSERT_NE(results, nullptr);
        EXPECT_TRUE(results->m_done);
        EXPECT_FALSE(results->m_wellFormed);
        ASSERT_EQ(results->GetCount(), own->GetCount() + 1);
        EXPECT_EQ(results->GetResult(0)->m_line, own->GetResult(0)->m_line) << "the file's error";
        EXPECT_EQ(results->GetResult(0)->m_line, 40002u);
        const LValidateResultRef note = results->GetResult(results->GetCount() - 1);
        EXPECT_EQ(note->m_type, kResultMessage);
        EXPECT_EQ(qv::U8(note->m_description), "Well-formed check used current file content as JSON input.");
    }
    SaveScreenshot("json-check-result");

    const Seen stopped = run(cmd::kCheckJSONWellFormed, true);
    EXPECT_TRUE(stopped.shown);
    const LValidateResults* results = document->GetResults();
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->m_done);
    EXPECT_FALSE(results->Passed());
    EXPECT_NE(qv::U8(results->m_generalMessage).find("The check was stopped."), std::string::npos)
        << qv::U8(results->m_generalMessage);
}

TEST_F(LargeFileDocument, ReplaceWorksInTheEditBuffer) {
    const fs::path file = m_dir / "doc.xml";
    WriteGeneratedFile(file, 20000);
    LQuorvinDocument* document = OpenLarge(file);
    ASSERT_NE(document, nullptr);
    LQuorvinLineBasedParentWnd* window = Window(document);
    ASSERT_EQ(m_frame->GetSelectedPage(), LMainTabPage::Editor);
    LQuorvinFindReplacePane* pane = m_glue.GetFindReplace().GetPane();
    LFindSettings settings;
    settings.m_findText = u"of the generated";
    settings.m_replaceText = u"in the edited";
    pane->SetFindSettings(settings);
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kReplace))) << "not in view mode";
    EXPECT_FALSE(m_glue.GetFindReplace().IsEnabled(cmd::kPaneReplaceAll));
    ClickButton(window->GetEditButton());
    ASSERT_TRUE(RunUntil([&] { return !window->IsBusy(); }, 30s));
    ASSERT_TRUE(window->IsEditMode());
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kReplace)));
    EXPECT_TRUE(m_glue.GetFindReplace().IsEnabled(cmd::kPaneReplaceAll));

    wxStyledTextCtrl* stc = window->GetText();
    const auto count = [&](const std::string& what) {
        const std::string text = stc->GetText().utf8_string();
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    const std::size_t lines = count("of the generated");
    ASSERT_GE(lines, 5000u);
    // A selection that is no occurrence: the first one is selected, then replaced.
    stc->SetSelection(0, 3);
    m_hooks.answer = qv::Answer::No;
    m_hooks.questions.clear();
    Command(cmd::kReplace);
    EXPECT_EQ(count("in the edited"), 0u);
    EXPECT_EQ(Selected(window), "of the generated");
    Command(cmd::kReplace);
    EXPECT_EQ(count("in the edited"), 1u);
    EXPECT_EQ(Selected(window), "of the generated") << "the next one";
    EXPECT_TRUE(m_hooks.questions.empty());

    // Replace All from the middle of the buffer: every line loaded, no question, the count told,
    // one undo.
    stc->GotoPos(stc->GetLength() / 2);
    m_hooks.messages.clear();
    Command(cmd::kPaneReplaceAll);
    EXPECT_EQ(count("of the generated"), 0u);
    EXPECT_EQ(count("in the edited"), lines);
    EXPECT_TRUE(m_hooks.questions.empty());
    EXPECT_EQ(m_hooks.messages, std::vector<std::string>{std::to_string(lines - 1) + " replacements made."});
    EXPECT_TRUE(window->HasUnsavedEdits());
    SaveScreenshot("replaced-in-edit-buffer");
    stc->Undo();
    EXPECT_EQ(count("in the edited"), 1u);

    // Closing without saving leaves the file as it was.
    m_hooks.questions.clear();
    m_glue.GetEditor().CloseDocument(document);
    Pump(20ms);
    EXPECT_EQ(m_hooks.questions.size(), 1u);
    EXPECT_TRUE(MatchesGenerated(file, 20000));
}

// The gutter takes the focus after an open; it keeps the digits typed on it (a jump to that
// line) and lets every other key go on to the menus' accelerators.
TEST_F(LargeFileViewerPage, GutterKeepsTheDigitsAndLetsOtherKeysPass) {
    const fs::path file = m_dir / "lines.xml";
    WriteGeneratedFile(file, 400);
    ASSERT_TRUE(m_glue.GetLargeFileViewer().OpenInLargeFileViewer(qv::test::U16Path(file), nullptr));
    ASSERT_TRUE(WaitIndexed(m_viewer));
    LLineSelector* gutter = m_viewer->GetGutter();
    m_frame->Raise();
    gutter->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == gutter; }));
    wxUIActionSimulator input;
    input.Char('7');
    input.Char('0');
    EXPECT_TRUE(RunUntil([&] { return gutter->GetTopLine() == 70; })) << gutter->GetTopLine();
    // Ctrl+O: File, Open...
    input.Char('o', wxMOD_CONTROL);
    EXPECT_TRUE(RunUntil([&] { return !m_hooks.dialogTitles.empty(); }));
    // Ctrl+G: Go to line, in its dialog.
    gutter->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == gutter; }));
    ExpectDialog(wxID_CANCEL);
    input.Char('g', wxMOD_CONTROL);
    EXPECT_TRUE(RunUntil([&] { return !SeenDialogs().empty(); }));
    EXPECT_EQ(gutter->GetTopLine(), 70u) << "no digit of theirs reached the gutter";
}

// Ctrl+End and Ctrl+Home go to the file's end and start, past the window of lines the text holds:
// a one-line JSON file of 3 MB shows as thousands of cut lines.
TEST_F(LargeFileViewerPage, CtrlEndAndCtrlHomeGoToTheFilesEndAndStart) {
    std::string json = "[";
    for (int i = 0; json.size() < 3'000'000; ++i)
        json +=
            (i ? ",{\"n\":" : "{\"n\":") + std::to_string(i) + ",\"text\":\"abcdefghijklmnopqrstuvwxyz\"}";
    json += "]";
    const fs::path file = m_dir / "one-line.json";
    qv::test::WriteFileBytes(file, json);
    ASSERT_TRUE(m_glue.GetLargeFileViewer().OpenInLargeFileViewer(qv::test::U16Path(file), nullptr));
    ASSERT_TRUE(WaitIndexed(m_viewer));
    LLargeFileViewerCore& core = m_viewer->GetCore();
    const std::uint64_t count = core.GetLineCount();
    ASSERT_GT(count, 5002u) << "more lines than one window";
    m_frame->Raise();
    m_viewer->GetText()->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == m_viewer->GetText(); }));
    wxUIActionSimulator input;
    input.Char(WXK_END, wxMOD_CONTROL);
    Pump();
    const std::u16string last = u"Ln " + qv::Utf8ToUtf16(std::to_string(count)) + u" ";
    EXPECT_TRUE(m_viewer->GetStatusText().starts_with(last))
        << qv::Utf16ToUtf8(m_viewer->GetStatusText()) << " of " << count << " first "
        << core.GetFirstLoadedLine() << " buffer lines " << m_viewer->GetText()->GetLineCount();
    wxStyledTextCtrl* text = m_viewer->GetText();
    EXPECT_EQ(text->GetCurrentPos(), text->GetLineEndPosition(text->LineFromPosition(text->GetCurrentPos())))
        << "at the end of the line";
    EXPECT_EQ(text->GetLineText(text->LineFromPosition(text->GetCurrentPos())).Right(2), "}]");
    SaveScreenshot("ctrl-end");
    input.Char(WXK_HOME, wxMOD_CONTROL);
    Pump();
    EXPECT_TRUE(m_viewer->GetStatusText().starts_with(u"Ln 1 "))
        << qv::Utf16ToUtf8(m_viewer->GetStatusText());
    EXPECT_EQ(core.GetFirstLoadedLine(), 0u);
}

// The status bar's caret field follows the page shown and the document in front: the viewer's
// place on its page, the active document's on the Editor page (a large-file view's too), nothing
// elsewhere.
TEST_F(LargeFileDocument, TheCaretFieldFollowsThePageAndTheDocument) {
    const fs::path small = m_dir / "small.xml";
    qv::test::WriteFileBytes(small, "<a>\n  <b/>\n</a>\n");
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(small));
    ASSERT_NE(document, nullptr);
    wxStyledTextCtrl* stc = document->GetTextView().GetComponent();
    stc->GotoPos(stc->PositionFromLine(2) + 2);
    wxStatusBar* status = m_frame->GetStatusBar();
    const auto field = [&] { return status->GetStatusText(2).utf8_string(); };
    ASSERT_TRUE(RunUntil([&] { return field().rfind("Ln 3 ", 0) == 0; })) << field();
    const std::string editorText = field();

    const fs::path file = m_dir / "lines.xml";
    WriteGeneratedFile(file, 400);
    ASSERT_TRUE(m_glue.GetLargeFileViewer().OpenInLargeFileViewer(qv::test::U16Path(file), nullptr));
    ASSERT_TRUE(WaitIndexed(m_viewer));
    std::u16string ignored;
    ASSERT_TRUE(m_viewer->GoToLine(299, 0, 0, ignored));
    EXPECT_TRUE(RunUntil([&] { return field().rfind("Ln 300 ", 0) == 0; })) << field();
    SaveScreenshot("caret-field-viewer");

    m_frame->SelectPage(LMainTabPage::Editor);
    EXPECT_TRUE(RunUntil([&] { return field() == editorText; })) << field();
    SaveScreenshot("caret-field-editor");
    // The viewer moving meanwhile shows when its page does.
    ASSERT_TRUE(m_viewer->GoToLine(9, 0, 0, ignored));
    Pump(50ms);
    EXPECT_EQ(field(), editorText);
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    EXPECT_TRUE(RunUntil([&] { return field().empty(); })) << field();
    m_frame->SelectPage(LMainTabPage::LargeFileViewer);
    EXPECT_TRUE(RunUntil([&] { return field().rfind("Ln 10 ", 0) == 0; })) << field();

    // A document in the large-file view tells its caret's moves; the other document in front
    // again brings back its own place.
    const fs::path big = m_dir / "big.xml";
    WriteGeneratedFile(big, 20000);
    LQuorvinDocument* large = OpenLarge(big);
    ASSERT_NE(large, nullptr);
    ASSERT_EQ(m_frame->GetSelectedPage(), LMainTabPage::Editor);
    ASSERT_TRUE(Window(large)->GoToLine(1233, 0, 0, ignored));
    EXPECT_TRUE(RunUntil([&] { return field().rfind("Ln 1234 ", 0) == 0; })) << field();
    m_glue.GetEditor().GetEditor()->ActivateDocument(document, true);
    EXPECT_TRUE(RunUntil([&] { return field() == editorText; })) << field();
    m_glue.GetEditor().CloseDocument(large);

    // The last document closed: the Editor page's field is empty.
    m_glue.GetEditor().CloseDocument(document);
    m_frame->SelectPage(LMainTabPage::Editor);
    EXPECT_TRUE(RunUntil([&] { return field().empty(); })) << field();
}

// A file of 240 MB for the checks: its lines in a root element, one of them near the end not
// well-formed. Made once beside the build and deleted at the end.
// The processor time the calling thread has used.
std::chrono::nanoseconds GuiThreadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class LargeFileCheckRun : public LargeFileDocument {
protected:
    static constexpr std::uint64_t kLines = 3000000; // 80 bytes each
    static constexpr std::uint64_t kBrokenLine = kLines - 10;
    static void SetUpTestSuite() {
        std::string pattern = (qv::test::BuildDir() / "large-check-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        s_dir = new fs::path(pattern);
        std::ofstream out(Path(), std::ios::binary);
        out << "<r>\n";
        GenerateLines(kLines, kBrokenLine, "<l>broken</x>\n", [&](const std::string& block) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            return static_cast<bool>(out);
        });
        out << "</r>\n";
        ASSERT_TRUE(out.good());
    }
    static void TearDownTestSuite() {
        std::error_code error;
        fs::remove_all(*s_dir, error);
        delete s_dir;
        s_dir = nullptr;
    }
    static fs::path Path() { return *s_dir / "check.xml"; }

    // What was seen while a check ran.
    struct Watched {
        int ticks = 0; // of a 20 ms timer while "Running" showed
        // The most processor time the window's thread spent between the start and a tick, or two
        // ticks: held up by the check's work, not by a busy machine that gives it no processor.
        std::chrono::nanoseconds longestGap{};
        int paints = 0;          // of the text while "Running" showed
        std::string runningText; // empty: "Running" never showed
        bool windowDisabled = false;
        bool stayedOpen = false;    // after a close asked meanwhile
        bool returnedEarly = false; // the command came back while the check still ran
    };
    // Runs the check (a command, or the given call) and watches it: 200 ms in, a close is asked,
    // the screen taken and (cancel) Cancel pressed.
    Watched RunWatched(const std::function<void()>& start, bool cancel, const char* screenshot) {
        Watched seen;
        LCancelTaskDlg* running = m_glue.GetExplorerPage().GetRunningDialog();
        EXPECT_NE(running, nullptr);
        if (!running)
            return seen;
        wxWindow* text = m_frame->GetSelectedPage() == LMainTabPage::LargeFileViewer
                             ? static_cast<wxWindow*>(m_viewer->GetText())
                             : static_cast<wxWindow*>(m_frame);
        auto onPaint = [&](wxPaintEvent& event) {
            event.Skip();
            if (running->IsShown())
                ++seen.paints;
        };
        text->Bind(wxEVT_PAINT, onPaint);
        wxTimer timer;
        auto last = GuiThreadTime();
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!running->IsShown())
                return;
            seen.longestGap = std::max(seen.longestGap, GuiThreadTime() - last);
            // The gap is the window's, not this handler's own work (the screenshot below).
            struct Restart {
                std::chrono::nanoseconds& last;
                ~Restart() { last = GuiThreadTime(); }
            } restart{last};
            if (++seen.ticks % 5 == 0)
                text->Refresh();
            if (seen.ticks != 10)
                return;
            seen.runningText = running->GetTextControl()->GetLabel().utf8_string();
            seen.windowDisabled = !m_frame->IsEnabled();
            m_frame->Close();
            seen.stayedOpen = !m_frame->IsBeingDeleted();
            SaveScreenshot(screenshot);
            if (cancel) {
                wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
                running->ProcessWindowEvent(press);
            }
        });
        timer.Start(20);
        start();
        seen.returnedEarly = running->IsShown();
        timer.Stop();
        text->Unbind(wxEVT_PAINT, onPaint);
        Pump(20ms);
        EXPECT_TRUE(m_frame->IsEnabled()) << "the window takes input again";
        return seen;
    }
    void ExpectStopped(const LValidateResults* results) {
        ASSERT_NE(results, nullptr);
        EXPECT_FALSE(results->m_done);
        EXPECT_FALSE(results->m_wellFormed);
        EXPECT_FALSE(results->m_valid);
        EXPECT_FALSE(results->Passed());
        EXPECT_NE(qv::U8(results->m_generalMessage).find("The check was stopped."), std::string::npos)
            << qv::U8(results->m_generalMessage);
    }
    // The results as the check gives them run here, on the file as it stands.
    static void ExpectAsOnItsOwn(const LValidateResults* results, std::int32_t limit) {
        ASSERT_NE(results, nullptr);
        LLargeFileCheckOptions options;
        options.resultLimit = limit;
        const std::unique_ptr<LValidateResults> own =
            CheckLargeFile(LLargeFileCheck::WellFormed, qv::test::U16Path(Path()), options);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(results->m_done, own->m_done);
        EXPECT_EQ(results->m_wellFormed, own->m_wellFormed);
        EXPECT_EQ(results->m_generalMessage, own->m_generalMessage);
        ASSERT_EQ(results->GetCount(), own->GetCount());
        for (std::uint32_t i = 0; i < own->GetCount(); ++i) {
            EXPECT_EQ(results->GetResult(i)->m_line, own->GetResult(i)->m_line);
            EXPECT_EQ(results->GetResult(i)->m_column, own->GetResult(i)->m_column);
            EXPECT_EQ(results->GetResult(i)->m_description, own->GetResult(i)->m_description);
        }
    }
    static fs::path* s_dir;
};
fs::path* LargeFileCheckRun::s_dir = nullptr;

TEST_F(LargeFileCheckRun, PageChecksOnAWorkerAndCancelStopsThem) {
    ASSERT_TRUE(m_glue.GetLargeFileViewer().OpenInLargeFileViewer(qv::test::U16Path(Path()), nullptr));
    ASSERT_TRUE(WaitIndexed(m_viewer));
    LAppLargeFileViewer& page = m_glue.GetLargeFileViewer();
    struct Case {
        int command;
        const char* running;
    };
    // F7 and F8 (the file names no schema: it is still read to its end), stopped.
    for (const Case& c : {Case{cmd::kCheckXMLWellFormed, "XML well-formed check in progress..."},
                          Case{cmd::kValidate, "XML validation in progress..."}}) {
        SCOPED_TRACE(c.running);
        const Watched seen = RunWatched([&] { Command(c.command); }, true, "page-check-running");
        EXPECT_EQ(seen.runningText, c.running);
        EXPECT_TRUE(seen.windowDisabled) << "input only to Cancel";
        EXPECT_TRUE(seen.stayedOpen) << "no closing during the check";
        EXPECT_GE(seen.ticks, 10) << "the window's events went on";
        EXPECT_GT(seen.paints, 0) << "the page painted";
        EXPECT_FALSE(seen.returnedEarly);
        ExpectStopped(page.GetResults());
        LReportCtrl* messages = m_glue.GetReports().GetResultsPane()->GetReportWindow()->GetMessagesList();
        EXPECT_GT(messages->GetItemCount(), 0) << "the stopped result in the Results pane";
    }
    SaveScreenshot("page-check-stopped");

    // The whole file: the error near its end, as the check gives it on its own, leading to its line.
    const Watched seen = RunWatched([&] { Command(cmd::kCheckXMLWellFormed); }, false, "page-check-full");
    EXPECT_EQ(seen.runningText, "XML well-formed check in progress...");
    EXPECT_GT(seen.ticks, 10) << "the window's events went on";
    EXPECT_GT(seen.paints, 0);
    EXPECT_TRUE(seen.stayedOpen);
    // The whole check takes seconds; the window's thread never works more than a moment of it.
    EXPECT_LT(seen.longestGap, 1s) << "the window was never held up for long";
    const LValidateResults* results = page.GetResults();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->m_done);
    EXPECT_FALSE(results->m_wellFormed);
    ASSERT_GT(results->GetCount(), 0u);
    EXPECT_EQ(results->GetResult(0)->m_line, kBrokenLine + 2);
    ExpectAsOnItsOwn(results, 100);
    bool allowDefault = true;
    page.OnMessageClicked(0, 0, allowDefault);
    Pump(20ms);
    EXPECT_EQ(m_viewer->GetStatusText().substr(0, 11),
              u"Ln " + qv::U16(std::to_string(kBrokenLine + 2)) + u" ");
    SaveScreenshot("page-check-result");
}

TEST_F(LargeFileCheckRun, DocumentViewChecksOnAWorkerAndCancelStopsThem) {
    LQuorvinDocument* document = OpenLarge(Path());
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(m_frame->GetSelectedPage(), LMainTabPage::Editor);
    // F8 with a schema of the user's choice, stopped.
    const fs::path schema = m_dir / "r.xsd";
    qv::test::WriteFileBytes(schema, R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
)");
    Watched seen =
        RunWatched([&] { document->RunCheck(LCheckKind::Validate, &m_catalog, qv::test::U16Path(schema)); },
                   true, "document-check-running");
    EXPECT_EQ(seen.runningText, "XML validation in progress...");
    EXPECT_TRUE(seen.windowDisabled);
    EXPECT_TRUE(seen.stayedOpen);
    EXPECT_GE(seen.ticks, 10);
    ExpectStopped(document->GetResults());

    // F7 to the end: as the check gives it on its own, in the Results pane.
    seen = RunWatched([&] { Command(cmd::kCheckXMLWellFormed); }, false, "document-check-full");
    EXPECT_EQ(seen.runningText, "XML well-formed check in progress...");
    EXPECT_GT(seen.ticks, 10);
    const LValidateResults* results = document->GetResults();
    ASSERT_NE(results, nullptr);
    ASSERT_GT(results->GetCount(), 0u);
    EXPECT_EQ(results->GetResult(0)->m_line, kBrokenLine + 2);
    ExpectAsOnItsOwn(results, document->GetMaxParserResults());
    LReportCtrl* messages = m_glue.GetReports().GetResultsPane()->GetReportWindow()->GetMessagesList();
    EXPECT_GT(messages->GetItemCount(), 0);
    SaveScreenshot("document-check-result");

    // F8 to the end with the schema open in the editor and changed there: the worker reads the
    // editor's text (through the GUI thread), which no longer declares the root.
    LQuorvinDocument* schemaDocument = m_glue.GetOpener().OpenDocument(qv::test::U16Path(schema));
    ASSERT_NE(schemaDocument, nullptr);
    ASSERT_TRUE(schemaDocument->GetActiveView()->SetText(
        u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"q\"/></xs:schema>\n",
        false, false, false));
    seen =
        RunWatched([&] { document->RunCheck(LCheckKind::Validate, &m_catalog, qv::test::U16Path(schema)); },
                   false, "document-validate-full");
    EXPECT_EQ(seen.runningText, "XML validation in progress...");
    results = document->GetResults();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->m_done);
    ASSERT_GT(results->GetCount(), 0u);
    EXPECT_EQ(results->GetResult(0)->m_line, 1u) << qv::U8(results->GetResult(0)->m_description);
}

// One file of a gigabyte for the next tests, made once in a folder of its own beside the build
// (not in the small temporary folders) and deleted at the end.
class OneGigabyte : public LargeFileDocument {
protected:
    static constexpr std::uint64_t kLines = 13421773; // 80 bytes each: 1 GiB and a little
    static void SetUpTestSuite() {
        std::string pattern = (qv::test::BuildDir() / "large-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        s_dir = new fs::path(pattern);
        WriteGeneratedFile(Path(), kLines);
    }
    static void TearDownTestSuite() {
        std::error_code error;
        fs::remove_all(*s_dir, error);
        delete s_dir;
        s_dir = nullptr;
    }
    static fs::path Path() { return *s_dir / "gigabyte.xml"; }
    // Clicks the edit button and lets the work it starts run; true when the window was free
    // meanwhile (the click came back at once and a timer went on firing) and the work ended.
    // cancel: clicks the button again once it offers Cancel.
    bool ClickAndRun(LQuorvinLineBasedParentWnd* window, bool cancel, const char* screenshot = nullptr) {
        int ticks = 0;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
        timer.Start(20);
        ClickButton(window->GetEditButton());
        const bool started = window->IsBusy();
        EXPECT_TRUE(started) << "the work runs on a worker";
        EXPECT_TRUE(window->GetText()->GetReadOnly()) << "no typing meanwhile";
        EXPECT_EQ(window->GetEditButton()->GetLabel().utf8_string(), "Cancel");
        bool sawGauge = false;
        bool shot = screenshot == nullptr;
        bool cancelled = !cancel;
        const bool ended = RunUntil([&] {
            sawGauge = sawGauge || m_frame->GetProgressGauge()->IsShown();
            if (!shot && ticks > 5 && window->IsBusy()) {
                SaveScreenshot(screenshot);
                shot = true;
            }
            if (!cancelled && window->GetEditButton()->IsEnabled()) {
                ClickButton(window->GetEditButton());
                cancelled = true;
            }
            return !window->IsBusy();
        });
        timer.Stop();
        EXPECT_TRUE(cancelled);
        EXPECT_TRUE(sawGauge) << "the progress in the status bar";
        if (!cancel) {
            EXPECT_GT(ticks, 5) << "the window's events went on";
        }
        EXPECT_FALSE(m_frame->GetProgressGauge()->IsShown());
        return started && ended;
    }
    static fs::path* s_dir;
};
fs::path* OneGigabyte::s_dir = nullptr;

TEST_F(OneGigabyte, OpensScrollsToTheEndAndASearchStops) {
    ASSERT_GE(fs::file_size(Path()), std::uint64_t{1} << 30);
    // Closing while the scan runs stops it: its worker is gone with it, nothing opens.
    ASSERT_TRUE(m_glue.GetLargeFileViewer().OpenInLargeFileViewer(qv::test::U16Path(Path()), nullptr));
    EXPECT_TRUE(m_viewer->IsIndexing());
    EXPECT_EQ(m_jobs.GetCount(), 1u) << "the scan is one of the background jobs";
    ASSERT_TRUE(m_viewer->CloseFile(true));
    EXPECT_FALSE(m_viewer->IsIndexing());
    EXPECT_EQ(m_jobs.GetCount(), 0u);
    Pump(50ms);
    EXPECT_FALSE(m_viewer->HasFile());
    EXPECT_TRUE(m_hooks.messages.empty()) << "a stopped scan is no error";

    bool sawGauge = false;
    ASSERT_TRUE(m_glue.GetLargeFileViewer().OpenInLargeFileViewer(qv::test::U16Path(Path()), nullptr));
    ASSERT_TRUE(WaitIndexed(m_viewer, &sawGauge));
    EXPECT_TRUE(sawGauge) << "the scan's progress in the status bar";
    EXPECT_EQ(Label(m_viewer->GetLineCountLabel()), "Lines: 13.421.774");

    // The gutter's bar to its end shows the file's last lines.
    LLineSelectorCore& gutter = m_viewer->GetGutter()->GetCore();
    gutter.ReportScroll(LLineSelectorCore::ScrollCode::Bottom,
                        LGutterScrollScale::Range(gutter.GetLineCount()) - 1);
    Pump(50ms);
    LLargeFileViewerCore& core = m_viewer->GetCore();
    const std::uint64_t top = core.GetFirstLoadedLine() + core.GetTop();
    EXPECT_GT(top, kLines - 200);
    EXPECT_EQ(m_viewer->GetGutter()->GetTopLine(), top + 1);
    const int lastLine = m_viewer->GetText()->GetLineCount() - 2;
    EXPECT_EQ(m_viewer->GetText()->GetLine(lastLine).utf8_string(), GeneratedLine(kLines - 1));
    // The caret's place with its 8-digit line fits its field of the status bar.
    m_viewer->GetText()->SetFocus();
    m_viewer->GetText()->GotoLine(lastLine);
    Pump(50ms);
    wxStatusBar* status = m_frame->GetStatusBar();
    const wxString caret = status->GetStatusText(2);
    EXPECT_EQ(caret.utf8_string().rfind("Ln 13421773 ", 0), 0u) << caret.utf8_string();
    status->Refresh();
    status->Update();
    EXPECT_FALSE(status->GetField(2).IsEllipsized()) << caret.utf8_string();
    SaveScreenshot("gigabyte-end");

    // A text of letters and digits, in either case, missing from the whole file: its bytes are
    // looked up, no window is read, the view stays.
    LLargeFileViewerCore& viewCore = m_viewer->GetCore();
    const std::uint64_t shown = viewCore.GetFirstLoadedLine() + viewCore.GetTop();
    SetFind(u"Never There", false);
    Command(cmd::kPaneFind);
    EXPECT_EQ(m_hooks.messages, std::vector<std::string>{"Reached end of file."});
    EXPECT_EQ(viewCore.GetFirstLoadedLine() + viewCore.GetTop(), shown);
    m_hooks.messages.clear();

    // A text beyond ASCII in either case is searched window after window, and stopped from the
    // find pane; meanwhile the window does not close.
    LQuorvinFindReplacePane* pane = m_glue.GetFindReplace().GetPane();
    SetFind(u"never th\u00e9re", false);
    bool stillOpen = false;
    bool paneShowedStop = false;
    bool greyButStop = false;
    bool openDropped = false;
    bool registered = false;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        paneShowedStop = pane->IsSearchRunning() && m_glue.GetLargeFileViewer().IsSearchRunning();
        // Only Stop takes input meanwhile; nothing else looks as if it did.
        pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        greyButStop =
            pane->GetButton(cmd::kPaneFindNext)->IsEnabled() && !m_viewer->GetEncodingBox()->IsEnabled();
        for (const int id : {cmd::kPaneFind, cmd::kPaneReplace, cmd::kPaneReplaceAll})
            greyButStop = greyButStop && !pane->GetButton(id)->IsEnabled();
        for (const int id :
             {cmd::kPaneMatchCase, cmd::kPaneWholeWord, cmd::kPaneRegularExpression, cmd::kPaneInSelection})
            greyButStop = greyButStop && !pane->GetCheckBox(id)->IsEnabled();
        SaveScreenshot("gigabyte-searching");
        // A menu's command sent as its menu sends it (a key or a click): dropped, no dialog.
        wxMenu* menu = nullptr;
        if (m_frame->GetMenuBar()->FindItem(ToWxId(cmd::kFileOpen), &menu) && menu)
            menu->SendEvent(ToWxId(cmd::kFileOpen));
        openDropped = menu && m_hooks.dialogTitles.empty();
        // The session's end finds the search and may stop it before the window goes.
        registered = LPumpedWork::IsAnyRunning();
        m_frame->Close();
        stillOpen = !m_frame->IsBeingDeleted();
        SendMenuCommand(*m_frame, ToWxId(cmd::kPaneFindNext)); // "Stop find"
    });
    stop.StartOnce(400);
    Command(cmd::kPaneFind);
    EXPECT_TRUE(paneShowedStop);
    EXPECT_TRUE(greyButStop);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(openDropped) << "File > Open's dialog opened inside the search";
    EXPECT_TRUE(registered);
    EXPECT_FALSE(LPumpedWork::IsAnyRunning());
    EXPECT_FALSE(pane->IsSearchRunning());
    EXPECT_FALSE(m_frame->GetProgressGauge()->IsShown());
    EXPECT_TRUE(m_hooks.messages.empty()) << "stopped: no end of file reached";
}

TEST_F(OneGigabyte, DocumentTabEditsOneLineAndSaves) {
    LQuorvinDocument* document = OpenLarge(Path());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(m_frame->GetSelectedPage(), LMainTabPage::Editor);
    LQuorvinLineBasedParentWnd* window = Window(document);
    EXPECT_EQ(Label(window->GetLineCountLabel()), "Lines: 13.421.774");
    const auto filesBeside = [&] { return FilesIn(Path().parent_path()); };

    // The copy for edit mode cancelled: view mode, no copy left, nothing said but the notice.
    ASSERT_TRUE(ClickAndRun(window, true));
    EXPECT_FALSE(window->IsEditMode());
    EXPECT_EQ(filesBeside(), 1u);
    EXPECT_EQ(m_hooks.messages.size(), 1u) << "the notice about the backup copy, once";
    EXPECT_TRUE(m_settings.m_LargeEditInfoShown);
    EXPECT_EQ(window->GetEditButton()->GetLabel().utf8_string(), "Start editing");

    ASSERT_TRUE(ClickAndRun(window, false, "gigabyte-document-copying"));
    ASSERT_TRUE(window->IsEditMode());
    EXPECT_FALSE(window->GetText()->GetReadOnly());
    EXPECT_EQ(filesBeside(), 2u) << "the working copy beside the file";
    EXPECT_EQ(m_hooks.messages.size(), 1u);
    TypeOverLine(window, 3, "<l>edited</l>");
    EXPECT_TRUE(window->GetEditButton()->IsEnabled()) << "Save changes";
    SaveScreenshot("gigabyte-document-edit");

    // The save cancelled while it writes the copy: edit mode, the edit and the file as they were.
    ASSERT_TRUE(ClickAndRun(window, true));
    EXPECT_TRUE(window->IsEditMode());
    EXPECT_TRUE(window->HasUnsavedEdits());
    EXPECT_EQ(window->GetText()->GetLine(3).utf8_string(), "<l>edited</l>\n");
    EXPECT_EQ(window->GetEditButton()->GetLabel().utf8_string(), "Save changes");
    EXPECT_EQ(m_hooks.messages.size(), 1u) << "a cancelled save is no error";
    EXPECT_EQ(filesBeside(), 2u);

    ASSERT_TRUE(ClickAndRun(window, false, "gigabyte-document-saving"));
    ASSERT_FALSE(window->IsEditMode());
    EXPECT_EQ(m_hooks.messages.size(), 1u) << "saved without a message";
    Pump(100ms);
    EXPECT_TRUE(m_hooks.questions.empty()) << "a file this view wrote is no change on disk";
    EXPECT_FALSE(window->IsIndexing());
    EXPECT_EQ(window->GetText()->GetLine(3).utf8_string(), "<l>edited</l>\n");
    EXPECT_EQ(filesBeside(), 1u);
    // Only that line changed: the file compared byte for byte with the lines as they should be.
    EXPECT_TRUE(MatchesGenerated(Path(), kLines, 3, "<l>edited</l>\n"));

    // Closing the document while edit mode's copy is made stops it: no copy left behind.
    ClickButton(window->GetEditButton());
    ASSERT_TRUE(window->IsBusy());
    m_glue.GetEditor().CloseDocument(document);
    // The stopped copy ends at its next block, in the machine's own time.
    EXPECT_TRUE(RunUntil([&] { return m_jobs.GetCount() == 0u; }));
    EXPECT_EQ(filesBeside(), 1u);
    EXPECT_TRUE(m_hooks.questions.empty());
}

// The large-file view offers what a window of a file's lines can; its line numbers show as
// checked (the window always numbers them) while the toggle belongs to the text view.
TEST_F(LargeFileDocument, TheViewOffersItsCapabilities) {
    const fs::path file = m_dir / "doc.xml";
    WriteGeneratedFile(file, 20000);
    LQuorvinDocument* document = OpenLarge(file);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(CapabilitiesOf(document->GetActiveView()), "editing positions checks validation largefile");
    EXPECT_TRUE(CommandChecked(*m_frame, ToWxId(cmd::kToggleLineNumbers)));
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kToggleLineNumbers)));
    EXPECT_FALSE(CommandChecked(*m_frame, ToWxId(cmd::kToggleWordWrap)));
}

} // namespace
