// Helpers of the window tests. The test entry (GuiTestMain.cpp) starts wx once per process on
// the private X server of run-gui-test.sh, with an active event loop on the main thread, so
// that tests create windows and drive them directly. While a test runs:
// - a wx error or warning message, a failed wx assertion and a modal dialog that the test did
//   not announce with ExpectDialog fail the test (the dialog gets Cancel without being shown, so
//   nothing blocks);
// - a watchdog ends the process after 300 s with a screenshot (<test>-watchdog.png).
// Waits end when their condition holds; their bound (kHangBound) only catches a hang, so that no
// verdict depends on how fast or busy the machine is. Waits on the window manager and on the
// screen end within kWindowManagerBound with what the manager shows of the window: they are
// answered in milliseconds on a busy machine, and a manager that does not act will not.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

class wxDialog;
class wxString;
class wxWindow;
typedef struct _GtkWidget GtkWidget;

namespace qv::test::gui {

using namespace std::chrono_literals;
using qv::test::kHangBound;
constexpr std::chrono::seconds kWindowManagerBound{30};

// Processes events (and idle handlers) until the condition holds or the time is up; true when
// it held.
bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kHangBound);
// Processes events for the given time (at least one round, and one after the time is up), then
// until a round trip to the X server brings no more events: simulated input has been handled
// when it returns. Work on other threads is waited for with RunUntil, never with a duration.
void Pump(std::chrono::milliseconds duration = 0ms);
// Waits until the screen has been drawn and stays the same for a moment (another program's
// window after it mapped); true when it settled in time, else standard error says what the
// screen showed (one colour: nothing was mapped; or how much still changed).
bool WaitForSettledScreen(std::chrono::milliseconds timeout = kWindowManagerBound);

// The screen as a PNG file build/test-artifacts/gui/<Suite.Test>-<label>.png. Fails the test
// when the image has only one colour (nothing was drawn). Returns the file's path.
std::filesystem::path SaveScreenshot(std::string_view label);
// The folder of the screenshots.
std::filesystem::path ArtifactsFolder();

// A modal dialog the test expects next: it is not shown, ShowModal returns the answer, and its
// title and message are recorded. The answer wxID_NONE lets it show (the test ends it). A file
// chooser answered unshown first runs the timeouts GTK armed on it, as it would have while shown.
struct SeenDialog {
    std::u16string title;
    std::u16string message; // message boxes only
};
void ExpectDialog(int answer);
// The dialogs met since the test started, expected or not.
const std::vector<SeenDialog>& SeenDialogs();
// The innermost dialog let show (ExpectDialog(wxID_NONE)) that is still open, or null.
wxDialog* ShownDialog();

// After a window's Show: under a window manager (as on a desktop) waits until the manager has
// given it the focus, so that the keys a test types next reach it; on the bare server nobody
// gives the focus and it returns at once. False (and the test fails, saying whether the
// manager still runs, manages the window and which one it made active) when the focus did not
// come within the bound.
bool WaitUntilActive(wxWindow& window, std::chrono::milliseconds bound = kWindowManagerBound);
// Under a window manager: whether it takes new windows now (see XConnection::
// ProbeWindowManager), waited for within the bound; true on the bare server.
bool WindowManagerReady(std::string& why, std::chrono::milliseconds bound = kWindowManagerBound);

// A left click at the control's middle (or at the given point of the control, in its client
// coordinates), with the pointer first moved in from outside it: a GTK button whose pointer
// never left after an earlier click may not count itself as under the pointer any more (a
// window made insensitive meanwhile, a grab) and would drop the press. Pumps after the click.
void ClickControl(wxWindow& control);
void ClickControlAt(wxWindow& control, int x, int y);

// The menu command with this wx id, sent to the window as its menu sends it.
void SendMenuCommand(wxWindow& window, int wxId);
// What the window's update handlers say of the command: enabled (true when none says) and
// checked.
bool CommandEnabled(wxWindow& window, int wxId);
bool CommandChecked(wxWindow& window, int wxId);
// The text on the clipboard; empty when it cannot be opened or holds no text.
wxString ReadClipboardText();
// The GTK file chooser inside the widget (a file or folder dialog's), or null.
GtkWidget* FindFileChooserWidget(GtkWidget* widget);

// Base of window tests: after each test, announced dialogs that never came fail it, and
// top-level windows it left are destroyed.
class GuiTest : public testing::Test {
protected:
    void TearDown() override;
};

} // namespace qv::test::gui
