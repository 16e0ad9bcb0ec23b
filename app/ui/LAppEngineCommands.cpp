/*
 * Handles six engine commands bound on the main frame: XSL transform, validation with a chosen
 * schema, W3C schema validation, Schematron and the two Schematron output commands. OnCommand
 * dispatches by id. Most commands then ask the explorer page for the command target. They act
 * either on the active editor document, publishing results on it, or on a copy of the explorer
 * selection run inside an LExplorerRunScope, after which the report pages are told results
 * changed. The XSL engine is fetched through a function from the glue context on each use, and
 * OpenTextLookup lets the engine runs ask the opener's GetOpenText for a path's text.
 */
#include "app/ui/LAppEngineCommands.h"

#include <ctime>

#include <wx/defs.h>

#include "app/core/DocumentServices.h"
#include "app/core/HelpAndExamples.h"
#include "app/core/LExplorerRunScope.h"
#include "app/core/LQuorvinDB.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/DesktopOpen.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/LAppReports.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LTransformWithXSLDlg.h"
#include "editor/ui/QuorvinSchemaDialogs.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/util/PathUtils.h"
#include "explorer/core/ExternalTools.h"
#include "platform/Folders.h"
#include "platform/UiHooks.h"

namespace {

// Attach binds exactly these ids, and OnCommand's switch has a case for each.
constexpr int kIds[] = {cmd::kTransformXSL, cmd::kValidateWithSchema,      cmd::kValidateW3CSchema,
                        cmd::kSchematron,   cmd::kGetSchematronStylesheet, cmd::kGetSchematronPreprocessed};

// Seconds since the epoch from std::time, used to stamp stylesheet use, Schematron runs and
// failure results.
std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

LAppEngineCommands::LAppEngineCommands(const LAppGlueContext& context, LEditorDocuments& documents,
                                       LDocumentOpenerServices& opener, LExplorerRunHost& explorerPage,
                                       LAppFileExplorer& explorer, LPageChecks& checks, LAppReports& reports)
    : m_settings(context.settings), m_database(context.database), m_catalog(context.catalog),
      m_engine(context.xslEngine), m_documents(documents), m_opening(opener), m_stylesheets(opener),
      m_explorerPage(explorerPage), m_explorer(explorer), m_checks(checks), m_reports(reports) {}

LAppEngineCommands::~LAppEngineCommands() = default;

void LAppEngineCommands::Attach(CMainFrame* frame) {
    m_frame = frame;
    // A null frame only clears m_frame, which makes the dialog commands return early.
    if (!frame)
        return;
    for (int id : kIds)
        frame->BindCommand(id, &LAppEngineCommands::OnCommand, this);
}

LXSLEngine* LAppEngineCommands::Engine() const {
    // Null when the context had no engine function or the function returns no engine.
    return m_engine ? m_engine().get() : nullptr;
}

LOpenTextLookup LAppEngineCommands::OpenTextLookup() const {
    // The returned function captures this, so it must not outlive this object.
    return [this](const std::u16string& path, std::u16string& text) {
        return m_stylesheets.GetOpenText(path, text);
    };
}

void LAppEngineCommands::OnCommand(wxCommandEvent& event) {
    // The main window ran it only as its row allows (a run going on included).
    const int id = FromWxId(event.GetId());
    switch (id) {
    case cmd::kTransformXSL:
        TransformXSL();
        break;
    case cmd::kValidateWithSchema:
        ValidateWithSchema();
        break;
    case cmd::kValidateW3CSchema:
        m_checks.RunCheck(LCheckKind::Validate);
        break;
    case cmd::kSchematron:
        Schematron();
        break;
    case cmd::kGetSchematronStylesheet:
        SchematronOutput(false);
        break;
    case cmd::kGetSchematronPreprocessed:
        SchematronOutput(true);
        break;
    default:
        break;
    }
}

void LAppEngineCommands::TransformXSL() {
    switch (m_explorerPage.GetCommandTarget()) {
    case LCommandTarget::ActiveDocument:
        TransformActiveDocument();
        break;
    case LCommandTarget::ExplorerSelection:
        TransformSelection();
        break;
    case LCommandTarget::None:
        break;
    }
}

void LAppEngineCommands::TransformActiveDocument() {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!document)
        return;
    LEditorDocumentInput input;
    input.path = document->GetPath();
    document->GetText(input.text);
    input.association = document->GetAssociations().m_stylesheetPath;
    // The transform gets the document's current text and its associated stylesheet path.
    LEditorTransformOutcome outcome = RunEditorTransform(Engine(), input, OpenTextLookup());
    using Step = LEditorTransformOutcome::Step;
    // On success old results are cleared and the output opens as a new document. On Failed with
    // results, those are placed with resultsInStylesheet deciding where they go. Any other step
    // does nothing.
    if (outcome.step == Step::Transformed) {
        document->ClearResults();
        std::size_t first = outcome.outputText.find_first_not_of(u" \t\r\n\xFEFF");
        // XML when the first character after spaces, tabs, line ends and U+FEFF is '<': "
        // \n<root/>" gives XML, while "" or "a,b" gives Other.
        const bool xml = first != std::u16string::npos && outcome.outputText[first] == u'<';
        // Opened with no view kind, recording the source document's path.
        m_opening.OpenOutputDocument(outcome.outputName, outcome.outputText,
                                     xml ? LContentFormat::XML : LContentFormat::Other, LViewKind::None,
                                     {.path = document->GetPath()});
    } else if (outcome.step == Step::Failed && outcome.results) {
        m_stylesheets.PlaceTransformResults(*document, outcome.results.get(), outcome.resultsInStylesheet,
                                            outcome.stylesheetPath, {.goToFirst = true});
    }
}

