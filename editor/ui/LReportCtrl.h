// LReportCtrl: the program's report list. wxListCtrl has no tree rows, no area under a row and
// no text for an empty list, so the report windows use this control: a header with resizable
// columns (a click sorts through the sort callback) over a wxVScrolledWindow with rows of
// variable height. Rows form a one-level tree (top rows with child rows under an expand
// glyph), may be bold, carry an image and item data, and may have a preview area under them
// that a callback draws across all columns. Previews to be measured are measured only when
// their row is first needed (scrolled into view), so that 100,000 rows fill at once.
//
// Rows are addressed by their index in the whole list, children included (-1: none); inserting
// or deleting rows moves the indexes after them. The notifications come from user actions only,
// never from calls: selection changed, click and right click (both vetoable: a veto keeps the
// selection as it was), double click or Enter (vetoable: a veto keeps a top row from toggling).
#pragma once

#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/window.h>
#include <wx/withimages.h>

#include "editor/core/LReportTree.h"

class LReportCtrl;
class LReportCtrlBody;
class LReportHeader;

class LReportEvent : public wxNotifyEvent {
public:
    explicit LReportEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}

    // The row concerned (-1: none, a click beside the rows that cleared the selection).
    long GetItem() const { return m_item; }
    void SetItem(long item) { m_item = item; }
    // The column clicked (-1 beside the columns or in the preview area).
    int GetColumn() const { return m_column; }
    void SetColumn(int column) { m_column = column; }
    // Selection changed: whether the row is selected now.
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    wxIntPtr GetData() const { return m_data; }
    void SetData(wxIntPtr data) { m_data = data; }
    // Where the mouse was, in the control's client coordinates.
    wxPoint GetPoint() const { return m_point; }
    void SetPoint(const wxPoint& point) { m_point = point; }

    wxEvent* Clone() const override { return new LReportEvent(*this); }

private:
    long m_item = -1;
    int m_column = -1;
    bool m_selected = false;
    wxIntPtr m_data = 0;
    wxPoint m_point;
};

wxDECLARE_EVENT(EVT_REPORT_SELECTION_CHANGED, LReportEvent);
wxDECLARE_EVENT(EVT_REPORT_ITEM_CLICK, LReportEvent);
wxDECLARE_EVENT(EVT_REPORT_ITEM_DCLICK, LReportEvent);
wxDECLARE_EVENT(EVT_REPORT_ITEM_RCLICK, LReportEvent);

// Measures and draws the area under a row, across all columns.
class LReportPreview {
public:
    virtual ~LReportPreview() = default;
    // The height the preview of the row needs at the given width.
    virtual int MeasurePreview(const LReportCtrl& ctrl, long item, wxDC& dc, int width) = 0;
    // rect: the preview area; selected and focused: the row's state, for the text colour.
    virtual void DrawPreview(const LReportCtrl& ctrl, long item, wxDC& dc, const wxRect& rect, bool selected,
                             bool focused) = 0;
};

class LReportCtrl : public wxWindow, public wxWithImages {
public:
    // A preview height that the preview callback measures when the row first shows.
    static constexpr int kMeasurePreview = qv::kReportMeasurePreview;

    LReportCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxBORDER_THEME);
    ~LReportCtrl() override;

    // Columns
    int AppendColumn(const wxString& title, int width = 80, int minWidth = 20,
                     wxAlignment align = wxALIGN_LEFT);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // The header shows the bitmap in place of the title.
    void SetColumnBitmap(int column, const wxBitmapBundle& bitmap);
    // The column's cells hold paths: one too wide for its cell loses the middle of its folder
    // part, so that the file name stays in view (other cells are cut at their end).
    void SetPathColumn(int column, bool paths = true);
    // The width a column needs to show the text whole in a row (the rows' font, or their bold
    // font), and the width a header needs to show its title whole (with the sort mark).
    int GetCellWidthFor(const wxString& text, bool bold = false) const;
    int GetHeaderWidthFor(int column) const;

    // Rows
    // Inserts a top row before row pos (at the end past it; after the children when pos is
    // one of them); returns its index.
    long InsertItem(long pos, const wxString& text, int image = -1);
    long AppendItem(const wxString& text, int image = -1);
    // Appends a child row under a top row (under a child's parent when given a child).
    long AppendChild(long parent, const wxString& text, int image = -1);
    // Deletes a row, a top row with its children.
    void DeleteItem(long item);
    void DeleteAllItems();
    long GetItemCount() const;
    void SetItemText(long item, int column, const wxString& text);
    wxString GetItemText(long item, int column = 0) const;
    int GetItemImage(long item) const;
    void SetItemData(long item, wxIntPtr data);
    wxIntPtr GetItemData(long item) const;
    void SetItemBold(long item, bool bold = true);
    // 0 no preview, > 0 that height, kMeasurePreview measured by the preview callback.
    void SetItemPreviewHeight(long item, int height);
    long GetItemParent(long item) const;
    long GetChildCount(long item) const;
    void Expand(long item);
    void Collapse(long item);
    bool IsExpanded(long item) const;

    // Selection
    void SetSingleSelection(bool single);
    void SelectItem(long item, bool select = true);
    bool IsSelected(long item) const;
    void ClearSelection();
    std::vector<long> GetSelectedItems() const;
    long GetSelectedCount() const;
    long GetFocusedItem() const;
    // Scrolls (and expands the parent) so that the row shows whole.
    void EnsureVisible(long item);

    // What the cell shows at its column's present width: the text, or the text cut to fit.
    wxString GetShownText(long item, int column) const;

    // Shown while the list has no rows.
    void SetNoItemsText(const wxString& text);
    const wxString& GetNoItemsText() const { return m_noItemsText; }

    // The preview callback (not owned); null draws no previews.
    void SetPreview(LReportPreview* preview);
    // The sort callback: compare(a, b, column) < 0 when row a goes before row b (both indexes
    // as they were before sorting). A header click sorts by that column, a second one reverses.
    void SetSortCallback(std::function<int(long a, long b, int column)> compare);
    void SortItems(int column, bool ascending = true);

    // The row at a point of the rows window (GetRowsWindow's client coordinates), -1 none;
    // column gets the column (-1 in the preview or beside the columns).
    long HitTest(const wxPoint& point, int* column = nullptr) const;
    // The row's rectangle (line and preview) in the rows window; empty when it is not in view.
    wxRect GetItemRect(long item) const;
    // Its preview area; empty when it has none or is not in view.
    wxRect GetPreviewRect(long item) const;
    // The window that shows the rows (under the header), and the header.
    wxWindow* GetRowsWindow() const;
    wxWindow* GetHeaderWindow() const;
    // Rows that fit into the rows window as the first shown ones are; whether all rows fit.
    int GetCountPerPage() const;
    bool AllRowsFit() const;
    // How many previews were measured so far (they are measured as rows come into view).
    long GetMeasuredPreviewCount() const { return m_measuredPreviews; }

    // The one word wrap of previews, for measuring and for drawing: the text broken to the
    // width in the DC's font (tabs expanded, '&' drawn as it is). Draw returns the bottom of the
    // text drawn; text that does not fit the rectangle ends in an ellipsis.
    static int MeasureWrappedText(wxDC& dc, const wxString& text, int width);
    static int DrawWrappedText(wxDC& dc, const wxString& text, const wxRect& rect);

    bool SetFont(const wxFont& font) override;
    bool SetForegroundColour(const wxColour& colour) override;
    bool SetBackgroundColour(const wxColour& colour) override;

protected:
    // Images set again (SetImages, SetImageList): also after replacing images in the list.
    void OnImagesChanged() override;

private:
    friend class LReportCtrlBody;
    struct Cells {
        std::vector<wxString> texts;
        wxIntPtr data = 0;
        int image = -1;
        bool bold = false;
    };
    using Tree = qv::LReportTree<Cells>;

    bool Valid(long item) const { return item >= 0 && static_cast<std::size_t>(item) < m_rows.Count(); }
    void RowsChanged();
    void ContentChanged();
    void Sync() const;
    void LayoutChildren();
    void ColumnsChanged();
    void OnHeaderClick(int column);
    void UpdateFonts();
    const wxBitmap& RowBitmap(int image) const;
    bool IsPathColumn(std::size_t column) const;

    LReportHeader* m_header = nullptr;
    LReportCtrlBody* m_body = nullptr;
    mutable Tree m_rows;
    bool m_single = false;
    bool m_hasChildren = false;
    wxString m_noItemsText;
    LReportPreview* m_preview = nullptr;
    std::function<int(long, long, int)> m_compare;
    std::vector<bool> m_pathColumns; // by column; columns past its end hold no paths
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    mutable bool m_syncPending = false;
    mutable bool m_dirty = false;
    mutable long m_measuredPreviews = 0;
    mutable std::vector<wxBitmap> m_bitmaps; // row images by index, taken once
    wxFont m_font;                           // GetFont() asks the theme each time while no font was set
    wxFont m_boldFont;
    int m_lineHeight = 20;
};
