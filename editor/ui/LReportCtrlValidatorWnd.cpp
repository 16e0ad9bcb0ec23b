/*
 * Shows validation results as two report lists in one panel: an optional files list on top, with a
 * bold root row and a child row for each results, and below it a messages list whose rows come
 * from the model's output, each with a preview drawn by Preview. m_model holds the results.
 * Refresh and AddFilesRows change the model first and then fill the lists from it. LayoutLists
 * places the lists and recomputes the spare column widths whenever the size or the rows change.
 * Selecting files passes each row's state into the model, which may rebuild the messages; message
 * selection and clicks go to the parent interface, which may veto them.
 */
#include "editor/ui/LReportCtrlValidatorWnd.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "editor/core/LReportRows.h"
#include "editor/ui/FileTypeIcons.h"
#include "editor/ui/LReportCtrl.h"
#include "engine/results/LValidateResults.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

constexpr int kFilesListId = 16002;
constexpr int kMessagesListId = 16001;

// The model's texts are UTF-16 and the lists take wxString, so each text passes through UTF-8.
wxString Wx(std::u16string_view text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

// The six row images of the messages list, in LReportImage order.
std::vector<wxBitmapBundle> ReportImages() {
    // A missing image leaves its place blank rather than stopping the window.
    wxLogNull quiet;
    std::vector<wxBitmapBundle> images;
    // Each image is read from "<program folder>report/report-<name>.png".
    const std::string folder = qv::Utf16ToUtf8(qv::ProgramFolder()) + "report/report-";
    for (const char* name : {"neutral", "error", "warning", "success", "message", "spare"}) {
        wxImage image;
        // A file that fails to load is replaced by a cleared 16 by 16 image, so every image after
        // it keeps its LReportImage index.
        if (!image.LoadFile(folder + name + ".png", wxBITMAP_TYPE_PNG) || !image.IsOk())
            image = wxImage(16, 16, true);
        images.emplace_back(wxBitmap(image));
    }
    return images;
}

} // namespace

// Draws the text under each messages row: the row's text in the preview colour, and for a
// message its line's text below it.
class LReportCtrlValidatorWnd::Preview : public LReportPreview {
public:
    // The output is held by reference; the window's destructor detaches this preview from the list
    // before clearing the model.
    explicit Preview(const LReportOutput& output) : m_output(output) {}

    int MeasurePreview(const LReportCtrl&, long item, wxDC& dc, int width) override {
        const LReportRow* row = Row(item);
        if (!row)
            return 0;
        // The row's measure text is wrapped at the same reduced width that drawing uses, and
        // ReportPreviewHeight turns the text height into the preview height for the row's kind; a
        // row outside the output measures 0.
        const int height = LReportCtrl::MeasureWrappedText(dc, Wx(row->m_measureText), TextWidth(width));
        return ReportPreviewHeight(row->m_previewKind, height);
    }

