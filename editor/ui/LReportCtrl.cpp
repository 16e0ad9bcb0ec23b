/*
 * A self-drawn report list: LReportCtrl puts a header, which owns the column list, above a body
 * that is a row-scrolled window, and keeps the rows in m_rows, a tree of top rows with optional
 * children. Row changes go through RowsChanged, which marks the rows dirty and queues one Sync
 * that brings the body's row count up to date; painting, keys and hit tests call Sync first so
 * that row numbers and heights match the tree. Each row is one line tall plus an optional preview
 * area, whose height a LReportPreview callback measures as rows come into view and whose text can
 * be wrapped through a shared cache. Clicks and keys in the body move the focus, select, expand
 * and collapse, and send LReportEvent notifications through the control's event handler, where a
 * handler can veto them.
 */
#include "editor/ui/LReportCtrl.h"

#include <algorithm>
#include <memory>

#include <wx/arrstr.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/hashmap.h>
#include <wx/headerctrl.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/vscroll.h>

#include "grid/core/TextWrap.h"
#include "grid/ui/ShapedText.h"

// The notifications the body sends; each is sent through the control's event handler with the
// control as event object.
wxDEFINE_EVENT(EVT_REPORT_SELECTION_CHANGED, LReportEvent);
wxDEFINE_EVENT(EVT_REPORT_ITEM_CLICK, LReportEvent);
wxDEFINE_EVENT(EVT_REPORT_ITEM_DCLICK, LReportEvent);
wxDEFINE_EVENT(EVT_REPORT_ITEM_RCLICK, LReportEvent);

namespace {

constexpr int kCellMargin = 4;  // text inset on both sides of a cell
constexpr int kIndent = 16;     // child rows, and the expand glyph of top rows
constexpr int kImageGap = 4;    // between a row image and its text
constexpr int kImageSize = 16;  // rows keep room for images of this height
constexpr int kLineScroll = 20; // horizontal scroll step
// Marks "no item" and "no row"; item numbers (the tree's order) and shown rows (what scrolls) are
// kept apart, and ItemAt and RowOf convert between them.
constexpr std::size_t npos = qv::LReportTree<int>::npos;

using qv::text::DCTextWidth;
using qv::text::FindPieces;
using qv::text::FromU16;
using qv::text::LinePiece;
using qv::text::MeasuredParagraph;
using qv::text::ToU16;

// A cell's text too wide for it: a path loses the middle of its folder so that the file name
// stays, any other text is cut at its end.
wxString CutCellText(wxDC& dc, const wxString& text, int width, bool path) {
    // Only text with no tab or line break is shortened as a path; any other goes to Ellipsize,
    // whose line breaks are then turned into blanks so the cut text stays on one line.
    if (path && text.find_first_of("\t\n") == wxString::npos)
        return FromU16(qv::ShortenPath(ToU16(text), width, DCTextWidth(dc)));
    wxString shortened =
        wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, width, wxELLIPSIZE_FLAGS_EXPAND_TABS);
    shortened.Replace("\n", " ");
    return shortened;
}

bool FitsCell(const qv::text::TextLine& line, const wxString& text, int width) {
    // Text with a tab or line break never counts as fitting, so it always goes through
    // CutCellText, even when it is narrow.
    return line.GetSize().x <= width && text.find_first_of("\t\n") == wxString::npos;
}

} // namespace

// The header: its columns are kept here, so that widths can be set from code too.
class LReportHeader : public wxHeaderCtrl {
public:
    LReportHeader(wxWindow* parent) : wxHeaderCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0) {}
    // wx asks for each column by index below the count last given to SetColumnCount, so that count
    // is set again after every change to columns.
    const wxHeaderColumn& GetColumn(unsigned int idx) const override { return columns[idx]; }
    // Sums the width of every column; this is the width the body scrolls over.
    int TotalWidth() const {
        int total = 0;
        for (const wxHeaderColumnSimple& c : columns)
            total += c.GetWidth();
        return total;
    }
    // Repaints the column and the ones after it. wx repaints from the column's start to the right
    // edge, a rectangle of negative width when the column starts past it (a header not sized yet,
    // as while the list is made), which GDK's region code refuses: the whole header then.
    void ColumnChanged(int column) {
        // Adds up the widths of the shown columns before this one: with shown columns of 30 and
        // 70, column 2 starts at 100, and a header still 0 pixels wide gets a whole Refresh.
        int start = 0;
        for (int c = 0; c < column; ++c)
            start += columns[static_cast<std::size_t>(c)].IsHidden()
                         ? 0
                         : columns[static_cast<std::size_t>(c)].GetWidth();
        if (start < GetClientSize().x)
            UpdateColumn(static_cast<unsigned>(column));
        else
            Refresh();
    }
    // The header's columns in order; the body reads widths and alignments from here while drawing
    // and hit-testing.
    std::vector<wxHeaderColumnSimple> columns;
};

