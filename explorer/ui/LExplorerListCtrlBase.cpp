#include "explorer/ui/LExplorerListCtrlBase.h"

#include "explorer/core/FileOperations.h"
#include "explorer/core/WSFileRecord.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

LExplorerListCtrlBase::LExplorerListCtrlBase(wxWindow* parent, wxWindowID id, long style)
    : LListCtrl(parent, id, style) {
    Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &LExplorerListCtrlBase::OnBeginLabelEdit, this);
    Bind(wxEVT_LIST_END_LABEL_EDIT, &LExplorerListCtrlBase::OnEndLabelEdit, this);
    Bind(wxEVT_LIST_KEY_DOWN, &LExplorerListCtrlBase::OnListKeyDown, this);
}

bool LExplorerListCtrlBase::CanEditLabel(long row) const {
    return CanRenameRecord(GetRowRecord(row));
}

std::vector<long> LExplorerListCtrlBase::GetSelectedRows() const {
    std::vector<long> rows;
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

bool LExplorerListCtrlBase::RenameRow(long row, const std::u16string& newName) {
    const WSFileRecord* record = GetRowRecord(row);
    if (!CanRenameRecord(record))
        return false;
    std::u16string error;
    if (!RenameFileNoReplace(record->GetPath(), newName, error)) {
        qv::GetUiHooks().ShowMessage(error, u"Rename", qv::MessageKind::Error);
        return false;
    }
    DiskChanged();
    return true;
}

std::vector<std::u16string> LExplorerListCtrlBase::TrashSelected() {
    // A copy of the selection: the list may change while the questions are shown.
    std::vector<LSelectedEntry> selection;
    for (long row : GetSelectedRows())
        if (const WSFileRecord* record = GetRowRecord(row))
            selection.push_back(SnapshotRecord(*record));
    const std::vector<std::u16string> gone =
        DeleteWithQuestions(FileAndFolderPaths(selection), qv::GetUiHooks());
    if (!gone.empty())
        DiskChanged();
    return gone;
}

void LExplorerListCtrlBase::OnBeginLabelEdit(wxListEvent& event) {
    if (!CanEditLabel(event.GetIndex()))
        event.Veto();
}

void LExplorerListCtrlBase::OnEndLabelEdit(wxListEvent& event) {
    // The row's text comes from its record: it changes when the folder is read again.
    event.Veto();
    if (event.IsEditCancelled() || GetSelectedItemCount() != 1)
        return;
    const wxScopedCharBuffer utf8 = event.GetLabel().utf8_str();
    const std::u16string name = qv::Utf8ToUtf16(std::string_view(utf8.data(), utf8.length()));
    // An emptied label changes nothing. The rename (and a message it may show) waits until the
    // edit box is gone; the row must still show the same file then.
    const long row = event.GetIndex();
    const WSFileRecord* record = GetRowRecord(row);
    if (name.empty() || !record)
        return;
    CallAfter([this, row, name, path = record->GetPath()] {
        const WSFileRecord* now = GetRowRecord(row);
        if (now && now->GetPath() == path)
            RenameRow(row, name);
    });
}

void LExplorerListCtrlBase::OnListKeyDown(wxListEvent& event) {
    if (event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_NUMPAD_DELETE)
        TrashSelected();
    else
        event.Skip();
}

void LExplorerListCtrlBase::DiskChanged() {
    if (m_onDiskChanged)
        m_onDiskChanged();
}
