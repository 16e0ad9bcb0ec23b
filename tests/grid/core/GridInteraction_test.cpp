// The grid's mouse and keyboard without a window: clicks and drags, drops with their undo, the
// selection marker keys, and in-place editing with the Enter and Tab chain, new boxes and name
// suggestions.
#include <gtest/gtest.h>

#include "tests/grid/core/GridTestSupport.h"

namespace {

using namespace qv::test::grid;

// A point in the middle of a box's value (x 500) or name (x 100), in client coordinates.
int Middle(const LGridBox* box) {
    return box->GetY() + 9;
}

class GridInteraction : public testing::Test {
protected:
    void Load(std::u16string_view text) {
        ASSERT_TRUE(m_view.Load(text));
        RecordingCanvas canvas;
        m_view.Paint(canvas); // names measured
    }
    void Drag(LGridBox* from, LGridBox* to, int y) {
        m_view.OnLeftButtonDown(500, Middle(from));
        m_view.OnMouseMove(500, y, true, 0);
        m_view.OnLeftButtonUp(500, y, false, false);
    }
    void Click(LGridBox* box, int x, bool shift = false, bool control = false) {
        m_view.OnLeftButtonDown(x, Middle(box));
        m_view.OnLeftButtonUp(x, Middle(box), shift, control);
    }

    RecordingManager m_manager;
    FakeGridView m_view{&m_manager};
};

TEST_F(GridInteraction, DroppingOntoAValueReplacesItAndOneUndoRestoresBoth) {
    Load(uR"({"a": 1, "b": 2, "c": 3})");
    LGridBox* a = m_view.At(u"/a");
    LGridBox* c = m_view.At(u"/c");
    m_view.SelectSingle(a);
    Drag(a, c, Middle(c));
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"b":2,"a":1})");
    EXPECT_EQ(m_manager.dropParents, std::vector<LGridBox*>{m_view.At(u"")});
    EXPECT_TRUE(m_view.IsSelected(a));
    m_view.Undo();
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"a":1,"b":2,"c":3})");
    m_view.Redo();
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"b":2,"a":1})");
}

TEST_F(GridInteraction, DropPositionsBeforeAfterAndIntoAnEmptyContainer) {
    // {"a": 1, "b": [1], "e": [], "o": {"x": 0}}: b at 36 (two rows), e at 72, o at 90.
    struct Case {
        std::u16string target;
        int x;
        int offset; // from the target's top
        const char* result;
    } cases[] = {
        {u"/e", 500, 1, R"({"b":[1],"a":1,"e":[],"o":{"x":0}})"},
        {u"/b", 20, 35, R"({"b":[1],"a":1,"e":[],"o":{"x":0}})"}, // after the array: after it
        {u"/e", 500, 17, R"({"b":[1],"e":[1],"o":{"x":0}})"},     // after an empty array: into it
        {u"/o/x", 500, 1, R"({"b":[1],"e":[],"o":{"a":1,"x":0}})"},
    };
    for (const Case& c : cases) {
        FakeGridView view;
        ASSERT_TRUE(view.Load(uR"({"a": 1, "b": [1], "e": [], "o": {"x": 0}})"));
        LGridBox* a = view.At(u"/a");
        LGridBox* target = view.At(c.target);
        const int y = target->GetY() + c.offset;
        view.SelectSingle(a);
        view.OnLeftButtonDown(20, Middle(a));
        view.OnMouseMove(c.x, y, true, 0);
        ASSERT_EQ(view.GetDropTargetBox(), target) << qv::U8(c.target);
        view.OnLeftButtonUp(c.x, y, false, false);
        EXPECT_EQ(view.WriteUtf8(true), c.result) << qv::U8(c.target);
        EXPECT_TRUE(view.IsSelected(a));
        view.Undo();
        EXPECT_EQ(view.WriteUtf8(true), R"({"a":1,"b":[1],"e":[],"o":{"x":0}})");
    }
}

