/*
 * Draws the program's icon at run time and gathers it in six sizes, each drawn at its own size
 * rather than scaled from another.
 */
#include "app/ui/AppIcon.h"

#include <algorithm>
#include <memory>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/pen.h>

namespace {

// Every pixel starts fully transparent, so the corners outside the rounded square stay clear, and
// that blank image is returned when no graphics context can be made. The context lives in its own
// block because wxWidgets writes the drawing back into the image when the context is destroyed. At
// 16 px the pen is max(1.5, 1.45) = 1.5 wide and the corner radius is 2.67; at 128 px they are
// 11.6 and 21.3.
wxImage DrawIcon(int size) {
    wxImage image(size, size);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), size * size, 0);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        if (!gc)
            return image;
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        const double s = size;
        gc->SetBrush(wxBrush(wxColour(0x34, 0x65, 0xA4)));
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->DrawRoundedRectangle(0.5, 0.5, s - 1, s - 1, s / 6);
        wxGraphicsPenInfo pen(*wxWHITE, std::max(1.5, s / 11));
        pen.Cap(wxCAP_ROUND).Join(wxJOIN_ROUND);
        gc->SetPen(gc->CreatePen(pen));
        wxGraphicsPath path = gc->CreatePath();
        path.MoveToPoint(s * 0.36, s * 0.28);
        path.AddLineToPoint(s * 0.16, s * 0.5);
        path.AddLineToPoint(s * 0.36, s * 0.72);
        path.MoveToPoint(s * 0.64, s * 0.28);
        path.AddLineToPoint(s * 0.84, s * 0.5);
        path.AddLineToPoint(s * 0.64, s * 0.72);
        path.MoveToPoint(s * 0.56, s * 0.24);
        path.AddLineToPoint(s * 0.44, s * 0.76);
        gc->StrokePath(path);
    }
    return image;
}

} // namespace

// One icon for each size from 16 to 128 px, each made from its own drawing.
wxIconBundle CreateAppIcons() {
    wxIconBundle icons;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(DrawIcon(size)));
        icons.AddIcon(icon);
    }
    return icons;
}
