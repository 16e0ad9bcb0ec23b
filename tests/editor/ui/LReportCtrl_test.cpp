// The report list on screen: filling with lazily measured previews, expanding and collapsing,
// selection by mouse and keys, the click veto and the no-items text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "editor/ui/LReportCtrl.h"
#include "grid/core/TextWrap.h"
#include "grid/ui/ShapedText.h"
#include "grid/ui/ToolkitStartup.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

// Previews that show the row's message wrapped to the preview's width, as the report windows do.
class MessagePreview : public LReportPreview {
public:
    // The text width is the row's width less 40, the same 40 that DrawPreview takes off its
    // rectangle, so the measured wrap matches the drawn one: a 640-pixel row wraps at 600. The 6
    // added pixels exceed the 4 that DrawPreview trims from the height.
    int MeasurePreview(const LReportCtrl& ctrl, long item, wxDC& dc, int width) override {
        return LReportCtrl::MeasureWrappedText(dc, Text(ctrl, item), width - 40) + 6;
    }
    void DrawPreview(const LReportCtrl& ctrl, long item, wxDC& dc, const wxRect& rect, bool selected,
                     bool focused) override {
        // Only a selected row in a focused list gets the system's highlight text colour. A
        // selected row in an unfocused list keeps the fixed blue.
        dc.SetTextForeground(selected && focused ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                                 : wxColour(20, 86, 255));
        // The text box is inset 34 pixels on the left, 6 on the right (x moves 34, width shrinks
        // 40) and 2 at top and bottom.
        wxRect text = rect;
        text.x += 34;
        text.width -= 40;
        text.y += 2;
        text.height -= 4;
        LReportCtrl::DrawWrappedText(dc, Text(ctrl, item), text);
    }
    // The message depends only on the item number, which appears twice. It carries a tab and an
    // ampersand, and it is long enough to wrap at every width these tests use.
    static wxString Text(const LReportCtrl& ctrl, long item) {
        return wxString::Format(
            "cvc-complex-type.2.4.a: Invalid content was found starting with element 'item%ld'. "
            "One of '{price, quantity}' is expected.\tRow %ld of the report & more.",
            item, item);
    }
};

