/*
 * Draws, sizes and hit-tests the suggestion popup, while its model holds the rows, the filter
 * text, the selection and the hover. Create must run first: it sets the fonts and the row height
 * that ShowFitted, RowAt and painting all rely on. Each visible change ends in Refresh. OnPaint
 * then draws the frame and hands the rows to the overridable DrawRows and DrawRow. A left-button
 * release hides the box before the model is given the row under the pointer.
 */
#include "grid/ui/LSuggestionsBox.h"

#include <algorithm>

#include <wx/control.h>

#include "grid/ui/LMemDC.h"
#include "grid/ui/ShapedText.h"

using qv::text::FromU16;

namespace {

const wxColour kFrameColour(180, 180, 180);
const wxColour kSelectedFill(190, 190, 200);
const wxColour kHoveredFill(230, 230, 230);
const wxColour kTextColour(140, 140, 140);
const wxColour kMatchColour(20, 40, 20);

// The owner font a little larger, at a weight.
wxFont RowFont(const wxFont& owner, int weight) {
    // An invalid owner font falls back to the normal font, so the rows always have a font to
    // measure with.
    wxFont font = owner.IsOk() ? owner : *wxNORMAL_FONT;
    font.SetNumericWeight(weight);
    font.SetFractionalPointSize(font.GetFractionalPointSize() + 1.5); // two pixels at 96 dpi
    return font;
}

} // namespace

LSuggestionsBox::LSuggestionsBox(std::unique_ptr<LSuggestionsModel> model) : m_model(std::move(model)) {}

LSuggestionsBox::~LSuggestionsBox() = default;

bool LSuggestionsBox::Create(wxWindow* parent, const wxFont& ownerFont) {
    if (!wxPopupWindow::Create(parent, wxBORDER_NONE))
        return false;
    // wxAutoBufferedPaintDC needs the paint background style, and OnPaint clears the whole area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The size the popup has just after creation becomes the least width that ShowFitted gives it.
    m_minWidth = GetSize().x;
    SetOwnerFont(ownerFont);
    Bind(wxEVT_PAINT, &LSuggestionsBox::OnPaint, this);
    Bind(wxEVT_MOTION, &LSuggestionsBox::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &LSuggestionsBox::OnLeave, this);
    Bind(wxEVT_LEFT_UP, &LSuggestionsBox::OnLeftUp, this);
    return true;
}

void LSuggestionsBox::SetOwnerFont(const wxFont& ownerFont) {
    m_rowFont = RowFont(ownerFont, 500);
    m_matchFont = RowFont(ownerFont, 600);
    wxClientDC dc(this);
    dc.SetFont(m_rowFont);
    m_textHeight = dc.GetCharHeight();
    // A row is the text height plus 8 pixels, and DrawRow centres the text in it: a 15-pixel font
    // gives 23-pixel rows, with the text 4 pixels down.
    m_rowHeight = m_textHeight + 8;
}

void LSuggestionsBox::SetIcons(std::vector<wxBitmapBundle> icons) {
    m_icons = std::move(icons);
    m_model->SetIconCount(static_cast<int>(m_icons.size()));
}

void LSuggestionsBox::SetFilterText(std::u16string_view text) {
    m_model->SetFilterText(text);
    Refresh();
}

bool LSuggestionsBox::SelectNext() {
    const bool moved = m_model->SelectNext();
    Refresh();
    return moved;
}

bool LSuggestionsBox::SelectPrevious() {
    const bool moved = m_model->SelectPrevious();
    if (moved)
        Refresh();
    return moved;
}

int LSuggestionsBox::MeasureRow(wxDC& dc, const LSuggestionItem& item) {
    dc.SetFont(m_matchFont);
    // Measured in the bolder match font, the widest a row's text can be drawn. The extra is 22
    // pixels when there are icons (the 16-pixel column plus gaps) and 4 when there are none.
    return dc.GetTextExtent(FromU16(item.text)).x + (m_icons.empty() ? 4 : 22);
}

void LSuggestionsBox::ShowFitted() {
    wxClientDC dc(this);
    int width = m_minWidth;
    for (std::size_t i = 0; i < m_model->GetRowCount(); ++i)
        width = std::max(width, MeasureRow(dc, m_model->GetRow(i)));
    // Example: least width 120 and widest entry 150 give 158; a max width of 140 then cuts it to
    // 140. The height adds 6 to the rows: 2 pixels above them and 4 below.
    width += 8;
    if (m_maxWidth > 0 && m_maxWidth < width)
        width = m_maxWidth;
    SetSize(width, static_cast<int>(m_model->GetRowCount()) * m_rowHeight + 6);
    Show();
    Refresh();
}

wxRect LSuggestionsBox::GetTextRect() const {
    wxRect rect(GetClientSize());
    if (!m_icons.empty()) {
        // The icon column is 16 pixels wide; DrawRow puts each icon at the row's x less 16, back
        // inside it.
        rect.x += 16;
        rect.width -= 16;
    }
    return rect;
}