TEST_F(GridInteraction, ADocumentHoldsOneValue) {
    Load(uR"({"a": 1, "b": [2]})");
    LGridBox* top = m_view.At(u"");
    LGridBox* a = m_view.At(u"/a");
    // Dropped before the top-level object, "a" would be a second value: refused.
    m_view.SelectSingle(a);
    Drag(a, top, top->GetY() + 1);
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"a":1,"b":[2]})");
    EXPECT_FALSE(m_view.CanUndo());
    // Dropped onto it, "a" replaces it: still one value.
    m_view.SelectSingle(a);
    m_view.OnLeftButtonDown(500, Middle(a));
    m_view.OnMouseMove(20, 9, true, 0);
    m_view.OnLeftButtonUp(20, 9, false, false);
    EXPECT_EQ(m_view.WriteUtf8(true), "1");
    m_view.Undo();
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"a":1,"b":[2]})");
    // Enter after editing a top-level value makes no second one.
    FakeGridView scalar;
    ASSERT_TRUE(scalar.Load(u"42"));
    ASSERT_TRUE(scalar.BeginEdit(scalar.At(u""), kGridPartValue));
    scalar.Type(u"43");
    scalar.OnEnter();
    EXPECT_EQ(scalar.WriteUtf8(true), "43");
    EXPECT_EQ(scalar.GetRoot()->Children().size(), 1u);
    LGridBox* box = nullptr;
    scalar.SelectSingle(scalar.At(u""));
    EXPECT_FALSE(scalar.InsertNewBox(kGridBoxValue, false, box));
}

TEST_F(GridInteraction, HoldingADragOverACollapsedObjectExpandsIt) {
    Load(uR"({"a": 1, "o": {"x": 0}})");
    LGridBox* a = m_view.At(u"/a");
    LGridBox* o = m_view.At(u"/o");
    o->SetCollapsed(true);
    m_view.Relayout();
    m_view.SelectSingle(a);
    m_view.OnLeftButtonDown(500, Middle(a));
    m_view.OnMouseMove(500, Middle(o), true, 0);
    EXPECT_TRUE(m_view.m_timer);
    m_view.OnHoverTimer();
    EXPECT_FALSE(o->IsCollapsed());
    EXPECT_FALSE(m_view.CanUndo()) << "expanding is no change";
    // The next move kills the timer; a move without the button disarms the drag.
    m_view.OnMouseMove(500, Middle(a) + 1, true, 0);
    m_view.OnMouseMove(500, Middle(o), false, 0);
    EXPECT_FALSE(m_view.IsDragArmed());
    EXPECT_EQ(m_view.GetDropTargetBox(), nullptr);
}

TEST_F(GridInteraction, DraggingNearTheTopScrollsUp) {
    std::u16string text = u"[";
    for (int i = 0; i < 100; ++i)
        text += i ? u",1" : u"1";
    Load(text + u"]");
    m_view.m_height = 200;
    m_view.GetScroller().SetScrollPos(0, 100);
    LGridBox* item = m_view.At(u"/10");
    m_view.SelectSingle(item);
    m_view.OnLeftButtonDown(500, item->GetY() - 100 + 9);
    m_view.OnMouseMove(500, 10, true, 0);
    EXPECT_EQ(m_view.GetScroller().GetPosY(), 96); // (2 x 18 - 10) / 6 = 4
    m_view.GetScroller().SetScrollPos(0, 30);
    m_view.OnMouseMove(500, 10, true, 0);
    EXPECT_EQ(m_view.GetScroller().GetPosY(), 0) << "within two rows of the top: straight there";
}

