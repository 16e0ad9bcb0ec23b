/*
 * Routes worker notifications through a shared Sender holding a mutex-guarded pointer to the hub;
 * the hub's destructor clears it, so a later Post returns false instead of queueing into a
 * destroyed handler. Queued events reach OnNotify on the GUI thread.
 */
#include "app/ui/LNotificationHub.h"

wxDEFINE_EVENT(QV_EVT_NOTIFY, LNotifyEvent);

LNotifyEvent::LNotifyEvent(int id, std::uint64_t jobId) : wxEvent(id, QV_EVT_NOTIFY), m_jobId(jobId) {}

bool LNotificationHub::Sender::Post(int id, std::uint64_t jobId) {
    // The lock covers the queueing too, so the destructor cannot clear the pointer between the
    // check and wxQueueEvent.
    std::lock_guard lock(m_mutex);
    if (!m_hub)
        return false;
    wxQueueEvent(m_hub, new LNotifyEvent(id, jobId));
    return true;
}

LNotificationHub::LNotificationHub() : m_sender(std::make_shared<Sender>()) {
    m_sender->m_hub = this;
    Bind(QV_EVT_NOTIFY, &LNotificationHub::OnNotify, this);
}

LNotificationHub::~LNotificationHub() {
    {
        std::lock_guard lock(m_sender->m_mutex);
        m_sender->m_hub = nullptr;
    }
    // Events still queued go with the handler (wxEvtHandler's destructor).
}

LNotifyCallback LNotificationHub::GetNotifyCallback() const {
    // The callback captures the shared sender by value, never the hub, so it stays callable after
    // the hub is gone.
    return [sender = m_sender](int id, std::uint64_t jobId) { sender->Post(id, jobId); };
}

void LNotificationHub::Register(int id, Handler handler) {
    m_handlers[id] = std::move(handler);
}

void LNotificationHub::Unregister(int id) {
    m_handlers.erase(id);
}

void LNotificationHub::OnNotify(LNotifyEvent& event) {
    const auto it = m_handlers.find(event.GetId());
    if (it == m_handlers.end())
        return;
    // The handler may unregister itself.
    const Handler handler = it->second;
    handler(event);
}
