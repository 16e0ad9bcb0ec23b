// The report list against wxListCtrl: qv-report-view N (under a display) fills each with N
// message rows (four columns, a row image, item data, every third row bold; the report list
// also with a preview under each row, measured as rows show), times the fill up to the first
// paint, then scrolls each from end to end in 100 steps, each step painted, and prints
// "fill-ours=S fill-list=S scroll-ours=S scroll-list=S" in seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "editor/ui/LReportCtrl.h"

namespace {

using Clock = std::chrono::steady_clock;
// Fills two 900 by 700 frames in turn with the same N rows, first an LReportCtrl and then a
// wxListCtrl, and times each. The row count comes from main through g_rows, which main sets before
// wxEntry and which the deferred Run reads once. Paint detection is shared: a handler bound on
// each rows window sets a flag, and WaitForPaint yields until it does. Every timed step resets the
// flag, acts, then waits, so each timing ends at a real paint.
long g_rows = 0;

// The order index is i / 7 + 1, so rows 0 to 6 name order[1] and row 7 names order[2].
wxString Message(long i) {
    return wxString::Format(
        "cvc-complex-type.2.4.a: Invalid content was found starting with element 'item%ld'. One "
        "of '{price, quantity, note}' is expected. (/orders/order[%ld]/item)",
        i, i / 7 + 1);
}

class MessagePreview : public LReportPreview {
public:
    // Wraps at width minus 40, the width DrawPreview uses, so 900 wraps at 860. The extra 6 pixels
    // cover the 2-pixel top inset and 4-pixel height cut that DrawPreview applies.
    int MeasurePreview(const LReportCtrl&, long item, wxDC& dc, int width) override {
        return LReportCtrl::MeasureWrappedText(dc, Message(item), width - 40) + 6;
    }
    void DrawPreview(const LReportCtrl&, long item, wxDC& dc, const wxRect& rect, bool, bool) override {
        dc.SetTextForeground(wxColour(20, 86, 255));
        LReportCtrl::DrawWrappedText(dc, Message(item),
                                     wxRect(rect.x + 34, rect.y + 2, rect.width - 40, rect.height - 4));
    }
};

// Processes events until the window painted after `since` was set false.
void WaitForPaint(wxWindow* window, const bool& painted) {
    // Update forces the pending invalid area to paint now. Yield then runs events until the
    // handler has set the flag.
    window->Update();
    while (!painted)
        wxTheApp->Yield(true);
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

wxImageList* Images() {
    auto* images = new wxImageList(16, 16, true, 5);
    const wxColour colours[] = {*wxLIGHT_GREY, *wxRED, *wxYELLOW, *wxGREEN, *wxBLUE};
    for (const wxColour& colour : colours) {
        wxImage image(16, 16);
        image.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
        images->Add(wxBitmap(image));
    }
    return images;
}

class ReportViewApp : public wxApp {
public:
    bool OnInit() override {
        // Deferred until the main loop runs, so the yields and paints inside Run are served by
        // that loop.
        CallAfter([this] { Run(g_rows); });
        return true;
    }

private:
    void Run(long n) {
        // ours
        auto* oursFrame = new wxFrame(nullptr, wxID_ANY, "report list", wxPoint(0, 0), wxSize(900, 700));
        auto* ours = new LReportCtrl(oursFrame);
        ours->AssignImageList(Images());
        ours->AppendColumn("", 28);
        ours->AppendColumn("Severity", 500, 80);
        ours->AppendColumn("Line", 80);
        ours->AppendColumn("Char", 80);
        ours->SetPreview(&m_preview);
        oursFrame->Show();
        // Both paint handlers below capture this flag by reference.
        bool painted = false;
        ours->GetRowsWindow()->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
            painted = true;
            // Skip lets the control's own paint handler run, so the rows are still drawn.
            e.Skip();
        });
        // Waiting for the first paint keeps the frame's start-up drawing out of the fill timing.
        WaitForPaint(ours->GetRowsWindow(), painted);

        painted = false;
        Clock::time_point start = Clock::now();
        for (long i = 0; i < n; ++i) {
            const long item = ours->AppendItem(wxString(), 1 + i % 4);
            ours->SetItemText(item, 1, i % 2 ? "Warning" : "Error");
            ours->SetItemText(item, 2, wxString::Format("%ld", i + 1));
            ours->SetItemText(item, 3, wxString::Format("%ld", i % 80 + 1));
            ours->SetItemData(item, i);
            ours->SetItemBold(item, i % 3 == 0);
            // Leaves the preview height to be measured through MessagePreview::MeasurePreview when
            // the row shows.
            ours->SetItemPreviewHeight(item, LReportCtrl::kMeasurePreview);
        }
        WaitForPaint(ours->GetRowsWindow(), painted);
        const double fillOurs = Seconds(start);

        start = Clock::now();
        for (long step = 1; step <= 100; ++step) {
            painted = false;
            // Walks the rows in hundredths. With n = 1000, step 1 shows row 9, step 50 shows row
            // 499 and step 100 shows row 999.
            ours->EnsureVisible((n - 1) * step / 100);
            WaitForPaint(ours->GetRowsWindow(), painted);
        }
        const double scrollOurs = Seconds(start);
        oursFrame->Destroy();

        // wxListCtrl
        auto* listFrame = new wxFrame(nullptr, wxID_ANY, "list control", wxPoint(0, 0), wxSize(900, 700));
        auto* list = new wxListCtrl(listFrame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        list->AssignImageList(Images(), wxIMAGE_LIST_SMALL);
        list->AppendColumn("", wxLIST_FORMAT_LEFT, 28);
        list->AppendColumn("Severity", wxLIST_FORMAT_LEFT, 500);
        list->AppendColumn("Line", wxLIST_FORMAT_LEFT, 80);
        list->AppendColumn("Char", wxLIST_FORMAT_LEFT, 80);
        listFrame->Show();
        // the generic list's rows window (its other child is the header)
        wxWindow* listRows = list;
        // The generic list draws its rows in a child of class wxListMainWindow. When there is no
        // such child, the list itself stays the window that is watched.
        for (wxWindow* child : list->GetChildren())
            if (wxString(child->GetClassInfo()->GetClassName()) == "wxListMainWindow")
                listRows = child;
        listRows->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
            painted = true;
            e.Skip();
        });
        painted = false;
        WaitForPaint(listRows, painted);

