/*
 * Shows m_model in a virtual report list. The control keeps only the row count, the selection and
 * the focus, and asks m_model row by row for texts, images and the ghosted look through the OnGet*
 * overrides. Each change that moves rows runs through ChangeRows. It copies the selection and
 * focused record into the model, lets the model change, sets the new count and restores the
 * selection where the model now has it. The image list starts with ten status images, and
 * file-type icons are appended through GetExtensionImage.
 */
#include "explorer/ui/LQuorvinFileExplorerList.h"

#include <algorithm>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/settings.h>

#include "editor/core/LReportFiles.h"
#include "editor/ui/FileTypeIcons.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

wxString Wx(std::u16string_view text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

// The list's first ten images, in explorer_image order.
wxVector<wxBitmapBundle> StatusImages() {
    // A missing image leaves its place blank rather than stopping the window.
    wxLogNull quiet;
    wxVector<wxBitmapBundle> images;
    // Each image is explorer-<name>.png in the explorer folder under the program's folder.
    const std::string folder = qv::Utf16ToUtf8(qv::ProgramFolder()) + "explorer/explorer-";
    for (const char* name : {"folder", "valid", "invalid", "wellformed", "notwellformed", "noresults",
                             "signature", "signature-valid", "signature-invalid", "rules-warnings"}) {
        wxImage image;
        // A missing or unreadable file becomes a blank 16x16 image, so the later indexes keep
        // their places.
        if (!image.LoadFile(folder + name + ".png", wxBITMAP_TYPE_PNG) || !image.IsOk())
            image = wxImage(16, 16, true);
        images.push_back(wxBitmapBundle(wxBitmap(image)));
    }
    return images;
}

wxListColumnFormat ListFormat(LColumnAlign align) {
    switch (align) {
    case LColumnAlign::Centre:
        return wxLIST_FORMAT_CENTRE;
    case LColumnAlign::Right:
        return wxLIST_FORMAT_RIGHT;
    case LColumnAlign::Left:
        break;
    }
    return wxLIST_FORMAT_LEFT;
}

} // namespace

LQuorvinFileExplorerList::LQuorvinFileExplorerList(wxWindow* parent, wxWindowID id)
    : LExplorerListCtrlBase(parent, id, wxLC_REPORT | wxLC_VIRTUAL | wxLC_EDIT_LABELS),
      m_images(StatusImages()) {
    // The ten status images must fill indexes 0 to 9 before the first file-type icon.
    static_assert(explorer_image::kFirstFileIcon == 10);
    SetSmallImages(m_images);
    // The model calls back here for file-type icons; the destructor removes that link again before
    // the list is gone.
    m_model.SetIconSource(this);
    for (int column = 0; column < kExplorerColumnCount; ++column) {
        const LExplorerColumn& info = kExplorerColumns[column];
        AppendColumn(Wx(info.m_heading), ListFormat(info.m_align), FromDIP(info.m_width));
    }
    // The DIP widths just set are then widened to the font.
    FitFixedColumns();
    m_ghosted.SetTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    Bind(wxEVT_LIST_COL_CLICK, &LQuorvinFileExplorerList::OnColumnClick, this);
    ShowSortIndicator(m_model.GetSortColumn(), m_model.IsSortAscending());
}

LQuorvinFileExplorerList::~LQuorvinFileExplorerList() {
    m_model.SetIconSource(nullptr);
}

bool LQuorvinFileExplorerList::SetFont(const wxFont& font) {
    // Text extents change with the font, so the widths are fitted again.
    const bool changed = LExplorerListCtrlBase::SetFont(font);
    FitFixedColumns();
    return changed;
}

void LQuorvinFileExplorerList::FitFixedColumns() {
    // The widths in pixels were meant for a smaller font than GTK's: each column gets at least
    // the room of its heading, and "Size" and "Modified" that of their widest texts.
    const wxString modified = Wx(FormatReportTime(1798761599, ReportTimePatternFromLocale())); // 2026-12-31
    const int margin = FromDIP(24);
    for (int column = 0; column < kExplorerColumnCount; ++column) {
        // The larger of the scaled width and the heading plus a 24-DIP margin: a 60-pixel heading
        // at 100% scale needs 84, which wins over a smaller scaled width.
        int width = std::max(FromDIP(kExplorerColumns[column].m_width),
                             GetTextExtent(Wx(kExplorerColumns[column].m_heading)).x + margin);
        // Columns 2 and 3 must also fit a sample size text and a time formatted in the locale's
        // pattern.
        if (column == 2)
            width = std::max(width, GetTextExtent("1023 Bytes").x + margin);
        else if (column == 3)
            width = std::max(width, GetTextExtent(modified).x + margin);
        SetColumnWidth(column, width);
    }
}

int LQuorvinFileExplorerList::GetExtensionImage(std::u16string_view extension) {
    // Each call appends one image and sets the whole list again; the first call returns index 10.
    m_images.push_back(FileTypeIcon(extension));
    SetSmallImages(m_images);
    return static_cast<int>(m_images.size()) - 1;
}

void LQuorvinFileExplorerList::ShowRows() {
    SetItemCount(static_cast<long>(m_model.GetRowCount()));
    Refresh();
}

