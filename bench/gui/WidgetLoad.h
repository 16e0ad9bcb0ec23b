// The desktop load benches: a program that loads one file into a frame twice each way,
// alternating ours and the baseline (the bare editor component loading the file and colouring it
// in full with its own XML or JSON lexer, folding on), and prints "ours=S widget=S" (the best
// rounds). Needs a display. Exit 1 when the file cannot be read or shown, 2 on bad usage.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "grid/ui/ToolkitStartup.h"

namespace qv::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The bare component with its own lexer.
inline double LoadWidget(wxFrame* frame, const std::string& path, bool json, bool& ok) {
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

// One load of ours: the seconds it took; ok false when it failed.
using LoadFunction = std::function<double(wxFrame* frame, const std::string& path, bool json, bool& ok)>;

class LoadBenchApp : public wxApp {
public:
    LoadBenchApp(const char* name, LoadFunction ours) : m_name(name), m_ours(std::move(ours)) {}
    // As the program starts its toolkit.
    bool Initialize(int& argc, wxChar** argv) override {
        return qv::ui::StartToolkit([&] { return wxApp::Initialize(argc, argv); });
    }
    bool OnInit() override {
        if (argc != 2) {
            std::fprintf(stderr, "usage: %s FILE\n", m_name);
            m_exit = 2;
            return false;
        }
        const std::string path = argv[1].utf8_string();
        const bool json = path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
        auto* frame = new wxFrame(nullptr, wxID_ANY, m_name, wxDefaultPosition, wxSize(1024, 720));
        frame->Show();
        double ours = 1e9;
        double widget = 1e9;
        bool ok = true;
        for (int round = 0; round < 2 && ok; ++round) {
            bool oursOk = false;
            bool widgetOk = false;
            ours = std::min(ours, m_ours(frame, path, json, oursOk));
            widget = std::min(widget, LoadWidget(frame, path, json, widgetOk));
            ok = oursOk && widgetOk;
        }
        frame->Destroy();
        if (!ok) {
            std::fprintf(stderr, "%s: %s could not be read or shown\n", m_name, path.c_str());
            m_exit = 1;
            return false;
        }
        std::printf("ours=%.3f widget=%.3f\n", ours, widget);
        m_exit = 0;
        return false;
    }
    int OnRun() override { return m_exit; }
    int OnExit() override { return m_exit; }

    int m_exit = 2;

private:
    const char* m_name;
    LoadFunction m_ours;
};

inline int RunLoadBench(int argc, char** argv, const char* name, LoadFunction ours) {
    auto* app = new LoadBenchApp(name, std::move(ours));
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv))
        return 2;
    app->CallOnInit();
    const int status = app->m_exit;
    wxEntryCleanup();
    return status;
}

} // namespace qv::bench
