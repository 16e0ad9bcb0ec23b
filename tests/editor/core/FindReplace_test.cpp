// Find and replace without a window: RunFindReplace over the text target on a string (the
// search and replacement the editor runs), with the "Continue from beginning?" answers
// scripted; a view without positions; the enabling table; the find field's keys.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "editor/core/LFindReplace.h"
#include "editor/core/LTextFind.h"
#include "editor/core/XMLCommands.h"
#include "platform/Utf.h"

namespace {

// The real text target over a string, with the "Continue from beginning?" answers scripted.
class TextView {
public:
    explicit TextView(std::string text) : m_buffer(std::move(text)) {}

    LFindOutcome Run(const LFindSettings& settings, const LFindRequest& request) {
        ++m_requests;
        if (m_requests > 1000)
            throw std::runtime_error("too many requests");
        return RunTextFindReplace(m_buffer, settings, request, [this] {
            ++m_asked;
            if (m_answers.empty())
                return false;
            const bool answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    void Select(std::int64_t start, std::int64_t end) { m_buffer.Select(start, end); }
    std::int64_t Start() { return m_buffer.GetSelectionStart(); }
    std::int64_t End() { return m_buffer.GetSelectionEnd(); }
    const std::string& Text() const { return m_buffer.GetText(); }
    std::string Selected() {
        return Text().substr(static_cast<std::size_t>(Start()), static_cast<std::size_t>(End() - Start()));
    }

    LStringFindBuffer m_buffer;
    std::deque<bool> m_answers; // Yes / No, in order
    int m_asked = 0;
    int m_requests = 0;
};

// A view without text positions (the grid), searching a string by itself; its undo stack groups.
class GridLikeView : public LFindReplaceTarget {
public:
    explicit GridLikeView(std::string text) : m_text(std::move(text)) {}

    bool Find(const LFindSettings& settings, bool fromCaret) override {
        const std::string pattern = qv::Utf16ToUtf8(settings.m_findText);
        const std::size_t at = m_text.find(pattern, fromCaret ? m_end : 0);
        if (at == std::string::npos)
            return false;
        m_start = at;
        m_end = at + pattern.size();
        return true;
    }
    bool ReplaceAndFindNext(const LFindSettings& settings, LReplaceStep&) override {
        if (m_end > m_start) {
            const std::string replacement = qv::Utf16ToUtf8(settings.m_replaceText);
            m_text.replace(m_start, m_end - m_start, replacement);
            m_start = m_end = m_start + replacement.size();
        }
        return Find(settings, true);
    }
    void GoToStart() override { m_start = m_end = 0; }
    void BeginUndoAction() override {
        if (m_group++ == 0)
            m_undo.push_back(m_text);
    }
    void EndUndoAction() override { --m_group; }
    bool AskContinueFromStart() override { return ++m_asked < 0; }
    bool HasPositions() const override { return false; }
    std::int64_t GetSelectionStart() override { return 0; }
    std::int64_t GetSelectionEnd() override { return 0; }
    void SetCaret(std::int64_t) override {}
    void Select(std::int64_t, std::int64_t) override {}
    std::int64_t GetTextLength() override { return 0; }

    std::string m_text;
    std::size_t m_start = 0, m_end = 0;
    int m_asked = 0;
    int m_group = 0;
    std::vector<std::string> m_undo;
};

LFindSettings Settings(const char* find, const char* replace = "", bool regex = false) {
    LFindSettings s;
    s.m_findText = qv::Utf8ToUtf16(find);
    s.m_replaceText = qv::Utf8ToUtf16(replace);
    s.m_useRegularExpression = regex;
    return s;
}

constexpr LFindRequest kFind{false, false, false};
constexpr LFindRequest kFindNext{true, false, false};
constexpr LFindRequest kReplace{false, true, false};
constexpr LFindRequest kReplaceAll{false, true, true};

TEST(RunFindReplace, FindSelectsTheFirstOccurrenceFromTheStartAndFindNextMovesOn) {
    TextView view("one two one two");
    view.Select(8, 11); // a later occurrence is selected
    EXPECT_TRUE(view.Run(Settings("one"), kFind).found);
    EXPECT_EQ(view.Start(), 0);
    EXPECT_TRUE(view.Run(Settings("one"), kFindNext).found);
    EXPECT_EQ(view.Start(), 8);
    EXPECT_EQ(view.m_asked, 0);

    // Past the last one: asked; Yes goes round to the first, No leaves the selection.
    view.m_answers = {true};
    EXPECT_TRUE(view.Run(Settings("one"), kFindNext).found);
    EXPECT_EQ(view.Start(), 0);
    EXPECT_EQ(view.m_asked, 1);
    view.Select(8, 11);
    const LFindOutcome no = view.Run(Settings("one"), kFindNext);
    EXPECT_FALSE(no.found);
    EXPECT_EQ(no.questionsAsked, 1);
    EXPECT_EQ(view.Start(), 8);

    // Nothing anywhere: the question is repeated for every Yes until No.
    view.m_answers = {true, true, false};
    view.m_asked = 0;
    EXPECT_FALSE(view.Run(Settings("three"), kFindNext).found);
    EXPECT_EQ(view.m_asked, 3);
}

// Replace takes the selection only when a find from its start would select exactly it under the
// options; otherwise it selects that occurrence and replaces nothing yet.
TEST(RunFindReplace, ReplaceTakesTheSelectionOnlyWhenItIsAnOccurrence) {
    struct Case {
        const char* name;
        const char* text;
        std::int64_t start, end;
        LFindSettings settings;
        const char* afterReplace;
        const char* selectedAfter;
        const char* afterReplaceAll;
    };
    auto with = [](LFindSettings s, bool matchCase, bool word) {
        s.m_matchCase = matchCase;
        s.m_matchWholeWord = word;
        return s;
    };
    const Case cases[] = {
        {"a blank", "foo bar bar", 3, 4, Settings("bar", "baz"), "foo bar bar", "bar", "foo baz baz"},
        {"the occurrence", "foo bar bar", 4, 7, Settings("bar", "baz"), "foo baz bar", "bar", "foo baz baz"},
        {"a part of one", "foo bar bar", 4, 6, Settings("bar", "baz"), "foo bar bar", "bar", "foo baz baz"},
        {"more than one", "foo bar bar", 4, 8, Settings("bar", "baz"), "foo bar bar", "bar", "foo baz baz"},
        {"nothing selected", "foo bar bar", 0, 0, Settings("bar", "baz"), "foo bar bar", "bar",
         "foo baz baz"},
        {"other case, any case", "Bar bar", 0, 3, Settings("bar", "x"), "x bar", "bar", "x x"},
        {"other case, match case", "Bar bar", 0, 3, with(Settings("bar", "x"), true, false), "Bar bar", "bar",
         "Bar x"},
        {"in a longer word", "barn bar", 0, 3, with(Settings("bar", "x"), false, true), "barn bar", "bar",
         "barn x"},
        {"a whole word", "bar barn", 0, 3, with(Settings("bar", "x"), false, true), "x barn", "", "x barn"},
        {"a pattern's occurrence", "a1 b22 c3", 3, 6, Settings("[a-z][0-9]+", "X", true), "a1 X c3", "c3",
         "X X X"}, // Replace All: the whole text, wherever the selection was
        {"shorter than the pattern takes", "a1 b22 c3", 3, 5, Settings("[a-z][0-9]+", "X", true), "a1 b22 c3",
         "b22", "X X X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextView view(c.text);
        view.Select(c.start, c.end);
        view.Run(c.settings, kReplace);
        EXPECT_EQ(view.Text(), c.afterReplace);
        EXPECT_EQ(view.Selected(), c.selectedAfter);
        // Asked only when nothing followed the replaced one.
        EXPECT_EQ(view.m_asked, *c.selectedAfter ? 0 : 1);

        TextView all(c.text);
        all.Select(c.start, c.end);
        all.Run(c.settings, kReplaceAll);
        EXPECT_EQ(all.Text(), c.afterReplaceAll);
        EXPECT_EQ(all.m_buffer.GetUndoDepth(), 0);
        EXPECT_EQ(all.m_asked, 0);
    }
}

// In regular-expression mode \0-\9 take the match and its groups; the plain mode writes the
// replace text as it stands.
TEST(RunFindReplace, RegularExpressionReplaceTakesTheMatchAndItsGroups) {
    struct Case {
        const char* text;
        const char* find;
        const char* replace;
        bool regex;
        const char* expected;
    };
    const Case cases[] = {
        {"a=1, bb=22", "(\\w+)=(\\d+)", "\\2:\\1", true, "1:a, 22:bb"},
        {"a=1, bb=22", "\\w+=\\d+", "[\\0]", true, "[a=1], [bb=22]"},
        {"ab a", "a(b)?", "<\\1>", true, "<b> <>"},           // a group that took no part gives nothing
        {"x", "(x)", "\\1\\n\\t\\\\\\q", true, "x\n\t\\\\q"}, // escapes; \q stays
        {"x y", "(x)", "\\1\\", true, "x\\ y"},               // a backslash at the end stays
        {"a=1", "(\\w)=(\\d)", "\\2\\1", false, "a=1"},       // plain: no match for the pattern text
        {"(a)", "(a)", "\\1", false, "\\1"},                  // plain: written as it stands
        {"caf\xc3\xa9 CAF\xc3\x89", "(caf\xc3\xa9)", "<\\1>", true,
         "<caf\xc3\xa9> <CAF\xc3\x89>"}, // without match case, beyond ASCII too
        {"one\ntwo\r\nthree", "^(\\w+)$", "[\\1]", true, "[one]\n[two]\r\n[three]"}, // every line
        {"x1 x2", "(?<=x)\\d", "#", true, "x# x#"},                                  // lookbehind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.find) + " -> " + c.replace);
        TextView view(c.text);
        view.m_answers = {false};
        const LFindOutcome outcome = view.Run(Settings(c.find, c.replace, c.regex), kReplaceAll);
        EXPECT_EQ(view.Text(), c.expected);
        EXPECT_TRUE(outcome.error.empty());
    }
}

// A search that cannot run says why and ends the request without asking to go round.
TEST(RunFindReplace, AFailedSearchEndsWithItsMessage) {
    TextView view("aaaa");
    view.m_answers = {true, true};
    const LFindOutcome bad = view.Run(Settings("(a", "", true), kFind);
    EXPECT_FALSE(bad.found);
    EXPECT_EQ(view.m_asked, 0);
    EXPECT_NE(bad.error.find(u"not valid"), std::u16string::npos) << qv::Utf16ToUtf8(bad.error);
    EXPECT_NE(bad.error.find(u"character 3"), std::u16string::npos) << qv::Utf16ToUtf8(bad.error);
    view.Select(1, 2);
    EXPECT_FALSE(view.Run(Settings("(a", "b", true), kReplaceAll).error.empty());
    EXPECT_EQ(view.Text(), "aaaa");
    EXPECT_EQ(view.m_buffer.GetUndoDepth(), 0);

    // A pattern that backtracks without end stops at the step limit, not at a clock.
    TextView slow(std::string(40, 'a') + "!");
    slow.m_answers = {true};
    const LFindOutcome limited = slow.Run(Settings("(a|aa)+$", "", true), kFind);
    EXPECT_FALSE(limited.found);
    EXPECT_NE(limited.error.find(u"too many steps"), std::u16string::npos) << qv::Utf16ToUtf8(limited.error);
    EXPECT_EQ(slow.m_asked, 0);
}

// Whole words begin and end where the class of the characters changes (letters and digits,
// punctuation, blanks), beyond ASCII too.
TEST(RunFindReplace, WholeWordsAndCaseAsTheEditorTellsThem) {
    struct Case {
        const char* text;
        const char* find;
        bool matchCase;
        bool word;
        const char* expected; // every occurrence replaced by #
    };
    const Case cases[] = {
        {"ab abc cab ab", "ab", false, true, "# abc cab #"},
        {"ab_ ab1 ab.", "ab", false, true, "ab_ ab1 #."},
        {"a.b a.bc", "a.b", false, true, "# a.bc"},
        {"x.. x. ..x", ".", false, true, "x.. x# ..x"},
        {"\xc3\xa4"
         "b \xc3\xa4"
         "bc \xc3\x84"
         "B",
         "\xc3\xa4"
         "b",
         false, true,
         "# \xc3\xa4"
         "bc #"},
        {"\xc3\xa4"
         "b \xc3\x84"
         "B",
         "\xc3\xa4"
         "b",
         true, false,
         "# \xc3\x84"
         "B"},
        {"\xc2\xab"
         "ab\xc2\xbb xab",
         "ab", false, true, "\xc2\xab#\xc2\xbb xab"}, // guillemets
        {"ab ab", "(ab)", false, true, "ab ab"},      // plain: the parentheses are text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find);
        LFindSettings settings = Settings(c.find, "#");
        settings.m_matchCase = c.matchCase;
        settings.m_matchWholeWord = c.word;
        TextView view(c.text);
        view.Run(settings, kReplaceAll);
        EXPECT_EQ(view.Text(), c.expected);
    }
}

TEST(RunFindReplace, ReplaceAllAsksNothingCountsAndOneUndoActionHoldsEverything) {
    TextView view("a-b a-b a-b");
    view.Select(4, 4); // the caret before the second one
    const LFindOutcome outcome = view.Run(Settings("a-b", "c"), kReplaceAll);
    EXPECT_EQ(view.Text(), "c c c");
    EXPECT_EQ(outcome.replacements, 3);
    EXPECT_EQ(outcome.questionsAsked, 0);
    EXPECT_EQ(view.m_asked, 0);
    EXPECT_EQ(view.m_buffer.GetUndoDepth(), 0);
    EXPECT_EQ(view.m_buffer.GetReplaceCount(), 3);
    EXPECT_EQ(view.Start(), 2); // before the second one still

    TextView none("x y");
    none.Select(1, 2);
    const LFindOutcome nothing = none.Run(Settings("a-b", "c"), kReplaceAll);
    EXPECT_EQ(nothing.replacements, 0);
    EXPECT_FALSE(nothing.found);
    EXPECT_EQ(none.m_asked, 0);
    EXPECT_EQ(none.Start(), 1); // the selection as it was
    EXPECT_EQ(none.End(), 2);
}

// Ticked "in selection": only the occurrences wholly inside the selection, which then holds
// what it became; without a selection the whole text.
TEST(RunFindReplace, ReplaceAllInTheSelection) {
    struct Case {
        const char* text;
        std::int64_t start, end;
        const char* find;
        const char* replace;
        bool regex;
        const char* expected;
        const char* selectedAfter;
        int replacements;
    };
    const Case cases[] = {
        {"a a a a", 2, 5, "a", "bb", false, "a bb bb a", "bb bb", 2},
        {"aa aa aa", 1, 7, "aa", "X", false, "aa X aa", "a X a", 1}, // the edges' halves stay
        {"a a a", 0, 0, "a", "b", false, "b b b", "", 3},
        {"x1 x22 x3", 3, 9, "x([0-9]+)", "<\\1>", true, "x1 <22> <3>", "<22> <3>", 2},
        {"ab ab", 0, 5, "ab", "abab", false, "abab abab", "abab abab", 2}, // never searched again
        {"axxbx", 0, 3, "x*", "Y", true, "aYbx", "aY", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" / ") + c.find);
        TextView view(c.text);
        view.Select(c.start, c.end);
        LFindRequest request = kReplaceAll;
        request.inSelection = true;
        const LFindOutcome outcome = view.Run(Settings(c.find, c.replace, c.regex), request);
        EXPECT_EQ(view.Text(), c.expected);
        EXPECT_EQ(view.Selected(), c.selectedAfter);
        EXPECT_EQ(outcome.replacements, c.replacements);
        EXPECT_EQ(view.m_buffer.GetUndoDepth(), 0);
        EXPECT_EQ(view.m_asked, 0);
    }
}

TEST(RunFindReplace, ReplaceAllSaysHowMany) {
    EXPECT_EQ(ReplaceAllMessage(0, true), u"0 replacements made.");
    EXPECT_EQ(ReplaceAllMessage(1, true), u"1 replacement made.");
    EXPECT_EQ(ReplaceAllMessage(1234, true), u"1234 replacements made.");
    EXPECT_EQ(ReplaceAllMessage(0, false), u"Replace All is done.");
}

// Wherever the caret stands, occurrences before it are replaced and what was replaced is never
// searched again.
TEST(RunFindReplace, ReplaceAllFromAnyCaretNeverSearchesItsReplacementsAgain) {
    struct Case {
        const char* text;
        std::int64_t caret;
        const char* find;
        const char* replace;
        bool regex;
        const char* expected;
    };
    const Case cases[] = {
        {"a b a", 0, "a", "aa", false, "aa b aa"},
        {"a b a", 2, "a", "aa", false, "aa b aa"},
        {"a b a", 5, "a", "aa", false, "aa b aa"}, // nothing after the caret
        {"xa a", 1, "a", "aaa", false, "xaaa aaa"},
        {"ab ab", 3, "ab", "abab", false, "abab abab"},
        {"12 3", 2, "[0-9]+", "<$&>", true, "<$&> <$&>"},           // only \0-\9 take the match
        {"12 3 45", 3, "([0-9]+)", "\\1\\1", true, "1212 33 4545"}, // a longer replacement each time
        {"aaa b aaa", 4, "a+", "a", true, "a b a"},                 // a shorter one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" from ") + std::to_string(c.caret));
        TextView view(c.text);
        view.Select(c.caret, c.caret);
        view.Run(Settings(c.find, c.replace, c.regex), kReplaceAll);
        EXPECT_EQ(view.Text(), c.expected);
        EXPECT_EQ(view.m_asked, 0);
    }
}

// Patterns that match the empty string end, in a find and a Replace All (the latter after Yes
// too); what they match non-empty is replaced. A caret moved on stands between characters.
TEST(RunFindReplace, EmptyMatchesMoveOnAndEnd) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"axxbx", "x*", "aYbY"},
        {"abc", "^", "abc"},
        {"abc", "$", "abc"},
        {"", "x*", ""},
        {"\xc3\xa4x\xe2\x82\xac", "x*", "\xc3\xa4Y\xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        TextView view(c.text);
        view.m_answers = {true, true, true, false};
        view.Run(Settings(c.pattern, "Y", true), kReplaceAll);
        EXPECT_EQ(view.Text(), c.expected);
        EXPECT_EQ(view.m_buffer.GetUndoDepth(), 0);

        TextView finder(c.text);
        finder.m_answers = {false};
        finder.Run(Settings(c.pattern, "", true), kFind);
        for (int i = 0; i < 6; ++i) {
            finder.Run(Settings(c.pattern, "", true), kFindNext);
            // Never inside a character.
            const std::string& text = finder.Text();
            for (std::int64_t at : {finder.Start(), finder.End()}) {
                if (at < static_cast<std::int64_t>(text.size())) {
                    EXPECT_NE(static_cast<unsigned char>(text[static_cast<std::size_t>(at)]) & 0xC0, 0x80);
                }
            }
        }
    }
}

// A view without text positions (the grid): Replace All from its start to its end, unasked.
TEST(RunFindReplace, ViewWithoutPositionsRunsThePlainLoop) {
    GridLikeView view("a a a");
    view.m_start = 2;
    view.m_end = 3; // a later one selected
    const LFindOutcome outcome = RunFindReplace(view, Settings("a", "b"), kReplaceAll);
    EXPECT_EQ(view.m_text, "b b b");
    EXPECT_EQ(outcome.questionsAsked, 0);
    ASSERT_EQ(view.m_undo.size(), 1u);
    EXPECT_EQ(view.m_undo[0], "a a a");
    EXPECT_EQ(view.m_group, 0);
}

TEST(FindReplace, HistoryTakesTextsOfTwoCharactersOrMore) {
    EXPECT_FALSE(ShouldAddToFindHistory(u""));
    EXPECT_FALSE(ShouldAddToFindHistory(u"a"));
    EXPECT_TRUE(ShouldAddToFindHistory(u"ab"));
}

TEST(FindReplace, EnablingTable) {
    const int ids[] = {cmd::kPaneFind, cmd::kPaneFindNext,  cmd::kPaneReplace,    cmd::kPaneReplaceAll,
                       cmd::kReplace,  cmd::kPaneMatchCase, cmd::kPaneWholeWord,  cmd::kPaneRegularExpression,
                       cmd::kFind,     cmd::kFindNext,      cmd::kPaneInSelection};
    struct Case {
        const char* name;
        LFindCommandState state;
        const char* expected; // one character per id above: 1 enabled, 0 disabled
    };
    const Case cases[] = {
        {"editor, text", {LFindPage::Editor, false, true, false, false}, "11111111111"},
        {"editor, empty find text", {LFindPage::Editor, true, true, false, false}, "00000111111"},
        {"editor, large-file view", {LFindPage::Editor, false, true, true, false}, "11000111110"},
        {"editor, large-file view editing", {LFindPage::Editor, false, true, true, true}, "11111111111"},
        {"editor without a document: only the options",
         {LFindPage::Editor, false, false, false, false},
         "00000111001"},
        {"large file viewer", {LFindPage::LargeFileViewer, false, false, false, false, true}, "11000111000"},
        {"large file viewer, empty",
         {LFindPage::LargeFileViewer, true, false, false, false, true},
         "11000111000"},
        {"large file viewer without a file",
         {LFindPage::LargeFileViewer, false, false, false, false, false},
         "00000111000"},
        {"explorer or reports", {LFindPage::Other, false, true, false, false}, "00000000000"},
    };
    for (const Case& c : cases) {
        std::string got;
        for (int id : ids)
            got += IsFindCommandEnabled(id, c.state) ? '1' : '0';
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_FALSE(IsFindCommand(cmd::kPrettyPrintXML));
}

TEST(FindReplace, KeysInTheFindField) {
    using K = LFindKey;
    struct Case {
        K key;
        bool visible;
        bool inEdit;
        const char* expected; // hide commit find show next previous consumed
    };
    const Case cases[] = {
        {K::Other, true, false, "1000000"},  // focus elsewhere: the box goes
        {K::Enter, false, false, "0000000"}, // not the field's key
        {K::Tab, true, true, "0100000"},     // the entry is taken, the key goes on
        {K::Enter, true, true, "0100000"},   {K::Escape, true, true, "1000001"},
        {K::Down, true, true, "0000101"},    {K::Up, true, true, "0000011"},
        {K::Other, true, true, "0000000"},   {K::Enter, false, true, "0010001"}, // Enter runs Find
        {K::Other, false, true, "0001000"}, // any other key shows the history
        {K::Down, false, true, "0001000"},
    };
    for (const Case& c : cases) {
        const LFindKeyAction a = FindKeyAction(c.key, {c.visible, c.inEdit});
        std::string got;
        for (bool b : {a.hideBox, a.commitSelection, a.runFind, a.showSuggestions, a.selectNext,
                       a.selectPrevious, a.consumed})
            got += b ? '1' : '0';
        EXPECT_EQ(got, c.expected) << static_cast<int>(c.key) << " visible " << c.visible << " in edit "
                                   << c.inEdit;
    }
}

} // namespace
