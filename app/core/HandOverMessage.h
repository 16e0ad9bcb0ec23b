// The message a second start of the program sends to the running one: the file to open, as an
// absolute path in UTF-8. The sender resolves a relative name against its own working folder;
// the receiver takes nothing but a bounded, absolute, valid UTF-8 path.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The IPC topic of the hand-over.
inline constexpr const char* kHandOverTopic = "701";
inline constexpr std::size_t kMaxHandOverMessage = 64 * 1024;

// The bytes to send for fileName given on the command line; workingFolder is the sender's
// (absolute). Empty when the name is empty.
std::string MakeHandOverMessage(const std::u16string& fileName, const std::u16string& workingFolder);
// The path in a received message, or none when the message is empty, too large, not valid
// UTF-8, holds a NUL or is not an absolute path.
std::optional<std::u16string> ParseHandOverMessage(const void* data, std::size_t size);

// What tells one program from another of the same user: the user's id and the display the
// window goes to (another desktop session of the same user gets a program of its own), made
// safe for a file name: "1000-_0" for display ":0".
std::string HandOverKey(unsigned userId, std::string_view display);
// The display of this process: $DISPLAY, else $WAYLAND_DISPLAY; empty without one.
std::string CurrentDisplayName();

enum class LHandOverOutcome {
    Taken,      // the running start took the message
    NotRunning, // nobody serves the socket (or it refused the topic)
    NoAnswer,   // somebody holds the socket but did not answer in time (stopped or hung)
};

// Sends message under topic to the hand-over socket at socketPath (AF_UNIX), in the wire format
// of wx's IPC (the running start serves it with a wxServer): a connect with the topic, answered
// by one byte, then an execute with the data and a disconnect. Every step waits at most until
// timeout has passed since the call, so that a start that does not answer is given up.
LHandOverOutcome SendHandOver(const std::string& socketPath, std::string_view topic, std::string_view message,
                              std::chrono::milliseconds timeout);
