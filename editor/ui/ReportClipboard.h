// Report texts on the clipboard and from it.
#pragma once

#include <string>
#include <vector>

class LValidateResults;

// The report XML of the results (null entries skipped) on the clipboard; false, with the reason,
// when it could not be built or placed. The program flushes the clipboard at exit so the text
// outlives it.
bool CopyReportToClipboard(const std::vector<const LValidateResults*>& results, std::u16string& errorText);
