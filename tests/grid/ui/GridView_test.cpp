// The grid window on a private X server: a large document painted with the selection marker
// where it belongs, and the mouse and keyboard driving selection, drag and drop, in-place editing
// with Tab and Enter, and the name suggestions.
#include <gtest/gtest.h>

#include <memory>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "engine/util/LMemChunkBuffer.h"
#include "grid/core/LGridColors.h"
#include "grid/core/LGridViewManager.h"
#include "grid/core/LJSONGridBoxes.h"
#include "grid/ui/LGridComboBox.h"
#include "grid/ui/LGridEdit.h"
#include "grid/ui/LGridView.h"
#include "grid/ui/LSuggestionsBox.h"
#include "grid/ui/ShapedText.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/Utf.h"
#include "tests/support/gui/GuiTest.h"
#include "json/convert/JSONToTree.h"

namespace {

using namespace qv::test::gui;

// The manager of a JSON document: no value edits of containers; suggestions start from all names.
class JSONManager : public LGridViewManager {
public:
    // Runs before each edit starts: the suggestions filter is reset, and setting allow to false
    // refuses the edit of a container's value while leaving its name editable.
    void OnBeginEdit(LGridBox* box, int part, bool& allow) override {
        view->GetSuggestions()->SetFilterText(u"");
        if (part == kGridPartValue && box->IsContainer())
            allow = false;
    }
    // Set in SetUp right after the view is created; it must be set before any edit begins, because
    // OnBeginEdit dereferences it.
    LGridView* view = nullptr;
};

class GridView : public GuiTest {
protected:
    // The grid colours are global and a test changes them, so they are saved here and restored in
    // TearDown. The frame must be active and the view shown before any simulated input, since
    // mouse and key events go to the active window.
    void SetUp() override {
        m_saved = GetGridColors();
        m_frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(20, 20), wxSize(800, 600));
        m_view = new LGridView(m_frame, &m_factory, &m_manager);
        m_manager.view = m_view;
        const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        m_view->SetViewFont(font, true, false);
        wxFont medium = font.Scaled(4.0f / 3.0f);
        medium.SetNumericWeight(500);
        m_view->SetSuggestionsFont(medium);
        qv::ui::LayOutBeforeFirstShow(*m_frame); // as the program shows its windows
        m_frame->Show();
        WaitUntilActive(*m_frame);
        ASSERT_TRUE(RunUntil([&] { return m_view->IsShownOnScreen(); }));
    }
    // The frame is destroyed and events are pumped so its deferred destruction completes before
    // the base teardown runs.
    void TearDown() override {
        GetGridColors() = m_saved;
        m_frame->Destroy();
        Pump();
        GuiTest::TearDown();
    }
    // Parses the text into a tree, builds grid boxes from it and hands the root to the view. The
    // tree's ownership passes to BuildGridBoxes through release(), and that of the root to the
    // view through unique_ptr. The pump lets the layout settle before positions are read.
    void Load(std::u16string_view text) {
        bool ok = false;
        auto tree = ParseJSONToTree(text, false, ok);
        ASSERT_TRUE(ok);
        LGridBox* root = nullptr;
        std::int64_t count = 0;
        BuildGridBoxes(tree.release(), true, root, m_view, count);
        m_view->SetRoot(std::unique_ptr<LGridBox>(root));
        m_view->SetColumnWidthAt(300);
        Pump(50ms);
    }
    // Serialises the whole document so tests can compare edits, moves, undo and redo against one
    // compact JSON string in UTF-8.
    std::string Written() {
        LMemChunkBuffer buffer;
        m_view->GetRoot()->WriteJSON(buffer, 0, kGridBoxNone, true);
        std::u16string text;
        buffer.GetText(text, true);
        return qv::U8(text);
    }
    // A point on the screen in a box's row, x pixels into the window.
    wxPoint At(const LGridBox* box, int x) const {
        // The box's document y, less the scroll offset, is its top in client coordinates; adding
        // half a row height aims at the middle of its first row.
        const int y = box->GetY() - m_view->GetScroller().GetPosY() + m_view->GetRowHeight() / 2;
        return m_view->ClientToScreen(wxPoint(x, y));
    }
    // The pointer is moved and events pumped before the click, so the view has seen the pointer
    // over the box when the button goes down.
    void Click(const LGridBox* box, int x) {
        wxUIActionSimulator input;
        input.MouseMove(At(box, x));
        Pump(20ms);
        input.MouseClick();
        Pump(50ms);
    }
    // Runs the given keystrokes, then pumps long enough for the view to handle them before the
    // test looks at its state.
    void Keys(const std::function<void(wxUIActionSimulator&)>& keys) {
        wxUIActionSimulator input;
        keys(input);
        Pump(80ms);
    }

