// What a command with two forms acts on (the Editor page's active document, or the File
// Explorer's selected rows) and the one copy of that selection every such command works on.
// The copy is taken at once, before any dialog: nothing of the list is held afterwards (the
// listing worker may refill it, a run pumps events).
#pragma once

#include <vector>

#include "app/core/LExplorerRuns.h"
#include "app/core/MainWindowLayout.h"

class LExplorerListModel;
struct LExplorerItem;

enum class LCommandTarget { None, ActiveDocument, ExplorerSelection };
// The page shown decides: the Editor page's commands act on its active document, the File
// Explorer's on its selection, the other pages' on neither.
LCommandTarget CommandTargetOf(LMainTabPage page);

enum class LSelectionRows {
    Selected,
    AllWhenNone // every row when none is selected (the checks of the whole list)
};

struct LExplorerSelection {
    std::vector<LExplorerRunItem> items; // in row order, the parent entry included
    bool flat = false;                   // the list shows paths below its folder (reports name them)

    bool empty() const { return items.empty(); }
    // The files among the items (folders, drives and the parent entry left out).
    std::vector<LExplorerRunItem> Files() const;
    // The items but the parent entry.
    std::vector<LExplorerRunItem> WithoutParentEntry() const;
};

// The rows a command acts on, copied from the list's model: selected, the list's selected rows
// (read from the window); rows that show no record ("List is populated...") are left out. A
// drive counts as a folder; a file's XML information read so far comes with it.
LExplorerSelection CopyExplorerSelection(const LExplorerListModel& model,
                                         const std::vector<LExplorerItem>& selected, LSelectionRows rows);
