// The JSON text of the XML to JSON conversion as a list of pieces: an element's text is its
// children's texts between its own, and joining a child's text to its parent's moves its pieces
// instead of copying them, so a deep document costs its output once rather than once per level.
// Short texts are copied into the last piece, so that a wide element is not a piece per member.
// The pieces count against the conversion's memory budget.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>

#include "engine/validation/LBudgetAllocator.h"

class LMemChunkBuffer;

class LXML2JSONPieces {
public:
    using Text = std::basic_string<char16_t, std::char_traits<char16_t>, LBudgetAllocator<char16_t>>;

    // Texts up to this many characters are copied when joined; longer ones are moved.
    static constexpr std::size_t kCopyLimit = 1024;

    explicit LXML2JSONPieces(LBudgetMemoryManager* memory)
        : m_pieces(LBudgetAllocator<Text>(memory)), m_memory(memory) {}
    LXML2JSONPieces(LXML2JSONPieces&&) noexcept = default;
    LXML2JSONPieces& operator=(LXML2JSONPieces&&) noexcept = default;
    LXML2JSONPieces(const LXML2JSONPieces&) = delete;
    LXML2JSONPieces& operator=(const LXML2JSONPieces&) = delete;

    void Append(std::u16string_view text);
    void Append(char16_t c) { Append(std::u16string_view(&c, 1)); }
    // Takes the other's text, leaving it empty; both count against the same memory.
    void Append(LXML2JSONPieces&& other);

    bool Empty() const { return m_size == 0; }
    std::size_t Size() const { return m_size; }
    void Clear();

    // Appends the text to the output piece by piece, each piece freed once copied. The memory
    // held and what the output took beside it stay within the budget: past it the library's
    // out-of-memory exception, with the output holding part of the text.
    void MoveTo(LMemChunkBuffer& output);

private:
    std::list<Text, LBudgetAllocator<Text>> m_pieces;
    std::size_t m_size = 0;
    LBudgetMemoryManager* m_memory;
};
