// The program's two shared fonts, made from the toolkit's GUI font: the small one of the explorer
// list and the medium one of the grid's name suggestions.
#pragma once

#include <wx/font.h>

wxFont MakeSmallFont();
// A third larger than the GUI font, at medium weight (500).
wxFont MakeMediumFont();
