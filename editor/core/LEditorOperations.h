// What the entry helpers (completion lists, call tips, closing quotes) do to an editor
// component: positions are the component's bytes, texts UTF-8. The text view implements it over
// its component; tests implement it over a string with styles from the real lexers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/core/LStyledText.h"

class LEditorOperations : public LStyledTextSource {
public:
    // The caret and the selection's ends.
    virtual std::int32_t GetCurrentPosition() = 0;
    virtual std::int32_t GetSelectionStart() = 0;
    virtual std::int32_t GetSelectionEnd() = 0;
    // Selects [anchor, caret) with the caret at `caret` (both equal: no selection).
    virtual void SetSelection(std::int32_t anchor, std::int32_t caret) = 0;
    // One byte and its style; 0 beyond the text.
    virtual char GetCharAt(std::int32_t position) = 0;
    virtual unsigned char GetStyleAt(std::int32_t position) = 0;
    virtual std::int32_t LineFromPosition(std::int32_t position) = 0;
    virtual std::int32_t PositionFromLine(std::int32_t line) = 0;
    // The position of the line's end (before its line break).
    virtual std::int32_t GetLineEndPosition(std::int32_t line) = 0;
    // The line of the fold header that encloses the line; -1: none.
    virtual std::int32_t GetFoldParent(std::int32_t line) = 0;
    // Runs the lexer over [start, end) now.
    virtual void Colourise(std::int32_t start, std::int32_t end) = 0;
    // Inserts at a position; the caret stays where it was (before an insertion at the caret).
    virtual void InsertText(std::int32_t position, std::string_view utf8) = 0;
    // The component's completion list: open now?; shown with the names separated by '~', the
    // fill-up characters, and the number of characters already typed before the caret.
    virtual bool IsAutoCompletionActive() = 0;
    virtual void ShowAutoCompletion(const std::string& list, const std::string& fillUps, int entered) = 0;
    virtual void ShowCallTip(std::int32_t position, const std::string& utf8) = 0;
    virtual void CancelCallTip() = 0;
};
