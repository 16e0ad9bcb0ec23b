// Entry of the window tests. wx starts only when tests run (listing them needs no display), on
// the main thread, with an active event loop that the helpers drive. The toolkit starts as the
// program starts it (qv::ui::StartToolkit), with nothing more.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "grid/ui/DrawingHandlers.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/GuiTestInternal.h"
#include "tests/support/gui/XWindows.h"

namespace {

using namespace std::chrono_literals;
namespace gui = qv::test::gui;

std::u16string ToU16(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return qv::Utf8ToUtf16(std::string_view(utf8.data(), utf8.length()));
}

class GuiTestApp : public wxApp {
public:
    bool Initialize(int& argc, wxChar** argv) override {
        return qv::ui::StartToolkit([&] { return wxApp::Initialize(argc, argv); });
    }
    bool OnInit() override { return true; }
    // As the program's: the paint, size and update handlers are counted.
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override {
        const qv::ui::DrawingHandlerScope scope(event);
        wxApp::CallEventHandler(handler, functor, event);
    }
};

// wx errors and warnings fail the running test instead of showing an error box.
class FailingLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Warning)
            ADD_FAILURE() << "wx " << (level == wxLOG_Warning ? "warning" : "error") << ": "
                          << message.utf8_str();
        else
            std::fprintf(stderr, "wx: %s\n", static_cast<const char*>(message.utf8_str()));
    }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(static_cast<const char*>(file.utf8_str()), line)
        << "wx assertion failed in " << func.utf8_str() << ": " << cond.utf8_str() << " " << msg.utf8_str();
}

// GTK's criticals and warnings fail the running test: each is a fault of the windows (a widget
// given less than its minimum size, a signal on a freed object), even when nothing shows it.
// The line on standard error is worded so that run-gui-test.sh does not count it a second time.
void FailOnToolkitMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    const char* kind = (level & G_LOG_LEVEL_CRITICAL) ? "CRITICAL" : "WARNING";
    std::fprintf(stderr, "failed the test: %s %s: %s\n", domain ? domain : "?", kind, message);
    if (testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << (domain ? domain : "?") << "-" << kind << ": " << message;
}

constexpr const char* kToolkitDomains[] = {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "dconf"};

// Messages logged the structured way (as parts of GTK log theirs) never reach the handlers
// above: they come here.
GLogWriterOutput FailOnStructuredMessage(GLogLevelFlags level, const GLogField* fields, gsize count,
                                         gpointer data) {
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
        const char* domain = nullptr;
        const char* message = nullptr;
        for (gsize i = 0; i < count; ++i) {
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
                domain = static_cast<const char*>(fields[i].value);
            else if (std::strcmp(fields[i].key, "MESSAGE") == 0)
                message = static_cast<const char*>(fields[i].value);
        }
        for (const char* toolkit : kToolkitDomains)
            if (domain && message && std::strcmp(domain, toolkit) == 0) {
                FailOnToolkitMessage(domain, level, message, nullptr);
                return G_LOG_WRITER_HANDLED;
            }
    }
    return g_log_writer_default(level, fields, count, data);
}

void FailOnToolkitMessages() {
    for (const char* domain : kToolkitDomains)
        g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                          FailOnToolkitMessage, nullptr);
}

// GTK's file chooser arms a timeout when its name field changes (wx fills it in as the dialog is
// made) and removes it only when the chooser is finalized, not when it is destroyed. A shown
// chooser lives past it; one answered unshown is destroyed at once, and when GTK's own work on it
// holds it a moment longer (a busy machine), the timeout runs on its destroyed file list. Its
// timeouts are brought due and run now, while it is whole, as they would have run while shown.
void RunPendingChooserTimeouts(wxDialog* dialog) {
    GtkWidget* chooser = gui::FindFileChooserWidget(dialog->GetHandle());
    if (!chooser)
        return;
    // Bounded: a timeout that arms itself again would keep this going.
    for (int round = 0; round < 100; ++round) {
        GSource* source = g_main_context_find_source_by_funcs_user_data(nullptr, &g_timeout_funcs, chooser);
        if (!source)
            return;
        g_source_set_ready_time(source, 0);
        g_main_context_iteration(nullptr, FALSE);
    }
}

