#include "app/core/DocumentCommands.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::u16string_view kSchematronTemplate =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    u"<iso:schema xmlns:iso=\"http://purl.oclc.org/dsdl/schematron\">\n"
    u"\t<iso:pattern id=\"\">\n"
    u"\t\t<iso:rule context=\"\">\n"
    u"\t\t</iso:rule>\n"
    u"\t</iso:pattern>\n"
    u"</iso:schema>";
constexpr std::u16string_view kJSONTemplate = u"{\n\t\n}";

constexpr LNewDocumentTemplate kTemplates[] = {
    {cmd::kFileNew, u"untitled.xml", u"", LContentFormat::XML, false, false},
    {cmd::kFileNewXML, u"untitled.xml", u"", LContentFormat::XML, false, false},
    {cmd::kFileNewSchematron, u"untitled.sch", kSchematronTemplate, LContentFormat::XML, false, false},
    {cmd::kFileNewJSON, u"untitled.json", kJSONTemplate, LContentFormat::JSON, false, true},
    {cmd::kFileNewJSONSchema, u"untitled.json", kJSONTemplate, LContentFormat::JSON, true, true},
    {cmd::kFileNewJSONLD, u"untitled.jsonld", kJSONTemplate, LContentFormat::JSON, false, true},
};

// Commands the shared update handler decides.
constexpr int kAlwaysEnabled[] = {242, 33002, 33003, 33014, 33015, 33016, 33025, 33044, 33103, 33104};
constexpr int kEditorWithDocument[] = {32801, 239,   241,   243,   291,   234,   32804,
                                       32805, 32809, 32913, 32920, 33022, 33031, 33040};
constexpr int kLargeFileCheckCommands[] = {32804, 32805, 32913, 32920};
constexpr int kLargeFileDocumentCommands[] = {239, 33031, 33040};
constexpr int kExplorerConversions[] = {241, 243, 288, 291};
constexpr int kOtherHandled[] = {288,   235,   33017, 33020, 33021, 33024, 238,   32811, 32815,
                                 32819, 240,   32814, 32800, 32806, 33010, 32810, 32926, 32812,
                                 32816, 32817, 32820, 32912, 32818, 33011, 33012, 33042};
// The JSON menu's commands of the handler: a document its extension's record makes XML gives them
// nothing to act on.
constexpr int kJSONMenuCommands[] = {32920, 33017, 33020, 33021, 33024, 243, 291, 33022};

// What a page answers through its LPageCommands.
constexpr int kPageCommands[] = {
    cmd::kValidate,           cmd::kCheckXMLWellFormed, cmd::kCheckJSONWellFormed,
    cmd::kValidateJSONSchema, cmd::kFileReload,         cmd::kOpenCurrentPath};

template <std::size_t N> bool In(const int (&list)[N], int id) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

LDocumentCommandUpdate Enabled(bool enabled) {
    LDocumentCommandUpdate update;
    update.enabled = enabled;
    return update;
}

LDocumentCommandUpdate EditorPage(const LDocumentCommandState& s, int id) {
    const bool doc = s.hasActiveDocument;
    if (doc && s.contentFormat == LContentFormat::XML && s.formatFromRecord && In(kJSONMenuCommands, id)) {
        LDocumentCommandUpdate update = Enabled(false);
        if (id == 33024)
            update.checked = s.jsonPointerInStatus;
        return update;
    }
    if (doc && s.viewKind == LViewKind::LargeFile) {
        if (In(kLargeFileCheckCommands, id))
            return Enabled(!s.largeFileEditMode);
        return Enabled(In(kLargeFileDocumentCommands, id));
    }
    if (id == 288)
        return Enabled(true);
    if (In(kEditorWithDocument, id))
        return Enabled(doc);
    switch (id) {
    case 235:
        return Enabled(doc && s.viewKind != LViewKind::Grid);
    case 33017:
        return Enabled(doc && (s.hasJSONSchemaPath || s.isJSONSchema || s.extensionIsJSONLD));
    case 33020:
        return Enabled(doc && s.viewKind != LViewKind::Grid && s.viewKind != LViewKind::JSONSchema);
    case 33021:
        // In the grid it trims the selected boxes' values.
        if (doc && s.viewKind == LViewKind::Grid)
            return Enabled(s.gridHasSelection);
        return Enabled(doc && s.viewKind != LViewKind::JSONSchema);
    case 33024: {
        LDocumentCommandUpdate update = Enabled(doc);
        update.checked = (doc && s.viewKind == LViewKind::Grid) || s.jsonPointerInStatus;
        return update;
    }
    default:
        return Enabled(false);
    }
}

