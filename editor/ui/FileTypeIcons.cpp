#include "editor/ui/FileTypeIcons.h"

#include <memory>

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/mimetype.h>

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

wxBitmapBundle FileTypeIcon(std::u16string_view extension) {
    const wxSize size(16, 16);
    if (!extension.empty()) {
        const wxString ext = wxString::FromUTF8(qv::Utf16ToUtf8(extension));
        std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(ext));
        wxString mime;
        if (type && type->GetMimeType(&mime) && !mime.empty()) {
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
