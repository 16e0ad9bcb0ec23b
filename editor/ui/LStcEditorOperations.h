// The entry helpers' and caret scans' view of a wxStyledTextCtrl: positions in the component's
// bytes, texts UTF-8. Reads style the range first, so a scan never sees a part the lexer has
// not reached yet.
#pragma once

#include <wx/stc/stc.h>
#include <wx/weakref.h>

#include "editor/core/LEditorOperations.h"

class LStcEditorOperations : public LEditorOperations {
public:
    explicit LStcEditorOperations(wxStyledTextCtrl* component = nullptr) : m_stc(component) {}
    void SetComponent(wxStyledTextCtrl* component) { m_stc = component; }

    std::int32_t GetLength() override;
    void ReadStyled(std::int32_t start, std::int32_t end, std::string& chars,
                    std::vector<unsigned char>& styles) override;
    std::int32_t GetCurrentPosition() override;
    std::int32_t GetSelectionStart() override;
    std::int32_t GetSelectionEnd() override;
    void SetSelection(std::int32_t anchor, std::int32_t caret) override;
    char GetCharAt(std::int32_t position) override;
    unsigned char GetStyleAt(std::int32_t position) override;
    std::int32_t LineFromPosition(std::int32_t position) override;
    std::int32_t PositionFromLine(std::int32_t line) override;
    std::int32_t GetLineEndPosition(std::int32_t line) override;
    std::int32_t GetFoldParent(std::int32_t line) override;
    void Colourise(std::int32_t start, std::int32_t end) override;
    void InsertText(std::int32_t position, std::string_view utf8) override;
    bool IsAutoCompletionActive() override;
    void ShowAutoCompletion(const std::string& list, const std::string& fillUps, int entered) override;
    void ShowCallTip(std::int32_t position, const std::string& utf8) override;
    void CancelCallTip() override;

private:
    // Styles the text through end when the lexer has not got there yet.
    void EnsureStyled(std::int32_t end);

    wxWeakRef<wxStyledTextCtrl> m_stc;
};
