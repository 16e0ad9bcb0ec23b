// qv-grid-load FILE: opens a JSON file in the grid as a document would (read and decode as the
// editor does, the node tree, the boxes, the first layout and paint of the grid window), then
// loads the same bytes into a bare wxStyledTextCtrl coloured in full by its own JSON lexer.
// Prints "ours=S widget=S" (best of two rounds each, alternating); with QV_BENCH_DETAIL set, the
// parts of ours on standard error. Needs a display. Exit 1 when the file cannot be read or is
// not JSON, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/settings.h>

#include "bench/gui/WidgetLoad.h"
#include "editor/core/LDocumentFile.h"
#include "engine/xml/LXercesPlatform.h"
#include "grid/core/LJSONGridBoxes.h"
#include "grid/ui/LGridView.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"

namespace {

using qv::bench::Clock;
using qv::bench::Seconds;

double LoadOurs(wxFrame* frame, const std::string& path, bool, bool& ok) {
    const auto start = Clock::now();
    LDocumentReadResult read = ReadDocumentFile(qv::NativeToPath(path), 1252, 0);
    if (read.m_status != LDocumentReadStatus::Ok) {
        ok = false;
        return 0;
    }
    const double readSeconds = Seconds(start);
    bool parsed = false;
    std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(read.m_text, false, parsed);
    LJSONGridNodeFactory factory;
    auto* view = new LGridView(frame, &factory, nullptr, wxID_ANY, wxPoint(0, 0), frame->GetClientSize());
    view->SetViewFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), true, false);
    LGridBox* root = nullptr;
    std::int64_t count = 0;
    if (parsed && tree != nullptr)
        BuildGridBoxes(tree.release(), true, root, view, count);
    const double boxesSeconds = Seconds(start);
    view->SetRoot(std::unique_ptr<LGridBox>(root));
    const double layoutSeconds = Seconds(start);
    view->Refresh();
    view->Update();
    const double seconds = Seconds(start);
    if (getenv("QV_BENCH_DETAIL"))
        std::fprintf(stderr, "read=%.3f boxes=%.3f (%lld) layout=%.3f paint=%.3f\n", readSeconds,
                     boxesSeconds, static_cast<long long>(count), layoutSeconds, seconds);
    ok = parsed && root != nullptr && view->GetScroller().GetDisplayY() > 100;
    view->Destroy();
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    LXercesPlatform::Scope xerces;
    return qv::bench::RunLoadBench(argc, argv, "qv-grid-load", LoadOurs);
}
