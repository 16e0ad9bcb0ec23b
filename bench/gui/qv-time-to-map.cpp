// qv-time-to-map TITLE PROGRAM [ARG...]
// Starts the program and prints the milliseconds until a top-level window with that title is
// mapped, then asks the window to close (WM_DELETE_WINDOW) and prints the milliseconds until
// the program ended and its exit code:  "map_ms=123.4 exit_ms=56.7 code=0".
// Exit 0 when the window mapped and the program ended with 0; 1 otherwise; 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::string Title(Display* display, Window window) {
    std::string title;
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

void RequestClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[2]);
        return 1;
    }
    Window mapped = 0;
    double mapMs = -1;
    const int fd = ConnectionNumber(display);
    while (!mapped && Ms(start) < 60000) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root &&
                Title(display, event.xmap.window) == wanted) {
                mapped = event.xmap.window;
                mapMs = Ms(start);
            }
        }
        if (!mapped) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 100);
        }
    }
    int status = 0;
    double exitMs = -1;
    if (mapped) {
        // Let the program finish its start before it is asked to close.
        usleep(500 * 1000);
        const Clock::time_point closing = Clock::now();
        RequestClose(display, mapped);
        while (waitpid(pid, &status, WNOHANG) == 0 && Ms(closing) < 30000)
            usleep(1000);
        exitMs = Ms(closing);
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("map_ms=%.1f exit_ms=%.1f code=%d\n", mapMs, exitMs, code);
    XCloseDisplay(display);
    return mapped && code == 0 ? 0 : 1;
}