    void DrawPreview(const LReportCtrl&, long item, wxDC& dc, const wxRect& rect, bool selected,
                     bool focused) override {
        const LReportRow* row = Row(item);
        if (!row)
            return;
        const LReportPreviewTexts texts = m_output.GetPreview(*row);
        // The text area is indented 34 pixels, with 2 pixels above and below: a 400 by 60 preview
        // at (0, 100) gives an area at (34, 102) that is 364 by 56.
        const wxRect area(rect.x + 34, rect.y + 2, TextWidth(rect.width), rect.height - 4);
        // Selected text in the focused list uses the highlight text colour; otherwise the first
        // text is blue.
        dc.SetTextForeground(selected && focused ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                                 : wxColour(20, 86, 255));
        if (area.width <= 0 || area.height <= 0)
            return;
        const int bottom = LReportCtrl::DrawWrappedText(dc, Wx(texts.m_first), area);
        // The second text is drawn only if there is room for it below the first. With the area
        // above (bottom edge 157) and a first text ending at 130, it gets (34, 132), 364 by 26.
        if (texts.m_second.empty() || bottom + 2 >= area.GetBottom())
            return;
        dc.SetTextForeground(selected && focused ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                                 : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        LReportCtrl::DrawWrappedText(dc, Wx(texts.m_second),
                                     wxRect(area.x, bottom + 2, area.width, area.GetBottom() - bottom - 1));
    }

private:
    // Both measuring and drawing take off the 34-pixel indent and a 2-pixel right margin, but keep
    // at least 20 pixels: width 300 gives 264, and width 40 gives 20.
    static int TextWidth(int width) { return std::max(20, width - 36); }
    // FillMessages adds one top row per output row, in order, so a list index is also the output
    // row index; an index outside the rows gives null.
    const LReportRow* Row(long item) const {
        const std::vector<LReportRow>& rows = m_output.GetRows();
        return item >= 0 && static_cast<std::size_t>(item) < rows.size()
                   ? &rows[static_cast<std::size_t>(item)]
                   : nullptr;
    }
    const LReportOutput& m_output;
};

LReportCtrlValidatorWnd::LReportCtrlValidatorWnd(wxWindow* parent, wxWindowID id, const ResultsList* results,
                                                 LReportCtrlValidatorWndParentInterface* parentInterface,
                                                 bool proportionalSplit)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      m_parent(parentInterface), m_proportionalSplit(proportionalSplit) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_model.SetResultsList(results);
    // The preview reads the output of the model that was just given the results.
    m_preview = std::make_unique<Preview>(m_model.GetOutput());

    // The count title and the no-items text follow the kind of the first results at creation.
    m_files = new LReportCtrl(this, kFilesListId);
    // Stays hidden until FillFiles shows it, which happens only when the model asks for the files
    // list.
    m_files->Hide();
    for (const LReportColumn& column : m_model.GetFileColumns())
        m_files->AppendColumn(Wx(column.m_title), FromDIP(column.m_width));
    // a and b are row indexes as they were before sorting, so each compared row is rebuilt from
    // its cells (all columns, as UTF-16) and its image, and CompareReportRows orders them by the
    // clicked column.
    m_files->SetSortCallback([this](long a, long b, int column) {
        auto sortRow = [this](long item) {
            LReportSortRow row;
            for (int c = 0; c < m_files->GetColumnCount(); ++c)
                row.m_texts.push_back(qv::Utf8ToUtf16(m_files->GetItemText(item, c).utf8_string()));
            row.m_image = m_files->GetItemImage(item);
            return row;
        };
        return CompareReportRows(sortRow(a), sortRow(b), column);
    });

    m_messages = new LReportCtrl(this, kMessagesListId);
    // Only one message can be selected at a time.
    m_messages->SetSingleSelection(true);
    const std::vector<wxBitmapBundle> images = ReportImages();
    m_messages->SetImages(wxWithImages::Images(images.begin(), images.end()));
    int column = 0;
    for (const LReportColumn& c : LReportOutput::Columns()) {
        // Column 0 has no title, because its header shows the neutral image set below; the other
        // titles come from the output's columns.
        m_messages->AppendColumn(column == 0 ? wxString() : Wx(c.m_title), FromDIP(c.m_width),
                                 FromDIP(c.m_minWidth));
        ++column;
    }
    m_messages->SetColumnBitmap(0, images[kReportImageNeutral]);
    // File names that are too wide lose the middle of their folder part, so the file name stays in
    // view.
    m_files->SetPathColumn(0);
    // Needs all the columns of both lists to exist: it widens files columns 1 to 3 and messages
    // columns 2 and 3.
    FitFixedColumns();
    m_messages->SetPreview(m_preview.get());
    m_messages->SetNoItemsText(Wx(m_model.GetNoItemsText()));

