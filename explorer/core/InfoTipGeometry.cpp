/*
 * Lays out the hover-tip balloon from the measured text and an optional icon. It works out the
 * body with its margins, the window with the pointer below it, the text origin, the pointer's
 * triangle, and the window position that puts the tip on the point.
 */
#include "explorer/core/InfoTipGeometry.h"

#include <algorithm>

namespace {
constexpr int kMarginX = 12;
constexpr int kMarginY = 10;
constexpr int kPointerHeight = 25;
constexpr int kPointerInset = 12;
constexpr int kPointerWidth = 25;
constexpr int kIconGap = 5;
} // namespace

LInfoTipGeometry ComputeInfoTipGeometry(int textWidth, int textHeight, int iconWidth, int iconHeight,
                                        LTipPoint point) {
    LInfoTipGeometry g;
    int w = textWidth + 2 * kMarginX;
    int h = textHeight + 2 * kMarginY;
    g.textOrigin = {kMarginX, kMarginY};
    // The icon sits left of the text; the body is at least the icon's height, with no margin added
    // around it.
    if (iconWidth > 0) {
        w += iconWidth + kIconGap;
        h = std::max(h, iconHeight);
        g.textOrigin.x = kMarginX + iconWidth + kIconGap;
    }
    g.bodyWidth = w;
    g.bodyHeight = h;
    g.windowWidth = w;
    g.windowHeight = h + kPointerHeight;
    // Text 100 by 20 without an icon gives w 124 and h 40, with the tip at (112, 55). A point at
    // (500, 300) then puts the window at (388, 245).
    g.pointer[0] = {w - kPointerInset, h - kMarginY};
    g.pointer[1] = {w - kPointerInset, h + kPointerHeight - kMarginY};
    g.pointer[2] = {w - kPointerInset - kPointerWidth, h - kMarginY};
    // The pointer's tip (window x = w - 12, y = h + 15) on the point.
    g.windowPosition = {point.x - g.pointer[1].x, point.y - g.pointer[1].y};
    return g;
}
