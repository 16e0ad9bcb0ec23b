// Whether there is text to paste: asked of the clipboard's owner, in a loop of wx's own that waits
// for the answer and lets only clipboard events through while it runs timers and GLib's sources.
// A second question from inside that loop (an update handler reached from a timer's pump) would
// trip wx's reentrancy check; it gets the last answer instead.
#pragma once

#include <functional>

namespace qv::ui {

// ask: the control's own CanPaste. The last answer while a question is open or a restricted
// wait runs.
bool AskWhetherPastePossible(const std::function<bool()>& ask);

} // namespace qv::ui
