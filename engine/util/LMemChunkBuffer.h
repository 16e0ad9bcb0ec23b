// A growable byte buffer of separately allocated chunks: appends never move what is held, and
// each appended piece lands whole in one chunk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One fixed block: the constructor sets its capacity once, and the used bytes only grow until
// FreeData drops the block.
class LMemChunk {
public:
    explicit LMemChunk(std::uint32_t capacity);
    ~LMemChunk();
    LMemChunk(const LMemChunk&) = delete;
    LMemChunk& operator=(const LMemChunk&) = delete;

    bool Append(const void* bytes, std::uint32_t length);
    std::unique_ptr<LMemChunk> Clone() const;
    void FreeData();

    const std::uint8_t* Data() const { return m_data; }
    std::uint32_t Capacity() const { return m_capacity; }
    std::uint32_t Used() const { return m_used; }

private:
    // From malloc or aligned_alloc; released with free by the destructor and by FreeData.
    std::uint8_t* m_data = nullptr;
    std::uint32_t m_capacity = 0;
    // Never more than m_capacity.
    std::uint32_t m_used = 0;
};

// Owns its chunks through unique_ptr, and Clear and the destructor free them all. Copying is
// deleted, so chunks only change owner through AppendBuffer or TakeChunks.
class LMemChunkBuffer {
public:
    using ChunkList = std::vector<std::unique_ptr<LMemChunk>>;

    LMemChunkBuffer();
    virtual ~LMemChunkBuffer();
    LMemChunkBuffer(const LMemChunkBuffer&) = delete;
    LMemChunkBuffer& operator=(const LMemChunkBuffer&) = delete;

    // The smallest new chunk. With 0, a new chunk is as big as the piece, unless a tenth of the
    // held size is larger.
    void SetChunkSize(std::uint32_t size) { m_chunkSize = size; }
    // True for any chunk, even empty or freed ones.
    bool HasData() const { return !m_chunks.empty(); }
    std::uint64_t GetSize() const;
    bool AppendBytes(const void* bytes, std::uint32_t length);
    LMemChunkBuffer& AppendString(std::u16string_view text);
    LMemChunkBuffer& SetString(std::u16string_view text);
    bool AppendBuffer(LMemChunkBuffer& other, bool copy);
    void TakeChunks(ChunkList& out);
    // Blocks returned by the copy operations are the caller's, freed with free().
    std::uint8_t* CopyToBlock(bool release, std::uint64_t& size);
    std::uint8_t* CopyRange(std::uint64_t offset, std::uint64_t& length, std::uint8_t* destination) const;
    bool GetText(std::u16string& text, bool release);
    void Clear();

    const ChunkList& Chunks() const { return m_chunks; }

private:
    bool AddChunk(std::uint32_t length);

    ChunkList m_chunks;
    std::uint32_t m_chunkSize = 8192;
};
