#include <gtest/gtest.h>

#include <string>

#include "editor/core/LReportTree.h"

namespace {

using Tree = qv::LReportTree<std::string>;
constexpr std::size_t npos = Tree::npos;

std::vector<std::string> AllRows(const Tree& tree) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < tree.Count(); ++i)
        rows.push_back((tree.At(i).child ? "  " : "") + tree.Cells(i));
    return rows;
}

std::vector<std::string> ShownRows(const Tree& tree) {
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < tree.VisibleCount(); ++r)
        rows.push_back(tree.Cells(tree.ItemAt(r)));
    return rows;
}

// a (a1 a2), b (b1), c
Tree Sample() {
    Tree tree;
    const std::size_t a = tree.Append("a");
    const std::size_t b = tree.Append("b");
    tree.Append("c");
    tree.AppendChild(a, "a1");
    tree.AppendChild(a, "a2");
    tree.AppendChild(tree.Insert(npos, "x") - 1, "c1"); // a child row given: its parent
    tree.Erase(tree.Count() - 1);                       // leaves c without children
    tree.AppendChild(b + 2, "b1");                      // b moved down by a's children
    return tree;
}

TEST(LReportTree, ChildrenFollowTheirTopRowAndInsertsKeepBlocksWhole) {
    Tree tree = Sample();
    EXPECT_EQ(AllRows(tree), (std::vector<std::string>{"a", "  a1", "  a2", "b", "  b1", "c", "  c1"}));
    EXPECT_EQ(tree.Parent(2), 0u);
    EXPECT_EQ(tree.Parent(3), npos);
    EXPECT_EQ(tree.ChildCount(0), 2u);
    EXPECT_EQ(tree.ChildCount(5), 1u);
    EXPECT_EQ(tree.ChildCount(1), 0u);

    tree.SetFocus(4); // b1
    // Before a1 (inside a's block): the new top row goes after a2; the focus moves with b1.
    EXPECT_EQ(tree.Insert(1, "n"), 3u);
    EXPECT_EQ(tree.Insert(0, "top"), 0u);
    EXPECT_EQ(AllRows(tree),
              (std::vector<std::string>{"top", "a", "  a1", "  a2", "n", "b", "  b1", "c", "  c1"}));
    EXPECT_EQ(tree.Cells(tree.Focus()), "b1");

    tree.Erase(1); // a with its children
    EXPECT_EQ(AllRows(tree), (std::vector<std::string>{"top", "n", "b", "  b1", "c", "  c1"}));
    EXPECT_EQ(tree.Cells(tree.Focus()), "b1");
    tree.Erase(2); // b with the focused b1
    EXPECT_EQ(tree.Focus(), npos);
    EXPECT_EQ(tree.AppendChild(tree.Count() - 1, "c2"), 4u);
    EXPECT_EQ(AllRows(tree), (std::vector<std::string>{"top", "n", "c", "  c1", "  c2"}));
}

TEST(LReportTree, CollapsedTopRowsHideTheirChildrenAndTheirSelection) {
    Tree tree = Sample();
    tree.Select(1, true); // a1
    tree.Select(4, true); // b1
    tree.SetFocus(2);     // a2
    tree.SetAnchor(1);
    EXPECT_TRUE(tree.SetExpanded(2, false)); // a child given: its parent a collapses
    EXPECT_FALSE(tree.SetExpanded(0, false));
    EXPECT_EQ(ShownRows(tree), (std::vector<std::string>{"a", "b", "b1", "c", "c1"}));
    EXPECT_EQ(tree.Selected(), (std::vector<std::size_t>{4}));
    EXPECT_EQ(tree.Focus(), 0u);
    EXPECT_EQ(tree.Anchor(), 0u);

    const struct {
        std::size_t item;
        std::size_t row;
    } rows[] = {{0, 0}, {1, npos}, {2, npos}, {3, 1}, {4, 2}, {6, 4}, {7, npos}};
    for (const auto& r : rows)
        EXPECT_EQ(tree.RowOf(r.item), r.row) << "item " << r.item;

    // Children appended under a collapsed row stay hidden; under an open one they show.
    tree.AppendChild(0, "a3");
    tree.AppendChild(6, "c2"); // a3 moved c down
    EXPECT_EQ(ShownRows(tree), (std::vector<std::string>{"a", "b", "b1", "c", "c1", "c2"}));
    EXPECT_FALSE(tree.SetExpanded(0, true));
    EXPECT_EQ(ShownRows(tree), (std::vector<std::string>{"a", "a1", "a2", "a3", "b", "b1", "c", "c1", "c2"}));
}

