// qv-editor-load FILE: opens the file as the editor does (read, decode, text view, full
// colouring with folding), then loads the same bytes into a bare wxStyledTextCtrl with the
// component's own lexer (XML, or its JSON lexer for .json files) and folding on, coloured in
// full the same way. Prints "ours=S widget=S" (best of two rounds each, alternating). Needs a
// display. Exit 1 when the file cannot be read, 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "editor/core/LDocumentFile.h"
#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LTextViewOwner.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchOwner : LTextViewOwner {
    LContentFormat format = LContentFormat::XML;
    std::u16string name;
    LContentFormat GetContentFormat() const override { return format; }
    bool IsJSONSchema() const override { return false; }
    std::u16string GetDisplayName() const override { return name; }
    void OnSavePointReached() override {}
    void OnSavePointLeft() override {}
    void OnTextChanged() override {}
    void OnViewFocused() override {}
    void OnCloseRequested() override {}
    void ShowPositionStatus(const std::u16string&) override {}
    void ShowContextMenu(wxWindow*, const wxPoint&) override {}
    LDocumentType GetDocumentType() const override { return LDocumentType::Plain; }
    std::u16string GetCheckPath() const override { return name; }
    LDocumentLoader* GetDocumentLoader() override { return nullptr; }
    std::int32_t GetMaxParserResults() const override { return 200; }
    void ReloadEntryHelpers() override {}
};

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Ours: the document's reader, then the text view coloured in full.
double LoadOurs(wxFrame* frame, const std::string& path, bool json, bool& ok) {
    const auto start = Clock::now();
    LDocumentReadResult read = ReadDocumentFile(qv::NativeToPath(path), 1252, 0);
    if (read.m_status != LDocumentReadStatus::Ok) {
        ok = false;
        return 0;
    }
    BenchOwner owner;
    owner.format = json ? LContentFormat::JSON : LContentFormat::XML;
    owner.name = qv::NativeToPath(path);
    LColorTable colors;
    LAppSettingsData settings;
    LQuorvinTextView view(&owner, &colors);
    view.Create(frame, wxRect(wxPoint(0, 0), frame->GetClientSize()), settings);
    const double readSeconds = Seconds(start);
    view.SetText(read.m_text, true, true, false);
    const double textSeconds = Seconds(start);
    view.SetupLexer(owner.format, true, true);
    const double colourSeconds = Seconds(start);
    view.GetViewWindow()->Update();
    if (getenv("QV_BENCH_DETAIL"))
        std::fprintf(stderr, "read=%.3f text=%.3f colour=%.3f\n", readSeconds, textSeconds, colourSeconds);
    const double seconds = Seconds(start);
    ok = view.GetComponent()->GetEndStyled() == view.GetComponent()->GetLength();
    return seconds;
}

// The bare component with its own lexer.
double LoadWidget(wxFrame* frame, const std::string& path, bool json, bool& ok) {
    const auto start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* stc = new wxStyledTextCtrl(frame, wxID_ANY, wxPoint(0, 0), frame->GetClientSize());
    stc->SetCodePage(wxSTC_CP_UTF8);
    stc->AddTextRaw(bytes.data(), static_cast<int>(bytes.size()));
    stc->SetLexer(json ? wxSTC_LEX_JSON : wxSTC_LEX_XML);
    stc->SetProperty("fold", "1");
    stc->SetProperty("fold.html", "1"); // the XML lexer folds only with it
    stc->SetMarginWidth(2, 18);
    stc->SetMarginMask(2, wxSTC_MASK_FOLDERS);
    const double textSeconds = Seconds(start);
    stc->Colourise(0, -1);
    const double colourSeconds = Seconds(start);
    stc->Update();
    if (getenv("QV_BENCH_DETAIL"))
        std::fprintf(stderr, "widget text=%.3f colour=%.3f\n", textSeconds, colourSeconds);
    const double seconds = Seconds(start);
    ok = stc->GetEndStyled() == stc->GetLength();
    stc->Destroy();
    return seconds;
}

class LoadApp : public wxApp {
public:
    bool OnInit() override {
        if (argc != 2) {
            std::fprintf(stderr, "usage: qv-editor-load FILE\n");
            m_exit = 2;
            return false;
        }
        const std::string path = argv[1].utf8_string();
        const bool json = EndsWith(path, ".json");
        LXercesPlatform::Scope xerces;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "qv-editor-load", wxDefaultPosition, wxSize(1024, 720));
        frame->Show();
        double ours = 1e9;
        double widget = 1e9;
        bool ok = true;
        for (int round = 0; round < 2 && ok; ++round) {
            bool oursOk = false;
            bool widgetOk = false;
            ours = std::min(ours, LoadOurs(frame, path, json, oursOk));
            widget = std::min(widget, LoadWidget(frame, path, json, widgetOk));
            ok = oursOk && widgetOk;
        }
        frame->Destroy();
        if (!ok) {
            std::fprintf(stderr, "qv-editor-load: %s could not be read or coloured\n", path.c_str());
            m_exit = 1;
            return false;
        }
        std::printf("ours=%.3f widget=%.3f\n", ours, widget);
        m_exit = 0;
        return false;
    }
    int OnRun() override { return m_exit; }
    int OnExit() override { return m_exit; }

    int m_exit = 0;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(LoadApp);

int main(int argc, char** argv) {
    wxEntryStart(argc, argv);
    int status = 2;
    if (wxTheApp->CallOnInit())
        status = 0;
    status = static_cast<LoadApp*>(wxTheApp)->m_exit;
    wxEntryCleanup();
    return status;
}
