// Files, folders and addresses shown by the desktop's own program (xdg-open, through
// OpenWithDefaultVerb). An open that fails is told to the user, never passed over in silence.
#pragma once

#include <functional>
#include <string>
#include <string_view>

using LDesktopOpener = std::function<bool(const std::u16string&)>;

// "No program to show <what> could be started for\n<path>"
std::u16string OpenFailedMessage(std::u16string_view what, std::u16string_view path);

// Opens path with opener (the desktop's when empty); when that fails, says so in an error box
// titled title. True when it opened.
bool OpenOnDesktop(const std::u16string& path, std::u16string_view what, std::u16string_view title,
                   const LDesktopOpener& opener = {});
