// A push button of the File Explorer's tool row: its tooltip is the tool's title, and it gives
// up being the dialog's default button when it loses the focus.
#pragma once

#include <wx/bmpbuttn.h>

class CButtonWithTT : public wxBitmapButton {
public:
    CButtonWithTT(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxString& toolTip,
                  const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = 0);

private:
    void OnKillFocus(wxFocusEvent& event);
};
