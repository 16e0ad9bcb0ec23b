// Layout, painting and hit tests of the grid on a recording canvas with fixed-width text: where
// rows, names, labels, values, squares and markers go, and which part a point hits.
#include <gtest/gtest.h>

#include "grid/core/LGridColors.h"
#include "tests/grid/core/GridTestSupport.h"

namespace {

using namespace qv::test::grid;

// {"a": "x", "list": [1, 2], "o": {}} with rows of 18: the object at y 0, a at 18, list at 36
// (its items at 54 and 72), o at 90.
class GridPaint : public testing::Test {
protected:
    void SetUp() override {
        GridTypeLabelWidth() = 0;
        ASSERT_TRUE(m_view.Load(uR"({"a": "x", "list": [1, 2], "o": {}})"));
        m_top = m_view.At(u"");
        m_a = m_view.At(u"/a");
        m_list = m_view.At(u"/list");
        m_o = m_view.At(u"/o");
    }
    RecordingCanvas Paint() {
        RecordingCanvas canvas;
        m_view.Paint(canvas);
        return canvas;
    }
    static bool HasFill(const RecordingCanvas& canvas, const LGridRect& rect, std::uint32_t colour) {
        for (const PaintOp& op : canvas.ops)
            if (op.kind == PaintOp::Fill && op.rect == rect && op.colour == colour)
                return true;
        return false;
    }
    static bool HasLine(const RecordingCanvas& canvas, const LGridRect& line, std::uint32_t colour,
                        int width) {
        for (const PaintOp& op : canvas.ops)
            if (op.kind == PaintOp::Line && op.rect == line && op.colour == colour && op.width == width)
                return true;
        return false;
    }

    FakeGridView m_view;
    LGridBox* m_top = nullptr;
    LGridBox* m_a = nullptr;
    LGridBox* m_list = nullptr;
    LGridBox* m_o = nullptr;
};

TEST_F(GridPaint, LaysBoxesOutOneRowEachIndentedByTheRowStep) {
    struct Case {
        LGridBox* box;
        int x, y, total;
    };
    LGridBox* item1 = m_list->Children()[1];
    for (const Case& c : {Case{m_top, 0, 0, 108}, Case{m_a, 18, 18, 18}, Case{m_list, 18, 36, 54},
                          Case{item1, 36, 72, 18}, Case{m_o, 18, 90, 18}}) {
        EXPECT_EQ(c.box->GetX(), c.x) << c.y;
        EXPECT_EQ(c.box->GetY(), c.y);
        EXPECT_EQ(c.box->GetTotalHeight(), c.total) << c.y;
    }
    EXPECT_EQ(m_view.GetScroller().GetDisplayY(), 110);

    // Compact mode indents by half a row: 8 pixels for rows of 17.
    m_view.SetRowHeight(17);
    m_view.SetCompactMode(true, true);
    EXPECT_EQ(m_view.GetRowStep(), 8);
    EXPECT_EQ(m_a->GetX(), 8);
    EXPECT_EQ(item1->GetX(), 16);
}

TEST_F(GridPaint, PaintsNameCellsLabelsNamesAndWrappedValues) {
    const LGridColors& colors = GetGridColors();
    const RecordingCanvas canvas = Paint();
    // The object's header: its fill, the frame line on top, the square, its value cell; the
    // rows alternate light (odd) and dark.
    EXPECT_TRUE(HasFill(canvas, {0, 0, 400, 18}, colors.object));
    EXPECT_TRUE(HasLine(canvas, {0, 0, 400, 0}, colors.objectFrame, 1));
    EXPECT_TRUE(HasFill(canvas, {403, 0, 800, 18}, colors.valueLight));
    EXPECT_TRUE(HasFill(canvas, {18, 18, 400, 36}, colors.valueDark));
    EXPECT_TRUE(HasFill(canvas, {36, 54, 400, 72}, colors.valueDark));
    EXPECT_TRUE(HasFill(canvas, {36, 72, 400, 90}, colors.valueLight));
    // "a": the label right-aligned in the name column, the name after 4 pixels, the value
    // wrapped from 6 pixels into the value column.
    const auto label = canvas.Find(PaintOp::Text, u"T");
    ASSERT_FALSE(label.empty());
    EXPECT_EQ(label[0].x, 400 - 6 - 4);
    EXPECT_EQ(label[0].rect, (LGridRect{390, 20, 400, 34}));
    EXPECT_EQ(label[0].font, LGridFont::Italic);
    EXPECT_EQ(GridTypeLabelWidth(), 6);
    const auto name = canvas.Find(PaintOp::Text, u"a");
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].x, 22);
    EXPECT_EQ(name[0].rect, (LGridRect{22, 18, 380, 36}));
    const auto value = canvas.Find(PaintOp::Wrapped, u"x");
    ASSERT_EQ(value.size(), 1u);
    EXPECT_EQ(value[0].rect, (LGridRect{406, 18, 800, 34}));
    // Array items have no name: their position is no text of the row.
    EXPECT_TRUE(canvas.Find(PaintOp::Text, u"0").empty());
    // The array's indent strip and left edge, and its child count before the column's end.
    EXPECT_TRUE(HasFill(canvas, {18, 54, 36, 90}, colors.array));
    EXPECT_TRUE(HasLine(canvas, {18, 36, 18, 90}, colors.arrayFrame, 1));
    const auto count = canvas.Find(PaintOp::Text, u"2");
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].x, 400 - 18 - 6);
    EXPECT_EQ(count[0].font, LGridFont::Small);
}

