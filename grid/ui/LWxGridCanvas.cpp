/*
 * Implements the grid canvas over a wx DC. A font is selected only when it changes. One line
 * layout is kept, so a text that is measured and then drawn is shaped once. Widths remembered per
 * font let PartialWidths add up widths without laying the text out. While DrawWrappedText runs,
 * m_paragraphs points at a local list, so each paragraph the word wrap shapes is recorded and each
 * line is then drawn from its glyphs. The canvas refers to the DC and the fonts, so both must
 * outlive it.
 */
#include "grid/ui/LWxGridCanvas.h"

#include <algorithm>
#include <map>

#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/pen.h>

#include "grid/core/TextWrap.h"

using qv::text::FromU16;

wxColour GridColour(std::uint32_t colour) {
    // Red is the low byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return wxColour(static_cast<unsigned char>(colour & 0xFF),
                    static_cast<unsigned char>((colour >> 8) & 0xFF),
                    static_cast<unsigned char>((colour >> 16) & 0xFF));
}

LWxGridCanvas::LWxGridCanvas(wxDC& dc, const LGridFonts& fonts) : m_dc(dc), m_fonts(fonts) {
    // Transparent text is what lets a line be drawn from its layout (ShapedText.h).
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

LWxGridCanvas::~LWxGridCanvas() = default;

void LWxGridCanvas::Select(LGridFont font) {
    // m_selected starts at -1, so the first call always sets the font.
    if (m_selected != static_cast<int>(font)) {
        m_dc.SetFont(m_fonts.Of(font));
        m_selected = static_cast<int>(font);
    }
}

const qv::text::TextLine& LWxGridCanvas::LineOf(LGridFont font, std::u16string_view text) {
    Select(font);
    if (!m_line.layout || m_line.font != font || m_line.text != text) {
        // The old layout is released before the strings it refers to are replaced.
        m_line.layout.reset();
        m_line.font = font;
        m_line.text = text;
        m_line.wxText = FromU16(text);
        m_line.layout = std::make_unique<qv::text::TextLine>(m_dc, m_line.wxText);
    }
    return *m_line.layout;
}

int LWxGridCanvas::TextWidth(LGridFont font, std::u16string_view text) {
    // An empty text is 0 wide, with no layout made.
    return text.empty() ? 0 : LineOf(font, text).GetSize().x;
}

std::vector<int> LWxGridCanvas::PartialWidths(LGridFont font, std::u16string_view text) {
    Select(font);
    // Widths remembered per character and piece: no layout for a text of known pieces.
    const int slot = static_cast<int>(font);
    // A separate flag is needed because a null lookup is a valid answer, and it must not be
    // repeated for each text.
    if (!m_rememberedLooked[slot]) {
        m_remembered[slot] = qv::text::RememberedWidthsOf(m_dc);
        m_rememberedLooked[slot] = true;
    }
    std::vector<int> widths;
    if (m_remembered[slot] != nullptr && qv::text::SumTextWidths(m_dc, *m_remembered[slot], text, widths))
        return widths;
    // Else measured as one shaped paragraph (kept while a wrapped text is drawn, to draw it from).
    std::vector<qv::text::MeasuredParagraph> measured;
    // While a wrapped text is drawn, the shaped paragraph goes into the caller's list; otherwise
    // it goes into a local list that is thrown away.
    return qv::text::DCTextWidth(m_dc, m_paragraphs != nullptr ? m_paragraphs : &measured)
        .PartialWidths(text);
}

int LWxGridCanvas::LineHeight(LGridFont font) {
    Select(font);
    return qv::text::CharHeight(m_dc);
}

int LWxGridCanvas::MaxAsciiAdvance(LGridFont font) {
    // Measured once per font: each printable character on its own, one pixel more for rounding.
    static auto& known = *new std::map<wxString, int>;
    Select(font);
    const wxString key = m_fonts.Of(font).GetNativeFontInfoDesc();
    auto found = known.find(key);
    if (found != known.end())
        return found->second;
    int widest = 0;
    for (char c = 0x20; c < 0x7F; ++c)
        widest = std::max(widest, m_dc.GetTextExtent(wxString(c)).x);
    return known[key] = widest + 1;
}

void LWxGridCanvas::FillRect(const LGridRect& rect, std::uint32_t colour) {
    // An empty rectangle draws nothing, not even an outline.
    if (rect.IsEmpty())
        return;
    m_dc.SetPen(*wxTRANSPARENT_PEN);
    m_dc.SetBrush(wxBrush(GridColour(colour)));
    m_dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
}

void LWxGridCanvas::DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour, int width) {
    m_dc.SetPen(wxPen(GridColour(colour), width));
    m_dc.DrawLine(x1, y1, x2, y2);
}

