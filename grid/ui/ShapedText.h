// Text measuring and drawing for the windows that paint mostly text (the report list, the grid).
// On GTK a DC draws through cairo and Pango: every wxDC::DrawText lays its text out twice (once
// to draw it, once more for the DC's bounding box), and measuring a preview lays its paragraph
// out once more. These helpers give the same pixels with less work: DrawTextLine draws through
// the DC's graphics context (one layout), and ShapedParagraph lays a paragraph out once, gives
// the widths the word wrap needs and draws its wrapped lines from the glyphs already shaped.
// Whatever they cannot draw exactly as wxDC::DrawText would is left to the DC.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/dc.h>
#include <wx/string.h>

#include "grid/core/TextWrap.h"

typedef struct _PangoLayout PangoLayout;

namespace qv::text {

// wxDC::DrawText of one line of text without the DC's bounding-box update.
void DrawTextLine(wxDC& dc, const wxString& text, int x, int y);

// wxDC::GetCharHeight, remembered for the last font and way of rendering asked for.
int CharHeight(wxDC& dc);

// One line of text laid out once in the DC's font: its size and drawing it, as
// wxDC::GetTextExtent and wxDC::DrawText give them.
class TextLine {
public:
    TextLine(wxDC& dc, const wxString& text);
    ~TextLine();
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;

    wxSize GetSize() const { return m_size; }
    // Draws it into the DC it was laid out for, in the DC's text colour.
    void Draw(wxDC& dc, int x, int y) const;

private:
    const wxString& m_text;
    PangoLayout* m_layout = nullptr; // null: the DC measures and draws
    wxSize m_size;
};

// A paragraph (no line breaks) laid out once in the DC's font.
class ShapedParagraph {
public:
    // Null when the DC does not draw through cairo, or the text or font needs what only a full
    // layout of each line gives (right-to-left text, scripts shaped with their context,
    // underlined or struck-through fonts, more than one line).
    static std::shared_ptr<ShapedParagraph> Make(wxDC& dc, std::u16string_view text);
    ~ShapedParagraph();
    ShapedParagraph(const ShapedParagraph&) = delete;
    ShapedParagraph& operator=(const ShapedParagraph&) = delete;

    // widths[i]: the width of the first i + 1 code units, as wxDC::GetPartialTextExtents
    // measures them (units of one cluster share its width).
    const std::vector<int>& PartialWidths() const { return m_widths; }
    // Draws code units [from, to) at (x, y) in the DC's text colour as wxDC::DrawText draws
    // that piece on its own; false (nothing drawn) when that cannot be done from this layout.
    bool DrawPiece(wxDC& dc, std::size_t from, std::size_t to, int x, int y) const;

private:
    ShapedParagraph() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::vector<int> m_widths;
};

// The widths of text[0..i] for every code unit i (both units of a surrogate pair get the pair's)
// as sums of widths remembered per font and rendering, without laying the text out: each
// character drawn alike alone and among others (letters, digits, marks-free symbols of scripts
// that neither join nor reorder) is measured once, and each other piece (joining letters,
// combining marks, joiners, with the characters beside them) once as a whole. A sum is never
// short of the laid-out width by more than the font's kerning. False, with nothing measured, when
// the DC does not draw through cairo, the font is underlined or struck through, or the text
// holds control characters or lone surrogates.
bool SumTextWidths(wxDC& dc, std::u16string_view text, std::vector<int>& widths);

// The widths remembered for the DC's font and way of rendering, to sum many texts with: null
// when its texts cannot be summed (see above).
struct RememberedWidths;
RememberedWidths* RememberedWidthsOf(wxDC& dc);
bool SumTextWidths(wxDC& dc, RememberedWidths& known, std::u16string_view text, std::vector<int>& widths);

// wxString holds UTF-32 here; the word wrap works on the program's UTF-16.
std::u16string ToU16(const wxString& text);
wxString FromU16(std::u16string_view text);

// A paragraph the word wrap measured, laid out once (null: measured by the DC).
struct MeasuredParagraph {
    std::u16string text;
    std::shared_ptr<ShapedParagraph> shaped;
};

// Widths of text in the DC's font for the word wrap.
class DCTextWidth : public qv::TextWidthSource {
public:
    // paragraphs: gets each paragraph measured, in order, to draw its lines from.
    explicit DCTextWidth(wxDC& dc, std::vector<MeasuredParagraph>* paragraphs = nullptr)
        : m_dc(dc), m_paragraphs(paragraphs) {}
    int TextWidth(std::u16string_view text) const override;
    // One layout for the whole paragraph (the DC reports per character; a surrogate pair is one).
    std::vector<int> PartialWidths(std::u16string_view text) const override;

private:
    wxDC& m_dc;
    std::vector<MeasuredParagraph>* m_paragraphs;
};

// Where a wrapped line lies in a paragraph laid out for measuring, so that it is drawn from
// the glyphs already shaped (no paragraph: drawn as text).
struct LinePiece {
    std::shared_ptr<ShapedParagraph> paragraph;
    std::size_t from = 0;
    std::size_t to = 0;
};

// The word wrap gives lines that are pieces of its paragraphs in order (blanks between them
// dropped): find each in the paragraph it came from.
std::vector<LinePiece> FindPieces(const std::vector<std::u16string>& lines,
                                  const std::vector<MeasuredParagraph>& paragraphs);

} // namespace qv::text
