/*
 * Runs the File Explorer's schema commands, which Attach binds: documentation through an xs3p task
 * over a copied selection, and registration of selected files in the catalog. A single selected
 * folder is walked recursively for .xsd files inside an explorer run scope; each path goes to the
 * status bar and the pump is checked for cancel. Any other selection is documented file by file
 * under a wait cursor. Each output is opened through the replaceable opener, or its error is
 * shown. The catalog command builds candidates from the files' read XML information and reports
 * failed records and save errors apart.
 */
#include "app/ui/LAppSchemaTools.h"

#include "app/core/AppCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/DesktopOpen.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/QuorvinSchemaDocTargetDlg.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/tasks/LXS3PSchemaDocTask.h"
#include "engine/util/LFileWalkerFolder.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "platform/UiHooks.h"

LAppSchemaTools::LAppSchemaTools(const LAppGlueContext& context, LExplorerRunHost& runHost)
    : m_settings(context.settings), m_catalog(context.catalog), m_xslEngine(context.xslEngine),
      m_runHost(runHost), m_opener([](const std::u16string& path) { return OpenWithDefaultVerb(path); }) {}

LAppSchemaTools::~LAppSchemaTools() = default;

void LAppSchemaTools::Attach(CMainFrame* frame) {
    m_frame = frame;
    // With null only the frame pointer is cleared; nothing is unbound here.
    if (!frame)
        return;
    frame->BindCommand(cmd::kGenerateSchemaDoc, [this](wxCommandEvent&) { GenerateSchemaDoc(); });
    frame->BindCommand(cmd::kAddToSchemaCatalog, [this](wxCommandEvent&) { AddToSchemaCatalog(); });
}

void LAppSchemaTools::GenerateSchemaDoc() {
    if (m_settings.m_XS3PStylesheetPath.empty()) {
        qv::GetUiHooks().ShowMessage(std::u16string(kXS3PPathNotSetMessage), u"", qv::MessageKind::Error);
        return;
    }
    const std::vector<LExplorerRunItem> selection =
        m_runHost.CopySelection(LSelectionRows::Selected).WithoutParentEntry();
    if (selection.empty())
        return;
    LXS3PSchemaDocTask task;
    // Held for the run: the engine may be replaced meanwhile.
    const std::shared_ptr<LXSLEngine> engine = m_xslEngine ? m_xslEngine() : nullptr;
    task.m_engine = engine.get();
    task.m_stylesheet = m_settings.m_XS3PStylesheetPath;
    // Only one selected folder on its own is walked. A folder among several items goes to
    // DocumentFiles, where its missing .xsd extension makes it an error.
    if (selection.size() == 1 && selection[0].isFolder)
        DocumentFolder(task, selection[0].path);
    else
        DocumentFiles(task, selection);
}

void LAppSchemaTools::DocumentFolder(LXS3PSchemaDocTask& task, const std::u16string& folder) {
    QuorvinSchemaDocTargetDlg dialog(m_frame);
    dialog.m_folder = folder;
    if (m_dialogHook)
        m_dialogHook(dialog);
    if (dialog.ShowModal() != wxID_OK)
        return;
    LSchemaDocFileWalkerCallBack callBack(task,
                                          dialog.m_targetMode == 1 ? dialog.m_folder : std::u16string());
    LFileWalkerFolder walker;
    walker.SetFolder(folder);
    walker.SetRecursive(true);
    walker.SetExtensions({u"xsd"});
    walker.SetCallBack(&callBack);
    bool cancelled = false;
    {
        LExplorerRunScope run(m_runHost);
        // When the run scope cannot start, nothing is walked and no message is shown.
        if (!run)
            return;
        run.Pump().Begin(u"Generating Schema documentation...");
        callBack.SetBeforeEach([&](const std::u16string& path) {
            run.Status().SetStatusText(path);
            // Cancel both stops the walker and sets the flag that the summary message reports.
            if (run.Pump().PumpAndCheckCancel()) {
                cancelled = true;
                walker.SetStop();
                return false;
            }
            return true;
        });
        walker.Walk();
        run.Status().SetStatusText({});
        // The status text is cleared before End, still inside the scope, so the run leaves no path
        // behind.
        run.Pump().End();
    }
    // Shown once the scope has ended the run; any failure turns it into a warning.
    qv::GetUiHooks().ShowMessage(
        SchemaDocCompleteMessage(callBack.GetDoneCount(), callBack.GetFailures(), cancelled), u"",
        callBack.GetFailures().empty() ? qv::MessageKind::Information : qv::MessageKind::Warning);
}

