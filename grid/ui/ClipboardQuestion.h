// Whether the clipboard offers text, for Paste's state. A question to the clipboard's owner that
// waits for the answer runs a loop of wx's own until the owner answers: an owner that never does
// would hold the window for good, and a second question from inside that loop (a timer's update
// handler) trips wx's reentrancy check. Paste's state is asked at every update, so it asks without
// waiting and gives the last answer meanwhile; the windows update again when the answer comes.
#pragma once

namespace qv::ui {

bool ClipboardOffersText();

} // namespace qv::ui
