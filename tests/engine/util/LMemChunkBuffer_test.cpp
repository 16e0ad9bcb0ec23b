/*
 * Tests a buffer that keeps appended bytes in a list of chunks. They check how pieces are placed
 * and chunks sized, how ranges are copied across chunk boundaries, how one buffer's chunks are
 * cloned or moved into another, and how the bytes come back as UTF-16 text or as a block, with or
 * without releasing them. Returned blocks are released with std::free through Block.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"

namespace {

// Lists each chunk's capacity in list order, so a case can compare the chunk layout its appends
// produced.
std::vector<std::uint32_t> Capacities(const LMemChunkBuffer& buffer) {
    std::vector<std::uint32_t> out;
    for (const auto& chunk : buffer.Chunks())
        out.push_back(chunk->Capacity());
    return out;
}

// Byte i is (i * 7 + seed * 31) mod 256, so seed 1 starts 31, 38, 45; pieces with different seeds
// differ, and a copy from the wrong offset or chunk shows.
std::string Pattern(std::size_t length, int seed) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 31) & 0xFF);
    return s;
}

struct FreeBlock {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t, FreeBlock>;

} // namespace

// On an empty buffer, GetText and CopyToBlock fail and leave their out-parameters as they were,
// while CopyRange returns null and sets the length to 0.
TEST(LMemChunkBuffer, NewBufferHoldsNothing) {
    LMemChunkBuffer buffer;
    EXPECT_FALSE(buffer.HasData());
    EXPECT_EQ(buffer.GetSize(), 0u);
    std::u16string text = u"kept";
    EXPECT_FALSE(buffer.GetText(text, false));
    EXPECT_EQ(text, u"kept");
    std::uint64_t size = 77;
    EXPECT_EQ(buffer.CopyToBlock(false, size), nullptr);
    EXPECT_EQ(size, 77u);
    std::uint64_t length = 10;
    EXPECT_EQ(buffer.CopyRange(0, length, nullptr), nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(LMemChunkBuffer, PiecesLandWholeInChunksSizedByTheBuffer) {
    // A piece never splits across chunks. After 10 bytes, 8190 does not fit the 8182 left, so a
    // second chunk opens. 20000 bytes get 3 × 8192 = 24576. After a full 1000000-byte chunk, a new
    // chunk is a tenth of that (100000), or 100000 + 8192 = 108192 when 105000 must fit.
    struct Case {
        const char* name;
        std::uint32_t initialChunk; // one full first chunk of this size (0: none)
        std::vector<std::uint32_t> pieces;
        std::vector<std::uint32_t> capacities;
        std::vector<std::uint32_t> used;
    } cases[] = {
        {"second piece does not fit the free rest", 0, {10, 8190}, {8192, 8192}, {10, 8190}},
        {"a further byte fits the second chunk", 0, {10, 8190, 1}, {8192, 8192}, {10, 8191}},
        {"one large piece takes whole chunk sizes", 0, {20000}, {24576}, {20000}},
        {"exact fit stays in the chunk", 0, {8000, 192}, {8192}, {8192}},
        {"a tenth of the content", 1000000, {1}, {1000000, 100000}, {1000000, 1}},
        {"a tenth plus chunk sizes", 1000000, {105000}, {1000000, 108192}, {1000000, 105000}},
    };
    for (const auto& c : cases) {
        LMemChunkBuffer buffer;
        // A chunk size equal to the fill makes the fill exactly one full chunk. Resetting to 8192
        // then sizes later chunks from 8192 and the bytes held.
        if (c.initialChunk) {
            buffer.SetChunkSize(c.initialChunk);
            const std::string fill(c.initialChunk, 'x');
            ASSERT_TRUE(buffer.AppendBytes(fill.data(), c.initialChunk));
            buffer.SetChunkSize(8192);
        }
        std::uint64_t total = c.initialChunk;
        for (std::uint32_t piece : c.pieces) {
            const std::string bytes(piece, 'p');
            EXPECT_TRUE(buffer.AppendBytes(bytes.data(), piece)) << c.name;
            total += piece;
        }
        EXPECT_EQ(Capacities(buffer), c.capacities) << c.name;
        std::vector<std::uint32_t> used;
        for (const auto& chunk : buffer.Chunks())
            used.push_back(chunk->Used());
        EXPECT_EQ(used, c.used) << c.name;
        EXPECT_EQ(buffer.GetSize(), total) << c.name;
    }
}

// A null source or a zero length is refused with false, and an empty string adds no chunk.
TEST(LMemChunkBuffer, NullOrEmptyAppendsAddNothing) {
    LMemChunkBuffer buffer;
    const char byte = 'a';
    EXPECT_FALSE(buffer.AppendBytes(nullptr, 5));
    EXPECT_FALSE(buffer.AppendBytes(&byte, 0));
    buffer.AppendString(u"");
    EXPECT_FALSE(buffer.HasData());
}

TEST(LMemChunkBuffer, CopyRangeAcrossChunks) {
    // Five chunks of 100 bytes, each holding one piece.
    LMemChunkBuffer buffer;
    buffer.SetChunkSize(100);
    std::string all;
    for (int i = 0; i < 5; ++i) {
        const std::string piece = Pattern(100, i);
        ASSERT_TRUE(buffer.AppendBytes(piece.data(), 100));
        all += piece;
    }
    ASSERT_EQ(buffer.Chunks().size(), 5u);
    struct Case {
        std::uint64_t offset, length, copied;
    } cases[] = {
        {150, 200, 200}, // second chunk to the fourth
        {0, 500, 500},   // everything
        {99, 2, 2},      // across one boundary
        {450, 100, 50},  // runs past the end
        {500, 10, 0},    // at the end
        {600, 10, 0},    // beyond it
    };
    for (const auto& c : cases) {
        std::uint64_t length = c.length;
        Block block(buffer.CopyRange(c.offset, length, nullptr));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(length, c.copied) << c.offset;
        // The offset is clamped because substr throws past the end, as offsets 600 would; for
        // offsets at or past the end, CopyRange still returns a block, with length 0.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block.get()), length),
                  all.substr(std::min<std::uint64_t>(c.offset, all.size()), c.copied))
            << c.offset;
    }
    // With a destination given, the range is written there and that same pointer is returned
    // instead of a new block.
    std::vector<std::uint8_t> destination(50, 0);
    std::uint64_t length = 50;
    EXPECT_EQ(buffer.CopyRange(275, length, destination.data()), destination.data());
    EXPECT_EQ(std::string(destination.begin(), destination.end()), all.substr(275, 50));
}

// Strings are stored as UTF-16, two bytes per unit: "abc" and "def" make 12 bytes, and the
// target's "0" adds 2 for 14. A clone leaves the source intact, while a move hands over the chunk
// objects and empties the source.
TEST(LMemChunkBuffer, AppendBufferMovesOrCopies) {
    LMemChunkBuffer source;
    source.AppendString(u"abc").AppendString(u"def");
    LMemChunkBuffer target;
    target.AppendString(u"0");

    target.AppendBuffer(source, true);
    EXPECT_TRUE(source.HasData());
    EXPECT_EQ(source.GetSize(), 12u);
    EXPECT_EQ(target.GetSize(), 14u);
    // The clone is full: the next piece opens a chunk of its own.
    const std::size_t chunks = target.Chunks().size();
    target.AppendString(u"g");
    EXPECT_EQ(target.Chunks().size(), chunks + 1);

    const LMemChunk* moved = source.Chunks().front().get();
    target.AppendBuffer(source, false);
    EXPECT_FALSE(source.HasData());
    EXPECT_EQ(target.Chunks().back().get(), moved); // pointers moved, bytes stay put
    std::u16string text;
    ASSERT_TRUE(target.GetText(text, false));
    EXPECT_EQ(text, u"0abcdefgabcdef");
}

// SetString replaces earlier content. U+1F600 takes two UTF-16 units, so the block holds twice the
// unit count in bytes. After a releasing copy the chunk list stays (HasData) but holds 0 bytes,
// and only Clear drops the list.
TEST(LMemChunkBuffer, TextAndBlocksWithAndWithoutRelease) {
    LMemChunkBuffer buffer;
    buffer.SetString(u"dropped");
    buffer.SetString(u"Hello, ").AppendString(u"w\u00f6rld \U0001F600");
    std::u16string text;
    ASSERT_TRUE(buffer.GetText(text, false));
    EXPECT_EQ(text, u"Hello, w\u00f6rld \U0001F600");

    std::uint64_t size = 0;
    Block block(buffer.CopyToBlock(true, size));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(size, text.size() * 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(block.get()), text.size()), text);

    // Released: the list remains, the bytes are gone.
    EXPECT_TRUE(buffer.HasData());
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_TRUE(buffer.GetText(text, false));
    EXPECT_TRUE(text.empty());
    Block empty(buffer.CopyToBlock(false, size));
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(size, 0u);

    buffer.Clear();
    EXPECT_FALSE(buffer.HasData());
}

// With 3-byte chunks, GetText reads whole units per chunk: "a\0" gives u'a' and the third byte is
// dropped, so two chunks give "ac". Passing true also releases the bytes, leaving size 0.
TEST(LMemChunkBuffer, GetTextDropsAnOddByteOfEachChunk) {
    LMemChunkBuffer buffer;
    buffer.SetChunkSize(3);
    ASSERT_TRUE(buffer.AppendBytes("a\0b", 3));
    ASSERT_TRUE(buffer.AppendBytes("c\0d", 3));
    std::u16string text;
    ASSERT_TRUE(buffer.GetText(text, true));
    EXPECT_EQ(text, u"ac");
    EXPECT_EQ(buffer.GetSize(), 0u);
}
