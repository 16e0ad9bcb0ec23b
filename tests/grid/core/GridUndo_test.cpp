// Undo and redo of the grid: who owns a box while it is out of the tree (every node made is
// freed exactly once, whichever list drops its step), the modified state against the save point,
// groups, and the tree released on a thread of its own.
#include <gtest/gtest.h>

#include <chrono>

#include "grid/core/LGridTreeReleaser.h"
#include "tests/grid/core/GridTestSupport.h"

namespace {

using namespace qv::test::grid;
using Modified = RecordingManager::Modified;

int g_alive = 0; // nodes made by the counting factory and not yet freed

template <class Node> class Counted : public Node {
public:
    Counted() { ++g_alive; }
    ~Counted() override { --g_alive; }
};

class CountingFactory : public LGridViewNodeFactory {
public:
    LOwnedAccessor CreateAccessor(int kind) override {
        switch (kind) {
        case kGridBoxObject:
            return LOwnedAccessor(new Counted<LJSONNodeObject>);
        case kGridBoxArray:
            return LOwnedAccessor(new Counted<LJSONNodeArray>);
        default:
            return LOwnedAccessor(new Counted<LJSONNodeValue>);
        }
    }
};

// An array whose items are counted nodes.
class GridOwnership : public testing::Test {
protected:
    void SetUp() override {
        g_alive = 0;
        m_view.SetNodeFactory(&m_factory);
        ASSERT_TRUE(m_view.Load(u"[[]]"));
        m_list = m_view.At(u"/0");
    }
    void TearDown() override {
        m_view.SetRoot(nullptr);
        EXPECT_EQ(g_alive, 0) << "every node made is freed once";
    }
    // n new values at the end of the list.
    void AddItems(int n) {
        for (int i = 0; i < n; ++i) {
            m_view.SelectSingle(m_list);
            LGridBox* box = nullptr;
            ASSERT_TRUE(m_view.InsertNewBox(kGridBoxValue, true, box));
            m_view.EndEdit(false);
        }
    }

