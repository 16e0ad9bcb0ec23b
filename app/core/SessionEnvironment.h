// What the desktop program sets in its environment before GTK starts, and whether its session
// is ending.
#pragma once

#include <string>

// GIO keeps settings (file chooser, recent files) through dconf, which needs the session's
// message bus; without one every access prints a warning. In memory, then, unless the user
// chose a backend: the bus is named by DBUS_SESSION_BUS_ADDRESS, or is the socket "bus" in
// XDG_RUNTIME_DIR.
bool NeedsMemorySettingsBackend(const char* userBackend, const char* busAddress, const char* runtimeDir);
// Sets GSETTINGS_BACKEND=memory when NeedsMemorySettingsBackend says so for this process.
void ChooseSettingsBackend();

// The session is ending (SIGTERM, SIGINT): work that has not started yet, such as opening a file
// after a dialog that the end cancelled, is left out. GUI thread only.
void SetSessionEnding(bool ending);
bool IsSessionEnding();
