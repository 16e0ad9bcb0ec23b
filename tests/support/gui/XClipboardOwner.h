// The X clipboard held by the test from a connection of its own, the way another program holds it:
// a program that asks what it offers (a paste, a "can paste?" check) waits until the test answers,
// so a test can keep that program inside its wait for as long as it needs.
#pragma once

#include <chrono>

#include "tests/support/TestSupport.h"

typedef struct _XDisplay Display;

namespace qv::test::gui {

class XClipboardOwner {
public:
    // Takes the CLIPBOARD selection; ok() is false without a display.
    XClipboardOwner();
    // Refuses a request still waiting, so that nobody is left hanging.
    ~XClipboardOwner();
    XClipboardOwner(const XClipboardOwner&) = delete;
    XClipboardOwner& operator=(const XClipboardOwner&) = delete;

    bool ok() const { return m_display != nullptr && m_owns; }
    // Waits until a program asks for the clipboard's content; the request stays unanswered. False
    // when none came in time.
    bool WaitForRequest(std::chrono::milliseconds timeout = kHangBound);
    // Answers the waiting request: nothing offered.
    void RefuseRequest();

private:
    Display* m_display = nullptr;
    unsigned long m_window = 0;
    bool m_owns = false;
    bool m_pending = false;
    unsigned long m_requestor = 0;
    unsigned long m_selection = 0;
    unsigned long m_target = 0;
    unsigned long m_time = 0;
};

} // namespace qv::test::gui
