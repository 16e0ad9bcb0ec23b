// Find and replace without a window: RunFindReplace over a view made of a string (literal and
// regular-expression search, an undo stack that groups), with the "Continue from beginning?"
// answers scripted; the enabling table; the find field's keys.
#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <string>
#include <vector>

#include "editor/core/LFindReplace.h"
#include "platform/Utf.h"

namespace {

class FakeView : public LFindReplaceTarget {
public:
    explicit FakeView(std::string text, bool positions = true)
        : m_text(std::move(text)), m_positions(positions) {}

    bool Find(const LFindSettings& settings, bool fromCaret) override {
        ++m_searches;
        if (m_searches > 10000)
            throw std::runtime_error("search never ends");
        const std::size_t from = fromCaret ? m_end : 0;
        if (from > m_text.size())
            return false;
        const std::string pattern = qv::Utf16ToUtf8(settings.m_findText);
        if (!settings.m_useRegularExpression) {
            const std::size_t at = m_text.find(pattern, from);
            if (at == std::string::npos)
                return false;
            Select(at, at + pattern.size());
            return true;
        }
        std::smatch match;
        const std::regex re(pattern);
        auto flags = from > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
        if (!std::regex_search(m_text.cbegin() + static_cast<std::ptrdiff_t>(from), m_text.cend(), match, re,
                               flags))
            return false;
        const std::size_t at = from + static_cast<std::size_t>(match.position(0));
        Select(at, at + static_cast<std::size_t>(match.length(0)));
        return true;
    }
    bool ReplaceAndFindNext(const LFindSettings& settings) override {
        if (m_end > m_start) {
            if (m_group == 0)
                m_undo.push_back(m_text);
            const std::string replacement = qv::Utf16ToUtf8(settings.m_replaceText);
            m_text.replace(m_start, m_end - m_start, replacement);
            m_end = m_start + replacement.size();
            m_start = m_end;
        }
        return Find(settings, true);
    }
    void GoToStart() override { Select(0, 0); }
    void BeginUndoAction() override {
        if (m_group++ == 0)
            m_undo.push_back(m_text);
    }
    void EndUndoAction() override { --m_group; }
    bool AskContinueFromStart() override {
        ++m_asked;
        if (m_answers.empty())
            return false;
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    bool HasPositions() const override { return m_positions; }
    std::int64_t GetSelectionStart() override { return static_cast<std::int64_t>(m_start); }
    std::int64_t GetSelectionEnd() override { return static_cast<std::int64_t>(m_end); }
    void SetCaret(std::int64_t position) override {
        const std::size_t p = std::min(static_cast<std::size_t>(position), m_text.size());
        Select(p, p);
    }
    std::int64_t GetTextLength() override { return static_cast<std::int64_t>(m_text.size()); }

    void Select(std::size_t start, std::size_t end) {
        m_start = start;
        m_end = end;
    }
    void Undo() {
        ASSERT_FALSE(m_undo.empty());
        m_text = m_undo.back();
        m_undo.pop_back();
    }

    std::string m_text;
    bool m_positions;
    std::size_t m_start = 0, m_end = 0;
    std::deque<bool> m_answers; // Yes / No, in order
    int m_asked = 0;
    int m_group = 0;
    int m_searches = 0;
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
    FakeView view("one two one two");
    view.Select(8, 11); // a later occurrence is selected
    EXPECT_TRUE(RunFindReplace(view, Settings("one"), kFind).found);
    EXPECT_EQ(view.m_start, 0u);
    EXPECT_TRUE(RunFindReplace(view, Settings("one"), kFindNext).found);
    EXPECT_EQ(view.m_start, 8u);
    EXPECT_EQ(view.m_asked, 0);

    // Past the last one: asked; Yes goes round to the first, No leaves the selection.
    view.m_answers = {true};
    EXPECT_TRUE(RunFindReplace(view, Settings("one"), kFindNext).found);
    EXPECT_EQ(view.m_start, 0u);
    EXPECT_EQ(view.m_asked, 1);
    view.Select(8, 11);
    const LFindOutcome no = RunFindReplace(view, Settings("one"), kFindNext);
    EXPECT_FALSE(no.found);
    EXPECT_EQ(no.questionsAsked, 1);

    // Nothing anywhere: the question is repeated for every Yes until No.
    view.m_answers = {true, true, false};
    view.m_asked = 0;
    EXPECT_FALSE(RunFindReplace(view, Settings("three"), kFindNext).found);
    EXPECT_EQ(view.m_asked, 3);
}

TEST(RunFindReplace, ReplaceReplacesTheSelectionEvenWhenItDoesNotMatchThenSelectsTheNext) {
    FakeView view("abc x abc");
    view.Select(4, 5); // "x"
    EXPECT_TRUE(RunFindReplace(view, Settings("abc", "Y"), kReplace).found);
    EXPECT_EQ(view.m_text, "abc Y abc");
    EXPECT_EQ(view.m_start, 6u);
    EXPECT_EQ(view.m_end, 9u);
    EXPECT_TRUE(view.m_undo.size() == 1u);
}

TEST(RunFindReplace, ReplaceAllAsksOnceAndOneUndoRestoresEverything) {
    FakeView view("a-b a-b a-b");
    const LFindOutcome outcome = RunFindReplace(view, Settings("a-b", "c"), kReplaceAll);
    EXPECT_EQ(view.m_text, "c c c");
    EXPECT_EQ(outcome.replacements, 3);
    EXPECT_EQ(outcome.questionsAsked, 1);
    EXPECT_EQ(view.m_group, 0);
    view.Undo();
    EXPECT_EQ(view.m_text, "a-b a-b a-b");
    EXPECT_TRUE(view.m_undo.empty());
}

// Going round after Yes: occurrences before the start are replaced, what was replaced is never
// searched again, and the run ends without asking twice.
TEST(RunFindReplace, ReplaceAllRoundTheEndNeverSearchesItsReplacementsAgain) {
    struct Case {
        const char* text;
        std::size_t caret;
        const char* find;
        const char* replace;
        bool regex;
        const char* expected;
    };
    const Case cases[] = {
        {"a b a", 0, "a", "aa", false, "aa b aa"},        {"a b a", 2, "a", "aa", false, "aa b aa"},
        {"a b a", 5, "a", "aa", false, "aa b aa"}, // nothing after the caret
        {"xa a", 1, "a", "aaa", false, "xaaa aaa"},       {"ab ab", 3, "ab", "abab", false, "abab abab"},
        {"12 3", 2, "[0-9]+", "<$&>", true, "<$&> <$&>"}, // the replacement is literal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" from ") + std::to_string(c.caret));
        FakeView view(c.text);
        view.Select(c.caret, c.caret);
        view.m_answers = {true, true, true};
        RunFindReplace(view, Settings(c.find, c.replace, c.regex), kReplaceAll);
        EXPECT_EQ(view.m_text, c.expected);
        EXPECT_LE(view.m_asked, 1);
        view.Undo();
        EXPECT_EQ(view.m_text, c.text);
    }
}

// Patterns that match the empty string end, in a find and a Replace All (the latter after Yes
// too); what they match non-empty is replaced.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        FakeView view(c.text);
        view.m_answers = {true, true, true, false};
        RunFindReplace(view, Settings(c.pattern, "Y", true), kReplaceAll);
        EXPECT_EQ(view.m_text, c.expected);
        EXPECT_EQ(view.m_group, 0);

