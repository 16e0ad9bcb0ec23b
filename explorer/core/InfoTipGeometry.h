// The balloon of the File Explorer's hover tips: a body with rounded corners around the text and
// a pointer at its bottom right whose tip lands on the point the tip is shown for.
#pragma once

struct LTipPoint {
    int x = 0;
    int y = 0;
    bool operator==(const LTipPoint&) const = default;
};

struct LInfoTipGeometry {
    int bodyWidth = 0;
    int bodyHeight = 0;
    int windowWidth = 0;
    int windowHeight = 0;     // the body and the pointer
    LTipPoint pointer[3];     // the pointer's triangle, window coordinates; pointer[1] is its tip
    LTipPoint textOrigin;     // where the text starts
    LTipPoint windowPosition; // screen position that puts the tip on the point
};

// textWidth, textHeight: the measured text; iconWidth 0: no icon.
LInfoTipGeometry ComputeInfoTipGeometry(int textWidth, int textHeight, int iconWidth, int iconHeight,
                                        LTipPoint point);