    LGridColors m_saved;
    LJSONGridNodeFactory m_factory;
    JSONManager m_manager;
    wxFrame* m_frame = nullptr;
    LGridView* m_view = nullptr;
};

// Each of the 2500 records makes four boxes (the object and its three members), 10000 in all. A
// document this large checks that painting and scrolling reach a box far down.
TEST_F(GridView, TenThousandBoxesPaintWithTheSelectionMarkerInItsColour) {
    std::u16string text = u"[";
    for (int i = 0; i < 2500; ++i)
        text += qv::U16((i ? "," : "") + std::string("{\"id\": ") + std::to_string(i) +
                        ", \"name\": \"record " + std::to_string(i) +
                        " with a value long enough to wrap onto a second line of the value column when the "
                        "window is narrow\", \"ok\": true}");
    text += u"]";
    Load(text);
    // The display height must exceed half a row per box, since the long names wrap and add rows.
    EXPECT_GT(m_view->GetScroller().GetDisplayY(), 10000 * m_view->GetRowHeight() / 2);
    // Colours are stored with red in the low byte, so 0x0000FF reads back as red 255 from the
    // screenshot.
    GetGridColors().selection = 0x0000FF; // red
    LGridBox* box = FindGridBoxByPointer(m_view->GetRoot(), u"/1200/ok");
    ASSERT_NE(box, nullptr);
    m_view->SelectSingle(box);
    m_view->EnsureVisible(box, false, true);
    m_view->Redraw();
    Pump(100ms);
    const int top = box->GetY() - m_view->GetScroller().GetPosY();
    // A negative top would mean EnsureVisible left the row above the window, and the sampled pixel
    // would miss it.
    ASSERT_GE(top, 0);
    const wxImage screen(SaveScreenshot("large").string(), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(screen.IsOk());
    // One pixel below the row's top and 60 pixels in, where the selection marker is painted.
    const wxPoint marker = m_view->ClientToScreen(wxPoint(box->GetX() + 60, top + 1));
    EXPECT_EQ(screen.GetRed(marker.x, marker.y), 255) << "marker at " << marker.x << "," << marker.y;
    EXPECT_EQ(screen.GetGreen(marker.x, marker.y), 0);
    EXPECT_EQ(screen.GetBlue(marker.x, marker.y), 0);
    // The value cells are painted in the grid's value colours.
    const LGridColors& colors = GetGridColors();
    const wxPoint value = m_view->ClientToScreen(wxPoint(m_view->GetColumnWidth() + 4, top + 3));
    const unsigned red = screen.GetRed(value.x, value.y);
    // Only the low byte (red) is compared, since either value colour may be in use for that row.
    EXPECT_TRUE(red == (colors.valueLight & 0xFF) || red == (colors.valueDark & 0xFF)) << red;
}

TEST_F(GridView, MouseSelectsDragsAndDropsAndEditsWithTab) {
    Load(uR"({"a": 1, "b": 2, "c": {"x": 0}})");
    LGridBox* a = FindGridBoxByPointer(m_view->GetRoot(), u"/a");
    LGridBox* b = FindGridBoxByPointer(m_view->GetRoot(), u"/b");
    // x = 40 lies in the name column, left of the 300-pixel column width set by Load.
    Click(a, 40);
    EXPECT_TRUE(m_view->IsSelected(a));
    // Drag "a" to the lower half of "b": it moves after "b".
    {
        wxUIActionSimulator input;
        input.MouseMove(At(a, 40));
        Pump(20ms);
        input.MouseDown();
        Pump(20ms);
        // Several small moves below the middle of b's row carry the drag past its start and into
        // the lower half, which selects "after b".
        for (int step = 1; step <= 4; ++step) {
            input.MouseMove(At(b, 40) + wxPoint(0, step * 2));
            Pump(20ms);
        }
        EXPECT_EQ(m_view->GetDropTargetBox(), b);
        EXPECT_EQ(m_view->GetDropPosition(), kGridMarkAfter);
        SaveScreenshot("dragging");
        input.MouseUp();
        Pump(50ms);
    }
    EXPECT_EQ(Written(), R"({"b":2,"a":1,"c":{"x":0}})");
    // A click on the value of "b" edits it; typing and Tab write it and select the next box.
    Click(b, 500);
    ASSERT_TRUE(m_view->IsEditing());
    // Simulated keys go to the focused window, so typing waits until the edit holds the focus.
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == m_view->GetEdit(); }));
    Keys([](wxUIActionSimulator& input) {
        // Ctrl+A selects the old text so that the typed text replaces it.
        input.Char('A', wxMOD_CONTROL);
        input.Text("42");
    });
    SaveScreenshot("editing");
    Keys([](wxUIActionSimulator& input) { input.Char(WXK_TAB); });
    EXPECT_FALSE(m_view->IsEditing());
    EXPECT_EQ(Written(), R"({"b":42,"a":1,"c":{"x":0}})");
    EXPECT_TRUE(m_view->IsSelected(a)) << "Tab after a value: the next box";
    // Enter on the selection edits its name; Tab goes on to its value.
    Keys([](wxUIActionSimulator& input) { input.Char(WXK_RETURN); });
    ASSERT_EQ(m_view->GetEditPart(), kGridPartName);
    Keys([](wxUIActionSimulator& input) {
        input.Char('A', wxMOD_CONTROL);
        input.Text("alpha");
        input.Char(WXK_TAB);
    });
    ASSERT_EQ(m_view->GetEditPart(), kGridPartValue);
    // Escape leaves the value unchanged, while the rename that Tab already wrote stays.
    Keys([](wxUIActionSimulator& input) { input.Char(WXK_ESCAPE); });
    EXPECT_FALSE(m_view->IsEditing());
    EXPECT_EQ(Written(), R"({"b":42,"alpha":1,"c":{"x":0}})");
    // A click on the expand square of "c" collapses it, a second one shows its member again.
    LGridBox* c = FindGridBoxByPointer(m_view->GetRoot(), u"/c");
    // The centre of c's expand square: its x, plus its margin, plus half the toggle size.
    const int square = c->GetX() + c->GetMargin() + c->GetToggleSize() / 2;
    const int expanded = m_view->GetScroller().GetDisplayY();
    Click(c, square);
    EXPECT_TRUE(c->IsCollapsed());
    SaveScreenshot("collapsed");
    // Collapsing hides the row of member "x", so the display height shrinks by exactly one row.
    EXPECT_EQ(m_view->GetScroller().GetDisplayY(), expanded - m_view->GetRowHeight())
        << "the member's row is gone";
    Click(c, square);
    EXPECT_FALSE(c->IsCollapsed());
    EXPECT_EQ(m_view->GetScroller().GetDisplayY(), expanded);
    // Undo takes back the rename and the edit, leaving the move; redo brings them back.
    m_view->Undo();
    m_view->Undo();
    EXPECT_EQ(Written(), R"({"b":2,"a":1,"c":{"x":0}})");
    m_view->Redo();
    m_view->Redo();
    EXPECT_EQ(Written(), R"({"b":42,"alpha":1,"c":{"x":0}})");
    EXPECT_FALSE(m_view->CanRedo());
}

