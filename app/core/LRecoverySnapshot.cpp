/*
 * Keeps, under one mutex, an encoded recovery copy of each open document that has unsaved edits.
 * The GUI thread builds these copies in Refresh at idle time. They are written out by WriteCurrent
 * while the program runs, by WriteLast once when a signal arrives, and by KeepExact at exit.
 * SaveLanded and Forget drop a document's entry when it is saved or closed. A generation counter
 * tells WriteCurrent whether the entries changed since its last write. Seal detaches the store,
 * after which every write does nothing.
 */
#include "app/core/LRecoverySnapshot.h"

#include <algorithm>

#include "editor/core/LDocumentInterface.h"
#include "editor/core/LOpenDocuments.h"
#include "platform/Utf.h"

namespace {

// Refreshing takes at most this share of the GUI thread's time.
constexpr int kRefreshCostShare = 20;

} // namespace

// Linear search on the document pointer; null when it is absent.
const LRecoverySnapshot::Entry* LRecoverySnapshot::FindEntry(const std::vector<Entry>& entries,
                                                             const LDocumentInterface* document) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [document](const Entry& entry) { return entry.document == document; });
    return it == entries.end() ? nullptr : &*it;
}

bool LRecoverySnapshot::IsLandedLocked(const LDocumentInterface* document) const {
    return std::find(m_landed.begin(), m_landed.end(), document) != m_landed.end();
}

// The entries are copied under the lock but encoded outside it, so the signal's watcher is never
// kept waiting while text is converted.
bool LRecoverySnapshot::Refresh(LOpenDocuments& documents) {
    const auto start = std::chrono::steady_clock::now();
    m_changed = false;
    // A save's worker may drop an entry meanwhile: the entries are read as they stand now.
    std::vector<Entry> previous;
    std::vector<const LDocumentInterface*> landed;
    {
        std::lock_guard lock(m_mutex);
        previous = m_entries;
        landed = m_landed;
    }
    std::vector<Entry> fresh;
    for (LDocumentInterface* document : documents.GetDocuments()) {
        // Its save is in the file: what the view still holds is no lost edit.
        if (std::find(landed.begin(), landed.end(), document) != landed.end())
            continue;
        const Entry* old = FindEntry(previous, document);
        Entry entry;
        entry.document = document;
        entry.path = document->GetPath();
        entry.changeCounter = document->GetChangeCounter();
        entry.viewKind = document->GetViewKind();
        // Without a counter every refresh takes the text anew.
        const bool unchanged = old && entry.changeCounter != 0 && old->changeCounter == entry.changeCounter &&
                               old->viewKind == entry.viewKind;
        LRecoveryCopy copy;
        TakeRecoveryFields(document, copy);
        if (documents.GetModifiedFlag(document)) {
            copy.m_textFormat = document->GetTextFormat();
            entry.fields = EncodeRecoveryCopy(copy, {});
            // Reused bytes keep the old shared pointer, which the comparison below treats as no
            // change.
            if (unchanged && !old->lineRange && old->fields == entry.fields) {
                entry.bytes = old->bytes;
            } else {
                std::string utf8;
                // UTF-8 is taken straight from the document when it can give it, otherwise the
                // UTF-16 text is converted.
                if (!document->GetTextUtf8(utf8)) {
                    std::u16string text;
                    document->GetText(text);
                    utf8 = qv::Utf16ToUtf8(text);
                }
                entry.bytes = std::make_shared<const std::string>(EncodeRecoveryCopy(copy, utf8));
            }
        } else if (unchanged && old->lineRange) {
            entry = *old;
        } else if (document->GetLineRangeEdit(copy.m_range)) {
            copy.m_isLineRange = true;
            // The range's text is passed only as the payload, and it is cleared from the copy.
            const std::string utf8 = qv::Utf16ToUtf8(copy.m_range.text);
            copy.m_range.text.clear();
            entry.lineRange = true;
            entry.bytes = std::make_shared<const std::string>(EncodeRecoveryCopy(copy, utf8));
        } else {
            continue;
        }
        fresh.push_back(std::move(entry));
    }
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        // A save that landed while the copies were being built removes its entry here, under the
        // lock.
        std::erase_if(fresh, [this](const Entry& entry) { return IsLandedLocked(entry.document); });
        // Entries are compared by pointer, so any re-encoded text counts as a change and raises
        // the generation, even if the bytes are equal.
        changed =
            fresh.size() != m_entries.size() ||
            !std::equal(fresh.begin(), fresh.end(), m_entries.begin(), [](const Entry& a, const Entry& b) {
                return a.document == b.document && a.bytes == b.bytes;
            });
        m_entries.swap(fresh);
        if (changed)
            ++m_generation;
    }
    m_lastRefreshEnd = std::chrono::steady_clock::now();
    m_lastRefreshCost = m_lastRefreshEnd - start;
    return changed;
}

