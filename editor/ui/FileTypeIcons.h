// The small icon of a file type as the desktop's icon theme draws it, found through the file's
// MIME type: the report lists' file rows and the File Explorer's file rows.
#pragma once

#include <string>
#include <string_view>

#include <wx/bmpbndl.h>

// The text after the last '.' of the path's file name, lower-cased; empty without one.
std::u16string LowerExtension(std::u16string_view path);

// The MIME type the desktop's shared MIME database gives a file with this extension (lower
// case, without the dot), as "application/xml"; empty when no pattern names it.
std::string MimeTypeOfExtension(std::u16string_view extension);

// The icon of files with this extension (lower case, without the dot), 16 x 16: the MIME type's
// icon, its generic form, or a plain document.
wxBitmapBundle FileTypeIcon(std::u16string_view extension);
