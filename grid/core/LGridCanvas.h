// What the grid paints on: rectangles, lines and text in its three fonts. The window gives one
// over its (off-screen) device context, the tests one that records every call. Colours are
// 0x00BBGGRR; rectangles run from left, top up to right, bottom (both excluded).
#pragma once

#include <cstdint>
#include <string_view>

#include "grid/core/LTextMetrics.h"

struct LGridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const LGridRect&) const = default;
};

class LGridCanvas : public LTextMetrics {
public:
    virtual void FillRect(const LGridRect& rect, std::uint32_t colour) = 0;
    // A solid line from (x1, y1) towards (x2, y2), the end point excluded.
    virtual void DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour, int width) = 0;
    // The outline of a rectangle, not filled.
    virtual void FrameRect(const LGridRect& rect, std::uint32_t colour, int width) = 0;
    // One line of text with its top left at (x, y), clipped to the rectangle, transparent.
    virtual void DrawTextLine(LGridFont font, std::uint32_t colour, int x, int y, const LGridRect& clip,
                              std::u16string_view text) = 0;
    // The text wrapped to the rectangle's width (WrapGridText), one line under the other from its
    // top, clipped to it, transparent.
    virtual void DrawWrappedText(LGridFont font, std::uint32_t colour, const LGridRect& rect,
                                 std::u16string_view text) = 0;
    // The outline of a rectangle in a dotted 1-pixel pen, not filled.
    virtual void FrameRectDotted(const LGridRect& rect, std::uint32_t colour) { FrameRect(rect, colour, 1); }
    // A rectangle with rounded corners of the given size, filled and outlined in one colour.
    virtual void FillRoundRect(const LGridRect& rect, int corner, std::uint32_t colour) {
        (void)corner;
        FillRect(rect, colour);
    }
};