LDocumentCommandUpdate ExplorerPage(const LDocumentCommandState& s, int id) {
    if (s.explorerLockBusy) {
        LDocumentCommandUpdate update;
        update.change = false;
        return update;
    }
    if (id == 33017 || id == 33020)
        return Enabled(false);
    if (id == 33024) {
        LDocumentCommandUpdate update = Enabled(false);
        update.checked = s.jsonPointerInStatus;
        return update;
    }
    if (In(kExplorerConversions, id))
        return Enabled(true);
    const int n = s.selectedCount;
    const bool any = n > 0;
    const bool noFolders = !s.selectionHasFolder && !s.selectionHasDrive;
    const bool oneFile = n == 1 && s.selectionHasFile;
    const bool oneFolder = n == 1 && s.selectionHasFolder;
    switch (id) {
    case 234:
    case 235:
        return Enabled(any && noFolders);
    case 32818: // a folder is copied with what it holds
        return Enabled(any && !s.selectionHasDrive);
    case 238:
    case 33021:
        return Enabled(oneFile);
    case 239:
    case 32811:
    case 32815:
    case 32819:
        return Enabled(true);
    case 240:
    case 32814:
        return Enabled(n == 1);
    case 32800:
    case 32801:
    case 32805:
    case 32806:
    case 32809:
    case 32920:
    case 33010:
        return Enabled(any && s.selectionHasFile);
    case 32804:
    case 32913:
        return Enabled(!any || s.selectionHasFile || oneFolder);
    case 32810:
        return Enabled(!s.directoryListingRunning && oneFolder);
    case 32926:
        return Enabled(oneFolder);
    case 32812:
    case 32816:
    case 32817:
    case 32820:
    case 32912:
        return Enabled(any);
    case 33011:
    case 33012:
        return Enabled(n == 1 && noFolders);
    default:
        return Enabled(false);
    }
}

} // namespace

std::span<const LNewDocumentTemplate> GetNewDocumentTemplates() {
    return kTemplates;
}

const LNewDocumentTemplate* FindNewDocumentTemplate(int commandId) {
    for (const LNewDocumentTemplate& entry : kTemplates)
        if (entry.commandId == commandId)
            return &entry;
    return nullptr;
}

bool IsDocumentUpdateCommand(int id) {
    return In(kAlwaysEnabled, id) || In(kEditorWithDocument, id) || In(kExplorerConversions, id) ||
           In(kOtherHandled, id);
}

bool IsPageCommand(int id) {
    return In(kPageCommands, id);
}

LDocumentCommandUpdate OnUpdateDocumentCommand(const LDocumentCommandState& s, int id) {
    if (In(kAlwaysEnabled, id))
        return Enabled(true);
    if (!s.pageHasOwnCommands && IsPageCommand(id))
        return Enabled(false);
    if (id == cmd::kCopyResultsAsXML)
        return Enabled(s.resultsShown);
    switch (s.page) {
    case LMainTabPage::Editor:
        return EditorPage(s, id);
    case LMainTabPage::LargeFileViewer:
        if (id == cmd::kOpenCurrentPath)
            return Enabled(s.largeFileViewerHasFile);
        return Enabled(id == 32804 || id == 32913 || id == 32920);
    case LMainTabPage::Reports:
        return Enabled(false);
    case LMainTabPage::FileExplorer:
        return ExplorerPage(s, id);
    }
    return Enabled(false);
}

bool IsFileCommandEnabled(const LDocumentCommandState& s, int id) {
    const bool editorDocument = s.page == LMainTabPage::Editor && s.hasActiveDocument;
    if (!s.pageHasOwnCommands && IsPageCommand(id))
        return false;
    switch (id) {
    case cmd::kFileSave:
    case cmd::kFileSaveAs:
        return editorDocument && s.viewKind != LViewKind::LargeFile;
    case cmd::kFileClose:
    case cmd::kFileCloseAll:
        return editorDocument;
    case cmd::kFileReload:
        // The Editor page reloads its active document: without one there is nothing to read.
        return s.page != LMainTabPage::Reports && (s.page != LMainTabPage::Editor || s.hasActiveDocument);
    default:
        return false;
    }
}
