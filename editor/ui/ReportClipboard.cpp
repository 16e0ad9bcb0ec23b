#include "editor/ui/ReportClipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "editor/core/LReportLog.h"
#include "platform/Utf.h"

bool CopyTextToClipboard(const std::u16string& text) {
    wxClipboardLocker locker;
    if (!locker)
        return false;
    wxTheClipboard->Clear();
    return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(qv::Utf16ToUtf8(text))));
}

bool CopyReportToClipboard(const std::vector<const LValidateResults*>& results, std::u16string& errorText) {
    std::u16string text;
    if (!BuildReportLog(results, text, errorText))
        return false;
    if (!CopyTextToClipboard(text)) {
        errorText = u"The clipboard could not be opened.";
        return false;
    }
    return true;
}
