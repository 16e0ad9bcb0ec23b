// The grid's canvas and text metrics over a wx device context. Text is laid out once: a name
// or label measured is drawn from the same layout, and a wrapped value is drawn from the
// paragraph the word wrap shaped (grid/ui/ShapedText.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/font.h>

#include "grid/core/LGridCanvas.h"
#include "grid/ui/ShapedText.h"

// The three fonts of a grid.
struct LGridFonts {
    wxFont value;  // names, values, the in-place edit
    wxFont italic; // value-type labels
    wxFont small;  // child counts
    const wxFont& Of(LGridFont font) const {
        return font == LGridFont::Value ? value : font == LGridFont::Italic ? italic : small;
    }
};

// 0x00BBGGRR as a wx colour.
wxColour GridColour(std::uint32_t colour);

class LWxGridCanvas : public LGridCanvas {
public:
    LWxGridCanvas(wxDC& dc, const LGridFonts& fonts);
    ~LWxGridCanvas() override;

    int TextWidth(LGridFont font, std::u16string_view text) override;
    std::vector<int> PartialWidths(LGridFont font, std::u16string_view text) override;
    int LineHeight(LGridFont font) override;
    int MaxAsciiAdvance(LGridFont font) override;

    void FillRect(const LGridRect& rect, std::uint32_t colour) override;
    void DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour, int width) override;
    void FrameRect(const LGridRect& rect, std::uint32_t colour, int width) override;
    void DrawTextLine(LGridFont font, std::uint32_t colour, int x, int y, const LGridRect& clip,
                      std::u16string_view text) override;
    void DrawWrappedText(LGridFont font, std::uint32_t colour, const LGridRect& rect,
                         std::u16string_view text) override;
    void FrameRectDotted(const LGridRect& rect, std::uint32_t colour) override;
    void FillRoundRect(const LGridRect& rect, int corner, std::uint32_t colour) override;

private:
    void Select(LGridFont font);
    // The layout of one line, kept so that the text measured last is drawn without a new one.
    const qv::text::TextLine& LineOf(LGridFont font, std::u16string_view text);

    wxDC& m_dc;
    const LGridFonts& m_fonts;
    int m_selected = -1;
    // The last line laid out (its text must outlive the layout, which refers to it).
    struct Line {
        LGridFont font = LGridFont::Value;
        std::u16string text;
        wxString wxText;
        std::unique_ptr<qv::text::TextLine> layout;
    } m_line;
    // The widths remembered for each font, found when first needed (null: none can be summed).
    qv::text::RememberedWidths* m_remembered[3] = {};
    bool m_rememberedLooked[3] = {};
    // Paragraphs the word wrap measures while a wrapped text is drawn.
    std::vector<qv::text::MeasuredParagraph>* m_paragraphs = nullptr;
};