void LAppSchemaTools::DocumentFiles(LXS3PSchemaDocTask& task,
                                    const std::vector<LExplorerRunItem>& selection) {
    // The run's files: every schema selected, and what each reads as it is documented.
    LRunLedger ledger;
    // Every selected path enters the ledger before any is documented, so each task run sees the
    // whole input set.
    for (const LExplorerRunItem& entry : selection)
        ledger.Add(entry.path, u"it is an input of the run");
    task.m_ledger = &ledger;
    for (const LExplorerRunItem& entry : selection) {
        if (!HasFileExtension(entry.path, u"xsd")) {
            qv::GetUiHooks().ShowMessage(u"The file is not recognized as W3C schema:\n" + entry.path, u"",
                                         qv::MessageKind::Error);
            continue;
        }
        // Gone since it was listed.
        if (!PathExists(entry.path))
            continue;
        std::u16string output = SchemaDocumentationPath(entry.path);
        // An existing output is not overwritten silently: the user picks another path, and
        // cancelling skips this schema.
        if (PathExists(output)) {
            std::u16string folder;
            const std::u16string name = SplitPath(output, folder);
            std::u16string chosen;
            if (!ShowSaveFileDialog(chosen, u"A file " + name + u" already exists",
                                    {u"HTML Files (*.html)", u"All Files (*.*)"}, {u"*.html", u"*.*"},
                                    u"html"))
                continue;
            output = chosen;
        }
        task.m_schema = entry.path;
        task.m_output = output;
        // Cleared for each file, so an error shows only this run's text.
        task.m_message.clear();
        bool ok = false;
        {
            qv::WaitCursor wait;
            ok = task.Run();
        }
        if (ok)
            OpenOnDesktop(output, u"the schema documentation", u"Generate Schema documentation", m_opener);
        else
            qv::GetUiHooks().ShowMessage(u"Error on generating schema documentation for " + entry.path +
                                             u":\n\n" + task.m_message,
                                         u"", qv::MessageKind::Error);
    }
    // The ledger is a local, so the task's pointer to it is cleared before the ledger goes out of
    // scope.
    task.m_ledger = nullptr;
}

void LAppSchemaTools::AddToSchemaCatalog() {
    if (!m_catalog)
        return;
    std::vector<LCatalogCandidate> candidates;
    for (const LExplorerRunItem& file : m_runHost.CopySelection(LSelectionRows::Selected).Files()) {
        LCatalogCandidate candidate;
        candidate.path = file.path;
        candidate.infoRead = file.xmlInfoRead;
        candidate.targetNamespace = file.targetNamespace;
        candidates.push_back(std::move(candidate));
    }
    if (candidates.empty())
        return;
    const LCatalogAddOutcome outcome = AddRecordsToCatalog(*m_catalog, candidates);
    // Both messages come from the same outcome, and each is shown only when non-empty, so a fully
    // successful add shows nothing.
    if (const std::u16string failed = CatalogFailedMessage(outcome); !failed.empty())
        qv::GetUiHooks().ShowMessage(failed, u"", qv::MessageKind::Information);
    if (const std::u16string error = CatalogSaveErrorMessage(*m_catalog, outcome); !error.empty())
        qv::GetUiHooks().ShowMessage(error, u"", qv::MessageKind::Warning);
}
