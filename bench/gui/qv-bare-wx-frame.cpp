// The baseline of the start-up bench: a wx program that shows one empty frame with a status
// bar, titled as its first argument (default "bare wx frame").
#include <wx/app.h>
#include <wx/frame.h>

class BareApp : public wxApp {
public:
    bool OnInit() override {
        const wxString title = argc > 1 ? wxString(argv[1]) : wxString("bare wx frame");
        auto* frame = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1024, 720));
        frame->CreateStatusBar();
        frame->SetStatusText("Ready");
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
