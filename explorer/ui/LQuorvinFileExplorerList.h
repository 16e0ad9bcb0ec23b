// The File Explorer's list: a virtual report list over the explorer's row model (one row per
// record of the shown folder, 14 columns), so that a folder of any size lists at once and
// scrolls without delay. It shows the listing's progress rows, sorts by a click on any column
// header (a second click reverses), draws hidden files greyed, the Valid and Signature images
// and each file type's icon, and takes each file's XML information from the reader. Renaming
// and Del come from LExplorerListCtrlBase. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/vector.h>

#include "explorer/core/LExplorerListModel.h"
#include "explorer/ui/LExplorerListCtrlBase.h"

class LQuorvinFileExplorerList : public LExplorerListCtrlBase, private LExplorerIconSource {
public:
    LQuorvinFileExplorerList(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~LQuorvinFileExplorerList() override;

    const LExplorerListModel& GetModel() const { return m_model; }
    // "Search in subfolders": rows show the paths below the folder.
    void SetFlat(bool flat) { m_model.SetFlat(flat); }

    // While a listing runs: "List is populated...", then the entries found so far.
    void ShowListingStarted();
    void SetEntriesFound(std::size_t count);
    void Clear();
    // Every record of the storage, sorted by the current column. The storage outlives the rows
    // (fill again or clear before its records go).
    void FillFromStorage(const WSFileStorage& storage);
    // Rows for the records: appended at the end, or in place of every row and sorted.
    void AddRecordItems(const std::vector<WSFileRecord*>& records, const WSFileStorage& storage, bool append);
    // The record changed on disk: its row is drawn again without its old XML information.
    void RefreshRecordItem(std::uint64_t recordId);
    // The rows of records about to go.
    void RemoveRecordItems(const std::unordered_set<std::uint64_t>& recordIds);

    // The reader run whose results the list takes (0: none); others are dropped.
    void SetCurrentReader(std::uint64_t jobId) { m_model.SetCurrentReader(jobId); }
    // Keeps a file's XML information from the current reader and draws its row again; false when
    // the reader is stale or no row shows the record.
    bool SetItemXMLInfo(std::uint64_t recordId, std::unique_ptr<LXMLInfo> info, std::uint64_t readerJob);
    void ClearXMLInfos();
    // The files whose XML information the reader still has to read, in row order.
    std::vector<LXMLInfoRequest> BuildReaderSnapshot() const { return m_model.BuildReaderSnapshot(); }

    // A click on the column's header: ascending by a new column, reversed by the same one; a
    // negative column sorts again by the current one. force: always ascending.
    void SortByKey(int column, bool force);

    std::vector<LExplorerItem> GetSelectedItems();
    std::vector<LExplorerItem> GetAllItems() const { return m_model.GetAllItems(); }
    void InvertSelection();

    WSFileRecord* GetRowRecord(long row) const override;
    // Also widens the columns to the font.
    bool SetFont(const wxFont& font) override;

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    int GetExtensionImage(std::u16string_view extension) override;
    void OnColumnClick(wxListEvent& event);
    // The model keeps the selection across a change of the rows; the control shows it.
    void SelectionToModel();
    void SelectionFromModel();
    template <typename Change> void ChangeRows(Change change);
    void ShowRows();
    void FitFixedColumns();

    LExplorerListModel m_model;
    wxVector<wxBitmapBundle> m_images;
    mutable wxItemAttr m_ghosted;
    std::uint64_t m_focusedRecord = 0; // kept across a change of the rows
};
