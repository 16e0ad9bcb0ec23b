// The message a second start of the program sends to the running one: the file to open, as an
// absolute path in UTF-8. The sender resolves a relative name against its own working folder;
// the receiver takes nothing but a bounded, absolute, valid UTF-8 path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The IPC topic of the hand-over.
inline constexpr const char* kHandOverTopic = "701";
inline constexpr std::size_t kMaxHandOverMessage = 64 * 1024;

// The bytes to send for fileName given on the command line; workingFolder is the sender's
// (absolute). Empty when the name is empty.
std::string MakeHandOverMessage(const std::u16string& fileName, const std::u16string& workingFolder);
// The path in a received message, or none when the message is empty, too large, not valid
// UTF-8, holds a NUL or is not an absolute path.
std::optional<std::u16string> ParseHandOverMessage(const void* data, std::size_t size);