    m_files->Bind(EVT_REPORT_SELECTION_CHANGED, &LReportCtrlValidatorWnd::OnFilesSelection, this);
    m_messages->Bind(EVT_REPORT_SELECTION_CHANGED, &LReportCtrlValidatorWnd::OnMessageSelection, this);
    m_messages->Bind(EVT_REPORT_ITEM_CLICK, &LReportCtrlValidatorWnd::OnMessageClick, this);
    m_messages->Bind(EVT_REPORT_ITEM_DCLICK, &LReportCtrlValidatorWnd::OnMessageDoubleClick, this);
    m_messages->Bind(EVT_REPORT_ITEM_RCLICK, &LReportCtrlValidatorWnd::OnMessageRightClick, this);
    Bind(wxEVT_SIZE, &LReportCtrlValidatorWnd::OnSize, this);
    LayoutLists();
}

LReportCtrlValidatorWnd::~LReportCtrlValidatorWnd() {
    // The lists may paint no more from the output's rows.
    m_messages->SetPreview(nullptr);
    m_model.Clear();
}

void LReportCtrlValidatorWnd::Clear() {
    m_files->DeleteAllItems();
    m_messages->DeleteAllItems();
    m_model.Clear();
}

void LReportCtrlValidatorWnd::SetNoTargetFrom(const LValidateResults* results, std::int32_t index) {
    m_model.GetOutput().SetNoTargetFrom(results, index);
}

void LReportCtrlValidatorWnd::Refresh(bool alwaysShowFiles, bool focusFiles) {
    m_model.Refresh(alwaysShowFiles);
    if (m_model.IsFilesListShown())
        m_filesHeight = GetClientSize().y / 5 * 2;
    FillFiles();
    FillMessages();
    LayoutLists();
    // Focus moves only to a files list that is actually shown.
    if (focusFiles && m_files->IsShown())
        m_files->SetFocus();
}

void LReportCtrlValidatorWnd::AddFilesRow(const LValidateResults* results, bool alwaysShowFiles) {
    AddFilesRows({results}, alwaysShowFiles);
}

void LReportCtrlValidatorWnd::AddFilesRows(const std::vector<const LValidateResults*>& results,
                                           bool alwaysShowFiles) {
    // The model appends the new rows after the old ones, so only the model rows from this index on
    // become new list items: with 3 rows before and 2 added, rows[3] and rows[4] are added.
    const std::size_t before = m_model.GetFileRows().size();
    for (const LValidateResults* added : results)
        m_model.AddFilesRow(added, alwaysShowFiles);
    // An empty list has no root yet, so it is filled whole; otherwise the root's bold state is
    // updated and the new children are added under row 0.
    if (m_files->GetItemCount() == 0) {
        FillFiles();
    } else {
        m_files->SetItemBold(0, m_model.IsRootBold());
        const std::vector<LReportFileRow>& rows = m_model.GetFileRows();
        for (std::size_t row = before; row < rows.size(); ++row)
            AddFileItem(rows[row]);
        m_files->Expand(0);
    }
    AdjustColumnWidths();
}

void LReportCtrlValidatorWnd::FillFiles() {
    // The root row is appended first, so it is always row 0, which AddFileItem uses as the parent
    // of every file row.
    m_files->DeleteAllItems();
    m_files->Show(m_model.IsFilesListShown());
    if (!m_model.IsFilesListShown())
        return;
    const long root = m_files->AppendItem(Wx(m_model.GetRootText()));
    m_files->SetItemBold(root, m_model.IsRootBold());
    for (const LReportFileRow& row : m_model.GetFileRows())
        AddFileItem(row);
    m_files->Expand(root);
}

void LReportCtrlValidatorWnd::AddFileItem(const LReportFileRow& row) {
    const int image = row.m_results ? FileIcon(row.m_results->m_path) : -1;
    // Columns 1 to 3 hold the status, count and time; the item data keeps the results pointer,
    // which OnFilesSelection uses to find the model row after sorting. A row without results shows
    // no image.
    const long item = m_files->AppendChild(0, Wx(row.m_name), image);
    m_files->SetItemText(item, 1, Wx(row.m_status));
    m_files->SetItemText(item, 2, Wx(row.m_count));
    m_files->SetItemText(item, 3, Wx(row.m_time));
    m_files->SetItemData(item, reinterpret_cast<wxIntPtr>(row.m_results));
}

