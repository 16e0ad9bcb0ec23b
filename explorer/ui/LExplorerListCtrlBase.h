// A list of files that offers the file operations of an explorer: a row's label renames its
// file in place (never over another file), and Del sends the selected files to the desktop's
// trash after asking (deleting for good only after a second question, where there is no trash). Which record
// a row shows is the derived list's business.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "explorer/ui/LListCtrl.h"

class WSFileRecord;

class LExplorerListCtrlBase : public LListCtrl {
public:
    LExplorerListCtrlBase(wxWindow* parent, wxWindowID id, long style);

    // The record a row shows; null for a row that shows none.
    virtual WSFileRecord* GetRowRecord(long row) const = 0;

    // Called after the list changed files on disk itself (renamed, trashed), so that the owner
    // brings the rows up to date at once rather than when its watcher tells.
    void SetDiskChangedHandler(std::function<void()> handler) { m_onDiskChanged = std::move(handler); }

    // Whether a row's label may be edited: it shows a record that is neither a drive nor the
    // parent entry.
    bool CanEditLabel(long row) const;
    // Renames the row's file to newName in its folder; false (the message shown) when it is
    // refused or fails. The row keeps its text until the folder is read again.
    bool RenameRow(long row, const std::u16string& newName);
    // Asks, then sends the selected files and folders (never a drive or the parent entry) to
    // the trash (DeleteWithQuestions); those that could not go are listed in one message. The
    // paths that went.
    std::vector<std::u16string> TrashSelected();

    std::vector<long> GetSelectedRows() const;

private:
    void OnBeginLabelEdit(wxListEvent& event);
    void OnEndLabelEdit(wxListEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void DiskChanged();

    std::function<void()> m_onDiskChanged;
};
