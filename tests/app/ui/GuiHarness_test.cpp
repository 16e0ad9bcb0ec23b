// The window tests' own safety nets: what would block or hide a fault fails the test instead.
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/ChildProcess.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

class GuiHarness : public GuiTest {};

TEST_F(GuiHarness, ErrorsAssertionsUnexpectedDialogsAndBlankScreensFail) {
    EXPECT_NONFATAL_FAILURE(wxLogError("the file could not be read"), "wx error: the file could not be read");
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("broken"), "wx assertion failed");
    // The box gets Cancel at once instead of waiting for a click that never comes.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(wxMessageBox("Save?", "Question", wxYES_NO | wxCANCEL), wxCANCEL),
                            "unexpected dialog \"Question\": Save?");
    // Nothing on the screen: the empty root window is one colour.
    EXPECT_NONFATAL_FAILURE(SaveScreenshot("blank"), "has one colour only");
    // GTK's criticals and warnings, here a call on no widget at all, and one logged the structured
    // way (as GTK's menus do).
    EXPECT_NONFATAL_FAILURE(gtk_widget_show(nullptr), "Gtk-CRITICAL: gtk_widget_show: assertion");
    EXPECT_NONFATAL_FAILURE(
        g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "%s", "no trigger event for menu popup"),
        "Gtk-WARNING: no trigger event for menu popup");
}

// A program the test started that prints a GTK critical or a dconf warning fails the test.
TEST_F(GuiHarness, ToolkitWarningsOfAStartedProgramFail) {
    qv::test::TempDir dir;
    const struct {
        const char* line;
        const char* failure;
    } cases[] = {
        {"(QuorvinApp:1): Gtk-CRITICAL **: gtk_distribute_natural_allocation: assertion failed",
         "the program wrote: (QuorvinApp:1): Gtk-CRITICAL"},
        {"(QuorvinApp:1): dconf-WARNING **: unable to open file",
         "the program wrote: (QuorvinApp:1): dconf-WARNING"},
        {"In pixman_region32_init_rect: Invalid rectangle passed",
         "the program wrote: In pixman_region32_init_rect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_NONFATAL_FAILURE(
            {
                ChildProcess child({"/bin/sh", "-c", "echo fine; echo \"$0\"", c.line}, {}, dir / "out.txt");
                EXPECT_EQ(child.WaitForExit(), std::optional<int>(0));
            },
            c.failure);
    }
    // Ordinary output is no complaint.
    ChildProcess quiet({"/bin/sh", "-c", "echo Gtk is fine"}, {}, dir / "quiet.txt");
    EXPECT_EQ(quiet.WaitForExit(), std::optional<int>(0));
    EXPECT_TRUE(quiet.ToolkitComplaints().empty());
}

// What the window tests themselves write to standard error goes through run-gui-test.sh, which
// fails the run on a toolkit complaint that no log handler of the test saw (pixman prints its
// own) and passes everything on. The run has a window manager of its own (the script fails
// before the test when it cannot start one), whose output is its own: it never fails a run, and
// it is shown when the run failed.
TEST_F(GuiHarness, AToolkitComplaintOnTheTestsStandardErrorFailsTheRun) {
    const std::string wrapper = (qv::test::DataDir().parent_path() / "support/gui/run-gui-test.sh").string();
    // Each script runs under the wrapper; exit code 7 says it found no window manager.
    const std::string managed =
        "kill -0 \"$QV_WINDOW_MANAGER_PID\" && [ -f \"$QV_WINDOW_MANAGER_LOG\" ] || exit 7; ";
    const struct {
        std::string script;
        int exitCode;
        const char* shown; // on the wrapper's standard error
        bool complaints;   // "toolkit complaints" said
    } cases[] = {
        {"echo '*** BUG ***' >&2; echo 'In pixman_region32_init_rect: Invalid rectangle passed' >&2", 1,
         "In pixman_region32_init_rect: Invalid rectangle passed", true},
        {"echo '(app:1): Gtk-WARNING **: Drawing a gadget with negative dimensions' >&2", 1,
         "(app:1): Gtk-WARNING **: Drawing a gadget with negative dimensions", true},
        {"echo 'an ordinary line on standard error' >&2", 0, "an ordinary line on standard error", false},
        // The window manager's complaints are not the program's.
        {"echo '(openbox:1): Gtk-CRITICAL **: the manager' >>\"$QV_WINDOW_MANAGER_LOG\"", 0, nullptr, false},
        // A failed run shows the window manager's log.
        {"echo 'Openbox-Message: placed a window' >>\"$QV_WINDOW_MANAGER_LOG\"; exit 3", 3,
         "Openbox-Message: placed a window", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const qv::test::ProgramRun run = qv::test::RunProgram({wrapper, "/bin/sh", "-c", managed + c.script});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.shown)
            EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err.find("the manager"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("toolkit complaints") != std::string::npos, c.complaints) << run.err;
    }
}