// Each test gets a fresh 640×420 frame holding a four-column list, shown and active before the
// test body runs. TearDown destroys the frame and pumps events, so no window is left for the next
// test.
class LReportCtrlTest : public GuiTest {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "report list", wxPoint(20, 20), wxSize(640, 420));
        m_list = new LReportCtrl(m_frame);
        // images[0] also serves as the header bitmap of the icon column.
        const std::vector<wxBitmapBundle> images = RowImages();
        m_list->SetImages(wxWithImages::Images(images.begin(), images.end()));
        m_list->AppendColumn("Icon", 28);
        m_list->SetColumnBitmap(0, images[0]);
        // Column widths are 28, 300, 80 and 80. HeaderClicksSortThroughTheCallback counts on the
        // third column starting at 28 + 300.
        m_list->AppendColumn("Severity", 300, 80);
        m_list->AppendColumn("Line", 80);
        m_list->AppendColumn("Char", 80);
        qv::ui::LayOutBeforeFirstShow(*m_frame); // as the program shows its windows
        m_frame->Show();
        // Simulated mouse and key input reaches the list only once the frame is active and on
        // screen, so both are awaited.
        WaitUntilActive(*m_frame);
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override {
        m_frame->Destroy();
        Pump();
        GuiTest::TearDown();
    }

    // The order of the names sets each image's index: neutral is 0, error 1, warning 2, success 3,
    // message 4, spare 5. Each file is expected to load as a 16×16 PNG from the build directory.
    static std::vector<wxBitmapBundle> RowImages() {
        std::vector<wxBitmapBundle> images;
        for (const char* name : {"neutral", "error", "warning", "success", "message", "spare"}) {
            const std::filesystem::path file =
                qv::test::BuildDir() / "share/quorvin/report" / (std::string("report-") + name + ".png");
            wxImage image(file.string(), wxBITMAP_TYPE_PNG);
            EXPECT_TRUE(image.IsOk()) << file;
            EXPECT_EQ(image.GetSize(), wxSize(16, 16)) << file;
            images.emplace_back(wxBitmap(image));
        }
        return images;
    }

    void Fill(int rows, bool previews) {
        for (int i = 0; i < rows; ++i) {
            // The image index 1 + i % 4 cycles through 1 to 4, so neutral and spare are never
            // used: row 5 gets 2.
            const long item = m_list->AppendItem(wxString(), 1 + i % 4);
            // Odd rows read Warning and even rows read Error.
            m_list->SetItemText(item, 1, i % 2 ? "Warning" : "Error");
            m_list->SetItemText(item, 2, wxString::Format("%d", i + 1));
            // The Char column cycles 1 to 80: row 80 shows 1 again.
            m_list->SetItemText(item, 3, wxString::Format("%d", i % 80 + 1));
            // The item data 1000 + i lets event handlers tell rows apart by data: row 5 carries
            // 1005.
            m_list->SetItemData(item, 1000 + i);
            // Rows 0, 3, 6 and so on are bold.
            m_list->SetItemBold(item, i % 3 == 0);
            // kMeasurePreview leaves the height to be measured through the preview object when the
            // row is needed, instead of a fixed height.
            if (previews)
                m_list->SetItemPreviewHeight(item, LReportCtrl::kMeasurePreview);
        }
        // Gives the list time to lay out the new rows before the test looks at them.
        Pump(50ms);
    }

    // The middle of a row's line, on the screen.
    wxPoint RowPoint(long item, int x = 120) {
        // An empty rectangle marks a row that is not in view. At x 120 the point lies in the
        // Severity column (28 to 328), and y + 8 lies on the row's text line, above any preview.
        const wxRect rect = m_list->GetItemRect(item);
        EXPECT_FALSE(rect.IsEmpty()) << "row " << item << " is not in view";
        // Row rectangles are in the rows window's coordinates, not the control's, which also hold
        // the header. So the conversion to screen goes through that window.
        return m_list->GetRowsWindow()->ClientToScreen(wxPoint(x, rect.y + 8));
    }

    void Click(long item, int modifier = 0) {
        wxUIActionSimulator input;
        // The modifier is held down across the move and click, so the list sees Ctrl or Shift in
        // the mouse event.
        if (modifier)
            input.KeyDown(modifier);
        input.MouseMove(RowPoint(item));
        input.MouseClick();
        if (modifier)
            input.KeyUp(modifier);
        // Lets the click be handled before the caller checks the selection.
        Pump(30ms);
    }

    void Key(int key, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator input;
        // The key goes to whichever window has focus, so tests focus the rows window first.
        input.Char(key, modifiers);
        Pump(30ms);
    }

    // Tests compare this against lists in ascending order.
    std::vector<long> Selected() const { return m_list->GetSelectedItems(); }

    wxFrame* m_frame = nullptr;
    LReportCtrl* m_list = nullptr;
    // A fixture member, so the preview object outlives the list: TearDown destroys the frame
    // holding the list and pumps it away first.
    MessagePreview m_preview;
};