void LAppEngineCommands::TransformSelection() {
    if (!m_frame)
        return;
    LTransformWithXSLDlg dialog(m_frame);
    dialog.m_fields.history = m_settings.m_XSLTransformHistory;
    dialog.m_fields.destinationFolder = m_explorer.GetFolder();
    dialog.m_fields.stylesheet = m_lastStylesheet;
    // The hook may change the pre-filled fields before the dialog shows.
    if (m_transformHook)
        m_transformHook(dialog);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const LTransformDialogFields& fields = dialog.m_fields;
    m_settings.m_XSLTransformHistory = fields.history;
    // History is trimmed and settings saved before the run, so the choice persists even if the run
    // scope then fails to start.
    TrimHistory(m_settings.m_XSLTransformHistory);
    m_settings.Save();
    m_lastStylesheet = fields.stylesheet;
    if (m_database)
        RecordStylesheetUse(*m_database, fields.stylesheet, Now());

    LTransformOptions options;
    options.stylesheet = fields.stylesheet;
    // The dialog's choices are indexes: outputMode 0 asks for output, folderMode 1 creates
    // folders, naming 1 takes the input's name.
    options.askForOutput = fields.outputMode == 0;
    options.outputFolder = fields.destinationFolder;
    options.outputName = fields.sameFileName;
    options.createFolders = fields.folderMode == 1;
    options.takeInputName = fields.naming == 1;
    options.outputExtension = fields.extension;
    options.openInStandardApplication = fields.openInStandardApplication;
    options.openInEditor = fields.openInEditor;
    // The selection as it is now: nothing stays locked while the run pumps events.
    const LExplorerSelection selection = m_explorerPage.CopySelection(LSelectionRows::Selected);
    LExplorerRunScope run(m_explorerPage);
    // When the run scope does not start, nothing runs.
    if (!run)
        return;
    qv::WaitCursor wait;
    RunExplorerTransform(selection.items, options, Engine(), run.Pump(), run.Status(), *this);
}

void LAppEngineCommands::RunXSLTool(const CTool& tool, const std::vector<std::u16string>& selectedPaths) {
    // This object is passed as the host for the tool's output.
    if (LExplorerRunScope run(m_explorerPage); run)
        ::RunXSLTool(tool, selectedPaths, Engine(), run.Pump(), *this);
}