// Gives one image for each lower-case extension: the first new extension gets index 0 and the next
// 1, and an extension already seen gets its old index. Each new icon sets the whole image list on
// the files list again.
int LReportCtrlValidatorWnd::FileIcon(const std::u16string& path) {
    const std::u16string ext = LowerExtension(path);
    const auto found = m_iconByExtension.find(ext);
    if (found != m_iconByExtension.end())
        return found->second;
    m_fileIcons.push_back(FileTypeIcon(ext));
    const int index = static_cast<int>(m_fileIcons.size()) - 1;
    m_files->SetImages(wxWithImages::Images(m_fileIcons.begin(), m_fileIcons.end()));
    m_iconByExtension.emplace(ext, index);
    return index;
}

void LReportCtrlValidatorWnd::FillMessages() {
    m_messages->DeleteAllItems();
    for (const LReportRow& row : m_model.GetOutput().GetRows()) {
        // Column 0 shows only the row's image; the text starts in column 1.
        const long item = m_messages->AppendItem(wxString(), row.m_image);
        m_messages->SetItemText(item, 1, Wx(row.m_text));
        m_messages->SetItemText(item, 2, Wx(row.m_line));
        m_messages->SetItemText(item, 3, Wx(row.m_column));
        m_messages->SetItemData(item, static_cast<wxIntPtr>(row.m_itemData));
        m_messages->SetItemBold(item, row.m_bold);
        // A negative height in the model becomes kMeasurePreview, so the preview is measured when
        // the row first shows; 0 means no preview.
        m_messages->SetItemPreviewHeight(item, row.m_previewHeight < 0 ? LReportCtrl::kMeasurePreview
                                                                       : row.m_previewHeight);
    }
}

void LReportCtrlValidatorWnd::LayoutLists() {
    const wxSize client = GetClientSize();
    int top = 0;
    if (m_files->IsShown()) {
        // The files height is kept as it is unless the split is proportional or no height has been
        // set yet. With a client height of 600 the files list gets 240 pixels, and the messages
        // list starts at 242 with 358 pixels.
        if (m_proportionalSplit || m_filesHeight <= 0)
            m_filesHeight = client.y / 5 * 2;
        m_files->SetSize(0, 0, client.x, m_filesHeight);
        top = m_filesHeight + 2;
    }
    m_messages->SetSize(0, top, client.x, std::max(0, client.y - top));
    AdjustColumnWidths();
}

void LReportCtrlValidatorWnd::FitFixedColumns() {
    // The widths in pixels were meant for a smaller font than GTK's: each fixed column gets at
    // least the room of its title and of the widest text it shows.
    auto fit = [](LReportCtrl* list, int column, int width, const std::vector<std::u16string>& samples,
                  bool bold) {
        width = std::max(width, list->GetHeaderWidthFor(column));
        for (const std::u16string& sample : samples)
            width = std::max(width, list->GetCellWidthFor(Wx(sample), bold));
        list->SetColumnWidth(column, width);
    };
    const std::vector<LReportColumn> files = m_model.GetFileColumns();
    // Files column 0 is not fitted here, because AdjustColumnWidths gives it the spare width.
    for (int c = 1; c <= 3; ++c)
        fit(m_files, c, FromDIP(files[static_cast<std::size_t>(c)].m_width),
            ReportFileColumnSamples(c, m_model.GetTimePattern()), false);
    // Every messages row is bold.
    const std::vector<LReportColumn> messages = LReportOutput::Columns();
    // Messages column 1 takes the spare width and column 0 only holds the image, so only columns 2
    // and 3 are fitted.
    for (int c = 2; c <= 3; ++c)
        fit(m_messages, c, FromDIP(messages[static_cast<std::size_t>(c)].m_width),
            LReportOutput::ColumnSamples(c), true);
}