// The rows under the header.
class LReportCtrlBody : public wxVScrolledWindow {
public:
    explicit LReportCtrlBody(LReportCtrl* ctrl)
        : wxVScrolledWindow(ctrl, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE),
          m_ctrl(ctrl) {
        // Scrolling repaints from the new first row: moving the window's pixels would need the
        // heights of every row scrolled over.
        EnablePhysicalScrolling(false);
        // The system does not erase the background; OnPaint clears it itself through the buffered
        // DC.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &LReportCtrlBody::OnPaint, this);
        Bind(wxEVT_SIZE, &LReportCtrlBody::OnSize, this);
        Bind(wxEVT_LEFT_DOWN, &LReportCtrlBody::OnLeftDown, this);
        Bind(wxEVT_LEFT_DCLICK, &LReportCtrlBody::OnLeftDClick, this);
        Bind(wxEVT_RIGHT_DOWN, &LReportCtrlBody::OnRightDown, this);
        Bind(wxEVT_KEY_DOWN, &LReportCtrlBody::OnKeyDown, this);
        // Selection colours and the focus rectangle depend on focus, so gaining or losing it
        // repaints.
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            Refresh();
            e.Skip();
        });
        Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            Refresh();
            e.Skip();
        });
        // Scroll events of both orientations come to OnHScroll, which skips the vertical ones so
        // the base window still scrolls rows.
        for (const auto& type : std::initializer_list<wxEventTypeTag<wxScrollWinEvent>>{
                 wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                 wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                 wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
            Bind(type, &LReportCtrlBody::OnHScroll, this);
    }

    int XOffset() const { return m_xOffset; }

    // The preview width: the columns' width, at least the window's.
    int PreviewWidth() const { return std::max(m_ctrl->m_header->TotalWidth(), GetClientSize().x); }

    // A new width for previews forgets the measured heights (they are measured again as rows show).
    void CheckPreviewWidth() {
        const int width = PreviewWidth();
        if (width == m_previewWidth)
            return;
        m_previewWidth = width;
        // Preview heights hang on the width text is wrapped to, so a new width makes every
        // measured height stale.
        m_ctrl->m_rows.ForgetMeasuredPreviews();
        if (GetRowCount() > 0)
            RefreshAll();
    }

    void UpdateHScroll() {
        const int total = m_ctrl->m_header->TotalWidth();
        const int client = GetClientSize().x;
        const int old = m_xOffset;
        // No horizontal scroll bar when the columns fit or the window has no width; otherwise the
        // offset is clamped to total - client: with columns 400 wide, a 300 pixel client and an
        // offset of 150, it becomes 100.
        if (total <= client || client <= 0) {
            m_xOffset = 0;
            SetScrollbar(wxHORIZONTAL, 0, 0, 0);
        } else {
            m_xOffset = std::clamp(m_xOffset, 0, total - client);
            SetScrollbar(wxHORIZONTAL, m_xOffset, client, total);
        }
        // The header is scrolled by the same amount so its titles stay above their columns.
        if (old != m_xOffset)
            m_ctrl->m_header->ScrollWindow(old - m_xOffset, 0);
    }

    wxCoord OnGetRowHeight(size_t row) const override {
        // The tree gives the row's height from the line height and the preview; the lambda gives a
        // preview height for an item, 0 without a preview callback, and counts each measurement in
        // m_measuredPreviews.
        return m_ctrl->m_rows.RowHeight(row, m_ctrl->m_lineHeight, [this](std::size_t item) {
            if (!m_ctrl->m_preview)
                return 0;
            ++m_ctrl->m_measuredPreviews;
            return m_ctrl->m_preview->MeasurePreview(*m_ctrl, static_cast<long>(item), MeasureDC(),
                                                     PreviewWidth());
        });
    }

    // A DC to measure previews with: scrolling measures a page of rows at a time, and a client
    // DC costs more to set up than a row to measure. It lasts until the events queued now ran.
    wxDC& MeasureDC() const {
        // OnGetRowHeight is const, hence the cast; the DC is made once and dropped by CallAfter
        // once the queued events have run, so a page of measurements shares it.
        auto* self = const_cast<LReportCtrlBody*>(this);
        if (!m_measureDC) {
            m_measureDC = std::make_unique<wxClientDC>(self);
            self->CallAfter([self] { self->m_measureDC.reset(); });
        }
        m_measureDC->SetFont(m_ctrl->m_font); // the callback may have changed it
        return *m_measureDC;
    }

    // Shown row at a y of the client area, npos below the rows; top gets the row's top.
    std::size_t RowAtY(int y, int* top = nullptr) const {
        // Walks down from the first row in view adding heights; with heights 20, 60 and 20 from
        // the top, y = 70 falls in the second row with top 20. It stops past the bottom of the
        // window, so rows out of view are never measured.
        if (y < 0)
            return npos;
        const std::size_t end = GetRowCount();
        int t = 0;
        for (std::size_t r = GetVisibleRowsBegin(); r < end; ++r) {
            const int h = OnGetRowHeight(r);
            if (y < t + h) {
                if (top)
                    *top = t;
                return r;
            }
            t += h;
            if (t > GetClientSize().y)
                break;
        }
        return npos;
    }

    // The top of a shown row in the client area, when it is at or below the first row in view.
    bool RowTop(std::size_t row, int& top) const {
        const std::size_t first = GetVisibleRowsBegin();
        // A row above the first one in view, or one that starts below the window, has no top here.
        if (row < first)
            return false;
        int t = 0;
        for (std::size_t r = first; r < row; ++r) {
            t += OnGetRowHeight(r);
            if (t > GetClientSize().y)
                return false;
        }
        top = t;
        return true;
    }

    // Scrolls so that the row shows whole (from the top when it is taller than the window).
    void ShowRow(std::size_t row) {
        // A row above the view is scrolled to the top; a row below is brought in at the bottom.
        const std::size_t first = GetVisibleRowsBegin();
        if (row < first) {
            ScrollToRow(row);
            return;
        }
        const int height = GetClientSize().y;
        int t = 0;
        for (std::size_t r = first; r <= row; ++r) {
            t += OnGetRowHeight(r);
            if (t > height)
                break;
        }
        // The row's bottom is inside the window: no scrolling.
        if (t <= height)
            return;
        // the first row from which rows up to this one fit
        std::size_t start = row;
        int used = OnGetRowHeight(row);
        while (start > 0 && used + OnGetRowHeight(start - 1) <= height) {
            --start;
            used += OnGetRowHeight(start);
        }
        ScrollToRow(start);
    }

    // Counts whole rows from the first in view; when every remaining row fits, the empty space
    // below is counted in line heights, so a window 100 high with two 20 pixel rows and line
    // height 20 gives 2 + 60 / 20 = 5.
    int RowsFitting() const {
        const int height = GetClientSize().y;
        int t = 0;
        int n = 0;
        for (std::size_t r = GetVisibleRowsBegin(); r < GetRowCount(); ++r) {
            t += OnGetRowHeight(r);
            if (t > height)
                break;
            ++n;
        }
        if (GetRowCount() == 0 || t <= height)
            n += std::max(0, (height - t) / std::max(1, m_ctrl->m_lineHeight));
        return n;
    }

    long ColumnAtX(int x) const {
        // x is in the window's client area, so column edges are shifted left by the horizontal
        // offset; x right of the last column gives -1.
        int left = -m_xOffset;
        for (std::size_t c = 0; c < m_ctrl->m_header->columns.size(); ++c) {
            const int w = m_ctrl->m_header->columns[c].GetWidth();
            if (x >= left && x < left + w)
                return static_cast<long>(c);
            left += w;
        }
        return -1;
    }

    // How far a cell's text starts right of its margin, as DrawRow lays it out: column 0 leaves
    // room for the indent, the expand glyph and the row's image.
    int TextInset(std::size_t item, std::size_t column) const {
        if (column != 0)
            return 0;
        int inset = 0;
        if (m_ctrl->m_hasChildren)
            inset += m_ctrl->m_rows.At(item).child ? 2 * kIndent : kIndent;
        const wxBitmap& bitmap = m_ctrl->RowBitmap(m_ctrl->m_rows.Cells(item).image);
        if (bitmap.IsOk())
            inset += bitmap.GetLogicalSize().x + kImageGap;
        return inset;
    }

private:
    bool Focused() const { return HasFocus(); }

    wxRect GlyphRect(const wxRect& line) const {
        return wxRect(line.x + 2, line.y + (line.height - 12) / 2, 12, 12);
    }

    void OnPaint(wxPaintEvent&) {
        // Sync first so the row count painted matches the tree.
        m_ctrl->Sync();
        wxAutoBufferedPaintDC dc(this);
        const wxColour back = m_ctrl->GetBackgroundColour();
        dc.SetBackground(wxBrush(back));
        dc.Clear();
        const wxSize client = GetClientSize();
        if (GetRowCount() == 0) {
            if (!m_ctrl->m_noItemsText.empty()) {
                dc.SetFont(m_ctrl->GetFont());
                dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
                // centred lines near the top, '&' drawn as it is
                int y = m_ctrl->m_lineHeight / 2;
                // No escape character: every '\n' splits the text.
                for (const wxString& line : wxSplit(m_ctrl->m_noItemsText, '\n', '\0')) {
                    const wxSize size = dc.GetTextExtent(line);
                    dc.DrawText(line, (client.x - size.x) / 2, y);
                    // An empty line still moves down by a character's height.
                    y += std::max(size.y, dc.GetCharHeight());
                }
            }
            return;
        }
        // Rows outside the update region are skipped, but their heights still move y on.
        const wxRegion& update = GetUpdateRegion();
        const int width = PreviewWidth();
        PaintState state;
        int y = 0;
        for (std::size_t r = GetVisibleRowsBegin(); r < GetVisibleRowsEnd() && y < client.y; ++r) {
            const int h = OnGetRowHeight(r);
            // The row rectangle starts at the scrolled-off left edge and spans the preview width,
            // so selection fills the scrolled width as well.
            const wxRect rowRect(-m_xOffset, y, width, h);
            if (update.Contains(wxRect(0, y, client.x, h)) != wxOutRegion)
                DrawRow(dc, m_ctrl->m_rows.ItemAt(r), rowRect, state);
            y += h;
        }
    }

    // What the DC was last given while painting, so that rows set font and colour only when
    // they change.
    struct PaintState {
        // -1 matches neither bold nor normal, so the first row drawn always sets the font.
        int bold = -1;
        wxColour text;
    };

    void DrawRow(wxDC& dc, std::size_t item, const wxRect& rowRect, PaintState& state) {
        const LReportCtrl::Tree& rows = m_ctrl->m_rows;
        const LReportCtrl::Cells& cells = rows.Cells(item);
        const bool selected = rows.IsSelected(item);
        const bool focused = Focused();
        wxRendererNative& renderer = wxRendererNative::Get();
        // The selection covers the whole row, preview area too; the focus rectangle covers only
        // the first line and is drawn only with multiple selection.
        if (selected)
            renderer.DrawItemSelectionRect(this, dc, rowRect,
                                           wxCONTROL_SELECTED | (focused ? int(wxCONTROL_FOCUSED) : 0));
        const wxRect line(rowRect.x, rowRect.y, rowRect.width, m_ctrl->m_lineHeight);
        if (focused && rows.Focus() == item && !m_ctrl->m_single)
            renderer.DrawFocusRect(this, dc, line, 0);
        // Unselected rows take the control's colour; selected rows take the highlight text colour
        // while focused and the list box highlight text colour otherwise.
        const wxColour text = !selected ? m_ctrl->GetForegroundColour()
                              : focused ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                        : wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXHIGHLIGHTTEXT);
        if (text != state.text) {
            dc.SetTextForeground(text);
            state.text = text;
        }
        if (state.bold != int(cells.bold)) {
            dc.SetFont(cells.bold ? m_ctrl->m_boldFont : m_ctrl->m_font);
            state.bold = cells.bold;
        }
        const auto& columns = m_ctrl->m_header->columns;
        const int clientWidth = GetClientSize().x;
        int x = line.x;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int w = columns[c].GetWidth();
            const wxRect full(x, line.y, w, line.height);
            x += w;
            // Columns wholly left or right of the window are skipped, with x already moved past
            // them.
            if (full.GetRight() < 0 || full.x > clientWidth)
                continue;
            wxRect cell = full;
            cell.Deflate(kCellMargin, 0);
            // Column 0 makes the same room as TextInset: one indent for every row once the list
            // has children, a second for child rows, then the image and its gap.
            if (c == 0) {
                if (m_ctrl->m_hasChildren) {
                    if (rows.At(item).child) {
                        cell.x += kIndent;
                        cell.width -= kIndent;
                    } else if (rows.ChildCount(item) > 0) {
                        // Clipped to the column so the glyph does not paint into column 1 when
                        // column 0 is narrow.
                        wxDCClipper clip(dc, full);
                        renderer.DrawTreeItemButton(this, dc,
                                                    GlyphRect(wxRect(full.x, cell.y, 0, cell.height)),
                                                    rows.At(item).expanded ? int(wxCONTROL_EXPANDED) : 0);
                    }
                    cell.x += kIndent;
                    cell.width -= kIndent;
                }
                const wxBitmap& bitmap = m_ctrl->RowBitmap(cells.image);
                if (bitmap.IsOk()) {
                    const wxSize size = bitmap.GetLogicalSize();
                    const wxPoint at(cell.x, cell.y + (cell.height - size.y) / 2);
                    // Clipping is set up only when the image crosses the column's right edge.
                    if (at.x + size.x <= full.GetRight()) {
                        dc.DrawBitmap(bitmap, at, true);
                    } else {
                        wxDCClipper clip(dc, full);
                        dc.DrawBitmap(bitmap, at, true);
                    }
                    cell.x += size.x + kImageGap;
                    cell.width -= size.x + kImageGap;
                }
            }
            // Columns without text, or with no room left after the indent and image, draw nothing.
            if (c >= cells.texts.size() || cells.texts[c].empty() || cell.width <= 0)
                continue;
            DrawCellText(dc, cells.texts[c], cell, columns[c].GetAlignment(), m_ctrl->IsPathColumn(c));
        }
        // The area below the first line belongs to the preview callback, clipped to it and given
        // the normal font.
        if (rowRect.height > line.height && m_ctrl->m_preview) {
            const wxRect preview(rowRect.x, line.GetBottom() + 1, rowRect.width,
                                 rowRect.height - line.height);
            wxDCClipper clip(dc, preview);
            dc.SetFont(m_ctrl->m_font);
            m_ctrl->m_preview->DrawPreview(*m_ctrl, static_cast<long>(item), dc, preview, selected, focused);
            // the callback may have changed them
            state = PaintState();
        }
    }

    // One line of text in a cell: '&' drawn as it is, an ellipsis when it is too wide.
    static void DrawCellText(wxDC& dc, const wxString& text, const wxRect& cell, wxAlignment align,
                             bool path) {
        // The text is laid out once; when it fits, that layout is drawn as it is.
        const qv::text::TextLine line(dc, text);
        wxCoord width = line.GetSize().x;
        wxCoord height = line.GetSize().y;
        wxString shortened;
        const bool whole = FitsCell(line, text, cell.width);
        if (!whole) {
            shortened = CutCellText(dc, text, cell.width, path);
            dc.GetTextExtent(shortened, &width, &height);
        }
        int x = cell.x;
        // Right alignment puts the text's last pixel on the cell's: a cell at x 10, 100 wide, with
        // text 40 wide draws it at 109 + 1 - 40 = 70.
        if (align & wxALIGN_RIGHT)
            x = cell.GetRight() + 1 - width;
        else if (align & wxALIGN_CENTER_HORIZONTAL)
            x = cell.x + (cell.width - width) / 2;
        const int y = cell.y + (cell.height - height) / 2;
        if (whole) {
            line.Draw(dc, x, y);
        } else if (width > cell.width) {
            wxDCClipper clip(dc, cell);
            qv::text::DrawTextLine(dc, shortened, x, y);
        } else {
            qv::text::DrawTextLine(dc, shortened, x, y);
        }
    }

    void OnSize(wxSizeEvent& e) {
        UpdateHScroll();
        CheckPreviewWidth();
        // Skip lets the base window handle the size as well.
        e.Skip();
    }

    void OnHScroll(wxScrollWinEvent& e) {
        if (e.GetOrientation() != wxHORIZONTAL) {
            e.Skip();
            return;
        }
        const int client = GetClientSize().x;
        // The scroll range is the columns' width beyond the window: 400 - 300 = 100; a page moves
        // by the window's width, a line by kLineScroll, and thumb events carry their own position.
        const int range = std::max(0, m_ctrl->m_header->TotalWidth() - client);
        int pos = m_xOffset;
        const wxEventType type = e.GetEventType();
        if (type == wxEVT_SCROLLWIN_TOP)
            pos = 0;
        else if (type == wxEVT_SCROLLWIN_BOTTOM)
            pos = range;
        else if (type == wxEVT_SCROLLWIN_LINEUP)
            pos -= kLineScroll;
        else if (type == wxEVT_SCROLLWIN_LINEDOWN)
            pos += kLineScroll;
        else if (type == wxEVT_SCROLLWIN_PAGEUP)
            pos -= client;
        else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
            pos += client;
        else
            pos = e.GetPosition();
        // Clamped so that a line or page step never goes before 0 or past the range.
        pos = std::clamp(pos, 0, range);
        if (pos == m_xOffset)
            return;
        // The header moves by the same pixels before the offset is stored.
        m_ctrl->m_header->ScrollWindow(m_xOffset - pos, 0);
        m_xOffset = pos;
        SetScrollPos(wxHORIZONTAL, pos);
        Refresh();
    }

    // The row under the mouse; glyph tells whether the click hit a top row's expand glyph.
    long ItemAt(const wxPoint& pt, bool* glyph = nullptr) const {
        int top = 0;
        const std::size_t row = RowAtY(pt.y, &top);
        if (row == npos)
            return -1;
        const std::size_t item = m_ctrl->m_rows.ItemAt(row);
        if (glyph) {
            // Only the row's first line holds the glyph, and the hit area is the glyph inflated by
            // 2 on each side, 16x16; child rows and rows without children never count as glyph
            // hits.
            const wxRect line(-m_xOffset, top, m_ctrl->m_header->TotalWidth(), m_ctrl->m_lineHeight);
            *glyph = m_ctrl->m_hasChildren && !m_ctrl->m_rows.At(item).child &&
                     m_ctrl->m_rows.ChildCount(item) > 0 && GlyphRect(line).Inflate(2).Contains(pt);
        }
        return static_cast<long>(item);
    }

    LReportEvent MakeEvent(wxEventType type, long item, const wxPoint& pt) const {
        // The event carries the control's id so handlers on it can tell controls apart.
        LReportEvent event(type, m_ctrl->GetId());
        event.SetEventObject(m_ctrl);
        event.SetItem(item);
        // The body sits below the header, so its position is added to give the point in the
        // control's coordinates.
        event.SetPoint(pt + GetPosition());
        if (item >= 0) {
            event.SetData(m_ctrl->m_rows.Cells(item).data);
            event.SetSelected(m_ctrl->m_rows.IsSelected(item));
            int top = 0;
            // A column is set only for a point on the row's first line, not in its preview.
            if (RowAtY(pt.y, &top) != npos && pt.y < top + m_ctrl->m_lineHeight)
                event.SetColumn(ColumnAtX(pt.x));
        }
        return event;
    }

    // Sends the notification; false when a handler vetoed it.
    bool Send(LReportEvent& event) {
        // Handlers bound on the control see the event; IsAllowed is false after a handler vetoed
        // it.
        m_ctrl->GetEventHandler()->ProcessEvent(event);
        return event.IsAllowed();
    }

    void SendSelectionChanged(long item, const wxPoint& pt) {
        LReportEvent event = MakeEvent(EVT_REPORT_SELECTION_CHANGED, item, pt);
        Send(event);
    }

