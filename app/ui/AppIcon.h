// The program's icon in the sizes desktops ask for, drawn at run time: angle brackets on a
// rounded square.
#pragma once

#include <wx/iconbndl.h>

wxIconBundle CreateAppIcons();
