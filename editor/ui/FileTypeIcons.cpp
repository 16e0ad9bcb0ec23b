#include "editor/ui/FileTypeIcons.h"

#include <gio/gio.h>

#include <wx/artprov.h>
#include <wx/image.h>

#include "platform/Utf.h"

std::u16string LowerExtension(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return {};
    std::u16string ext(path.substr(dot + 1));
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return ext;
}

std::string MimeTypeOfExtension(std::u16string_view extension) {
    if (extension.empty())
        return {};
    // GIO reads the shared MIME database's compiled cache; wx's MIME manager would first parse
    // every glob file and application entry of the desktop (tens of milliseconds on the GUI
    // thread, the first report or folder listing of a start).
    const std::string name = "file." + qv::Utf16ToUtf8(extension);
    gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
    std::string mime;
    if (type && !g_content_type_is_unknown(type))
        if (gchar* text = g_content_type_get_mime_type(type)) {
            mime = text;
            g_free(text);
        }
    g_free(type);
    return mime;
}

wxBitmapBundle FileTypeIcon(std::u16string_view extension) {
    const wxSize size(16, 16);
    if (!extension.empty()) {
        const wxString mime = wxString::FromUTF8(MimeTypeOfExtension(extension));
        if (!mime.empty()) {
            wxString name = mime;
            name.Replace("/", "-");
            wxBitmapBundle icon = wxArtProvider::GetBitmapBundle(name, wxART_LIST, size);
            if (icon.IsOk())
                return icon;
            icon = wxArtProvider::GetBitmapBundle(mime.BeforeFirst('/') + "-x-generic", wxART_LIST, size);
            if (icon.IsOk())
                return icon;
        }
    }
    wxBitmapBundle icon = wxArtProvider::GetBitmapBundle(wxART_NORMAL_FILE, wxART_LIST, size);
    return icon.IsOk() ? icon : wxBitmapBundle(wxBitmap(wxImage(16, 16, true)));
}
