/*
 * Implements the gutter's labels, the scroll-bar scaling and the selector core's input handling.
 * Clicks and shifted arrows change the selection and then report a click to the owner; unshifted
 * arrows, page keys and scroll-bar codes become OnScroll calls; digits pile up in m_digits until
 * OnTimer sees a pause and calls OnJumpToLine. Every report goes through m_events, so nothing is
 * reported while it is null. Line heights come from the owner and fall back to kDefaultLineHeight
 * when it gives zero or less.
 */
#include "explorer/core/LLineSelectorCore.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "engine/lines/LLineDetector.h"
#include "platform/Utf.h"

namespace {
// Products of two 64-bit numbers before a division.
__extension__ typedef unsigned __int128 Wide;
} // namespace

std::u16string GroupedLineNumber(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes before each digit that has a multiple of three digits left, counting itself:
        // for "1234567" (7 digits) dots come before index 1 (6 left) and index 4 (3 left), giving
        // "1.234.567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += '.';
        grouped += digits[i];
    }
    return qv::U16(grouped);
}

std::u16string LineCountLabel(std::uint64_t count) {
    return u"Lines: " + GroupedLineNumber(count);
}

std::u16string LineEndingLabel(std::uint32_t ending) {
    switch (ending) {
    case kLineEndingLF:
        return u"Line ending: LF";
    case kLineEndingCR:
        return u"Line ending: CR";
    case kLineEndingCRLF:
        return u"Line ending: CRLF";
    default:
        return u"Line ending: None";
    }
}

int LGutterScrollScale::Range(std::uint64_t count) {
    // At least one position even for an empty file, at most 2^30, which fits an int.
    return static_cast<int>(std::min(std::max<std::uint64_t>(count, 1), kMaxScrollRange));
}

int LGutterScrollScale::PositionOfLine(std::uint64_t line, std::uint64_t count) {
    if (line == 0 || count == 0)
        return 0;
    line = std::min(line, count);
    if (count <= kMaxScrollRange)
        return static_cast<int>(line - 1);
    // Position p of range r stands for line 1 + p (count - 1) / (r - 1).
    const auto scaled = static_cast<Wide>(line - 1) * (kMaxScrollRange - 1) / (count - 1);
    return static_cast<int>(scaled);
}

std::uint64_t LGutterScrollScale::LineAtPosition(int position, std::uint64_t count) {
    if (count == 0)
        return 1;
    const auto p = static_cast<std::uint64_t>(std::max(position, 0));
    // An unscaled position p is line p + 1, held to the last line when the bar reports past it.
    if (count <= kMaxScrollRange)
        return std::min(p + 1, count);
    const std::uint64_t clamped = std::min(p, kMaxScrollRange - 1);
    // Rounded up, so that a position gives back the line it was made of.
    const auto line =
        (static_cast<Wide>(clamped) * (count - 1) + (kMaxScrollRange - 2)) / (kMaxScrollRange - 1);
    return static_cast<std::uint64_t>(line) + 1;
}

