/*
 * Runs the main window's File Explorer page: binds its commands, keeps the results pane in step
 * with the list selection, starts checks, tools and the XML directory-structure listing, and is
 * the pumped-run host whose Begin, PumpAndCheckCancel and End show the modal "Running" dialog.
 * Runs work on copies of the selection; while one is going m_guard holds back folder changes, tool
 * commands and new runs. A set m_runSelection marks a run: the command state uses the selection
 * frozen at Begin, and status text and reports wait for ShowRunProgress. Attach with a frame
 * registers and binds; Attach(nullptr) and the destructor undo that and stop any directory
 * listing.
 */
#include "app/ui/LAppExplorerPage.h"

#include <atomic>
#include <chrono>
#include <utility>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/core/AppCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/DocumentServices.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/LBackgroundJobs.h"
#include "app/core/LExplorerBackgroundJob.h"
#include "app/core/ToolbarLayout.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/DesktopOpen.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/LAppReports.h"
#include "app/ui/LNotificationHub.h"
#include "app/ui/LPumpedWork.h"
#include "app/ui/SmallDialogs.h"
#include "app/ui/WxText.h"
#include "editor/ui/QuorvinGantryReportDlg.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/util/LBackgroundJob.h"
#include "engine/util/PathUtils.h"
#include "explorer/core/ExplorerNavigation.h"
#include "explorer/core/ExternalTools.h"
#include "explorer/core/LFolderListingJob.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/core/WSFileStorage.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"

namespace {

// A copy of a list record for a directory file: the list keeps its own.
std::unique_ptr<WSFileRecord> CopyRecord(const WSFileRecord& record) {
    // Each field is copied by hand into a record owned by the new storage; any field not set here
    // keeps what the path constructor gives it.
    auto copy = std::make_unique<WSFileRecord>(record.GetPath());
    copy->SetDisplayName(record.GetDisplayName());
    copy->SetFolder(record.IsFolder());
    copy->SetDrive(record.IsDrive());
    copy->SetSize(record.GetSize());
    copy->SetModifiedTime(record.GetModifiedTime());
    copy->SetAttributes(record.GetAttributes());
    return copy;
}

} // namespace

// The hub, the jobs list and the tools come from the context and may be null: every use below
// checks them first.
LAppExplorerPage::LAppExplorerPage(const LAppGlueContext& context, LAppFileExplorer& explorer,
                                   LDocumentOpening& opening, LFileAssociationStore& associations,
                                   LAppReports& reports, LPageCommandsRegistry& pages)
    : m_settings(context.settings), m_catalog(context.catalog), m_tools(context.tools), m_explorer(explorer),
      m_opening(opening), m_associations(associations), m_fileExtensions(context.fileExtensions),
      m_reports(reports), m_pages(pages), m_hub(context.hub), m_jobs(context.jobs) {}

LAppExplorerPage::~LAppExplorerPage() {
    // Repeats the unregistering of Attach(nullptr), so a page destroyed without it leaves no
    // pointer to itself in the page registry or as the explorer's run guard.
    m_pages.Unregister(LMainTabPage::FileExplorer, this);
    m_explorer.SetRunGuard(nullptr);
    StopDirectoryListing();
}

