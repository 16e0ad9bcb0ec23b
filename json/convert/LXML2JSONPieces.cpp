#include "json/convert/LXML2JSONPieces.h"

#include "engine/util/LMemChunkBuffer.h"

namespace {
// A piece takes appended text until it holds this many characters.
constexpr std::size_t kPieceSize = 4096;
} // namespace

void LXML2JSONPieces::Append(std::u16string_view text) {
    if (text.empty())
        return;
    if (!m_pieces.empty() && m_pieces.back().size() < kPieceSize && text.size() <= kPieceSize)
        m_pieces.back().append(text);
    else
        m_pieces.emplace_back(text, LBudgetAllocator<char16_t>(m_memory));
    m_size += text.size();
}

void LXML2JSONPieces::Append(LXML2JSONPieces&& other) {
    if (&other == this || other.Empty())
        return;
    if (other.m_size <= kCopyLimit) {
        for (const Text& piece : other.m_pieces)
            Append(std::u16string_view(piece));
        other.Clear();
        return;
    }
    // The last piece stops growing here: what it holds beyond its text goes back.
    if (!m_pieces.empty() && m_pieces.back().capacity() - m_pieces.back().size() > kCopyLimit)
        m_pieces.back().shrink_to_fit();
    m_size += other.m_size;
    m_pieces.splice(m_pieces.end(), other.m_pieces);
    other.m_size = 0;
}

void LXML2JSONPieces::Clear() {
    m_pieces.clear();
    m_size = 0;
}

void LXML2JSONPieces::MoveTo(LMemChunkBuffer& output) {
    std::size_t copied = 0;
    while (!m_pieces.empty()) {
        const Text& piece = m_pieces.front();
        // The output is outside the manager: what it took so far and this piece are counted
        // beside what the manager holds.
        copied += piece.size() * sizeof(char16_t);
        if (m_memory)
            m_memory->CheckRoom(copied);
        output.AppendString(piece);
        m_size -= piece.size();
        m_pieces.pop_front();
    }
}