// With 20000 rows asking for measured previews, only those drawn or sampled may be measured. The
// preview sits under its row's line and wraps.
TEST_F(LReportCtrlTest, FillsManyRowsMeasuringOnlyThePreviewsInView) {
    m_list->SetPreview(&m_preview);
    Fill(20000, true);
    // Forces the paint now, so the rows in view get measured before the count is read.
    m_list->GetRowsWindow()->Update();
    Pump(50ms);
    EXPECT_EQ(m_list->GetItemCount(), 20000);
    // A page of rows, and the few the scrolled window samples to size its scroll bar.
    EXPECT_GT(m_list->GetMeasuredPreviewCount(), 0);
    // Fewer than 100 measured out of 20000 shows the heights are measured when the row is needed,
    // not when it is appended.
    EXPECT_LT(m_list->GetMeasuredPreviewCount(), 100);
    const wxRect first = m_list->GetItemRect(0);
    const wxRect preview = m_list->GetPreviewRect(0);
    // The preview fills the bottom of the row's rectangle, under the line of cells.
    EXPECT_EQ(preview.y, first.y + first.height - preview.height);
    // More than two font heights means the message was laid out on at least three lines.
    EXPECT_GT(preview.height, 2 * m_list->GetFont().GetPixelSize().y) << "the message wraps onto lines";
    SaveScreenshot("previews");

    // Focus on the rows window sends the End key to the list.
    m_list->GetRowsWindow()->SetFocus();
    Key(WXK_END);
    // End selects only the last row and scrolls to it.
    EXPECT_EQ(Selected(), std::vector<long>{19999});
    EXPECT_FALSE(m_list->GetItemRect(19999).IsEmpty());
    // Jumping to the end adds about a page of measurements, not the 20000 rows between.
    EXPECT_LT(m_list->GetMeasuredPreviewCount(), 200);
    SaveScreenshot("end");

    // A narrower window wraps into more lines: the heights are measured again as rows show.
    const int before = m_list->GetItemRect(19999).height;
    // At 420 pixels each preview line holds less text, so the same message needs more lines.
    m_frame->SetSize(wxSize(420, 420));
    Pump(100ms);
    // Bringing the row back into view makes it be measured again at the new width.
    m_list->EnsureVisible(19999);
    Pump(50ms);
    EXPECT_GT(m_list->GetItemRect(19999).height, before);
    SaveScreenshot("narrow"); // the columns are wider than the window: a horizontal scroll bar
}

// The word wrap measured and drawn the plain way: each line through wxDC::DrawText, widths from
// wxDC::GetPartialTextExtents taken one per character.
class PlainWidths : public qv::TextWidthSource {
public:
    // Holds a reference to the DC, so a PlainWidths object must not outlive it.
    explicit PlainWidths(wxDC& dc) : m_dc(dc) {}
    int TextWidth(std::u16string_view text) const override { return m_dc.GetTextExtent(Wx(text)).x; }
    // Returns one cumulative width per UTF-16 unit. i counts units and c counts the characters the
    // DC measured. For "a😀b" the DC gives three widths [wa, wa+we, wa+we+wb] and the result is
    // [wa, wa+we, wa+we, wa+we+wb]. When the DC gives fewer widths than characters, the last width
    // repeats.
    std::vector<int> PartialWidths(std::u16string_view text) const override {
        wxArrayInt perChar;
        m_dc.GetPartialTextExtents(Wx(text), perChar);
        std::vector<int> widths;
        for (std::size_t i = 0, c = 0; i < text.size(); ++i, ++c) {
            widths.push_back(c < perChar.size() ? perChar[c] : widths.back());
            // A high surrogate (0xD800 to 0xDBFF) starts a pair. The loop skips its low unit,
            // which repeats the same width, so the vector keeps one entry per unit.
            if (text[i] >= 0xD800 && text[i] <= 0xDBFF && ++i < text.size())
                widths.push_back(widths.back()); // both units of a surrogate pair
        }
        return widths;
    }
    static wxString Wx(std::u16string_view text) {
        // Reads the units as raw bytes in UTF-16 of the machine's byte order: a string of n units
        // is 2n bytes.
        return wxString(reinterpret_cast<const char*>(text.data()), wxMBConvUTF16(), text.size() * 2);
    }

private:
    wxDC& m_dc;
};

// The reverse of PlainWidths::Wx: UTF-16 bytes from wx become char16_t units, at two bytes per
// unit.
std::u16string U16(const wxString& text) {
    const wxCharBuffer utf16 = text.mb_str(wxMBConvUTF16());
    return std::u16string(reinterpret_cast<const char16_t*>(utf16.data()), utf16.length() / 2);
}

