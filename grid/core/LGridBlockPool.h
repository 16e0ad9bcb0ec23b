// Fixed-size slots for the objects a grid makes by the million (boxes and their XML accessors),
// carved from 4 MB blocks: no allocator header per object and the objects of a document side by
// side in the order they were made, which is the order they are read in. (Huge pages were tried
// for the blocks: on a busy machine their faults stall on compaction, so the blocks use plain
// pages.) Freed slots are reused; a block whose slots are all free goes back to the system, one
// spare kept. Any thread may allocate and free (trees are deleted on workers).
#pragma once

#include <atomic>
#include <cstddef>

// Whether the grid's classes take their objects from pools: not under AddressSanitizer, which
// checks heap objects only.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kGridBlockPools = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kGridBlockPools = false;
#else
inline constexpr bool kGridBlockPools = true;
#endif
#else
inline constexpr bool kGridBlockPools = true;
#endif

class LGridBlockPool {
public:
    // slotSize is rounded up to a multiple of 8 (the alignment given).
    explicit LGridBlockPool(std::size_t slotSize);
    // Unmaps the blocks with free slots; the classes' own pools are never destroyed.
    ~LGridBlockPool();
    LGridBlockPool(const LGridBlockPool&) = delete;
    LGridBlockPool& operator=(const LGridBlockPool&) = delete;

    // A slot of the pool's size; throws std::bad_alloc when no block can be had.
    void* Allocate();
    // Returns a slot from Allocate (null is ignored).
    void Free(void* slot);

    std::size_t SlotSize() const { return m_slotSize; }
    // Blocks held from the system and slots in use.
    std::size_t BlockCount() const;
    std::size_t LiveCount() const;

    static constexpr std::size_t kBlockSize = 4u << 20;

private:
    struct Block;
    Block* NewBlock();
    void Lock() const;
    void Unlock() const;
    void LinkOpen(Block* block);
    void UnlinkOpen(Block* block);

    std::size_t m_slotSize;
    mutable std::atomic<bool> m_locked{false};
    Block* m_open = nullptr; // blocks with a free slot; allocation takes from the first
    std::size_t m_openCount = 0;
    std::size_t m_blocks = 0;
    std::size_t m_live = 0;
};

// The pool of one class's objects: made on first use, never destroyed.
template <typename T> LGridBlockPool& GridPoolOf() {
    static auto* pool = new LGridBlockPool(sizeof(T));
    return *pool;
}

// A class's operator new and delete: objects of its own size come from its pool, those of a
// subclass of another size from the heap.
template <typename T> void* AllocateFromGridPool(std::size_t size) {
    return kGridBlockPools && size == sizeof(T) ? GridPoolOf<T>().Allocate() : ::operator new(size);
}

template <typename T> void FreeToGridPool(void* object, std::size_t size) {
    if (kGridBlockPools && size == sizeof(T))
        GridPoolOf<T>().Free(object);
    else
        ::operator delete(object);
}
