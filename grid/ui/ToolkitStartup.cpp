#include "grid/ui/ToolkitStartup.h"

#include <algorithm>
#include <cstdlib>

#include <gtk/gtk.h>
#include <wx/image.h>
#include <wx/toplevel.h>

namespace qv::ui {

namespace {

// What a tool's icon may be: the formats the program reads, in the order the chooser lists them.
constexpr wxBitmapType kIconFormats[] = {wxBITMAP_TYPE_ICO, wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_XPM,
                                         wxBITMAP_TYPE_BMP};

} // namespace

bool StartToolkit(const std::function<bool()>& startWx) {
    const bool glUnset = std::getenv("GDK_GL") == nullptr;
    if (glUnset)
        setenv("GDK_GL", "disable", 1);
    const bool started = startWx();
    if (glUnset)
        unsetenv("GDK_GL");
    if (!started)
        return false;
    // BMP is always there.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO))
        wxImage::AddHandler(new wxICOHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_XPM))
        wxImage::AddHandler(new wxXPMHandler);
    return true;
}

void LayOutBeforeFirstShow(wxTopLevelWindow& window) {
    GtkWidget* widget = window.GetHandle();
    if (widget == nullptr || gtk_widget_get_realized(widget))
        return;
    // Not on the screen yet: the size it asks the window manager for (a SetSize before included).
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_width(widget, &minimum, &natural);
    width = std::max(width, minimum);
    gtk_widget_get_preferred_height_for_width(widget, width, &minimum, &natural);
    height = std::max(height, minimum);
    GtkAllocation allocation{0, 0, width, height};
    gtk_widget_size_allocate(widget, &allocation);
}

wxString IconFileWildcard() {
    wxString patterns;
    for (wxBitmapType type : kIconFormats)
        if (const wxImageHandler* handler = wxImage::FindHandler(type)) {
            if (!patterns.empty())
                patterns += ';';
            patterns += "*." + handler->GetExtension();
            for (const wxString& extension : handler->GetAltExtensions())
                patterns += ";*." + extension;
        }
    return "Icon and image files (" + patterns + ")|" + patterns + "|All files (*.*)|*";
}

} // namespace qv::ui