public:
    // Moves the focus to a row and selects as a click with these keys would; true when the
    // selection changed.
    bool SelectByUser(std::size_t item, bool ctrl, bool shift) {
        LReportCtrl::Tree& rows = m_ctrl->m_rows;
        const std::vector<std::size_t> before = rows.Selected();
        // Single selection or a plain click selects only this item and anchors there.
        if (m_ctrl->m_single || (!ctrl && !shift)) {
            rows.ClearSelection();
            rows.Select(item, true);
            rows.SetAnchor(item);
        } else if (shift) {
            // Shift selects from the anchor, or from the item itself when there is none; with Ctrl
            // too the range is added to the selection, and the anchor stays so further Shift
            // clicks grow from it.
            const std::size_t anchor = rows.Anchor() == npos ? item : rows.Anchor();
            if (!ctrl)
                rows.ClearSelection();
            rows.SelectRange(anchor, item);
            rows.SetAnchor(anchor);
        } else {
            // Ctrl alone toggles this item's selection.
            rows.Select(item, !rows.IsSelected(item));
            rows.SetAnchor(item);
        }
        rows.SetFocus(item);
        const std::size_t row = rows.RowOf(item);
        if (row != npos)
            ShowRow(row);
        Refresh();
        // Compares the selected items before and after, so clicking an already lone selected row
        // reports no change.
        return rows.Selected() != before;
    }

