/*
 * Serves a parser's memory against a byte budget, a deadline, a stop flag and a stack floor, and
 * refuses with the library's OutOfMemoryException. Requests up to kSmallMax come from slabs
 * aligned to their own size, with one partial list per size class and a few spare empty slabs.
 * Larger requests are malloc'd behind a header that holds their size. m_live counts whole slabs
 * and large blocks with their headers. After the first refusal, clean-up may still take up to
 * kCleanupReserve more bytes.
 */
#include "engine/validation/LBudgetMemoryManager.h"

#include <cstdlib>
#include <exception>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Under AddressSanitizer, free blocks and uncarved slab space are marked unreadable, so a read of
// freed small memory is reported; elsewhere the macros only evaluate their arguments.
#define QV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QV_POISON(p, n) ((void)(p), (void)(n))
#define QV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/validation/LPatternMatchGuard.h"

using namespace xercesc;

namespace {
// Keeps the payload aligned for any type.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                : sizeof(std::size_t);
} // namespace

// Sits at the start of its slab; the blocks follow it.
struct LBudgetMemoryManager::Slab {
    // prev and next link the slab into its class's partial list; next alone links the spare stack.
    Slab* prev;
    Slab* next;
    void* free;           // blocks given back, linked through their first bytes
    std::uint32_t used;   // blocks out
    // carved only grows: the tail past carved × blockSize has never been handed out.
    std::uint32_t carved; // blocks ever handed out from the unused tail
    std::uint32_t blockSize;
    std::uint32_t capacity;
};

namespace {
// Three pointers and four 32-bit fields, rounded up to 16: with 8-byte pointers, 24 + 16 = 40
// becomes 48.
constexpr std::size_t kSlabHeader = (sizeof(void*) * 3 + 16 + 15) / 16 * 16;
static_assert(kSlabHeader % alignof(std::max_align_t) == 0, "blocks keep the payload alignment");
} // namespace

LBudgetMemoryManager::~LBudgetMemoryManager() {
    static_assert(sizeof(LBudgetMemoryManager::Slab) <= kSlabHeader, "the header fits");
    static_assert((LBudgetMemoryManager::kSlabSize & (LBudgetMemoryManager::kSlabSize - 1)) == 0,
                  "slabs are found by masking");
    // Spares stay in m_slabs, so they are freed here as well.
    for (std::uintptr_t slab : m_slabs) {
        QV_UNPOISON(reinterpret_cast<char*>(slab) + kSlabHeader, kSlabSize - kSlabHeader);
        std::free(reinterpret_cast<void*>(slab));
    }
}

// Exception objects come from the process-wide manager, outside the budget.
MemoryManager* LBudgetMemoryManager::getExceptionMemoryManager() {
    return XMLPlatformUtils::fgMemoryManager;
}

void LBudgetMemoryManager::SetDeadline(std::chrono::steady_clock::time_point deadline) {
    m_deadline = deadline;
    m_hasDeadline = true;
    m_sinceClockCheck = 0;
}

bool LBudgetMemoryManager::PastDeadline() const {
    return m_hasDeadline && std::chrono::steady_clock::now() >= m_deadline;
}

bool LBudgetMemoryManager::MayThrow(std::size_t size) {
    // Destructors run while an exception unwinds; a second exception there terminates.
    if (std::uncaught_exceptions() > 0)
        return false;
    // The first refusal always throws and opens a reserve of kCleanupReserve bytes above the
    // memory live at that moment. Later requests throw only past its end.
    if (!m_failed) {
        m_failed = true;
        m_reserveEnd = m_live + kCleanupReserve;
        return true;
    }
    // Clean-up after the failure is served from the reserve; beyond it the clean-up itself has
    // run away and is stopped as well.
    return size > m_reserveEnd || m_live > m_reserveEnd - size;
}