// Previews are painted from the glyphs laid out while measuring them (or, where that cannot be
// exact, line by line): the pixels are those of drawing each wrapped line with wxDC::DrawText.
TEST_F(LReportCtrlTest, WrappedPreviewsDrawTheSamePixelsAsTheirLinesDrawnOneByOne) {
    // The texts cover plain ASCII, punctuation with a tab and an ampersand, a long path without
    // blanks, ligature and kerning pairs, Cyrillic and Greek, Japanese, Arabic, strings written
    // with UTF-8 escapes, and CR LF and LF line breaks.
    const wxString texts[] = {
        "cvc-complex-type.2.4.a: Invalid content was found starting with element 'item42'. One of "
        "'{price, quantity, note}' is expected. (/orders/order[7]/item)",
        "A tab\there & an ampersand; \"quotes\" (brackets) [and] {braces} 1234567890 - end.",
        "/orders/order[12]/item/sub-element/another-very-long-element-name-without-any-blanks-at-all",
        "office affine fluffy waffle: fi fl ffi ffl AV WA To Ty Yo",
        wxString::FromUTF8("Ошибка: элемент «товар» не ожидается. Σφάλμα στο στοιχείο 'τιμή'."),
        wxString::FromUTF8("要素 'item' の内容が無効です。 content 内容 is not valid here"),
        wxString::FromUTF8("خطأ في العنصر item عند السطر 12"),
        wxString::FromUTF8("Cafe\xCC\x81 na\xCC\x88ive re\xCC\x81sume\xCC\x81 done"),
        wxString::FromUTF8("Warning \xF0\x9F\x98\x80 done \xE2\x9C\x93 and more text after it"),
        "first line\r\n\r\n   indented second line\nthird 12345 67890 11111 22222 33333",
    };
    {
        // Plain text takes the shaped path, with the widths the DC measures.
        wxBitmap bitmap(10, 10, 24);
        // The bitmap only gives the DC a surface. Measuring draws nothing, so 10×10 is enough.
        wxMemoryDC dc(bitmap);
        dc.SetFont(m_list->GetFont());
        // For these three texts the shaped paragraph must exist, and its per-unit widths must
        // equal the DC's own. The fast path then breaks lines where the plain one does.
        for (const wxString& text : {texts[0], texts[2], texts[4]}) {
            const auto shaped = qv::text::ShapedParagraph::Make(dc, U16(text));
            ASSERT_TRUE(shaped) << text;
            EXPECT_EQ(shaped->PartialWidths(), PlainWidths(dc).PartialWidths(U16(text))) << text;
        }
    }
    // Forty runs: two weights, two widths and ten texts. At 90 pixels most texts break into many
    // lines.
    for (const bool bold : {false, true}) {
        for (const int width : {300, 90}) {
            for (const wxString& text : texts) {
                SCOPED_TRACE(text.utf8_string() + (bold ? " bold " : " ") + std::to_string(width));
                // Draws the text once through the list's helpers (plain false) and once line by
                // line through WrapText and DrawText (plain true). It returns the image and the
                // height each way reports.
                const auto draw = [&](bool plain) {
                    // The 20 extra columns leave room right of the 5-pixel inset, so pixels past
                    // the wrap width are compared too.
                    wxBitmap bitmap(width + 20, 400, 24);
                    wxMemoryDC dc(bitmap);
                    dc.SetBackground(*wxWHITE_BRUSH);
                    dc.Clear();
                    wxFont font = m_list->GetFont();
                    if (bold)
                        font.MakeBold();
                    dc.SetFont(font);
                    dc.SetTextForeground(wxColour(20, 86, 255));
                    int height = 0;
                    if (plain) {
                        // Each line is drawn 5 pixels in and one character height lower than the
                        // last. Three lines at a character height of 17 end at y 56, giving a
                        // height of 51.
                        int y = 5;
                        for (const std::u16string& line :
                             qv::WrapText(U16(text), width, PlainWidths(dc)).lines) {
                            dc.DrawText(PlainWidths::Wx(line), 5, y);
                            y += dc.GetCharHeight();
                        }
                        height = y - 5;
                    } else {
                        height = LReportCtrl::MeasureWrappedText(dc, text, width);
                        // DrawWrappedText returns the bottom edge it reached, which must be the
                        // top (5) plus the measured height. Measuring and drawing therefore agree
                        // on the height.
                        EXPECT_EQ(LReportCtrl::DrawWrappedText(dc, text, wxRect(5, 5, width, 390)),
                                  5 + height);
                    }
                    // Releases the bitmap from the DC before its pixels are read into an image.
                    dc.SelectObject(wxNullBitmap);
                    return std::make_pair(bitmap.ConvertToImage(), height);
                };
                // C++17 structured bindings unpack the image and height of each way.
                const auto [fast, fastHeight] = draw(false);
                const auto [plain, plainHeight] = draw(true);
                EXPECT_EQ(fastHeight, plainHeight);
                // Counts pixels that differ in any channel. Zero means the two images are
                // identical.
                int differ = 0;
                for (int y = 0; y < fast.GetHeight(); ++y)
                    for (int x = 0; x < fast.GetWidth(); ++x)
                        differ += fast.GetRed(x, y) != plain.GetRed(x, y) ||
                                  fast.GetGreen(x, y) != plain.GetGreen(x, y) ||
                                  fast.GetBlue(x, y) != plain.GetBlue(x, y);
                EXPECT_EQ(differ, 0);
            }
        }
    }
}

