// A Xerces memory manager with a budget: an allocation that would take the live total past the
// budget, or one made after the deadline, fails with the library's OutOfMemoryException. It
// stops schemas whose content models explode (nested maxOccurs) before they take the machine.
//
// The failure is thrown once per operation and never while an exception unwinds: the library's
// destructors allocate (a content model frees its tree with a work stack), and a throw there
// ends the process. After the failure the clean-up may use a reserve beyond the budget.
//
// The scanner takes about a dozen small blocks for each attribute, so small blocks come from
// slabs of one size class each, without a header (the library's deallocate gives no size: the
// slab's address tells it); the budget counts the slabs, which is what is taken from the system.
// A few emptied slabs are kept for reuse, the others go back. Larger blocks carry a header with
// their size.
//
// The library reads schemas, builds content models and checks them by recursions one level per
// reference, derivation or nested particle; each level allocates. An allocation made deeper in
// the thread's stack than LPatternMatchGuard's floor fails the same way (StackExceeded), so that
// a chain of 20,000 group references ends the check instead of the process.
//
// One manager serves one operation on one thread at a time: nothing in it is locked.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include <xercesc/framework/MemoryManager.hpp>

class LBudgetMemoryManager : public xercesc::MemoryManager {
public:
    static constexpr std::size_t kDefaultBudget = 512u * 1024u * 1024u;
    // What the clean-up after a failure may take beyond the live total at the failure.
    static constexpr std::size_t kCleanupReserve = 64u * 1024u * 1024u;

    // Blocks up to this size come from the slabs.
    static constexpr std::size_t kSmallMax = 256;
    static constexpr std::size_t kSlabSize = 32u * 1024u;
    // Emptied slabs kept for the next ones: taking and giving back a slab for every few blocks
    // scatters the heap. They stay counted.
    static constexpr std::size_t kSpareSlabs = 8;

    explicit LBudgetMemoryManager(std::size_t budget = kDefaultBudget) : m_budget(budget) {}
    ~LBudgetMemoryManager() override;
    LBudgetMemoryManager(const LBudgetMemoryManager&) = delete;
    LBudgetMemoryManager& operator=(const LBudgetMemoryManager&) = delete;

    xercesc::MemoryManager* getExceptionMemoryManager() override;
    void* allocate(XMLSize_t size) override;
    void deallocate(void* p) override;
    // Fails as an allocation of that size would, without allocating: for memory that the
    // operation is about to take outside the manager (a copy of what it built).
    void CheckRoom(std::size_t size);

    void SetBudget(std::size_t budget) { m_budget = budget; }
    std::size_t GetBudget() const { return m_budget; }
    // What the blocks given out hold (their slabs, the larger blocks with their headers).
    std::size_t GetLiveBytes() const { return m_live - m_spareCount * kSlabSize; }
    // With the emptied slabs kept for reuse: what is taken from the system, what the budget counts.
    std::size_t GetTakenBytes() const { return m_live; }

    // Allocations after the deadline fail until it is cleared.
    void SetDeadline(std::chrono::steady_clock::time_point deadline);
    void ClearDeadline() { m_hasDeadline = false; }
    bool PastDeadline() const;
    // Allocations after the flag turns fail (looked at with the clock) until it is cleared.
    void SetStop(const std::atomic<bool>* stop) { m_stop = stop; }

    // Why the operation failed; cleared, with the failure itself, by ResetFailure at the start
    // of the next operation.
    bool BudgetExceeded() const { return m_budgetExceeded; }
    bool TimedOut() const { return m_timedOut; }
    bool Stopped() const { return m_stopped; }
    bool StackExceeded() const { return m_stackExceeded; }
    bool Failed() const { return m_failed; }
    void ResetFailure() { m_budgetExceeded = m_timedOut = m_stopped = m_stackExceeded = m_failed = false; }

private:
    struct Slab;
    // Size classes step by 8 bytes: a block whose size is a multiple of 16 is aligned to 16,
    // any other to 8, which is all an object of that size can need.
    static constexpr std::size_t kGrain = 8;
    static constexpr std::size_t kClasses = kSmallMax / kGrain;

    // The budget for taking `size` more from the system; throws or records the failure.
    void Admit(std::size_t size);
    void* AllocateSmall(std::size_t requested);
    // Fails the operation when the caller stands past the stack's bound.
    void CheckStack();
    // Every 256 calls: fails the operation past the deadline or once the stop flag turned.
    void CheckClock(std::size_t size);
    void DeallocateSmall(Slab* slab, void* p);
    void Unlink(Slab* slab);
    void InitSlab(Slab* slab, std::size_t cls);
    // Whether a refused allocation may be reported by a throw now.
    bool MayThrow(std::size_t size);

    std::size_t m_budget;
    std::size_t m_live = 0;
    bool m_hasDeadline = false;
    std::chrono::steady_clock::time_point m_deadline{};
    const std::atomic<bool>* m_stop = nullptr;
    std::uint32_t m_sinceClockCheck = 0;
    bool m_budgetExceeded = false;
    bool m_timedOut = false;
    bool m_stopped = false;
    bool m_stackExceeded = false;
    bool m_failed = false;
    std::size_t m_reserveEnd = 0;               // the live total the clean-up may reach
    Slab* m_partial[kClasses] = {};             // per size class, the slabs with a free block
    std::unordered_set<std::uintptr_t> m_slabs; // addresses of the live slabs
    Slab* m_spare = nullptr;
    std::size_t m_spareCount = 0;
};
