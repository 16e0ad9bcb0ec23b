#include "engine/validation/LBudgetMemoryManager.h"

#include <cstdlib>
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

void* LBudgetMemoryManager::allocate(XMLSize_t size) {
    if (size > m_budget || m_live > m_budget - size) {
        m_budgetExceeded = true;
        throw OutOfMemoryException();
    }
    if (m_hasDeadline && ++m_sinceClockCheck >= 256) {
        m_sinceClockCheck = 0;
        if (PastDeadline()) {
            m_timedOut = true;
            throw OutOfMemoryException();
        }
    }
    void* block = std::malloc(size + kHeader);
    if (!block)
        throw OutOfMemoryException();
    *static_cast<std::size_t*>(block) = size;
    m_live += size;
    return static_cast<char*>(block) + kHeader;
}

void LBudgetMemoryManager::deallocate(void* p) {
    if (!p)
        return;
    void* block = static_cast<char*>(p) - kHeader;
    m_live -= *static_cast<std::size_t*>(block);
    std::free(block);
}
