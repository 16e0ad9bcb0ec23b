// The editable grid window: the box tree of its core (LGridViewCore) painted into a buffered DC,
// scrolled with LWndScroller, with the in-place edit, the value-type list and the name
// suggestions as its controls. Its creator hands in the view font (the editor font) and the
// suggestions font (the application's medium font), a node factory for new boxes and a manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "grid/core/LGridViewCore.h"
#include "grid/ui/LWxGridCanvas.h"

class LGridComboBox;
class LGridEdit;
class LSuggestionsBox;
class wxKeyEvent;

// The grid's name of a key.
LGridKey GridKeyOf(const wxKeyEvent& event);

class LGridView : public wxWindow, public LGridViewCore, private LScrollWindowInterface {
public:
    LGridView(wxWindow* parent, LGridViewNodeFactory* factory, LGridViewManager* manager,
              wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, const wxString& name = "GridView");
    ~LGridView() override;

    // The font of names, values and the edit; the type labels and child counts follow it. With
    // measureRowHeight the row height becomes the height of "M" + 2.
    void SetViewFont(const wxFont& font, bool measureRowHeight, bool relayout);
    const LGridFonts& GetFonts() const { return m_fonts; }
    // The font of the suggestions box: its rows are drawn a little larger than it.
    void SetSuggestionsFont(const wxFont& font);
    const wxFont& GetSuggestionsFont() const { return m_suggestionsFont; }
    LSuggestionsBox* GetSuggestionsBox() const { return m_suggestions; }
    LGridEdit* GetEdit() const { return m_edit; }
    LGridComboBox* GetTypeCombo() const { return m_combo; }
    // A wheel turn over the grid or its edit.
    void ScrollByWheel(const wxMouseEvent& event);

    // LGridViewBase
    void Redraw() override;
    void GetViewClientSize(int& width, int& height) const override;
    LSuggestionsModel* GetSuggestions() override;
    // LGridViewCore: the open edit's selection.
    int GetEditSelectionEnd() const override;
    void SelectEditRange(int start, int end) override;

protected:
    // LGridViewCore's controls.
    void ShowEdit(const LGridRect& rect, const std::u16string& text, std::uint32_t colour) override;
    void MoveEdit(const LGridRect& rect) override;
    void HideEdit() override;
    bool IsEditShown() const override { return m_editShown; }
    std::u16string ReadEditText() const override;
    bool IsEditModified() const override;
    void PutChosenText(const std::u16string& text) override;
    int GetEditCaretTop() const override;
    int GetEditLineCount() const override;
    int GetEditHeight() const override;
    int GetEditCaretLine() const override;
    void SetEditCaretLine(int line) override;
    bool ReplaceEditSelectionText(const std::u16string& text) override;
    void SetTypeEntries(const std::vector<std::u16string>& labels) override;
    void ShowTypeList(const LGridRect& rect, int index) override;
    void HideTypeList() override;
    bool IsTypeListShown() const override { return m_comboShown; }
    int GetTypeListSelection() const override;
    void ShowSuggestionsUnder(const LGridRect& editRect) override;
    void HideSuggestions() override;
    bool AreSuggestionsShown() const override;
    void RedrawSuggestions() override;
    void TakeFocus() override;
    void StartHoverTimer() override;
    void StopHoverTimer() override;
    std::unique_ptr<LTextMetrics> CreateMetrics() override;

private:
    // LScrollWindowInterface
    void GetFullClientSize(int& width, int& height) override;
    int GetScrollBarPos(int bar) override;
    void SetScrollBar(int bar, int position, int page, int range) override;
    void ScrollContent(int dx, int dy) override;
    int GetWheelScrollLines() override { return m_wheelLines; }

    void OnPaint(wxPaintEvent& event);
    void OnSizeEvent(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnContextMenuEvent(wxContextMenuEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnKeyDownEvent(wxKeyEvent& event);

    LGridFonts m_fonts;
    wxFont m_suggestionsFont;
    LGridEdit* m_edit = nullptr;
    LGridComboBox* m_combo = nullptr;
    LSuggestionsBox* m_suggestions = nullptr;
    bool m_editShown = false;
    bool m_comboShown = false;
    wxTimer m_timer;
    int m_wheelLines = 3;
    bool m_inSize = false;
};