private:
    void OnLeftDown(wxMouseEvent& e) {
        SetFocus();
        bool glyph = false;
        const long item = ItemAt(e.GetPosition(), &glyph);
        if (item < 0) {
            // A click below the rows clears the selection unless Ctrl is held, and reports it with
            // item -1.
            if (!e.ControlDown() && m_ctrl->m_rows.SelectedCount() > 0) {
                m_ctrl->m_rows.ClearSelection();
                Refresh();
                SendSelectionChanged(-1, e.GetPosition());
            }
            return;
        }
        // A glyph click expands or collapses without selecting or sending a click event.
        if (glyph) {
            ToggleByUser(item);
            return;
        }
        LReportEvent click = MakeEvent(EVT_REPORT_ITEM_CLICK, item, e.GetPosition());
        if (!Send(click))
            return;
        if (!m_ctrl->Valid(item))
            return; // the handler changed the rows
        // A click that leaves the selection as it was sends no selection event.
        if (SelectByUser(item, e.ControlDown(), e.ShiftDown()))
            SendSelectionChanged(item, e.GetPosition());
    }

    void OnLeftDClick(wxMouseEvent& e) {
        bool glyph = false;
        const long item = ItemAt(e.GetPosition(), &glyph);
        // A double click on the glyph is ignored, since the first click already toggled it.
        if (item < 0 || glyph)
            return;
        Activate(item, e.GetPosition());
    }

    void Activate(long item, const wxPoint& pt) {
        LReportEvent event = MakeEvent(EVT_REPORT_ITEM_DCLICK, item, pt);
        // The double-click event is sent first; unless vetoed, and while the item still exists, an
        // item with children is expanded or collapsed.
        if (Send(event) && m_ctrl->Valid(item) && m_ctrl->m_rows.ChildCount(item) > 0)
            ToggleByUser(item);
    }

    void ToggleByUser(long item) {
        // SetExpanded reports true when the change cost selection, and a selection event follows;
        // Sync runs at once so the next key or click sees the new rows.
        const bool collapse = m_ctrl->m_rows.At(item).expanded;
        const bool lost = m_ctrl->m_rows.SetExpanded(item, !collapse);
        m_ctrl->RowsChanged();
        m_ctrl->Sync();
        if (lost)
            SendSelectionChanged(item, wxPoint());
    }

    void OnRightDown(wxMouseEvent& e) {
        SetFocus();
        const long item = ItemAt(e.GetPosition());
        if (item < 0) {
            e.Skip();
            return;
        }
        LReportEvent click = MakeEvent(EVT_REPORT_ITEM_RCLICK, item, e.GetPosition());
        // A right click selects the row only if it is not selected already, so a multiple
        // selection stays for a context menu.
        if (Send(click) && m_ctrl->Valid(item) && !m_ctrl->m_rows.IsSelected(item) &&
            SelectByUser(item, false, false))
            SendSelectionChanged(item, e.GetPosition());
        e.Skip(); // the context menu event follows
    }

    void OnKeyDown(wxKeyEvent& e) {
        LReportCtrl::Tree& rows = m_ctrl->m_rows;
        // Sync first so the counts and row numbers below match the tree.
        m_ctrl->Sync();
        const int key = e.GetKeyCode();
        if (key == WXK_TAB) {
            // to the control's neighbours (the header takes no keyboard focus)
            m_ctrl->Navigate(e.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                           : wxNavigationKeyEvent::IsForward);
            return;
        }
        const std::size_t count = rows.VisibleCount();
        if (count == 0) {
            e.Skip();
            return;
        }
        const std::size_t focus = rows.Focus();
        // The focused item's shown row, npos when there is no focus or it is a hidden child; cur
        // then counts from row 0.
        const std::size_t current = focus == npos ? npos : rows.RowOf(focus);
        const std::size_t cur = current == npos ? 0 : current;
        // A page is the rows fitting less one, at least 1: with 10 rows fitting, Page Down from
        // row 3 goes to row 12, clamped to the last row.
        const std::size_t page = static_cast<std::size_t>(std::max(1, RowsFitting() - 1));
        std::size_t target = npos;
        switch (key) {
        case WXK_UP:
        case WXK_NUMPAD_UP:
            // Without a focus row Up and Down both go to the first row.
            target = current == npos ? 0 : (cur > 0 ? cur - 1 : 0);
            break;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            target = current == npos ? 0 : std::min(cur + 1, count - 1);
            break;
        case WXK_HOME:
        case WXK_NUMPAD_HOME:
            target = 0;
            break;
        case WXK_END:
        case WXK_NUMPAD_END:
            target = count - 1;
            break;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            target = cur > page ? cur - page : 0;
            break;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            target = std::min(cur + page, count - 1);
            break;
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            // Left on a child goes to its parent; on an expanded top row it collapses it and moves
            // nothing.
            if (focus != npos) {
                if (rows.At(focus).child)
                    target = rows.RowOf(rows.Parent(focus));
                else if (rows.ChildCount(focus) > 0 && rows.At(focus).expanded)
                    ToggleByUser(static_cast<long>(focus));
            }
            break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            // Right on a collapsed top row with children expands it; on an expanded one it moves
            // to the row of the next item.
            if (focus != npos && !rows.At(focus).child && rows.ChildCount(focus) > 0) {
                if (!rows.At(focus).expanded)
                    ToggleByUser(static_cast<long>(focus));
                else
                    target = rows.RowOf(focus + 1);
            }
            break;
        case WXK_SPACE:
            // Space selects the focused item as a click with the same keys would.
            if (focus != npos && SelectByUser(focus, e.ControlDown(), e.ShiftDown()))
                SendSelectionChanged(static_cast<long>(focus), wxPoint());
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            if (focus != npos)
                Activate(static_cast<long>(focus), wxPoint());
            return;
        case 'A':
            if (e.ControlDown() && !m_ctrl->m_single) {
                // Ctrl+A selects every shown row; children of collapsed rows are not selected.
                for (std::size_t r = 0; r < count; ++r)
                    rows.Select(rows.ItemAt(r), true);
                Refresh();
                SendSelectionChanged(focus == npos ? -1 : static_cast<long>(focus), wxPoint());
                return;
            }
            e.Skip();
            return;
        default:
            e.Skip();
            return;
        }
        // Left or Right with nothing to move to ends here, after any expand or collapse.
        if (target == npos)
            return;
        const std::size_t item = rows.ItemAt(target);
        // Ctrl with an arrow key moves the focus only, in multiple selection; space then selects.
        if (e.ControlDown() && !e.ShiftDown() && !m_ctrl->m_single) {
            // moves the focus only; space selects
            rows.SetFocus(item);
            ShowRow(target);
            Refresh();
            return;
        }
        // Any other move selects the target, extending from the anchor with Shift.
        if (SelectByUser(item, false, e.ShiftDown()))
            SendSelectionChanged(static_cast<long>(item), wxPoint());
    }

    LReportCtrl* m_ctrl;
    // Pixels the columns are scrolled left; the header is kept scrolled by the same amount.
    int m_xOffset = 0;
    // -1 matches no width, so the first CheckPreviewWidth always stores one.
    int m_previewWidth = -1;
    mutable std::unique_ptr<wxClientDC> m_measureDC;
};

