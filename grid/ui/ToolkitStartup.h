// How the desktop program starts its toolkit, before its first window: the environment GTK reads
// only while it starts, GTK itself (and with it the locale and GTK's settings), and the image
// formats every window may read. The program's application object and the window tests' entry
// (and the desktop benches) start it through this one function, so that a test runs on what the
// program sets up and on nothing more.
#pragma once

#include <functional>

#include <wx/string.h>

class wxTopLevelWindow;

namespace qv::ui {

// startWx is the application's wxApp::Initialize (which starts GTK); true when it succeeded.
// Around it GDK_GL=disable, unless the user chose otherwise: nothing here draws with OpenGL,
// and GTK's probing of the GL visuals when it opens the display costs start-up time. GTK reads
// it only while it starts, so it is taken back afterwards for the programs started later. Then
// the image formats: PNG (the program's own images), ICO (every icon of the file), XPM and BMP
// (a tool's icon).
bool StartToolkit(const std::function<bool()>& startWx);

// Under a window manager wx shows a top-level window only once the manager has told the size of
// its frame, and realizes it before that with a placeholder allocation one or two pixels wide:
// GTK lays the window's content out in that placeholder when the show comes, the menu bar, the
// boxes and the scroll bars below their minimum ("gtk_distribute_natural_allocation: assertion
// 'extra_space >= 0' failed", "gtk_box_gadget_distribute: assertion 'size >= 0' failed in
// GtkScrollbar", pixman's "Invalid rectangle passed"), and the windows inside are drawn at a size
// of nothing for a moment. Called before a window's first Show, it lays the window out at the
// size it will ask for, so that nothing is squeezed; nothing once it was realized.
void LayOutBeforeFirstShow(wxTopLevelWindow& window);

// The file chooser's wildcard of the image files an icon can come from: the formats StartToolkit
// registered, then all files.
wxString IconFileWildcard();

} // namespace qv::ui
