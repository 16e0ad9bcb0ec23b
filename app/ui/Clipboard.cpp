/*
 * Puts the program's texts on the system clipboard through wxWidgets and keeps them there after
 * exit.
 */
#include "app/ui/Clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "app/ui/WxText.h"

void CopyTextToClipboard(const std::u16string& text) {
    if (!wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object.
    wxTheClipboard->SetData(new wxTextDataObject(ToWx(text)));
    wxTheClipboard->Close();
}

void FlushClipboard() {
    wxTheClipboard->Flush();
}
