/*
 * Chooses what a command acts on from the page shown, and copies the File Explorer's rows into
 * plain LExplorerRunItem values. CopyExplorerSelection reads records, paths and any cached XML
 * information from the model in one pass. Files and WithoutParentEntry then only filter that copy,
 * keeping its row order.
 */
#include "app/core/ExplorerSelection.h"

#include "explorer/core/LExplorerListModel.h"
#include "explorer/core/WSFileRecord.h"

LCommandTarget CommandTargetOf(LMainTabPage page) {
    switch (page) {
    case LMainTabPage::Editor:
        return LCommandTarget::ActiveDocument;
    case LMainTabPage::FileExplorer:
        return LCommandTarget::ExplorerSelection;
    case LMainTabPage::Reports:
    case LMainTabPage::LargeFileViewer:
        // Reports and the large-file viewer fall out of the switch and get None, as would any page
        // not listed.
        break;
    }
    return LCommandTarget::None;
}

std::vector<LExplorerRunItem> LExplorerSelection::Files() const {
    std::vector<LExplorerRunItem> files;
    for (const LExplorerRunItem& item : items)
        if (item.isFile)
            files.push_back(item);
    return files;
}

std::vector<LExplorerRunItem> LExplorerSelection::WithoutParentEntry() const {
    std::vector<LExplorerRunItem> rest;
    for (const LExplorerRunItem& item : items)
        if (!item.isParentEntry)
            rest.push_back(item);
    return rest;
}

LExplorerSelection CopyExplorerSelection(const LExplorerListModel& model,
                                         const std::vector<LExplorerItem>& selected, LSelectionRows rows) {
    LExplorerSelection selection;
    selection.flat = model.IsFlat();
    // With AllWhenNone and nothing selected, every row of the model is copied. If the model is
    // empty too, the loop walks the empty selection and the result has no items.
    const std::vector<LExplorerItem> all = selected.empty() && rows == LSelectionRows::AllWhenNone
                                               ? model.GetAllItems()
                                               : std::vector<LExplorerItem>();
    for (const LExplorerItem& row : all.empty() ? selected : all) {
        const WSFileRecord* record = row.m_record;
        // Rows without a record, such as a placeholder while the list fills, are skipped.
        if (!record)
            continue;
        LExplorerRunItem item;
        item.recordId = record->GetId();
        item.path = record->GetPath();
        item.isFile = record->IsFile();
        item.isFolder = record->IsFolder() || record->IsDrive();
        item.row = row.m_row;
        item.isParentEntry = record->IsParentEntry();
        // XML information is looked up only for files and only as far as the model has read it;
        // otherwise xmlInfoRead stays false and targetNamespace stays empty.
        if (const LXMLInfo* info = item.isFile ? model.FindXMLInfo(record->GetId()) : nullptr) {
            item.xmlInfoRead = true;
            item.targetNamespace = info->m_targetNamespace;
        }
        selection.items.push_back(std::move(item));
    }
    return selection;
}
