// A Xerces memory manager with a budget: an allocation that would take the live total past the
// budget, or one made after the deadline, fails with the library's OutOfMemoryException. It
// stops schemas whose content models explode (nested maxOccurs) before they take the machine.
//
// The failure is thrown once per operation and never while an exception unwinds: the library's
// destructors allocate (a content model frees its tree with a work stack), and a throw there
// ends the process. After the failure the clean-up may use a reserve beyond the budget.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include <xercesc/framework/MemoryManager.hpp>

class LBudgetMemoryManager : public xercesc::MemoryManager {
public:
    static constexpr std::size_t kDefaultBudget = 512u * 1024u * 1024u;
    // What the clean-up after a failure may take beyond the live total at the failure.
    static constexpr std::size_t kCleanupReserve = 64u * 1024u * 1024u;

    explicit LBudgetMemoryManager(std::size_t budget = kDefaultBudget) : m_budget(budget) {}

    xercesc::MemoryManager* getExceptionMemoryManager() override;
    void* allocate(XMLSize_t size) override;
    void deallocate(void* p) override;
    // Fails as an allocation of that size would, without allocating: for memory that the
    // operation is about to take outside the manager (a copy of what it built).
    void CheckRoom(std::size_t size);

    void SetBudget(std::size_t budget) { m_budget = budget; }
    std::size_t GetBudget() const { return m_budget; }
    std::size_t GetLiveBytes() const { return m_live; }

    // Allocations after the deadline fail until it is cleared.
    void SetDeadline(std::chrono::steady_clock::time_point deadline);
    void ClearDeadline() { m_hasDeadline = false; }
    bool PastDeadline() const;

    // Why the operation failed; cleared, with the failure itself, by ResetFailure at the start
    // of the next operation.
    bool BudgetExceeded() const { return m_budgetExceeded; }
    bool TimedOut() const { return m_timedOut; }
    bool Failed() const { return m_failed; }
    void ResetFailure() { m_budgetExceeded = m_timedOut = m_failed = false; }

private:
    // Whether a refused allocation may be reported by a throw now.
    bool MayThrow(std::size_t size);

    std::size_t m_budget;
    std::size_t m_live = 0;
    bool m_hasDeadline = false;
    std::chrono::steady_clock::time_point m_deadline{};
    std::uint32_t m_sinceClockCheck = 0;
    bool m_budgetExceeded = false;
    bool m_timedOut = false;
    bool m_failed = false;
    std::size_t m_reserveEnd = 0; // the live total the clean-up may reach
};