// Every modal dialog is answered by the test's script; none is shown.
class ScriptedDialogs : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        std::u16string title = ToU16(dialog->GetTitle());
        // Its loop would draw and update again from inside the handler.
        if (qv::ui::InsideDrawingHandler())
            ADD_FAILURE() << "a modal dialog (\"" << qv::Utf16ToUtf8(title)
                          << "\") opened inside a paint, size or update handler";
        std::u16string message;
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            message = ToU16(box->GetMessage());
        // A file chooser's title is its "message".
        if (auto* chooser = dynamic_cast<wxFileDialogBase*>(dialog))
            title = ToU16(chooser->GetMessage());
        const int answer = gui::internal::OnModalDialog(dialog, title, message);
        if (answer != wxID_NONE)
            RunPendingChooserTimeouts(dialog);
        return answer;
    }
    void Exit(wxDialog* dialog) override { gui::internal::OnModalDialogEnd(dialog); }
};

// Ends the process when one test runs longer than the limit, after a screenshot.
class Watchdog {
public:
    Watchdog() : m_limit(LimitFromEnvironment()), m_thread([this] { Loop(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void Arm(std::string test) {
        std::lock_guard lock(m_mutex);
        m_test = std::move(test);
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_armed = true;
        m_cv.notify_all();
    }
    void Disarm() {
        std::lock_guard lock(m_mutex);
        m_armed = false;
        m_cv.notify_all();
    }

private:
    // 300 s, past the hang bound of the waits (RunUntil), so that a wait that fails says so
    // first; QV_GUI_WATCHDOG_SECONDS sets another (the test of the watchdog itself).
    static std::chrono::seconds LimitFromEnvironment() {
        const char* text = std::getenv("QV_GUI_WATCHDOG_SECONDS");
        const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
        return std::chrono::seconds(seconds > 0 ? seconds : 300);
    }

    void Loop() {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_armed) {
                m_cv.wait(lock);
                continue;
            }
            m_cv.wait_until(lock, m_deadline);
            if (!m_armed || std::chrono::steady_clock::now() < m_deadline)
                continue;
            const std::string path = (gui::ArtifactsFolder() / (m_test + "-watchdog.png")).string();
            const bool shot = gui::CaptureScreenWithXlib(path);
            std::fprintf(stderr, "watchdog: %s still ran after %lld s; screenshot %s%s\n", m_test.c_str(),
                         static_cast<long long>(m_limit.count()), path.c_str(),
                         shot ? "" : " could not be taken");
            std::fflush(nullptr);
            _exit(3);
        }
    }

    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_test;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_quit = false;
    std::thread m_thread;
};

class WxEnvironment : public testing::Environment {
public:
    WxEnvironment(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            std::fprintf(stderr,
                         "window tests need a display: run them through tests/support/gui/run-gui-test.sh\n");
            std::exit(2);
        }
        // A manager names itself before it takes windows: a test's first window mapped meanwhile
        // would wait unmanaged and unfocused.
        if (std::string why; !gui::WindowManagerReady(why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            std::exit(2);
        }
        wxApp::SetInstance(new GuiTestApp);
        if (!wxEntryStart(m_argc, m_argv) || !wxTheApp->CallOnInit()) {
            std::fprintf(stderr, "wx could not start on DISPLAY=%s\n", std::getenv("DISPLAY"));
            std::exit(2);
        }
        FailOnToolkitMessages();
        delete wxLog::SetActiveTarget(new FailingLog);
        wxSetAssertHandler(FailOnAssert);
        m_loop = new wxGUIEventLoop;
        wxEventLoopBase::SetActive(m_loop);
        m_dialogs.Register();
    }

    void TearDown() override {
        m_dialogs.Unregister();
        gui::Pump();
        wxEventLoopBase::SetActive(nullptr);
        delete m_loop;
        wxEntryCleanup();
    }

private:
    int m_argc;
    char** m_argv;
    wxGUIEventLoop* m_loop = nullptr;
    ScriptedDialogs m_dialogs;
};

class GuiListener : public testing::EmptyTestEventListener {
public:
    explicit GuiListener(Watchdog& watchdog) : m_watchdog(watchdog) {}
    void OnTestStart(const testing::TestInfo&) override {
        gui::internal::OnTestStarted();
        m_watchdog.Arm(gui::internal::TestNameForFiles());
    }
    void OnTestEnd(const testing::TestInfo&) override { m_watchdog.Disarm(); }

private:
    Watchdog& m_watchdog;
};

} // namespace

int main(int argc, char** argv) {
    // Before any other Xlib call: the watchdog captures the screen from its own thread.
    gui::InitXlibThreads();
    // Before anything logs: the writer can be set only once.
    g_log_set_writer_func(FailOnStructuredMessage, nullptr, nullptr);
    if (!qv::test::SetUpPrivateEnvironment())
        return 2;
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new WxEnvironment(argc, argv));
    Watchdog watchdog;
    testing::UnitTest::GetInstance()->listeners().Append(new GuiListener(watchdog));
    const int rc = RUN_ALL_TESTS();
    qv::test::RemovePrivateEnvironment();
    return rc;
}
