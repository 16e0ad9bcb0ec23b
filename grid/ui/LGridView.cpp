/*
 * Joins the grid's core (LGridViewCore) to a wx window. The window creates three child controls
 * and keeps them for the core: the edit and the type list start hidden, and the suggestions box is
 * the third. The bound handlers turn wx events into the core's terms (LGridKey, client pixels,
 * modifier flags) and pass them to the core's methods. The core calls back through the overridden
 * methods that show, hide, read and move these controls, set the scroll bars and measure text. The
 * fonts are made before the controls take them, and the destructor destroys the controls before
 * the core goes.
 */
#include "grid/ui/LGridView.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "grid/core/LGridViewManager.h"
#include "grid/ui/LGridComboBox.h"
#include "grid/ui/LGridEdit.h"
#include "grid/ui/LMemDC.h"
#include "grid/ui/LSuggestionsBox.h"
#include "grid/ui/ScrollEvents.h"

using qv::text::FromU16;
using qv::text::ToU16;

namespace {

// At most this many suggestion rows show at once; it is set once in the constructor.
constexpr int kSuggestionRows = 10;

// Measures in the window's fonts through a DC of its own: the window's while it is on screen
// (the DC painting uses), else a memory DC.
class WindowMetrics : public LTextMetrics {
public:
    // Members are declared bitmap, DC, canvas, so each already exists when the next is built from
    // it. The bitmap is made even when a client DC is used.
    WindowMetrics(wxWindow* window, const LGridFonts& fonts)
        : m_bitmap(1, 1), m_dc(MakeDC(window, m_bitmap)), m_canvas(*m_dc, fonts) {}
    int TextWidth(LGridFont font, std::u16string_view text) override {
        return m_canvas.TextWidth(font, text);
    }
    std::vector<int> PartialWidths(LGridFont font, std::u16string_view text) override {
        return m_canvas.PartialWidths(font, text);
    }
    int LineHeight(LGridFont font) override { return m_canvas.LineHeight(font); }
    int MaxAsciiAdvance(LGridFont font) override { return m_canvas.MaxAsciiAdvance(font); }

private:
    // IsShownOnScreen also looks at the parents, so a view inside a hidden parent measures through
    // the memory DC.
    static std::unique_ptr<wxDC> MakeDC(wxWindow* window, wxBitmap& bitmap) {
        if (window->IsShownOnScreen())
            return std::make_unique<wxClientDC>(window);
        return std::make_unique<wxMemoryDC>(bitmap);
    }
    wxBitmap m_bitmap; // drawn on while the window is hidden
    std::unique_ptr<wxDC> m_dc;
    LWxGridCanvas m_canvas;
};

// The view font's face at a small size: type labels (italic) and child counts.
wxFont SmallFontOf(const wxFont& font, bool italic) {
    wxFont small = font;
    // A pixel size of (0, 10) makes the font 10 pixels high in the same face and lets its width
    // follow, whatever size the view font has.
    small.SetPixelSize(wxSize(0, 10));
    if (italic)
        small.SetStyle(wxFONTSTYLE_ITALIC);
    return small;
}

// A negative Width() or Height() becomes 0, so a wxRect never gets a negative size: a width of -6
// turns into 0.
wxRect ToWxRect(const LGridRect& rect) {
    return wxRect(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
}

} // namespace

// Main and keypad keys of the same meaning give one LGridKey. + and - are named only from the
// keypad. Every other key, letters included, is Other, and the callers read the modifiers from the
// event themselves.
LGridKey GridKeyOf(const wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_TAB:
        return LGridKey::Tab;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return LGridKey::Enter;
    case WXK_ESCAPE:
        return LGridKey::Escape;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        return LGridKey::PageUp;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        return LGridKey::PageDown;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        return LGridKey::Home;
    case WXK_END:
    case WXK_NUMPAD_END:
        return LGridKey::End;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return LGridKey::Up;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return LGridKey::Down;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        return LGridKey::Left;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        return LGridKey::Right;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        return LGridKey::Delete;
    case WXK_NUMPAD_ADD:
        return LGridKey::KeypadAdd;
    case WXK_NUMPAD_SUBTRACT:
        return LGridKey::KeypadSubtract;
    default:
        return LGridKey::Other;
    }
}