LLineSelectorCore::LLineSelectorCore()
    : m_clock([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {}

std::int64_t LLineSelectorCore::Now() const {
    return m_clock();
}

int LLineSelectorCore::GetLineHeight() const {
    const int height = m_events ? m_events->GetLineHeight(m_topLine) : kDefaultLineHeight;
    return height > 0 ? height : kDefaultLineHeight;
}

std::vector<LLineSelectorCore::Row> LLineSelectorCore::RowsToDraw(int clientHeight) const {
    std::vector<Row> rows;
    int top = kRowOffset;
    // Rows stop after the file's last line or once a row would start at or below clientHeight, so
    // the last row may be cut off. A top line past the line count gives no rows.
    for (std::uint64_t line = m_topLine; line <= m_lineCount && top < clientHeight; ++line) {
        int height = m_events ? m_events->GetLineHeight(line) : kDefaultLineHeight;
        if (height <= 0)
            height = kDefaultLineHeight;
        rows.push_back({line, GroupedLineNumber(line), IsSelected(line), top, top + height});
        top += height;
    }
    return rows;
}

bool LLineSelectorCore::OnClick(int y, bool shift) {
    const int height = GetLineHeight();
    // A click above kRowOffset counts as the first row; the row index is the whole number of line
    // heights below the offset.
    const int inside = std::max(y - kRowOffset, 0);
    const std::uint64_t line = m_topLine + static_cast<std::uint64_t>(inside / height);
    if (line > m_lineCount)
        return false;
    if (!shift) {
        m_selectionFirst = m_selectionLast = line;
    } else if (line < m_selectionFirst) {
        m_selectionFirst = line;
    } else {
        m_selectionLast = line;
    }
    if (m_events)
        m_events->OnLineClicked(inside % height, height);
    return true;
}

bool LLineSelectorCore::OnKey(Key key, bool shift, int digit) {
    switch (key) {
    case Key::Digit:
        if (digit >= 0 && digit <= 9) {
            m_digits += static_cast<char16_t>(u'0' + digit);
            m_digitsPending = true;
            // Each digit restarts the pause, so the jump waits for the last one.
            m_lastDigitTime = Now();
        }
        return false;
    case Key::Up:
        if (!shift) {
            if (m_events)
                m_events->OnScroll(kScrollLine, false, 0);
            return false;
        }
        // Shift+Up needs a selection of at least two lines, so last never moves above first.
        if (m_selectionFirst == 0 || m_selectionLast <= m_selectionFirst)
            return false;
        --m_selectionLast;
        break;
    case Key::Down:
        if (!shift) {
            if (m_events)
                m_events->OnScroll(kScrollLine, true, 0);
            return false;
        }
        // Shift+Down stops at the file's last line.
        if (m_selectionFirst == 0 || m_selectionLast >= m_lineCount)
            return false;
        ++m_selectionLast;
        break;
    case Key::PageUp:
    case Key::PageDown:
        if (m_events)
            m_events->OnScroll(kScrollPage, key == Key::PageDown, 0);
        return false;
    }
    if (m_events) {
        const int height = GetLineHeight();
        // A changed selection is reported like a click at the top of a row of the top line's
        // height.
        m_events->OnLineClicked(0, height);
    }
    return true;
}

void LLineSelectorCore::OnTimer() {
    // The pause must be strictly longer than kDigitPauseMs.
    if (!m_digitsPending || Now() - m_lastDigitTime <= kDigitPauseMs)
        return;
    m_digitsPending = false;
    // More digits than a line number holds jump to the last line.
    std::uint64_t line = 0;
    for (char16_t c : m_digits) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - u'0');
        // Checking against (max - digit) / 10 tells whether line * 10 + digit would exceed 2^64 -
        // 1 before computing it; once saturated, the value stays at max for any further digits.
        line = line > (std::numeric_limits<std::uint64_t>::max() - digit) / 10
                   ? std::numeric_limits<std::uint64_t>::max()
                   : line * 10 + digit;
    }
    m_digits.clear();
    if (m_events)
        m_events->OnJumpToLine(line);
}

void LLineSelectorCore::ReportScroll(ScrollCode code, int position) {
    if (!m_events || code == ScrollCode::End)
        return;
    // The line is used only by the thumb, Top and Bottom codes; the others ignore it.
    const std::uint64_t line = LGutterScrollScale::LineAtPosition(position, m_lineCount);
    switch (code) {
    case ScrollCode::LineUp:
        m_events->OnScroll(kScrollLine, false, 0);
        break;
    case ScrollCode::LineDown:
        m_events->OnScroll(kScrollLine, true, 0);
        break;
    case ScrollCode::PageUp:
        m_events->OnScroll(kScrollPage, false, 0);
        break;
    case ScrollCode::PageDown:
        m_events->OnScroll(kScrollPage, true, 0);
        break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        m_events->OnScroll(kScrollToLine, true, line);
        break;
    case ScrollCode::Top:
    case ScrollCode::Bottom:
        m_events->OnScroll(kScrollTopOrBottom, true, line);
        break;
    case ScrollCode::End:
        break;
    }
}
