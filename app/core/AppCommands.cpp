#include "app/core/AppCommands.h"

#include "app/core/DocumentCommands.h"

namespace {

using M = LMenu;
using T = LToolbar;
using K = LCommandKind;

// In menu order within each menu. Add the rows of a command where its menu shows it.
constexpr LCommandInfo kCommands[] = {
    {cmd::kFileNew, M::None, false, u"&New", u"Create a new XML document", u"New", u"", T::Main,
     u"document-new-symbolic", K::Normal},
    {cmd::kFileNewXML, M::File, false, u"&XML Document", u"Create a new XML document", u"New XML Document",
     u"Ctrl+N", T::None, u"", K::Normal, u"&New"},
    {cmd::kFileNewSchematron, M::File, false, u"&Schematron Schema", u"Create a new Schematron schema",
     u"New Schematron Schema", u"", T::None, u"", K::Normal, u"&New"},
    {cmd::kFileNewJSON, M::File, false, u"&JSON Document", u"Create a new JSON document",
     u"New JSON Document", u"", T::None, u"", K::Normal, u"&New"},
    {cmd::kFileNewJSONSchema, M::File, false, u"JSON S&chema", u"Create a new JSON schema",
     u"New JSON Schema", u"", T::None, u"", K::Normal, u"&New"},
    {cmd::kFileNewJSONLD, M::File, false, u"JSON-&LD", u"Create a new JSON-LD document", u"New JSON-LD", u"",
     T::None, u"", K::Normal, u"&New"},
    {cmd::kFileOpen, M::File, false, u"&Open...", u"Open a file in the editor", u"Open", u"Ctrl+O", T::Main,
     u"document-open-symbolic", K::Normal},
    {cmd::kFileClose, M::File, false, u"&Close", u"Close the active document", u"Close", u"Ctrl+W", T::None,
     u"", K::Normal},
    {cmd::kFileCloseAll, M::File, false, u"Close a&ll", u"Close all documents", u"Close all", u"", T::None,
     u"", K::Normal},
    {cmd::kFileSave, M::File, true, u"&Save", u"Save the active document", u"Save", u"Ctrl+S", T::Main,
     u"document-save-symbolic", K::Normal},
    {cmd::kFileSaveAs, M::File, false, u"Save &as...", u"Save the active document with a new name",
     u"Save as", u"Ctrl+Shift+S", T::None, u"", K::Normal},
    {cmd::kFileReload, M::File, false, u"&Reload", u"Reload the active document or the current folder",
     u"Reload", u"F5", T::None, u"", K::Normal},
    {cmd::kOpenCurrentPath, M::File, true, u"Open current path in file manager",
     u"Open the folder of the current document or selection in the file manager", u"Open current path", u"",
     T::None, u"", K::Normal},
    {cmd::kOpenAssignedSchema, M::File, false, u"Open assigned schema",
     u"Open the schema assigned to the active document", u"Open assigned schema", u"", T::None, u"",
     K::Normal},
    {cmd::kAppExit, M::File, false, u"E&xit", u"Quit the application; prompts to save documents", u"Exit",
     u"Ctrl+Q", T::None, u"", K::Normal},

    {cmd::kEditUndo, M::Edit, false, u"&Undo", u"Undo the last action", u"Undo", u"Ctrl+Z", T::Main,
     u"edit-undo-symbolic", K::Normal},
    {cmd::kEditRedo, M::Edit, false, u"&Redo", u"Redo the previously undone action", u"Redo", u"Ctrl+Y",
     T::Main, u"edit-redo-symbolic", K::Normal},
    {cmd::kEditCut, M::Edit, true, u"Cu&t", u"Cut the selection and put it on the Clipboard", u"Cut",
     u"Ctrl+X", T::Main, u"edit-cut-symbolic", K::Normal},
    {cmd::kEditCopy, M::Edit, false, u"&Copy", u"Copy the selection and put it on the Clipboard", u"Copy",
     u"Ctrl+C", T::Main, u"edit-copy-symbolic", K::Normal},
    {cmd::kEditPaste, M::Edit, false, u"&Paste", u"Insert Clipboard contents", u"Paste", u"Ctrl+V", T::Main,
     u"edit-paste-symbolic", K::Normal},
    {cmd::kEditClear, M::Edit, false, u"&Delete", u"Erase the selection", u"Delete", u"", T::None, u"",
     K::Normal},
    {cmd::kEditSelectAll, M::Edit, true, u"Select &All", u"Select the entire document", u"Select All",
     u"Ctrl+A", T::None, u"", K::Normal},

    {cmd::kViewMainToolbar, M::View, false, u"&Main Toolbar", u"Show or hide the main toolbar", u"", u"",
     T::None, u"", K::Check},
    {cmd::kViewCertificatesToolbar, M::View, false, u"&Certificates Toolbar",
     u"Show or hide the certificates toolbar", u"", u"", T::None, u"", K::Check},
    {cmd::kViewStatusBar, M::View, false, u"&Status Bar", u"Show or hide the status bar", u"", u"", T::None,
     u"", K::Check},
    {cmd::kViewResultsPane, M::View, true, u"&Results", u"Show or hide the Results pane", u"", u"", T::None,
     u"", K::Check},
    {cmd::kViewXPathPane, M::View, false, u"&XPath Evaluator", u"Show or hide the XPath Evaluator pane", u"",
     u"", T::None, u"", K::Check},
    {cmd::kViewFindReplacePane, M::View, false, u"&Find and Replace",
     u"Show or hide the Find and Replace pane", u"", u"", T::None, u"", K::Check},
    {cmd::kViewQuickAssocPane, M::View, false, u"&Quick Associations",
     u"Show or hide the Quick Associations pane", u"", u"", T::None, u"", K::Check},
    {cmd::kViewPreviewPane, M::View, false, u"&Preview", u"Show or hide the Preview pane", u"", u"", T::None,
     u"", K::Check},

    {cmd::kCheckXMLWellFormed, M::XML, false, u"Check if XML &well-formed",
     u"Check the active document or the selected files for XML well-formedness", u"Check if XML well-formed",
     u"F7", T::None, u"", K::Normal},
    {cmd::kValidate, M::XML, false, u"&Validate", u"Validate the active document or the selected files",
     u"Validate", u"F8", T::None, u"", K::Normal},
    {cmd::kCopyResultsAsXML, M::XML, true, u"&Copy results as XML",
     u"Copy the results shown in the Results pane to the Clipboard as XML", u"Copy results as XML", u"",
     T::None, u"", K::Normal},

    {cmd::kCheckJSONWellFormed, M::JSON, false, u"Check if JSON &well-formed",
     u"Check the active document or the selected files for JSON syntax", u"Check if JSON well-formed", u"F10",
     T::None, u"", K::Normal},
    {cmd::kValidateJSONSchema, M::JSON, false, u"Validate against JSON &Schema",
     u"Validate the active document against its JSON schema", u"Validate against JSON Schema", u"F11",
     T::None, u"", K::Normal},

    {cmd::kAppAbout, M::Help, false, u"&About XML Ostrelin...",
     u"Display program information, version number and copyright", u"About", u"", T::None, u"", K::Normal},

    {cmd::kCertificateSettings, M::None, false, u"Certificates setup...",
     u"Set up the certificates for signing", u"Certificates setup", u"", T::Certificates,
     u"emblem-system-symbolic", K::Normal},
};

// Menu 298. Its rows of commands still to be built come with them: 33034 "Move to right editor
// pane", 33035 "Move to left editor pane", 32802 "Save", 33031 "Open assigned schema", 33040
// "Reload entry-helpers from schema", 33019 "Copy XPath (simplified)", 33018 "Copy XPath",
// 33023 "Copy JSON Pointer", each group after a separator.
constexpr LMenuItem kEditorContext[] = {
    {cmd::kEditUndo, u"Undo"},
    {cmd::kEditRedo, u"Redo"},
    {0, u""},
    {cmd::kEditCut, u"Cut"},
    {cmd::kEditCopy, u"Copy"},
    {cmd::kEditPaste, u"Paste"},
    {0, u""},
    {cmd::kEditSelectAllText, u"Select all"},
};

struct IdBand {
    int first; // command numbers first..last
    int last;
    int shift; // subtracted for the window id
};
constexpr IdBand kIdBands[] = {{32767, 35999, 20000}, {57344, 65535, 40000}};

} // namespace

int CommandWindowId(int commandId) {
    for (const IdBand& band : kIdBands)
        if (commandId >= band.first && commandId <= band.last)
            return commandId - band.shift;
    return commandId;
}

int CommandIdFromWindowId(int windowId) {
    for (const IdBand& band : kIdBands)
        if (windowId >= band.first - band.shift && windowId <= band.last - band.shift)
            return windowId + band.shift;
    return windowId;
}

std::span<const LCommandInfo> GetCommandTable() {
    return kCommands;
}

const LCommandInfo* FindCommand(int id) {
    for (const LCommandInfo& info : kCommands)
        if (info.id == id)
            return &info;
    return nullptr;
}

std::span<const LMenuItem> GetContextMenu(int menuId) {
    if (menuId == kEditorContextMenu)
        return kEditorContext;
    return {};
}