LGridView::LGridView(wxWindow* parent, LGridViewNodeFactory* factory, LGridViewManager* manager,
                     wxWindowID id, const wxPoint& pos, const wxSize& size, const wxString& name)
    : LGridViewCore(factory, manager), m_timer(this) {
    // wxBG_STYLE_PAINT leaves all drawing, background included, to OnPaint; it is set before the
    // window is created.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxWANTS_CHARS makes Tab and Enter arrive at OnKeyDownEvent instead of moving the focus
    // between controls.
    wxWindow::Create(parent, id, pos, size, wxWANTS_CHARS | wxVSCROLL | wxHSCROLL | wxBORDER_NONE, name);
    // The view font starts as the window's own font, and the two small fonts are derived from it
    // the same way SetViewFont derives them.
    m_fonts.value = GetFont();
    m_fonts.italic = SmallFontOf(m_fonts.value, true);
    m_fonts.small = SmallFontOf(m_fonts.value, false);
    m_suggestionsFont = GetFont();
    // The controls are created after the fonts because each takes one at once.
    m_edit = new LGridEdit(this);
    m_edit->Create(this);
    m_edit->SetFont(m_fonts.value);
    m_combo = new LGridComboBox(this);
    m_combo->Create(this);
    m_combo->SetFont(m_fonts.italic);
    m_suggestions = new LSuggestionsBox();
    m_suggestions->Create(this, m_suggestionsFont);
    m_suggestions->SetMaxRows(kSuggestionRows);
    // The scroller is attached to this window, and one line scroll moves by one row height.
    GetScroller().Attach(this);
    GetScroller().SetLineStep(GetRowHeight());

    Bind(wxEVT_PAINT, &LGridView::OnPaint, this);
    Bind(wxEVT_SIZE, &LGridView::OnSizeEvent, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &LGridView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &LGridView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &LGridView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &LGridView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &LGridView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &LGridView::OnScroll, this);
    Bind(wxEVT_MOUSEWHEEL, &LGridView::OnMouseWheel, this);
    Bind(wxEVT_SET_FOCUS, &LGridView::OnSetFocus, this);
    Bind(wxEVT_LEFT_DOWN, &LGridView::OnLeftDown, this);
    // A second press soon after the first comes as a double click: it is a press all the same.
    Bind(wxEVT_LEFT_DCLICK, &LGridView::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &LGridView::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &LGridView::OnRightDown, this);
    Bind(wxEVT_MOTION, &LGridView::OnMotion, this);
    Bind(wxEVT_CONTEXT_MENU, &LGridView::OnContextMenuEvent, this);
    // m_timer was built with this window as its owner, so its ticks arrive here as wxEVT_TIMER.
    Bind(wxEVT_TIMER, &LGridView::OnTimer, this);
    Bind(wxEVT_KEY_DOWN, &LGridView::OnKeyDownEvent, this);
}

LGridView::~LGridView() {
    // The timer stops first, so no hover tick reaches a view that is being taken apart.
    m_timer.Stop();
    GetScroller().Detach();
    // The controls go before the core they call.
    DestroyChildren();
    // Cleared after DestroyChildren. HideSuggestions and AreSuggestionsShown test m_suggestions
    // for null and then do nothing, and the shown flags report no control as up.
    m_edit = nullptr;
    m_combo = nullptr;
    m_suggestions = nullptr;
    m_editShown = false;
    m_comboShown = false;
}

void LGridView::SetViewFont(const wxFont& font, bool measureRowHeight, bool relayout) {
    // An invalid font is ignored and every font stays as it was.
    if (!font.IsOk())
        return;
    m_fonts.value = font;
    m_fonts.italic = SmallFontOf(font, true);
    m_fonts.small = SmallFontOf(font, false);
    m_edit->SetFont(m_fonts.value);
    m_combo->SetFont(m_fonts.italic);
    if (measureRowHeight) {
        wxBitmap bitmap(1, 1);
        wxMemoryDC dc(bitmap);
        dc.SetFont(font);
        // The row height is the text height of "M" plus 2. For example, a 15-pixel "M" gives
        // 17-pixel rows, and in compact mode a step of 8 (17 / 2 in integer division).
        SetRowHeight(dc.GetTextExtent("M").y + 2);
        // The rows' step follows the new height (half of it in compact mode).
        SetRowStep(IsCompactMode() ? GetRowHeight() / 2 : GetRowHeight());
    }
    // Heights measured in the old font no longer hold, so the tree forgets them even when no
    // relayout follows now.
    if (GetRoot() != nullptr)
        GetRoot()->ForgetMeasuredHeights();
    if (relayout) {
        // Without relayout, nothing is laid out or redrawn here.
        Relayout();
        Redraw();
    }
}

