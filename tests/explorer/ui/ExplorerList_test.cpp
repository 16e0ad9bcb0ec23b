// The File Explorer list as a window: a folder listed and sorted by clicks on the headers, the
// listing's progress rows, rows renamed in place (never over another file, never the parent
// entry), Del to the trash, and 200,000 rows that scroll with the list asking only for the
// rows it shows.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "explorer/core/LFolderListingJob.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/Utf.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

// Counts the cells the virtual list asks for.
class CountingList : public LQuorvinFileExplorerList {
public:
    using LQuorvinFileExplorerList::LQuorvinFileExplorerList;
    mutable long asked = 0;

protected:
    wxString OnGetItemText(long item, long column) const override {
        ++asked;
        return LQuorvinFileExplorerList::OnGetItemText(item, column);
    }
};

class ExplorerList : public GuiTest {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Explorer list");
        m_list = new CountingList(m_frame);
        m_frame->SetSize(20, 20, 1100, 600);
        qv::ui::LayOutBeforeFirstShow(*m_frame); // as the program shows its windows
        m_frame->Show();
        WaitUntilActive(*m_frame);
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override {
        m_list->Clear(); // before the records go
        GuiTest::TearDown();
    }

    void List(bool hidden = false) {
        LFolderListingOptions options;
        options.m_folder = qv::test::U16Path(m_dir.path());
        options.m_includeHidden = hidden;
        LFolderListingOutcome outcome;
        ASSERT_TRUE(ListFolder(options, m_storage, outcome));
        m_list->FillFromStorage(m_storage);
        Pump(50ms);
    }
    std::string Text(long row, int column = 0) const {
        return std::string(m_list->GetItemText(row, column).utf8_str());
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (long row = 0; row < m_list->GetItemCount(); ++row)
            names.push_back(Text(row));
        return names;
    }
    long RowOf(const std::string& name) const {
        for (long row = 0; row < m_list->GetItemCount(); ++row)
            if (Text(row) == name)
                return row;
        return -1;
    }
    void ClickHeader(int column) {
        wxListEvent click(wxEVT_LIST_COL_CLICK, m_list->GetId());
        click.SetEventObject(m_list);
        click.m_col = column;
        m_list->GetEventHandler()->ProcessEvent(click);
        Pump();
    }
    void Select(long row) {
        m_list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
        m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    // Types a new label into the row's edit box and ends it with Enter.
    void EditLabel(long row, const char* text) {
        Select(row);
        wxTextCtrl* edit = m_list->EditLabel(row);
        ASSERT_NE(edit, nullptr);
        Pump(50ms);
        edit->SetValue(wxString::FromUTF8(text));
        // Enter, as the edit box hears it.
        wxKeyEvent enter(wxEVT_CHAR);
        enter.m_keyCode = WXK_RETURN;
        enter.SetEventObject(edit);
        edit->GetEventHandler()->ProcessEvent(enter);
        Pump(200ms);
    }

    qv::test::TempDir m_dir;
    WSFileStorage m_storage;
    wxFrame* m_frame = nullptr;
    CountingList* m_list = nullptr;
};

TEST_F(ExplorerList, AFolderIsListedAndSortedByAnyColumnWithTheParentEntryFirst) {
    std::filesystem::create_directory(m_dir / "sub");
    qv::test::WriteFileBytes(m_dir / "b.xml", std::string(300, ' ') + "<b/>");
    qv::test::WriteFileBytes(m_dir / "A.txt", std::string(5000, 'x'));
    qv::test::WriteFileBytes(m_dir / "c.json", "{}");
    qv::test::WriteFileBytes(m_dir / ".hidden.xml", "<h/>");
    List(true);

    EXPECT_EQ(m_list->GetColumnCount(), 14);
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    m_list->GetColumn(8, heading);
    EXPECT_EQ(heading.GetText(), "xmlns Attributes");
    // Folders first, then the files by name ignoring case; the parent entry above them all.
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "sub", ".hidden.xml", "A.txt", "b.xml", "c.json"}));
    EXPECT_EQ(m_list->GetSortIndicator(), 0);
    // Hidden files are drawn greyed; sizes and the "no results" image of files only.
    const long hidden = RowOf(".hidden.xml");
    ASSERT_NE(m_list->GetModel().IsGhosted(static_cast<std::size_t>(hidden)), false);
    EXPECT_FALSE(m_list->GetModel().IsGhosted(static_cast<std::size_t>(RowOf("b.xml"))));
    EXPECT_EQ(Text(RowOf("c.json"), 2), "2 Bytes");
    EXPECT_EQ(Text(RowOf("sub"), 2), "");
    EXPECT_EQ(m_list->GetModel().GetCellImage(static_cast<std::size_t>(RowOf("b.xml")), 1),
              explorer_image::kNoResults);
    EXPECT_EQ(m_list->GetModel().GetRowImage(static_cast<std::size_t>(RowOf("sub"))),
              explorer_image::kFolder);
    EXPECT_GE(m_list->GetModel().GetRowImage(static_cast<std::size_t>(RowOf("b.xml"))),
              explorer_image::kFirstFileIcon);
    SaveScreenshot("listed");

    // "Size": ascending, a second click descending, a third ascending again; the selection
    // stays with its file.
    Select(RowOf("b.xml"));
    ClickHeader(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "sub", "c.json", ".hidden.xml", "b.xml", "A.txt"}));
    EXPECT_TRUE(m_list->IsAscendingSortIndicator());
    EXPECT_EQ(m_list->GetSortIndicator(), 2);
    ClickHeader(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "A.txt", "b.xml", ".hidden.xml", "c.json", "sub"}));
    EXPECT_FALSE(m_list->IsAscendingSortIndicator());
    const std::vector<LExplorerItem> selected = m_list->GetSelectedItems();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(qv::Utf16ToUtf8(selected[0].m_record->GetPath()), (m_dir / "b.xml").string());
    EXPECT_EQ(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), RowOf("b.xml"));
    EXPECT_EQ(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), RowOf("b.xml"));
    SaveScreenshot("size-descending");
    ClickHeader(2);
    EXPECT_EQ(Names()[2], "c.json");
    // A text column: "Filename/Path" descending after a second click puts folders last.
    ClickHeader(0);
    ClickHeader(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "c.json", "b.xml", "A.txt", ".hidden.xml", "sub"}));
}