// Cell texts are laid out once for their size and their drawing: both as the DC gives them.
TEST_F(LReportCtrlTest, CellTextsMeasureAndDrawAsTheDCDoes) {
    // A word, a number, an ampersand that must show as itself, and mixed scripts.
    const wxString texts[] = {"Warning", "19996", "a & b", wxString::FromUTF8("Ünïcödé ✓ 要素 خطأ")};
    for (const bool bold : {false, true}) {
        for (const wxString& text : texts) {
            SCOPED_TRACE(text.utf8_string() + (bold ? " bold" : ""));
            const auto draw = [&](bool plain) {
                wxBitmap bitmap(200, 30, 24);
                wxMemoryDC dc(bitmap);
                dc.SetBackground(*wxWHITE_BRUSH);
                dc.Clear();
                // Bold() returns a bold copy and leaves the list's font unchanged.
                dc.SetFont(bold ? m_list->GetFont().Bold() : m_list->GetFont());
                dc.SetTextForeground(*wxBLACK);
                if (plain) {
                    dc.DrawText(text, 3, 4);
                } else {
                    // The line is laid out once. Its size must equal the DC's extent for the same
                    // text, so columns sized from it fit what is drawn.
                    const qv::text::TextLine line(dc, text);
                    EXPECT_EQ(line.GetSize(), dc.GetTextExtent(text));
                    line.Draw(dc, 3, 4);
                }
                dc.SelectObject(wxNullBitmap);
                return bitmap.ConvertToImage();
            };
            const wxImage fast = draw(false);
            const wxImage plain = draw(true);
            // ConvertToImage gives 3 bytes per pixel, so 200 × 30 × 3 bytes cover the whole image.
            EXPECT_EQ(std::memcmp(fast.GetData(), plain.GetData(), 200 * 30 * 3), 0);
        }
    }
}

