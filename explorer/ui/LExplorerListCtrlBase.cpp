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
    std::vector<std::u16string> paths;
    for (long row : GetSelectedRows()) {
        const WSFileRecord* record = GetRowRecord(row);
        if (record && !record->IsDrive() && !record->IsParentEntry() && !record->GetPath().empty())
            paths.push_back(record->GetPath());
    }
    if (paths.empty())
        return paths;
    const std::vector<LTrashFailure> failures = TrashFiles(paths);
    if (!failures.empty()) {
        std::u16string text = u"These could not be moved to the trash and were left where they are:\n";
        for (const LTrashFailure& failure : failures) {
            text += u"\n" + failure.m_path + u": " + failure.m_message;
            std::erase(paths, failure.m_path);
        }
        qv::GetUiHooks().ShowMessage(text, u"Move to Trash", qv::MessageKind::Error);
    }
    if (!paths.empty())
        DiskChanged();
    return paths;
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
