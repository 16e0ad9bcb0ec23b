/*
 * Keeps appended bytes in a list of chunks. Each chunk is one fixed block, from malloc or, at 8
 * MiB and more, from aligned_alloc with huge-page advice. AppendBytes tries the last chunk first.
 * When the piece does not fit there, AddChunk opens a new one sized by SetChunkSize and by the
 * bytes already held, so no piece is ever split. The readers (CopyToBlock, CopyRange, GetText)
 * walk the chunks in order. CopyToBlock and GetText may free each chunk's bytes as they go, which
 * leaves the chunks listed but empty, and from then on those two readers stop at the first of
 * them.
 */
#include "engine/util/LMemChunkBuffer.h"

#include "platform/HugePages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

LMemChunk::LMemChunk(std::uint32_t capacity) {
    if (capacity == 0)
        return;
    // Nothing beyond the used bytes is ever read, so no chunk is zeroed. Large chunks (the
    // later chunks of big outputs) on huge pages.
    constexpr std::size_t kHuge = 2u << 20;
    if (capacity >= 4 * kHuge) {
        // Rounded up to whole 2 MiB pages, since aligned_alloc takes a multiple of the alignment:
        // 9 MiB becomes 10 MiB. Only capacity bytes of the block are ever used.
        const std::size_t rounded = (std::size_t{capacity} + kHuge - 1) / kHuge * kHuge;
        m_data = static_cast<std::uint8_t*>(std::aligned_alloc(kHuge, rounded));
        if (m_data)
            qv::AdviseHugePages(m_data, rounded);
    } else {
        m_data = static_cast<std::uint8_t*>(std::malloc(capacity));
    }
    // A failed allocation leaves m_data null and the capacity 0, so every later Append on this
    // chunk fails; capacity 0 allocates nothing at all.
    if (m_data)
        m_capacity = capacity;
}

LMemChunk::~LMemChunk() {
    std::free(m_data);
}

// Appends nothing and fails on a chunk without bytes, on a null or empty piece, or on a piece
// longer than the room left. m_capacity - m_used cannot underflow because m_used never passes
// m_capacity.
bool LMemChunk::Append(const void* bytes, std::uint32_t length) {
    if (!m_data || !bytes || length == 0 || length > m_capacity - m_used)
        return false;
    std::memcpy(m_data + m_used, bytes, length);
    m_used += length;
    return true;
}

// The copy is sized to the used bytes alone, so it is full and the next append after it opens a
// new chunk. An empty or freed chunk gives nullptr.
std::unique_ptr<LMemChunk> LMemChunk::Clone() const {
    if (!m_data || m_used == 0)
        return nullptr;
    auto copy = std::make_unique<LMemChunk>(m_used);
    if (!copy->Append(m_data, m_used))
        return nullptr;
    return copy;
}

// The chunk stays in place as an empty one of capacity 0: Append refuses everything and Data
// returns null.
void LMemChunk::FreeData() {
    std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_used = 0;
}

LMemChunkBuffer::LMemChunkBuffer() = default;

LMemChunkBuffer::~LMemChunkBuffer() {
    Clear();
}

// Sums the chunks on every call, so it costs one step per chunk; freed chunks count 0.
std::uint64_t LMemChunkBuffer::GetSize() const {
    std::uint64_t total = 0;
    for (const auto& chunk : m_chunks)
        if (chunk)
            total += chunk->Used();
    return total;
}

