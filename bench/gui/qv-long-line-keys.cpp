// qv-long-line-keys FILE [KEYS]: opens the file in the text view as the editor does (read, decode,
// lexer, shown in a frame), puts the caret in the middle of the text, then types KEYS characters
// (default 20) one at a time as a key does (the component's char handler, then a paint) and
// prints "open=S key_median=S key_max=S" (seconds). Needs a display. Exit 1 when the file cannot
// be read, 2 on bad usage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "bench/gui/WidgetLoad.h"
#include "editor/core/LDocumentFile.h"
#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LTextViewOwner.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/xml/LXercesPlatform.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/Utf.h"

namespace {

using qv::bench::Clock;
using qv::bench::Seconds;

struct BenchOwner : LTextViewOwner {
    std::u16string name;
    LContentFormat GetContentFormat() const override { return LContentFormat::XML; }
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
    std::uint64_t GetChangeCounter() const override { return 0; }
    bool LookupSchemaEntryHelpers(LXMLCaretContext&) override { return false; }
};

class KeysApp : public wxApp {
public:
    bool Initialize(int& argc, wxChar** argv) override {
        return qv::ui::StartToolkit([&] { return wxApp::Initialize(argc, argv); });
    }
    bool OnInit() override {
        if (argc < 2 || argc > 3) {
            std::fprintf(stderr, "usage: qv-long-line-keys FILE [KEYS]\n");
            return false;
        }
        const int keys = argc == 3 ? std::atoi(argv[2].utf8_string().c_str()) : 20;
        const std::string path = argv[1].utf8_string();
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "qv-long-line-keys", wxDefaultPosition, wxSize(1024, 720));
        frame->Show();
        const auto start = Clock::now();
        LDocumentReadResult read = ReadDocumentFile(qv::NativeToPath(path), 1252, 0);
        if (read.m_status != LDocumentReadStatus::Ok) {
            m_exit = 1;
            return false;
        }
        BenchOwner owner;
        owner.name = qv::NativeToPath(path);
        LColorTable colors;
        LAppSettingsData settings;
        {
            LQuorvinTextView view(&owner, &colors);
            view.Create(frame, wxRect(wxPoint(0, 0), frame->GetClientSize()), settings);
            view.SetText(read.m_text, true, true, false);
            view.SetupLexer(LContentFormat::XML, true, true);
            wxStyledTextCtrl* stc = view.GetComponent();
            // QV_KEYS_PROBE: "nolex" switches the component's styling off and leaves the text in
            // one style (the component alone, without the view's runs), "idle" styles in the
            // background, "cache" keeps every line's layout, "poscache" gives the component's
            // cache of measured text runs 64k entries, "unbuffered" paints without a buffer:
            // where a key's time goes.
            if (const char* probe = getenv("QV_KEYS_PROBE")) {
                const std::string p(probe);
                if (p.find("nolex") != std::string::npos) {
                    stc->SetLexer(wxSTC_LEX_NULL);
                    stc->ClearDocumentStyle();
                }
                if (p.find("idle") != std::string::npos)
                    stc->SetIdleStyling(wxSTC_IDLESTYLING_ALL);
                if (p.find("cache") != std::string::npos && p.find("poscache") == std::string::npos)
                    stc->SetLayoutCache(wxSTC_CACHE_DOCUMENT);
                if (p.find("poscache") != std::string::npos)
                    stc->SetPositionCacheSize(65536);
                if (p.find("unbuffered") != std::string::npos)
                    stc->SetBufferedDraw(false);
            }
            stc->GotoPos(stc->GetLength() / 2);
            stc->Update();
            const double open = Seconds(start);
            // QV_KEYS_CHAR: the character typed (default x).
            const char* typedChar = getenv("QV_KEYS_CHAR");
            const int typedKey = typedChar && *typedChar ? static_cast<unsigned char>(*typedChar) : 'x';
            std::vector<double> times;
            for (int i = 0; i < keys; ++i) {
                const auto key = Clock::now();
                wxKeyEvent event(wxEVT_CHAR);
                event.m_keyCode = typedKey;
                event.m_uniChar = typedKey;
                stc->GetEventHandler()->ProcessEvent(event);
                // A key on its own: in once the queue has been read.
                view.FlushTypedKeys();
                stc->Refresh(false);
                stc->Update();
                times.push_back(Seconds(key));
            }
            std::sort(times.begin(), times.end());
            const bool typed =
                stc->GetLength() == static_cast<int>(qv::Utf16ToUtf8(read.m_text).size()) + keys;
            std::printf("open=%.3f key_median=%.4f key_max=%.4f%s\n", open, times[times.size() / 2],
                        times.back(), typed ? "" : " (keys not taken)");
        }
        frame->Destroy();
        m_exit = 0;
        return false;
    }
    int OnRun() override { return m_exit; }
    int OnExit() override { return m_exit; }
    int m_exit = 2;
};

} // namespace

int main(int argc, char** argv) {
    LXercesPlatform::Scope xerces;
    auto* app = new KeysApp;
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv))
        return 2;
    app->CallOnInit();
    const int status = app->m_exit;
    wxEntryCleanup();
    return status;
}
