#include "app/core/DocumentCommands.h"

#include <algorithm>
#include <array>

#include "app/core/AppCommands.h"
#include "app/core/BatchLaunch.h"
#include "app/core/ConversionCommands.h"
#include "app/core/DirectoryStructure.h"
#include "app/core/EngineCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/ExplorerFileCommands.h"
#include "app/core/SchemaTools.h"
#include "app/core/SignCommands.h"
#include "editor/core/XMLCommands.h"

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
// A new schema names the current draft.
constexpr std::u16string_view kJSONSchemaTemplate =
    u"{\n\t\"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n\t\n}";

constexpr LNewDocumentTemplate kTemplates[] = {
    {cmd::kFileNew, u"untitled.xml", u"", LContentFormat::XML, false, false},
    {cmd::kFileNewXML, u"untitled.xml", u"", LContentFormat::XML, false, false},
    {cmd::kFileNewSchematron, u"untitled.sch", kSchematronTemplate, LContentFormat::XML, false, false},
    {cmd::kFileNewJSON, u"untitled.json", kJSONTemplate, LContentFormat::JSON, false, true},
    {cmd::kFileNewJSONSchema, u"untitled.json", kJSONSchemaTemplate, LContentFormat::JSON, true, true},
    {cmd::kFileNewJSONLD, u"untitled.jsonld", kJSONTemplate, LContentFormat::JSON, false, true},
};

// Enabled with an active document on the Editor page (in the large-file view only those of
// kLargeFileCheckCommands and kLargeFileDocumentCommands).
constexpr int kEditorWithDocument[] = {
    cmd::kTransformXSL,       cmd::kOpenCurrentPath,     cmd::kConvertXMLToJSON,
    cmd::kConvertJSONToXML,   cmd::kConvertJSONToCSV,    cmd::kSignXML,
    cmd::kValidate,           cmd::kValidateWithSchema,  cmd::kSchematron,
    cmd::kCheckXMLWellFormed, cmd::kCheckJSONWellFormed, cmd::kApplyStylesheetToJSON,
    cmd::kOpenAssignedSchema, cmd::kReloadEntryHelpers};
constexpr int kLargeFileCheckCommands[] = {cmd::kValidate, cmd::kValidateWithSchema, cmd::kCheckXMLWellFormed,
                                           cmd::kCheckJSONWellFormed};
constexpr int kLargeFileDocumentCommands[] = {cmd::kOpenCurrentPath, cmd::kOpenAssignedSchema,
                                              cmd::kReloadEntryHelpers};
// The JSON menu's commands of the handler: a document its extension's record makes XML gives them
// nothing to act on.
constexpr int kJSONMenuCommands[] = {
    cmd::kCheckJSONWellFormed, cmd::kValidateJSONSchema, cmd::kPrettyPrintJSON,  cmd::kRemoveJSONWhitespace,
    cmd::kDisplayJSONPointer,  cmd::kConvertJSONToXML,   cmd::kConvertJSONToCSV, cmd::kApplyStylesheetToJSON};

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
        if (id == cmd::kDisplayJSONPointer)
            update.checked = s.jsonPointerInStatus;
        return update;
    }
    if (doc && s.viewKind == LViewKind::LargeFile) {
        if (In(kLargeFileCheckCommands, id))
            return Enabled(!s.largeFileEditMode);
        return Enabled(In(kLargeFileDocumentCommands, id));
    }
    if (id == cmd::kConvertCSV)
        return Enabled(true);
    if (In(kEditorWithDocument, id))
        return Enabled(doc);
    switch (id) {
    case cmd::kVerifySignature:
        return Enabled(doc && s.viewKind != LViewKind::Grid);
    case cmd::kValidateJSONSchema:
        return Enabled(doc && (s.hasJSONSchemaPath || s.isJSONSchema || s.extensionIsJSONLD));
    case cmd::kPrettyPrintJSON:
        return Enabled(doc && s.viewKind != LViewKind::Grid && s.viewKind != LViewKind::JSONSchema);
    case cmd::kRemoveJSONWhitespace:
        // In the grid it trims the selected boxes' values, JSON ones only: an XML grid's text
        // and attribute values are character data (whatever its extension says).
        if (doc && s.viewKind == LViewKind::Grid)
            return Enabled(s.gridHoldsJSON && s.gridHasSelection);
        return Enabled(doc && s.viewKind != LViewKind::JSONSchema);
    case cmd::kDisplayJSONPointer: {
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
    if (id == cmd::kValidateJSONSchema || id == cmd::kPrettyPrintJSON)
        return Enabled(false);
    if (id == cmd::kDisplayJSONPointer) {
        LDocumentCommandUpdate update = Enabled(false);
        update.checked = s.jsonPointerInStatus;
        return update;
    }
    const int n = s.selectedCount;
    const bool any = n > 0;
    const bool noFolders = !s.selectionHasFolder && !s.selectionHasDrive;
    const bool oneFile = n == 1 && s.selectionHasFile;
    const bool oneFolder = n == 1 && s.selectionHasFolder;
    switch (id) {
    case cmd::kConvertXMLToJSON:
    case cmd::kConvertJSONToXML:
    case cmd::kConvertCSV:
    case cmd::kConvertJSONToCSV:
        return Enabled(true);
    case cmd::kSignXML:
    case cmd::kVerifySignature:
        return Enabled(any && noFolders);
    case cmd::kExplorerCopy: // a folder is copied with what it holds
        return Enabled(any && !s.selectionHasDrive);
    case cmd::kOpenInLargeFileViewer:
    case cmd::kRemoveJSONWhitespace:
        return Enabled(oneFile);
    case cmd::kOpenCurrentPath:
    case cmd::kDirectoryStructureList:
    case cmd::kExplorerSelectAll:
    case cmd::kExplorerNewFolder:
        return Enabled(true);
    case cmd::kConfigureBatch:
    case cmd::kCopyPathToClipboard:
        return Enabled(n == 1);
    case cmd::kTransformXSL:
    case cmd::kValidateWithSchema:
    case cmd::kSchematron:
    case cmd::kCheckJSONWellFormed:
        return Enabled(any && s.selectionHasFile);
    case cmd::kValidate:
    case cmd::kCheckXMLWellFormed:
        return Enabled(!any || s.selectionHasFile || oneFolder);
    case cmd::kDirectoryStructureFolder:
        return Enabled(!s.directoryListingRunning && oneFolder);
    case cmd::kFindInvalid:
        return Enabled(oneFolder);
    case cmd::kDirectoryStructureSelection:
    case cmd::kExplorerInvertSelection:
    case cmd::kExplorerDelete:
    case cmd::kExplorerProperties:
    case cmd::kGenerateSchemaDoc:
        return Enabled(any);
    case cmd::kGetSchematronStylesheet:
    case cmd::kGetSchematronPreprocessed:
        return Enabled(n == 1 && noFolders);
    default:
        return Enabled(false);
    }
}

} // namespace

