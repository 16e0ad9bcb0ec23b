/*
 * Holds the session-ending flag and picks the GIO settings backend from the process environment.
 * NeedsMemorySettingsBackend takes its inputs as parameters so it can be checked on its own.
 * ChooseSettingsBackend reads the real variables and sets the backend.
 */
#include "app/core/SessionEnvironment.h"

#include <atomic>
#include <cstdlib>

#include <sys/stat.h>

namespace {

// Read by workers too (a copy stops at the end of the session).
std::atomic<bool> g_sessionEnding{false};

} // namespace

void SetSessionEnding(bool ending) {
    // The flag is atomic because worker threads read it while the GUI thread sets it.
    g_sessionEnding = ending;
}

bool IsSessionEnding() {
    return g_sessionEnding;
}

bool NeedsMemorySettingsBackend(const char* userBackend, const char* busAddress, const char* runtimeDir) {
    if (userBackend && *userBackend)
        return false;
    if (busAddress && *busAddress)
        return false;
    // Only an absolute runtime folder is probed. For "/run/x" the probe is "/run/x/bus", and it
    // must exist as a socket, not just as a file.
    if (runtimeDir && *runtimeDir == '/') {
        struct stat st {};
        const std::string socket = std::string(runtimeDir) + "/bus";
        if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return false;
    }
    return true;
}

void ChooseSettingsBackend() {
    // A GSETTINGS_BACKEND set to an empty string counts as no choice, so setenv is called with
    // overwrite 1 to replace that empty value.
    if (NeedsMemorySettingsBackend(std::getenv("GSETTINGS_BACKEND"), std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                   std::getenv("XDG_RUNTIME_DIR")))
        setenv("GSETTINGS_BACKEND", "memory", 1);
}
