// Windows of other processes on the test's X server: found by title, asked to close the way a
// window manager's close box does (WM_DELETE_WINDOW). Under a window manager the windows are the
// programs' own (those it manages), not its frames around them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestSupport.h"

typedef struct _XDisplay Display;

namespace qv::test::gui {

// Before any other Xlib call of the process, so that other threads may use connections of
// their own.
void InitXlibThreads();
// The whole screen as a PNG file, from a connection of its own (any thread).
bool CaptureScreenWithXlib(const std::string& path);

class XConnection {
public:
    XConnection();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool ok() const { return m_display != nullptr; }
    Display* display() const { return m_display; }

    // Whether a window manager manages the screen (_NET_SUPPORTING_WM_CHECK on the root).
    bool HasWindowManager();
    // Whether the window manager takes new windows now: a small window of this connection is
    // mapped, waited for until the manager gives it WM_STATE, and destroyed. A manager names
    // itself on the root before it has finished starting, and holds back the windows mapped
    // meanwhile. False when it was not managed within the bound.
    bool ProbeWindowManager(std::chrono::milliseconds bound);
    // For a failure's message: whether the window (a program's own) is managed and viewable,
    // and which window the manager says is active.
    std::string DescribeManagement(unsigned long window);
    // Whether the keyboard focus is in the window or in a dialog that belongs to it.
    bool HasFocusWithin(unsigned long window);
    // A mapped (viewable) top-level window with exactly this title; 0 when there is none.
    unsigned long FindMappedWindow(std::string_view title);
    // Every such window, bottom to top.
    std::vector<unsigned long> FindMappedWindows(std::string_view title);
    // The mapped top-level windows, bottom to top: those a window manager would manage, or
    // (overrideRedirect) the ones that place themselves (menus, tooltips).
    std::vector<unsigned long> StackedWindows(bool overrideRedirect = false);
    // The topmost mapped window that places itself (an open menu); 0 when there is none.
    unsigned long FindMappedPopup();
    // The window a dialog says it belongs to (WM_TRANSIENT_FOR); 0 when none.
    unsigned long TransientFor(unsigned long window);
    // Polls for it; 0 when it did not appear before the hang bound.
    unsigned long WaitForMappedWindow(std::string_view title, std::chrono::milliseconds timeout = kHangBound);
    // Where the window is on the screen (the root's coordinates) and its size.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Area WindowArea(unsigned long window);
    // The title of a window (_NET_WM_NAME, else WM_NAME).
    std::string WindowTitle(unsigned long window);
    // Sends WM_DELETE_WINDOW; false when the window does not take part in that protocol.
    bool RequestClose(unsigned long window);
    // Input as the X server's test extension makes it, as if from the mouse and keyboard:
    // clicks at a point of the window (its own coordinates, negative ones from its right or
    // bottom edge) and returns once the window manager has given it (or its dialog) the keyboard
    // focus (on the bare server the test gives it), types ASCII text, presses a key by its X name
    // ("Return", "o") with Ctrl when asked. False when the extension is missing, or when a
    // click's focus never came. Button 3 is the right one (a context menu).
    bool ClickAt(unsigned long window, int x, int y, int button = 1);
    bool TypeText(std::string_view text);
    // A key by its X name ("Return", "u"), with the modifiers held.
    bool PressKey(const char* keyName, bool control = false, bool shift = false, bool alt = false);

private:
    Display* m_display;
};

} // namespace qv::test::gui
