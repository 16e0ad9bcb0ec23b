// The numbers of the File Explorer's commands and of the Help menu's online pages, and where the
// addresses of those pages come from.
#pragma once

#include <string>

class LAppSettingsData;

namespace cmd {
inline constexpr int kFindInvalid = 32926;
inline constexpr int kHelpOnline = 32922;
inline constexpr int kHelpFeedback = 33004;
inline constexpr int kHelpContact = 33005;
inline constexpr int kHelpHowToValidate = 244;
inline constexpr int kHelpHowToSchematron = 245;
inline constexpr int kHelpHowToLargeFiles = 246;
inline constexpr int kHelpHowToBatch = 247;
} // namespace cmd

// The address a Help command opens, from the settings; empty (the item disabled) when none is
// set or for another command.
std::u16string HelpLinkAddress(const LAppSettingsData& settings, int commandId);