void LGridView::SetSuggestionsFont(const wxFont& font) {
    m_suggestionsFont = font;
    // The box takes the font through SetOwnerFont, and m_suggestionsFont keeps it for
    // GetSuggestionsFont.
    m_suggestions->SetOwnerFont(font);
}

void LGridView::Redraw() {
    Refresh(false);
}

void LGridView::GetViewClientSize(int& width, int& height) const {
    wxWindow::GetClientSize(&width, &height);
}

LSuggestionsModel* LGridView::GetSuggestions() {
    // Null once the destructor has cleared m_suggestions.
    return m_suggestions != nullptr ? &m_suggestions->Model() : nullptr;
}

int LGridView::GetEditSelectionEnd() const {
    // Returns -1 when no edit is open. Otherwise it returns the selection's end, which equals the
    // caret position when nothing is selected.
    if (!m_editShown)
        return -1;
    long from = 0;
    long to = 0;
    m_edit->GetSelection(&from, &to);
    return static_cast<int>(to);
}

void LGridView::SelectEditRange(int start, int end) {
    if (!m_editShown)
        return;
    // Does nothing while the edit is hidden. ShowPosition scrolls the edit so the start of the
    // range is in view.
    m_edit->SetSelection(start, end);
    m_edit->ShowPosition(start);
}

std::unique_ptr<LTextMetrics> LGridView::CreateMetrics() {
    return std::make_unique<WindowMetrics>(this, m_fonts);
}

// The edit.

void LGridView::ShowEdit(const LGridRect& rect, const std::u16string& text, std::uint32_t colour) {
    // ChangeValue sends no wxEVT_TEXT, so filling the edit does not reach OnEditTextChanged.
    // DiscardEdits then clears the modified flag, so IsEditModified reports only what the user
    // changes.
    m_edit->SetForegroundColour(GridColour(colour));
    m_edit->SetBackgroundColour(*wxWHITE);
    m_edit->ChangeValue(FromU16(text));
    m_edit->DiscardEdits();
    // The edit is sized to the box's rect before it shows and takes the focus, so keys go to it at
    // once.
    m_edit->SetSize(ToWxRect(rect));
    m_edit->Show();
    m_edit->SetFocus();
    m_editShown = true;
}

void LGridView::MoveEdit(const LGridRect& rect) {
    if (m_editShown)
        m_edit->SetSize(ToWxRect(rect));
}

void LGridView::HideEdit() {
    // The flag drops first. The text is then emptied without a text event and the modified flag is
    // cleared, so a hidden edit reads as empty and unmodified.
    m_editShown = false;
    m_edit->Hide();
    m_edit->ChangeValue(wxEmptyString);
    m_edit->DiscardEdits();
}

std::u16string LGridView::ReadEditText() const {
    return ToU16(m_edit->GetValue());
}

bool LGridView::IsEditModified() const {
    return m_edit->IsModified();
}

// The chosen text counts as the user's change: MarkDirty sets the modified flag that ChangeValue
// leaves alone. SetSelection(-1, -1) selects all of the text, and the view scrolls to its end.
void LGridView::PutChosenText(const std::u16string& text) {
    m_edit->ChangeValue(FromU16(text));
    m_edit->MarkDirty();
    m_edit->SetSelection(-1, -1);
    m_edit->ShowPosition(m_edit->GetLastPosition());
}

int LGridView::GetEditCaretTop() const {
    // PositionToCoords gives wxDefaultPosition when it cannot place the caret; that case and a
    // caret above the top both read as 0.
    const wxPoint at = m_edit->PositionToCoords(m_edit->GetInsertionPoint());
    return at == wxDefaultPosition ? 0 : std::max(0, at.y);
}

int LGridView::GetEditLineCount() const {
    return m_edit->GetNumberOfLines();
}

