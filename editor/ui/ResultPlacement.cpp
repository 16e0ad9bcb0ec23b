/*
 * Carries out one step of a go-to-result plan in a document's view. Each step asks the view for
 * the one capability it needs. The step returns false when the view lacks that capability or the
 * capability refuses, so the caller can move on to the plan's next step.
 */
#include "editor/ui/ResultPlacement.h"

#include <cstdint>
#include <string>

#include "editor/ui/LQuorvinView.h"
#include "engine/results/LValidateResults.h"
#include "platform/UiHooks.h"
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"

bool PlaceResult(LQuorvinView& view, LGoToStep step, const LGoToResultPlan& plan,
                 const LValidateResult& record) {
    switch (step) {
    case LGoToStep::SelectXPath: {
        auto* structure = view.Capability<LViewStructure>();
        return structure && structure->SelectXPath(false, record.m_xpath);
    }
    case LGoToStep::SelectJSONPointer: {
        auto* grid = view.Capability<LViewGridEditing>();
        return grid && grid->SelectJSONPointer(plan.m_pointer);
    }
    case LGoToStep::LocatePointer: {
        // The pointer is found in the view's current text, so the line and column match what is
        // shown. The wait cursor covers reading and searching that whole text.
        qv::WaitCursor wait;
        std::u16string text;
        view.GetText(text);
        std::uint32_t line = 0;
        std::uint32_t column = 0;
        std::u16string message;
        // message gets the reason a pointer could not be located and is then dropped. A failure
        // only makes this step return false.
        if (!LocateJSONPointer(plan.m_pointer, text, line, column, message))
            return false;
        auto* positions = view.Capability<LViewTextPositions>();
        return positions && positions->GoToPosition(static_cast<int>(line), static_cast<int>(column), -1);
    }
    case LGoToStep::GoToLine: {
        auto* positions = view.Capability<LViewTextPositions>();
        return positions && positions->GoToPosition(static_cast<int>(record.m_line),
                                                    static_cast<int>(record.m_column), -1);
    }
    }
    // Reached only for a step value outside the enumerated cases.
    return false;
}
