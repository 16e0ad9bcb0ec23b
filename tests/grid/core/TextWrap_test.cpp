/*
 * Checks text layout helpers against a width source where every width is known exactly: word
 * wrapping with an optional line limit and ellipsis, tab expansion, shortening paths to a width,
 * and the height of wrapped text. Each test feeds cases through one helper with the same TenPixels
 * measurer, so the expected widths can be counted by hand.
 */
#include <gtest/gtest.h>

#include "grid/core/TextWrap.h"
#include "platform/Utf.h"

namespace {

// Every code unit is 10 pixels wide, 'W' 20: widths add up, as in a simple font.
class TenPixels : public qv::TextWidthSource {
public:
    // Widths are summed per UTF-16 code unit, so a character outside the BMP (a surrogate pair)
    // counts as 20.
    int TextWidth(std::u16string_view text) const override {
        int w = 0;
        for (const char16_t c : text)
            w += c == u'W' ? 20 : 10;
        return w;
    }
};

// One wrap case: a maxLines of 0 never truncates in these cases, while 1 or 2 caps the line count
// and sets truncated.
struct WrapCase {
    std::u16string text;
    int width;
    std::size_t maxLines;
    std::vector<std::u16string> lines;
    bool truncated;
};

TEST(TextWrap, BreaksAtLineBreaksThenBetweenWordsThenInsideLongWords) {
    const std::u16string smiley = u"\U0001F600";
    // Worked examples: "one two" is 7 units, which is 70 and fits in 70 but not in 69; "abc" is 30
    // and fits in 35 where "abcd" (40) does not; a tab at column 1 becomes seven blanks; each
    // smiley is 20 wide, more than 15, yet its surrogate pair stays whole; "three…" and "aaaaaa…"
    // are 60 and 70 wide, within 70.
    const WrapCase cases[] = {
        {u"", 100, 0, {}, false},
        {u"short", 100, 0, {u"short"}, false},
        {u"one two three", 70, 0, {u"one two", u"three"}, false},
        {u"one two three", 69, 0, {u"one", u"two", u"three"}, false},
        {u"WW WW", 80, 0, {u"WW", u"WW"}, false}, // "WW WW" is 90 wide
        {u"a\nb", 100, 0, {u"a", u"b"}, false},
        {u"a\r\nb", 100, 0, {u"a", u"b"}, false},
        {u"a\rb", 100, 0, {u"a", u"b"}, false},
        {u"a\n\nb", 100, 0, {u"a", u"", u"b"}, false},
        {u"a\n", 100, 0, {u"a"}, false},
        {u"abcdefghij", 35, 0, {u"abc", u"def", u"ghi", u"j"}, false},
        {u"x  y", 100, 0, {u"x  y"}, false},             // blanks inside a line stay
        {u"aaa    bbb", 50, 0, {u"aaa", u"bbb"}, false}, // blanks at a break go
        {u"  indented", 200, 0, {u"  indented"}, false},
        {u"   ", 100, 0, {u""}, false},
        {u"a\tb", 1000, 0, {u"a       b"}, false},
        {u"ab", 0, 0, {u"a", u"b"}, false}, // no width: still a character per line
        {smiley + smiley, 15, 0, {smiley, smiley}, false},
        {u"one two three four", 70, 2, {u"one two", u"three\u2026"}, true},
        {u"aaaaaaa bbbbbbb", 70, 1, {u"aaaaaa\u2026"}, true},
        {u"one two", 70, 1, {u"one two"}, false},
    };
    const TenPixels widths;
    for (const WrapCase& c : cases) {
        const qv::WrappedText wrapped = qv::WrapText(c.text, c.width, widths, c.maxLines);
        EXPECT_EQ(wrapped.lines, c.lines) << qv::U8(c.text) << " in " << c.width;
        EXPECT_EQ(wrapped.truncated, c.truncated) << qv::U8(c.text);
        for (const std::u16string& line : wrapped.lines) {
            if (line.size() > 2) {
                // Lines of one or two code units are not checked, since a single character or pair
                // may be wider than the width; otherwise a line must fit, with 20 as the floor for
                // the zero-width case.
                EXPECT_LE(widths.TextWidth(line), std::max(c.width, 20)) << qv::U8(line);
            }
        }
    }
}

// Tabs move to the next multiple of eight columns, counted anew after each line break: "abc" (3
// columns) gains 5 blanks, "abcdefgh" (8 columns) gains a full 8, and "cd" after "\n" gains 6.
TEST(TextWrap, ExpandsTabsToColumnsFromEachLineStart) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"\tx", u"        x"},           {u"abc\tx", u"abc     x"}, {u"abcdefgh\tx", u"abcdefgh        x"},
        {u"ab\ncd\tx", u"ab\ncd      x"}, {u"no tabs", u"no tabs"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(qv::ExpandTabs(in), out) << qv::U8(in);
    // The second argument sets the tab size: "a" then 3 blanks reaches column 4.
    EXPECT_EQ(qv::ExpandTabs(u"a\tb", 4), u"a   b");
}

