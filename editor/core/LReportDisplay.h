// What the Results pane shows of a results object: a copy with at most the display limit of
// messages, and a last line saying that the rest was left out.
#pragma once

#include <cstdint>
#include <memory>

class LValidateResults;

struct LReportDisplay {
    std::unique_ptr<LValidateResults> m_results; // null for null results
    // The index of the "Stopped displaying..." message in m_results, -1 when there is none. The
    // row leads nowhere: the document's own message at that index is not listed.
    std::int32_t m_stopIndex = -1;
};

// limit below 1: every message, no extra line. A results object with at least limit messages
// gets the extra message (type message, line and column 0) after the first limit ones.
LReportDisplay MakeReportDisplay(const LValidateResults* results, std::int32_t limit);
