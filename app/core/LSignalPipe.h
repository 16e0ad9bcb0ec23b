// SIGTERM (logout, shut-down), SIGINT and SIGHUP (the terminal it was started from closed) end
// the desktop program in order; a SIGHUP ignored at the start (nohup) stays ignored. Their handler only
// writes the signal's number to a pipe; a watcher thread reads it and calls the handler given
// here, which hands the request over to the GUI thread.
#pragma once

#include <functional>
#include <thread>

class LSignalPipe {
public:
    using Handler = std::function<void(int signal)>;

    LSignalPipe() = default;
    ~LSignalPipe();
    LSignalPipe(const LSignalPipe&) = delete;
    LSignalPipe& operator=(const LSignalPipe&) = delete;

    // Installs the handlers of SIGTERM, SIGINT and SIGHUP and starts the watcher; one instance per
    // process. False when the pipe or the thread cannot be made.
    bool Install(Handler handler);
    // Restores the previous handlers and ends the watcher.
    void Uninstall();

private:
    void Watch();

    Handler m_handler;
    std::thread m_watcher;
    int m_stopPipe[2] = {-1, -1};
    bool m_installed = false;
};
