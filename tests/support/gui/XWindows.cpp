#include "tests/support/gui/XWindows.h"

#include <thread>
#include <vector>

#include <wx/image.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace qv::test::gui {

void InitXlibThreads() {
    XInitThreads();
}

// The whole screen from a connection of its own (safe from another thread after XInitThreads).
bool CaptureScreenWithXlib(const std::string& path) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* shot = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    bool saved = false;
    if (shot) {
        wxImage image(attributes.width, attributes.height);
        unsigned char* rgb = image.GetData();
        auto channel = [](unsigned long pixel, unsigned long mask) {
            if (!mask)
                return 0UL;
            while (!(mask & 1)) {
                mask >>= 1;
                pixel >>= 1;
            }
            return (pixel & mask) * 255 / mask;
        };
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long pixel = XGetPixel(shot, x, y);
                *rgb++ = static_cast<unsigned char>(channel(pixel, shot->red_mask));
                *rgb++ = static_cast<unsigned char>(channel(pixel, shot->green_mask));
                *rgb++ = static_cast<unsigned char>(channel(pixel, shot->blue_mask));
            }
        XDestroyImage(shot);
        saved = image.SaveFile(path, wxBITMAP_TYPE_PNG);
    }
    XCloseDisplay(display);
    return saved;
}

XConnection::XConnection() : m_display(XOpenDisplay(nullptr)) {}

XConnection::~XConnection() {
    if (m_display)
        XCloseDisplay(m_display);
}

std::string XConnection::WindowTitle(unsigned long window) {
    std::string title;
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == utf8 && format == 8)
            title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(m_display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

namespace {

bool HasProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data) == Success &&
                       type != None;
    if (data)
        XFree(data);
    return found;
}

// The program's window in a top-level window: under a window manager the root's children are its
// frames, each holding the window it manages (the one it gave WM_STATE) somewhere inside; on the
// bare server they are the programs' windows themselves.
Window ClientWindow(Display* display, Window topLevel) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    std::vector<Window> level{topLevel};
    while (!level.empty()) {
        std::vector<Window> next;
        for (Window window : level) {
            if (HasProperty(display, window, wmState))
                return window;
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, window, &root, &parent, &children, &count)) {
                next.insert(next.end(), children, children + count);
                if (children)
                    XFree(children);
            }
        }
        level.swap(next);
    }
    return topLevel;
}

bool Shows(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// As Shows, for a window the program may have destroyed meanwhile: the BadWindow that asking
// about it raises reads as "not shown" instead of ending the test in Xlib's default handler.
bool StillShows(Display* display, Window window) {
    static bool failed = false;
    XSync(display, False);
    failed = false;
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        failed = true;
        return 0;
    });
    const bool shows = Shows(display, window);
    XSync(display, False);
    XSetErrorHandler(previous);
    return shows && !failed;
}

// The top-level window (a program's, not a frame) that holds the window; 0 for the root.
Window TopLevelClientOf(Display* display, Window window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const Window rootWindow = DefaultRootWindow(display);
    Window topLevel = 0;
    while (window && window != rootWindow) {
        if (HasProperty(display, window, wmState))
            return window;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == rootWindow)
            topLevel = window;
        window = parent;
    }
    return topLevel;
}

} // namespace

bool XConnection::HasWindowManager() {
    if (!m_display)
        return false;
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window window = 0;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && count == 1)
            window = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    return window != 0;
}

bool XConnection::ProbeWindowManager(std::chrono::milliseconds bound) {
    if (!m_display)
        return false;
    const Window root = DefaultRootWindow(m_display);
    XSetWindowAttributes attributes{};
    const Window probe = XCreateWindow(m_display, root, 0, 0, 8, 8, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, 0, &attributes);
    XStoreName(m_display, probe, "window manager probe");
    XMapWindow(m_display, probe);
    XFlush(m_display);
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    const auto end = std::chrono::steady_clock::now() + bound;
    bool managed = false;
    while (!(managed = HasProperty(m_display, probe, wmState)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    XDestroyWindow(m_display, probe);
    XSync(m_display, False);
    return managed;
}

std::string XConnection::DescribeManagement(unsigned long window) {
    if (!m_display)
        return "no connection to the X server";
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(m_display, window, &attributes) != 0;
    std::string text = "window " + std::to_string(window) + (exists ? "" : " (gone)") +
                       (HasProperty(m_display, window, wmState) ? " managed" : " not managed") +
                       (exists && attributes.map_state == IsViewable ? ", viewable" : ", not viewable");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), active, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        text += "; the active window is " + std::to_string(*reinterpret_cast<unsigned long*>(data));
    else
        text += "; no active window";
    if (data)
        XFree(data);
    return text;
}

unsigned long XConnection::FindMappedWindow(std::string_view title) {
    for (unsigned long window : StackedWindows())
        if (WindowTitle(window) == title)
            return window;
    return 0;
}

std::vector<unsigned long> XConnection::FindMappedWindows(std::string_view title) {
    std::vector<unsigned long> found;
    for (unsigned long window : StackedWindows())
        if (WindowTitle(window) == title)
            found.push_back(window);
    return found;
}

std::vector<unsigned long> XConnection::StackedWindows(bool overrideRedirect) {
    std::vector<unsigned long> windows;
    if (!m_display)
        return windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
            attributes.map_state != IsViewable || (attributes.override_redirect != 0) != overrideRedirect)
            continue;
        const Window client = overrideRedirect ? children[i] : ClientWindow(m_display, children[i]);
        if (Shows(m_display, client))
            windows.push_back(client);
    }
    if (children)
        XFree(children);
    return windows;
}