// ---------------------------------------------------------------------------------------------

const wxBitmap& LReportCtrl::RowBitmap(int image) const {
    // Image numbers out of range give this empty bitmap, so callers test IsOk.
    static const wxBitmap none;
    if (image < 0 || image >= GetImageCount())
        return none;
    if (static_cast<std::size_t>(image) >= m_bitmaps.size())
        m_bitmaps.resize(image + 1);
    // Taken from the images once: an image list hands out a new copy each time.
    if (!m_bitmaps[image].IsOk())
        m_bitmaps[image] = GetImageBitmapFor(m_body, image);
    return m_bitmaps[image];
}

void LReportCtrl::OnImagesChanged() {
    // Cached bitmaps come from the old images, so they are dropped and taken again as rows paint.
    m_bitmaps.clear();
    if (m_body)
        m_body->Refresh();
}

LReportCtrl::LReportCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style) {
    // The base setters are called as the body does not exist yet.
    wxWindow::SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    wxWindow::SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
    m_header = new LReportHeader(this);
    m_body = new LReportCtrlBody(this);
    // After the body is made, since the line height is measured with a DC on it.
    UpdateFonts();
    // During and at the end of a drag the width is kept at least the column's minimum, then the
    // header repaints and the body updates its scroll bar, preview width and rows.
    m_header->Bind(wxEVT_HEADER_RESIZING, [this](wxHeaderCtrlEvent& e) {
        const int column = e.GetColumn();
        wxHeaderColumnSimple& c = m_header->columns[column];
        c.SetWidth(std::max(e.GetWidth(), c.GetMinWidth()));
        m_header->ColumnChanged(column);
        ColumnsChanged();
    });
    m_header->Bind(wxEVT_HEADER_END_RESIZE, [this](wxHeaderCtrlEvent& e) {
        const int column = e.GetColumn();
        wxHeaderColumnSimple& c = m_header->columns[column];
        c.SetWidth(std::max(e.GetWidth(), c.GetMinWidth()));
        m_header->ColumnChanged(column);
        ColumnsChanged();
    });
    // A header click sorts by the column when a sort callback is set.
    m_header->Bind(wxEVT_HEADER_CLICK, [this](wxHeaderCtrlEvent& e) { OnHeaderClick(e.GetColumn()); });
    // Double-clicking a separator would fit the column to its widest cell: with rows measured
    // lazily that is not known, so the width stays.
    m_header->Bind(wxEVT_HEADER_SEPARATOR_DCLICK, [](wxHeaderCtrlEvent&) {});
    // The event is not skipped: the control lays out its children itself.
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { LayoutChildren(); });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_body->SetFocus(); });
    LayoutChildren();
}

