// qv-time-to-map [--idle SECONDS] TITLE PROGRAM [ARG...]
// Starts the program and prints the milliseconds until a top-level window with that title is
// mapped and until it shows something drawn (paint_ms: a grid of its pixels holds several
// colours, where a window not painted yet shows its one background), then asks the window to close
// (WM_DELETE_WINDOW) and prints the milliseconds until the program ended and its exit code:  "map_ms=123.4
// exit_ms=56.7 code=0". With --idle, once the shown program has settled (a half second without a millisecond
// of processor time, at most 30 s), it also prints the processor time (user and system, all threads) it used
// over the following SECONDS while nobody touched it: "idle_cpu_s=0.012 idle_s=10". Exit 0 when the window
// mapped and the program ended with 0; 1 otherwise; 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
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

// Processor time (user + system) of the process so far, in seconds; negative when unknown.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The fields after the command name, which may hold spaces, start behind the last ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv) {
    double idleSeconds = 0;
    if (argc > 2 && std::strcmp(argv[1], "--idle") == 0) {
        idleSeconds = std::atof(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [--idle SECONDS] TITLE PROGRAM [ARG...]\n", argv[0]);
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
    // Painted: a grid of 32 x 32 pixels over the window holds at least three colours (text,
    // lines and backgrounds), where an unpainted window shows one.
    double paintMs = -1;
    while (mapped && paintMs < 0 && Ms(start) < 60000) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, mapped, &attributes) && attributes.width > 32 &&
            attributes.height > 32) {
            if (XImage* image = XGetImage(display, mapped, 0, 0, attributes.width, attributes.height,
                                          AllPlanes, ZPixmap)) {
                unsigned long colours[3] = {0, 0, 0};
                int found = 0;
                for (int y = 0; y < 32 && found < 3; ++y)
                    for (int x = 0; x < 32 && found < 3; ++x) {
                        const unsigned long pixel =
                            XGetPixel(image, x * attributes.width / 32 + attributes.width / 64,
                                      y * attributes.height / 32 + attributes.height / 64);
                        bool seen = false;
                        for (int i = 0; i < found; ++i)
                            seen = seen || colours[i] == pixel;
                        if (!seen)
                            colours[found++] = pixel;
                    }
                XDestroyImage(image);
                if (found >= 3)
                    paintMs = Ms(start);
            }
        }
        if (paintMs < 0)
            usleep(2000);
    }
    int status = 0;
    double exitMs = -1;
    double idleCpu = -1;
    if (mapped && idleSeconds > 0) {
        const Clock::time_point settling = Clock::now();
        double before = CpuSeconds(pid);
        while (Ms(settling) < 30000) {
            usleep(500 * 1000);
            const double now = CpuSeconds(pid);
            if (now - before < 0.001)
                break;
            before = now;
        }
        const double idleFrom = CpuSeconds(pid);
        usleep(static_cast<useconds_t>(idleSeconds * 1e6));
        idleCpu = CpuSeconds(pid) - idleFrom;
    }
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
    std::printf("map_ms=%.1f paint_ms=%.1f exit_ms=%.1f code=%d", mapMs, paintMs, exitMs, code);
    if (idleSeconds > 0)
        std::printf(" idle_cpu_s=%.3f idle_s=%g", idleCpu, idleSeconds);
    std::printf("\n");
    XCloseDisplay(display);
    return mapped && code == 0 ? 0 : 1;
}
