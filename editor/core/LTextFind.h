// Find and replace over a text: the find text under the pane's options (match case, whole word,
// regular expression) looked for in the UTF-8 bytes the editor component holds, the replacement
// of a match (\0-\9 in regular-expression mode), and the request target over such a text that
// the text view, the large-file view's edit buffer and the console driver share.
//
// Regular expressions are PCRE2's (Perl syntax) over Unicode, line by line as the editor shows
// them: ^ and $ match at every line start and end, "." never matches a line end. Plain texts are
// matched literally; without match case letters match in either case, beyond ASCII too.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "editor/core/LFindReplace.h"

// The text find and replace run over. Positions are byte offsets into the UTF-8 text.
class LFindTextBuffer {
public:
    virtual std::int64_t GetLength() = 0;
    // The bytes [start, end) in one piece; valid until the next call or edit.
    virtual std::string_view GetRange(std::int64_t start, std::int64_t end) = 0;
    virtual std::int64_t GetSelectionStart() = 0;
    virtual std::int64_t GetSelectionEnd() = 0;
    // Selects [start, end) with the caret at the end, brought into view.
    virtual void Select(std::int64_t start, std::int64_t end) = 0;
    // Replaces [start, end) by bytes; false when the text cannot be changed (read-only).
    virtual bool Replace(std::int64_t start, std::int64_t end, std::string_view bytes) = 0;
    virtual void BeginUndoAction() = 0;
    virtual void EndUndoAction() = 0;

protected:
    ~LFindTextBuffer() = default;
};

struct LTextMatch {
    static constexpr int kGroups = 10; // \0 .. \9
    // Each group's [start, end); (-1, -1) for a group that took no part. Group 0 is the match.
    std::array<std::pair<std::int64_t, std::int64_t>, kGroups> groups{};
    std::int64_t Start() const { return groups[0].first; }
    std::int64_t End() const { return groups[0].second; }
};

enum class LTextSearchResult { Found, NotFound, Failed };

// The find text compiled once for a request.
class LTextSearch {
public:
    explicit LTextSearch(const LFindSettings& settings);
    ~LTextSearch();
    LTextSearch(const LTextSearch&) = delete;
    LTextSearch& operator=(const LTextSearch&) = delete;

    // False for an empty find text or a regular expression that does not compile (GetError).
    bool IsValid() const { return m_code != nullptr; }
    // Why the text cannot be searched, or why the last search failed; empty otherwise.
    const std::u16string& GetError() const { return m_error; }

    // The first match that starts at or after from (moved on to a character's start). Whole
    // word: a match whose ends do not both stand at word boundaries is passed over. Failed: the
    // pattern cannot be searched, or a match takes too many steps (GetError says which).
    LTextSearchResult FindFrom(LFindTextBuffer& text, std::int64_t from, LTextMatch& match);
    // The text that replaces the match: the replace text as it stands, or in regular-expression
    // mode with \0-\9 taking the match and its groups (an unset group gives nothing) and \n, \r,
    // \t, \a, \b, \f, \v and \\ their characters; any other backslash stays.
    std::string Expand(LFindTextBuffer& text, const LTextMatch& match) const;

private:
    bool IsWholeWord(std::string_view subject, std::int64_t subjectStart, std::int64_t textLength,
                     std::size_t start, std::size_t end) const;

    void* m_code = nullptr;
    void* m_matchData = nullptr;
    void* m_matchContext = nullptr;
    void* m_jitStack = nullptr;
    bool m_regex = false;
    bool m_wholeWord = false;
    // Bytes before the start of a search that the pattern may look at.
    std::int64_t m_lookBehind = 0;
    std::string m_replace;
    std::u16string m_error;
};

// One request's view of a text buffer. Replace replaces the selection only when it is what a
// find from the selection's start selects; otherwise it selects that occurrence first.
class LTextFindTarget final : public LFindReplaceTarget {
public:
    // ask: "Continue from beginning?", true for Yes (none: No).
    using Ask = std::function<bool()>;
    LTextFindTarget(LFindTextBuffer& buffer, const LFindSettings& settings, Ask ask);

    bool Find(const LFindSettings& settings, bool fromCaret) override;
    bool ReplaceAndFindNext(const LFindSettings& settings, LReplaceStep& step) override;
    void GoToStart() override { m_buffer.Select(0, 0); }
    void BeginUndoAction() override { m_buffer.BeginUndoAction(); }
    void EndUndoAction() override { m_buffer.EndUndoAction(); }
    bool AskContinueFromStart() override { return m_ask && m_ask(); }
    bool HasPositions() const override { return true; }
    std::int64_t GetSelectionStart() override { return m_buffer.GetSelectionStart(); }
    std::int64_t GetSelectionEnd() override { return m_buffer.GetSelectionEnd(); }
    void SetCaret(std::int64_t position) override;
    void Select(std::int64_t start, std::int64_t end) override { m_buffer.Select(start, end); }
    std::int64_t GetTextLength() override { return m_buffer.GetLength(); }
    bool TakeFailure(std::u16string& message) override;

private:
    bool FindFrom(std::int64_t from);

    LFindTextBuffer& m_buffer;
    LTextSearch m_search;
    Ask m_ask;
    bool m_failed = false;
};

// A text held in a string: the console driver's and the tests' buffer. Undo actions are
// counted, not kept.
class LStringFindBuffer final : public LFindTextBuffer {
public:
    explicit LStringFindBuffer(std::string text) : m_text(std::move(text)) {}

    std::int64_t GetLength() override { return static_cast<std::int64_t>(m_text.size()); }
    std::string_view GetRange(std::int64_t start, std::int64_t end) override;
    std::int64_t GetSelectionStart() override { return m_start; }
    std::int64_t GetSelectionEnd() override { return m_end; }
    void Select(std::int64_t start, std::int64_t end) override;
    bool Replace(std::int64_t start, std::int64_t end, std::string_view bytes) override;
    void BeginUndoAction() override { ++m_undoDepth; }
    void EndUndoAction() override { --m_undoDepth; }

    const std::string& GetText() const { return m_text; }
    int GetUndoDepth() const { return m_undoDepth; }
    int GetReplaceCount() const { return m_replaces; }

private:
    std::string m_text;
    std::int64_t m_start = 0;
    std::int64_t m_end = 0;
    int m_undoDepth = 0;
    int m_replaces = 0;
};

// One request over a text buffer (RunFindReplace); the question is asked through ask.
LFindOutcome RunTextFindReplace(LFindTextBuffer& buffer, const LFindSettings& settings,
                                const LFindRequest& request, LTextFindTarget::Ask ask = {});
