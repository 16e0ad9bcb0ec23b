#include "tests/support/gui/GuiTest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <limits>
#include <thread>

#include <signal.h>
#include <unistd.h>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/defs.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTestInternal.h"
#include "tests/support/gui/XWindows.h"

namespace qv::test::gui {

namespace fs = std::filesystem;

namespace {

std::deque<int> g_expectedAnswers;
std::vector<SeenDialog> g_seenDialogs;
std::vector<wxDialog*> g_shownDialogs;

std::string CurrentTestName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
    for (char& c : name)
        if (c == '/' || c == ' ')
            c = '_';
    return name;
}

// Read from the X server on a connection of its own: wxScreenDC on GTK 3 keeps handing out
// the first image it took.
wxImage CaptureScreen() {
    const fs::path file = ArtifactsFolder() / (".capture-" + std::to_string(::getpid()) + ".png");
    wxImage image;
    if (CaptureScreenWithXlib(file.string()))
        image.LoadFile(file.string(), wxBITMAP_TYPE_PNG);
    std::error_code ignored;
    fs::remove(file, ignored);
    return image;
}

bool IsOneColour(const wxImage& image) {
    const unsigned char* data = image.GetData();
    const std::size_t bytes = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 3;
    for (std::size_t i = 3; i < bytes; i += 3)
        if (data[i] != data[0] || data[i + 1] != data[1] || data[i + 2] != data[2])
            return false;
    return true;
}

// What the window manager shows of the window (0: none), for a wait's failure: whether its
// process still runs, how it treats the window, and the end of its log.
std::string ManagerState(unsigned long window) {
    const char* pidText = std::getenv("QV_WINDOW_MANAGER_PID");
    if (!pidText || !*pidText)
        return "no window manager";
    const pid_t pid = static_cast<pid_t>(std::strtol(pidText, nullptr, 10));
    std::string text = ::kill(pid, 0) == 0 ? "the window manager (" + std::string(pidText) + ") runs"
                                           : "the window manager (" + std::string(pidText) + ") has ended";
    // Busy or waiting, and where in the kernel.
    const std::string proc = "/proc/" + std::string(pidText);
    std::string stat = ReadProcFile(proc + "/stat");
    std::string wchan = ReadProcFile(proc + "/wchan");
    stat = stat.substr(0, stat.find('\n'));
    wchan = wchan.substr(0, wchan.find('\n'));
    if (const std::size_t close = stat.rfind(')'); close != std::string::npos && close + 2 < stat.size())
        text +=
            " (state " + stat.substr(close + 2, 1) + ", waiting in " + (wchan.empty() ? "-" : wchan) + ")";
    if (window) {
        XConnection x;
        text += "; " + x.DescribeManagement(window);
    }
    if (const char* log = std::getenv("QV_WINDOW_MANAGER_LOG"); log && *log) {
        std::ifstream in(log);
        std::deque<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
            if (lines.size() > 5)
                lines.pop_front();
        }
        text += lines.empty() ? "; its log is empty" : "; its log ends:";
        for (const std::string& line : lines)
            text += "\n  " + line;
    }
    return text;
}

// The update handlers' answer for the command.
wxUpdateUIEvent UpdateUi(wxWindow& window, int wxId) {
    wxUpdateUIEvent event(wxId);
    event.SetEventObject(&window);
    window.ProcessWindowEvent(event);
    return event;
}

} // namespace

bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Pump();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
}

namespace {

void ProcessWhatIsPending() {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->ProcessIdle()) {
    }
}

// Until a round trip to the X server brings no more events and wx has none queued: the input a
// test simulated (which wx's simulator has the server take before it returns), and whatever
// handling it (focus, mapping, drawing) asks of the server in turn, has been handled, however
// slow the machine. Bounded for windows that keep asking (an animation).
void Settle() {
    GdkDisplay* display = gdk_display_get_default();
    for (int round = 0; round < 50; ++round) {
        if (display)
            gdk_display_sync(display);
        if (!gtk_events_pending() && !wxTheApp->HasPendingEvents())
            return;
        ProcessWhatIsPending();
    }
}

} // namespace

void Pump(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    for (;;) {
        ProcessWhatIsPending();
        // One round after the time is up too: a timer that fell due meanwhile is handled even
        // when the process got no processor until then.
        if (std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(2ms);
    }
    Settle();
}

bool WaitForSettledScreen(std::chrono::milliseconds timeout) {
    // A blinking caret changes a few pixels between any two looks on a slow machine: up to
    // this many differing pixels still count as settled.
    constexpr std::size_t kCaretPixels = 256;
    const auto differing = [](const wxImage& a, const wxImage& b) {
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
            return std::numeric_limits<std::size_t>::max();
        const std::size_t pixels = static_cast<std::size_t>(a.GetWidth()) * a.GetHeight();
        const unsigned char* p = a.GetData();
        const unsigned char* q = b.GetData();
        std::size_t count = 0;
        for (std::size_t i = 0; i < pixels; ++i, p += 3, q += 3)
            count += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        return count;
    };
    const auto end = std::chrono::steady_clock::now() + timeout;
    wxImage previous;
    std::size_t lastDifference = 0;
    for (;;) {
        Pump(150ms);
        wxImage current = CaptureScreen();
        const bool drawn = current.IsOk() && !IsOneColour(current);
        if (drawn && previous.IsOk()) {
            lastDifference = differing(current, previous);
            if (lastDifference <= kCaretPixels)
                return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            // Said, not failed: some callers only give a blinking caret its moment.
            const std::string why = !current.IsOk() ? std::string("it could not be captured")
                                    : !drawn ? "it shows one colour (no window is mapped); " + ManagerState(0)
                                             : std::to_string(lastDifference) + " pixels still changed";
            std::fprintf(stderr, "WaitForSettledScreen: the screen did not settle in %lld ms: %s\n",
                         static_cast<long long>(timeout.count()), why.c_str());
            return false;
        }
        previous = drawn ? current : wxImage();
    }
}

bool WaitUntilActive(wxWindow& window, std::chrono::milliseconds bound) {
    const char* manager = std::getenv("QV_WINDOW_MANAGER_PID");
    if (!manager || !*manager)
        return true;
    auto* frame = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(&window));
    if (RunUntil([&] { return frame && frame->IsActive(); }, bound))
        return true;
    unsigned long xid = 0;
    if (frame && frame->m_widget)
        if (GdkWindow* gdk = gtk_widget_get_window(frame->m_widget); gdk && GDK_IS_X11_WINDOW(gdk))
            xid = GDK_WINDOW_XID(gdk);
    ADD_FAILURE() << "the window manager did not focus the window in " << bound.count()
                  << " ms: " << ManagerState(xid);
    return false;
}