LReportCtrl::~LReportCtrl() = default;

void LReportCtrl::UpdateFonts() {
    // The line height fits the taller of the normal and bold fonts and an image of kImageSize, as
    // ReportLineHeight combines them.
    m_font = GetFont();
    m_boldFont = m_font.Bold();
    wxClientDC dc(m_body);
    dc.SetFont(m_boldFont);
    const int bold = dc.GetCharHeight();
    dc.SetFont(m_font);
    m_lineHeight = qv::ReportLineHeight(std::max(bold, dc.GetCharHeight()), kImageSize);
}

bool LReportCtrl::SetFont(const wxFont& font) {
    if (!wxWindow::SetFont(font))
        return false;
    // m_body is null until the constructor has made it; a new font changes line and preview
    // heights, so measured previews are forgotten and the rows recounted.
    if (m_body) {
        m_body->SetFont(font);
        UpdateFonts();
        m_rows.ForgetMeasuredPreviews();
        RowsChanged();
    }
    return true;
}

bool LReportCtrl::SetForegroundColour(const wxColour& colour) {
    const bool changed = wxWindow::SetForegroundColour(colour);
    if (m_body)
        m_body->Refresh();
    return changed;
}

bool LReportCtrl::SetBackgroundColour(const wxColour& colour) {
    const bool changed = wxWindow::SetBackgroundColour(colour);
    if (m_body)
        m_body->Refresh();
    return changed;
}

void LReportCtrl::LayoutChildren() {
    const wxSize client = GetClientSize();
    // The header takes its best height at the top; the body gets the rest, never a negative
    // height.
    const int headerHeight = m_header->GetBestSize().y;
    m_header->SetSize(0, 0, client.x, headerHeight);
    m_body->SetSize(0, headerHeight, client.x, std::max(0, client.y - headerHeight));
}

void LReportCtrl::ColumnsChanged() {
    // Giving the count again makes the header ask for its columns again.
    m_header->SetColumnCount(static_cast<unsigned>(m_header->columns.size()));
    m_body->UpdateHScroll();
    m_body->CheckPreviewWidth();
    m_body->Refresh();
}

int LReportCtrl::AppendColumn(const wxString& title, int width, int minWidth, wxAlignment align) {
    // The width is raised to at least minWidth; the new column's index is returned.
    wxHeaderColumnSimple column(title, std::max(width, minWidth), align, wxCOL_RESIZABLE | wxCOL_SORTABLE);
    column.SetMinWidth(minWidth);
    m_header->columns.push_back(column);
    ColumnsChanged();
    return static_cast<int>(m_header->columns.size()) - 1;
}

int LReportCtrl::GetColumnCount() const {
    return static_cast<int>(m_header->columns.size());
}

int LReportCtrl::GetColumnWidth(int column) const {
    // An unknown column has width 0.
    return column >= 0 && column < GetColumnCount() ? m_header->columns[column].GetWidth() : 0;
}

void LReportCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount())
        return;
    wxHeaderColumnSimple& c = m_header->columns[column];
    c.SetWidth(std::max(width, c.GetMinWidth()));
    m_header->ColumnChanged(column);
    ColumnsChanged();
}

void LReportCtrl::SetPathColumn(int column, bool paths) {
    if (column < 0 || column >= GetColumnCount())
        return;
    if (m_pathColumns.size() <= static_cast<std::size_t>(column))
        m_pathColumns.resize(static_cast<std::size_t>(column) + 1, false);
    m_pathColumns[static_cast<std::size_t>(column)] = paths;
    m_body->Refresh();
}

bool LReportCtrl::IsPathColumn(std::size_t column) const {
    return column < m_pathColumns.size() && m_pathColumns[column];
}

int LReportCtrl::GetCellWidthFor(const wxString& text, bool bold) const {
    wxClientDC dc(m_body);
    dc.SetFont(bold ? m_boldFont : m_font);
    // The width a cell needs to show the text whole: its width plus both margins, so text 50 wide
    // needs 58.
    return qv::text::TextLine(dc, text).GetSize().x + 2 * kCellMargin;
}

int LReportCtrl::GetHeaderWidthFor(int column) const {
    if (column < 0 || column >= GetColumnCount())
        return 0;
    const wxHeaderColumnSimple& c = m_header->columns[static_cast<std::size_t>(column)];
    // The header draws its title 5 pixels in from both sides, and keeps 12 pixels right of it
    // for the sort mark; one more for the separator.
    int width = m_header->GetTextExtent(c.GetTitle()).x + 2 * 5 + 1;
    if (m_compare)
        width += 12;
    if (c.GetBitmapBundle().IsOk())
        width += c.GetBitmapBundle().GetPreferredLogicalSizeFor(m_header).x + 2;
    return width;
}

wxString LReportCtrl::GetShownText(long item, int column) const {
    if (!Valid(item) || column < 0 || column >= GetColumnCount())
        return wxString();
    const std::size_t at = static_cast<std::size_t>(item);
    const Cells& cells = m_rows.Cells(at);
    const std::size_t c = static_cast<std::size_t>(column);
    if (c >= cells.texts.size() || cells.texts[c].empty())
        return wxString();
    const wxString& text = cells.texts[c];
    // The same room DrawRow gives the text: a column 100 wide with a 20 pixel inset leaves 100 - 8
    // - 20 = 72.
    const int width = GetColumnWidth(column) - 2 * kCellMargin - m_body->TextInset(at, c);
    if (width <= 0)
        return wxString();
    wxClientDC dc(m_body);
    dc.SetFont(cells.bold ? m_boldFont : m_font);
    const qv::text::TextLine line(dc, text);
    // Returns what the cell shows: the text itself when it fits, else the cut one.
    return FitsCell(line, text, width) ? text : CutCellText(dc, text, width, IsPathColumn(c));
}

void LReportCtrl::SetColumnBitmap(int column, const wxBitmapBundle& bitmap) {
    if (column < 0 || column >= GetColumnCount())
        return;
    // The bitmap replaces the title.
    m_header->columns[column].SetBitmap(bitmap);
    m_header->columns[column].SetTitle(wxString());
    m_header->ColumnChanged(column);
}