void LAppExplorerPage::Attach(CMainFrame* frame) {
    // Detaching clears every handler that points back at this page before the listing stops; rows
    // and hub notifications are released only if an earlier Attach had taken them.
    if (!frame) {
        m_pages.Unregister(LMainTabPage::FileExplorer, this);
        m_explorer.SetRunGuard(nullptr);
        m_explorer.SetWindowMadeHandler({});
        if (LQuorvinFileExplorerParentWnd* wnd = m_explorer.GetParentWndIfMade())
            wnd->SetPageHandler(nullptr);
        if (m_frame)
            m_reports.ReleaseRows(this);
        StopDirectoryListing();
        if (m_hub && m_frame) {
            m_hub->Unregister(notify::kDirectoryStructureDone);
            m_hub->Unregister(notify::kDirectoryStructureEnded);
        }
        m_frame = nullptr;
        m_toolsMenu = nullptr;
        m_running = nullptr; // goes with the window
        return;
    }
    m_frame = frame;
    m_pages.Register(LMainTabPage::FileExplorer, this);
    // Folder changes wait for the end of a run.
    m_explorer.SetRunGuard(&m_guard);
    frame->BindCommand(cmd::kFileOpenSelected, &LAppExplorerPage::OnOpen, this);
    frame->BindCommand(cmd::kExplorerSelectAll, &LAppExplorerPage::OnSelectAll, this);
    frame->BindCommand(cmd::kExplorerInvertSelection, &LAppExplorerPage::OnInvertSelection, this);
    frame->BindCommand(cmd::kFindInvalid, &LAppExplorerPage::OnFindInvalid, this);
    frame->BindCommand(cmd::kDirectoryStructureFolder, &LAppExplorerPage::OnDirectoryStructureFolder, this);
    frame->BindCommand(cmd::kDirectoryStructureList, &LAppExplorerPage::OnDirectoryStructure, this);
    frame->BindCommand(cmd::kDirectoryStructureSelection, &LAppExplorerPage::OnDirectoryStructure, this);
    // The placeholder id only anchors the Tools menu and the "(no tools)" item, so its command
    // does nothing.
    frame->BindCommand(cmd::kRunToolPlaceholder, [](wxCommandEvent&) {});
    // Menu tools use one contiguous id range, so one binding covers every tool item however many
    // there are.
    frame->Bind(wxEVT_MENU, &LAppExplorerPage::OnToolCommand, this, ToWxId(cmd::kFirstToolMenuCommand),
                ToWxId(cmd::kLastToolMenuCommand));
    // The same enabler serves both the menu range and the toolbar range through
    // OnUpdateToolCommand.
    frame->SetEnabler(LEnablingGlue::ExplorerTools, &LAppExplorerPage::OnUpdateToolCommand, this);
    // The tools' buttons the user put on the toolbars.
    frame->Bind(wxEVT_MENU, &LAppExplorerPage::OnToolCommand, this, ToWxId(cmd::kFirstToolbarTool),
                ToWxId(cmd::kLastToolbarTool));
    frame->Bind(wxEVT_MENU_OPEN, &LAppExplorerPage::OnMenuOpen, this);
    frame->Bind(wxEVT_CLOSE_WINDOW, &LAppExplorerPage::OnClose, this);
    if (wxMenuBar* bar = frame->GetMenuBar()) {
        wxMenu* menu = nullptr;
        // The submenu holding the placeholder item is taken as the Tools menu; when it is not
        // found m_toolsMenu stays null and OnMenuOpen never refills anything.
        if (bar->FindItem(ToWxId(cmd::kRunToolPlaceholder), &menu))
            m_toolsMenu = menu;
    }
    if (m_hub) {
        m_hub->Register(notify::kDirectoryStructureDone,
                        [this](const LNotifyEvent& event) { OnDirectoryStructureDone(event); });
        m_hub->Register(notify::kDirectoryStructureEnded,
                        [this](const LNotifyEvent& event) { OnDirectoryStructureEnded(event); });
    }
    // The page's window may come later (when the page first shows).
    m_explorer.SetWindowMadeHandler([this] {
        // Runs when the window is made, which may be long after Attach; it binds the list's
        // context menu, makes this page the window's page handler and adds the tool buttons.
        if (LQuorvinFileExplorerParentWnd* wnd = m_explorer.GetParentWndIfMade()) {
            wnd->GetList()->Bind(wxEVT_CONTEXT_MENU, &LAppExplorerPage::OnListContextMenu, this);
            wnd->SetPageHandler(this);
            if (m_tools)
                wnd->CreateToolButtons(*m_tools);
        }
    });
}

bool LAppExplorerPage::IsExplorerPageShown() const {
    return m_frame && m_frame->GetSelectedPage() == LMainTabPage::FileExplorer;
}

