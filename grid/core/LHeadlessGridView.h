// An editable grid without a window: the controls of in-place editing are plain state. Drivers
// and tests load, edit and write documents through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "grid/core/LGridViewCore.h"
#include "grid/core/LSuggestionsModel.h"

// Adds no drawing or window work: each override stores or returns plain values, and the core's
// edit logic runs unchanged on top of them.
class LHeadlessGridView : public LGridViewCore {
public:
    LHeadlessGridView(LGridViewNodeFactory* factory, LGridViewManager* manager)
        : LGridViewCore(factory, manager) {}
    // Clears the root in the derived destructor, while this class's overrides are still in place;
    // calls made from the base destructor would not reach them.
    ~LHeadlessGridView() override { SetRoot(nullptr); }

    // Names found while boxes are built are added here, so tests can query suggestions without a
    // suggestions box.
    LSuggestionsModel* GetSuggestions() override { return &m_suggestions; }
    int GetEditSelectionEnd() const override { return m_selectionEnd; }
    void SelectEditRange(int start, int end) override {
        m_selectionStart = start;
        m_selectionEnd = end;
    }
    // Typing into the open edit: the text replaces the edit's, marked modified.
    void Type(const std::u16string& text) {
        m_editText = text;
        m_editModified = true;
        OnEditTextChanged();
    }
    int SelectionStart() const { return m_selectionStart; }

protected:
    // Each new edit starts unmodified with no selection, so ReplaceEditSelectionText fails until
    // SelectEditRange sets one.
    void ShowEdit(const LGridRect&, const std::u16string& text, std::uint32_t) override {
        m_editShown = true;
        m_editText = text;
        m_editModified = false;
        m_selectionStart = m_selectionEnd = -1;
    }
    void MoveEdit(const LGridRect&) override {}
    void HideEdit() override {
        m_editShown = false;
        m_editText.clear();
    }
    bool IsEditShown() const override { return m_editShown; }
    std::u16string ReadEditText() const override { return m_editText; }
    bool IsEditModified() const override { return m_editModified; }
    void PutChosenText(const std::u16string& text) override {
        m_editText = text;
        m_editModified = true;
    }
    int GetEditCaretTop() const override { return 0; }
    int GetEditLineCount() const override { return 1; }
    int GetEditHeight() const override { return 18; }
    int GetEditCaretLine() const override { return 0; }
    void SetEditCaretLine(int) override {}
    bool ReplaceEditSelectionText(const std::u16string& text) override {
        // Fails on an unset selection, a reversed one, or one past the text's end.
        if (m_selectionStart < 0 || m_selectionEnd < m_selectionStart ||
            static_cast<std::size_t>(m_selectionEnd) > m_editText.size())
            return false;
        m_editText.replace(static_cast<std::size_t>(m_selectionStart),
                           static_cast<std::size_t>(m_selectionEnd - m_selectionStart), text);
        // The caret ends up just after the inserted text: replacing 2..5 of "abcdefg" with "XY"
        // gives "abXYfg" with both ends at 4.
        m_selectionEnd = m_selectionStart + static_cast<int>(text.size());
        m_selectionStart = m_selectionEnd;
        m_editModified = true;
        return true;
    }
    void SetTypeEntries(const std::vector<std::u16string>&) override {}
    // The list starts with the given entry chosen, and it stays chosen because nothing here
    // changes it.
    void ShowTypeList(const LGridRect&, int index) override {
        m_typeShown = true;
        m_typeSelection = index;
    }
    void HideTypeList() override { m_typeShown = false; }
    bool IsTypeListShown() const override { return m_typeShown; }
    int GetTypeListSelection() const override { return m_typeSelection; }
    void ShowSuggestionsUnder(const LGridRect&) override {}
    void HideSuggestions() override {}
    // Suggestions never count as shown, so key handling never routes keys to a suggestions box.
    bool AreSuggestionsShown() const override { return false; }
    void RedrawSuggestions() override {}
    void TakeFocus() override {}
    void StartHoverTimer() override {}
    void StopHoverTimer() override {}
    // A null metrics object leaves nothing laid out, so the rectangles given to the edit and type
    // list carry no real positions.
    std::unique_ptr<LTextMetrics> CreateMetrics() override { return nullptr; }

private:
    LSuggestionsModel m_suggestions;
    bool m_editShown = false;
    std::u16string m_editText;
    bool m_editModified = false;
    int m_selectionStart = -1;
    int m_selectionEnd = -1;
    bool m_typeShown = false;
    int m_typeSelection = -1;
};
