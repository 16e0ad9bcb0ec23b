// A program started by a test: its own environment changes, standard output and error kept in
// a file, killed and reaped at destruction when still running. A GTK or GLib critical or
// warning, pixman's complaint about a window drawn at a negative size, or WebKit's about OpenGL,
// in what it wrote fails the test at destruction.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "tests/support/TestSupport.h"

namespace qv::test::gui {

class ChildProcess {
public:
    // environment: NAME=value entries that replace or add to the test's own.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::filesystem::path& outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool Signal(int signal);
    // Stops the program's main (GUI) thread as a debugger would, while its other threads run on:
    // a GUI thread that stays busy for as long as the test wants. False (errno says why) when
    // the system does not let the test trace its child. The hold ends with ReleaseMainThread or
    // with the program.
    bool HoldMainThread();
    void ReleaseMainThread();
    // Waits until the program has used no processor time for a moment and none of its threads,
    // nor the X server's or the window manager's, runs, waits for a processor or waits on the
    // disk (its start-up, the Java VM's included, is over); false when it did not settle in time
    // or ended.
    bool WaitUntilIdle(std::chrono::milliseconds timeout = kHangBound);
    // The exit code (128 + the signal when a signal ended it), or none when it still runs after
    // the timeout.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = kHangBound);
    // What the program wrote so far.
    std::string Output() const;
    // The lines of the output with a GTK, GDK, GLib or dconf critical or warning, pixman's or
    // WebKit's complaint.
    std::vector<std::string> ToolkitComplaints() const;

private:
    pid_t m_pid = -1;
    bool m_held = false;
    std::optional<int> m_exit;
    std::filesystem::path m_outputFile;
};

} // namespace qv::test::gui
