// The one list of command numbers: every command the window shows takes its number from it, and
// the compile-time check refuses numbers, ranges or window ids that meet.
#include <gtest/gtest.h>

#include "app/core/CommandNumbers.h"

namespace {

using commandnumbers::Apart;
using commandnumbers::One;

constexpr LCommandNumbers kSame[] = {One(240), One(240)};
constexpr LCommandNumbers kIntoARange[] = {{57616, 57631}, One(57620)};
constexpr LCommandNumbers kOutOfOrder[] = {One(33003), One(32800)};
// 12800 is its own window id; 32800's is 12800 too.
constexpr LCommandNumbers kSameWindowId[] = {One(12800), One(32800)};
constexpr LCommandNumbers kToolkitsOwn[] = {One(5000)};
constexpr LCommandNumbers kFine[] = {One(240), {241, 250}, One(32800), One(57616)};
static_assert(!Apart(kSame));
static_assert(!Apart(kIntoARange));
static_assert(!Apart(kOutOfOrder));
static_assert(!Apart(kSameWindowId));
static_assert(!Apart(kToolkitsOwn));
static_assert(Apart(kFine));

TEST(CommandNumbers, EveryShownCommandTakesItsNumberFromTheList) {
    int shown = 0;
    for (const LCommandInfo& info : GetCommandTable()) {
        EXPECT_TRUE(IsHandedOutCommandNumber(info.id)) << info.id << " is not in app/core/CommandNumbers.h";
        ++shown;
    }
    for (int menu : {kExplorerContextMenu, kEditorContextMenu, kGridViewContextMenu, kGridViewXMLContextMenu,
                     kJSONSchemaViewContextMenu})
        for (const LMenuItem& item : GetContextMenu(menu)) {
            if (item.id != 0) {
                EXPECT_TRUE(IsHandedOutCommandNumber(item.id)) << item.id << " of menu " << menu;
            }
        }
    for (int id : {cmd::kPromptReloadChanged, cmd::kPaneReplaceAll, cmd::kEvaluateXPath, cmd::kRefreshPreview,
                   cmd::kFirstRecentFile + 3, cmd::kLastToolbarTool})
        EXPECT_TRUE(IsHandedOutCommandNumber(id)) << id;
    EXPECT_FALSE(IsHandedOutCommandNumber(1));
    EXPECT_GT(shown, 100);
}

} // namespace
