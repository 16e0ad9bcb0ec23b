// qv-caret-path --json FILE OFFSET...: the text status field 0 shows for a caret at each UTF-16
// offset of a JSON document (its path of enclosing members), one line each; the styles come
// from the editor's JSON lexer, no display is needed.
// qv-caret-path FILE OFFSET...: the same for an XML document (its open start tags), coloured by
// the text view's own XML lexer; needs a display.
// qv-caret-path --bench FILE: the XML document's parent path at its end, scanned in 20 ms slices
// as the idle handler runs them; prints "slices=N scan=S colour=S" (seconds) on standard error
// and the path on standard output.
// Exit 1 when the file cannot be read, 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "editor/core/CaretScan.h"
#include "editor/core/LDocumentFile.h"
#include "editor/core/LJSONLexer.h"
#include "editor/core/LTextViewRules.h"
#include "editor/core/LXMLCaretContext.h"
#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LTextViewOwner.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time since the given point, in seconds, on the steady clock so that a change to the system
// clock cannot skew a slice or colour time.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The view's owner with every callback inert; it reports XML and a fixed name, and counts
// OnTextChanged calls so that GetChangeCounter returns that running count.
struct Owner : LTextViewOwner {
    std::uint64_t changes = 0;
    LContentFormat GetContentFormat() const override { return LContentFormat::XML; }
    bool IsJSONSchema() const override { return false; }
    std::u16string GetDisplayName() const override { return u"doc.xml"; }
    void OnSavePointReached() override {}
    void OnSavePointLeft() override {}
    void OnTextChanged() override { ++changes; }
    void OnViewFocused() override {}
    void OnCloseRequested() override {}
    void ShowPositionStatus(const std::u16string&) override {}
    void ShowContextMenu(wxWindow*, const wxPoint&) override {}
    LDocumentType GetDocumentType() const override { return LDocumentType::Plain; }
    std::u16string GetCheckPath() const override { return u"doc.xml"; }
    LDocumentLoader* GetDocumentLoader() override { return nullptr; }
    std::int32_t GetMaxParserResults() const override { return 200; }
    void ReloadEntryHelpers() override {}
    std::uint64_t GetChangeCounter() const override { return changes; }
    bool LookupSchemaEntryHelpers(LXMLCaretContext&) override { return false; }
};

// Reads through the same document reader the editor uses and converts the UTF-16 result to UTF-8;
// returns false on any status but Ok and leaves text untouched then.
bool ReadUtf8(const char* path, std::string& text) {
    LDocumentReadResult read = ReadDocumentFile(qv::NativeToPath(path), 1252, 0);
    if (read.m_status != LDocumentReadStatus::Ok)
        return false;
    text = qv::Utf16ToUtf8(read.m_text);
    return true;
}

// The whole text is lexed once and its styles are shared by every offset, while each offset gets a
// fresh context so that no scan state carries from one caret to the next.
int RunJSON(const char* path, const std::vector<long long>& offsets) {
    std::string text;
    if (!ReadUtf8(path, text)) {
        std::fprintf(stderr, "qv-caret-path: cannot read %s\n", path);
        return 1;
    }
    LJSONLexer lexer;
    LStyledTextBuffer source(text, lexer.LexAll(text).styles);
    for (long long offset : offsets) {
        LJSONCaretContext context;
        // Offsets arrive in UTF-16 units but the buffer is UTF-8, so each is turned into a byte
        // position before scanning.
        const auto target = static_cast<std::int32_t>(textview::ByteOffsetOfUtf16(text, offset));
        // One call scans a slice at most, so it is repeated until the context reports the path
        // complete.
        while (!context.m_complete)
            ScanJSONToCaret(context, target, false, source, 1, SteadyMilliseconds, nullptr);
        std::printf("%s\n", qv::U8(FormatJSONParentPath(context)).c_str());
    }
    return 0;
}

