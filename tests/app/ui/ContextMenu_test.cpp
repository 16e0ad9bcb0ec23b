#include <memory>

#include <gtest/gtest.h>
#include <wx/menu.h>

#include "app/core/AppCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/ui/CommandUi.h"
#include "editor/core/XMLCommands.h"
#include "tests/support/gui/GuiTest.h"

namespace {

TEST(EditorContextMenu, HoldsTheEditCommandsSaveAndTheSchemaInOrderWithSeparators) {
    std::unique_ptr<wxMenu> menu(BuildContextMenu(kEditorContextMenu));
    const struct {
        int id; // 0: separator
        const char* label;
    } expected[] = {
        {cmd::kEditUndo, "Undo"},
        {cmd::kEditRedo, "Redo"},
        {0, ""},
        {cmd::kEditCut, "Cut"},
        {cmd::kEditCopy, "Copy"},
        {cmd::kEditPaste, "Paste"},
        {0, ""},
        // The context menu's own command goes the edit commands' way.
        {cmd::kEditSelectAll, "Select all"},
        {0, ""},
        {33034, "Move to right editor pane"},
        {33035, "Move to left editor pane"},
        {0, ""},
        {cmd::kFileSave, "Save"},
        {0, ""},
        {cmd::kOpenAssignedSchema, "Open assigned schema"},
        {cmd::kReloadEntryHelpers, "Reload entry-helpers from schema"},
        {0, ""},
        {cmd::kCopySimplifiedXPath, "Copy XPath (simplified)"},
        {cmd::kCopyXPath, "Copy XPath"},
    };
    ASSERT_EQ(menu->GetMenuItemCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const wxMenuItem* item = menu->FindItemByPosition(i);
        if (expected[i].id == 0) {
            EXPECT_TRUE(item->IsSeparator()) << i;
            continue;
        }
        EXPECT_EQ(FromWxId(item->GetId()), expected[i].id) << i;
        EXPECT_EQ(item->GetItemLabelText(), expected[i].label) << i;
    }
    EXPECT_TRUE(GetContextMenu(1).empty());
}

} // namespace
