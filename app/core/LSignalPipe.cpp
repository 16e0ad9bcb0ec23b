/*
 * Sends SIGTERM, SIGINT and SIGHUP through a self-pipe. The signal handler only writes the signal
 * number as one byte, and a watcher thread polls the read end and calls the given handler outside
 * signal context. A second pipe, one per instance, wakes the watcher to end it. The signal pipe's
 * ends are globals because the handler can reach nothing else, which is why Install refuses while
 * a write end is open.
 */
#include "app/core/LSignalPipe.h"

#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The write end is all the handler touches.
volatile int g_signalWriteFd = -1;
int g_signalReadFd = -1;
// The signals that end the program in order: a closed terminal or an ssh logout sends SIGHUP.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[std::size(kEndSignals)]{};
// Per signal: whether our handler is in place (a SIGHUP ignored at the start, as nohup leaves
// it, stays ignored).
bool g_handled[std::size(kEndSignals)] = {};

// errno is saved and restored because write may change it under the code the signal interrupted;
// the pipe is non-blocking, so a full pipe drops the byte instead of blocking the handler.
extern "C" void OnSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (g_signalWriteFd >= 0) [[maybe_unused]]
        ssize_t written = write(g_signalWriteFd, &byte, 1);
    errno = saved;
}

bool MakePipe(int fds[2]) {
    // O_CLOEXEC keeps both ends out of started programs; O_NONBLOCK keeps the handler and the
    // drain loop in Watch from ever blocking.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    return true;
}

void ClosePipe(int fds[2]) {
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) {
            close(fds[i]);
            fds[i] = -1;
        }
}

} // namespace

LSignalPipe::~LSignalPipe() {
    Uninstall();
}

bool LSignalPipe::Install(Handler handler) {
    if (m_installed || g_signalWriteFd >= 0)
        return false;
    int signalPipe[2] = {-1, -1};
    if (!MakePipe(signalPipe))
        return false;
    if (!MakePipe(m_stopPipe)) {
        ClosePipe(signalPipe);
        return false;
    }
    g_signalReadFd = signalPipe[0];
    g_signalWriteFd = signalPipe[1];
    m_handler = std::move(handler);
    try {
        // The watcher starts before any disposition changes, so a failure here undoes only the
        // pipes and globals.
        m_watcher = std::thread([this] { Watch(); });
    } catch (...) {
        g_signalReadFd = -1;
        g_signalWriteFd = -1;
        ClosePipe(signalPipe);
        ClosePipe(m_stopPipe);
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
        g_handled[i] = false;
        if (kEndSignals[i] == SIGHUP) {
            sigaction(SIGHUP, nullptr, &g_previous[i]);
            if (g_previous[i].sa_handler == SIG_IGN)
                continue;
        }
        sigaction(kEndSignals[i], &action, &g_previous[i]);
        g_handled[i] = true;
    }
    m_installed = true;
    return true;
}

void LSignalPipe::Uninstall() {
    if (!m_installed)
        return;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        if (g_handled[i])
            sigaction(kEndSignals[i], &g_previous[i], nullptr);
    const unsigned char stop = 0;
    [[maybe_unused]] ssize_t written = write(m_stopPipe[1], &stop, 1);
    m_watcher.join();
    const int writeFd = g_signalWriteFd;
    g_signalWriteFd = -1;
    close(writeFd);
    close(g_signalReadFd);
    g_signalReadFd = -1;
    ClosePipe(m_stopPipe);
    m_installed = false;
}

void LSignalPipe::Watch() {
    pollfd fds[2] = {{g_signalReadFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        unsigned char byte = 0;
        // Reads until the non-blocking read comes up empty, so several signals that arrive between
        // two polls each reach the handler, in order.
        while (read(g_signalReadFd, &byte, 1) == 1)
            if (m_handler)
                m_handler(byte);
    }
}