void LReportCtrl::RowsChanged() {
    // Only the first change repaints; later ones find the rows dirty already, and only one Sync is
    // queued, so filling a thousand rows counts them once.
    if (!m_dirty)
        m_body->Refresh();
    m_dirty = true;
    if (!m_syncPending) {
        m_syncPending = true;
        CallAfter([this] { Sync(); });
    }
}

// A row's texts, image or font changed: repaint, unless the pending update repaints anyway.
void LReportCtrl::ContentChanged() {
    if (!m_dirty)
        m_body->Refresh();
}

// Brings the scrolled window's row count up to date; changes are gathered, so that filling a
// list row by row counts once.
void LReportCtrl::Sync() const {
    // Cleared first so that a change after this Sync queues another.
    m_syncPending = false;
    if (!m_dirty)
        return;
    m_dirty = false;
    const std::size_t count = m_rows.VisibleCount();
    // Same count: rows may still have changed height or content, so all of them repaint.
    if (count != m_body->GetRowCount())
        m_body->SetRowCount(count);
    else
        m_body->RefreshAll();
}

long LReportCtrl::InsertItem(long pos, const wxString& text, int image) {
    Cells cells;
    cells.texts.push_back(text);
    cells.image = image;
    // A negative position passes npos to the tree; the item's number comes back.
    const std::size_t at = m_rows.Insert(pos < 0 ? npos : static_cast<std::size_t>(pos), std::move(cells));
    RowsChanged();
    return static_cast<long>(at);
}

long LReportCtrl::AppendItem(const wxString& text, int image) {
    return InsertItem(-1, text, image);
}

long LReportCtrl::AppendChild(long parent, const wxString& text, int image) {
    if (!Valid(parent))
        return -1;
    Cells cells;
    cells.texts.push_back(text);
    cells.image = image;
    // Set on the first child and cleared only by DeleteAllItems, so the indent stays after
    // children are deleted.
    m_hasChildren = true;
    const std::size_t at = m_rows.AppendChild(static_cast<std::size_t>(parent), std::move(cells));
    RowsChanged();
    return static_cast<long>(at);
}

void LReportCtrl::DeleteItem(long item) {
    if (!Valid(item))
        return;
    m_rows.Erase(static_cast<std::size_t>(item));
    RowsChanged();
}

void LReportCtrl::DeleteAllItems() {
    m_rows.Clear();
    m_hasChildren = false;
    RowsChanged();
    // Synced now and scrolled to the top, so a list refilled next starts at its first row.
    Sync();
    m_body->ScrollToRow(0);
}

long LReportCtrl::GetItemCount() const {
    return static_cast<long>(m_rows.Count());
}

void LReportCtrl::SetItemText(long item, int column, const wxString& text) {
    if (!Valid(item) || column < 0)
        return;
    std::vector<wxString>& texts = m_rows.Cells(item).texts;
    // The texts grow to reach the column, empty in between.
    if (texts.size() <= static_cast<std::size_t>(column))
        texts.resize(column + 1);
    texts[column] = text;
    // The row count is unchanged, so only a repaint is needed.
    ContentChanged();
}

wxString LReportCtrl::GetItemText(long item, int column) const {
    if (!Valid(item) || column < 0)
        return wxString();
    const std::vector<wxString>& texts = m_rows.Cells(item).texts;
    return static_cast<std::size_t>(column) < texts.size() ? texts[column] : wxString();
}

int LReportCtrl::GetItemImage(long item) const {
    return Valid(item) ? m_rows.Cells(item).image : -1;
}

void LReportCtrl::SetItemData(long item, wxIntPtr data) {
    if (Valid(item))
        m_rows.Cells(item).data = data;
}

wxIntPtr LReportCtrl::GetItemData(long item) const {
    return Valid(item) ? m_rows.Cells(item).data : 0;
}

void LReportCtrl::SetItemBold(long item, bool bold) {
    if (Valid(item)) {
        m_rows.Cells(item).bold = bold;
        ContentChanged();
    }
}

void LReportCtrl::SetItemPreviewHeight(long item, int height) {
    if (!Valid(item))
        return;
    m_rows.SetPreview(static_cast<std::size_t>(item), height);
    // A new preview height changes the row's height, so the rows are recounted.
    RowsChanged();
}

long LReportCtrl::GetItemParent(long item) const {
    if (!Valid(item))
        return -1;
    const std::size_t parent = m_rows.Parent(item);
    return parent == npos ? -1 : static_cast<long>(parent);
}

long LReportCtrl::GetChildCount(long item) const {
    return Valid(item) ? static_cast<long>(m_rows.ChildCount(item)) : 0;
}

void LReportCtrl::Expand(long item) {
    // The item's top row must have children; the item may itself be a child.
    if (Valid(item) && m_rows.ChildCount(m_rows.TopRowOf(item)) > 0) {
        m_rows.SetExpanded(item, true);
        RowsChanged();
    }
}

void LReportCtrl::Collapse(long item) {
    if (Valid(item) && m_rows.ChildCount(m_rows.TopRowOf(item)) > 0) {
        m_rows.SetExpanded(item, false);
        RowsChanged();
    }
}

bool LReportCtrl::IsExpanded(long item) const {
    return Valid(item) && m_rows.IsExpanded(item);
}

void LReportCtrl::SetSingleSelection(bool single) {
    m_single = single;
    if (single && m_rows.SelectedCount() > 1) {
        // The first of the selected items is the one kept.
        const std::size_t keep = m_rows.Selected().front();
        m_rows.ClearSelection();
        m_rows.Select(keep, true);
        m_body->Refresh();
    }
}

void LReportCtrl::SelectItem(long item, bool select) {
    if (!Valid(item))
        return;
    // Sends no notification; selecting also moves the focus and the anchor there.
    if (select && m_single)
        m_rows.ClearSelection();
    m_rows.Select(item, select);
    if (select) {
        m_rows.SetFocus(item);
        m_rows.SetAnchor(item);
    }
    m_body->Refresh();
}

bool LReportCtrl::IsSelected(long item) const {
    return Valid(item) && m_rows.IsSelected(item);
}

void LReportCtrl::ClearSelection() {
    m_rows.ClearSelection();
    m_body->Refresh();
}

std::vector<long> LReportCtrl::GetSelectedItems() const {
    std::vector<long> items;
    // Item numbers, not shown rows.
    for (const std::size_t i : m_rows.Selected())
        items.push_back(static_cast<long>(i));
    return items;
}

long LReportCtrl::GetSelectedCount() const {
    return static_cast<long>(m_rows.SelectedCount());
}

long LReportCtrl::GetFocusedItem() const {
    return m_rows.Focus() == npos ? -1 : static_cast<long>(m_rows.Focus());
}

void LReportCtrl::EnsureVisible(long item) {
    if (!Valid(item))
        return;
    // An item with no shown row is a hidden child: Expand is tried, then Sync so RowOf sees the
    // new rows.
    if (m_rows.RowOf(item) == npos)
        Expand(item);
    Sync();
    const std::size_t row = m_rows.RowOf(item);
    if (row != npos)
        m_body->ShowRow(row);
}

void LReportCtrl::SetNoItemsText(const wxString& text) {
    m_noItemsText = text;
    m_body->Refresh();
}