TEST_F(GridPaint, ExpandSquareIsOddWithAPlusWhenCollapsed) {
    EXPECT_EQ(GridToggleSize(17), 9);
    EXPECT_EQ(GridToggleSize(18), 9);
    EXPECT_EQ(GridToggleSize(20), 11);
    RecordingCanvas canvas = Paint();
    // The list's square at (x + 4, y + 4): a frame and the bar of a minus.
    EXPECT_TRUE(HasFill(canvas, {22, 40, 31, 49}, 0xFFFFFF));
    EXPECT_TRUE(HasLine(canvas, {24, 44, 29, 44}, 0, 1));
    EXPECT_FALSE(HasLine(canvas, {26, 42, 26, 47}, 0, 1));
    m_list->SetCollapsed(true);
    m_view.Relayout();
    canvas = Paint();
    EXPECT_TRUE(HasLine(canvas, {26, 42, 26, 47}, 0, 1)) << "collapsed: a plus";
    EXPECT_EQ(m_list->GetTotalHeight(), 18);
    EXPECT_EQ(m_o->GetY(), 54);
}

TEST_F(GridPaint, AValueOnePixelTallerThanARowTakesTwoRows) {
    // Lines of 16 pixels; two lines of text are 32 pixels.
    struct Case {
        int rowHeight;
        int expected;
    } cases[] = {{32, 32}, {31, 62}, {16, 48}, {40, 40}};
    m_view.m_width = 400 + 6 + 8 * 5; // a value column of 5 characters
    for (const Case& c : cases) {
        m_view.SetRowHeight(c.rowHeight);
        m_view.SetPartText(m_a, u"abcd efgh", kGridPartValue); // two lines of at most 5
        m_view.Relayout();
        EXPECT_EQ(m_a->GetOwnHeight(), c.expected) << "row height " << c.rowHeight;
    }
    // An empty value is one row.
    m_view.SetPartText(m_a, u"", kGridPartValue);
    m_view.Relayout();
    EXPECT_EQ(m_a->GetOwnHeight(), 40);
    // A short ASCII value is known to fit without measuring; other values are measured: both
    // give the same rows.
    for (bool fast : {true, false}) {
        m_view.m_metrics.m_fastPath = fast;
        m_view.SetRowHeight(16);
        m_view.SetPartText(m_a, u"abcde", kGridPartValue);
        m_view.Relayout();
        EXPECT_EQ(m_a->GetOwnHeight(), 16);
        m_view.SetPartText(m_a, u"abcdef", kGridPartValue);
        m_view.Relayout();
        EXPECT_EQ(m_a->GetOwnHeight(), 48);
    }
}

