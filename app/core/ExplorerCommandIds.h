// The numbers of the File Explorer's commands and of the Help menu's online pages, and where the
// addresses of those pages come from.
#pragma once

#include <string>
#include <string_view>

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
// The Main toolbar's "Give Feedback": the feedback page too.
inline constexpr int kGiveFeedback = 33025;
} // namespace cmd

// The page of the program folder's help/ that a Help command shows while its setting names no
// address ("howto-validate.html#schematron"); empty for another command.
std::u16string_view ShippedHelpPage(int commandId);

// What a Help command opens: the address its setting names, else the page that comes with the
// program (below programFolder's help/) as a file URL. Empty for another command.
std::u16string HelpLinkAddress(const LAppSettingsData& settings, int commandId,
                               std::u16string_view programFolder);