TEST_F(GridInteraction, ClicksSelectToggleAndExtend) {
    Load(uR"({"a": 1, "b": 2, "c": {"x": 0}, "d": 3})");
    LGridBox* a = m_view.At(u"/a");
    LGridBox* c = m_view.At(u"/c");
    LGridBox* d = m_view.At(u"/d");
    Click(a, 20);
    EXPECT_EQ(m_view.GetSelectedSet(), std::set<LGridBox*>{a});
    Click(c, 300, true);
    EXPECT_EQ(m_view.GetSelectedSet().size(), 3u) << "a, b and c";
    // Ctrl adds a box behind a gap; painting keeps only the run from the first.
    Click(d, 20, false, false);
    Click(a, 20, false, true);
    EXPECT_EQ(m_view.GetSelectedSet(), (std::set<LGridBox*>{a, d}));
    RecordingCanvas canvas;
    m_view.Paint(canvas);
    EXPECT_EQ(m_view.GetSelectedSet(), std::set<LGridBox*>{a});
    // The expand square of a selected container toggles it, the selection stays.
    Click(c, 20);
    Click(c, 22 + 2);
    EXPECT_TRUE(c->IsCollapsed());
    EXPECT_EQ(m_view.GetSelectedSet(), std::set<LGridBox*>{c});
    // A click on a selected box's name edits it; on a value, the value at once.
    Click(a, 100);
    EXPECT_FALSE(m_view.IsEditing());
    Click(a, 100);
    EXPECT_TRUE(m_view.IsEditing());
    EXPECT_EQ(m_view.GetEditPart(), kGridPartName);
    Click(d, 500);
    EXPECT_EQ(m_view.GetEditedBox(), d);
    EXPECT_EQ(m_view.GetEditPart(), kGridPartValue);
    EXPECT_EQ(m_view.m_editText, u"3");
    // A container's value is not edited here (the manager refuses): the click selects it.
    Click(c, 500);
    EXPECT_FALSE(m_view.IsEditing());
    EXPECT_EQ(m_view.GetSelectedSet(), std::set<LGridBox*>{c});
}

TEST_F(GridInteraction, MarkerKeysWalkThroughPositionsAndBoxes) {
    Load(uR"({"a": 1, "b": {"x": 0}, "c": 3})");
    LGridBox* a = m_view.At(u"/a");
    LGridBox* b = m_view.At(u"/b");
    LGridBox* x = m_view.At(u"/b/x");
    m_view.SelectSingle(a);
    struct Step {
        LGridKey key;
        LGridBox* selected;
        int position;
    } steps[] = {
        {LGridKey::Down, a, kGridMarkAfter}, {LGridKey::Down, b, kGridMarkOn},
        {LGridKey::Down, b, kGridMarkAfter}, {LGridKey::Down, x, kGridMarkOn},
        {LGridKey::Up, x, kGridMarkBefore},  {LGridKey::Up, b, kGridMarkOn},
        {LGridKey::Up, b, kGridMarkBefore},  {LGridKey::Up, a, kGridMarkOn},
    };
    for (const Step& s : steps) {
        m_view.OnKeyDown(s.key, false);
        ASSERT_EQ(m_view.GetSelectedSet(), std::set<LGridBox*>{s.selected});
        EXPECT_EQ(m_view.GetSelectionPosition(), s.position);
    }
    // Ctrl+End and Ctrl+Home select the top-level box.
    EXPECT_TRUE(m_view.OnKeyDown(LGridKey::End, true));
    EXPECT_EQ(m_view.GetSelectedSet(), std::set<LGridBox*>{m_view.At(u"")});
    EXPECT_FALSE(m_view.OnKeyDown(LGridKey::Home, false));
    // Keypad minus collapses the selection, plus expands it; Delete removes it and selects
    // what follows.
    m_view.SelectSingle(b);
    m_view.OnKeyDown(LGridKey::KeypadSubtract, false);
    EXPECT_TRUE(b->IsCollapsed());
    m_view.OnKeyDown(LGridKey::KeypadAdd, false);
    EXPECT_FALSE(b->IsCollapsed());
    m_view.OnKeyDown(LGridKey::Delete, false);
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"a":1,"c":3})");
    EXPECT_EQ(m_view.GetSelectedSet(), std::set<LGridBox*>{m_view.At(u"/c")});
    m_view.OnKeyDown(LGridKey::Delete, false);
    EXPECT_TRUE(m_view.GetSelectedSet().empty()) << "nothing after the last box";
}

