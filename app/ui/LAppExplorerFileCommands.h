// The File Explorer's file commands on a copy of the list's selection: Delete (the list's Del
// key does the same; asks, then the trash), Copy (each selected file or folder beside itself,
// on a worker while "Running" shows with Cancel), New folder (in the listed folder) and Copy
// path to Clipboard. The list is read again after a change. The work is explorer/core's
// FileOperations.
#pragma once

#include <string>
#include <vector>

#include "explorer/core/FileOperations.h"

class CMainFrame;
class LAppFileExplorer;
class LExplorerRunHost;
class wxCommandEvent;

class LAppExplorerFileCommands {
public:
    LAppExplorerFileCommands(LAppFileExplorer& explorer, LExplorerRunHost& runHost)
        : m_explorer(explorer), m_runHost(runHost) {}
    // Binds the commands. Null: the window is going.
    void Attach(CMainFrame* frame);

    // The copies made by the last Copy (tests, and the selection after it).
    const std::vector<std::u16string>& GetLastCopies() const { return m_lastCopies; }

private:
    std::vector<LSelectedEntry> CopySelection() const;
    bool CanChangeFiles() const;
    void OnDelete(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnNewFolder(wxCommandEvent& event);
    void OnCopyPath(wxCommandEvent& event);

    LAppFileExplorer& m_explorer;
    LExplorerRunHost& m_runHost;
    CMainFrame* m_frame = nullptr;
    std::vector<std::u16string> m_lastCopies;
};
