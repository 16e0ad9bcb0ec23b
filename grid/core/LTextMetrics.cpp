#include "grid/core/LTextMetrics.h"

namespace {

// The word wrap's width source over one font of the metrics: widths of prefixes from TextWidth.
class FontWidth : public qv::TextWidthSource {
public:
    FontWidth(LTextMetrics& metrics, LGridFont font) : m_metrics(metrics), m_font(font) {}
    int TextWidth(std::u16string_view text) const override { return m_metrics.TextWidth(m_font, text); }

protected:
    LTextMetrics& m_metrics;
    LGridFont m_font;
};

// ... and with the metrics' own partial widths.
class FontWidths : public FontWidth {
public:
    using FontWidth::FontWidth;
    std::vector<int> PartialWidths(std::u16string_view text) const override {
        return m_metrics.PartialWidths(m_font, text);
    }
};

bool IsPrintableAscii(std::u16string_view text) {
    for (char16_t c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

} // namespace

std::vector<int> LTextMetrics::PartialWidths(LGridFont font, std::u16string_view text) {
    return FontWidth(*this, font).TextWidthSource::PartialWidths(text);
}

qv::WrappedText WrapGridText(LTextMetrics& metrics, LGridFont font, std::u16string_view text, int width) {
    return qv::WrapText(text, width, FontWidths(metrics, font));
}

int WrappedGridTextHeight(LTextMetrics& metrics, LGridFont font, std::u16string_view text, int width) {
    if (text.empty())
        return 0;
    // Most values are short: one that cannot be wider than the width is one line.
    const int advance = metrics.MaxAsciiAdvance(font);
    if (advance > 0 && static_cast<long long>(text.size()) * advance <= width && IsPrintableAscii(text))
        return metrics.LineHeight(font);
    return qv::WrappedTextHeight(text, width, metrics.LineHeight(font), FontWidths(metrics, font));
}