        FakeView finder(c.text);
        finder.m_answers = {false};
        RunFindReplace(finder, Settings(c.pattern, "", true), kFind);
        for (int i = 0; i < 6; ++i)
            RunFindReplace(finder, Settings(c.pattern, "", true), kFindNext);
        EXPECT_LT(finder.m_searches, 40);
    }
}

// A view without text positions (the grid): the Part's loop as it stands.
TEST(RunFindReplace, ViewWithoutPositionsRunsThePlainLoop) {
    FakeView view("a a a", false);
    const LFindOutcome outcome = RunFindReplace(view, Settings("a", "b"), kReplaceAll);
    EXPECT_EQ(view.m_text, "b b b");
    EXPECT_EQ(outcome.questionsAsked, 1);
    view.Undo();
    EXPECT_EQ(view.m_text, "a a a");
}

TEST(FindReplace, HistoryTakesTextsOfTwoCharactersOrMore) {
    EXPECT_FALSE(ShouldAddToFindHistory(u""));
    EXPECT_FALSE(ShouldAddToFindHistory(u"a"));
    EXPECT_TRUE(ShouldAddToFindHistory(u"ab"));
}

TEST(FindReplace, EnablingTable) {
    const int ids[] = {cmd::kPaneFind, cmd::kPaneFindNext,  cmd::kPaneReplace,   cmd::kPaneReplaceAll,
                       cmd::kReplace,  cmd::kPaneMatchCase, cmd::kPaneWholeWord, cmd::kPaneRegularExpression,
                       cmd::kFind,     cmd::kFindNext};
    struct Case {
        const char* name;
        LFindCommandState state;
        const char* expected; // one character per id above: 1 enabled, 0 disabled
    };
    const Case cases[] = {
        {"editor, text", {LFindPage::Editor, false, true, false, false}, "1111111111"},
        {"editor, empty find text", {LFindPage::Editor, true, true, false, false}, "0000011111"},
        {"editor, large-file view", {LFindPage::Editor, false, true, true, false}, "1100011111"},
        {"editor, large-file view editing", {LFindPage::Editor, false, true, true, true}, "1111111111"},
        {"large file viewer", {LFindPage::LargeFileViewer, false, false, false, false}, "1100010000"},
        {"large file viewer, empty", {LFindPage::LargeFileViewer, true, false, false, false}, "1100010000"},
        {"explorer or reports", {LFindPage::Other, false, true, false, false}, "0000000000"},
    };
    for (const Case& c : cases) {
        std::string got;
        for (int id : ids)
            got += IsFindCommandEnabled(id, c.state) ? '1' : '0';
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_FALSE(IsFindCommand(267));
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
