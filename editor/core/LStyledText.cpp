/*
 * Serves the in-memory styled text in clamped byte ranges and supplies the default monotonic
 * millisecond clock.
 */
#include "editor/core/LStyledText.h"

#include <algorithm>
#include <chrono>

// Cut to 32 bits, the count wraps after about 49.7 days of steady-clock time.
std::uint32_t SteadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void LStyledTextBuffer::ReadStyled(std::int32_t start, std::int32_t end, std::string& chars,
                                   std::vector<unsigned char>& styles) {
    const std::int32_t length = GetLength();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    chars.assign(m_chars, static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    styles.assign(m_styles.begin() + start, m_styles.begin() + end);
}