void LQuorvinFileExplorerList::SelectionToModel() {
    // With no focused row GetNextItem gives -1, GetRowRecord then gives null, and 0 is stored for
    // no focus.
    const WSFileRecord* focused = GetRowRecord(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
    m_focusedRecord = focused ? focused->GetId() : 0;
    m_model.ClearSelection();
    // The control's selection is copied into the model by row index.
    for (long row : GetSelectedRows())
        m_model.SetSelected(static_cast<std::size_t>(row), true);
}

void LQuorvinFileExplorerList::SelectionFromModel() {
    // Row -1 applies the state to every item; an empty list is skipped.
    if (GetItemCount() > 0)
        SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    for (const LExplorerItem& item : m_model.GetSelectedItems())
        SetItemState(static_cast<long>(item.m_row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The focus stays with its file too.
    const long focused = m_focusedRecord ? m_model.FindRow(m_focusedRecord) : -1;
    if (focused >= 0)
        SetItemState(focused, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
}

template <typename Change> void LQuorvinFileExplorerList::ChangeRows(Change change) {
    // The selection must reach the model before the change, while the row indexes still mean the
    // old order.
    SelectionToModel();
    change();
    SetItemCount(static_cast<long>(m_model.GetRowCount()));
    SelectionFromModel();
    ShowSortIndicator(m_model.GetSortColumn(), m_model.IsSortAscending());
    Refresh();
}

void LQuorvinFileExplorerList::ShowListingStarted() {
    if (GetItemCount() > 0)
        SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    m_model.ShowListingStarted();
    ShowRows();
}

void LQuorvinFileExplorerList::SetEntriesFound(std::size_t count) {
    const std::size_t before = m_model.GetRowCount();
    m_model.SetEntriesFound(count);
    // The count is set only when it changed.
    if (m_model.GetRowCount() != before)
        SetItemCount(static_cast<long>(m_model.GetRowCount()));
    // With exactly two rows, row 1 is redrawn on every call, even when the row count stayed the
    // same.
    if (m_model.GetRowCount() == 2)
        RefreshItem(1);
}

void LQuorvinFileExplorerList::Clear() {
    if (GetItemCount() > 0)
        SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    m_model.Clear();
    ShowRows();
}

void LQuorvinFileExplorerList::FillFromStorage(const WSFileStorage& storage) {
    if (GetItemCount() > 0)
        SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    m_model.FillFromStorage(storage);
    ShowSortIndicator(m_model.GetSortColumn(), m_model.IsSortAscending());
    ShowRows();
}

void LQuorvinFileExplorerList::AddRecordItems(const std::vector<WSFileRecord*>& records,
                                              const WSFileStorage& storage, bool append) {
    ChangeRows([&] { m_model.AddRecordItems(records, storage, append); });
}

void LQuorvinFileExplorerList::RefreshRecordItem(std::uint64_t recordId) {
    const long row = m_model.RefreshRecordItem(recordId);
    // A negative row redraws nothing.
    if (row >= 0)
        RefreshItem(row);
}

void LQuorvinFileExplorerList::RemoveRecordItems(const std::unordered_set<std::uint64_t>& recordIds) {
    ChangeRows([&] { m_model.RemoveRecordItems(recordIds); });
}

bool LQuorvinFileExplorerList::SetItemXMLInfo(std::uint64_t recordId, std::unique_ptr<LXMLInfo> info,
                                              std::uint64_t readerJob) {
    const long row = m_model.SetItemXMLInfo(recordId, std::move(info), readerJob);
    if (row < 0)
        return false;
    RefreshItem(row);
    return true;
}

void LQuorvinFileExplorerList::ClearXMLInfos() {
    m_model.ClearXMLInfos();
    Refresh();
}

void LQuorvinFileExplorerList::SortByKey(int column, bool force) {
    ChangeRows([&] { m_model.SortByKey(column, force); });
}

std::vector<LExplorerItem> LQuorvinFileExplorerList::GetSelectedItems() {
    // The user's selection lives in the control until copied here.
    SelectionToModel();
    return m_model.GetSelectedItems();
}

void LQuorvinFileExplorerList::InvertSelection() {
    SelectionToModel();
    m_model.InvertSelection();
    SelectionFromModel();
}

WSFileRecord* LQuorvinFileExplorerList::GetRowRecord(long row) const {
    // A negative row, as -1 from GetNextItem, gives null without asking the model.
    return row < 0 ? nullptr : m_model.GetRecord(static_cast<std::size_t>(row));
}

wxString LQuorvinFileExplorerList::OnGetItemText(long item, long column) const {
    return Wx(m_model.GetCellText(static_cast<std::size_t>(item), static_cast<int>(column)));
}

int LQuorvinFileExplorerList::OnGetItemImage(long item) const {
    return m_model.GetRowImage(static_cast<std::size_t>(item));
}

int LQuorvinFileExplorerList::OnGetItemColumnImage(long item, long column) const {
    if (column == 0)
        return OnGetItemImage(item);
    return m_model.GetCellImage(static_cast<std::size_t>(item), static_cast<int>(column));
}

wxItemAttr* LQuorvinFileExplorerList::OnGetItemAttr(long item) const {
    // All ghosted rows share m_ghosted with its grey text colour; null keeps the default look.
    return m_model.IsGhosted(static_cast<std::size_t>(item)) ? &m_ghosted : nullptr;
}

void LQuorvinFileExplorerList::OnColumnClick(wxListEvent& event) {
    // A click outside the columns has a negative column and is ignored; false leaves the sort
    // unforced.
    if (event.GetColumn() >= 0)
        SortByKey(event.GetColumn(), false);
}
