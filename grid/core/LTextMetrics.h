// The grid measures text through this seam: the window gives one over its fonts (the toolkit's
// text layout), the tests one of fixed widths. Layout and painting wrap values with the same
// function over it, so that a row is as high as the lines painted into it.
#pragma once

#include <string_view>
#include <vector>

#include "grid/core/TextWrap.h"

// The grid's three fonts: names and values, the value-type labels, the child counts.
enum class LGridFont { Value, Italic, Small };

class LTextMetrics {
public:
    virtual ~LTextMetrics() = default;
    // Width of one line of text.
    virtual int TextWidth(LGridFont font, std::u16string_view text) = 0;
    // widths[i]: the width of the first i + 1 code units (both units of a surrogate pair get
    // the pair's). By default from TextWidth of each prefix.
    virtual std::vector<int> PartialWidths(LGridFont font, std::u16string_view text);
    // Height of one line.
    virtual int LineHeight(LGridFont font) = 0;
    // No printable ASCII character (U+0020 to U+007E) is wider than this; 0 when unknown. Lets
    // a short ASCII value be known to fit on one line without laying it out.
    virtual int MaxAsciiAdvance(LGridFont font) { return 0; }
};

// The lines of a value wrapped to a width (the word wrap of grid/core/TextWrap.h).
qv::WrappedText WrapGridText(LTextMetrics& metrics, LGridFont font, std::u16string_view text, int width);
// Height of the wrapped text: its line count times the font's line height; 0 for an empty text.
int WrappedGridTextHeight(LTextMetrics& metrics, LGridFont font, std::u16string_view text, int width);
