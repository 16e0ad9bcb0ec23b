// What happens to the editor's documents, told to whoever follows them (the Results pane, the
// Quick Associations, XPath and Preview panes, the explorer's folder watcher, the changed-on-disk
// questions, the recovery copies): one typed broadcast that the application's glue owns. A listener
// subscribes once and keeps the subscription object; it unsubscribes when that object goes. Events arrive on
// the GUI thread in the order the listeners subscribed; a listener may unsubscribe itself or others while one
// is delivered (those no longer hear it), and one that subscribes meanwhile hears the next one.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "app/core/MainWindowLayout.h"
#include "editor/core/LResultsPublish.h"

class LDocumentInterface;

class LDocumentEventsListener {
public:
    virtual ~LDocumentEventsListener() = default;

    // Another document (null: none) became the Editor page's active one.
    virtual void OnActiveDocumentChanged(LDocumentInterface* document) { (void)document; }
    // The document's file was given a path or read again (opened, saved under a name, reloaded).
    virtual void OnDocumentFileChanged(LDocumentInterface& document) { (void)document; }
    // The document was written to its file.
    virtual void OnDocumentSaved(LDocumentInterface& document) { (void)document; }
    // Its content or its modified state changed: told on every keystroke, cheap work only.
    virtual void OnDocumentEdited(LDocumentInterface& document) { (void)document; }
    // The document is closing: it is valid during the call and gone after it.
    virtual void OnDocumentClosed(LDocumentInterface& document) { (void)document; }
    // The document's results changed (published, set or cleared) or lead into another view now;
    // how says how the Results pane takes them (the publisher decides), and carries the results
    // a check published (how.published: the Reports page keeps them).
    virtual void OnResultsChanged(LDocumentInterface& document, const LResultsPublish& how) {
        (void)document;
        (void)how;
    }
    // Another page of the main window's tabs was selected.
    virtual void OnMainTabChanged(LMainTabPage page) { (void)page; }
    // The document's associations (stylesheet, Schematron schema, JSON schema) were set.
    virtual void OnDocumentAssociationsChanged(LDocumentInterface& document) { (void)document; }
    // The panes are asked to show the Editor page's active document (null: none) afresh, as
    // after a file was opened or found open.
    virtual void OnRefreshPanes(LDocumentInterface* document) { (void)document; }
    // The caret or the selection of the Editor page's active document moved.
    virtual void OnSelectionChanged(LDocumentInterface& document) { (void)document; }
};

class LDocumentEvents {
    struct Listeners;

public:
    // Unsubscribes when it goes (also after the broadcast went). Move-only.
    class Subscription {
    public:
        Subscription() = default;
        ~Subscription() { Reset(); }
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        void Reset();
        bool IsSubscribed() const;

    private:
        friend class LDocumentEvents;
        std::weak_ptr<Listeners> m_listeners;
        LDocumentEventsListener* m_listener = nullptr;
    };

    LDocumentEvents();
    LDocumentEvents(const LDocumentEvents&) = delete;
    LDocumentEvents& operator=(const LDocumentEvents&) = delete;

    [[nodiscard]] Subscription Subscribe(LDocumentEventsListener& listener);
    std::size_t GetListenerCount() const;

    void ActiveDocumentChanged(LDocumentInterface* document);
    void DocumentFileChanged(LDocumentInterface& document);
    void DocumentSaved(LDocumentInterface& document);
    void DocumentEdited(LDocumentInterface& document);
    void DocumentClosed(LDocumentInterface& document);
    void ResultsChanged(LDocumentInterface& document, const LResultsPublish& how);
    void MainTabChanged(LMainTabPage page);
    void DocumentAssociationsChanged(LDocumentInterface& document);
    void RefreshPanes(LDocumentInterface* document);
    void SelectionChanged(LDocumentInterface& document);

private:
    struct Listeners {
        std::vector<LDocumentEventsListener*> list; // null: unsubscribed while delivering
        int delivering = 0;
    };
    template <typename Call> void Deliver(Call call);

    std::shared_ptr<Listeners> m_listeners;
};