void LWxGridCanvas::FrameRect(const LGridRect& rect, std::uint32_t colour, int width) {
    m_dc.SetPen(wxPen(GridColour(colour), width));
    m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
    m_dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
}

void LWxGridCanvas::FrameRectDotted(const LGridRect& rect, std::uint32_t colour) {
    m_dc.SetPen(wxPen(GridColour(colour), 1, wxPENSTYLE_DOT));
    m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
    m_dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
}

void LWxGridCanvas::FillRoundRect(const LGridRect& rect, int corner, std::uint32_t colour) {
    // The pen matches the brush, so the outline blends into the fill.
    m_dc.SetPen(wxPen(GridColour(colour), 1));
    m_dc.SetBrush(wxBrush(GridColour(colour)));
    m_dc.DrawRoundedRectangle(rect.left, rect.top, rect.Width(), rect.Height(), corner);
}

void LWxGridCanvas::DrawTextLine(LGridFont font, std::uint32_t colour, int x, int y, const LGridRect& clip,
                                 std::u16string_view text) {
    if (text.empty() || clip.IsEmpty())
        return;
    const qv::text::TextLine& line = LineOf(font, text);
    // The clip is restored when the clipper leaves scope, after the line is drawn.
    wxDCClipper clipper(m_dc, wxRect(clip.left, clip.top, clip.Width(), clip.Height()));
    m_dc.SetTextForeground(GridColour(colour));
    line.Draw(m_dc, x, y);
}

void LWxGridCanvas::DrawWrappedText(LGridFont font, std::uint32_t colour, const LGridRect& rect,
                                    std::u16string_view text) {
    if (text.empty() || rect.IsEmpty())
        return;
    std::vector<qv::text::MeasuredParagraph> paragraphs;
    // Reset right after the wrap, so that later PartialWidths calls do not append to this local
    // list once it is gone.
    m_paragraphs = &paragraphs;
    const qv::WrappedText wrapped = WrapGridText(*this, font, text, rect.Width());
    m_paragraphs = nullptr;
    // Each wrapped line is matched to its range in the paragraph that was shaped for it.
    const std::vector<qv::text::LinePiece> pieces = qv::text::FindPieces(wrapped.lines, paragraphs);
    const int lineHeight = LineHeight(font);
    wxDCClipper clipper(m_dc, wxRect(rect.left, rect.top, rect.Width(), rect.Height()));
    m_dc.SetTextForeground(GridColour(colour));
    int y = rect.top;
    // Lines that start at or below the rectangle's bottom are not drawn.
    for (std::size_t i = 0; i < wrapped.lines.size() && y < rect.bottom; ++i, y += lineHeight) {
        const qv::text::LinePiece& piece = pieces[i];
        // Empty lines only advance y. A line with no shaped paragraph, or one whose piece
        // DrawPiece refuses, is drawn as text.
        if (!wrapped.lines[i].empty() &&
            !(piece.paragraph && piece.paragraph->DrawPiece(m_dc, piece.from, piece.to, rect.left, y)))
            qv::text::DrawTextLine(m_dc, FromU16(wrapped.lines[i]), rect.left, y);
    }
}