int LSuggestionsBox::RowAt(int y) const {
    // A zero row height (before fonts are set) would divide by zero. A y inside the top frame and
    // margin counts as the first row when there is one.
    if (m_rowHeight <= 0 || y < 3)
        return m_model->HasRows() ? 0 : -1;
    // Rows start 2 pixels down: with 23-pixel rows, y = 50 gives 48 / 23 = row 2. A y past the
    // last row gives -1.
    const int row = (y - 2) / m_rowHeight;
    return row < static_cast<int>(m_model->GetRowCount()) ? row : -1;
}

void LSuggestionsBox::OnPaint(wxPaintEvent&) {
    LMemDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(kFrameColour));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRoundedRectangle(wxRect(GetClientSize()), 3);
    DrawRows(dc);
}

void LSuggestionsBox::DrawRows(wxDC& dc) {
    const wxRect area = GetTextRect();
    // Inset 2 pixels from the text area's left and 6 narrower, starting 2 pixels down to match
    // RowAt.
    wxRect row(area.x + 2, 2, area.width - 6, m_rowHeight);
    for (std::size_t i = 0; i < m_model->GetRowCount(); ++i, row.y += m_rowHeight) {
        const LSuggestionItem& item = m_model->GetRow(i);
        if (item.selected || item.hovered) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(item.selected ? kSelectedFill : kHoveredFill));
            dc.DrawRectangle(row);
        }
        // The colour of the unmatched text; a selected row draws it white over its fill.
        dc.SetTextForeground(item.selected ? *wxWHITE : kTextColour);
        DrawRow(dc, item, row);
    }
}

void LSuggestionsBox::DrawRow(wxDC& dc, const LSuggestionItem& item, const wxRect& row) {
    int x = row.x;
    // An icon index outside the icons set draws no icon, and the text then starts at the row's x.
    if (item.iconIndex >= 0 && static_cast<std::size_t>(item.iconIndex) < m_icons.size()) {
        const int iconX = row.x - 16;
        // Centred beside the text, however tall the rows' font makes them.
        dc.DrawBitmap(m_icons[static_cast<std::size_t>(item.iconIndex)].GetBitmap(wxSize(16, 16)), iconX,
                      row.y + std::max(0, (m_rowHeight - 16) / 2), true);
        // The text starts 2 pixels right of the icon, at the row's x plus 2.
        x = iconX + 18;
    }
    const int y = row.y + (m_rowHeight - m_textHeight) / 2;
    const int right = row.GetRight();
    wxDCClipper clip(dc, row);
    const wxString text = FromU16(item.text);
    // A negative match draws the whole entry in one font, cut with an ellipsis at the row's right
    // edge.
    const int match = m_model->FindMatch(item.text);
    dc.SetFont(m_rowFont);
    if (match < 0) {
        dc.DrawText(wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, right - x), x, y);
        return;
    }
    const std::u16string& all = item.text;
    const std::size_t length = m_model->GetFilterText().size();
    // Clamped so that substr stays in range. Example: text "abc", match at 1, filter length 4
    // gives end 3.
    const std::size_t end = std::min(all.size(), static_cast<std::size_t>(match) + length);
    const wxString before = FromU16(std::u16string_view(all).substr(0, static_cast<std::size_t>(match)));
    const wxString matched =
        FromU16(std::u16string_view(all).substr(static_cast<std::size_t>(match), end - match));
    const wxString after = FromU16(std::u16string_view(all).substr(end));
    // A text too long for the row starts at its match.
    if (dc.GetTextExtent(text).x <= right - x) {
        dc.DrawText(before, x, y);
        x += dc.GetTextExtent(before).x;
    }
    // Kept aside because the match colour replaces the foreground until the rest is drawn.
    const wxColour restColour = item.selected ? *wxWHITE : kTextColour;
    dc.SetFont(m_matchFont);
    dc.SetTextForeground(kMatchColour);
    const wxString shownMatch = wxControl::Ellipsize(matched, dc, wxELLIPSIZE_END, right - x);
    dc.DrawText(shownMatch, x, y);
    x += dc.GetTextExtent(shownMatch).x;
    // The rest after the match is drawn only if the ellipsized match left room on the row.
    if (x < right && !after.empty()) {
        dc.SetFont(m_rowFont);
        dc.SetTextForeground(restColour);
        dc.DrawText(wxControl::Ellipsize(after, dc, wxELLIPSIZE_END, right - x), x, y);
    }
}

void LSuggestionsBox::OnMotion(wxMouseEvent& event) {
    // Repaints only when the model reports that the hovered row changed.
    if (m_model->SetHoveredRow(RowAt(event.GetY())))
        Refresh();
}

void LSuggestionsBox::OnLeave(wxMouseEvent&) {
    if (m_model->SetHoveredRow(-1))
        Refresh();
}

void LSuggestionsBox::OnLeftUp(wxMouseEvent& event) {
    const int row = RowAt(event.GetY());
    Hide();
    m_model->ChooseRow(row);
}
