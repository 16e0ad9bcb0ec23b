// The hover tip: a small popup with one line of text that never takes the focus, shown beside
// the mouse over a text the window cuts off.
#pragma once

#include <string>

#include <wx/font.h>
#include <wx/popupwin.h>

class LHoverContent : public wxPopupWindow {
public:
    static constexpr std::uint32_t kBackground = 0xFAC8C8;

    // Created hidden, owned by the parent; its font is the default GUI font.
    explicit LHoverContent(wxWindow* parent);

    // Shows the text on one line at the screen point (the mouse's when null), without
    // activating the tip.
    void ShowTip(const std::u16string& text, const wxPoint* screenPoint);
    void HideTip();
    void SetTipFont(const wxFont& font);
    const std::u16string& GetText() const { return m_text; }
    // Windows never take the focus from their owner through the tip.
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);

    wxPoint m_point;
    std::u16string m_text;
    wxFont m_font;
};
