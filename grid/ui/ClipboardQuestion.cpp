#include "grid/ui/ClipboardQuestion.h"

#include <chrono>

#include <wx/app.h>
#include <wx/clipbrd.h>

namespace qv::ui {

namespace {

class ClipboardListener : public wxEvtHandler {
public:
    ClipboardListener() { Bind(wxEVT_CLIPBOARD_CHANGED, &ClipboardListener::OnAnswer, this); }

    bool Ask() {
        // One question at a time (wx takes no other while one is open), and not at every update:
        // each answer wakes the window, whose updates would ask again without end. One the owner
        // never answered is asked again after a while (the toolkit gives up on it meanwhile).
        const auto now = std::chrono::steady_clock::now();
        if (m_asking ? now - m_askedAt < std::chrono::seconds(5)
                     : now - m_answeredAt < std::chrono::milliseconds(500))
            return m_answer;
        wxTheClipboard->UsePrimarySelection(false);
        m_asking = wxTheClipboard->IsSupportedAsync(this);
        m_askedAt = now;
        return m_answer;
    }

private:
    void OnAnswer(wxClipboardEvent& event) {
        m_asking = false;
        m_answeredAt = std::chrono::steady_clock::now();
        const bool answer = event.SupportsFormat(wxDF_UNICODETEXT) || event.SupportsFormat(wxDF_TEXT);
        if (answer != m_answer) {
            m_answer = answer;
            wxWakeUpIdle(); // the update handlers read it again
        }
    }

    bool m_answer = false;
    bool m_asking = false;
    std::chrono::steady_clock::time_point m_askedAt;
    std::chrono::steady_clock::time_point m_answeredAt;
};

} // namespace

bool ClipboardOffersText() {
    // Never destroyed: wx may answer a question while the program ends.
    static ClipboardListener* listener = new ClipboardListener;
    return listener->Ask();
}

} // namespace qv::ui
