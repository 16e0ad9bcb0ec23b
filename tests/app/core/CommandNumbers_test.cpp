// The one list of command numbers: every command the window shows takes its number from it, and
// the compile-time check refuses numbers, ranges or window ids that meet.
#include <gtest/gtest.h>

#include "app/core/CommandNumbers.h"

namespace {

using commandnumbers::Apart;
using commandnumbers::One;

// Apart must refuse a number that is listed twice.
constexpr LCommandNumbers kSame[] = {One(240), One(240)};
// A single number inside an earlier range counts as meeting it: 57620 lies within 57616..57631.
constexpr LCommandNumbers kIntoARange[] = {{57616, 57631}, One(57620)};
// Entries must be written in ascending order; 33003 before 32800 is refused even though the two
// numbers never meet.
constexpr LCommandNumbers kOutOfOrder[] = {One(33003), One(32800)};
// 12800 is its own window id; 32800's is 12800 too.
constexpr LCommandNumbers kSameWindowId[] = {One(12800), One(32800)};
// A list with a single entry is refused, so Apart checks numbers against more than the list's own
// other entries.
constexpr LCommandNumbers kToolkitsOwn[] = {One(5000)};
// A list that passes: ascending, ranges written as {first, last}, and no two entries sharing a
// number or a window id.
constexpr LCommandNumbers kFine[] = {One(240), {241, 250}, One(32800), One(57616)};
static_assert(!Apart(kSame));
static_assert(!Apart(kIntoARange));
static_assert(!Apart(kOutOfOrder));
static_assert(!Apart(kSameWindowId));
static_assert(!Apart(kToolkitsOwn));
static_assert(Apart(kFine));

// Spans: the lines between a span's bounds, and only those, lie in it.
using commandnumbers::SpansGather;
using enum LCommandLineKind;
// A layout that passes: 20 and 21..25 sit between the span's begin and end lines and inside its
// values 20..30, while 10 and 31 sit outside both.
constexpr LCommandLine kGathers[] = {{Numbers, One(10)},  {SpanBegins, One(20)}, {Numbers, One(20)},
                                     {Numbers, {21, 25}}, {SpanEnds, One(30)},   {Numbers, One(31)}};
// 28 falls within 20..30 but is written after the span's end line, so the value alone is not
// enough; the line must also sit between the bounds.
constexpr LCommandLine kWrittenAfterItsEnd[] = {
    {SpanBegins, One(20)}, {SpanEnds, One(30)}, {Numbers, One(28)}};
// The reverse case: 20 equals the begin value but is written before the begin line.
constexpr LCommandLine kWrittenBeforeItsBegin[] = {
    {Numbers, One(20)}, {SpanBegins, One(20)}, {SpanEnds, One(30)}};
// Written between the span's lines, yet 15 is below its begin value of 20.
constexpr LCommandLine kBelowItsBegin[] = {{SpanBegins, One(20)}, {Numbers, One(15)}, {SpanEnds, One(30)}};
// A range that starts inside the span and runs past its end, 25..35 against 20..30, is refused as
// a whole.
constexpr LCommandLine kPastItsEnd[] = {{SpanBegins, One(20)}, {Numbers, {25, 35}}, {SpanEnds, One(30)}};
// An end value below the begin value is refused.
constexpr LCommandLine kEndsBeforeItBegins[] = {{SpanBegins, One(20)}, {SpanEnds, One(19)}};
// A begin with no end line is refused.
constexpr LCommandLine kNeverEnds[] = {{SpanBegins, One(20)}, {Numbers, One(21)}};
// A span may not open inside another span.
constexpr LCommandLine kNested[] = {
    {SpanBegins, One(20)}, {SpanBegins, One(21)}, {SpanEnds, One(22)}, {SpanEnds, One(30)}};
static_assert(SpansGather(kGathers));
static_assert(!SpansGather(kWrittenAfterItsEnd));
static_assert(!SpansGather(kWrittenBeforeItsBegin));
static_assert(!SpansGather(kBelowItsBegin));
static_assert(!SpansGather(kPastItsEnd));
static_assert(!SpansGather(kEndsBeforeItBegins));
static_assert(!SpansGather(kNeverEnds));
static_assert(!SpansGather(kNested));

// Every row of the command table, every item of the five context menus and a few numbers used
// outside both must be on the handed-out list; the count above 100 makes sure an empty table
// cannot pass by checking nothing.
TEST(CommandNumbers, EveryShownCommandTakesItsNumberFromTheList) {
    int shown = 0;
    for (const LCommandInfo& info : GetCommandTable()) {
        EXPECT_TRUE(IsHandedOutCommandNumber(info.id)) << info.id << " is not in app/core/CommandNumbers.h";
        ++shown;
    }
    for (int menu : {kExplorerContextMenu, kEditorContextMenu, kGridViewContextMenu, kGridViewXMLContextMenu,
                     kJSONSchemaViewContextMenu})
        for (const LMenuItem& item : GetContextMenu(menu)) {
            // Items with id 0 carry no command number and are skipped.
            if (item.id != 0) {
                EXPECT_TRUE(IsHandedOutCommandNumber(item.id)) << item.id << " of menu " << menu;
            }
        }
    for (int id : {cmd::kPromptReloadChanged, cmd::kPaneReplaceAll, cmd::kEvaluateXPath, cmd::kRefreshPreview,
                   cmd::kFirstRecentFile + 3, cmd::kLastToolbarTool})
        EXPECT_TRUE(IsHandedOutCommandNumber(id)) << id;
    // 1 is expected to be refused, so the list does not accept every number.
    EXPECT_FALSE(IsHandedOutCommandNumber(1));
    EXPECT_GT(shown, 100);
}

} // namespace