// The file is read before the toolkit starts, so an unreadable file exits 1 even where there is no
// display.
int RunXML(int argc, char** argv, const char* path, const std::vector<long long>& offsets, bool bench) {
    std::string text;
    if (!ReadUtf8(path, text)) {
        std::fprintf(stderr, "qv-caret-path: cannot read %s\n", path);
        return 1;
    }
    // A plain wxApp is enough: wxEntryStart only needs an instance to initialise the toolkit, and
    // no event loop is run here.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "qv-caret-path: no display\n");
        return 2;
    }
    int status = 0;
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "qv-caret-path", wxDefaultPosition, wxSize(800, 600));
        Owner owner;
        LColorTable colors;
        LAppSettingsData settings;
        LQuorvinTextView view(&owner, &colors);
        view.Create(frame, wxRect(wxPoint(0, 0), frame->GetClientSize()), settings);
        view.SetText(qv::Utf8ToUtf16(text), true, true, false);
        const auto colourStart = Clock::now();
        // The colour time covers only the lexer setup and full colouring, not SetText.
        view.SetupLexer(LContentFormat::XML, true, true);
        const double colour = Seconds(colourStart);
        if (bench) {
            LXMLCaretContext context;
            // The bench target is the component's length, the end of the document in its own
            // positions.
            const int target = view.GetComponent()->GetLength();
            int slices = 0;
            const auto start = Clock::now();
            while (!context.m_complete) {
                view.ScanXMLToCaret(context, target, kCaretScanSliceMilliseconds);
                ++slices;
                if (std::getenv("QV_BENCH_DETAIL"))
                    std::fprintf(stderr, "slice %d: position %d at %.3f\n", slices, context.m_scanPosition,
                                 Seconds(start));
            }
            const double scan = Seconds(start);
            std::fprintf(stderr, "slices=%d scan=%.3f colour=%.3f\n", slices, scan, colour);
            std::printf("%s\n", qv::U8(FormatXMLParentPath(context)).c_str());
        }
        for (long long offset : offsets) {
            LXMLCaretContext context;
            // The view converts each UTF-16 offset to its component's position, as RunJSON does
            // for the byte buffer.
            const int target = view.ToBytePosition(offset);
            while (!context.m_complete)
                view.ScanXMLToCaret(context, target, kCaretScanSliceMilliseconds);
            std::printf("%s\n", qv::U8(FormatXMLParentPath(context)).c_str());
        }
        frame->Destroy();
    }
    wxEntryCleanup();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Xerces stays initialised for the whole run, JSON mode included.
    LXercesPlatform::Scope xerces;
    int first = 1;
    bool json = false;
    bool bench = false;
    if (argc > 1 && std::string(argv[1]) == "--json") {
        json = true;
        ++first;
    } else if (argc > 1 && std::string(argv[1]) == "--bench") {
        bench = true;
        ++first;
    }
    // FILE is always needed, and OFFSET as well unless --bench: "--bench a.xml" gives argc 3,
    // first 2 and passes, while "--json a.json" gives 3 <= 3 and prints the usage.
    if (argc <= first || (!bench && argc <= first + 1)) {
        std::fprintf(stderr,
                     "usage: qv-caret-path [--json] FILE OFFSET...\n       qv-caret-path --bench FILE\n");
        return 2;
    }
    const char* path = argv[first];
    std::vector<long long> offsets;
    for (int i = first + 1; i < argc; ++i) {
        char* end = nullptr;
        const long long offset = std::strtoll(argv[i], &end, 10);
        // An empty argument, trailing text such as "12x" or a negative number are all rejected.
        if (end == argv[i] || *end != '\0' || offset < 0) {
            std::fprintf(stderr, "qv-caret-path: bad offset %s\n", argv[i]);
            return 2;
        }
        offsets.push_back(offset);
    }
    // JSON mode styles with the lexer alone and never starts the toolkit.
    if (json)
        return RunJSON(path, offsets);
    return RunXML(argc, argv, path, offsets, bench);
}