bool WindowManagerReady(std::string& why, std::chrono::milliseconds bound) {
    if (!std::getenv("QV_WINDOW_MANAGER_PID"))
        return true;
    XConnection x;
    if (x.ProbeWindowManager(bound))
        return true;
    why = "the window manager did not manage a new window in " + std::to_string(bound.count()) +
          " ms: " + ManagerState(0);
    return false;
}

void ClickControlAt(wxWindow& control, int x, int y) {
    wxUIActionSimulator input;
    const wxRect screen = control.GetScreenRect();
    // In from a point just left of and above the control: it sees a fresh crossing.
    input.MouseMove(std::max(0, screen.x - 4), std::max(0, screen.y - 4));
    Pump();
    input.MouseMove(control.ClientToScreen(wxPoint(x, y)));
    Pump();
    input.MouseClick();
    Pump(50ms);
}

void ClickControl(wxWindow& control) {
    ClickControlAt(control, control.GetClientSize().x / 2, control.GetClientSize().y / 2);
}

void SendMenuCommand(wxWindow& window, int wxId) {
    wxCommandEvent event(wxEVT_MENU, wxId);
    event.SetEventObject(&window);
    window.ProcessWindowEvent(event);
}

bool CommandEnabled(wxWindow& window, int wxId) {
    const wxUpdateUIEvent event = UpdateUi(window, wxId);
    return event.GetSetEnabled() ? event.GetEnabled() : true;
}

bool CommandChecked(wxWindow& window, int wxId) {
    return UpdateUi(window, wxId).GetChecked();
}

wxString ReadClipboardText() {
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->GetData(data))
        return {};
    return data.GetText();
}

GtkWidget* FindFileChooserWidget(GtkWidget* widget) {
    if (!widget || GTK_IS_FILE_CHOOSER_WIDGET(widget))
        return widget;
    GtkWidget* found = nullptr;
    // forall: a dialog's own inner parts too
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                auto* slot = static_cast<GtkWidget**>(data);
                if (!*slot)
                    *slot = FindFileChooserWidget(child);
            },
            &found);
    return found;
}

fs::path ArtifactsFolder() {
    const char* folder = std::getenv("QV_GUI_ARTIFACTS");
    fs::path path = folder && *folder ? fs::path(folder) : BuildDir() / "test-artifacts" / "gui";
    fs::create_directories(path);
    return path;
}

fs::path SaveScreenshot(std::string_view label) {
    Pump(50ms); // let pending paints reach the server
    const wxImage image = CaptureScreen();
    const fs::path path = ArtifactsFolder() / (CurrentTestName() + "-" + std::string(label) + ".png");
    EXPECT_TRUE(image.IsOk() && image.SaveFile(path.string(), wxBITMAP_TYPE_PNG))
        << "cannot write the screenshot " << path;
    EXPECT_FALSE(image.IsOk() && IsOneColour(image)) << "the screenshot " << path << " has one colour only";
    return path;
}

void ExpectDialog(int answer) {
    g_expectedAnswers.push_back(answer);
}

const std::vector<SeenDialog>& SeenDialogs() {
    return g_seenDialogs;
}

wxDialog* ShownDialog() {
    return g_shownDialogs.empty() ? nullptr : g_shownDialogs.back();
}

void GuiTest::TearDown() {
    EXPECT_TRUE(g_expectedAnswers.empty()) << g_expectedAnswers.size() << " announced dialog(s) never came";
    g_expectedAnswers.clear();
    for (wxWindow* window : wxTopLevelWindows)
        window->Destroy();
    Pump();
}

namespace internal {

int OnModalDialog(wxDialog* dialog, const std::u16string& title, const std::u16string& message) {
    // Some dialogs (GTK's file chooser) announce themselves twice on their way to the screen.
    if (std::find(g_shownDialogs.begin(), g_shownDialogs.end(), dialog) != g_shownDialogs.end())
        return wxID_NONE;
    g_seenDialogs.push_back({title, message});
    if (g_expectedAnswers.empty()) {
        ADD_FAILURE() << "unexpected dialog \"" << qv::Utf16ToUtf8(title)
                      << "\": " << qv::Utf16ToUtf8(message);
        return wxID_CANCEL;
    }
    const int answer = g_expectedAnswers.front();
    g_expectedAnswers.pop_front();
    if (answer == wxID_NONE)
        g_shownDialogs.push_back(dialog);
    return answer;
}

void OnModalDialogEnd(wxDialog* dialog) {
    std::erase(g_shownDialogs, dialog);
}

void OnTestStarted() {
    g_expectedAnswers.clear();
    g_seenDialogs.clear();
}

std::string TestNameForFiles() {
    return CurrentTestName();
}

} // namespace internal

} // namespace qv::test::gui