// The next refresh waits 20 times the last one's cost after it ends. A 3 ms refresh waits 60 ms,
// and a partial millisecond is rounded up.
std::chrono::milliseconds LRecoverySnapshot::RefreshDelay() const {
    const auto due = m_lastRefreshEnd + m_lastRefreshCost * kRefreshCostShare;
    const auto now = std::chrono::steady_clock::now();
    return now >= due ? std::chrono::milliseconds(0)
                      : std::chrono::ceil<std::chrono::milliseconds>(due - now);
}

// The landed mark goes as well, since a closed document's pointer may be used again. m_changed
// lets WriteLast report its entries as stale.
void LRecoverySnapshot::Forget(const LDocumentInterface* document) {
    std::lock_guard lock(m_mutex);
    if (std::erase_if(m_entries, [document](const Entry& entry) { return entry.document == document; }) > 0)
        ++m_generation;
    std::erase(m_landed, document);
    m_changed = true;
}

// Marks the document as landed so Refresh skips it, and discards any copy of it already written.
void LRecoverySnapshot::SaveLanded(const LDocumentInterface* document, const std::u16string& path) {
    // Under the lock that the watcher's write holds: its copy is either not written or removed.
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [document](const Entry& entry) { return entry.document == document; });
    if (!IsLandedLocked(document))
        m_landed.push_back(document);
    if (m_store)
        m_store->DiscardCopiesOf(document, path);
}

std::size_t LRecoverySnapshot::GetCount() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

// Returns true without writing when the entries are already written, when WriteLast or KeepExact
// has run, or after Seal. Files are written outside the lock, then checked again under it.
bool LRecoverySnapshot::WriteCurrent(std::u16string& error) {
    std::vector<LEncodedRecoveryCopy> copies;
    std::uint64_t generation = 0;
    LRecoveryStore* store = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_writeTried || m_exactKept || !m_store || m_generation == m_writtenGeneration)
            return true;
        store = m_store;
        generation = m_generation;
        for (const Entry& entry : m_entries)
            copies.push_back({entry.document, entry.path, entry.bytes});
    }
    std::vector<LRecoveryStore::File> files;
    if (!store->WriteFiles(copies, files, error))
        return false;
    std::lock_guard lock(m_mutex);
    // If WriteLast, KeepExact or Seal happened during the write, the files are withdrawn.
    if (m_writeTried || m_exactKept || !m_store) {
        store->Unwrite(files);
        return true;
    }
    // A document saved or closed while its copy was written has no lost edits.
    std::vector<LRecoveryStore::File> current;
    std::vector<LRecoveryStore::File> gone;
    for (LRecoveryStore::File& file : files)
        (FindEntry(m_entries, file.document) && !IsLandedLocked(file.document) ? current : gone)
            .push_back(std::move(file));
    store->Unwrite(gone);
    store->Publish(std::move(current));
    // The generation captured before the write is recorded, so changes made during it cause
    // another write.
    m_writtenGeneration = generation;
    return true;
}

// Runs at most once and writes under the lock, so SaveLanded waits for it. Empty entries write
// nothing and leave the attempt open.
LRecoverySnapshotWrite LRecoverySnapshot::WriteLast() {
    std::lock_guard lock(m_mutex);
    if (m_writeTried || m_exactKept || !m_store || m_entries.empty())
        return {};
    m_writeTried = true;
    std::vector<LEncodedRecoveryCopy> copies;
    for (const Entry& entry : m_entries)
        copies.push_back({entry.document, entry.path, entry.bytes});
    LRecoverySnapshotWrite result;
    result.count = copies.size();
    result.stale = m_changed;
    result.written = m_store->Keep(copies, result.error);
    return result;
}

// Sets m_exactKept even when no store is left or Keep fails, so later background writes stop. The
// caller's vector loses its landed documents.
bool LRecoverySnapshot::KeepExact(std::vector<LRecoveryCopy>& copies, std::u16string& error) {
    std::lock_guard lock(m_mutex);
    m_exactKept = true;
    std::erase_if(copies, [this](const LRecoveryCopy& copy) { return IsLandedLocked(copy.m_document); });
    const bool kept = m_store && m_store->Keep(copies, error);
    if (kept)
        m_exactKeptFlag = true;
    return kept;
}

// The shared snapshot may outlive the store; after this call, every write returns without touching
// it.
void LRecoverySnapshot::Seal() {
    std::lock_guard lock(m_mutex);
    m_store = nullptr;
}