// Enter advances through each part of a member in turn: name, then the type list, then the value,
// then the name of a new member.
TEST_F(GridView, EnterWalksFromTheNameThroughTheTypeListToTheValueAndANewMember) {
    Load(uR"({"a": "x"})");
    m_view->SelectSingle(FindGridBoxByPointer(m_view->GetRoot(), u"/a"));
    m_view->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == m_view; }));
    Keys([](wxUIActionSimulator& input) { input.Char(WXK_RETURN); });
    ASSERT_EQ(m_view->GetEditPart(), kGridPartName);
    Keys([](wxUIActionSimulator& input) {
        input.Char('A', wxMOD_CONTROL);
        input.Text("name");
        input.Char(WXK_RETURN);
    });
    ASSERT_EQ(m_view->GetEditPart(), kGridPartType);
    ASSERT_TRUE(m_view->GetTypeCombo()->IsShown());
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == m_view->GetTypeCombo(); }));
    // Index 0 of the type list stands for a string, since "x" is a string.
    EXPECT_EQ(m_view->GetTypeCombo()->GetSelection(), 0) << "a string";
    SaveScreenshot("type-list");
    Keys([](wxUIActionSimulator& input) { input.Char(WXK_RETURN); });
    ASSERT_EQ(m_view->GetEditPart(), kGridPartValue);
    EXPECT_FALSE(m_view->GetTypeCombo()->IsShown());
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == m_view->GetEdit(); }));
    Keys([](wxUIActionSimulator& input) {
        input.Char('A', wxMOD_CONTROL);
        input.Text("y");
        input.Char(WXK_RETURN);
    });
    // Enter after a value opens the name of a new member after it.
    ASSERT_EQ(m_view->GetEditPart(), kGridPartName);
    // The new member takes the name "b" and the value "z"; the last Tab ends editing instead of
    // opening another member.
    Keys([](wxUIActionSimulator& input) {
        input.Text("b");
        input.Char(WXK_TAB);
        input.Text("z");
        input.Char(WXK_TAB);
    });
    EXPECT_FALSE(m_view->IsEditing());
    EXPECT_EQ(Written(), R"({"name":"y","b":"z"})");
}

