// Report texts on the clipboard and from it.
#pragma once

#include <string>
#include <vector>

class LValidateResults;

// Puts the text on the clipboard as Unicode text (emptied first); false when the clipboard
// could not be opened. The program flushes the clipboard at exit so the text outlives it.
bool CopyTextToClipboard(const std::u16string& text);

// The report XML of the results (null entries skipped) on the clipboard; false, with the reason,
// when it could not be built or placed.
bool CopyReportToClipboard(const std::vector<const LValidateResults*>& results, std::u16string& errorText);
