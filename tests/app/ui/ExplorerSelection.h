// Window tests: the File Explorer list's selection set to exactly the rows of the given names.
#pragma once

#include <initializer_list>

#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "tests/support/gui/GuiTest.h"

inline void SelectExactly(LQuorvinFileExplorerList& list, std::initializer_list<const char*> names) {
    for (long row = 0; row < list.GetItemCount(); ++row) {
        bool wanted = false;
        for (const char* name : names)
            wanted = wanted || list.GetItemText(row).utf8_string() == name;
        list.SetItemState(row, wanted ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
    qv::test::gui::Pump(std::chrono::milliseconds(50));
}
