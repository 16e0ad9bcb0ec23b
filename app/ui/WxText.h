// The program's UTF-16 text at wx calls, and back.
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

wxString ToWx(std::u16string_view text);
std::u16string FromWx(const wxString& text);