    CountingFactory m_factory;
    FakeGridView m_view;
    LGridBox* m_list = nullptr;
};

TEST_F(GridOwnership, InsertedBoxesUndoneAreFreedWithTheRedoList) {
    AddItems(3);
    EXPECT_EQ(g_alive, 3);
    m_view.Undo();
    m_view.Undo();
    EXPECT_EQ(m_list->Children().size(), 1u);
    EXPECT_EQ(g_alive, 3) << "undone insertions keep their boxes for a redo";
    m_view.Redo();
    EXPECT_EQ(m_list->Children().size(), 2u);
    // A new change drops the redo list: the box still undone goes with it.
    AddItems(1);
    EXPECT_EQ(g_alive, 3);
    EXPECT_FALSE(m_view.CanRedo());
}

TEST_F(GridOwnership, RemovedBoxesAreFreedWithTheUndoList) {
    AddItems(3);
    m_view.SelectSingle(m_list->Children()[1]);
    m_view.ExtendSelection(m_list->Children()[2]);
    m_view.DeleteSelection(true);
    EXPECT_EQ(m_list->Children().size(), 1u);
    EXPECT_EQ(g_alive, 3);
    // Undone, the removal's boxes are back in the tree; released from the redo list they stay.
    m_view.Undo();
    EXPECT_EQ(m_list->Children().size(), 3u);
    m_view.SetRoot(nullptr);
    EXPECT_EQ(g_alive, 0);
}

TEST_F(GridOwnership, ADropReplacingABoxFreesItOnlyThroughItsMoveStep) {
    AddItems(3);
    LGridBox* first = m_list->Children()[0];
    LGridBox* last = m_list->Children()[2];
    m_view.Relayout();
    // Drag the first item onto the middle of the last: it takes the last one's place.
    m_view.SelectSingle(first);
    m_view.OnLeftButtonDown(500, first->GetY() + 5);
    m_view.OnMouseMove(500, last->GetY() + 9, true, 0);
    ASSERT_EQ(m_view.GetDropTargetBox(), last);
    ASSERT_EQ(m_view.GetDropPosition(), kGridMarkOn);
    m_view.OnLeftButtonUp(500, last->GetY() + 9, false, false);
    ASSERT_EQ(m_list->Children().size(), 2u);
    EXPECT_EQ(m_list->Children()[1], first);
    EXPECT_EQ(g_alive, 3) << "the replaced box is kept for undo";
    // One undo brings both back; the redo list then holds the move, whose boxes are in the tree.
    m_view.Undo();
    ASSERT_EQ(m_list->Children().size(), 3u);
    EXPECT_EQ(m_list->Children()[0], first);
    EXPECT_EQ(m_list->Children()[2], last);
    m_view.Redo();
    EXPECT_EQ(m_list->Children().size(), 2u);
    // Released from the undo list, the move frees the box it replaced.
    m_view.SetRoot(nullptr);
    EXPECT_EQ(g_alive, 0);
}

TEST_F(GridOwnership, AClearedOpenGroupReleasesItsSteps) {
    AddItems(2);
    ASSERT_TRUE(m_view.BeginUndoGroup());
    EXPECT_FALSE(m_view.BeginUndoGroup());
    m_view.SelectSingle(m_list->Children()[0]);
    m_view.DeleteSelection(false);
    EXPECT_TRUE(m_view.CanUndo());
    // The tree goes while the group is open: the removed box goes with the group.
}

TEST_F(GridOwnership, PastedTemporaryBoxIsAlwaysFreed) {
    AddItems(1);
    auto temporary = [&](int items) {
        auto box = m_view.CreateBox();
        box->SetKind(kGridBoxArray);
        for (int i = 0; i < items; ++i) {
            auto child = m_view.CreateBox();
            child->SetKind(kGridBoxValue);
            LOwnedAccessor node = m_factory.CreateAccessor(kGridBoxValue);
            child->AttachAccessor(node.release());
            child->SetOwnsAccessor(true);
            box->AddChild(child.release(), true);
        }
        return box;
    };
    // Nothing selected: nothing pasted, nothing kept.
    m_view.ClearSelection();
    m_view.PasteBox(temporary(2));
    EXPECT_EQ(g_alive, 1);
    // Pasted after the selected item: the pasted boxes are selected in the list.
    m_view.SelectSingle(m_list->Children()[0]);
    m_view.SetSelectionPosition(kGridMarkAfter);
    m_view.PasteBox(temporary(2));
    EXPECT_EQ(g_alive, 3);
    EXPECT_EQ(m_list->Children().size(), 3u);
    std::vector<LGridBox*> selected;
    m_view.GetSelection(selected);
    EXPECT_EQ(selected, (std::vector<LGridBox*>{m_list->Children()[1], m_list->Children()[2]}));
}

// Pasted onto a selection of three, the box goes after them (nothing is replaced) and one Undo
// takes it away.
TEST_F(GridOwnership, PastingOntoThreeSiblingsGoesBesideThemInOneUndo) {
    AddItems(3);
    std::vector<LGridBox*> old = m_list->Children();
    m_view.SelectSingle(old[0]);
    m_view.ExtendSelection(old[2]);
    auto temporary = m_view.CreateBox();
    auto child = m_view.CreateBox();
    child->SetKind(kGridBoxValue);
    child->AttachAccessor(m_factory.CreateAccessor(kGridBoxValue).release());
    child->SetOwnsAccessor(true);
    LGridBox* pasted = child.get();
    temporary->AddChild(child.release(), true);
    m_view.PasteBox(std::move(temporary));
    EXPECT_EQ(m_list->Children(), (std::vector<LGridBox*>{old[0], old[1], old[2], pasted}));
    EXPECT_TRUE(m_view.IsSelected(pasted));
    m_view.Undo();
    EXPECT_EQ(m_list->Children(), old);
}

TEST_F(GridOwnership, ACloneStartsWithoutAccessor) {
    AddItems(1);
    LGridBox* item = m_list->Children()[0];
    std::unique_ptr<LGridBox> copy(item->CloneWithoutChildren());
    EXPECT_EQ(copy->GetAccessor(), nullptr);
    EXPECT_FALSE(copy->OwnsAccessor());
    EXPECT_EQ(copy->GetParent(), m_list);
    EXPECT_EQ(copy->GetKind(), kGridBoxValue);
    copy.reset();
    EXPECT_EQ(g_alive, 1) << "the original keeps its node";
    EXPECT_NE(item->GetData(), nullptr);
}

TEST(GridUndo, ModifiedFollowsTheUndoCountAgainstTheSavePoint) {
    RecordingManager manager;
    FakeGridView view(&manager);
    ASSERT_TRUE(view.Load(uR"({"a": "0"})"));
    LGridBox* a = view.At(u"/a");
    auto edit = [&](const char16_t* text) { view.SetPartText(a, text, kGridPartValue); };
    const Modified modified{false, true};
    const Modified saved{true, false};
    edit(u"1");
    edit(u"2");
    edit(u"3");
    view.SetSavePoint();
    manager.modifiedStates.clear();
    // Undone past the save point, the document stays modified; redone, it is back.
    view.Undo();
    view.Undo();
    view.Undo();
    EXPECT_EQ(a->GetValue(), u"0");
    view.Redo();
    view.Redo();
    view.Redo();
    EXPECT_EQ(a->GetValue(), u"3");
    EXPECT_EQ(manager.modifiedStates,
              (std::vector<Modified>{modified, modified, modified, modified, modified, saved}));
    EXPECT_FALSE(view.IsModified());
    // A change made after undoing drops the steps that led to the save point: no later state is
    // the saved one, however many steps it counts.
    view.Undo();
    view.Undo();
    edit(u"x");
    edit(u"y");
    manager.modifiedStates.clear();
    view.Undo();
    view.Redo();
    EXPECT_EQ(manager.modifiedStates, (std::vector<Modified>{modified, modified}));
    EXPECT_TRUE(view.IsModified());
    // Text steps swap each time: never losing either text.
    view.Undo();
    EXPECT_EQ(a->GetValue(), u"x");
    view.Redo();
    view.Undo();
    EXPECT_EQ(a->GetValue(), u"x");
}

TEST(GridUndo, GroupsUndoAsOneAndAnEmptyGroupIsAnEntry) {
    FakeGridView view;
    ASSERT_TRUE(view.Load(uR"({"a": "0", "b": 1})"));
    LGridBox* a = view.At(u"/a");
    LGridBox* b = view.At(u"/b");
    ASSERT_TRUE(view.BeginUndoGroup());
    view.SetPartText(a, u"1", kGridPartValue);
    view.SetValueTypeFromIndex(b, 0); // number to string
    view.Undo();                      // refused while the group is open
    EXPECT_EQ(a->GetValue(), u"1");
    ASSERT_TRUE(view.EndUndoGroup());
    EXPECT_FALSE(view.EndUndoGroup());
    EXPECT_EQ(view.GetUndoList().GetCount(), 1u);
    view.Undo();
    EXPECT_EQ(a->GetValue(), u"0");
    EXPECT_EQ(b->GetData()->GetValueType(), kJSONValueInteger);
    // The same type chosen again records nothing.
    view.SetValueTypeFromIndex(b, 1);
    EXPECT_FALSE(view.CanUndo());
    // An empty group is an entry of its own: it drops the redo list, and undoing it changes
    // nothing.
    ASSERT_TRUE(view.CanRedo());
    view.BeginUndoGroup();
    view.EndUndoGroup();
    EXPECT_FALSE(view.CanRedo());
    EXPECT_EQ(view.GetUndoList().GetCount(), 1u);
    view.Undo();
    EXPECT_EQ(a->GetValue(), u"0");
}

TEST(GridUndo, LargeTreesAreReleasedOnAThreadOfTheirOwn) {
    LGridTreeReleaser releaser;
    {
        FakeGridView view;
        view.SetTreeReleaser(&releaser);
        std::u16string text = u"[";
        for (int i = 0; i < 20000; ++i)
            text += i ? u",{\"k\": [1, 2]}" : u"{\"k\": [1, 2]}";
        text += u"]";
        ASSERT_TRUE(view.Load(text));
        view.SetReleaseOnWorker(true);
        ASSERT_TRUE(view.Load(u"[]"));
        EXPECT_EQ(view.GetRoot()->Children().size(), 1u);
        view.SetReleaseOnWorker(false);
    }
    EXPECT_TRUE(releaser.WaitForEnd(std::chrono::seconds(120)));
    EXPECT_EQ(releaser.GetPending(), 0u);
}

} // namespace
