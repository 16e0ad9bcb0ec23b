/*
 * Builds fonts from the system's default GUI font: one of normal weight, and one a third larger at
 * weight 500.
 */
#include "app/ui/SharedFonts.h"

#include <wx/settings.h>

wxFont MakeSmallFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_NORMAL);
    return font;
}

wxFont MakeMediumFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Scaled(4.0f / 3.0f);
    font.SetNumericWeight(500);
    return font;
}