TEST_F(GridPaint, ValueRowsAreMeasuredAgainWhenTheValueColumnChangesWidth) {
    // Rows of 16, lines of 16: "abcd efgh" takes two lines in a value column of 5 characters
    // (three rows), one line in a wider one.
    m_view.SetRowHeight(16);
    m_view.m_width = 400 + 6 + 8 * 5;
    m_view.SetPartText(m_a, u"abcd efgh", kGridPartValue);
    m_view.Relayout();
    ASSERT_EQ(m_a->GetOwnHeight(), 48);
    struct Case {
        const char* change;
        int windowWidth;
        int column;
        int height;
    } cases[] = {
        {"window widened", 800, 400, 16},       {"window narrowed", 400 + 6 + 8 * 5, 400, 48},
        {"window widened again", 800, 400, 16}, {"name column widened", 800, 800 - 6 - 8 * 5, 48},
        {"name column narrowed", 800, 400, 16},
    };
    for (const Case& c : cases) {
        m_view.m_width = c.windowWidth;
        if (m_view.GetColumnWidth() != c.column)
            m_view.SetColumnWidthAt(c.column);
        m_view.OnSize();
        EXPECT_EQ(m_a->GetOwnHeight(), c.height) << c.change;
        EXPECT_EQ(m_o->GetY(), 64 + c.height) << c.change << ": the rows below follow";
        const RecordingCanvas canvas = Paint();
        const auto value = canvas.Find(PaintOp::Wrapped, u"abcd efgh");
        ASSERT_EQ(value.size(), 1u) << c.change;
        EXPECT_EQ(value[0].rect.bottom - value[0].rect.top, c.height - 2) << c.change;
    }
}

TEST_F(GridPaint, NameColumnIsClampedToTheWindow) {
    struct Case {
        int width;
        int column;
    } cases[] = {{1000, 400}, {410, 392}, {30, 12}, {20, 6}, {5, 6}};
    for (const Case& c : cases) {
        FakeGridView view;
        ASSERT_TRUE(view.Load(u"[1]"));
        view.m_width = c.width;
        RecordingCanvas canvas;
        view.Paint(canvas);
        EXPECT_EQ(view.GetColumnWidth(), c.column) << c.width;
    }
    // Drawn narrow for a moment, the column gets its width back, where it was dragged too, and
    // the names show there.
    FakeGridView view;
    ASSERT_TRUE(view.Load(uR"({"name": 1})"));
    for (const int dragged : {400, 250}) {
        if (dragged != 400)
            view.SetColumnWidthAt(dragged);
        view.m_width = 5;
        RecordingCanvas narrow;
        view.Paint(narrow);
        EXPECT_EQ(view.GetColumnWidth(), 6);
        view.m_width = 1000;
        RecordingCanvas wide;
        view.Paint(wide);
        EXPECT_EQ(view.GetColumnWidth(), dragged);
        const std::vector<PaintOp> names = wide.Find(PaintOp::Text, u"name");
        ASSERT_EQ(names.size(), 1u) << dragged;
        EXPECT_LE(names[0].rect.right, dragged) << dragged;
    }
}

TEST_F(GridPaint, ScrolledPaintSkipsRowsButKeepsTheirColours) {
    // Enough rows to scroll, and the same colour for a row whether earlier rows were painted.
    FakeGridView view;
    std::u16string text = u"[";
    for (int i = 0; i < 200; ++i)
        text += (i ? u",[" : u"[") + std::u16string(u"1, 2]");
    text += u"]";
    ASSERT_TRUE(view.Load(text));
    LGridBox* target = view.At(u"/150/1");
    ASSERT_NE(target, nullptr);
    auto valueFill = [&](const RecordingCanvas& canvas, int y) {
        for (const PaintOp& op : canvas.ops)
            if (op.kind == PaintOp::Fill && op.rect.left == 403 && op.rect.top == y)
                return op.colour;
        return 0xFFFFFFFFu;
    };
    view.m_height = 20000;
    RecordingCanvas all;
    view.Paint(all);
    const std::uint32_t expected = valueFill(all, target->GetY());
    view.m_height = 100;
    view.Relayout();
    view.GetScroller().SetScrollPos(0, target->GetY() - 40);
    RecordingCanvas part;
    view.Paint(part);
    EXPECT_EQ(valueFill(part, 40), expected);
    EXPECT_LT(part.ops.size(), all.ops.size() / 20) << "rows out of view are not painted";
}

