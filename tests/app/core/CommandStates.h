// Main-window states as the enabling rules read them, for the rules' tests: a page, the Editor
// page's document (with its view, as the window fills it), the File Explorer's selection.
#pragma once

#include "app/core/DocumentCommands.h"

namespace qv::test {

inline LDocumentCommandState On(LMainTabPage page) {
    LDocumentCommandState s;
    s.page = page;
    return s;
}

inline LDocumentCommandState Editor(LViewKind view, LContentFormat format = LContentFormat::JSON,
                                    bool fromRecord = true) {
    LDocumentCommandState s = On(LMainTabPage::Editor);
    s.hasActiveDocument = true;
    s.hasView = true;
    s.viewKind = view;
    s.contentFormat = format;
    s.formatFromRecord = fromRecord;
    return s;
}

inline LDocumentCommandState Explorer(int count, bool file, bool folder, bool drive = false) {
    LDocumentCommandState s = On(LMainTabPage::FileExplorer);
    s.selectedCount = count;
    s.selectionHasFile = file;
    s.selectionHasFolder = folder;
    s.selectionHasDrive = drive;
    return s;
}

template <typename F> LDocumentCommandState With(LDocumentCommandState s, F change) {
    change(s);
    return s;
}

} // namespace qv::test
