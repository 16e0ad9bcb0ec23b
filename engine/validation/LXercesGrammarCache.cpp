#include "engine/validation/LXercesGrammarCache.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <exception>

#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>
#include <xercesc/validators/schema/SchemaGrammar.hpp>

#include "engine/validation/LBudgetMemoryManager.h"
#include "engine/validation/LPatternMatchGuard.h"

using namespace xercesc;

// The budget of one compilation, for every thread that validates with its grammars: the pool
// allocates from it when a parse meets a schema of its own (a hint below the root element), and
// its string pool when a document brings a namespace the grammars do not know. Every parse takes
// a little from it (the library builds an empty DTD grammar per parse from the pool's memory), so
// it keeps its count without a lock. Failures follow LBudgetMemoryManager: no throw while an
// exception unwinds, and after the first failure a reserve for the clean-up.
class LSharedMemoryManager : public MemoryManager {
public:
    MemoryManager* getExceptionMemoryManager() override { return XMLPlatformUtils::fgMemoryManager; }
    void* allocate(XMLSize_t requested) override {
        // The schema reader's recursions stop at the thread's stack bound here too
        // (LBudgetMemoryManager): the compilation fails, and the document's own parse says why.
        if (LPatternMatchGuard::PastStackFloor() && std::uncaught_exceptions() == 0)
            throw OutOfMemoryException();
        const std::size_t size = requested + kHeader;
        if (size < requested)
            throw OutOfMemoryException();
        const std::size_t live = m_live.fetch_add(size, std::memory_order_relaxed) + size;
        if (live < size || live > m_budget) {
            if (MayThrow(live)) {
                m_live.fetch_sub(size, std::memory_order_relaxed);
                throw OutOfMemoryException();
            }
        }
        void* block = std::malloc(size);
        if (!block) {
            m_live.fetch_sub(size, std::memory_order_relaxed);
            if (std::uncaught_exceptions() > 0)
                std::abort(); // nothing can be reported from here
            throw OutOfMemoryException();
        }
        *static_cast<std::size_t*>(block) = size;
        return static_cast<char*>(block) + kHeader;
    }
    void deallocate(void* p) override {
        if (!p)
            return;
        void* block = static_cast<char*>(p) - kHeader;
        m_live.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
        std::free(block);
    }

private:
    // Keeps the payload aligned for any type.
    static constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t)
                                               ? alignof(std::max_align_t)
                                               : sizeof(std::size_t);

    // Whether the allocation that took the live total to `live` may be refused by a throw now.
    bool MayThrow(std::size_t live) {
        if (std::uncaught_exceptions() > 0)
            return false;
        bool failedBefore = false;
        if (m_failed.compare_exchange_strong(failedBefore, true)) {
            m_reserveEnd.store(live + LBudgetMemoryManager::kCleanupReserve);
            return true;
        }
        return live > m_reserveEnd.load();
    }

    const std::size_t m_budget = LBudgetMemoryManager::kDefaultBudget;
    std::atomic<std::size_t> m_live{0};
    std::atomic<bool> m_failed{false};
    std::atomic<std::size_t> m_reserveEnd{0};
};

namespace {

// The library fills some parts of a grammar on first use: content models and their printed form
// (in messages). Filled here, before other threads can see the grammars, they are only read.
void FillForSharing(XMLGrammarPool& pool) {
    RefHashTableOfEnumerator<Grammar> grammars = pool.getGrammarEnumerator();
    while (grammars.hasMoreElements()) {
        Grammar& grammar = grammars.nextElement();
        if (grammar.getGrammarType() != Grammar::SchemaGrammarType)
            continue;
        auto& schema = static_cast<SchemaGrammar&>(grammar);
        if (RefHashTableOf<ComplexTypeInfo>* types = schema.getComplexTypeRegistry()) {
            RefHashTableOfEnumerator<ComplexTypeInfo> each(types, false, pool.getMemoryManager());
            while (each.hasMoreElements()) {
                ComplexTypeInfo& type = each.nextElement();
                type.getContentModel();
                type.getFormattedContentModel();
            }
        }
        RefHash3KeysIdPoolEnumerator<SchemaElementDecl> elements = schema.getElemEnumerator();
        while (elements.hasMoreElements()) {
            SchemaElementDecl& element = elements.nextElement();
            element.getContentModel();
            element.getFormattedContentModel();
        }
    }
}

} // namespace