std::span<const LNewDocumentTemplate> GetNewDocumentTemplates() {
    return kTemplates;
}

int TemplateCaretLine(const LNewDocumentTemplate& entry) {
    return static_cast<int>(std::count(entry.text.begin(), entry.text.end(), u'\n'));
}

const LNewDocumentTemplate* FindNewDocumentTemplate(int commandId) {
    for (const LNewDocumentTemplate& entry : kTemplates)
        if (entry.commandId == commandId)
            return &entry;
    return nullptr;
}

std::optional<LDocumentCommandUpdate> UpdateByRule(LEnabling rule, const LDocumentCommandState& s) {
    const bool editorDocument = s.page == LMainTabPage::Editor && s.hasActiveDocument;
    switch (rule) {
    case LEnabling::Always:
        return Enabled(true);
    case LEnabling::EditorDocument:
        return Enabled(editorDocument);
    case LEnabling::XMLDocument:
        return Enabled(editorDocument && s.contentFormat == LContentFormat::XML && !s.largeFileEditMode);
    case LEnabling::JSONGrid:
        return Enabled(editorDocument && s.viewKind == LViewKind::Grid && s.gridHoldsJSON);
    case LEnabling::ExplorerFiles:
        if (s.page == LMainTabPage::FileExplorer && s.explorerLockBusy) {
            LDocumentCommandUpdate update;
            update.change = false;
            return update;
        }
        return Enabled(s.page == LMainTabPage::FileExplorer && s.selectedCount > 0 && s.selectionHasFile);
    case LEnabling::OwnGlue:
    case LEnabling::Unstated:
        break;
    }
    return std::nullopt;
}

bool IsDocumentUpdateCommand(int id) {
    const LEnabling rule = EnablingOf(id);
    if (rule == LEnabling::OwnGlue)
        return EnablingGlueOf(id) == LEnablingGlue::DocumentCommands;
    return rule != LEnabling::Unstated;
}

bool IsPageCommand(int id) {
    return In(kPageCommands, id);
}

LDocumentCommandUpdate OnUpdateDocumentCommand(const LDocumentCommandState& s, int id) {
    if (std::optional<LDocumentCommandUpdate> update = UpdateByRule(EnablingOf(id), s))
        return *update;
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
        return Enabled(id == cmd::kValidate || id == cmd::kCheckXMLWellFormed ||
                       id == cmd::kCheckJSONWellFormed);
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
        return UpdateByRule(EnablingOf(id), s)->enabled;
    case cmd::kFileReload:
        // The Editor page reloads its active document: without one there is nothing to read.
        return s.page != LMainTabPage::Reports && (s.page != LMainTabPage::Editor || s.hasActiveDocument);
    default:
        return false;
    }
}
