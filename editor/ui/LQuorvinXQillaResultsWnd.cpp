/*
 * Shows the rows of one evaluation in a single-selection report list with an icon, a type and a
 * value column, each row taking one of three images by its kind. SetResults empties the list and
 * refills it with as many rows as XPathRowsShown allows, and can tell the user through the UI
 * hooks when some were left out. SetEmptyText picks what the empty list says. The panel keeps the
 * list at its own client size, stretches the value column into the spare width, and passes row
 * clicks on to the events object by row index.
 */
#include "editor/ui/LQuorvinXQillaResultsWnd.h"

#include <algorithm>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "editor/ui/LReportCtrl.h"
#include "platform/Folders.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

// UTF-16 text reaches wx by way of UTF-8.
wxString Wx(std::u16string_view text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

constexpr char kNoResults[] = "No results";

// Node, value (and function), error: the rows' images in XPathResultImage's order.
std::vector<wxBitmapBundle> RowImages() {
    // wxLogNull silences wx logging while it is in scope, so a missing or broken png file logs
    // nothing and the row gets a cleared 16x16 image instead.
    wxLogNull quiet;
    std::vector<wxBitmapBundle> images;
    const std::string folder = qv::Utf16ToUtf8(qv::ProgramFolder()) + "editor/node-";
    for (const char* name : {"element", "attribute", "error"}) {
        wxImage image;
        if (!image.LoadFile(folder + name + ".png", wxBITMAP_TYPE_PNG) || !image.IsOk())
            image = wxImage(16, 16, true);
        images.emplace_back(wxBitmap(image));
    }
    return images;
}

} // namespace

LQuorvinXQillaResultsWnd::LQuorvinXQillaResultsWnd(wxWindow* parent, wxWindowID id,
                                                   LQuorvinXQillaResultsEvents* events)
    : wxPanel(parent, id), m_events(events) {
    // The list starts at the panel's client size; OnSize keeps it there.
    m_list = new LReportCtrl(this, kListId, wxDefaultPosition, GetClientSize());
    m_list->SetSingleSelection(true);
    const std::vector<wxBitmapBundle> images = RowImages();
    m_list->SetImages(wxWithImages::Images(images.begin(), images.end()));
    m_list->SetNoItemsText(kNoResults);
    m_list->AppendColumn("Icon", 30);
    m_list->AppendColumn("Type", 70);
    m_list->AppendColumn("Value", 200);
    m_list->Bind(EVT_REPORT_ITEM_CLICK, &LQuorvinXQillaResultsWnd::OnRowClicked, this);
    Bind(wxEVT_SIZE, &LQuorvinXQillaResultsWnd::OnSize, this);
    // Focus given to the panel goes on to the list, so keys reach the rows.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_list->SetFocus(); });
}

void LQuorvinXQillaResultsWnd::SetEmptyText(const std::u16string& text) {
    // Compared first because SetNoItemsText repaints the list each time it is called.
    const wxString shown = text.empty() ? wxString(kNoResults) : Wx(text);
    if (m_list->GetNoItemsText() != shown)
        m_list->SetNoItemsText(shown);
}

void LQuorvinXQillaResultsWnd::SetResults(const std::vector<LXPathResult>& rows, bool tellTooMany) {
    m_list->DeleteAllItems();
    bool tooMany = false;
    // XPathRowsShown gives how many rows to add and sets tooMany when rows were left out.
    const std::size_t shown = XPathRowsShown(rows.size(), tooMany);
    for (std::size_t i = 0; i < shown; ++i) {
        const LXPathResult& row = rows[i];
        const long item = m_list->AppendItem(wxEmptyString, XPathResultImage(row.m_kind));
        m_list->SetItemText(item, 1, Wx(XPathResultKindWord(row.m_kind)));
        // One line per row: line breaks in a value show as blanks.
        wxString value = Wx(row.m_value);
        // "\r\n" is replaced first, so one Windows line break becomes one blank rather than two.
        value.Replace("\r\n", " ");
        value.Replace("\n", " ");
        value.Replace("\r", " ");
        m_list->SetItemText(item, 2, value);
    }
    if (tooMany && tellTooMany)
        qv::GetUiHooks().ShowMessage(std::u16string(kXPathTooManyRowsMessage), u"",
                                     qv::MessageKind::Information);
}

void LQuorvinXQillaResultsWnd::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize size = GetClientSize();
    m_list->SetSize(size);
    // The value column gets what is left after the first two columns, the scroll bar and 8 pixels,
    // but never less than 200: with a 500 pixel client, columns of 30 and 70 and a 15 pixel scroll
    // bar it is 500 - 100 - 15 - 8 = 377.
    const int fixed = m_list->GetColumnWidth(0) + m_list->GetColumnWidth(1);
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    m_list->SetColumnWidth(2, std::max(200, size.GetWidth() - fixed - scrollBar - 8));
}

void LQuorvinXQillaResultsWnd::OnRowClicked(LReportEvent& event) {
    // Skip lets other handlers of the click see it too.
    event.Skip();
    if (m_events && event.GetItem() >= 0)
        m_events->OnResultRowClicked(static_cast<int>(event.GetItem()));
}