TEST_F(LReportCtrlTest, TopRowsExpandAndCollapseByGlyphKeysAndDoubleClick) {
    // Column 0 holds the row texts here, so it is widened from 28 to 200.
    m_list->SetColumnWidth(0, 200);
    const long root = m_list->AppendItem("Files processed");
    m_list->SetItemBold(root, true);
    for (const char* name : {"a.xml", "b.xml", "c.xml"})
        m_list->AppendChild(root, name, 0);
    const long other = m_list->AppendItem("other");
    Pump(50ms);
    // Rows are numbered in order: root is 0, its children 1 to 3, and other is 4, so row 2 is the
    // second child.
    EXPECT_EQ(m_list->GetChildCount(root), 3);
    EXPECT_EQ(m_list->GetItemParent(2), root);
    // A new parent starts expanded.
    EXPECT_TRUE(m_list->IsExpanded(root));
    SaveScreenshot("expanded");

    // The glyph sits at the left of the top row's first cell.
    wxUIActionSimulator input;
    // x 10 lies on the glyph and not on the row's text.
    input.MouseMove(RowPoint(root, 10));
    input.MouseClick();
    // The click is handled through the event loop, so the test polls until the state changes.
    ASSERT_TRUE(RunUntil([&] { return !m_list->IsExpanded(root); }));
    // A collapsed parent's children have empty rectangles.
    EXPECT_TRUE(m_list->GetItemRect(2).IsEmpty());
    // With the children hidden, other shows directly under root: a point 4 pixels into its
    // rectangle hits it.
    EXPECT_EQ(m_list->HitTest(wxPoint(120, m_list->GetItemRect(other).y + 4)), other);
    EXPECT_TRUE(Selected().empty()) << "the glyph toggles without selecting";
    SaveScreenshot("collapsed");

    // x 120 is past the glyph, so this click selects root.
    Click(root);
    // Right on a collapsed parent expands it, and a second Right moves to its first child. Left on
    // a child goes to its parent, and Left on an expanded parent collapses it.
    Key(WXK_RIGHT);
    EXPECT_TRUE(m_list->IsExpanded(root));
    Key(WXK_RIGHT); // to the first child
    EXPECT_EQ(Selected(), std::vector<long>{1});
    Key(WXK_LEFT); // back to the parent
    EXPECT_EQ(Selected(), std::vector<long>{root});
    Key(WXK_LEFT);
    EXPECT_FALSE(m_list->IsExpanded(root));

    // A double click on the row's body, away from the glyph, also toggles.
    input.MouseMove(RowPoint(root));
    input.MouseDblClick();
    ASSERT_TRUE(RunUntil([&] { return m_list->IsExpanded(root); }));
}

TEST_F(LReportCtrlTest, SelectsByClickCtrlShiftAndKeys) {
    Fill(40, false);
    int changes = 0;
    // -2 is no item index, so a stale value would show.
    long lastItem = -2;
    m_list->Bind(EVT_REPORT_SELECTION_CHANGED, [&](LReportEvent& e) {
        ++changes;
        lastItem = e.GetItem();
        // The list updates its state before sending the event, so the event and IsSelected agree
        // inside the handler.
        EXPECT_EQ(e.IsSelected(), m_list->IsSelected(e.GetItem()));
    });
    // A plain click selects {1}. Ctrl adds 3. Shift from 3 to 5 gives {3, 4, 5} and drops 1. Ctrl
    // on 4 takes it out. Four clicks give four change events, the last for row 4.
    Click(1);
    Click(3, WXK_CONTROL);
    Click(5, WXK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<long>{3, 4, 5}));
    Click(4, WXK_CONTROL); // toggles off
    EXPECT_EQ(Selected(), (std::vector<long>{3, 5}));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(lastItem, 4);

    // Each entry is applied from the previous one's state. Focus is on 4 after the Ctrl click, so
    // Down gives {5}. Shift+Down gives {5, 6}, and Shift+Up returns to {5}. Home gives {0}, and Up
    // stays on 0. End gives {39}. Page Up moves back a page less one row.
    const struct {
        int key;
        int modifiers;
        std::vector<long> selected;
        long focus;
    } keys[] = {
        {WXK_DOWN, wxMOD_NONE, {5}, 5},
        {WXK_DOWN, wxMOD_SHIFT, {4 + 1, 6}, 6},
        {WXK_UP, wxMOD_SHIFT, {5}, 5},
        {WXK_HOME, wxMOD_NONE, {0}, 0},
        {WXK_UP, wxMOD_NONE, {0}, 0},
        {WXK_END, wxMOD_NONE, {39}, 39},
        {WXK_PAGEUP,
         wxMOD_NONE,
         {39 - (m_list->GetCountPerPage() - 1)},
         39 - (m_list->GetCountPerPage() - 1)},
        {WXK_HOME, wxMOD_SHIFT, {}, 0}, // filled below: 0 to the row before
    };
    for (const auto& k : keys) {
        const long before = m_list->GetFocusedItem();
        Key(k.key, k.modifiers);
        std::vector<long> expected = k.selected;
        // The Shift+Home range depends on where Page Up left the focus, so it is built from the
        // focus before the key: rows 0 to that row.
        if (k.key == WXK_HOME && k.modifiers == wxMOD_SHIFT)
            for (long i = 0; i <= before; ++i)
                expected.push_back(i);
        EXPECT_EQ(Selected(), expected) << "key " << k.key << " from " << before;
        EXPECT_EQ(m_list->GetFocusedItem(), k.focus) << "key " << k.key;
        // Every key move scrolls the focused row into view.
        EXPECT_FALSE(m_list->GetItemRect(k.focus).IsEmpty()) << "the focused row shows";
    }

    // A single-selection list keeps one row whatever the keys.
    m_list->SetSingleSelection(true);
    // Switching to single selection keeps exactly one of the selected rows.
    EXPECT_EQ(m_list->GetSelectedCount(), 1);
    // Neither Shift nor Ctrl extends the selection in this mode: only the last clicked row, 8,
    // stays selected.
    Click(2);
    Click(6, WXK_SHIFT);
    Click(8, WXK_CONTROL);
    EXPECT_EQ(Selected(), std::vector<long>{8});
}