bool LMemChunkBuffer::AddChunk(std::uint32_t length) {
    // New chunks grow to a tenth of what is held, which keeps the chunk count small for
    // outputs of hundreds of megabytes.
    const std::uint64_t tenth = GetSize() / 10;
    // Past this, a tenth of the held size would no longer fit a 32-bit chunk capacity.
    if (tenth >= 0xFFFFFFFFull)
        return false;
    std::uint64_t size = std::max<std::uint64_t>(m_chunkSize, tenth);
    // The piece is too big for the chunk. With no chunk size set, the chunk is the piece's size;
    // otherwise it grows in whole chunk sizes. With 8192 and an empty buffer, a 10000-byte piece
    // leaves 1808 missing, which rounds to 8192, giving a 16384-byte chunk.
    if (size < length) {
        if (m_chunkSize == 0) {
            size = length;
        } else {
            const std::uint64_t missing = length - size;
            size += (missing + m_chunkSize - 1) / m_chunkSize * m_chunkSize;
        }
    }
    // The rounding can push a length near the 32-bit maximum past it.
    if (size > std::numeric_limits<std::uint32_t>::max())
        return false;
    try {
        m_chunks.push_back(std::make_unique<LMemChunk>(static_cast<std::uint32_t>(size)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool LMemChunkBuffer::AppendBytes(const void* bytes, std::uint32_t length) {
    if (!bytes || length == 0)
        return false;
    // The piece goes whole into the last chunk when it fits; otherwise the room left there stays
    // unused.
    if (!m_chunks.empty() && m_chunks.back() && m_chunks.back()->Append(bytes, length))
        return true;
    if (!AddChunk(length))
        return false;
    return m_chunks.back()->Append(bytes, length);
}

LMemChunkBuffer& LMemChunkBuffer::AppendString(std::u16string_view text) {
    // Counted in bytes, two per UTF-16 unit. Text over 4 GiB and empty text append nothing, and no
    // failure is reported, so calls can be chained.
    const std::uint64_t bytes = static_cast<std::uint64_t>(text.size()) * sizeof(char16_t);
    if (bytes <= std::numeric_limits<std::uint32_t>::max())
        AppendBytes(text.data(), static_cast<std::uint32_t>(bytes));
    return *this;
}

LMemChunkBuffer& LMemChunkBuffer::SetString(std::u16string_view text) {
    // Empty text leaves the buffer without chunks, so HasData is false.
    Clear();
    return AppendString(text);
}

bool LMemChunkBuffer::AppendBuffer(LMemChunkBuffer& other, bool copy) {
    if (copy) {
        // Counted first, so that appending a buffer to itself copies what it held at the start.
        const std::size_t count = other.m_chunks.size();
        for (std::size_t i = 0; i < count; ++i) {
            const auto& chunk = other.m_chunks[i];
            if (!chunk)
                continue;
            if (auto clone = chunk->Clone())
                m_chunks.push_back(std::move(clone));
        }
        return true;
    }
    // Moving a buffer into itself would empty it through TakeChunks, so the buffer is left as it
    // is.
    if (&other == this)
        return true;
    // The other buffer ends with no chunks; its chunks change owner without their bytes being
    // copied.
    ChunkList moved;
    other.TakeChunks(moved);
    m_chunks.reserve(m_chunks.size() + moved.size());
    for (auto& chunk : moved)
        m_chunks.push_back(std::move(chunk));
    return true;
}

void LMemChunkBuffer::TakeChunks(ChunkList& out) {
    // Cleared after the move, since a moved-from vector is only valid, not known to be empty.
    out = std::move(m_chunks);
    m_chunks.clear();
}

std::uint8_t* LMemChunkBuffer::CopyToBlock(bool release, std::uint64_t& size) {
    // A buffer without chunks gives nullptr and leaves size as the caller had it.
    if (m_chunks.empty())
        return nullptr;
    size = 0;
    const std::uint64_t total = GetSize();
    if (total >= std::numeric_limits<std::size_t>::max())
        return nullptr;
    // One byte at least, so that an emptied buffer still hands out a block of size 0.
    auto* block = static_cast<std::uint8_t*>(std::malloc(std::max<std::uint64_t>(total, 1)));
    if (!block)
        return nullptr;
    for (auto& chunk : m_chunks) {
        // The copy stops at the first missing or freed chunk. After a releasing call, a later one
        // therefore returns a block of size 0.
        if (!chunk || !chunk->Data())
            break;
        std::memcpy(block + size, chunk->Data(), chunk->Used());
        size += chunk->Used();
        // Released chunks stay in the list, so HasData stays true.
        if (release)
            chunk->FreeData();
    }
    return block;
}

// length goes in as the number of bytes wanted and comes back as the number copied. A given
// destination must hold the wanted length; a null one is replaced by a new block that the caller
// frees.
std::uint8_t* LMemChunkBuffer::CopyRange(std::uint64_t offset, std::uint64_t& length,
                                         std::uint8_t* destination) const {
    if (m_chunks.empty()) {
        length = 0;
        return nullptr;
    }
    if (!destination) {
        if (length >= std::numeric_limits<std::size_t>::max()) {
            length = 0;
            return nullptr;
        }
        destination = static_cast<std::uint8_t*>(std::malloc(std::max<std::uint64_t>(length, 1)));
        if (!destination) {
            length = 0;
            return nullptr;
        }
    }
    std::uint64_t remaining = length;
    std::uint64_t current = offset;
    std::uint64_t copied = 0;
    std::uint64_t chunkOffset = 0;
    // Chunks before offset are passed over by their end. With chunks of 10 and 20 used bytes,
    // offset 15 and length 10: the first chunk ends at 10 and is skipped, and the second gives
    // from 5 and count 10.
    for (const auto& chunk : m_chunks) {
        if (remaining == 0)
            break;
        if (!chunk)
            continue;
        const std::uint64_t chunkEnd = chunkOffset + chunk->Used();
        // A freed chunk has 0 used bytes, so it moves no offset. An offset past the end copies
        // nothing and returns the destination with length 0.
        if (chunkEnd > current && chunk->Data()) {
            const std::uint64_t from = current - chunkOffset;
            const std::uint64_t count = std::min(remaining, chunkEnd - current);
            std::memcpy(destination + copied, chunk->Data() + from, count);
            copied += count;
            current += count;
            remaining -= count;
        }
        chunkOffset = chunkEnd;
    }
    length = copied;
    return destination;
}

bool LMemChunkBuffer::GetText(std::u16string& text, bool release) {
    if (m_chunks.empty())
        return false;
    text.clear();
    text.reserve(GetSize() / sizeof(char16_t));
    for (auto& chunk : m_chunks) {
        if (!chunk || !chunk->Data())
            break;
        // An odd last byte of a chunk is dropped, as are the bytes after a freed chunk. True comes
        // back whenever chunks exist.
        const std::size_t units = chunk->Used() / sizeof(char16_t);
        const std::size_t at = text.size();
        text.resize(at + units);
        std::memcpy(text.data() + at, chunk->Data(), units * sizeof(char16_t));
        if (release)
            chunk->FreeData();
    }
    return true;
}

void LMemChunkBuffer::Clear() {
    m_chunks.clear();
}