LXercesGrammarCache::Entry::~Entry() = default;

bool LXercesGrammarCache::Entry::IsCurrent() const {
    for (const LReadLog::File& document : m_documents) {
        LFileStamp now;
        if (!LFileStamp::Take(document.m_path, now) || now != document.m_stamp)
            return false;
    }
    return true;
}

LXercesGrammarCache::LXercesGrammarCache() {
    // The library's one anyType is shared by every parser of the process; its printed content
    // model is filled on first use. Filled once here, before validations run side by side.
    static std::once_flag once;
    std::call_once(once, [] {
        if (ComplexTypeInfo* any = ComplexTypeInfo::getAnyType(1))
            any->getFormattedContentModel();
    });
}

LXercesGrammarCache::~LXercesGrammarCache() = default;

std::size_t LXercesGrammarCache::GetBuildCount() const {
    std::lock_guard lock(m_mutex);
    return m_builds;
}

std::shared_ptr<const LXercesGrammarCache::Entry> LXercesGrammarCache::Get(const std::u16string& key,
                                                                           const Build& build) {
    auto find = [&] {
        return std::find_if(m_slots.begin(), m_slots.end(),
                            [&](const Slot& slot) { return slot.m_key == key; });
    };
    std::unique_lock lock(m_mutex);
    for (;;) {
        auto slot = find();
        if (slot == m_slots.end()) {
            m_slots.push_front(Slot{key, true, true, nullptr});
            // Slots being built are never dropped: their builders come back to them.
            if (m_slots.size() > kCapacity) {
                auto last = std::find_if(m_slots.rbegin(), m_slots.rend(),
                                         [](const Slot& s) { return !s.m_building; });
                if (last != m_slots.rend())
                    m_slots.erase(std::next(last).base());
            }
            break;
        }
        if (slot->m_building) {
            m_built.wait(lock);
            continue;
        }
        if (!slot->m_shareable)
            return nullptr;
        m_slots.splice(m_slots.begin(), m_slots, slot);
        std::shared_ptr<const Entry> entry = slot->m_entry;
        lock.unlock();
        if (entry->IsCurrent())
            return entry;
        lock.lock();
        slot = find();
        if (slot != m_slots.end() && !slot->m_building && slot->m_entry == entry) {
            slot->m_building = true;
            slot->m_entry.reset();
            break;
        }
    }
    lock.unlock();
    std::shared_ptr<const Entry> entry;
    try {
        entry = BuildEntry(build);
    } catch (...) {
        entry.reset();
    }
    lock.lock();
    ++m_builds;
    auto slot = find();
    slot->m_building = false;
    slot->m_shareable = entry != nullptr;
    slot->m_entry = entry;
    m_built.notify_all();
    return entry;
}

std::shared_ptr<const LXercesGrammarCache::Entry> LXercesGrammarCache::BuildEntry(const Build& build) {
    std::shared_ptr<Entry> entry(new Entry);
    entry->m_memory = std::make_unique<LSharedMemoryManager>();
    entry->m_pool = std::make_unique<XMLGrammarPoolImpl>(entry->m_memory.get());
    {
        LReadLog log;
        if (!build(*entry->m_pool, *entry->m_memory) || log.ReadOther() || log.GetFiles().empty())
            return nullptr;
        entry->m_documents = log.GetFiles();
    }
    FillForSharing(*entry->m_pool);
    entry->m_pool->lockPool();
    return entry;
}