TEST_F(GridPaint, HitTestsFindPartsAtTheirEdges) {
    Paint(); // names are measured while painting
    struct Case {
        int x, y;
        LGridBox* box;
        int part;
    };
    LGridBox* item0 = m_list->Children()[0];
    const Case cases[] = {
        {100, 20, m_a, kGridPartName},      {381, 20, m_a, kGridPartName},
        {382, 20, m_a, kGridPartValue},     {383, 20, m_a, kGridPartType},
        {399, 20, m_a, kGridPartType},      {400, 20, m_a, kGridPartValue},
        {17, 20, m_top, kGridPartNone}, // the object's indent strip
        {22, 40, m_list, kGridPartToggle},  {30, 48, m_list, kGridPartToggle},
        {31, 48, m_list, kGridPartNone},    {36, 38, m_list, kGridPartNone},
        {37, 38, m_list, kGridPartName},    {67, 38, m_list, kGridPartName},
        {68, 38, m_list, kGridPartNone},    {400, 38, m_list, kGridPartNone},
        {401, 38, m_list, kGridPartValue},  {20, 60, m_list, kGridPartNone}, // the list's indent strip
        {40, 60, item0, kGridPartName},     {500, 60, item0, kGridPartValue},
        {500, 108, nullptr, kGridPartNone},
    };
    for (const Case& c : cases) {
        int part = -1;
        LGridBox* hit = m_view.GetRoot()->HitTest(c.x, c.y, 18, 400, 18, part);
        EXPECT_EQ(hit, c.box) << c.x << "," << c.y;
        EXPECT_EQ(part, c.part) << c.x << "," << c.y;
    }
}

TEST_F(GridPaint, SelectionAndDropMarkers) {
    const std::uint32_t selection = GetGridColors().selection;
    auto frames = [](const RecordingCanvas& canvas) {
        std::vector<PaintOp> markers;
        for (const PaintOp& op : canvas.Find(PaintOp::Frame))
            if (op.width == 2) // not the squares' frames
                markers.push_back(op);
        return markers;
    };
    // One box on itself: a rectangle in the name column.
    m_view.SelectSingle(m_a);
    RecordingCanvas canvas = Paint();
    ASSERT_EQ(frames(canvas).size(), 1u);
    EXPECT_EQ(frames(canvas)[0].rect, (LGridRect{19, 19, 400, 36}));
    EXPECT_EQ(frames(canvas)[0].colour, selection);
    EXPECT_EQ(frames(canvas)[0].width, 2);
    // Before and after it: a line with ticks at the top or the bottom.
    m_view.SetSelectionPosition(kGridMarkBefore);
    canvas = Paint();
    EXPECT_TRUE(HasLine(canvas, {18, 19, 400, 19}, selection, 2));
    EXPECT_TRUE(HasLine(canvas, {18, 19, 18, 22}, selection, 2));
    m_view.SetSelectionPosition(kGridMarkAfter);
    canvas = Paint();
    EXPECT_TRUE(HasLine(canvas, {18, 36, 400, 36}, selection, 2));
    // Two boxes: one rectangle around both.
    m_view.ExtendSelection(m_list);
    canvas = Paint();
    ASSERT_EQ(frames(canvas).size(), 1u);
    EXPECT_EQ(frames(canvas)[0].rect, (LGridRect{19, 19, 400, 90}));
    // A selection inside a collapsed container shows nothing.
    m_view.SelectSingle(m_list->Children()[0]);
    m_list->SetCollapsed(true);
    m_view.Relayout();
    canvas = Paint();
    EXPECT_TRUE(frames(canvas).empty());
}

TEST_F(GridPaint, DropMarkerAfterAnEmptyContainerIsIndented) {
    // Dragging "a" over the lower half of the empty object "o", then of the array.
    m_view.SelectSingle(m_a);
    m_view.OnLeftButtonDown(100, 25);
    struct Case {
        int x, y;
        LGridBox* target;
        int position;
        LGridRect line;
    } cases[] = {
        {200, 107, m_o, kGridMarkAfter, {36, 108, 400, 108}}, // into the empty object
        {200, 91, m_o, kGridMarkBefore, {18, 91, 400, 91}},
        {20, 89, m_list, kGridMarkAfter, {18, 90, 400, 90}}, // after the list, in its parent
    };
    for (const Case& c : cases) {
        m_view.OnMouseMove(c.x, c.y, true, 0);
        EXPECT_EQ(m_view.GetDropTargetBox(), c.target) << c.y;
        EXPECT_EQ(m_view.GetDropPosition(), c.position) << c.y;
        const RecordingCanvas canvas = Paint();
        EXPECT_TRUE(HasLine(canvas, c.line, LGridViewCore::kDropColour, 2)) << c.y;
    }
}

