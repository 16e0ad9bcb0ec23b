// The document events broadcast and the page commands registry without a window: delivery in
// subscription order, subscriptions that end with their object (also while an event is under
// way, and after the broadcast went), and which page commands answer for a page.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/LDocumentEvents.h"
#include "app/core/LPageCommands.h"
#include "editor/core/LDocumentInterface.h"
#include "platform/Utf.h"

namespace {

// A document whose path is also its display name; every other query returns a fixed value or
// nothing, so the recorded log depends only on the path.
struct FakeDocument : LDocumentInterface {
    explicit FakeDocument(std::u16string path) : path(std::move(path)) {}
    std::u16string path;
    LFileStamp stamp;
    LFileAssociation associations;
    const std::u16string& GetPath() const override { return path; }
    std::u16string GetDisplayName() const override { return path; }
    LContentFormat GetContentFormat() const override { return LContentFormat::XML; }
    LDocumentType GetDocumentType() const override { return LDocumentType::Plain; }
    LViewKind GetViewKind() const override { return LViewKind::Text; }
    const LFileStamp& GetFileStamp() const override { return stamp; }
    void GetText(std::u16string& text) override { text.clear(); }
    const LValidateResults* GetResults() const override { return nullptr; }
    void GoToFirstResult() override {}
    const LFileAssociation& GetAssociations() const override { return associations; }
};

// Writes "name: event path" for each event it hears.
struct Recorder : LDocumentEventsListener {
    // The log is held by reference, so several recorders append to one shared vector and its order
    // shows the order of delivery; the vector must outlive each recorder that writes to it.
    Recorder(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> onActive; // run when the active document changes

    // A null document is written as "none", which is how ActiveDocumentChanged(nullptr) and
    // RefreshPanes(nullptr) show up in the expected logs.
    void Note(const std::string& event, const LDocumentInterface* document) {
        log.push_back(name + ": " + event + " " + (document ? qv::U8(document->GetPath()) : "none"));
    }
    // The entry is logged before the hook runs, so a listener that changes the subscriptions from
    // its hook still has its own line logged for that event.
    void OnActiveDocumentChanged(LDocumentInterface* document) override {
        Note("active", document);
        if (onActive)
            onActive();
    }
    void OnDocumentFileChanged(LDocumentInterface& document) override { Note("file", &document); }
    void OnDocumentSaved(LDocumentInterface& document) override { Note("saved", &document); }
    void OnDocumentClosed(LDocumentInterface& document) override { Note("closed", &document); }
    void OnResultsChanged(LDocumentInterface& document, const LResultsPublish&) override {
        Note("results", &document);
    }
    // The page is logged as its underlying integer: the expected logs rely on Reports being 1 here
    // and Editor being 3 in the next test.
    void OnMainTabChanged(LMainTabPage page) override {
        log.push_back(name + ": tab " + std::to_string(static_cast<int>(page)));
    }
    void OnDocumentAssociationsChanged(LDocumentInterface& document) override {
        Note("associations", &document);
    }
    void OnRefreshPanes(LDocumentInterface* document) override { Note("panes", document); }
};

// Both recorders write to one log, and each broadcast kind is sent at least once (active and panes
// both with and without a document); the expected list alternates pane and watcher for every
// event, so delivery follows Subscribe order for each kind.
TEST(DocumentEvents, ListenersHearEachEventInTheOrderTheySubscribed) {
    std::vector<std::string> log;
    LDocumentEvents events;
    Recorder pane("pane", log), watcher("watcher", log);
    // The returned subscriptions stay alive in a and b for the whole test; the next test shows
    // that destroying one ends that subscription.
    auto a = events.Subscribe(pane);
    auto b = events.Subscribe(watcher);
    FakeDocument doc(u"/d/a.xml");
    events.ActiveDocumentChanged(&doc);
    events.DocumentFileChanged(doc);
    events.DocumentSaved(doc);
    events.ResultsChanged(doc, {});
    events.DocumentClosed(doc);
    events.ActiveDocumentChanged(nullptr);
    events.MainTabChanged(LMainTabPage::Reports);
    events.DocumentAssociationsChanged(doc);
    events.RefreshPanes(&doc);
    events.RefreshPanes(nullptr);
    const std::vector<std::string> expected = {"pane: active /d/a.xml",
                                               "watcher: active /d/a.xml",
                                               "pane: file /d/a.xml",
                                               "watcher: file /d/a.xml",
                                               "pane: saved /d/a.xml",
                                               "watcher: saved /d/a.xml",
                                               "pane: results /d/a.xml",
                                               "watcher: results /d/a.xml",
                                               "pane: closed /d/a.xml",
                                               "watcher: closed /d/a.xml",
                                               "pane: active none",
                                               "watcher: active none",
                                               "pane: tab 1",
                                               "watcher: tab 1",
                                               "pane: associations /d/a.xml",
                                               "watcher: associations /d/a.xml",
                                               "pane: panes /d/a.xml",
                                               "watcher: panes /d/a.xml",
                                               "pane: panes none",
                                               "watcher: panes none"};
    // Comparing the whole vector also fails on any extra, missing or reordered delivery.
    EXPECT_EQ(log, expected);
}

TEST(DocumentEvents, ASubscriptionEndsWithItsObjectAlsoDuringAnEventAndAfterTheBroadcast) {
    std::vector<std::string> log;
    FakeDocument doc(u"a");
    {
        LDocumentEvents events;
        Recorder first("first", log), second("second", log), late("late", log);
        auto one = events.Subscribe(first);
        // The second subscription lives on the heap so the first listener's hook can destroy it in
        // the middle of an event with reset().
        auto two = std::make_unique<LDocumentEvents::Subscription>(events.Subscribe(second));
        // A default-constructed subscription is not subscribed until a subscription from Subscribe
        // is assigned to it.
        LDocumentEvents::Subscription three;
        // The first listener ends the second's subscription and subscribes a third while the
        // event is under way: the second no longer hears it, the third hears the next one.
        first.onActive = [&] {
            two.reset();
            // The guard makes sure late is subscribed only once, on the first event, even if the
            // hook runs again.
            if (!three.IsSubscribed())
                three = events.Subscribe(late);
        };
        // In this event first runs its hook before second's turn: second is already unsubscribed,
        // and late was added during the event, so neither hears it.
        events.ActiveDocumentChanged(&doc);
        EXPECT_EQ(log, std::vector<std::string>{"first: active a"});
        // The two listeners left are first and late; second's entry is gone even though it was
        // removed during dispatch.
        EXPECT_EQ(events.GetListenerCount(), 2u);
        log.clear();
        // The hook is cleared so the second event neither resets nor subscribes again, and both
        // remaining listeners hear it in subscription order.
        first.onActive = nullptr;
        events.ActiveDocumentChanged(&doc);
        EXPECT_EQ(log, (std::vector<std::string>{"first: active a", "late: active a"}));

        // Moving a subscription keeps one listener subscribed once.
        LDocumentEvents::Subscription moved = std::move(one);
        // After the move the source reports no subscription and the count stays at 2, so the move
        // hands the listener over rather than adding a second entry.
        EXPECT_FALSE(one.IsSubscribed());
        EXPECT_TRUE(moved.IsSubscribed());
        EXPECT_EQ(events.GetListenerCount(), 2u);
        // Resetting the moved-to subscription ends first's subscription: the count drops from 2 to
        // 1, leaving only late.
        moved.Reset();
        EXPECT_EQ(events.GetListenerCount(), 1u);

        // A subscription that outlives the broadcast ends quietly.
        auto survivor = std::make_unique<LDocumentEvents::Subscription>(events.Subscribe(first));
        log.clear();
        {
            // Assigning over survivor ends its subscription of first to events and leaves it
            // holding second's subscription to gone, which is destroyed at the closing brace.
            LDocumentEvents gone;
            *survivor = gone.Subscribe(second);
        }
        // Once its broadcast is destroyed, the subscription reports no subscription, and resetting
        // and destroying it afterwards is expected to do nothing further.
        EXPECT_FALSE(survivor->IsSubscribed());
        survivor.reset();
        // Only late is still subscribed to events: first's subscription ended when survivor was
        // overwritten, and second only ever subscribed again to gone, so one line for tab 3 is
        // logged.
        events.MainTabChanged(LMainTabPage::Editor);
        EXPECT_EQ(log, std::vector<std::string>{"late: tab 3"});
    }
}

// Page commands that do nothing; the registry test compares only their addresses.
struct NoOpPage : LPageCommands {
    void RunCheck(LCheckKind) override {}
    void FillCommandState(LDocumentCommandState&) override {}
    LPageResults GetShownResults() override { return {}; }
    void Reload() override {}
    void OpenCurrentPath() override {}
};

TEST(PageCommandsRegistry, APageGetsItsOwnCommandsElseTheFallback) {
    LPageCommandsRegistry pages;
    // An empty registry without a fallback answers nullptr for any page.
    EXPECT_EQ(pages.For(LMainTabPage::Editor), nullptr);
    NoOpPage fallback, editor, newer;
    pages.SetFallback(&fallback);
    pages.Register(LMainTabPage::Editor, &editor);
    EXPECT_EQ(pages.For(LMainTabPage::Editor), &editor);
    // A page without its own registration gets the fallback.
    EXPECT_EQ(pages.For(LMainTabPage::FileExplorer), &fallback);
    // HasOwn ignores the fallback: it is true only for a page with a registration of its own.
    EXPECT_TRUE(pages.HasOwn(LMainTabPage::Editor));
    EXPECT_FALSE(pages.HasOwn(LMainTabPage::LargeFileViewer));
    // A replaced implementation taking itself away leaves the newer one in place.
    pages.Register(LMainTabPage::Editor, &newer);
    // editor is no longer the Editor page's registration, and the test expects this Unregister to
    // change nothing, so removal only takes effect for the pointer that is currently registered.
    pages.Unregister(LMainTabPage::Editor, &editor);
    EXPECT_EQ(pages.For(LMainTabPage::Editor), &newer);
    pages.Unregister(LMainTabPage::Editor, &newer);
    // Removing the current registration goes back to the fallback, not to the implementation it
    // replaced.
    EXPECT_EQ(pages.For(LMainTabPage::Editor), &fallback);
}

} // namespace
