// How worker threads reach the GUI thread: a job posts a notification (a number of
// engine/util/LNotify.h such as "a watched folder changed") with its own identity through the
// plain callback the hub gives (jobs of any layer take it, no wx); the hub, which the application
// owns and which outlives the main window, queues it as an event and calls the handler
// registered for that number on the GUI thread, in the order each thread posted. Posts after the
// hub is gone are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <wx/event.h>

#include "engine/util/LNotify.h"

class LNotifyEvent : public wxEvent {
public:
    LNotifyEvent(int id, std::uint64_t jobId);
    wxEvent* Clone() const override { return new LNotifyEvent(*this); }
    // The job that posted it (0: none in particular).
    std::uint64_t GetJobId() const { return m_jobId; }

private:
    std::uint64_t m_jobId;
};

wxDECLARE_EVENT(QV_EVT_NOTIFY, LNotifyEvent);

class LNotificationHub : public wxEvtHandler {
public:
    using Handler = std::function<void(const LNotifyEvent&)>;

    // What a worker keeps: posting through it is safe from any thread, also after the hub went.
    class Sender {
    public:
        // False when the hub is gone (nothing is queued).
        bool Post(int id, std::uint64_t jobId = 0);

    private:
        friend class LNotificationHub;
        std::mutex m_mutex;
        LNotificationHub* m_hub = nullptr;
    };

    LNotificationHub();
    ~LNotificationHub() override;
    LNotificationHub(const LNotificationHub&) = delete;
    LNotificationHub& operator=(const LNotificationHub&) = delete;

    std::shared_ptr<Sender> GetSender() const { return m_sender; }
    // The sender as the callback a job reports through; it keeps the sender, not the hub.
    LNotifyCallback GetNotifyCallback() const;
    bool Post(int id, std::uint64_t jobId = 0) { return m_sender->Post(id, jobId); }

    // GUI thread. One handler per number; a later one replaces it. Unhandled numbers are dropped.
    void Register(int id, Handler handler);
    void Unregister(int id);

private:
    void OnNotify(LNotifyEvent& event);

    std::shared_ptr<Sender> m_sender;
    std::map<int, Handler> m_handlers;
};