TEST_F(LReportCtrlTest, AVetoedClickKeepsTheSelectionAndOtherClicksReportTheirRow) {
    Fill(10, false);
    Click(2);
    bool veto = true;
    // Pairs of event type and item data, so rows show as 1000 + row.
    std::vector<std::pair<wxEventType, wxIntPtr>> seen;
    m_list->Bind(EVT_REPORT_ITEM_CLICK, [&](LReportEvent& e) {
        seen.emplace_back(e.GetEventType(), e.GetData());
        // Clicks land at x 120, inside column 1.
        EXPECT_EQ(e.GetColumn(), 1);
        // Only the item-click event is vetoed. The handlers bound below never veto.
        if (veto)
            e.Veto();
    });
    for (const auto type : {EVT_REPORT_ITEM_DCLICK, EVT_REPORT_ITEM_RCLICK, EVT_REPORT_SELECTION_CHANGED})
        m_list->Bind(type, [&](LReportEvent& e) { seen.emplace_back(e.GetEventType(), e.GetData()); });

    // The vetoed click is still reported, but it neither selects row 5 nor sends a selection
    // change.
    Click(5);
    EXPECT_EQ(Selected(), std::vector<long>{2});
    veto = false;
    // Without the veto the click event comes first, then the selection change, both carrying 1006.
    Click(6);
    EXPECT_EQ(Selected(), std::vector<long>{6});

    wxUIActionSimulator input;
    input.MouseMove(RowPoint(7));
    // A right click sends its own event before the selection change, and no item-click event.
    input.MouseClick(wxMOUSE_BTN_RIGHT);
    Pump(50ms);
    EXPECT_EQ(Selected(), std::vector<long>{7}) << "a right click selects the row under it";
    // The double click on the already selected row 7 gives one item click then the double-click
    // event, and no selection change.
    input.MouseDblClick();
    Pump(50ms);

    const std::vector<std::pair<wxEventType, wxIntPtr>> expected = {
        {EVT_REPORT_ITEM_CLICK, 1005},        {EVT_REPORT_ITEM_CLICK, 1006},
        {EVT_REPORT_SELECTION_CHANGED, 1006}, {EVT_REPORT_ITEM_RCLICK, 1007},
        {EVT_REPORT_SELECTION_CHANGED, 1007}, {EVT_REPORT_ITEM_CLICK, 1007},
        {EVT_REPORT_ITEM_DCLICK, 1007},
    };
    // The order of the pairs is part of the check.
    EXPECT_EQ(seen, expected);
}