void LBudgetMemoryManager::Admit(std::size_t size) {
    // Subtracting keeps the test free of overflow: with budget 1000, live 900 and size 200, it
    // fails because 200 > 1000 - 900. When MayThrow declines, the caller still serves the block.
    if (size != 0 && (size > m_budget || m_live > m_budget - size)) {
        m_budgetExceeded = true;
        if (MayThrow(size))
            throw OutOfMemoryException();
    } else {
        CheckClock(size);
    }
}

void LBudgetMemoryManager::CheckClock(std::size_t size) {
    // Only every 256th call reads the clock; without a deadline or a stop flag, nothing is
    // counted.
    if ((m_hasDeadline || m_stop) && ++m_sinceClockCheck >= 256) {
        m_sinceClockCheck = 0;
        // The deadline is looked at before the stop flag, so one check sets at most one of the two
        // flags.
        if (PastDeadline()) {
            m_timedOut = true;
            if (MayThrow(size))
                throw OutOfMemoryException();
        } else if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            m_stopped = true;
            if (MayThrow(size))
                throw OutOfMemoryException();
        }
    }
}

void LBudgetMemoryManager::CheckStack() {
    // The stack refusal passes size 0, so after the first refusal it throws only once m_live is
    // past the reserve.
    if (!LPatternMatchGuard::PastStackFloor())
        return;
    m_stackExceeded = true;
    if (MayThrow(0))
        throw OutOfMemoryException();
}

void* LBudgetMemoryManager::allocate(XMLSize_t requested) {
    CheckStack();
    // Blocks served from a slab's free list pass no budget: the time-out and the stop are looked
    // at for them too (a content model's build reuses the same few blocks for minutes).
    CheckClock(requested);
    if (requested <= kSmallMax)
        return AllocateSmall(requested);
    // The block's header counts too.
    const std::size_t size = requested + kHeader;
    // Adding the header wrapped around; the request is refused as over budget.
    if (size < requested) {
        m_budgetExceeded = true;
        if (MayThrow(m_budget))
            throw OutOfMemoryException();
        std::abort(); // no such block exists to give while an exception unwinds
    }
    Admit(size);
    void* block = std::malloc(size);
    if (!block) {
        if (std::uncaught_exceptions() > 0)
            std::abort(); // nothing can be reported from here
        // Heap exhaustion marks the failure and throws without consulting the reserve.
        m_failed = true;
        throw OutOfMemoryException();
    }
    *static_cast<std::size_t*>(block) = size;
    m_live += size;
    return static_cast<char*>(block) + kHeader;
}

void* LBudgetMemoryManager::AllocateSmall(std::size_t requested) {
    // Classes step by kGrain: 1 to kGrain bytes is class 0, kGrain + 1 to 2 × kGrain is class 1,
    // and a request of 0 also takes class 0.
    const std::size_t cls = requested == 0 ? 0 : (requested - 1) / kGrain;
    Slab* slab = m_partial[cls];
    // A spare slab is still charged in m_live, so reusing it passes only the clock through
    // Admit(0).
    if (!slab && m_spare) {
        Admit(0);
        slab = m_spare;
        m_spare = slab->next;
        --m_spareCount;
        InitSlab(slab, cls);
    } else if (!slab) {
        // A new slab is charged whole before it exists. Its alignment to kSlabSize is what lets
        // deallocate find it by masking.
        Admit(kSlabSize);
        void* memory = std::aligned_alloc(kSlabSize, kSlabSize);
        if (memory) {
            try {
                // Registering the slab can itself run out of heap; the slab is then returned and
                // the failure reported like a failed allocation.
                m_slabs.insert(reinterpret_cast<std::uintptr_t>(memory));
            } catch (const std::bad_alloc&) {
                std::free(memory);
                memory = nullptr;
            }
        }
        if (!memory) {
            if (std::uncaught_exceptions() > 0)
                std::abort();
            m_failed = true;
            throw OutOfMemoryException();
        }
        m_live += kSlabSize;
        slab = static_cast<Slab*>(memory);
        InitSlab(slab, cls);
    } else {
        Admit(0);
    }
    void* block;
    // Blocks given back are reused before the untouched tail.
    if (slab->free) {
        block = slab->free;
        QV_UNPOISON(block, slab->blockSize);
        slab->free = *static_cast<void**>(block);
    } else {
        block = reinterpret_cast<char*>(slab) + kSlabHeader + std::size_t{slab->carved} * slab->blockSize;
        ++slab->carved;
        QV_UNPOISON(block, slab->blockSize);
    }
    ++slab->used;
    // A slab with no free block and nothing left to carve leaves the list, so m_partial heads only
    // slabs with room.
    if (!slab->free && slab->carved == slab->capacity)
        Unlink(slab); // full
    return block;
}

