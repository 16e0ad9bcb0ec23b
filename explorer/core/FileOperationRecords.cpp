// The file operations' view of a list row. Kept apart from FileOperations.cpp: a record brings
// the folder store and its XML writer along, which the trash, copy and New folder need not load.
#include "explorer/core/FileOperations.h"
#include "explorer/core/WSFileRecord.h"

bool CanRenameRecord(const WSFileRecord* record) {
    return record && !record->IsDrive() && !record->IsParentEntry() && !record->GetPath().empty();
}

LSelectedEntry SnapshotRecord(const WSFileRecord& record) {
    LSelectedEntry entry;
    entry.m_path = record.GetPath();
    entry.m_folder = record.IsFolder();
    entry.m_drive = record.IsDrive();
    return entry;
}