TEST_F(GridInteraction, EnterChainsNameTypeValueAndNewMember) {
    Load(uR"({"a": "x"})");
    LGridBox* a = m_view.At(u"/a");
    GridTypeLabelWidth() = 12;
    // Enter on the selection edits the name, Enter goes on to the type, Enter to the value.
    m_view.SelectSingle(a);
    m_view.OnEnter();
    ASSERT_EQ(m_view.GetEditPart(), kGridPartName);
    EXPECT_EQ(m_view.m_editRect, (LGridRect{18, 18, 400, 36}));
    m_view.Type(u"name");
    m_view.OnEnter();
    ASSERT_EQ(m_view.GetEditPart(), kGridPartType);
    EXPECT_EQ(m_view.m_typeRect, (LGridRect{400 - 48, 18, 400, 36})) << "label width + 2 rows";
    EXPECT_EQ(m_view.m_typeSelection, 0);
    m_view.m_typeSelection = 1; // number
    m_view.OnEnter();
    ASSERT_EQ(m_view.GetEditPart(), kGridPartValue);
    EXPECT_EQ(m_view.m_editRect, (LGridRect{402, 18, 800, 36}));
    m_view.Type(u"5");
    // Enter after a value makes a member of the same type after it and opens its name.
    m_view.OnEnter();
    ASSERT_EQ(m_view.GetEditPart(), kGridPartName);
    LGridBox* added = m_view.GetEditedBox();
    EXPECT_EQ(added->IndexInParent(), 1);
    EXPECT_EQ(added->GetData()->GetValueType(), kJSONValueInteger);
    m_view.Type(u"b");
    m_view.OnTab(); // Tab from a name goes to the value
    ASSERT_EQ(m_view.GetEditPart(), kGridPartValue);
    m_view.Type(u"6");
    m_view.OnTab(); // Tab from a value ends the edit and selects the next box (none)
    EXPECT_FALSE(m_view.IsEditing());
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"name":5,"b":6})");
    // Each part was one undo step, the new member another.
    int undos = 0;
    while (m_view.CanUndo()) {
        m_view.Undo();
        ++undos;
    }
    EXPECT_EQ(undos, 6);
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"a":"x"})");
    // The type list is too wide for a narrow name column: refused.
    m_view.SetColumnWidthAt(48);
    EXPECT_FALSE(m_view.BeginEdit(m_view.At(u"/a"), kGridPartType));
    m_view.SetColumnWidthAt(49);
    EXPECT_TRUE(m_view.BeginEdit(m_view.At(u"/a"), kGridPartType));
}

TEST_F(GridInteraction, EnterInAnArrayOpensTheNewItemsValue) {
    Load(uR"([["a\nb"]])");
    LGridBox* item = m_view.At(u"/0/0");
    ASSERT_TRUE(m_view.BeginEdit(item, kGridPartValue));
    // An item name cannot be edited, and the value's line ends are the control's.
    EXPECT_FALSE(m_view.BeginEdit(item, kGridPartName));
    m_view.CancelEdit();
    item->GetData()->SetValue(u"one\r\ntwo\rthree");
    ASSERT_TRUE(m_view.BeginEdit(item, kGridPartValue));
    EXPECT_EQ(m_view.m_editText, u"one\ntwo\nthree");
    EXPECT_FALSE(m_view.CanUndo()) << "opening and closing records nothing";
    m_view.OnEnter();
    ASSERT_TRUE(m_view.IsEditing());
    EXPECT_EQ(m_view.GetEditPart(), kGridPartValue);
    EXPECT_EQ(m_view.GetEditedBox()->IndexInParent(), 1);
    EXPECT_EQ(m_view.GetEditedBox()->GetData()->GetValueType(), kJSONValueString);
    // Esc leaves the new item empty and selected.
    m_view.OnEditKeyDown(LGridKey::Escape, false);
    EXPECT_FALSE(m_view.IsEditing());
    EXPECT_EQ(m_view.WriteUtf8(true), "[[\"one\\r\\ntwo\\rthree\",\"\"]]");
}

