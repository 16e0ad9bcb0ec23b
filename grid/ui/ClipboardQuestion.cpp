#include "grid/ui/ClipboardQuestion.h"

#include <wx/evtloop.h>

namespace qv::ui {

namespace {

bool g_asking = false;
bool g_lastAnswer = false;

// A yield that keeps user input out is a wait for one kind of event, such as the clipboard's.
bool InsideRestrictedWait() {
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return loop && loop->IsYielding() && !loop->IsEventAllowedInsideYield(wxEVT_CATEGORY_USER_INPUT);
}

} // namespace

bool AskWhetherPastePossible(const std::function<bool()>& ask) {
    if (g_asking || InsideRestrictedWait())
        return g_lastAnswer;
    g_asking = true;
    const bool answer = ask();
    g_asking = false;
    g_lastAnswer = answer;
    return answer;
}

} // namespace qv::ui
