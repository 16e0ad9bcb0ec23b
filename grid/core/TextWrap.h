// Word wrapping (the report lists' previews, the grid's values) and cutting of path cells, apart
// from any toolkit: the lines come from the widths a text-width source gives, so that measuring a
// text and painting it break it at the same places.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Width in pixels of a piece of text in the font the text is drawn in.
class TextWidthSource {
public:
    virtual ~TextWidthSource() = default;
    virtual int TextWidth(std::u16string_view text) const = 0;
    // widths[i]: the width of the text's first i + 1 code units (both units of a surrogate pair
    // get the pair's). By default from TextWidth of each prefix; a source that measures all
    // prefixes at once makes wrapping long texts cheap.
    virtual std::vector<int> PartialWidths(std::u16string_view text) const;
};

// Tabs become blanks up to the next multiple of tabSize columns (counted from each line start).
std::u16string ExpandTabs(std::u16string_view text, int tabSize = 8);

struct WrappedText {
    std::vector<std::u16string> lines;
    bool truncated = false; // lines were left out; the last one ends in an ellipsis
};

// Breaks the text into lines no wider than maxWidth: at line breaks (LF, CR LF, CR), then
// between words; the blanks at a break are dropped; a word wider than a line is cut between
// characters (never inside a surrogate pair), and every line holds at least one character.
// Tabs are expanded first. With maxLines > 0 at most that many lines are kept, and when some
// were left out the last one kept ends in "…" within maxWidth.
WrappedText WrapText(std::u16string_view text, int maxWidth, const TextWidthSource& widths,
                     std::size_t maxLines = 0);

// Height of the wrapped text: its line count times the line height (0 for an empty text).
int WrappedTextHeight(std::u16string_view text, int maxWidth, int lineHeight, const TextWidthSource& widths);

// A path cut to maxWidth so that its file name stays readable: the folder part loses characters
// from its middle ("/home/u…/work/a.xml"); a name too wide on its own loses the folder and the
// middle of the name, so that its start and extension stay. A path that fits comes back as it
// is; where not even "…" fits, "…" is returned.
std::u16string ShortenPath(std::u16string_view path, int maxWidth, const TextWidthSource& widths);

} // namespace qv
