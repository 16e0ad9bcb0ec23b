/*
 * Word-wraps UTF-16 text to a pixel width, cuts the middle out of paths, and expands tabs,
 * measuring only through a TextWidthSource. WrapText expands tabs, then splits the text at CR, LF
 * or CRLF into paragraphs. WrapParagraph wraps each one, taking piece widths as differences within
 * one partial-width vector instead of measuring substrings again. A line limit then truncates and
 * appends an ellipsis. Cuts between characters carry a high surrogate together with its partner.
 */
#include "grid/core/TextWrap.h"

#include <utility>

namespace qv {

namespace {

constexpr char16_t kEllipsis = u'\u2026';

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Widths of pieces of one paragraph, from its partial widths.
class Piece {
public:
    explicit Piece(std::vector<int> partial) : m_partial(std::move(partial)) {}
    // The width of [from, to).
    int Width(std::size_t from, std::size_t to) const {
        // With partial widths 5, 10, 18, Width(1, 3) is 18 - 5 = 13.
        return (to ? m_partial[to - 1] : 0) - (from ? m_partial[from - 1] : 0);
    }

private:
    std::vector<int> m_partial;
};

// The length of the longest piece from `from` (at least one character) that fits into maxWidth.
std::size_t FittingLength(std::u16string_view p, std::size_t from, int maxWidth, const Piece& piece) {
    // The first character is taken even when wider than maxWidth, so each line advances and
    // wrapping ends.
    std::size_t length = IsHighSurrogate(p[from]) && from + 1 < p.size() ? 2 : 1;
    while (from + length < p.size()) {
        std::size_t next = length + 1;
        // A surrogate pair is added as one step.
        if (IsHighSurrogate(p[from + length]) && from + next < p.size())
            ++next;
        if (piece.Width(from, from + next) > maxWidth)
            break;
        length = next;
    }
    return length;
}

void WrapParagraph(std::u16string_view p, int maxWidth, const TextWidthSource& widths,
                   std::vector<std::u16string>& lines) {
    // An empty paragraph still gives one empty line, so blank lines between breaks stay.
    if (p.empty()) {
        lines.emplace_back();
        return;
    }
    const Piece piece(widths.PartialWidths(p));
    const std::size_t n = p.size();
    std::size_t pos = 0;
    while (pos < n) {
        std::size_t i = pos;
        std::size_t end = pos; // end of the last word that fits
        bool broke = false;
        while (i < n) {
            const bool blank = p[i] == u' ';
            std::size_t j = i;
            // The paragraph is walked in alternating runs of words and blanks.
            while (j < n && (p[j] == u' ') == blank)
                ++j;
            // Only words are tested, measured from the line start with the blanks before them.
            // Blank runs at a line end may overflow, because they are dropped.
            if (!blank && piece.Width(pos, j) > maxWidth) {
                broke = true;
                break;
            }
            i = j;
            if (!blank)
                end = j;
        }
        if (broke && end == pos) {
            // Not even the first word fits: cut it between characters.
            end = pos + FittingLength(p, pos, maxWidth, piece);
        } else if (!broke && end == pos) {
            // A line of blanks only (blanks after a word were skipped below).
            lines.emplace_back();
            return;
        }
        lines.emplace_back(p.substr(pos, end - pos));
        pos = end;
        // The next line starts after the blanks that ended this one.
        while (pos < n && p[pos] == u' ')
            ++pos;
    }
}

// The text with its middle cut out and "…" in its place, as wide as possible within maxWidth:
// of the units kept, the start gets the extra one. Never splits a surrogate pair.
std::u16string CutMiddle(std::u16string_view text, std::u16string_view tail, int maxWidth,
                         const TextWidthSource& widths) {
    auto join = [&](std::size_t kept) {
        // The start gets the odd unit: keeping 5 gives head 3 and end 2.
        std::size_t head = (kept + 1) / 2;
        std::size_t end = kept / 2;
        if (head > 0 && head < text.size() && IsHighSurrogate(text[head - 1]))
            ++head;
        if (end > 0 && end < text.size() && IsHighSurrogate(text[text.size() - end - 1]))
            ++end;
        // When the cut would keep everything, the text is returned whole, without an ellipsis.
        if (head + end >= text.size())
            return std::u16string(text) + std::u16string(tail);
        std::u16string out(text.substr(0, head));
        out.push_back(kEllipsis);
        out.append(text.substr(text.size() - end));
        out.append(tail);
        return out;
    };
    // The width grows with the units kept: the most that fit, by halving.
    std::size_t low = 0, high = text.size() == 0 ? 0 : text.size() - 1;
    while (low < high) {
        // mid rounds up, so setting low to mid always moves the search forward.
        const std::size_t mid = (low + high + 1) / 2;
        if (widths.TextWidth(join(mid)) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }
    return join(low);
}

} // namespace

std::vector<int> TextWidthSource::PartialWidths(std::u16string_view text) const {
    std::vector<int> widths(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size();
        // A pair is measured as a whole, and both of its entries get that width.
        widths[i] = TextWidth(text.substr(0, i + (pair ? 2 : 1)));
        if (pair) {
            widths[i + 1] = widths[i];
            ++i;
        }
    }
    return widths;
}

std::u16string ExpandTabs(std::u16string_view text, int tabSize) {
    if (tabSize < 1)
        tabSize = 1;
    std::u16string out;
    out.reserve(text.size());
    std::size_t column = 0;
    for (const char16_t c : text) {
        if (c == u'\t') {
            // With a tab size of 4 at column 2, two blanks are added.
            const std::size_t blanks = tabSize - column % tabSize;
            out.append(blanks, u' ');
            column += blanks;
            continue;
        }
        out.push_back(c);
        // CR and LF restart the column count.
        column = (c == u'\n' || c == u'\r') ? 0 : column + 1;
    }
    return out;
}

WrappedText WrapText(std::u16string_view text, int maxWidth, const TextWidthSource& widths,
                     std::size_t maxLines) {
    WrappedText result;
    if (text.empty())
        return result;
    const std::u16string expanded = ExpandTabs(text);
    const std::u16string_view all(expanded);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t stop = all.find_first_of(u"\r\n", start);
        if (stop == std::u16string_view::npos)
            stop = all.size();
        WrapParagraph(all.substr(start, stop - start), maxWidth, widths, result.lines);
        if (stop == all.size())
            break;
        // CRLF counts as one break; a lone CR or LF counts as one too.
        start = stop + (all[stop] == u'\r' && stop + 1 < all.size() && all[stop + 1] == u'\n' ? 2 : 1);
        if (start == all.size())
            break; // a final line break opens no further line
    }
    if (maxLines > 0 && result.lines.size() > maxLines) {
        result.lines.resize(maxLines);
        result.truncated = true;
        std::u16string& last = result.lines.back();
        // Units are removed until the line plus the ellipsis fits. A low surrogate goes together
        // with its high surrogate.
        while (!last.empty() && widths.TextWidth(last + kEllipsis) > maxWidth) {
            last.pop_back();
            if (!last.empty() && IsHighSurrogate(last.back()))
                last.pop_back();
        }
        // Trailing blanks are dropped so the ellipsis follows the last word.
        while (!last.empty() && last.back() == u' ')
            last.pop_back();
        last.push_back(kEllipsis);
    }
    return result;
}

int WrappedTextHeight(std::u16string_view text, int maxWidth, int lineHeight, const TextWidthSource& widths) {
    // No line limit is given, so every wrapped line counts towards the height.
    return static_cast<int>(WrapText(text, maxWidth, widths).lines.size()) * lineHeight;
}

std::u16string ShortenPath(std::u16string_view path, int maxWidth, const TextWidthSource& widths) {
    if (widths.TextWidth(path) <= maxWidth)
        return std::u16string(path);
    const std::u16string ellipsis(1, kEllipsis);
    // When even the ellipsis is too wide, it is returned anyway.
    if (widths.TextWidth(ellipsis) > maxWidth)
        return ellipsis;
    std::size_t separator = path.find_last_of(u"/\\");
    // A trailing separator names no file: the folder's own name is the part to keep.
    if (separator != std::u16string_view::npos && separator + 1 == path.size() && separator > 0)
        separator = path.find_last_of(u"/\\", separator - 1);
    if (separator != std::u16string_view::npos && separator > 0) {
        const std::u16string_view folder = path.substr(0, separator);
        // name keeps its leading separator, so only the folder part is cut and the separator stays
        // beside the name.
        const std::u16string_view name = path.substr(separator);
        if (widths.TextWidth(ellipsis + std::u16string(name)) <= maxWidth)
            return CutMiddle(folder, name, maxWidth, widths);
        // The bare form drops the separator to save its width.
        const std::u16string bare = ellipsis + std::u16string(name.substr(1));
        if (widths.TextWidth(bare) <= maxWidth)
            return bare;
        // Even the name alone is too wide, so its own middle is cut.
        return CutMiddle(name.substr(1), {}, maxWidth, widths);
    }
    return CutMiddle(path, {}, maxWidth, widths);
}

} // namespace qv
