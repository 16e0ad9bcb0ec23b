// The capabilities a view offers, named in one line ("editing positions ..."), so that a test
// states what each view kind must offer in one comparison.
#pragma once

#include <string>

#include "editor/ui/LQuorvinView.h"

inline std::string CapabilitiesOf(LQuorvinView* view) {
    if (!view)
        return "no view";
    std::string names;
    const auto add = [&names](bool has, const char* name) {
        if (!has)
            return;
        if (!names.empty())
            names += ' ';
        names += name;
    };
    add(view->Capability<LViewEditing>(), "editing");
    add(view->Capability<LViewTextPositions>(), "positions");
    add(view->Capability<LViewTextEditing>(), "text");
    add(view->Capability<LViewFolding>(), "folding");
    add(view->Capability<LViewStructure>(), "structure");
    add(view->Capability<LViewChecks>(), "checks");
    add(view->Capability<LViewValidation>(), "validation");
    add(view->Capability<LViewLargeFile>(), "largefile");
    add(view->Capability<LViewCommands>(), "commands");
    add(view->Capability<LViewGridEditing>(), "grid");
    return names;
}
