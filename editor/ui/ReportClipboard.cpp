/*
 * Builds the report log text of the given validation results and puts it on the system clipboard
 * as Unicode text. When building fails or the clipboard will not open, it returns false and the
 * reason is in errorText.
 */
#include "editor/ui/ReportClipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "editor/core/LReportLog.h"
#include "platform/Utf.h"

namespace {

// The clipboard emptied, then the text as Unicode text.
bool PlaceText(const std::u16string& text) {
    wxClipboardLocker locker;
    // A locker that tests false could not open the clipboard. Nothing is cleared or placed then.
    if (!locker)
        return false;
    wxTheClipboard->Clear();
    return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(qv::Utf16ToUtf8(text))));
}

} // namespace

bool CopyReportToClipboard(const std::vector<const LValidateResults*>& results, std::u16string& errorText) {
    std::u16string text;
    if (!BuildReportLog(results, text, errorText))
        return false;
    // BuildReportLog has already set errorText when it fails, so only the clipboard failure is
    // worded here.
    if (!PlaceText(text)) {
        errorText = u"The clipboard could not be opened.";
        return false;
    }
    return true;
}
