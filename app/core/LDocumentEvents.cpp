/*
 * A broadcast whose listener list lives in a shared Listeners block. Each Subscription holds only
 * a weak reference to that block, so a subscription that outlives the broadcast unsubscribes as a
 * no-op. Deliver counts nested deliveries in delivering. While that count is nonzero,
 * unsubscribing only nulls the slot so that indices stay stable, and the outermost delivery
 * compacts the nulls when it ends. Every event method is a single Deliver call with a lambda that
 * forwards its arguments to the matching virtual handler.
 */
#include "app/core/LDocumentEvents.h"

#include <algorithm>

LDocumentEvents::Subscription::Subscription(Subscription&& other) noexcept
    : m_listeners(std::move(other.m_listeners)), m_listener(other.m_listener) {
    // The moved-from object must not report itself subscribed; its weak reference is already empty
    // after the move, so its destructor's Reset does nothing.
    other.m_listener = nullptr;
}

LDocumentEvents::Subscription& LDocumentEvents::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The listener this object held is unsubscribed before the other one's is taken over.
        Reset();
        m_listeners = std::move(other.m_listeners);
        m_listener = other.m_listener;
        other.m_listener = nullptr;
    }
    return *this;
}

void LDocumentEvents::Subscription::Reset() {
    if (auto listeners = m_listeners.lock()) {
        auto& list = listeners->list;
        // Only the first slot holding the pointer is cleared, so a listener subscribed twice keeps
        // one entry for each subscription still alive.
        const auto it = std::find(list.begin(), list.end(), m_listener);
        if (it != list.end()) {
            // While an event is delivered the list keeps its length: the place is emptied.
            if (listeners->delivering > 0)
                *it = nullptr;
            else
                list.erase(it);
        }
    }
    m_listeners.reset();
    m_listener = nullptr;
}

bool LDocumentEvents::Subscription::IsSubscribed() const {
    // False once the broadcast is destroyed, because the weak reference has then expired.
    return m_listener && !m_listeners.expired();
}

LDocumentEvents::LDocumentEvents() : m_listeners(std::make_shared<Listeners>()) {}

LDocumentEvents::Subscription LDocumentEvents::Subscribe(LDocumentEventsListener& listener) {
    // There is no duplicate check; a listener subscribing during a delivery lands past the count
    // that delivery walks.
    m_listeners->list.push_back(&listener);
    Subscription subscription;
    subscription.m_listeners = m_listeners;
    subscription.m_listener = &listener;
    return subscription;
}

std::size_t LDocumentEvents::GetListenerCount() const {
    // Slots emptied during a delivery are not counted.
    return static_cast<std::size_t>(std::count_if(m_listeners->list.begin(), m_listeners->list.end(),
                                                  [](auto* l) { return l != nullptr; }));
}

template <typename Call> void LDocumentEvents::Deliver(Call call) {
    // Held while delivering: a listener may end the broadcast's owner on the way.
    const std::shared_ptr<Listeners> listeners = m_listeners;
    // A counter rather than a flag: a handler may raise another event, nesting Deliver calls on
    // the same list.
    ++listeners->delivering;
    const std::size_t count = listeners->list.size(); // later subscribers hear the next event
    for (std::size_t i = 0; i < count; ++i)
        if (LDocumentEventsListener* listener = listeners->list[i])
            call(*listener);
    // Only the outermost delivery compacts; a nested one must not shift the indices the outer loop
    // is still walking.
    if (--listeners->delivering == 0)
        std::erase(listeners->list, nullptr);
}

void LDocumentEvents::ActiveDocumentChanged(LDocumentInterface* document) {
    // The pointer is captured by value because it may be null; the other events capture by
    // reference, which holds for the synchronous calls.
    Deliver([document](LDocumentEventsListener& l) { l.OnActiveDocumentChanged(document); });
}

void LDocumentEvents::DocumentFileChanged(LDocumentInterface& document) {
    Deliver([&document](LDocumentEventsListener& l) { l.OnDocumentFileChanged(document); });
}

void LDocumentEvents::DocumentSaved(LDocumentInterface& document) {
    Deliver([&document](LDocumentEventsListener& l) { l.OnDocumentSaved(document); });
}

void LDocumentEvents::DocumentEdited(LDocumentInterface& document) {
    Deliver([&document](LDocumentEventsListener& l) { l.OnDocumentEdited(document); });
}

void LDocumentEvents::DocumentClosed(LDocumentInterface& document) {
    Deliver([&document](LDocumentEventsListener& l) { l.OnDocumentClosed(document); });
}

void LDocumentEvents::ResultsChanged(LDocumentInterface& document, const LResultsPublish& how) {
    Deliver([&document, &how](LDocumentEventsListener& l) { l.OnResultsChanged(document, how); });
}

void LDocumentEvents::MainTabChanged(LMainTabPage page) {
    Deliver([page](LDocumentEventsListener& l) { l.OnMainTabChanged(page); });
}

void LDocumentEvents::DocumentAssociationsChanged(LDocumentInterface& document) {
    Deliver([&document](LDocumentEventsListener& l) { l.OnDocumentAssociationsChanged(document); });
}

void LDocumentEvents::RefreshPanes(LDocumentInterface* document) {
    Deliver([document](LDocumentEventsListener& l) { l.OnRefreshPanes(document); });
}

void LDocumentEvents::SelectionChanged(LDocumentInterface& document) {
    Deliver([&document](LDocumentEventsListener& l) { l.OnSelectionChanged(document); });
}