TEST_F(GridInteraction, TypingGrowsTheValueRow) {
    Load(uR"({"a": "x", "b": 1})");
    LGridBox* a = m_view.At(u"/a");
    LGridBox* b = m_view.At(u"/b");
    m_view.m_width = 400 + 6 + 80; // ten characters a line
    m_view.Relayout();
    ASSERT_TRUE(m_view.BeginEdit(a, kGridPartValue));
    m_view.Type(u"0123456789 0123456789 0123");
    EXPECT_EQ(a->GetOwnHeight(), 18 * 3);
    EXPECT_EQ(b->GetY(), 18 + 54);
    EXPECT_EQ(m_view.m_editRect.Height(), 54) << "the edit follows its row";
    m_view.OnEditKeyDown(LGridKey::Escape, false);
    EXPECT_EQ(a->GetOwnHeight(), 18) << "cancelled: the value's own text";
    // Ctrl+Enter is the control's (a line break); Enter alone ends the edit.
    ASSERT_TRUE(m_view.BeginEdit(a, kGridPartValue));
    EXPECT_FALSE(m_view.OnEditKeyDown(LGridKey::Enter, true));
    EXPECT_TRUE(m_view.IsEditing());
    EXPECT_FALSE(m_view.OnEditKeyDown(LGridKey::Left, false));
}

TEST_F(GridInteraction, InsertingTrimmingAndPasting) {
    Load(uR"({"o": {"k": " v  "}, "l": [" 1 "]})");
    LGridBox* o = m_view.At(u"/o");
    LGridBox* box = nullptr;
    // Into a selected container, at its start; beside a selected value, before it.
    m_view.SelectSingle(o);
    ASSERT_TRUE(m_view.InsertNewBox(kGridBoxArray, false, box));
    EXPECT_EQ(box->IndexInParent(), 0);
    EXPECT_EQ(m_view.GetEditPart(), kGridPartName);
    m_view.Type(u"new");
    m_view.EndEdit(true);
    m_view.SelectSingle(m_view.At(u"/l/0"));
    ASSERT_TRUE(m_view.InsertNewBox(kGridBoxValue, false, box));
    EXPECT_EQ(m_view.GetEditPart(), kGridPartValue);
    m_view.EndEdit(true);
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"o":{"new":[],"k":" v  "},"l":[""," 1 "]})");
    // Line breaks and tabs typed around a value go too.
    m_view.SetPartText(m_view.At(u"/l/0"), u"\t\r\n x \n", kGridPartValue);
    // Trimming reaches collapsed containers too.
    o->SetCollapsed(true);
    m_view.TrimValues(m_view.At(u""));
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"o":{"new":[],"k":"v"},"l":["x","1"]})");
    m_view.Undo();
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"o":{"new":[],"k":"v"},"l":["x"," 1 "]})");
    // Without a selection a box goes only into an empty document.
    m_view.ClearSelection();
    EXPECT_FALSE(m_view.InsertNewBox(kGridBoxValue, false, box));
    FakeGridView empty;
    ASSERT_TRUE(empty.Load(u"[]"));
    empty.OnKeyDown(LGridKey::Delete, false); // nothing selected: nothing happens
    empty.SelectSingle(empty.At(u""));
    empty.DeleteSelection(false);
    EXPECT_EQ(empty.WriteUtf8(true), "");
    ASSERT_TRUE(empty.InsertNewBox(kGridBoxObject, false, box));
    EXPECT_FALSE(empty.IsEditing()) << "a new container is not edited";
    EXPECT_EQ(empty.WriteUtf8(true), "{}");
}

