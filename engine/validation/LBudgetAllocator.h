// A standard allocator over an LBudgetMemoryManager: what a parser's handler builds counts
// against the same budget as the parser's own memory, and fails the same way (the library's
// OutOfMemoryException). Without a manager it is the plain heap. The manager outlives every
// container that uses it.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/validation/LBudgetMemoryManager.h"

template <typename T> class LBudgetAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    LBudgetAllocator() noexcept = default;
    explicit LBudgetAllocator(LBudgetMemoryManager* memory) noexcept : m_memory(memory) {}
    template <typename U>
    LBudgetAllocator(const LBudgetAllocator<U>& other) noexcept : m_memory(other.Memory()) {} // NOLINT

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        if (!m_memory)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(m_memory->allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (!m_memory)
            std::allocator<T>().deallocate(p, n);
        else
            m_memory->deallocate(p);
    }

    LBudgetMemoryManager* Memory() const noexcept { return m_memory; }
    friend bool operator==(const LBudgetAllocator& a, const LBudgetAllocator& b) noexcept {
        return a.m_memory == b.m_memory;
    }

private:
    LBudgetMemoryManager* m_memory = nullptr;
};