void LReportCtrl::SetPreview(LReportPreview* preview) {
    m_preview = preview;
    // A different callback may measure differently, so measured heights are forgotten.
    m_rows.ForgetMeasuredPreviews();
    RowsChanged();
}

void LReportCtrl::SetSortCallback(std::function<int(long, long, int)> compare) {
    m_compare = std::move(compare);
}

void LReportCtrl::SortItems(int column, bool ascending) {
    if (!m_compare || column < 0 || column >= GetColumnCount())
        return;
    // The callback gives a sign like strcmp; a descending sort flips the test.
    m_rows.Sort([&](std::size_t a, std::size_t b) {
        const int c = m_compare(static_cast<long>(a), static_cast<long>(b), column);
        return ascending ? c < 0 : c > 0;
    });
    // Only the sorted column shows a sort mark.
    for (std::size_t i = 0; i < m_header->columns.size(); ++i) {
        if (static_cast<int>(i) == column)
            m_header->columns[i].SetSortOrder(ascending);
        else
            m_header->columns[i].UnsetAsSortKey();
    }
    m_header->SetColumnCount(static_cast<unsigned>(m_header->columns.size()));
    m_header->Refresh();
    // Kept so that another click on this column reverses the order.
    m_sortColumn = column;
    m_sortAscending = ascending;
    RowsChanged();
}

void LReportCtrl::OnHeaderClick(int column) {
    if (!m_compare)
        return;
    // A second click on the sorted column reverses it; another column starts ascending.
    SortItems(column, column == m_sortColumn ? !m_sortAscending : true);
}

long LReportCtrl::HitTest(const wxPoint& point, int* column) const {
    Sync();
    int top = 0;
    const std::size_t row = m_body->RowAtY(point.y, &top);
    // column is -1 unless the point is on a row's first line.
    if (column)
        *column = -1;
    if (row == npos)
        return -1;
    if (column && point.y < top + m_lineHeight)
        *column = static_cast<int>(m_body->ColumnAtX(point.x));
    // Gives the item, not the shown row.
    return static_cast<long>(m_rows.ItemAt(row));
}

wxRect LReportCtrl::GetItemRect(long item) const {
    Sync();
    if (!Valid(item))
        return wxRect();
    const std::size_t row = m_rows.RowOf(item);
    int top = 0;
    // An empty rectangle for a hidden child or a row above or below the view; otherwise
    // coordinates in the rows window.
    if (row == npos || !m_body->RowTop(row, top))
        return wxRect();
    return wxRect(-m_body->XOffset(), top, m_body->PreviewWidth(), m_body->OnGetRowHeight(row));
}

wxRect LReportCtrl::GetPreviewRect(long item) const {
    const wxRect row = GetItemRect(item);
    // Only rows taller than a line, with a preview callback, have a preview area, below the first
    // line.
    if (row.IsEmpty() || row.height <= m_lineHeight || !m_preview)
        return wxRect();
    return wxRect(row.x, row.y + m_lineHeight, row.width, row.height - m_lineHeight);
}

wxWindow* LReportCtrl::GetRowsWindow() const {
    return m_body;
}

wxWindow* LReportCtrl::GetHeaderWindow() const {
    return m_header;
}

int LReportCtrl::GetCountPerPage() const {
    Sync();
    return m_body->RowsFitting();
}

bool LReportCtrl::AllRowsFit() const {
    Sync();
    const std::size_t count = m_rows.VisibleCount();
    // All rows fit only when scrolled to the top and the rows fitting, blank space counted in line
    // heights, reach the count.
    return m_body->GetVisibleRowsBegin() == 0 &&
           static_cast<std::size_t>(std::max(0, m_body->RowsFitting())) >= count;
}

namespace {

// The wrapped lines of recent preview texts: measuring a row's preview and painting it, and
// painting it again, wrap it once. Direct-mapped: a few pages of rows stay.
struct WrapEntry {
    wxString text;
    int width = -1;
    wxFont font;
    // The wrapped lines for text, width and font.
    std::vector<wxString> lines;
    // Read by the same index as lines.
    std::vector<LinePiece> pieces;
};

WrapEntry& WrappedLines(wxDC& dc, const wxString& text, int width) {
    // Kept to the end of the program: what it holds must not be freed after the toolkit.
    static auto& cache = *new std::vector<WrapEntry>(256);
    // The slot mixes the text's hash with the width; a hit needs the same text, width and font,
    // anything else overwrites the slot.
    const std::size_t slot =
        (wxStringHash()(text) ^ (static_cast<std::size_t>(width) * 0x9E3779B1u)) % cache.size();
    WrapEntry& entry = cache[slot];
    const wxFont& font = dc.GetFont();
    if (entry.width != width || entry.text != text || entry.font != font) {
        entry.text = text;
        entry.width = width;
        entry.font = font;
        entry.lines.clear();
        // Filled while wrapping, so FindPieces can tie each line to the paragraph it was measured
        // in.
        std::vector<MeasuredParagraph> paragraphs;
        const qv::WrappedText wrapped = qv::WrapText(ToU16(text), width, DCTextWidth(dc, &paragraphs));
        for (const std::u16string& line : wrapped.lines)
            entry.lines.push_back(FromU16(line));
        entry.pieces = FindPieces(wrapped.lines, paragraphs);
    }
    return entry;
}

} // namespace

int LReportCtrl::MeasureWrappedText(wxDC& dc, const wxString& text, int width) {
    const WrapEntry& entry = WrappedLines(dc, text, width);
    // Lines times character height: 3 lines at 15 give 45; it wraps through the same cache as
    // drawing, so drawing after measuring does not wrap again.
    return static_cast<int>(entry.lines.size()) * qv::text::CharHeight(dc);
}

int LReportCtrl::DrawWrappedText(wxDC& dc, const wxString& text, const wxRect& rect) {
    const WrapEntry& entry = WrappedLines(dc, text, rect.width);
    const int lineHeight = qv::text::CharHeight(dc);
    // The lines the rectangle holds, at least 1: 50 high at 15 a line gives 3.
    const std::size_t maxLines = static_cast<std::size_t>(std::max(1, rect.height / std::max(1, lineHeight)));
    int y = rect.y;
    if (entry.lines.size() <= maxLines) {
        for (std::size_t i = 0; i < entry.lines.size(); ++i) {
            const LinePiece& piece = entry.pieces[i];
            // A line is drawn by its measured paragraph when it has one and DrawPiece succeeds,
            // else as plain text; empty lines still move y on.
            if (!entry.lines[i].empty() &&
                !(piece.paragraph && piece.paragraph->DrawPiece(dc, piece.from, piece.to, rect.x, y)))
                qv::text::DrawTextLine(dc, entry.lines[i], rect.x, y);
            y += lineHeight;
        }
        // Returns the y below the last line drawn.
        return y;
    }
    // too long for the rectangle: the last line shown ends in an ellipsis
    for (const std::u16string& line :
         qv::WrapText(ToU16(text), rect.width, DCTextWidth(dc), maxLines).lines) {
        if (!line.empty())
            qv::text::DrawTextLine(dc, FromU16(line), rect.x, y);
        y += lineHeight;
    }
    return y;
}
