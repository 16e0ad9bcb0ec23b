/*
 * Builds the Results pane's own copy of a results object, cut to the display limit, with a closing
 * notice when the limit was reached.
 */
#include "editor/core/LReportDisplay.h"

#include <string>

#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"

LReportDisplay MakeReportDisplay(const LValidateResults* results, std::int32_t limit) {
    LReportDisplay display;
    if (!results)
        return display;
    display.m_results = results->Clone(limit < 1 ? -1 : limit);
    // The notice also appears at an exact match, e.g. limit 5 with 5 messages.
    if (limit > 0 && results->GetCount() >= static_cast<std::uint32_t>(limit)) {
        auto stop = std::make_unique<LValidateResult>();
        stop->m_type = kResultMessage;
        stop->SetDescription(u"Stopped displaying errors after " + qv::Utf8ToUtf16(std::to_string(limit)) +
                             u" entries...");
        // Read before Add, so it is the index the notice lands at.
        display.m_stopIndex = static_cast<std::int32_t>(display.m_results->GetCount());
        display.m_results->Add(std::move(stop));
    }
    return display;
}