void LAppEngineCommands::ValidateWithSchema() {
    if (!m_frame)
        return;
    QuorvinValidateSelectSchemaDlg dialog(m_frame);
    dialog.m_history = m_settings.m_ValidateWithSchemaHistory;
    if (m_schemaHook)
        m_schemaHook(dialog);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_settings.m_ValidateWithSchemaHistory = dialog.m_history;
    // Settings are saved only after PrepareSpecificSchema has been given the dialog's history.
    const LSpecificSchema schema =
        PrepareSpecificSchema(dialog.GetSchemaPath(), m_settings.m_ValidateWithSchemaHistory);
    m_settings.Save();
    switch (m_explorerPage.GetCommandTarget()) {
    case LCommandTarget::ExplorerSelection: {
        const LExplorerSelection selection = m_explorerPage.CopySelection(LSelectionRows::Selected);
        if (LExplorerRunScope run(m_explorerPage); run)
            RunExplorerSpecificSchema(selection.items, schema.url, schema.relaxNG, run.Settings(), run.Pump(),
                                      run.Status(), run.Report());
        // Called even when the run scope did not start.
        m_reports.PageResultsChanged(LResultsForward::WhenAny);
        return;
    }
    case LCommandTarget::ActiveDocument: {
        LQuorvinDocument* document = m_documents.GetActiveDocument();
        if (!document)
            return;
        qv::WaitCursor wait;
        // The old results go before the check starts, so they do not stand for the new one.
        m_reports.EmptyResultsPane();
        const LResultsPublish how{.forward = LResultsForward::Always, .goToFirst = true};
        // RelaxNG is checked here on the text, using the path or, for an unsaved document, its
        // display name. Otherwise the document's own validation runs with the chosen schema URL.
        if (schema.relaxNG) {
            std::u16string text;
            document->GetText(text);
            const std::u16string checkPath =
                document->GetPath().empty() ? document->GetDisplayName() : document->GetPath();
            document->PublishResults(ValidateTextWithRelaxNG(checkPath, text, schema.url), how);
        } else {
            document->RunCheck(LCheckKind::Validate, m_catalog, schema.url, how);
        }
        return;
    }
    case LCommandTarget::None:
        return;
    }
}

void LAppEngineCommands::Schematron() {
    LXSLEngine* engine = Engine();
    if (!engine) {
        // Our own help page: the setting for the online one is empty unless the user set it.
        if (qv::GetUiHooks().AskYesNo(kNoSchematronEngineMessage, u"", false))
            OpenInStandardApplication(SchematronSetupHelpPath(qv::ProgramFolder()));
        return;
    }
    const LCommandTarget target = m_explorerPage.GetCommandTarget();
    if (target == LCommandTarget::ActiveDocument) {
        LQuorvinDocument* document = m_documents.GetActiveDocument();
        if (!document)
            return;
        LEditorDocumentInput input;
        input.path = document->GetPath();
        document->GetText(input.text);
        input.association = document->GetAssociations().m_schematronPath;
        LEditorSchematronOutcome outcome =
            RunEditorSchematron(*engine, m_settings.m_SchematronSettings, input, OpenTextLookup(), Now());
        // When the outcome has ended, nothing is published and the old results stay.
        if (outcome.ended)
            return;
        document->PublishResults(std::move(outcome.results),
                                 {.forward = LResultsForward::Always, .goToFirst = true});
        return;
    }
    // Other targets (None) do nothing.
    if (target != LCommandTarget::ExplorerSelection)
        return;
    const LExplorerSelection selection = m_explorerPage.CopySelection(LSelectionRows::Selected);
    if (LExplorerRunScope run(m_explorerPage); run)
        RunExplorerSchematron(selection.items, *engine, m_settings.m_SchematronSettings, run.Settings(),
                              run.Pump(), run.Status(), run.Report());
    m_reports.PageResultsChanged(LResultsForward::WhenAny);
}

void LAppEngineCommands::SchematronOutput(bool preprocessed) {
    // Reads the explorer selection whatever the command target is, and acts only on exactly one
    // selected file; anything else is ignored silently.
    const std::vector<LExplorerRunItem> items = m_explorerPage.CopySelection(LSelectionRows::Selected).items;
    if (items.size() != 1 || !items[0].isFile)
        return;
    qv::WaitCursor wait;
    LSchematronOutputOutcome outcome =
        GetSchematronOutput(Engine(), m_settings.m_SchematronSettings, items[0].path, preprocessed);
    // Only failures are stored: stamped with Now and kept on that item in the run report, after
    // which the pages are told.
    if (outcome.failureResults) {
        outcome.failureResults->m_time = Now();
        m_explorerPage.GetRunReport().StoreResults(items[0], std::move(outcome.failureResults));
        m_reports.PageResultsChanged();
    }
}

void LAppEngineCommands::OpenInStandardApplication(const std::u16string& path) {
    // A set m_openStandard replaces the desktop open.
    if (m_openStandard)
        m_openStandard(path);
    else
        OpenOnDesktop(path, u"the output document", u"Transform with XSL");
}

void LAppEngineCommands::OpenInEditor(const std::u16string& path) {
    // Opens the path through the document opener.
    m_opening.OpenDocument(path);
}