int LGridView::GetEditHeight() const {
    return m_edit->GetSize().y;
}

int LGridView::GetEditCaretLine() const {
    long x = 0;
    long y = 0;
    // The caret's line, counted from 0; it is 0 when the position cannot be converted.
    return m_edit->PositionToXY(m_edit->GetInsertionPoint(), &x, &y) ? static_cast<int>(y) : 0;
}

void LGridView::SetEditCaretLine(int line) {
    // XYToPosition gives -1 for a line the text does not have, and the caret then stays where it
    // was.
    const long at = m_edit->XYToPosition(0, line);
    if (at < 0)
        return;
    m_edit->SetInsertionPoint(at);
    m_edit->ShowPosition(at);
}

// Returns false and changes nothing when no text is selected. Otherwise the caret lands just after
// the replacement: replacing positions 3 to 7 with "ab" leaves it at 5.
bool LGridView::ReplaceEditSelectionText(const std::u16string& text) {
    long from = 0;
    long to = 0;
    m_edit->GetSelection(&from, &to);
    if (from == to)
        return false;
    const wxString replacement = FromU16(text);
    m_edit->Replace(from, to, replacement);
    const long caret = from + static_cast<long>(replacement.length());
    m_edit->SetInsertionPoint(caret);
    m_edit->ShowPosition(caret);
    return true;
}

// The type list.

void LGridView::SetTypeEntries(const std::vector<std::u16string>& labels) {
    // The labels replace the old entries in order, so entry i is label i.
    m_combo->Clear();
    for (const std::u16string& label : labels)
        m_combo->Append(FromU16(label));
}

void LGridView::ShowTypeList(const LGridRect& rect, int index) {
    // The toolkit's list needs its own height at least.
    wxRect at = ToWxRect(rect);
    // For example, a 14-pixel box whose list has a best height of 23 is shown 23 pixels high.
    at.height = std::max(at.height, m_combo->GetBestSize().y);
    m_combo->SetSize(at);
    // An index outside the list, -1 included, leaves the current selection as it was.
    if (index >= 0 && static_cast<unsigned>(index) < m_combo->GetCount())
        m_combo->SetSelection(index);
    m_combo->Show();
    m_combo->SetFocus();
    m_comboShown = true;
}

void LGridView::HideTypeList() {
    m_comboShown = false;
    m_combo->Hide();
}

int LGridView::GetTypeListSelection() const {
    return m_combo->GetSelection();
}

// The suggestions.

void LGridView::ShowSuggestionsUnder(const LGridRect& editRect) {
    // The box is no wider than the edit and stands 2 pixels under its bottom edge. Its point is
    // given in screen coordinates.
    m_suggestions->SetMaxWidth(editRect.Width());
    m_suggestions->Move(ClientToScreen(wxPoint(editRect.left, editRect.bottom + 2)));
    m_suggestions->ShowFitted();
}

void LGridView::HideSuggestions() {
    // Does nothing when the box is already gone or hidden.
    if (m_suggestions != nullptr && m_suggestions->IsShown())
        m_suggestions->Hide();
}

bool LGridView::AreSuggestionsShown() const {
    return m_suggestions != nullptr && m_suggestions->IsShown();
}

void LGridView::RedrawSuggestions() {
    m_suggestions->Refresh();
}

void LGridView::TakeFocus() {
    SetFocus();
}

void LGridView::StartHoverTimer() {
    // OnTimer hands each tick to the core's OnHoverTimer.
    m_timer.Start(kHoverMilliseconds);
}

void LGridView::StopHoverTimer() {
    m_timer.Stop();
}

// Scrolling.

void LGridView::GetFullClientSize(int& width, int& height) {
    FullClientSizeOf(*this, width, height);
}

int LGridView::GetScrollBarPos(int bar) {
    // Bar 0 is the horizontal bar; any other value is the vertical one.
    return GetScrollPos(bar == 0 ? wxHORIZONTAL : wxVERTICAL);
}

void LGridView::SetScrollBar(int bar, int position, int page, int range) {
    // The boxes always fit the width: a horizontal bar for the last pixels or two would only
    // take room.
    if (bar == 0 && range - page <= 2)
        range = 0;
    SetScrollbar(bar == 0 ? wxHORIZONTAL : wxVERTICAL, range > 0 ? position : 0, range > 0 ? page : 0, range);
}

