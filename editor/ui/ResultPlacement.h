// Where a result's message points, shown in a document's view: the step a go-to-result plan
// (PlanGoToResult, editor/core) tries, done by whichever of the view's capabilities it needs.
#pragma once

#include "editor/core/DocumentRules.h"

class LQuorvinView;
class LValidateResult;

// False when the view cannot take the step (the plan's next step is tried then).
bool PlaceResult(LQuorvinView& view, LGoToStep step, const LGoToResultPlan& plan,
                 const LValidateResult& record);