TEST(LReportTree, RangesSelectOnlyShownRows) {
    Tree tree = Sample();
    tree.SetExpanded(3, false); // b
    tree.SelectRange(6, 1);     // c1 back to a1
    EXPECT_EQ(tree.Selected(), (std::vector<std::size_t>{1, 2, 3, 5, 6}));
    EXPECT_EQ(tree.SelectedCount(), 5u);
    tree.ClearSelection();
    tree.SelectRange(4, 6); // b1 is hidden: nothing
    EXPECT_EQ(tree.SelectedCount(), 0u);
}

TEST(LReportTree, SortingKeepsChildrenUnderTheirParentAndMovesTheSelection) {
    Tree tree = Sample();
    tree.Select(2, true); // a2
    tree.SetFocus(4);     // b1
    tree.AppendChild(0, "a0");
    tree.Sort([&](std::size_t x, std::size_t y) { return tree.Cells(x) > tree.Cells(y); });
    EXPECT_EQ(AllRows(tree),
              (std::vector<std::string>{"c", "  c1", "b", "  b1", "a", "  a2", "  a1", "  a0"}));
    EXPECT_EQ(tree.Cells(tree.Selected().at(0)), "a2");
    EXPECT_EQ(tree.Cells(tree.Focus()), "b1");
    // The last top row is known again: its children are appended at the end.
    EXPECT_EQ(tree.AppendChild(4, "a9"), 8u);
}

TEST(LReportTree, PreviewsAreMeasuredOnlyForRowsAskedForAndOnlyOnce) {
    Tree tree;
    for (int i = 0; i < 1000; ++i)
        tree.SetPreview(tree.Append("m"), qv::kReportMeasurePreview);
    tree.SetPreview(0, 12);
    tree.SetPreview(1, 0);
    int measured = 0;
    const auto measure = [&](std::size_t item) {
        ++measured;
        return item == 3 ? -5 : static_cast<int>(item);
    };
    const struct {
        std::size_t row;
        int height;
    } heights[] = {{0, 32}, {1, 20}, {2, 22}, {3, 20}, {999, 1019}, {2, 22}};
    for (const auto& h : heights)
        EXPECT_EQ(tree.RowHeight(h.row, 20, measure), h.height) << "row " << h.row;
    EXPECT_EQ(measured, 3);
    EXPECT_EQ(tree.KnownPreview(500), -1);
    EXPECT_EQ(tree.KnownPreview(2), 2);
    tree.ForgetMeasuredPreviews(); // a new width
    EXPECT_EQ(tree.KnownPreview(2), -1);
    EXPECT_EQ(tree.KnownPreview(0), 12);
    EXPECT_EQ(tree.RowHeight(2, 20, measure), 22);
    EXPECT_EQ(measured, 4);
}

TEST(LReportTree, LineHeightIsTheTallerOfTextAndImageWithPadding) {
    const struct {
        int text, image, padding, height;
    } cases[] = {{15, 16, 2, 20}, {20, 16, 2, 24}, {17, 0, 2, 21}, {10, 16, 0, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(qv::ReportLineHeight(c.text, c.image, c.padding), c.height) << c.text << "/" << c.image;
}

} // namespace