// Both "alpha" and the nested "alphabet" contain the typed "alph", so names from any depth of the
// document are offered.
TEST_F(GridView, NameSuggestionsPopUpUnderTheEditWithoutTakingTheFocus) {
    Load(uR"({"alpha": 1, "beta": 2, "gamma": {"alphabet": 3}, "delta": 4})");
    LGridBox* delta = FindGridBoxByPointer(m_view->GetRoot(), u"/delta");
    m_view->SelectSingle(delta);
    m_view->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == m_view; }));
    Keys([](wxUIActionSimulator& input) { input.Char(WXK_RETURN); });
    ASSERT_EQ(m_view->GetEditPart(), kGridPartName);
    Keys([](wxUIActionSimulator& input) {
        input.Char('A', wxMOD_CONTROL);
        input.Text("alph");
    });
    LSuggestionsBox* box = m_view->GetSuggestionsBox();
    ASSERT_TRUE(RunUntil([&] { return box->IsShown(); }));
    EXPECT_EQ(wxWindow::FindFocus(), m_view->GetEdit()) << "the edit keeps the focus";
    ASSERT_GE(box->Model().GetRowCount(), 2u);
    EXPECT_EQ(box->Model().GetRow(0).text, u"alpha");
    EXPECT_EQ(box->Model().GetRow(1).text, u"alphabet");
    const wxRect edit = m_view->GetEdit()->GetScreenRect();
    EXPECT_EQ(box->GetScreenPosition().x, edit.x);
    // GetBottom is the last pixel row of the edit, so +1 is just below it, and the box sits 2
    // pixels lower still.
    EXPECT_EQ(box->GetScreenPosition().y, edit.GetBottom() + 1 + 2);
    SaveScreenshot("suggestions");
    // The first Down selects row 0 and the second row 1 ("alphabet"), which Enter writes as
    // delta's new name and then hides the box.
    Keys([](wxUIActionSimulator& input) {
        input.Char(WXK_DOWN);
        input.Char(WXK_DOWN);
        input.Char(WXK_RETURN);
    });
    EXPECT_FALSE(box->IsShown());
    EXPECT_EQ(Written(), R"({"alpha":1,"beta":2,"gamma":{"alphabet":3},"alphabet":4})");
}