TEST_F(GridInteraction, NameSuggestionsOfferNamesOfTheDocumentAndTypedOnes) {
    Load(uR"({"alpha": 1, "beta": 2, "gamma": {"alphabet": 3}})");
    LSuggestionsModel& suggestions = m_view.m_suggestions;
    EXPECT_EQ(suggestions.GetHistory().size(), 4u);
    LGridBox* beta = m_view.At(u"/beta");
    m_view.SelectSingle(beta);
    m_view.OnEnter();
    ASSERT_EQ(m_view.GetEditPart(), kGridPartName);
    suggestions.SetFilterText(u"");
    // A key opens the box under the edit; typing narrows its rows to the matches first.
    m_view.FilterKey(LGridKey::Other, 1);
    ASSERT_TRUE(m_view.m_suggestionsShown);
    EXPECT_EQ(m_view.m_suggestionsUnder, m_view.m_editRect);
    m_view.Type(u"alph");
    ASSERT_TRUE(m_view.m_suggestionsShown);
    EXPECT_EQ(suggestions.GetRow(0).text, u"alpha");
    EXPECT_EQ(suggestions.GetRow(1).text, u"alphabet");
    // Down selects, Enter commits and ends the edit with the chosen name.
    EXPECT_TRUE(m_view.FilterKey(LGridKey::Down, 2));
    EXPECT_EQ(suggestions.GetRow(1).selected, true);
    EXPECT_FALSE(m_view.FilterKey(LGridKey::Enter, 1));
    EXPECT_EQ(m_view.m_editText, u"alphabet");
    EXPECT_FALSE(m_view.m_suggestionsShown);
    m_view.OnEditKeyDown(LGridKey::Enter, false);
    EXPECT_EQ(m_view.WriteUtf8(true), R"({"alpha":1,"alphabet":2,"gamma":{"alphabet":3}})");
    EXPECT_EQ(m_view.GetEditPart(), kGridPartType) << "Enter after a name goes on to the type";
    m_view.EndEdit(true);
    // Esc closes the box and keeps the edit; a typed new name joins the history.
    m_view.SelectSingle(beta);
    m_view.OnEnter();
    m_view.FilterKey(LGridKey::Other, 1);
    ASSERT_TRUE(m_view.m_suggestionsShown);
    EXPECT_TRUE(m_view.FilterKey(LGridKey::Escape, 1));
    EXPECT_FALSE(m_view.m_suggestionsShown);
    EXPECT_TRUE(m_view.IsEditing());
    m_view.Type(u"delta");
    m_view.OnEnter();
    EXPECT_EQ(suggestions.GetHistory().back().text, u"delta");
    m_view.EndEdit(true);
    // Values get no suggestions, nor does a manager that declines them.
    ASSERT_TRUE(m_view.BeginEdit(beta, kGridPartValue));
    m_view.FilterKey(LGridKey::Other, 1);
    EXPECT_FALSE(m_view.m_suggestionsShown);
    m_view.EndEdit(true);
    m_manager.suggest = false;
    m_view.SelectSingle(beta);
    m_view.OnEnter();
    m_view.FilterKey(LGridKey::Other, 1);
    EXPECT_FALSE(m_view.m_suggestionsShown);
}

TEST_F(GridInteraction, RightClickSelectsAndTheContextMenuNamesTheBox) {
    Load(uR"({"a": 1, "b": 2})");
    LGridBox* b = m_view.At(u"/b");
    m_view.SelectSingle(m_view.At(u"/a"));
    m_view.OnRightButton(500, Middle(b));
    EXPECT_EQ(m_view.GetSelectedSet(), std::set<LGridBox*>{b});
    m_view.OnContextMenu(900, 900, 500, Middle(b));
    m_view.OnContextMenu(900, 900, 500, 500);
    EXPECT_EQ(m_manager.menus, (std::vector<LGridBox*>{b, nullptr}));
    EXPECT_EQ(m_manager.menuParts, (std::vector<int>{kGridPartValue, kGridPartNone}));
}

} // namespace