// A save dialog answered without being shown leaves its GTK chooser nothing to run later: the
// timeout GTK arms when the dialog fills in the name would otherwise run on the chooser's
// destroyed file list whenever the chooser outlives the dialog (held here as GTK's own unfinished
// work holds it on a busy machine), with Gtk-CRITICALs about a tree view.
TEST_F(GuiHarness, AFileChooserAnsweredUnshownLeavesNoTimeoutBehind) {
    const auto pendingTimeout = [](GtkWidget* chooser) {
        return g_main_context_find_source_by_funcs_user_data(nullptr, &g_timeout_funcs, chooser) != nullptr;
    };
    GtkWidget* chooser = nullptr;
    {
        wxFileDialog dialog(nullptr, "Save signed file as...", wxString(), "a_signed.xml", "*.*", wxFD_SAVE);
        chooser = FindFileChooserWidget(dialog.GetHandle());
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(pendingTimeout(chooser)); // what the harness answers for
        g_object_ref(chooser);
        ExpectDialog(wxID_CANCEL);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    EXPECT_FALSE(pendingTimeout(chooser));
    g_object_unref(chooser);
}

// A window manager that does not act (here stopped) fails the waits on it within their bound,
// saying that it runs, its process state and how it treats the window, instead of the test
// waiting for minutes.
TEST_F(GuiHarness, AWindowManagerThatDoesNotActFailsItsWaitsWithItsState) {
    const char* manager = std::getenv("QV_WINDOW_MANAGER_PID");
    ASSERT_TRUE(manager && *manager) << "runs under the window manager";
    const pid_t pid = static_cast<pid_t>(std::strtol(manager, nullptr, 10));
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "unmanaged");
    frame->Show();
    std::string why;
    EXPECT_FALSE(WindowManagerReady(why, 1s));
    EXPECT_NE(why.find("did not manage a new window in 1000 ms: the window manager (" + std::string(manager) +
                       ") runs"),
              std::string::npos)
        << why;
    // Stopped by the signal, and the window not taken.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(WaitUntilActive(*frame, 1s)), ") runs (state T, waiting in ");
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(WaitUntilActive(*frame, 1s)), " not managed, not viewable");
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    // Going on, it takes the window.
    EXPECT_TRUE(WaitUntilActive(*frame));
    EXPECT_TRUE(WindowManagerReady(why));
}

// Runs in a child process by the watchdog test only.
TEST_F(GuiHarness, DISABLED_Hangs) {
    Pump(std::chrono::hours(1));
}

TEST_F(GuiHarness, TheWatchdogEndsAStuckTestWithAScreenshot) {
    const std::filesystem::path shot = ArtifactsFolder() / "GuiHarness.DISABLED_Hangs-watchdog.png";
    std::filesystem::remove(shot);
    const qv::test::ProgramRun run = qv::test::RunProgram(
        {"/proc/self/exe", "--gtest_filter=GuiHarness.DISABLED_Hangs", "--gtest_also_run_disabled_tests"},
        {{}, {"QV_GUI_WATCHDOG_SECONDS=2"}, std::chrono::seconds(30)});
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_NE(run.err.find("watchdog: GuiHarness.DISABLED_Hangs still ran after 2 s"), std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

} // namespace
