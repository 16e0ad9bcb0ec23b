/*
 * Holds the X CLIPBOARD selection from a separate Xlib connection and catches the first
 * SelectionRequest sent to it, leaving that request unanswered until RefuseRequest sends an empty
 * SelectionNotify. The constructor takes ownership, WaitForRequest polls for the request, and the
 * destructor refuses any request still waiting before closing the connection.
 */
#include "tests/support/gui/XClipboardOwner.h"

#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qv::test::gui {

XClipboardOwner::XClipboardOwner() : m_display(XOpenDisplay(nullptr)) {
    if (!m_display)
        return;
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    XSetSelectionOwner(m_display, clipboard, m_window, CurrentTime);
    // Ownership is read back from the server; ok() is false when the claim did not take.
    m_owns = XGetSelectionOwner(m_display, clipboard) == m_window;
    XSync(m_display, False);
}

XClipboardOwner::~XClipboardOwner() {
    if (!m_display)
        return;
    RefuseRequest();
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

bool XClipboardOwner::WaitForRequest(std::chrono::milliseconds timeout) {
    if (!ok())
        return false;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!m_pending) {
        // Polls rather than blocking in XNextEvent, so the timeout is kept; other event types are
        // dropped.
        while (!m_pending && XPending(m_display) > 0) {
            XEvent event{};
            XNextEvent(m_display, &event);
            if (event.type != SelectionRequest)
                continue;
            m_pending = true;
            m_requestor = event.xselectionrequest.requestor;
            m_selection = event.xselectionrequest.selection;
            m_target = event.xselectionrequest.target;
            m_time = event.xselectionrequest.time;
        }
        if (m_pending || std::chrono::steady_clock::now() > end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_pending;
}

void XClipboardOwner::RefuseRequest() {
    if (!m_pending)
        return;
    XEvent answer{};
    answer.xselection.type = SelectionNotify;
    answer.xselection.display = m_display;
    answer.xselection.requestor = m_requestor;
    answer.xselection.selection = m_selection;
    answer.xselection.target = m_target;
    // A None property tells the requestor that the conversion failed.
    answer.xselection.property = None;
    answer.xselection.time = m_time;
    XSendEvent(m_display, m_requestor, False, NoEventMask, &answer);
    // Flushes the reply before the caller goes on or the connection closes.
    XSync(m_display, False);
    m_pending = false;
}

} // namespace qv::test::gui