const WSFileRecord* LAppExplorerPage::SingleSelectedRecord() const {
    LQuorvinFileExplorerList* list = m_explorer.GetList();
    if (!list || list->GetSelectedItemCount() != 1)
        return nullptr;
    // GetNextItem from -1 returns the first selected row, which is the only one given the count
    // check above.
    return list->GetRowRecord(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void LAppExplorerPage::RunToolOfButton(const CTool& tool) {
    RunTool(tool);
}

void LAppExplorerPage::OnListSelectionChanged(long row, bool selected) {
    // Hidden page or a run going: selection changes made by a run or off-screen leave the results
    // pane alone.
    if (!IsExplorerPageShown() || m_guard.IsRunning())
        return;
    LQuorvinFileExplorerList* list = m_explorer.GetList();
    if (!list)
        return;
    // Exactly one selected row shows its results; a deselection or a growing multiple selection
    // falls through to the clearing below.
    if (selected && list->GetSelectedItemCount() == 1) {
        const WSFileRecord* record = list->GetRowRecord(row);
        // A file never checked leaves the pane as it is.
        if (record && record->GetValidateResults())
            m_reports.ShowPageResults({.results = record->GetValidateResults(), .rows = this});
        return;
    }
    // Selecting many rows clears the pane once, not once per row.
    if (m_reports.ShowsResults())
        m_reports.EmptyResultsPane();
}

void LAppExplorerPage::OnListItemClick(long row) {
    // A click on a row that is already selected shows its results again, as a selection change
    // would not fire; clicks on no row (negative) and on unselected rows are ignored.
    if (!IsExplorerPageShown() || m_guard.IsRunning() || row < 0)
        return;
    LQuorvinFileExplorerList* list = m_explorer.GetList();
    if (!list || !(list->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED))
        return;
    if (const WSFileRecord* record = SingleSelectedRecord(); record && record->GetValidateResults())
        m_reports.ShowPageResults({.results = record->GetValidateResults(), .rows = this});
}

void LAppExplorerPage::OnMessageDoubleClicked(int row, std::intptr_t) {
    const WSFileRecord* record = SingleSelectedRecord();
    // Needs a single selected file with results and a results pane; a negative row, or a folder or
    // drive, opens nothing.
    if (!record || !record->IsFile() || !record->GetValidateResults() || !m_reports.HasResultsPane() ||
        row < 0)
        return;
    // The row's message; a headline row opens the file at its start.
    const int index = m_reports.ResultIndexOfRow(row);
    // Any negative index from ResultIndexOfRow becomes -1, so a headline row opens the document
    // without a message.
    m_opening.OpenDocument(record->GetPath(), record->GetValidateResults(), index >= 0 ? index : -1);
}

wxMenu* LAppExplorerPage::BuildListContextMenu() {
    // The shared explorer menu comes first; a directory-structure command that FindCommand does
    // not know is left out of the submenu.
    wxMenu* menu = BuildContextMenu(kExplorerContextMenu);
    menu->AppendSeparator();
    auto* directory = new wxMenu;
    for (const int id :
         {cmd::kDirectoryStructureFolder, cmd::kDirectoryStructureList, cmd::kDirectoryStructureSelection})
        if (const LCommandInfo* info = FindCommand(id))
            directory->Append(ToWxId(id), ToWx(std::u16string(info->text)),
                              ToWx(std::u16string(info->status)));
    menu->AppendSubMenu(directory, "Create XML directory structure");
    auto* tools = new wxMenu;
    FillToolsMenu(tools);
    menu->AppendSubMenu(tools, ToWx(std::u16string(u"Run with Tool...")));
    return menu;
}

void LAppExplorerPage::OnListContextMenu(wxContextMenuEvent& event) {
    LQuorvinFileExplorerList* list = m_explorer.GetList();
    if (!list || event.GetEventObject() != list)
        return;
    // The menu is owned here and deleted after PopupMenu returns, which is modal.
    std::unique_ptr<wxMenu> menu(BuildListContextMenu());
    // Its commands go up from the list to the main window's handlers.
    const wxPoint at = event.GetPosition() == wxDefaultPosition ? wxDefaultPosition
                                                                : list->ScreenToClient(event.GetPosition());
    list->PopupMenu(menu.get(), at);
}

LCommandTarget LAppExplorerPage::GetCommandTarget() const {
    // Without a frame there is no target; otherwise it follows whichever main page is selected.
    return m_frame ? CommandTargetOf(m_frame->GetSelectedPage()) : LCommandTarget::None;
}

LExplorerSelection LAppExplorerPage::CopySelection(LSelectionRows rows) const {
    LQuorvinFileExplorerList* list = m_explorer.GetList();
    if (!list)
        return {};
    return CopyExplorerSelection(list->GetModel(), list->GetSelectedItems(), rows);
}

LExplorerRunSettings LAppExplorerPage::GetRunSettings() const {
    LExplorerRunSettings settings;
    settings.catalog = m_catalog;
    // Each run limits the results it keeps per file to the parser-results maximum from the
    // settings.
    settings.resultLimit = m_settings.m_MaxCountParserResults;
    return settings;
}

void LAppExplorerPage::RunCheck(LCheckKind kind) {
    // JSON Schema checks and any check asked for during a run start nothing here: the pane just
    // shows the current single selection's results again.
    if (m_guard.IsRunning() || kind == LCheckKind::JSONSchema) {
        m_reports.ShowPageResults(GetShownResults());
        return;
    }
    const bool json = kind == LCheckKind::JSONSyntax;
    std::vector<LExplorerRunItem> items = CopySelection(!json);
    if (kind == LCheckKind::Validate || kind == LCheckKind::WellFormed) {
        // JSON files are checked as JSON, as their documents are in the editor.
        LExplorerJSONLookup lookup;
        lookup.extensions = &m_fileExtensions;
        lookup.loadAssociation = [this](const std::u16string& path, LFileAssociation& association) {
            return m_associations.LoadFileAssociation(path, association);
        };
        lookup.jsonLDSchema = m_settings.m_JSONSchemaForJSONLD;
        MarkJSONFiles(items, lookup);
    }
    // A single selected folder goes to the Find invalid dialog instead of being checked as one
    // item.
    if (!json && items.size() == 1 && items[0].isFolder) {
        FindInvalid(items[0].path, kind == LCheckKind::WellFormed);
    } else if (LExplorerRunScope run(*this); run) {
        // With JSONSchema returned above, each kind other than Validate and WellFormed maps to
        // JSONSyntax.
        RunExplorerCheck(kind == LCheckKind::Validate     ? LExplorerCheck::Validate
                         : kind == LCheckKind::WellFormed ? LExplorerCheck::WellFormed
                                                          : LExplorerCheck::JSONSyntax,
                         items, run.Settings(), run.Pump(), run.Status(), run.Report());
    }
    // A checked file's results must not stay behind another pane of the group.
    m_reports.PageResultsChanged(LResultsForward::WhenAny);
}

void LAppExplorerPage::FindInvalid(const std::u16string& folder, bool wellFormed) {
    if (!m_frame)
        return;
    // The dialog starts from the saved extensions and subfolder choice; "report files without
    // schema" always starts unticked.
    LFindInvalidDlg dialog(true, wellFormed, m_frame);
    dialog.m_extensions = m_settings.m_FindInvalidExtensions;
    dialog.m_searchSubfolders = m_settings.m_FindInvalidSubfolders;
    dialog.m_reportFilesWithoutSchema = false;
    dialog.m_fillReports = true;
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The choices are saved only after OK, and before the run starts; Cancel leaves the settings
    // as they were.
    m_settings.m_FindInvalidExtensions = dialog.m_extensions;
    m_settings.m_FindInvalidSubfolders = dialog.m_searchSubfolders;
    m_settings.m_FindInvalidReportNoSchema = dialog.m_reportFilesWithoutSchema;
    LFindInvalidOptions options;
    options.extensions = dialog.m_extensions;
    options.subfolders = dialog.m_searchSubfolders;
    options.reportNoSchema = dialog.m_reportFilesWithoutSchema;
    options.fillReports = dialog.m_fillReports;
    if (LExplorerRunScope run(*this); run)
        RunFindInvalid(folder, options, wellFormed, run.Settings(), run.Pump(), run.Status(), run.Report());
}

// Every selected row counts, but only rows with a record set the file, folder and drive flags.
LAppExplorerPage::SelectionState LAppExplorerPage::ReadSelectionState() const {
    SelectionState selection;
    LQuorvinFileExplorerList* list = m_explorer.GetList();
    if (!list)
        return selection;
    for (const LExplorerItem& row : list->GetSelectedItems()) {
        ++selection.count;
        if (const WSFileRecord* record = row.m_record) {
            selection.hasFile = selection.hasFile || record->IsFile();
            selection.hasFolder = selection.hasFolder || record->IsFolder();
            selection.hasDrive = selection.hasDrive || record->IsDrive();
        }
    }
    return selection;
}

void LAppExplorerPage::FillCommandState(LDocumentCommandState& state) {
    state.directoryListingRunning = m_directoryJobs.IsRunning();
    state.explorerRunGoing = m_guard.IsRunning();
    // During a run the state comes from the selection frozen at Begin, so the toolbars' enabling
    // does not follow changes the run makes to the list.
    const SelectionState selection = m_runSelection ? *m_runSelection : ReadSelectionState();
    state.selectedCount = selection.count;
    state.selectionHasFile = selection.hasFile;
    state.selectionHasFolder = selection.hasFolder;
    state.selectionHasDrive = selection.hasDrive;
}

// Empty results unless exactly one row is selected and its record has been checked.
LPageResults LAppExplorerPage::GetShownResults() {
    const LValidateResults* results = nullptr;
    if (LQuorvinFileExplorerList* list = m_explorer.GetList()) {
        const std::vector<LExplorerItem> rows = list->GetSelectedItems();
        if (rows.size() == 1 && rows[0].m_record)
            results = rows[0].m_record->GetValidateResults();
    }
    if (!results)
        return {};
    return {.results = results, .rows = this};
}

void LAppExplorerPage::Reload() {
    // Ignored during a run, as folder changes are, and when no folder is listed.
    if (!m_guard.IsRunning() && !m_explorer.GetFolder().empty())
        m_explorer.ShowFolder(m_explorer.GetFolder());
}

void LAppExplorerPage::OpenCurrentPath() {
    const std::vector<LExplorerRunItem> items = CopySelection(false);
    // The first selected item is opened only if it is a folder; otherwise the listed folder is.
    // Selection [folder "x", file] opens "x"; selection [file] opens the listed folder.
    const std::u16string path = !items.empty() && items[0].isFolder ? items[0].path : m_explorer.GetFolder();
    if (!path.empty())
        OpenOnDesktop(path, u"the folder", u"Open current path");
}

void LAppExplorerPage::OnOpen(wxCommandEvent&) {
    for (const LExplorerRunItem& file : CopySelection(LSelectionRows::Selected).Files()) {
        // Looked up again: opening a file may change the list.
        const WSFileStorage* storage = m_explorer.GetStorage();
        // A record that has gone meanwhile still lets the file open, only without its results.
        const WSFileRecord* record = storage ? storage->FindRecordById(file.recordId) : nullptr;
        m_opening.OpenDocument(file.path, record ? record->GetValidateResults() : nullptr);
    }
}

void LAppExplorerPage::OnSelectAll(wxCommandEvent&) {
    // Rows are selected one at a time; each change can reach OnListSelectionChanged, which clears
    // the pane once more than one row is selected.
    if (LQuorvinFileExplorerList* list = m_explorer.GetList())
        for (long row = 0; row < list->GetItemCount(); ++row)
            list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void LAppExplorerPage::OnInvertSelection(wxCommandEvent&) {
    if (LQuorvinFileExplorerList* list = m_explorer.GetList())
        list->InvertSelection();
}

void LAppExplorerPage::OnFindInvalid(wxCommandEvent&) {
    const std::vector<LExplorerRunItem> items = CopySelection(false);
    // Only a single selected folder starts it, and not while a run is going.
    if (!m_guard.IsRunning() && items.size() == 1 && items[0].isFolder)
        FindInvalid(items[0].path, false);
}

void LAppExplorerPage::OnDirectoryStructure(wxCommandEvent& event) {
    LQuorvinFileExplorerList* list = m_explorer.GetList();
    if (!list)
        return;
    // The storage is built from copies, so saving does not depend on the list's records staying
    // alive; parent entries are left out.
    WSFileStorage copy;
    copy.SetFolderPath(m_explorer.GetFolder());
    const bool selection = FromWxId(event.GetId()) == cmd::kDirectoryStructureSelection;
    for (const LExplorerItem& row : selection ? list->GetSelectedItems() : list->GetAllItems())
        if (row.m_record && !row.m_record->IsParentEntry())
            copy.AddRecord(CopyRecord(*row.m_record));
    SaveDirectoryStructure(copy, false);
}

void LAppExplorerPage::OnDirectoryStructureFolder(wxCommandEvent&) {
    // The listing reports through the hub's notifications, so without a hub or a frame nothing
    // starts.
    if (!m_hub || !m_frame)
        return;
    const std::vector<LExplorerRunItem> items = CopySelection(false);
    if (items.size() != 1 || !items[0].isFolder)
        return;
    // The parent entry stands for the listed folder's parent.
    const std::u16string folder =
        items[0].isParentEntry ? ExplorerParentFolder(ExplorerParentFolder(items[0].path)) : items[0].path;
    // A non-empty first-use notice is shown before the listing starts.
    if (const std::u16string notice = m_directoryJobs.TakeFirstUseNotice(); !notice.empty())
        ShowMessage(notice);
    // A listing still on its way is replaced: its result is dropped.
    StopDirectoryListing();
    LFolderListingOptions options;
    options.m_folder = folder;
    options.m_recurse = true;
    options.m_flat = false;   // each folder's records below it: the XML nests them
    options.m_progressId = 0; // no handler: the count is not shown
    options.m_doneId = notify::kDirectoryStructureDone;
    options.m_endedId = notify::kDirectoryStructureEnded;
    // The job reports done and ended through the hub's notify callback, with the two ids set
    // above.
    m_directoryListing = std::make_shared<LFolderListingJob>(std::move(options), m_hub->GetNotifyCallback());
    m_directoryEntry = std::make_shared<LExplorerBackgroundJob<LFolderListingJob>>(
        m_directoryListing, u"XML directory structure");
    // The entry lists the job in the background-jobs list and is removed from it again in
    // StopDirectoryListing.
    if (m_jobs)
        m_jobs->Add(m_directoryEntry);
    // The id is recorded before Start, so it is already known to m_directoryJobs when the job's
    // notifications come in.
    m_directoryJobs.Started(m_directoryListing->GetId());
    // A failed start undoes the registration at once, so no job or entry is left behind.
    if (!m_directoryListing->Start()) {
        StopDirectoryListing();
        wxMessageBox("Unable to start background task to create the XML file with the folder tree!",
                     "Quorvin", wxOK | wxICON_ERROR, m_frame);
        return;
    }
    SetStatusText(u"Started to create XML structure from directory...");
}

void LAppExplorerPage::StopDirectoryListing() {
    // After the resets below, any later notice carrying this job's id fails the m_directoryListing
    // checks in the two handlers.
    if (m_directoryListing) {
        m_directoryJobs.Ended(m_directoryListing->GetId());
        m_directoryListing->RequestStop();
    }
    if (m_jobs && m_directoryEntry)
        m_jobs->Remove(m_directoryEntry.get());
    m_directoryEntry.reset();
    m_directoryListing.reset();
}

void LAppExplorerPage::OnDirectoryStructureDone(const LNotifyEvent& event) {
    // A notice from a stopped or replaced job, or one already taken, is ignored.
    if (!m_directoryListing || event.GetJobId() != m_directoryListing->GetId() ||
        !m_directoryJobs.TakeDone(event.GetJobId()))
        return;
    // Storage and outcome are taken before StopDirectoryListing, which drops the job.
    std::unique_ptr<WSFileStorage> storage = m_directoryListing->TakeStorage();
    const LFolderListingOutcome outcome = m_directoryListing->GetOutcome();
    StopDirectoryListing();
    SetStatusText({});
    // Without a storage there is nothing to save, and the status text is already cleared.
    if (!storage)
        return;
    if (!outcome.m_error.empty()) {
        ShowMessage(outcome.m_error);
        return;
    }
    // Not in the middle of a pumped run: the dialogs wait for its end.
    m_guard.RunOrDefer([this, shared = std::shared_ptr<WSFileStorage>(std::move(storage))] {
        // A deferred call can run after the window has gone.
        if (!m_frame)
            return;
        ShowMessage(u"Finished creating XML data from folder\n" + shared->GetFolderPath());
        SaveDirectoryStructure(*shared, true);
    });
}

void LAppExplorerPage::OnDirectoryStructureEnded(const LNotifyEvent& event) {
    // Ended without done: stopped (the exit) or replaced.
    if (m_directoryListing && event.GetJobId() == m_directoryListing->GetId())
        StopDirectoryListing();
}

void LAppExplorerPage::OnMenuOpen(wxMenuEvent& event) {
    // Skip lets the other handlers bound to this event, such as the entry helpers' call-tip
    // closing, still run.
    event.Skip();
    if (m_toolsMenu && event.GetMenu() == m_toolsMenu)
        FillToolsMenu(m_toolsMenu);
}

void LAppExplorerPage::FillToolsMenu(wxMenu* menu) {
    // Every item is destroyed and the menu rebuilt, so it reflects the tools as they are each time
    // it opens.
    while (menu->GetMenuItemCount() > 0)
        menu->Destroy(menu->FindItemByPosition(0));
    const std::vector<LToolMenuItem> items =
        m_tools ? GetToolMenuItems(*m_tools) : std::vector<LToolMenuItem>();
    for (const LToolMenuItem& item : items)
        menu->Append(ToWxId(item.commandId), ToWx(item.text));
    // With no tools a single disabled "(no tools)" item keeps the menu from being empty.
    if (items.empty())
        menu->Append(ToWxId(cmd::kRunToolPlaceholder), "(no tools)")->Enable(false);
}

void LAppExplorerPage::OnUpdateToolCommand(wxUpdateUIEvent& event) {
    LQuorvinFileExplorerList* list = m_explorer.GetList();
    const int id = FromWxId(event.GetId());
    // A toolbar id counts as a tool only while a tool still carries it; each menu id below the
    // toolbar range counts, and the placeholder never does.
    const bool tool = id != cmd::kRunToolPlaceholder &&
                      (id < cmd::kFirstToolbarTool || (m_tools && FindToolbarTool(m_tools->m_list, id)));
    // Tools also need a selection and no run going.
    event.Enable(tool && !m_guard.IsRunning() && list && list->GetSelectedItemCount() > 0);
}

void LAppExplorerPage::OnToolCommand(wxCommandEvent& event) {
    if (!m_tools)
        return;
    const int id = FromWxId(event.GetId());
    // Ids from kFirstToolbarTool up are looked up in the toolbar tools, lower ones in the menu
    // tools; an unknown id runs nothing.
    const CTool* tool =
        id >= cmd::kFirstToolbarTool ? FindToolbarTool(m_tools->m_list, id) : FindMenuTool(*m_tools, id);
    if (tool)
        RunTool(CTool(*tool)); // a copy: the options may change the list meanwhile
}

void LAppExplorerPage::RunTool(const CTool& tool) {
    // No tool runs during another run or without a frame.
    if (m_guard.IsRunning() || !m_frame)
        return;
    std::vector<std::u16string> paths;
    for (const LExplorerRunItem& item : CopySelection(false))
        paths.push_back(item.path);
    // XSL tools go to the runner set from outside; without one the user is told, and nothing runs.
    if (tool.m_Type == CTool::XSL) {
        if (m_xslToolRunner)
            m_xslToolRunner(tool, paths);
        else
            ShowMessage(u"No XSL engine is available to run \"" + tool.m_Title + u"\".");
        return;
    }
    // An empty plan for this selection runs nothing.
    const auto runs = PlanCommandToolRuns(tool, paths);
    if (runs.empty())
        return;
    // Without output shown the runs are started and not waited for, and no dialog appears.
    if (!tool.m_ShowOutput) {
        StartToolRuns(runs);
        return;
    }
    // The runs on a job of their own; Cancel ends the running program's process group.
    auto output = std::make_shared<std::u16string>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    LThreadJob job(u"Tool " + tool.m_Title, [runs, output, done](const std::atomic<bool>& stop) {
        *output = CollectToolOutput(runs, stop);
        *done = true;
    });
    {
        // Unlike Copy, the dialog shows at once; after Cancel the loop still waits for done before
        // the output is read.
        LExplorerRunScope run(*this);
        run.Pump().Begin(u"Running " + (tool.m_Title.empty() ? tool.m_Command : tool.m_Title) + u"...");
        while (!*done) {
            if (run.Pump().PumpAndCheckCancel())
                job.RequestStop();
            wxMilliSleep(20);
        }
        run.Pump().End();
    }
    // The wait for the job is bounded to five seconds.
    job.WaitForEnd(std::chrono::seconds(5));
    // Empty output shows no dialog, whether the tool printed nothing or was stopped first.
    if (!output->empty()) {
        LQuorvinSimpleTextOutput dialog(m_frame, ToolOutputLabel(tool), *output);
        dialog.ShowModal();
    }
}

void LAppExplorerPage::OnClose(wxCloseEvent& event) {
    // The window cannot close during a run; a close that cannot be vetoed goes ahead.
    if (m_guard.IsRunning() && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

LCancelTaskDlg* LAppExplorerPage::GetRunningDialog() {
    // Made lazily once a frame exists, as a child of the frame, and reused for every run.
    if (!m_running && m_frame)
        m_running = new LCancelTaskDlg(m_frame);
    return m_running;
}

void LAppExplorerPage::Begin(const std::u16string& text) {
    // Without a frame there is no dialog and Begin does nothing, so none of the run state is set.
    LCancelTaskDlg* running = GetRunningDialog();
    if (!running)
        return;
    // From here until End, SetStatusText and StoreResults buffer their output and the command
    // state uses this frozen selection.
    m_runSelection = ReadSelectionState();
    // Resetting to the clock's epoch makes the first PumpAndCheckCancel serve the window at once.
    m_nextPump = {};
    m_stopAsked = false;
    // Its callback sets m_stopAsked, which PumpAndCheckCancel reports as a cancel.
    m_pumpedWork = std::make_unique<LPumpedWork>([this] { m_stopAsked = true; });
    running->SetTaskText(ToWx(text));
    running->ClearCancel();
    running->Show();
    // The disabler leaves only the "Running" dialog usable until End resets it.
    m_disabler = std::make_unique<wxWindowDisabler>(running);
}

bool LAppExplorerPage::PumpAndCheckCancel() {
    // A run over many small files asks after each one, and each time the window is served it
    // updates every command of its toolbars: it is served about sixty times a second, the
    // first time at once (a Cancel pressed as "Running" came up).
    const auto now = std::chrono::steady_clock::now();
    // Served at most once per 15 ms, about sixty times a second; the next time is measured after
    // Yield, so a slow Yield never leads to two in a row.
    if (wxTheApp && now >= m_nextPump) {
        ShowRunProgress();
        // Yield(true) only yields when not already inside a Yield, so a nested pump does not
        // re-enter.
        wxTheApp->Yield(true);
        m_nextPump = std::chrono::steady_clock::now() + std::chrono::milliseconds(15);
    }
    // Either the dialog's Cancel or a stop asked through m_pumpedWork counts as a cancel.
    return m_stopAsked || (m_running && m_running->IsCancelled());
}

void LAppExplorerPage::End() {
    // The last buffered status and reports are shown before m_runSelection is cleared, after which
    // they would no longer be buffered.
    ShowRunProgress();
    m_runSelection.reset();
    // The windows are enabled again before the dialog hides.
    m_disabler.reset();
    m_pumpedWork.reset();
    if (m_running)
        m_running->Hide();
}

void LAppExplorerPage::SetStatusText(const std::u16string& text) {
    // The status bar paints as its text changes: during a run the text waits for the pump.
    if (m_runSelection) {
        // Only the last text set during a run is kept.
        m_runStatus = text;
        return;
    }
    if (m_frame)
        m_frame->SetStatusMessage(ToWx(text));
}

void LAppExplorerPage::ShowRunProgress() {
    if (m_runStatus && m_frame)
        m_frame->SetStatusMessage(ToWx(*m_runStatus));
    m_runStatus.reset();
    if (!m_runReports.empty())
        m_reports.AddToReportsTab(std::exchange(m_runReports, {}));
}

void LAppExplorerPage::StoreResults(const LExplorerRunItem& item, std::unique_ptr<LValidateResults> results) {
    // During a run the Reports tab takes its copies when the window is served.
    if (m_runSelection)
        m_runReports.push_back(results->Clone(-1));
    else
        m_reports.AddToReportsTab(*results);
    // The record may have gone while the run pumped events: then only the report keeps them.
    const WSFileStorage* storage = m_explorer.GetStorage();
    // The record is looked up by id rather than kept, as the list may have been rebuilt while the
    // run pumped events.
    WSFileRecord* record = storage ? storage->FindRecordById(item.recordId) : nullptr;
    if (!record)
        return;
    record->SetValidateResults(std::move(results));
    if (LQuorvinFileExplorerList* list = m_explorer.GetList()) {
        // Only the record's row is repainted, if it is still listed.
        const long row = list->GetModel().FindRow(item.recordId);
        if (row >= 0)
            list->RefreshItem(row);
    }
}

void LAppExplorerPage::ShowReport(const std::u16string& caption,
                                  const std::vector<const LValidateResults*>& results, bool alwaysShowFiles) {
    // Without a frame the report is not shown.
    if (m_frame)
        LAppReports::ShowReportDialog(results, m_frame, caption, alwaysShowFiles, &m_reports);
}

void LAppExplorerPage::AddToReportsPage(const LValidateResults& results) {
    m_reports.AddToReportsTab(results);
}

void LAppExplorerPage::ShowMessage(const std::u16string& text) {
    // Messages need a frame to parent them; without one nothing is shown.
    if (m_frame)
        wxMessageBox(ToWx(text), "Quorvin", wxOK | wxICON_INFORMATION, m_frame);
}