unsigned long XConnection::FindMappedPopup() {
    const std::vector<unsigned long> popups = StackedWindows(true);
    return popups.empty() ? 0 : popups.back();
}

unsigned long XConnection::TransientFor(unsigned long window) {
    Window owner = 0;
    return m_display && XGetTransientForHint(m_display, window, &owner) ? owner : 0;
}

unsigned long XConnection::WaitForMappedWindow(std::string_view title, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (unsigned long window = FindMappedWindow(title))
            return window;
        if (std::chrono::steady_clock::now() >= end)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

XConnection::Area XConnection::WindowArea(unsigned long window) {
    Area area;
    XWindowAttributes attributes{};
    if (!m_display || !XGetWindowAttributes(m_display, window, &attributes))
        return area;
    Window child = 0;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &area.x, &area.y, &child);
    area.width = attributes.width;
    area.height = attributes.height;
    return area;
}

bool XConnection::RequestClose(unsigned long window) {
    const Atom protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    Atom* supported = nullptr;
    int count = 0;
    bool takesPart = false;
    if (XGetWMProtocols(m_display, window, &supported, &count)) {
        for (int i = 0; i < count; ++i)
            takesPart = takesPart || supported[i] == deleteWindow;
        XFree(supported);
    }
    if (!takesPart)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(m_display, window, False, NoEventMask, &event) != 0;
    XFlush(m_display);
    return sent;
}

namespace {

bool HasTestExtension(Display* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display, &event, &error, &major, &minor);
}

void KeyStroke(Display* display, KeyCode code, bool shift, bool control, bool alt = false) {
    const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode controlCode = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode altCode = XKeysymToKeycode(display, XK_Alt_L);
    if (control)
        XTestFakeKeyEvent(display, controlCode, True, CurrentTime);
    if (alt)
        XTestFakeKeyEvent(display, altCode, True, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    if (alt)
        XTestFakeKeyEvent(display, altCode, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(display, controlCode, False, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

bool XConnection::ClickAt(unsigned long window, int x, int y, int button) {
    if (!m_display || !HasTestExtension(m_display))
        return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return false;
    if (x < 0)
        x += attributes.width;
    if (y < 0)
        y += attributes.height;
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
    const bool managed = !attributes.override_redirect && HasWindowManager();
    if (!managed && !attributes.override_redirect) {
        // Without a window manager nobody gives the focus: the test does, as a window manager would.
        XRaiseWindow(m_display, window);
        XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    }
    XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), False, CurrentTime);
    XSync(m_display, False);
    if (managed) {
        // The window manager focuses the window the click went to (or the dialog that holds it)
        // in its own time: keys typed next must find it there. A click that closed the window
        // (a dialog's button) leaves nothing to focus. Bounded only to catch a hang.
        const auto end = std::chrono::steady_clock::now() + kHangBound;
        while (!HasFocusWithin(window) && StillShows(m_display, window)) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return true;
}

bool XConnection::HasFocusWithin(unsigned long window) {
    if (!m_display)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return false;
    const Window topLevel = TopLevelClientOf(m_display, focus);
    return topLevel != 0 && (topLevel == window || TransientFor(topLevel) == window);
}

bool XConnection::TypeText(std::string_view text) {
    if (!m_display || !HasTestExtension(m_display))
        return false;
    for (const char c : text) {
        const KeySym symbol = c == ' ' ? XK_space : c == '\n' ? XK_Return : static_cast<KeySym>(c);
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        if (!code)
            return false;
        // Capitals and the symbols above the digits are on the shifted level.
        const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != symbol;
        KeyStroke(m_display, code, shift, false);
    }
    return true;
}

bool XConnection::PressKey(const char* keyName, bool control, bool shift, bool alt) {
    if (!m_display || !HasTestExtension(m_display))
        return false;
    const KeySym symbol = XStringToKeysym(keyName);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
    if (!code)
        return false;
    KeyStroke(m_display, code, shift, control, alt);
    return true;
}

} // namespace qv::test::gui