TEST_F(LReportCtrlTest, AnEmptyListShowsItsNoItemsText) {
    // Only m_list gets a no-items text. The second list has none and serves as the blank
    // comparison.
    m_list->SetNoItemsText("No validation result available.");
    auto* blank = new LReportCtrl(m_frame, wxID_ANY, wxPoint(0, 300), wxSize(640, 100));
    blank->AppendColumn("Severity", 300);
    // lays out m_list over the top (the inside: a window manager's frame is outside it)
    m_frame->SetClientSize(wxSize(640, 421));
    // m_list takes the top 280 pixels and the second list starts at y 300, so the two rectangles
    // do not overlap.
    m_list->SetSize(640, 280);
    Pump(100ms);
    // The screenshot file is read back, so the check sees the pixels actually on screen.
    const wxImage screen(SaveScreenshot("no-items").string(), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(screen.IsOk());
    const auto ink = [&](const LReportCtrl& list) {
        const wxWindow* rows = list.GetRowsWindow();
        // inside the window's edges
        const wxRect area = wxRect(rows->GetScreenPosition(), rows->GetClientSize()).Deflate(2);
        // Clipped to the screenshot, so GetSubImage is not asked for pixels outside it.
        const wxImage part = screen.GetSubImage(area.Intersect(wxRect(screen.GetSize())));
        const wxColour back = list.GetBackgroundColour();
        int count = 0;
        for (int y = 0; y < part.GetHeight(); ++y)
            for (int x = 0; x < part.GetWidth(); ++x)
                count += part.GetRed(x, y) != back.Red() || part.GetGreen(x, y) != back.Green() ||
                         part.GetBlue(x, y) != back.Blue();
        return count;
    };
    // More than 100 pixels differ from the background where the text is drawn, and none in the
    // list without text.
    EXPECT_GT(ink(*m_list), 100);
    EXPECT_EQ(ink(*blank), 0);
    // The list still takes rows after showing its no-items text.
    m_list->AppendItem("a row");
    Pump(50ms);
    EXPECT_EQ(m_list->GetItemCount(), 1);
}

TEST_F(LReportCtrlTest, HeaderClicksSortThroughTheCallback) {
    // Only column 2 (Line) gets text.
    for (const char* line : {"30", "4", "200"}) {
        const long item = m_list->AppendItem(wxString());
        m_list->SetItemText(item, 2, line);
    }
    // Compares as numbers. Sorted as strings, "30", "4", "200" would give "200", "30", "4". As
    // numbers they give 4, 30, 200.
    m_list->SetSortCallback([&](long a, long b, int column) {
        long x = 0, y = 0;
        m_list->GetItemText(a, column).ToLong(&x);
        m_list->GetItemText(b, column).ToLong(&y);
        return x < y ? -1 : x > y ? 1 : 0;
    });
    Pump(50ms);
    const auto lines = [&] {
        std::vector<wxString> texts;
        for (long i = 0; i < m_list->GetItemCount(); ++i)
            texts.push_back(m_list->GetItemText(i, 2));
        return texts;
    };
    wxWindow* header = m_list->GetHeaderWindow();
    wxUIActionSimulator input;
    // The third column starts after 28 + 300 pixels.
    input.MouseMove(header->ClientToScreen(wxPoint(28 + 300 + 30, header->GetClientSize().y / 2)));
    // The first click on the header sorts ascending through the callback.
    input.MouseClick();
    ASSERT_TRUE(RunUntil([&] { return lines() == std::vector<wxString>{"4", "30", "200"}; }));
    // A second click on the same header reverses the order.
    input.MouseClick();
    ASSERT_TRUE(RunUntil([&] { return lines() == std::vector<wxString>{"200", "30", "4"}; }));
}

} // namespace
