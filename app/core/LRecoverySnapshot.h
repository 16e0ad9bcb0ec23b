// The recovery copies of the modified documents as they stood at the GUI thread's last idle
// moment, taken there and kept as the bytes of their files, so that other threads write them
// whatever the GUI thread is doing: the recovery writer while the program runs (WriteCurrent),
// the signal's watcher at a session's end (WriteLast). A document whose text did not change
// since keeps its bytes (a large document is not copied again on every idle moment), and the
// watcher knows when changes came after them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/LRecoveryStore.h"
#include "editor/core/DocumentKinds.h"

class LDocumentInterface;
class LOpenDocuments;

// What the watcher's write did.
struct LRecoverySnapshotWrite {
    bool written = false;  // the copies are in the folder
    std::size_t count = 0; // documents
    bool stale = false;    // changes came after the copies were taken
    std::u16string error;  // why they could not be written
};

class LRecoverySnapshot {
public:
    explicit LRecoverySnapshot(LRecoveryStore& store) : m_store(&store) {}
    LRecoverySnapshot(const LRecoverySnapshot&) = delete;
    LRecoverySnapshot& operator=(const LRecoverySnapshot&) = delete;

    // GUI thread. A document changed (its text, its modified state, or it opened, closed or was
    // saved): the copies are out of date until the next Refresh.
    void NoteChange() { m_changed = true; }
    bool HasChanges() const { return m_changed; }
    // The copies as the documents stand now: the modified ones and the large-file views' typed
    // edits (CollectRecoveryCopies without finishing a pending in-place edit). True when they
    // differ from the copies taken before.
    bool Refresh(LOpenDocuments& documents);
    // Taking the copies costs at most a twentieth of the GUI thread's time: how long to wait
    // before the next Refresh (zero: now).
    std::chrono::milliseconds RefreshDelay() const;
    // The document was saved or closed: its copy goes.
    void Forget(const LDocumentInterface* document);
    // Any thread (a save's worker, right after the file is in place; path: the document's when
    // the save began): its copy goes, also one written already, and none is taken or written
    // again until the GUI thread hears of the save (Forget). An end in between offers no
    // saved text as lost edits.
    void SaveLanded(const LDocumentInterface* document, const std::u16string& path);
    // How many documents the copies stand for.
    std::size_t GetCount() const;

    // Any thread (the recovery writer): writes the copies through the store when they changed
    // since its last write (no lock is held while the files are written); the copies of
    // documents saved or closed meanwhile are not kept. Nothing once the end's copies were
    // written or the snapshot is sealed. False with error when a copy could not be written.
    bool WriteCurrent(std::u16string& error);
    // Any thread (the signal's watcher), once: writes the copies through the store unless the
    // GUI thread wrote its own already (or the session ends without copies). Nothing is written
    // (nor removed) while there are no copies.
    LRecoverySnapshotWrite WriteLast();
    // The GUI thread writes the copies of the end itself (exact, a pending edit finished): they
    // replace what the watcher wrote, which writes nothing from now on.
    bool KeepExact(std::vector<LRecoveryCopy>& copies, std::u16string& error);
    // Nothing is written through the store from now on (a normal end, or the store goes).
    void Seal();
    // Any thread, without waiting: whether the GUI thread's exact copies replaced the watcher's
    // (what the watcher said of its own copies is then no longer true).
    bool WereExactCopiesKept() const { return m_exactKeptFlag.load(); }

private:
    struct Entry {
        const LDocumentInterface* document = nullptr;
        std::u16string path;
        std::uint64_t changeCounter = 0;
        LViewKind viewKind = LViewKind::None;
        bool lineRange = false;
        std::string fields; // a modified document's copy without its text: path, title, formats
        std::shared_ptr<const std::string> bytes;
    };
    static const Entry* FindEntry(const std::vector<Entry>& entries, const LDocumentInterface* document);
    bool IsLandedLocked(const LDocumentInterface* document) const;

    mutable std::mutex m_mutex;
    LRecoveryStore* m_store; // null once sealed
    std::vector<Entry> m_entries;
    std::vector<const LDocumentInterface*> m_landed; // saves landed that the GUI thread has not heard of
    bool m_writeTried = false;
    std::uint64_t m_generation = 1;           // counts the changes of the copies
    std::uint64_t m_writtenGeneration = 0;    // what WriteCurrent wrote last
    bool m_exactKept = false;                 // the GUI thread wrote the copies of the end
    std::atomic<bool> m_exactKeptFlag{false}; // the same, once they are written
    std::atomic<bool> m_changed{true};
    // GUI thread: when the last Refresh ended and how long it took.
    std::chrono::steady_clock::time_point m_lastRefreshEnd;
    std::chrono::steady_clock::duration m_lastRefreshCost{};
};
