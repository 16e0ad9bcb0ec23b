#include "grid/ui/ToolkitStartup.h"

#include <cstdlib>

#include <wx/image.h>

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