TEST_F(ExplorerList, WhileAFolderIsListedTheRowsCountTheEntriesFound) {
    m_list->ShowListingStarted();
    EXPECT_EQ(m_list->GetItemCount(), 1);
    EXPECT_EQ(Text(0), "List is populated...");
    m_list->SetEntriesFound(17);
    m_list->SetEntriesFound(1234);
    ASSERT_EQ(m_list->GetItemCount(), 2);
    EXPECT_EQ(Text(1), "1234 entries found");
    // Rows that show no record are never renamed or trashed.
    EXPECT_FALSE(m_list->CanEditLabel(1));
    Select(1);
    EXPECT_TRUE(m_list->TrashSelected().empty());
    Pump(50ms);
    SaveScreenshot("listing");
}

TEST_F(ExplorerList, ARowRenamesInPlaceButNeverOverAnotherFileNorTheParentEntry) {
    qv::test::WriteFileBytes(m_dir / "a.xml", "<a/>");
    qv::test::WriteFileBytes(m_dir / "b.xml", "<b/>");
    List();
    int diskChanges = 0;
    m_list->SetDiskChangedHandler([&] { ++diskChanges; });
    qv::test::FakeUiHooks hooks;

    // The parent entry's label cannot be edited.
    EXPECT_FALSE(m_list->CanEditLabel(RowOf("..")));
    m_list->EditLabel(RowOf(".."));
    Pump(50ms);
    EXPECT_EQ(m_list->GetEditControl(), nullptr);

    // Onto an existing name: refused with a message, both files as they were.
    EditLabel(RowOf("a.xml"), "b.xml");
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_NE(hooks.messages[0].text.find(u"b.xml"), std::u16string::npos);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "a.xml"), "<a/>");
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "b.xml"), "<b/>");
    EXPECT_EQ(diskChanges, 0);

    // '/' and ".." are refused the same way.
    for (const char* bad : {"x/y.xml", ".."}) {
        hooks.messages.clear();
        EXPECT_FALSE(m_list->RenameRow(RowOf("a.xml"), qv::Utf8ToUtf16(bad))) << bad;
        EXPECT_EQ(hooks.messages.size(), 1u) << bad;
    }
    EXPECT_TRUE(std::filesystem::exists(m_dir / "a.xml"));

    // A new name: renamed on disk; the owner is told so it reads the folder again.
    hooks.messages.clear();
    EditLabel(RowOf("a.xml"), "renamed.xml");
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "a.xml"));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "renamed.xml"), "<a/>");
    EXPECT_EQ(diskChanges, 1);
    SaveScreenshot("renamed");
}

TEST_F(ExplorerList, TwoHundredThousandRowsScrollAskingOnlyForTheRowsShown) {
    constexpr std::size_t kRows = 200000;
    WSFileStorage big;
    big.SetFolderPath(u"/big");
    for (std::size_t i = 0; i < kRows; ++i) {
        WSFileRecord* record =
            big.AddPath(u"/big/file" + qv::Utf8ToUtf16(std::to_string(kRows - i)) + u".xml", false);
        record->SetSize(static_cast<std::int64_t>(i % 977));
    }
    const auto start = std::chrono::steady_clock::now();
    m_list->FillFromStorage(big);
    const auto filled = std::chrono::steady_clock::now();
    ASSERT_EQ(m_list->GetItemCount(), static_cast<long>(kRows));
    EXPECT_EQ(Text(0), "file1.xml");
    m_list->asked = 0;
    Pump(100ms);
    // Page by page to the end and back: the list asks only for the rows on the screen.
    for (long row : {1000L, 50000L, 120000L, 199999L, 0L}) {
        m_list->EnsureVisible(row);
        m_list->Update();
        Pump();
    }
    const auto scrolled = std::chrono::steady_clock::now();
    // However often a busy machine repaints, far fewer cells than one a row: a list that asked
    // for every row would ask 14 for each of them.
    EXPECT_LT(m_list->asked, static_cast<long>(kRows)) << "cells asked for";
    ClickHeader(2); // size: 200,000 rows sorted again
    const auto sorted = std::chrono::steady_clock::now();
    EXPECT_EQ(m_list->GetRowRecord(0)->GetSize(), 0);
    EXPECT_EQ(m_list->GetRowRecord(static_cast<long>(kRows) - 1)->GetSize(), 976);
    m_list->EnsureVisible(static_cast<long>(kRows) - 1);
    Pump(100ms);
    SaveScreenshot("200000-rows-end");
    auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    std::printf("200,000 rows: filled in %lld ms, scrolled in %lld ms, sorted by size in %lld ms\n",
                static_cast<long long>(ms(filled - start)), static_cast<long long>(ms(scrolled - filled)),
                static_cast<long long>(ms(sorted - scrolled)));
    m_list->Clear();
}

} // namespace
