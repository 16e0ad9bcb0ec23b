// The read-only JSON Schema diagram window: the cards of its core (LJSONSchemaGridCore) painted
// into a buffered DC, scrolled with LWndScroller, with the hover tip (LHoverContent) over
// keyword names and values that the cards cut off. Its owner (the schema document view) builds
// the cards and answers the manager calls.
#pragma once

#include <memory>

#include <wx/font.h>
#include <wx/window.h>

#include "grid/core/LJSONSchemaGridCore.h"
#include "grid/ui/LWxGridCanvas.h"

class LHoverContent;

class LJSONSchemaGridView : public wxWindow, public LJSONSchemaGridCore, private LScrollWindowInterface {
public:
    LJSONSchemaGridView(wxWindow* parent, LGridViewManager* manager, wxWindowID id = wxID_ANY,
                        const wxString& name = "GridView");
    ~LJSONSchemaGridView() override;

    // The font of names, values and labels; the badges and keywords take its small size, the tip
    // the font itself.
    void SetViewFont(const wxFont& font);
    LHoverContent* GetHoverTip() const { return m_tip; }

    // LGridViewBase
    void Redraw() override;
    void GetViewClientSize(int& width, int& height) const override;

protected:
    std::unique_ptr<LTextMetrics> CreateMetrics() override;

private:
    // LScrollWindowInterface
    void GetFullClientSize(int& width, int& height) override;
    int GetScrollBarPos(int bar) override;
    void SetScrollBar(int bar, int position, int page, int range) override;
    void ScrollContent(int dx, int dy) override;
    int GetWheelScrollLines() override { return m_wheelLines; }

    void HideTip();
    void OnPaint(wxPaintEvent& event);
    void OnSizeEvent(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnContextMenuEvent(wxContextMenuEvent& event);

    LGridFonts m_fonts;
    LHoverContent* m_tip = nullptr;
    int m_wheelLines = 3;
    bool m_inSize = false;
};