void LBudgetMemoryManager::InitSlab(Slab* slab, std::size_t cls) {
    slab->prev = nullptr;
    slab->next = nullptr;
    slab->free = nullptr;
    slab->used = 0;
    slab->carved = 0;
    slab->blockSize = static_cast<std::uint32_t>((cls + 1) * kGrain);
    slab->capacity = static_cast<std::uint32_t>((kSlabSize - kSlabHeader) / slab->blockSize);
    QV_POISON(reinterpret_cast<char*>(slab) + kSlabHeader, kSlabSize - kSlabHeader);
    // Called only when the class has no partial slab, so this slab becomes the list's sole member.
    m_partial[cls] = slab;
}

void LBudgetMemoryManager::Unlink(Slab* slab) {
    // The class comes back from the block size, the inverse of (cls + 1) × kGrain.
    const std::size_t cls = slab->blockSize / kGrain - 1;
    if (slab->prev)
        slab->prev->next = slab->next;
    else if (m_partial[cls] == slab)
        m_partial[cls] = slab->next;
    if (slab->next)
        slab->next->prev = slab->prev;
    slab->prev = slab->next = nullptr;
}

void LBudgetMemoryManager::DeallocateSmall(Slab* slab, void* p) {
    // A full slab is on no list; it was unlinked when its last block went out.
    const bool wasFull = !slab->free && slab->carved == slab->capacity;
    if (--slab->used == 0) {
        if (!wasFull)
            Unlink(slab);
        // Up to kSpareSlabs empty slabs wait poisoned and still charged; beyond that, the slab is
        // freed and its size leaves m_live.
        if (m_spareCount < kSpareSlabs) {
            QV_POISON(reinterpret_cast<char*>(slab) + kSlabHeader, kSlabSize - kSlabHeader);
            slab->next = m_spare;
            m_spare = slab;
            ++m_spareCount;
            return;
        }
        m_slabs.erase(reinterpret_cast<std::uintptr_t>(slab));
        QV_UNPOISON(reinterpret_cast<char*>(slab) + kSlabHeader, kSlabSize - kSlabHeader);
        std::free(slab);
        m_live -= kSlabSize;
        return;
    }
    *static_cast<void**>(p) = slab->free;
    slab->free = p;
    QV_POISON(p, slab->blockSize);
    // A slab that was full has room again and goes back to the head of its class's list.
    if (wasFull) {
        const std::size_t cls = slab->blockSize / kGrain - 1;
        slab->next = m_partial[cls];
        if (slab->next)
            slab->next->prev = slab;
        m_partial[cls] = slab;
    }
}

// Admit's budget test alone: no clock check.
void LBudgetMemoryManager::CheckRoom(std::size_t size) {
    if (size > m_budget || m_live > m_budget - size) {
        m_budgetExceeded = true;
        if (MayThrow(size))
            throw OutOfMemoryException();
    }
}

void LBudgetMemoryManager::deallocate(void* p) {
    if (!p)
        return;
    // A block inside a live slab came from it: live allocations never overlap.
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{kSlabSize - 1};
    // Only a registered slab base counts as small; any other address is taken as a large block.
    // The emptiness test skips the hash when no slab exists.
    if (!m_slabs.empty() && m_slabs.count(base)) {
        DeallocateSmall(reinterpret_cast<Slab*>(base), p);
        return;
    }
    // The block's total size sits kHeader bytes before the payload.
    void* block = static_cast<char*>(p) - kHeader;
    m_live -= *static_cast<std::size_t*>(block);
    std::free(block);
}
