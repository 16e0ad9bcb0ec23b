/*
 * Classifies the view commands and computes their menu state from a LViewCommandState snapshot,
 * touching no window. IsViewCommand names the nine commands OnUpdateViewCommand decides. For any
 * other id, OnUpdateViewCommand returns change false, so the caller leaves the item alone.
 * ViewKindOfCommand maps the three switch commands to view kinds and is reused for their check
 * marks. ViewSwitchFailureMessage has warnings only for the grid and JSON Schema switches.
 */
#include "app/core/EditorViewCommands.h"

bool IsViewCommand(int commandId) {
    switch (commandId) {
    case cmd::kToggleSplit:
    case cmd::kSwitchToTextView:
    case cmd::kSwitchToGridView:
    case cmd::kSwitchToJSONSchemaView:
    case cmd::kToggleWordWrap:
    case cmd::kToggleLineNumbers:
    case cmd::kToggleIndentationGuides:
    case cmd::kToggleWhitespace:
    case cmd::kToggleLineEndings:
        return true;
    default:
        return false;
    }
}

LViewKind ViewKindOfCommand(int commandId) {
    switch (commandId) {
    case cmd::kSwitchToTextView:
        return LViewKind::Text;
    case cmd::kSwitchToGridView:
        return LViewKind::Grid;
    case cmd::kSwitchToJSONSchemaView:
        return LViewKind::JSONSchema;
    default:
        return LViewKind::None;
    }
}

std::u16string_view ViewSwitchFailureMessage(int commandId) {
    switch (commandId) {
    case cmd::kSwitchToGridView:
        return u"Unable to switch to GridView. Please check for well-formed errors!";
    case cmd::kSwitchToJSONSchemaView:
        return u"Unable to switch to JSON Schema view. Please check for well-formed errors!";
    default:
        return {};
    }
}

LDocumentCommandUpdate OnUpdateViewCommand(const LViewCommandState& state, int commandId) {
    LDocumentCommandUpdate update;
    const bool editor = state.page == LMainTabPage::Editor;
    // The switch commands need both the Editor page and a document, while split and the display
    // toggles read hasActiveDocument alone.
    const bool document = editor && state.hasActiveDocument;
    const auto toggle = [&](bool on) {
        // The options belong to the text view: elsewhere neither enabled nor checked.
        update.enabled = state.hasActiveDocument && state.viewKind == LViewKind::Text;
        update.checked = state.hasActiveDocument && on;
    };
    switch (commandId) {
    case cmd::kToggleSplit:
        // Without a document a split would only show two empty panes; a split editor can always
        // be joined again.
        update.enabled = state.hasActiveDocument || state.split;
        update.checked = state.split;
        break;
    case cmd::kSwitchToTextView:
    case cmd::kSwitchToGridView:
    case cmd::kSwitchToJSONSchemaView:
        // A document in the large-file view cannot switch: all three switches are disabled, and
        // none is checked, since LargeFile matches no switch. For example, an XML document in the
        // text view has the JSON Schema switch disabled. A document already in the JSON Schema
        // view keeps that switch enabled whatever its format.
        update.enabled = document && state.viewKind != LViewKind::LargeFile;
        // The JSON Schema view shows JSON only: an XML or YAML document would only be refused.
        if (commandId == cmd::kSwitchToJSONSchemaView)
            update.enabled = update.enabled && (state.contentFormat == LContentFormat::JSON ||
                                                state.contentFormat == LContentFormat::Other ||
                                                state.viewKind == LViewKind::JSONSchema);
        update.checked = document && state.viewKind == ViewKindOfCommand(commandId);
        break;
    case cmd::kToggleWordWrap:
        toggle(state.wordWrap);
        break;
    case cmd::kToggleLineNumbers:
        toggle(state.lineNumbers);
        break;
    case cmd::kToggleIndentationGuides:
        toggle(state.indentationGuides);
        break;
    case cmd::kToggleWhitespace:
        toggle(state.whitespace);
        break;
    case cmd::kToggleLineEndings:
        toggle(state.lineEndings);
        break;
    default:
        update.change = false;
        break;
    }
    return update;
}