TEST(GridBox, NamesPathsAndSearch) {
    FakeGridView view;
    ASSERT_TRUE(view.Load(uR"({"k": 1, "x": "xab ab", "k": [10, "Word-Ab"], "k": 3})"));
    LGridBox* top = view.At(u"");
    const auto& children = top->Children();
    EXPECT_EQ(children[3]->GetSameNamePosition(), 3);
    EXPECT_EQ(children[1]->GetSameNamePosition(), 1);
    EXPECT_EQ(top->FindChildByName(u"k", 1), children[2]);
    EXPECT_EQ(top->FindChildByName(u"k", 3), nullptr);
    EXPECT_EQ(top->FindChildByName(nullptr, 0), nullptr);
    EXPECT_EQ(children[2]->Children()[1]->GetPathSegment(), u"1");
    EXPECT_EQ(children[2]->GetPathSegment(), u"k");
    struct Case {
        LGridBox* box;
        const char16_t* text;
        bool caseSensitive, wholeWord;
        int start, part;
        bool found;
        int position, foundPart;
    } cases[] = {
        {children[1], u"ab", true, false, 0, kGridPartNone, true, 1, kGridPartValue},
        // The first occurrence follows a letter: a whole-word search gives up on this text.
        {children[1], u"ab", true, true, 0, kGridPartNone, false, -1, kGridPartNone},
        {children[1], u"ab", true, false, 2, kGridPartValue, true, 4, kGridPartValue},
        {children[1], u"x", true, false, 0, kGridPartNone, true, 0, kGridPartName},
        {children[1], u"x", true, false, 0, kGridPartValue, true, 0, kGridPartValue},
        {children[2]->Children()[1], u"ab", false, true, -5, kGridPartNone, true, 5, kGridPartValue},
        {children[2]->Children()[1], u"ab", true, true, 0, kGridPartNone, false, -1, kGridPartNone},
    };
    for (const Case& c : cases) {
        int position = c.start;
        int part = c.part;
        EXPECT_EQ(c.box->FindText(c.text, static_cast<int>(std::u16string_view(c.text).size()),
                                  c.caseSensitive, c.wholeWord, position, part),
                  c.found)
            << qv::U8(c.text) << " from " << c.start;
        EXPECT_EQ(position, c.position) << qv::U8(c.text);
        if (c.found) {
            EXPECT_EQ(part, c.foundPart);
        }
    }
    // A box without accessor finds nothing, names nothing and writes empty names.
    LGridBox bare(&view);
    int position = 0;
    int part = kGridPartNone;
    EXPECT_FALSE(bare.FindText(u"a", 1, true, false, position, part));
    EXPECT_EQ(bare.GetPathSegment(), u"");
}

TEST(GridBox, EnsureVisibleOpensCollapsedAncestorsAndScrolls) {
    FakeGridView view;
    std::u16string text = u"[";
    for (int i = 0; i < 60; ++i)
        text += i ? u",1" : u"1";
    ASSERT_TRUE(view.Load(text + u",{\"o\": {\"deep\": 2}}]"));
    LGridBox* deep = view.At(u"/60/o/deep");
    view.At(u"/60")->SetExpanded(false);
    view.Relayout();
    view.m_height = 200;
    view.EnsureVisible(deep, false, true);
    EXPECT_FALSE(view.At(u"/60")->IsCollapsed());
    EXPECT_FALSE(view.At(u"/60/o")->IsCollapsed());
    EXPECT_EQ(view.GetScroller().GetPosY(), deep->GetY() - 18);
    // In view already: no scrolling.
    view.EnsureVisible(view.At(u"/60/o"), false, false);
    EXPECT_EQ(view.GetScroller().GetPosY(), deep->GetY() - 18);
    // RemoveBoxes with -1 takes every child from the index on.
    std::vector<LGridBox*> removed;
    view.RemoveBoxes(view.At(u""), 58, -1, removed);
    EXPECT_EQ(removed.size(), 3u);
    EXPECT_EQ(view.At(u"")->Children().size(), 58u);
    for (LGridBox* box : removed)
        DeleteGridBox(box);
    // Nothing to show: a plain white window.
    view.SetRoot(nullptr);
    RecordingCanvas canvas;
    view.Paint(canvas);
    ASSERT_EQ(canvas.ops.size(), 1u);
    EXPECT_EQ(canvas.ops[0].colour, 0xFFFFFFu);
    EXPECT_EQ(canvas.ops[0].rect, (LGridRect{0, 0, 800, 200}));
}

} // namespace
