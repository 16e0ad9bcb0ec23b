// qv-editor-load FILE: opens the file as the editor does (read, decode, text view, full
// colouring with folding), then loads the same bytes into a bare wxStyledTextCtrl with the
// component's own lexer (XML, or its JSON lexer for .json files) and folding on, coloured in
// full the same way. Prints "ours=S widget=S" (best of two rounds each, alternating). Needs a
// display. Exit 1 when the file cannot be read, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/frame.h>

#include "bench/gui/WidgetLoad.h"
#include "editor/core/LDocumentFile.h"
#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LTextViewOwner.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"

namespace {

using qv::bench::Clock;
using qv::bench::Seconds;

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
    std::uint64_t GetChangeCounter() const override { return 0; }
    bool LookupSchemaEntryHelpers(LXMLCaretContext&) override { return false; }
};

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

} // namespace

int main(int argc, char** argv) {
    LXercesPlatform::Scope xerces;
    return qv::bench::RunLoadBench(argc, argv, "qv-editor-load", LoadOurs);
}
