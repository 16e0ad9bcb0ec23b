/*
 * Shows the JSON schema grid's core (LJSONSchemaGridCore) in a wx window: it paints through a
 * buffered DC, scrolls with the core's scroller and shows a hover tip. Mouse motion goes to the
 * core, which answers with a HoverAction to show the tip at the mouse, hide it, or leave it as it
 * is. Scrolling, a wheel turn, a press, leaving the window and opening a context menu each hide
 * the tip and clear the core's hover first.
 */
#include "grid/ui/LJSONSchemaGridView.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "grid/core/LGridColors.h"
#include "grid/core/LGridViewManager.h"
#include "grid/ui/LHoverContent.h"
#include "grid/ui/LMemDC.h"
#include "grid/ui/ScrollEvents.h"

namespace {

// The tip stands a little below and right of the mouse, so the pointer stays over the diagram.
const wxPoint kTipOffset(12, 18);

// A pixel size of (0, 10) gives a 10-pixel-high font of the same face; SetViewFont makes the
// italic font from it.
wxFont SmallFontOf(const wxFont& font) {
    wxFont small = font;
    small.SetPixelSize(wxSize(0, 10));
    return small;
}

// Always measures through a memory DC on its own 1 by 1 bitmap, whether or not the window is on
// screen. The members are declared bitmap, DC, canvas, so each is built from the one before.
class SchemaMetrics : public LTextMetrics {
public:
    SchemaMetrics(wxWindow* window, const LGridFonts& fonts)
        : m_bitmap(1, 1), m_dc(m_bitmap), m_canvas(m_dc, fonts) {
        (void)window;
    }
    int TextWidth(LGridFont font, std::u16string_view text) override {
        return m_canvas.TextWidth(font, text);
    }
    std::vector<int> PartialWidths(LGridFont font, std::u16string_view text) override {
        return m_canvas.PartialWidths(font, text);
    }
    int LineHeight(LGridFont font) override { return m_canvas.LineHeight(font); }

private:
    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
    LWxGridCanvas m_canvas;
};

} // namespace

LJSONSchemaGridView::LJSONSchemaGridView(wxWindow* parent, LGridViewManager* manager, wxWindowID id,
                                         const wxString& name)
    : LJSONSchemaGridCore(manager) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL | wxBORDER_NONE,
                     name);
    // SetViewFont runs before the tip exists and skips the tip while m_tip is null. The tip
    // therefore keeps its default GUI font until the next SetViewFont.
    SetViewFont(GetFont());
    SetNameTextColour(GetGridColors().nameText);
    m_tip = new LHoverContent(this);
    GetScroller().Attach(this);

    Bind(wxEVT_PAINT, &LJSONSchemaGridView::OnPaint, this);
    Bind(wxEVT_SIZE, &LJSONSchemaGridView::OnSizeEvent, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &LJSONSchemaGridView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &LJSONSchemaGridView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &LJSONSchemaGridView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &LJSONSchemaGridView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &LJSONSchemaGridView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &LJSONSchemaGridView::OnScroll, this);
    Bind(wxEVT_MOUSEWHEEL, &LJSONSchemaGridView::OnMouseWheel, this);
    Bind(wxEVT_SET_FOCUS, &LJSONSchemaGridView::OnSetFocus, this);
    Bind(wxEVT_LEFT_DOWN, &LJSONSchemaGridView::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &LJSONSchemaGridView::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &LJSONSchemaGridView::OnLeftUp, this);
    Bind(wxEVT_MOTION, &LJSONSchemaGridView::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &LJSONSchemaGridView::OnLeave, this);
    Bind(wxEVT_CONTEXT_MENU, &LJSONSchemaGridView::OnContextMenuEvent, this);
}

LJSONSchemaGridView::~LJSONSchemaGridView() {
    GetScroller().Detach();
    // The cards go while the window still stands; the tip is a child window.
    SetManager(nullptr);
    ReleaseTree();
}

void LJSONSchemaGridView::SetViewFont(const wxFont& font) {
    if (!font.IsOk())
        return;
    m_fonts.value = font;
    m_fonts.italic = SmallFontOf(font);
    m_fonts.italic.SetStyle(wxFONTSTYLE_ITALIC);
    m_fonts.small = SmallFontOf(font);
    if (m_tip)
        m_tip->SetTipFont(font);
    // Every valid font change here both relays out and redraws.
    Relayout();
    Redraw();
}

void LJSONSchemaGridView::Redraw() {
    Refresh(false);
}

