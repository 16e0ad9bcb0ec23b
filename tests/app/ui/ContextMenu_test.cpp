/*
 * Builds context menus from their menu ids and checks what they hold and in what order. The
 * editor's menu is compared item by item: separators, command ids mapped back from wx ids, and
 * labels without keys. One label is checked with its key. The grid's two menus are checked at
 * their ends only: the first command with its key, a separator, and the copy-path command last.
 */
#include <memory>

#include <gtest/gtest.h>
#include <wx/menu.h>

#include "app/core/AppCommands.h"
#include "app/core/ConversionCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EditorViewCommands.h"
#include "app/ui/CommandUi.h"
#include "editor/core/XMLCommands.h"
#include "grid/core/LGridDocumentController.h"
#include "tests/support/gui/GuiTest.h"

namespace {

TEST(EditorContextMenu, HoldsTheEditCommandsSaveAndTheSchemaInOrderWithSeparators) {
    std::unique_ptr<wxMenu> menu(BuildContextMenu(kEditorContextMenu));
    const struct {
        // An id of 0 marks a separator, and its label is not checked.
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
        {cmd::kMoveToRightPane, "Move to right editor pane"},
        {cmd::kMoveToLeftPane, "Move to left editor pane"},
        {0, ""},
        {cmd::kFileSave, "Save"},
        {0, ""},
        {cmd::kOpenAssignedSchema, "Open assigned schema"},
        {cmd::kReloadEntryHelpers, "Reload entry-helpers from schema"},
        {0, ""},
        {cmd::kCopySimplifiedXPath, "Copy XPath (simplified)"},
        {cmd::kCopyXPath, "Copy XPath"},
        {0, ""},
        {cmd::kCopyJSONPointer, "Copy JSON Pointer"},
    };
    // The counts must match first, so that a missing or extra item fails here instead of shifting
    // every later position.
    ASSERT_EQ(menu->GetMenuItemCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const wxMenuItem* item = menu->FindItemByPosition(i);
        if (expected[i].id == 0) {
            EXPECT_TRUE(item->IsSeparator()) << i;
            continue;
        }
        // FromWxId maps the menu item's wx id back to the command id that the table uses.
        EXPECT_EQ(FromWxId(item->GetId()), expected[i].id) << i;
        // GetItemLabelText drops the key after the tab, so labels compare bare. The check below
        // uses GetItemLabel on position 4 (Undo, Redo, separator, Cut, Copy) to see the key
        // itself.
        EXPECT_EQ(item->GetItemLabelText(), expected[i].label) << i;
    }
    EXPECT_TRUE(GetContextMenu(1).empty());
    // A row shows its command's key, as the menu bar does.
    EXPECT_EQ(menu->FindItemByPosition(4)->GetItemLabel(), "Copy\tCtrl+C");
}

// The grid's menus: the commands of the mode with their keys, the edit rows, and last the path
// of the selected box in the mode's form.
TEST(GridContextMenus, HoldTheModesCommandsWithTheirKeysAndThePathLast) {
    const struct {
        int menuId;
        int firstId;
        const char* firstLabel;
        int lastId;
        const char* lastLabel;
    } cases[] = {
        {kGridViewContextMenu, gridcmd::kInsertObject, "Insert object\tCtrl+B", cmd::kCopyJSONPointer,
         "Copy JSON Pointer"},
        {kGridViewXMLContextMenu, gridcmd::kAddXMLDeclaration, "Add <?xml tag to document",
         cmd::kCopySimplifiedXPath, "Copy XPath (simplified)"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<wxMenu> menu(BuildContextMenu(c.menuId));
        const std::size_t count = menu->GetMenuItemCount();
        // More than two items, so position 0, the separator at count - 2 and the last item at
        // count - 1 are three different items.
        ASSERT_GT(count, 2u);
        EXPECT_EQ(FromWxId(menu->FindItemByPosition(0)->GetId()), c.firstId);
        EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabel(), c.firstLabel);
        EXPECT_TRUE(menu->FindItemByPosition(count - 2)->IsSeparator());
        EXPECT_EQ(FromWxId(menu->FindItemByPosition(count - 1)->GetId()), c.lastId);
        EXPECT_EQ(menu->FindItemByPosition(count - 1)->GetItemLabelText(), c.lastLabel);
    }
    std::unique_ptr<wxMenu> xml(BuildContextMenu(kGridViewXMLContextMenu));
    // In the XML grid menu the second item carries its key as well, shown after a tab.
    EXPECT_EQ(xml->FindItemByPosition(1)->GetItemLabel(), "Insert element before selection\tCtrl+E");
}

} // namespace
