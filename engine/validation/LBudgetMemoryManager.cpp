#include "engine/validation/LBudgetMemoryManager.h"

#include <cstdlib>
#include <exception>
#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

using namespace xercesc;

namespace {
// Keeps the payload aligned for any type.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                : sizeof(std::size_t);
} // namespace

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
    if (!m_failed) {
        m_failed = true;
        m_reserveEnd = m_live + kCleanupReserve;
        return true;
    }
    // Clean-up after the failure is served from the reserve; beyond it the clean-up itself has
    // run away and is stopped as well.
    return size > m_reserveEnd || m_live > m_reserveEnd - size;
}

void* LBudgetMemoryManager::allocate(XMLSize_t requested) {
    // The block's header counts too: content models are made of many small nodes.
    const std::size_t size = requested + kHeader;
    if (size < requested || size > m_budget || m_live > m_budget - size) {
        m_budgetExceeded = true;
        if (MayThrow(size))
            throw OutOfMemoryException();
    } else if (m_hasDeadline && ++m_sinceClockCheck >= 256) {
        m_sinceClockCheck = 0;
        if (PastDeadline()) {
            m_timedOut = true;
            if (MayThrow(size))
                throw OutOfMemoryException();
        }
    }
    void* block = std::malloc(size);
    if (!block) {
        if (std::uncaught_exceptions() > 0)
            std::abort(); // nothing can be reported from here
        m_failed = true;
        throw OutOfMemoryException();
    }
    *static_cast<std::size_t*>(block) = size;
    m_live += size;
    return static_cast<char*>(block) + kHeader;
}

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
    void* block = static_cast<char*>(p) - kHeader;
    m_live -= *static_cast<std::size_t*>(block);
    std::free(block);
}
