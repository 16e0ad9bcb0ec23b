/*
 * Hands out fixed-size slots carved from anonymous mappings of kBlockSize bytes, each aligned on
 * its own size and starting with a Block header, so Free finds a slot's block by masking the
 * slot's address. Blocks with room sit on a doubly linked open list. Allocate takes from the
 * list's head, preferring freed slots to untouched space, and unlinks a block once it is full.
 * Free relinks a full block and unmaps a block left empty unless it is the only open one. A spin
 * lock guards the list and every counter, so any thread may call in.
 */
#include "grid/core/LGridBlockPool.h"

#include <cstdint>
#include <new>
#include <thread>

#include <sys/mman.h>

struct LGridBlockPool::Block {
    Block* prev = nullptr;
    Block* next = nullptr;
    void* free = nullptr;   // freed slots, each holding the next
    char* unused = nullptr; // slots never handed out begin here
    char* end = nullptr;
    std::size_t live = 0;
    bool open = false;
};

namespace {

// The block's bookkeeping at its start, a cache line of its own.
constexpr std::size_t kHeader = 64;

} // namespace

// The slot is at least a pointer wide, because a freed slot holds the free-list link: a request of
// 20 becomes 24, and with 8-byte pointers a request of 3 becomes 8.
LGridBlockPool::LGridBlockPool(std::size_t slotSize)
    : m_slotSize(slotSize < sizeof(void*) ? sizeof(void*) : (slotSize + 7) / 8 * 8) {}

LGridBlockPool::~LGridBlockPool() {
    // Only the blocks on the open list are known here; a pool goes only when all is freed.
    while (m_open != nullptr) {
        Block* block = m_open;
        UnlinkOpen(block);
        munmap(block, kBlockSize);
    }
}

void LGridBlockPool::Lock() const {
    // Waiting threads spin on plain loads, yielding, while the flag is held, and retry the
    // exchange only once it reads free.
    while (m_locked.exchange(true, std::memory_order_acquire))
        while (m_locked.load(std::memory_order_relaxed))
            std::this_thread::yield();
}

void LGridBlockPool::Unlock() const {
    m_locked.store(false, std::memory_order_release);
}

LGridBlockPool::Block* LGridBlockPool::NewBlock() {
    static_assert(sizeof(Block) <= kHeader);
    // Twice the size mapped, then cut to a block aligned on its size, so that a slot finds its
    // block by masking its address.
    void* raw = mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // Rounds up to the next 4 MB boundary. A mapping that starts 1 MB past a boundary drops 3 MB
    // before the block and 1 MB after it; an already aligned mapping drops only its last 4 MB.
    const std::uintptr_t aligned = (start + kBlockSize - 1) & ~(std::uintptr_t{kBlockSize} - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t tail = start + 2 * kBlockSize - (aligned + kBlockSize);
    if (tail != 0)
        munmap(reinterpret_cast<void*>(aligned + kBlockSize), tail);
    auto* block = new (reinterpret_cast<void*>(aligned)) Block;
    block->unused = reinterpret_cast<char*>(aligned) + kHeader;
    // Only whole slots past the header count: with 56-byte slots, 74897 fit and 8 bytes stay
    // unused.
    block->end = block->unused + (kBlockSize - kHeader) / m_slotSize * m_slotSize;
    ++m_blocks;
    return block;
}

void LGridBlockPool::LinkOpen(Block* block) {
    block->open = true;
    block->prev = nullptr;
    block->next = m_open;
    if (m_open != nullptr)
        m_open->prev = block;
    m_open = block;
    ++m_openCount;
}

void LGridBlockPool::UnlinkOpen(Block* block) {
    if (block->prev != nullptr)
        block->prev->next = block->next;
    else
        m_open = block->next;
    if (block->next != nullptr)
        block->next->prev = block->prev;
    block->prev = block->next = nullptr;
    block->open = false;
    --m_openCount;
}

void* LGridBlockPool::Allocate() {
    Lock();
    Block* block = m_open;
    if (block == nullptr) {
        block = NewBlock();
        if (block == nullptr) {
            Unlock();
            throw std::bad_alloc();
        }
        LinkOpen(block);
    }
    void* slot;
    if (block->free != nullptr) {
        slot = block->free;
        block->free = *static_cast<void**>(slot);
    } else {
        slot = block->unused;
        block->unused += m_slotSize;
    }
    ++block->live;
    ++m_live;
    // A full block leaves the list, so the list's head always has a slot to give.
    if (block->free == nullptr && block->unused == block->end)
        UnlinkOpen(block);
    Unlock();
    return slot;
}

void LGridBlockPool::Free(void* slot) {
    if (slot == nullptr)
        return;
    auto* block =
        reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(slot) & ~(std::uintptr_t{kBlockSize} - 1));
    Lock();
    *static_cast<void**>(slot) = block->free;
    block->free = slot;
    --block->live;
    --m_live;
    if (!block->open)
        LinkOpen(block);
    // An empty block is unmapped only while another block stays open, which keeps one spare for
    // the next Allocate. The unmap runs after the lock is released, since the block is no longer
    // reachable.
    if (block->live == 0 && m_openCount > 1) {
        UnlinkOpen(block);
        --m_blocks;
        Unlock();
        munmap(block, kBlockSize);
        return;
    }
    Unlock();
}

std::size_t LGridBlockPool::BlockCount() const {
    Lock();
    const std::size_t count = m_blocks;
    Unlock();
    return count;
}

std::size_t LGridBlockPool::LiveCount() const {
    Lock();
    const std::size_t count = m_live;
    Unlock();
    return count;
}
