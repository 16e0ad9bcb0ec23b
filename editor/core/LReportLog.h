// The report XML that the Results pane, the Reports tab and the report dialog copy or open: a
// `log` root with the batch log's `file` element for each results object, in the order given,
// pretty-printed by the system's serializer.
#pragma once

#include <string>
#include <vector>

class LValidateResults;

// Null entries are skipped. False (text empty, errorText the reason) when the document could
// not be built or written.
bool BuildReportLog(const std::vector<const LValidateResults*>& results, std::u16string& text,
                    std::u16string& errorText);
