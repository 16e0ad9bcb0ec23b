/*
 * Finds a position's line start by binary search over line-feed offsets collected on the first
 * call, then copies the blanks and tabs there.
 */
#include "grid/core/LLineIndents.h"

#include <algorithm>

std::u16string LLineIndents::At(std::uint32_t pos) {
    if (!m_lineFeedsMade) {
        m_lineFeedsMade = true;
        for (std::size_t i = 0; i < m_text.size(); ++i)
            if (m_text[i] == u'\n')
                m_lineFeeds.push_back(static_cast<std::uint32_t>(i));
    }
    const auto after = std::lower_bound(m_lineFeeds.begin(), m_lineFeeds.end(), pos);
    // A pos on a line feed belongs to the line that feed ends, since lower_bound returns the feed
    // itself.
    const std::size_t start = after == m_lineFeeds.begin() ? 0 : *(after - 1) + 1;
    std::size_t end = start;
    while (end < m_text.size() && (m_text[end] == u' ' || m_text[end] == u'\t'))
        ++end;
    return std::u16string(m_text.substr(start, end - start));
}
