#include "editor/core/XMLCommands.h"

#include <algorithm>

bool IsXMLCommandEnabled(int id, const LXMLCommandState& state) {
    if (id == cmd::kCreateXMLFromSchema)
        return true;
    if (!state.editorPage || !state.hasDocument || state.format != LContentFormat::XML)
        return false;
    switch (id) {
    case cmd::kPrettyPrintXML:
        return !(state.view == LViewKind::LargeFile && state.largeFileEditMode);
    case cmd::kCopyXPath:
        return state.view == LViewKind::Text;
    case cmd::kCopySimplifiedXPath:
        return state.view == LViewKind::Text || state.view == LViewKind::Grid;
    default:
        return false;
    }
}

void AddToSchemaHistory(const std::u16string& path, std::vector<std::u16string>& history) {
    if (path.empty() || std::find(history.begin(), history.end(), path) != history.end())
        return;
    history.insert(history.begin(), path);
}
