// The line-number gutter beside the large-file view's text, without its window: which absolute
// lines it shows and how they are labelled, the selected lines, the keys and clicks it turns
// into scroll requests for its owner, and line numbers typed on it, which jump once the typing
// pauses. Line numbers are 1-based and 64-bit; the scroll bar, whose positions are ints, gets
// positions scaled down for files of more lines than it can count.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Scroll requests of the gutter (and of the text beside it).
constexpr int kScrollLine = 0;        // one line
constexpr int kScrollPage = 1;        // one screen
constexpr int kScrollToLine = 2;      // to an absolute line (the thumb)
constexpr int kScrollTopOrBottom = 3; // to an absolute line (a jump)

// What the gutter asks of its owner, the large-file view.
class LLineSelectorEvents {
public:
    // Show this absolute line: the user typed its number.
    virtual void OnJumpToLine(std::uint64_t line) = 0;
    // kind: kScroll*; forward false means towards the start; line: the absolute target of kinds
    // 2 and 3, 0 for the others.
    virtual void OnScroll(int kind, bool forward, std::uint64_t line) = 0;
    // Pixels of one text line.
    virtual int GetLineHeight(std::uint64_t line) = 0;
    // The user clicked a line, offset pixels below its top.
    virtual void OnLineClicked(int offset, int lineHeight) = 0;

protected:
    ~LLineSelectorEvents() = default;
};

// 1234567 as "1.234.567": groups of three digits from the right, separated by dots.
std::u16string GroupedLineNumber(std::uint64_t number);
// "Lines: 1.234.567".
std::u16string LineCountLabel(std::uint64_t count);
// "Line ending: LF", "CR", "CRLF" or "None" for the line-based file model's endings.
std::u16string LineEndingLabel(std::uint32_t ending);

// Scroll-bar positions of lines: line - 1 while the count fits kMaxScrollRange, else scaled so
// that the first line is position 0 and the last one the range's end.
struct LGutterScrollScale {
    static constexpr std::uint64_t kMaxScrollRange = std::uint64_t{1} << 30;
    // The scroll bar's range (count of positions) for a file of count lines.
    static int Range(std::uint64_t count);
    static int PositionOfLine(std::uint64_t line, std::uint64_t count);
    // The 1-based line at a position (1 .. count).
    static std::uint64_t LineAtPosition(int position, std::uint64_t count);
};

class LLineSelectorCore {
public:
    // Milliseconds on a steady clock.
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kDigitPauseMs = 750;
    static constexpr int kDefaultLineHeight = 13;
    // The first row's distance from the client area's top.
    static constexpr int kRowOffset = 2;

    enum class Key { Digit, Up, Down, PageUp, PageDown };
    // Scroll-bar codes, as the window's scroll events give them.
    enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, End };

    struct Row {
        std::uint64_t line = 0;
        std::u16string label;
        bool selected = false;
        int top = 0;    // pixels from the client area's top
        int bottom = 0; // exclusive
    };

    LLineSelectorCore();

    // The owner's callbacks (not owned); without them the gutter reports nothing.
    void SetEvents(LLineSelectorEvents* events) { m_events = events; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    std::uint64_t GetTopLine() const { return m_topLine; }
    void SetTopLine(std::uint64_t line) { m_topLine = line == 0 ? 1 : line; }
    std::uint64_t GetLineCount() const { return m_lineCount; }
    void SetLineCount(std::uint64_t count) { m_lineCount = count; }

    // The selection: lines first..last; first 0 means none (last may still mark lines, see
    // OnClick with Shift).
    std::uint64_t GetSelectionFirst() const { return m_selectionFirst; }
    std::uint64_t GetSelectionLast() const { return m_selectionLast; }
    bool IsSelected(std::uint64_t line) const { return m_selectionFirst <= line && line <= m_selectionLast; }

    // The height of the top line's row (the owner's, else kDefaultLineHeight).
    int GetLineHeight() const;
    // The rows that show in a client area of this height, from the top line down to the last
    // line of the file.
    std::vector<Row> RowsToDraw(int clientHeight) const;

    // A left click at y: without shift the clicked line becomes the selection; with shift it
    // extends it (it becomes the first line when it lies before it, else the last). A click below
    // the file's last line does nothing. True when the selection changed.
    bool OnClick(int y, bool shift);
    // A key down. Digits (0..9) collect a line number; Up and Down scroll one line (with shift:
    // move the selection's last line), the page keys one screen. True when the selection changed.
    bool OnKey(Key key, bool shift, int digit = 0);
    // The gutter's timer: a number whose typing paused for more than kDigitPauseMs is jumped to.
    void OnTimer();
    bool HasPendingDigits() const { return m_digitsPending; }
    // The scroll bar moved (position: where it is now); tells the owner where to scroll.
    void ReportScroll(ScrollCode code, int position);

private:
    std::int64_t Now() const;

    LLineSelectorEvents* m_events = nullptr;
    Clock m_clock;
    std::uint64_t m_topLine = 1;
    std::uint64_t m_lineCount = 1;
    std::uint64_t m_selectionFirst = 0;
    std::uint64_t m_selectionLast = 0;
    std::u16string m_digits;
    bool m_digitsPending = false;
    std::int64_t m_lastDigitTime = 0;
};