// 600 lines of 99 'y' and a newline are 60000 characters, inserted before the existing "x", so the
// limit can only be kept by cutting the pasted text.
TEST_F(GridView, TheEditHoldsAtMostFiftyThousandCharacters) {
    Load(uR"(["x"])");
    LGridBox* item = FindGridBoxByPointer(m_view->GetRoot(), u"/0");
    ASSERT_TRUE(m_view->BeginEdit(item, kGridPartValue));
    m_view->GetEdit()->SetInsertionPoint(0);
    wxString pasted;
    for (int line = 0; line < 600; ++line)
        pasted << wxString(99, 'y') << '\n';
    m_view->GetEdit()->WriteText(pasted);
    Pump(50ms);
    EXPECT_EQ(m_view->GetEdit()->GetLastPosition(), LGridViewCore::kEditMaxLength);
    EXPECT_EQ(m_view->GetEdit()->GetValue().Last(), 'x') << "the text typed is cut, not what was there";
    m_view->EndEdit(true);
    // The stored value has exactly the edit's 50000-character limit.
    EXPECT_EQ(FindGridBoxByPointer(m_view->GetRoot(), u"/0")->GetValue().size(), 50000u);
    EXPECT_GT(item->GetOwnHeight(), 10 * m_view->GetRowHeight()) << "the value wraps onto many rows";
}

// SumTextWidths yields one running width per UTF-16 code unit, so it must not decrease, and its
// last value is the width of the whole text. The samples cover accents, other scripts, surrogate
// pairs, right-to-left Arabic with combining marks, regional flags and joined emoji sequences.
TEST_F(GridView, SummedWidthsAreTheLaidOutWidths) {
    // Widths remembered per character and piece add up to what a layout of the whole text
    // measures, kerning aside.
    wxClientDC dc(m_view);
    dc.SetFont(m_view->GetFonts().value);
    const std::u16string texts[] = {
        u"plain words and digits 0123456789",
        u"café naïve Straße Ελληνικά русский",
        u"日本語 中文 😀 𝔘𝔫𝔦𝔠𝔬𝔡𝔢",
        u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 joined, and combined: e\u0301\u0301x",
        u"flag \U0001F1EB\U0001F1F7 and a family \U0001F468\u200D\U0001F469\u200D\U0001F467",
    };
    for (const std::u16string& text : texts) {
        std::vector<int> widths;
        ASSERT_TRUE(qv::text::SumTextWidths(dc, text, widths)) << qv::U8(text);
        ASSERT_EQ(widths.size(), text.size());
        EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()));
        const wxString wx = qv::text::FromU16(text);
        const int laidOut = qv::text::TextLine(dc, wx).GetSize().x;
        // The allowance grows by one pixel per ten code units, to absorb kerning that per-piece
        // sums cannot see.
        EXPECT_NEAR(widths.back(), laidOut, 3 + static_cast<int>(text.size()) / 10) << qv::U8(text);
    }
    std::vector<int> widths;
    // Text holding a tab or another control character such as the bell is refused, with false
    // returned.
    EXPECT_FALSE(qv::text::SumTextWidths(dc, u"tab\tstop", widths));
    EXPECT_FALSE(qv::text::SumTextWidths(dc, u"bell\u0007", widths));
}

} // namespace
