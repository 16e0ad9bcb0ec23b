// Paths a batch settings file names, as the console tool takes them and the desktop program
// expects them to be taken.
#pragma once

#include <string>
#include <string_view>

// A relative path of batch settings, or one written with a leading backslash ("\log.xml",
// rooted on another system, where the settings may have been written): only '/' roots a path
// on this system.
bool IsBatchRelativePath(std::u16string_view path);

// path without the separators ('/' or '\') it starts with: "\log.xml" becomes "log.xml".
std::u16string WithoutLeadingSeparators(std::u16string_view path);

// Where the batch writes the log the settings name: a relative path (IsBatchRelativePath) loses
// its leading separators and is taken from the settings file's folder; an absolute one stays.
std::u16string ResolveBatchLogPath(std::u16string_view logPath, std::u16string_view settingsFolder);
