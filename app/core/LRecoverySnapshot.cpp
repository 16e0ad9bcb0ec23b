#include "app/core/LRecoverySnapshot.h"

#include <algorithm>

#include "editor/core/LDocumentInterface.h"
#include "editor/core/LOpenDocuments.h"
#include "platform/Utf.h"

namespace {

// Refreshing takes at most this share of the GUI thread's time.
constexpr int kRefreshCostShare = 20;

} // namespace

const LRecoverySnapshot::Entry* LRecoverySnapshot::FindEntry(const LDocumentInterface* document) const {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [document](const Entry& entry) { return entry.document == document; });
    return it == m_entries.end() ? nullptr : &*it;
}

void LRecoverySnapshot::Refresh(LOpenDocuments& documents) {
    const auto start = std::chrono::steady_clock::now();
    m_changed = false;
    // Only this thread changes the entries: reading them needs no lock.
    std::vector<Entry> fresh;
    for (LDocumentInterface* document : documents.GetDocuments()) {
        const Entry* old = FindEntry(document);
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
            if (unchanged && !old->lineRange && old->fields == entry.fields) {
                entry.bytes = old->bytes;
            } else {
                std::string utf8;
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
            const std::string utf8 = qv::Utf16ToUtf8(copy.m_range.text);
            copy.m_range.text.clear();
            entry.lineRange = true;
            entry.bytes = std::make_shared<const std::string>(EncodeRecoveryCopy(copy, utf8));
        } else {
            continue;
        }
        fresh.push_back(std::move(entry));
    }
    {
        std::lock_guard lock(m_mutex);
        m_entries.swap(fresh);
    }
    m_lastRefreshEnd = std::chrono::steady_clock::now();
    m_lastRefreshCost = m_lastRefreshEnd - start;
}

std::chrono::milliseconds LRecoverySnapshot::RefreshDelay() const {
    const auto due = m_lastRefreshEnd + m_lastRefreshCost * kRefreshCostShare;
    const auto now = std::chrono::steady_clock::now();
    return now >= due ? std::chrono::milliseconds(0)
                      : std::chrono::ceil<std::chrono::milliseconds>(due - now);
}

void LRecoverySnapshot::Forget(const LDocumentInterface* document) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [document](const Entry& entry) { return entry.document == document; });
    m_changed = true;
}

std::size_t LRecoverySnapshot::GetCount() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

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
    m_lastWrite = result;
    return result;
}

LRecoverySnapshotWrite LRecoverySnapshot::GetLastWrite() const {
    std::lock_guard lock(m_mutex);
    return m_lastWrite;
}

bool LRecoverySnapshot::KeepExact(std::vector<LRecoveryCopy>& copies, std::u16string& error) {
    std::lock_guard lock(m_mutex);
    m_exactKept = true;
    m_lastWrite = {};
    const bool kept = m_store && m_store->Keep(copies, error);
    if (kept)
        m_exactKeptFlag = true;
    return kept;
}

void LRecoverySnapshot::Seal() {
    std::lock_guard lock(m_mutex);
    m_store = nullptr;
}
