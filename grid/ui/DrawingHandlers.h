// The handlers of paint, size and update events (wx's and the text component's), inside which no
// modal loop may run: a dialog's loop draws, sizes and updates again from inside them (the text
// component's drawing then crashes, a button is left without its label), and a dialog asked from
// an update handler comes back at every update. The application counts them as it calls each
// handler (its CallEventHandler, through DrawingHandlerScope); code that would tell or ask from
// inside one defers that to after it instead.
#pragma once

class wxEvent;

namespace qv::ui {

// Whether the GUI thread is inside such a handler now.
bool InsideDrawingHandler();

// Counts the handler of event as one while it lives, when the event is such an event.
class DrawingHandlerScope {
public:
    explicit DrawingHandlerScope(const wxEvent& event);
    ~DrawingHandlerScope();
    DrawingHandlerScope(const DrawingHandlerScope&) = delete;
    DrawingHandlerScope& operator=(const DrawingHandlerScope&) = delete;

private:
    bool m_counted;
};

} // namespace qv::ui