        painted = false;
        start = Clock::now();
        // Built once, so every third row shares the same font object.
        wxFont bold = list->GetFont().Bold();
        for (long i = 0; i < n; ++i) {
            // Index i always equals the current count, so each insert appends.
            const long item = list->InsertItem(i, wxString(), 1 + i % 4);
            list->SetItem(item, 1, i % 2 ? "Warning" : "Error");
            list->SetItem(item, 2, wxString::Format("%ld", i + 1));
            list->SetItem(item, 3, wxString::Format("%ld", i % 80 + 1));
            list->SetItemData(item, i);
            if (i % 3 == 0)
                list->SetItemFont(item, bold);
        }
        WaitForPaint(listRows, painted);
        const double fillList = Seconds(start);

        start = Clock::now();
        for (long step = 1; step <= 100; ++step) {
            painted = false;
            list->EnsureVisible((n - 1) * step / 100);
            WaitForPaint(listRows, painted);
        }
        const double scrollList = Seconds(start);
        listFrame->Destroy();

        std::printf("fill-ours=%.3f fill-list=%.3f scroll-ours=%.3f scroll-list=%.3f\n", fillOurs, fillList,
                    scrollOurs, scrollList);
        std::fflush(stdout);
        // Ends the main loop, so wxEntry returns to main.
        ExitMainLoop();
    }

    MessagePreview m_preview;
};

} // namespace

// NO_MAIN leaves main free to check the argument before wx starts.
wxIMPLEMENT_APP_NO_MAIN(ReportViewApp);

int main(int argc, char** argv) {
    // atol yields 0 for text that is not a number, so such text is refused like a zero or negative
    // count.
    if (argc != 2 || (g_rows = std::atol(argv[1])) <= 0) {
        std::fprintf(stderr, "usage: qv-report-view N\n");
        return 2;
    }
    return wxEntry(argc, argv);
}