// Path cells cut in the folder so that rows of one folder still show which file they are.
TEST(TextWrap, ShortenPathKeepsTheFileNameAndCutsTheFolderInItsMiddle) {
    // Worked widths: the full path is 27 units (270); at 200 the 20-unit result keeps "/tmp/qv"
    // and "c" of the folder around the ellipsis; at 70 and 60 only the file name remains; when
    // even the name is too long it is cut in its own middle; the smiley case is 13 units, with the
    // surrogate pair kept whole.
    const std::u16string smiley = u"\U0001F600";
    const struct {
        std::u16string path;
        int width;
        std::u16string shown;
    } cases[] = {
        {u"/tmp/qv-test-abc/work/a.xml", 270, u"/tmp/qv-test-abc/work/a.xml"},
        {u"/tmp/qv-test-abc/work/a.xml", 200, u"/tmp/qv\u2026c/work/a.xml"},
        {u"/tmp/qv-test-abc/work/b.xml", 200, u"/tmp/qv\u2026c/work/b.xml"},
        {u"/tmp/qv-test-abc/work/a.xml", 70, u"\u2026/a.xml"},
        {u"/tmp/qv-test-abc/work/a.xml", 60, u"\u2026a.xml"},
        {u"/tmp/qv-test-abc/work/a-long-name.xml", 100, u"a-lon\u2026.xml"},
        {u"C:\\data\\reports\\2026\\a.xml", 130, u"C:\\\u2026026\\a.xml"},
        {u"/very/long/folder/name/", 140, u"/ver\u2026der/name/"},
        {u"abcdefghijklmnop", 100, u"abcde\u2026mnop"},
        {u"/x" + smiley + smiley + u"yz/a.xml", 130, u"/x" + smiley + u"\u2026yz/a.xml"},
        {u"/tmp/a.xml", 5, u"\u2026"},
    };
    const TenPixels widths;
    for (const auto& c : cases) {
        const std::u16string shown = qv::ShortenPath(c.path, c.width, widths);
        EXPECT_EQ(shown, c.shown) << qv::U8(c.path) << " in " << c.width;
        // A width below one character gives only the ellipsis, which is 10 wide, so the fit check
        // is skipped there.
        if (c.width >= 10) {
            EXPECT_LE(widths.TextWidth(shown), c.width) << qv::U8(shown);
        }
    }
}

// At 69 pixels "one two three" takes three lines (3 × 15 = 45), at 1000 one line, and empty text
// no lines at all.
TEST(TextWrap, HeightIsTheLineCountTimesTheLineHeight) {
    const TenPixels widths;
    EXPECT_EQ(qv::WrappedTextHeight(u"one two three", 69, 15, widths), 45);
    EXPECT_EQ(qv::WrappedTextHeight(u"one two three", 1000, 15, widths), 15);
    EXPECT_EQ(qv::WrappedTextHeight(u"", 1000, 15, widths), 0);
}

} // namespace