void LJSONSchemaGridView::GetViewClientSize(int& width, int& height) const {
    wxWindow::GetClientSize(&width, &height);
}

std::unique_ptr<LTextMetrics> LJSONSchemaGridView::CreateMetrics() {
    return std::make_unique<SchemaMetrics>(this, m_fonts);
}

void LJSONSchemaGridView::GetFullClientSize(int& width, int& height) {
    FullClientSizeOf(*this, width, height);
}

int LJSONSchemaGridView::GetScrollBarPos(int bar) {
    return GetScrollPos(bar == 0 ? wxHORIZONTAL : wxVERTICAL);
}

void LJSONSchemaGridView::SetScrollBar(int bar, int position, int page, int range) {
    // Either bar shows whenever its range is above 0; with range 0 the position and page are
    // passed as 0.
    SetScrollbar(bar == 0 ? wxHORIZONTAL : wxVERTICAL, range > 0 ? position : 0, range > 0 ? page : 0, range);
}

void LJSONSchemaGridView::ScrollContent(int, int) {
    // No child control lies over the content, so a scroll is only a repaint.
    Refresh(false);
}

void LJSONSchemaGridView::HideTip() {
    // The core's hover and the tip are cleared together.
    ForgetHover();
    if (m_tip)
        m_tip->HideTip();
}

void LJSONSchemaGridView::OnPaint(wxPaintEvent&) {
    LMemDC dc(this);
    LWxGridCanvas canvas(dc, m_fonts);
    Paint(canvas);
}

void LJSONSchemaGridView::OnSizeEvent(wxSizeEvent& event) {
    event.Skip();
    // Showing or hiding a scroll bar sizes the window again.
    if (m_inSize)
        return;
    m_inSize = true;
    // The layout follows the new size first, and then the scroller adjusts to it.
    Relayout();
    GetScroller().OnSize();
    m_inSize = false;
}

void LJSONSchemaGridView::OnScroll(wxScrollWinEvent& event) {
    HideTip();
    ForwardScrollEvent(GetScroller(), event);
}

void LJSONSchemaGridView::OnMouseWheel(wxMouseEvent& event) {
    HideTip();
    // The tip goes at any wheel turn, horizontal ones included, but only vertical turns scroll.
    // The rotation is scaled by 8 (a notch of 120 becomes 960), and -1 lines stands for a page.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        return;
    m_wheelLines = event.IsPageScroll() ? -1 : event.GetLinesPerAction();
    GetScroller().OnMouseWheel(event.GetWheelRotation() * 8);
}

void LJSONSchemaGridView::OnSetFocus(wxFocusEvent& event) {
    event.Skip();
    if (GetManager() != nullptr)
        GetManager()->OnViewActivated();
}

void LJSONSchemaGridView::OnLeftDown(wxMouseEvent& event) {
    // A press only hides the tip; the core hears of the click on release.
    HideTip();
    event.Skip();
}

void LJSONSchemaGridView::OnLeftUp(wxMouseEvent& event) {
    bool takeFocus = false;
    // The core sets takeFocus when the click should give the window the focus; otherwise it stays
    // false.
    OnLeftButtonUp(event.GetX(), event.GetY(), takeFocus);
    if (takeFocus)
        SetFocus();
    event.Skip();
}

void LJSONSchemaGridView::OnMotion(wxMouseEvent& event) {
    const HoverAction action = OnMouseMove(event.GetX(), event.GetY());
    if (action.kind == HoverAction::Show) {
        // The tip's point is the mouse in screen pixels plus kTipOffset, so a mouse at screen
        // (400, 300) places the tip at (412, 318). Any other kind of action leaves the tip as it
        // is.
        const wxPoint at = ClientToScreen(event.GetPosition()) + kTipOffset;
        m_tip->ShowTip(action.text, &at);
    } else if (action.kind == HoverAction::Hide) {
        m_tip->HideTip();
    }
}

void LJSONSchemaGridView::OnLeave(wxMouseEvent& event) {
    // Skip lets other handlers see the leave as well.
    HideTip();
    event.Skip();
}

void LJSONSchemaGridView::OnContextMenuEvent(wxContextMenuEvent& event) {
    HideTip();
    wxPoint screen = event.GetPosition();
    // A menu asked for from the keyboard comes with wxDefaultPosition, and the mouse's position is
    // used instead.
    if (screen == wxDefaultPosition)
        screen = wxGetMousePosition();
    const wxPoint client = ScreenToClient(screen);
    OnContextMenu(screen.x, screen.y, client.x, client.y);
}
