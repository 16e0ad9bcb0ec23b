// The suggestions box's model: the history's limits, which rows show for a typed text, the
// keyboard selection, and the folder variant's normalised, case-blind matching.
#include <gtest/gtest.h>

#include "grid/core/LSuggestionsModel.h"
#include "platform/Utf.h"

namespace {

// Collects the text of each visible row in order, so a test can compare what the box shows as one
// vector.
std::vector<std::u16string> Rows(const LSuggestionsModel& model) {
    std::vector<std::u16string> rows;
    for (std::size_t i = 0; i < model.GetRowCount(); ++i)
        rows.push_back(model.GetRow(i).text);
    return rows;
}

// Records the text of every item handed to OnSuggestionChosen, in call order, so tests can tell
// which rows reached the callback and which calls did nothing.
class Chosen : public LSuggestionsBoxCallback {
public:
    void OnSuggestionChosen(LSuggestionItem item) override { texts.push_back(item.text); }
    std::vector<std::u16string> texts;
};

// AddEntry reports whether the entry was stored; the second argument set to true refuses an exact
// duplicate, while false appends it again.
TEST(SuggestionsModel, HistoryHoldsAtMost513DistinctEntries) {
    LSuggestionsModel model;
    // An empty text is refused even for a fresh model.
    EXPECT_FALSE(model.AddEntry(u"", true, -1));
    EXPECT_TRUE(model.AddEntry(u"Name", true, -1));
    EXPECT_TRUE(model.AddEntry(u"name", true, -1)) << "letter case makes another entry";
    EXPECT_FALSE(model.AddEntry(u"name", true, -1));
    EXPECT_TRUE(model.AddEntry(u"name", false, -1)) << "not unique: kept twice";
    // Three entries are held already ("Name" and "name" twice), and the loop adds 510 more (3 to
    // 512), giving exactly 513.
    for (int i = 3; i < 513; ++i)
        EXPECT_TRUE(model.AddEntry(qv::U16("entry" + std::to_string(i)), true, -1));
    EXPECT_EQ(model.GetHistory().size(), 513u);
    // At 513 entries a further distinct text is refused.
    EXPECT_FALSE(model.AddEntry(u"the 514th", true, -1));
    // The history can be replaced whole, and then checks duplicates against the new entries.
    model.SetEntries({{u"x", false, false, 0}});
    EXPECT_FALSE(model.AddEntry(u"x", true, -1));
    EXPECT_TRUE(model.AddEntry(u"y", true, -1));
}

// The default row limit here is five: the matches fill the first rows, and the remaining rows come
// from the start of the history.
TEST(SuggestionsModel, MatchesComeFirstThenOtherEntriesUpToTheRowLimit) {
    LSuggestionsModel model;
    const char* names[] = {"id",   "name",  "price", "tags", "rename", "notes",
                           "date", "owner", "names", "kind", "size",   "type"};
    for (const char* name : names)
        model.AddEntry(qv::U16(name), true, -1);
    model.SetFilterText(u"name");
    model.Filter();
    // "name" is contained in name, rename and names, which keep their history order; id and price,
    // the first entries that do not match, fill rows four and five.
    EXPECT_EQ(Rows(model), (std::vector<std::u16string>{u"name", u"rename", u"names", u"id", u"price"}));
    EXPECT_EQ(model.FindMatch(u"rename"), 2);
    // "Name" differs from every entry only in letter case, so it gives -1.
    EXPECT_EQ(model.FindMatch(u"Name"), -1) << "case-sensitive";
    // Nothing matches: the first entries still show; no filter text: the history's start.
    model.SetFilterText(u"zzz");
    model.Filter();
    // "zzz" matches nothing, so the rows are simply the first five history entries.
    EXPECT_EQ(Rows(model), (std::vector<std::u16string>{u"id", u"name", u"price", u"tags", u"rename"}));
    model.SetFilterText(u"");
    model.Filter();
    EXPECT_EQ(Rows(model).size(), 5u);
    EXPECT_EQ(model.FindMatch(u"id"), -1);
}

// With nothing selected, SelectNext lands on row 0, and the selection wraps at both ends of the
// three rows.
TEST(SuggestionsModel, SelectionWrapsAndCommitsToTheCallback) {
    LSuggestionsModel model;
    Chosen chosen;
    model.SetCallback(&chosen);
    for (const char16_t* name : {u"a", u"b", u"c"})
        model.AddEntry(name, true, -1);
    model.Filter();
    EXPECT_FALSE(model.SelectPrevious()) << "nothing selected yet";
    // Committing with no selection must not reach the callback.
    model.CommitSelection();
    EXPECT_TRUE(chosen.texts.empty());
    EXPECT_TRUE(model.SelectNext());
    EXPECT_TRUE(model.GetRow(0).selected);
    EXPECT_TRUE(model.SelectPrevious());
    EXPECT_TRUE(model.GetRow(2).selected) << "up from the first row: the last";
    EXPECT_TRUE(model.SelectNext());
    EXPECT_TRUE(model.GetRow(0).selected) << "down from the last row: the first";
    model.CommitSelection();
    EXPECT_EQ(chosen.texts, std::vector<std::u16string>{u"a"});
    // Hover marks one row; a click chooses the row under the pointer.
    EXPECT_TRUE(model.SetHoveredRow(1));
    EXPECT_FALSE(model.SetHoveredRow(1));
    EXPECT_TRUE(model.GetRow(1).hovered);
    EXPECT_TRUE(model.SetHoveredRow(-1));
    EXPECT_FALSE(model.GetRow(1).hovered);
    model.ChooseRow(2);
    // Row 7 lies past the three rows, so only row 2 ("c") reaches the callback.
    model.ChooseRow(7);
    EXPECT_EQ(chosen.texts, (std::vector<std::u16string>{u"a", u"c"}));
    // A single row: the selection cannot move.
    LSuggestionsModel one;
    one.AddEntry(u"only", true, -1);
    one.Filter();
    EXPECT_TRUE(one.SelectNext());
    // With one row, a second SelectNext gives false because wrapping would land on the same row.
    EXPECT_FALSE(one.SelectNext());
    one.SetCallback(nullptr);
    one.ChooseRow(0); // no callback: nothing
}

// The folder model trims blanks and drops a trailing separator when storing, and it matches
// case-blind with '\' taken as '/', so the filter below finds all three paths that contain
// "/home/ann/projects".
TEST(SuggestionsModel, FolderPathsMatchNormalisedAndFillElevenRows) {
    LSuggestionsFolderModel model;
    // With one icon, each stored entry gets icon index 0.
    model.SetIconCount(1);
    for (int i = 0; i < 9; ++i)
        model.AddFolderEntry(qv::U16("/data/other" + std::to_string(i)), true);
    model.AddFolderEntry(u"  /home/Ann/Projects/ ", true);
    model.AddFolderEntry(u"/home/ann/projects2", true);
    model.AddFolderEntry(u"/srv/home/ann/projects/x", true);
    EXPECT_EQ(model.GetHistory()[9].text, u"/home/Ann/Projects") << "trimmed, no trailing separator";
    EXPECT_EQ(model.GetHistory()[9].iconIndex, 0);
    model.SetMaxRows(5);
    model.SetFilterText(u"/HOME/ann\\projects/");
    model.Filter();
    const std::vector<std::u16string> rows = Rows(model);
    // Even with SetMaxRows(5), the folder list shows eleven rows: the three matches, then entries
    // from the start of the history.
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], u"/home/Ann/Projects");
    EXPECT_EQ(rows[1], u"/home/ann/projects2");
    EXPECT_EQ(rows[2], u"/srv/home/ann/projects/x");
    EXPECT_EQ(rows[3], u"/data/other0");
    EXPECT_EQ(model.FindMatch(u"/home/Ann/Projects"), 0);
    EXPECT_EQ(model.FindMatch(u"/srv/home/ann/projects/x"), 4);
    // An empty filter matches all: the first maximum rows, then others up to eleven.
    model.SetFilterText(u"");
    model.Filter();
    EXPECT_EQ(Rows(model).size(), 11u);
}

} // namespace