void LReportCtrlValidatorWnd::AdjustColumnWidths() {
    // Collects what the spare-width functions need from a list: its client width, its column
    // widths, its row count, the rows that fit (all of them when they all fit), and the scroll bar
    // width.
    auto geometry = [](LReportCtrl* list) {
        LReportListGeometry g;
        g.m_windowWidth = list->GetClientSize().x;
        for (int c = 0; c < list->GetColumnCount(); ++c)
            g.m_columnWidths.push_back(list->GetColumnWidth(c));
        g.m_rowCount = static_cast<int>(list->GetItemCount());
        g.m_rowsThatFit = list->AllRowsFit() ? g.m_rowCount : list->GetCountPerPage();
        g.m_scrollBarWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list);
        return g;
    };
    m_messages->SetColumnWidth(1, ReportMessagesSpareWidth(geometry(m_messages)));
    if (m_files->IsShown()) {
        LReportListGeometry g = geometry(m_files);
        // When every files row fits, the geometry reports one more row than the list has.
        if (m_files->AllRowsFit())
            g.m_rowsThatFit = g.m_rowCount + 1;
        m_files->SetColumnWidth(0, ReportFilesSpareWidth(g));
    }
}

void LReportCtrlValidatorWnd::OnSize(wxSizeEvent& event) {
    LayoutLists();
    // Skip lets the panel's default size handling run as well.
    event.Skip();
}

void LReportCtrlValidatorWnd::OnFilesSelection(LReportEvent& event) {
    const long count = m_files->GetItemCount();
    for (long item = 0; item < count; ++item) {
        const bool selected = m_files->IsSelected(item);
        // Top rows stand for the model's root, index 0. A child is matched by its results pointer
        // to every model row that has it, at model index i + 1, because sorting separates list
        // indexes from model order.
        if (m_files->GetItemParent(item) < 0) {
            m_model.SetSelected(0, selected);
            continue;
        }
        // Rows may be sorted: find the model's row by its results.
        const auto* results = reinterpret_cast<const LValidateResults*>(m_files->GetItemData(item));
        const std::vector<LReportFileRow>& rows = m_model.GetFileRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].m_results == results)
                m_model.SetSelected(i + 1, selected);
    }
    bool changed = false;
    {
        // The model decides from the event's new state whether the messages change, and the refill
        // happens under the busy cursor; the widths are adjusted after the cursor is restored.
        wxBusyCursor wait;
        changed = m_model.OnFilesSelectionChanged(event.IsSelected());
        if (changed)
            FillMessages();
    }
    if (changed)
        AdjustColumnWidths();
    if (m_parent)
        m_parent->OnFilesSelectionChanged();
}

void LReportCtrlValidatorWnd::OnMessageSelection(LReportEvent& event) {
    bool allow = true;
    if (m_parent)
        m_parent->OnMessageSelected(this, allow);
    if (!allow)
        event.Veto();
}

void LReportCtrlValidatorWnd::OnMessageClick(LReportEvent& event) {
    bool allow = true;
    // Only clicks on a row reach the parent; a click beside the rows is neither passed on nor
    // vetoed.
    if (m_parent && event.GetItem() >= 0)
        m_parent->OnMessageClicked(static_cast<int>(event.GetItem()), event.GetData(), allow);
    if (!allow)
        event.Veto();
}

void LReportCtrlValidatorWnd::OnMessageDoubleClick(LReportEvent& event) {
    if (m_parent && event.GetItem() >= 0)
        m_parent->OnMessageDoubleClicked(static_cast<int>(event.GetItem()), event.GetData());
}

void LReportCtrlValidatorWnd::OnMessageRightClick(LReportEvent& event) {
    // The list keeps its selection; the owner shows its menu.
    event.Veto();
    // Skip lets the event go on past this handler, up through the parent windows, because it is a
    // command event.
    event.Skip();
}
