/*
 * Binds four File Explorer commands to the main frame and runs each one on a snapshot of the
 * list's selected records taken when the command fires. Copy works on an LThreadJob that reports
 * through a shared Outcome, while the GUI thread first waits briefly and then pumps the page's
 * "Running" dialog until the job sets done. After any change the listed folder is read again
 * through OnFolderChanged. Delete, Copy and New folder need Attach to have run with a frame and
 * the list window to exist, which CanChangeFiles checks.
 */
#include "app/ui/LAppExplorerFileCommands.h"

#include <atomic>
#include <chrono>
#include <memory>

#include <wx/utils.h>

#include "app/core/LExplorerRunScope.h"
#include "app/core/SessionEnvironment.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/Clipboard.h"
#include "app/ui/LAppFileExplorer.h"
#include "engine/util/LBackgroundJob.h"
#include "explorer/core/ExplorerNavigation.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "grid/core/CommandIds.h"
#include "platform/UiHooks.h"

void LAppExplorerFileCommands::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (!frame)
        return;
    frame->BindCommand(cmd::kExplorerDelete, &LAppExplorerFileCommands::OnDelete, this);
    frame->BindCommand(cmd::kExplorerCopy, &LAppExplorerFileCommands::OnCopy, this);
    frame->BindCommand(cmd::kExplorerNewFolder, &LAppExplorerFileCommands::OnNewFolder, this);
    frame->BindCommand(cmd::kCopyPathToClipboard, &LAppExplorerFileCommands::OnCopyPath, this);
}

// Rows without a record are skipped; the entries are snapshots, so they stay usable if the list
// rebuilds its rows meanwhile.
std::vector<LSelectedEntry> LAppExplorerFileCommands::CopySelection() const {
    std::vector<LSelectedEntry> selection;
    if (LQuorvinFileExplorerList* list = m_explorer.GetList())
        for (const LExplorerItem& row : list->GetSelectedItems())
            if (row.m_record)
                selection.push_back(SnapshotRecord(*row.m_record));
    return selection;
}

// Both an attached frame and a made list window are needed; before the page first shows there is
// no list.
bool LAppExplorerFileCommands::CanChangeFiles() const {
    return m_frame && m_explorer.GetList();
}

void LAppExplorerFileCommands::OnDelete(wxCommandEvent&) {
    // The list asks, sends to the trash and reads the folder again, as for its Del key.
    if (CanChangeFiles())
        m_explorer.GetList()->TrashSelected();
}

void LAppExplorerFileCommands::OnCopy(wxCommandEvent&) {
    if (!CanChangeFiles())
        return;
    const std::vector<std::u16string> sources = FileAndFolderPaths(CopySelection());
    if (sources.empty())
        return;
    // The worker fills copies and errors and sets done last; the GUI thread reads copies and
    // errors only after its loops have seen done.
    struct Outcome {
        std::vector<std::u16string> copies;
        std::u16string errors;
        std::atomic<bool> done{false};
    };
    auto outcome = std::make_shared<Outcome>();
    // The worker holds the paths by value and the outcome through a shared pointer, so neither
    // depends on this handler's stack.
    LThreadJob job(u"Copy", [sources, outcome](const std::atomic<bool>& stop) {
        for (const std::u16string& path : sources) {
            if (stop)
                break;
            std::u16string copy, error;
            // The end of the session stops it too, between the pieces of a large file.
            if (CopyBeside(path, copy, error, [&stop] { return stop || IsSessionEnding(); }))
                outcome->copies.push_back(copy);
            else if (!error.empty())
                outcome->errors += u"\n" + error;
        }
        // Set after the loop whether it ran through every path or broke on a stop request; a
        // failed copy with an empty error adds nothing to errors.
        outcome->done = true;
    });
    {
        // "Running" with Cancel only for a copy that takes a while; the window waits meanwhile.
        // A copy stopped part-way leaves nothing.
        LExplorerRunScope run(m_runHost);
        // A copy that ends within 300 ms never shows the dialog: polled every 5 ms, one taking 40
        // ms returns after about 40 ms with no "Running".
        const auto shown = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (!outcome->done && std::chrono::steady_clock::now() < shown && !IsSessionEnding())
            wxMilliSleep(5);
        // Past the grace period the dialog pumps every 20 ms; Cancel or the end of the session
        // only asks the job to stop, and the loop still waits for done so the outcome is not read
        // while the worker writes it.
        if (!outcome->done) {
            LExplorerRunPump& pump = run.Pump();
            pump.Begin(u"Copying...");
            while (!outcome->done) {
                if (pump.PumpAndCheckCancel() || IsSessionEnding())
                    job.RequestStop();
                wxMilliSleep(20);
            }
            pump.End();
        }
    }
    // The wait is bounded to five seconds.
    job.WaitForEnd(std::chrono::seconds(5));
    // Replaced on every Copy that got this far, so it is empty when nothing was copied.
    m_lastCopies = outcome->copies;
    if (!outcome->copies.empty())
        m_explorer.OnFolderChanged();
    if (!outcome->errors.empty())
        qv::GetUiHooks().ShowMessage(u"Not everything could be copied:\n" + outcome->errors, u"Copy",
                                     qv::MessageKind::Error);
}

void LAppExplorerFileCommands::OnNewFolder(wxCommandEvent&) {
    // New folder needs a listed folder to create it in.
    if (!CanChangeFiles() || m_explorer.GetFolder().empty())
        return;
    std::u16string created, error;
    // On success the list is read again so the new folder shows; created is not used further here.
    if (CreateNewFolder(m_explorer.GetFolder(), created, error)) {
        m_explorer.OnFolderChanged();
        return;
    }
    // One there already: nothing to tell.
    if (!error.empty())
        qv::GetUiHooks().ShowMessage(error, u"New folder", qv::MessageKind::Error);
}

void LAppExplorerFileCommands::OnCopyPath(wxCommandEvent&) {
    const std::vector<LSelectedEntry> selection = CopySelection();
    // Only a single selected entry with a non-empty path is copied; with none or several selected
    // the clipboard is left alone.
    if (selection.size() != 1 || selection[0].m_path.empty())
        return;
    std::u16string path = selection[0].m_path;
    // The parent entry stands for the listed folder's parent.
    const std::u16string_view view = path;
    // A ".." folder entry is passed through ExplorerParentFolder twice, once to drop the ".."
    // itself and once more to reach the listed folder's parent.
    if (selection[0].m_folder && (view == u".." || view.ends_with(u"/..")))
        path = ExplorerParentFolder(ExplorerParentFolder(path));
    CopyTextToClipboard(path);
}