void LGridView::ScrollContent(int dx, int dy) {
    // The edit and the type list are children placed in client pixels, so they move with the
    // content by the same dx and dy. Everything else is repainted.
    if (m_editShown)
        m_edit->Move(m_edit->GetPosition() + wxPoint(dx, dy));
    if (m_comboShown)
        m_combo->Move(m_combo->GetPosition() + wxPoint(dx, dy));
    Refresh(false);
}

void LGridView::ScrollByWheel(const wxMouseEvent& event) {
    // Only vertical turns scroll. m_wheelLines is -1 for a page-wise wheel and otherwise the lines
    // per notch, and the scroller reads it back through GetWheelScrollLines. The rotation is
    // scaled by 8, so a notch of 120 arrives as 960.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        return;
    m_wheelLines = event.IsPageScroll() ? -1 : event.GetLinesPerAction();
    GetScroller().OnMouseWheel(event.GetWheelRotation() * 8);
}

// Events.

void LGridView::OnPaint(wxPaintEvent&) {
    // LMemDC buffers the painting, and the core's Paint draws through a canvas in the view's
    // fonts.
    LMemDC dc(this);
    LWxGridCanvas canvas(dc, m_fonts);
    Paint(canvas);
}

void LGridView::OnSizeEvent(wxSizeEvent& event) {
    // Skip lets the toolkit's own size handling run as well, whether or not the core is told of
    // the size.
    event.Skip();
    // Showing or hiding a scroll bar sizes the window again.
    if (m_inSize)
        return;
    m_inSize = true;
    LGridViewCore::OnSize();
    m_inSize = false;
}

void LGridView::OnScroll(wxScrollWinEvent& event) {
    ForwardScrollEvent(GetScroller(), event);
}

void LGridView::OnMouseWheel(wxMouseEvent& event) {
    ScrollByWheel(event);
}

void LGridView::OnSetFocus(wxFocusEvent& event) {
    event.Skip();
    // The manager hears when this view takes the focus; a view without a manager does nothing
    // more.
    if (GetManager() != nullptr)
        GetManager()->OnViewActivated();
}

void LGridView::OnLeftDown(wxMouseEvent& event) {
    // The core gets client pixels, and Skip lets the default handling go on after it.
    OnLeftButtonDown(event.GetX(), event.GetY());
    event.Skip();
}

void LGridView::OnLeftUp(wxMouseEvent& event) {
    OnLeftButtonUp(event.GetX(), event.GetY(), event.ShiftDown(), event.ControlDown());
    event.Skip();
}

void LGridView::OnRightDown(wxMouseEvent& event) {
    // The toolkit opens the context menu on this button's press: the box is selected first.
    OnRightButton(event.GetX(), event.GetY());
    event.Skip();
}

void LGridView::OnMotion(wxMouseEvent& event) {
    // The core gets the left button both as a bool and as a bit in flags, with Shift and Ctrl as
    // further bits.
    int flags = 0;
    if (event.LeftIsDown())
        flags |= kGridMouseLeft;
    if (event.ShiftDown())
        flags |= kGridKeyShift;
    if (event.ControlDown())
        flags |= kGridKeyControl;
    OnMouseMove(event.GetX(), event.GetY(), event.LeftIsDown(), flags);
}

void LGridView::OnContextMenuEvent(wxContextMenuEvent& event) {
    wxPoint screen = event.GetPosition();
    // A menu asked for from the keyboard comes with wxDefaultPosition, and the mouse's position is
    // used instead. The core gets both the screen point and the client point.
    if (screen == wxDefaultPosition)
        screen = wxGetMousePosition();
    const wxPoint client = ScreenToClient(screen);
    OnContextMenu(screen.x, screen.y, client.x, client.y);
}

void LGridView::OnTimer(wxTimerEvent&) {
    OnHoverTimer();
}

void LGridView::OnKeyDownEvent(wxKeyEvent& event) {
    const LGridKey key = GridKeyOf(event);
    // A key taken by the filter or by the core stops here. Only other keys are skipped on, so the
    // toolkit can still turn them into character events.
    if (FilterKey(key, 1) || OnKeyDown(key, event.ControlDown()))
        return;
    event.Skip();
}
