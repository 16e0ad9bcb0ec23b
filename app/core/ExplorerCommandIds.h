// The Help menu's online pages: where their addresses come from.
#pragma once

#include <string>
#include <string_view>

#include "grid/core/CommandIds.h"

class LAppSettingsData;

// The page of the program folder's help/ that a Help command shows while its setting names no
// address ("howto-validate.html#schematron"); empty for another command.
std::u16string_view ShippedHelpPage(int commandId);

// What a Help command opens: the address its setting names, else the page that comes with the
// program (below programFolder's help/) as a file URL. Empty for another command.
std::u16string HelpLinkAddress(const LAppSettingsData& settings, int commandId,
                               std::u16string_view programFolder);
