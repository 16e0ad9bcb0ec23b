// Styling of a wxStyledTextCtrl whose lexer must not see lines longer than a bound. The
// component's lexer styles from the start of the first changed line through the end of the
// visible area, so a key typed into a line of megabytes lexes all of it again. While attached,
// the control lexes through its container (wxEVT_STC_STYLENEEDED): runs of short lines are given
// to the built-in lexer (XML, YAML), set for that call only, and a long line is shown as plain
// text (PlainRuns), styled once: what is typed into it keeps the style 0 it comes with. It is
// never a fold header.
//
// Use: the text view attaches while its text has a long line and its lexer is a built-in one,
// calls LineJoined when a line became long by taking in styled text (a join, a paste), and
// detaches (the built-in lexer back, the text styled anew) when no long line is left or before
// it sets another lexer. The JSON lexer styles its long lines with PlainRuns too.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/stc/stc.h>
#include <wx/weakref.h>

class LLongLineStyler {
public:
    using Properties = std::vector<std::pair<std::string, std::string>>;

    explicit LLongLineStyler(int limit);
    ~LLongLineStyler();
    LLongLineStyler(const LLongLineStyler&) = delete;
    LLongLineStyler& operator=(const LLongLineStyler&) = delete;

    // Takes over the control's styling for the built-in `lexer` with its `properties`; the text
    // is styled anew as the control shows it, its long lines losing their colours.
    void Attach(wxStyledTextCtrl* stc, int lexer, Properties properties);
    // Gives the control its built-in lexer back (when `restore`) and stops answering its
    // style requests; the text is styled anew.
    void Detach(bool restore);
    bool IsAttached() const { return m_stc.get() != nullptr; }
    // The built-in lexer standing behind the container (-1 when not attached).
    int Lexer() const { return IsAttached() ? m_lexer : -1; }
    // A line became longer than the bound with styled text in it: the long lines met by the
    // next styling lose their colours.
    void LineJoined() { m_clear = true; }
    // A line's length without its end of line.
    static int LineTextLength(const wxStyledTextCtrl* stc, int line);

    // Plain text in styles that look alike (0, kPlainBlank, kPlainPunctuation), in runs of two
    // ASCII characters or of one other character. The component lays a line out anew at each
    // change, measuring it in runs of one style, and keeps the widths of runs under 30 bytes:
    // such short runs are all met again, so a line of text that never repeats (numbers, names,
    // base64, a data dump) costs no more to lay out than one that does. What is typed into it
    // comes in style 0, a run of its own.
    // Styles [start, end) of the control, which must be attached to nothing else that styles at
    // the same time.
    static constexpr int kPlainBlank = 53;
    static constexpr int kPlainPunctuation = 54;
    // Runs kept by the component while a long line is shown (its default keeps 1024): enough for
    // the characters of a text in any script.
    static constexpr int kPositionCacheSize = 65536;
    static void PlainRuns(wxStyledTextCtrl* stc, int start, int end);
    // Gives kPlainBlank and kPlainPunctuation the look of style 0.
    static void MatchPlainStyles(wxStyledTextCtrl* stc);

private:
    void OnStyleNeeded(wxStyledTextEvent& event);
    // The built-in lexer styles [start, end) of short lines.
    void LexShortLines(wxStyledTextCtrl* stc, int start, int end);

    const int m_limit;
    wxWeakRef<wxStyledTextCtrl> m_stc;
    int m_lexer = -1;
    Properties m_properties;
    bool m_clear = false;
    bool m_styling = false;
};

// While some text view holds a line past the bound, the allocator keeps large blocks in its
// heap instead of mapping fresh pages for each: the component lays such a line out anew at each
// change, in new arrays of six bytes for each byte of the line, and the fresh pages cost several
// times the layout itself. When no view holds one, large blocks are mapped again (from 32 MiB)
// and what the heap kept beyond that is given back.
class LLongLineHeap {
public:
    LLongLineHeap() = default;
    ~LLongLineHeap() { Hold(false); }
    LLongLineHeap(const LLongLineHeap&) = delete;
    LLongLineHeap& operator=(const LLongLineHeap&) = delete;
    void Hold(bool on);
    // How many hold it (GUI thread).
    static int Holders();

private:
    bool m_held = false;
};
