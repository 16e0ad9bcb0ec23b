/*
 * Drives the read-only schema diagram. A layout pass runs the root card's DrawSchema with text
 * metrics only, and its result sizes the scroller. Paint runs the same DrawSchema onto the canvas
 * at the scroll position. HitAt maps client points into diagram coordinates for the mouse
 * handlers. The last hovered box, part and keyword row are remembered, so a mouse move reports a
 * tip change only when what lies under the pointer changes. A root change or a collapse toggle
 * forgets them first.
 */
#include "grid/core/LJSONSchemaGridCore.h"

#include "grid/core/LGridViewManager.h"

LJSONSchemaGridCore::LJSONSchemaGridCore(LGridViewManager* manager) : LGridViewBase(manager) {
    m_rowHeight = kRowHeight;
    m_rowStep = kColumnStep;
    // A vertical line request moves by one row height, 20 units.
    m_scroller.SetLineStep(kRowHeight);
}

std::unique_ptr<LGridBox> LJSONSchemaGridCore::CreateBox() {
    return std::make_unique<LJSONSchemaGridBox>(this);
}

void LJSONSchemaGridCore::SetRoot(std::unique_ptr<LGridBox> root) {
    // The remembered hover box belongs to the old tree and must not outlive it.
    ForgetHover();
    LGridViewBase::SetRoot(std::move(root));
    Relayout();
    Redraw();
}

LJSONSchemaGridBox* LJSONSchemaGridCore::GetSchemaRoot() const {
    // Any root of another box class gives null, and layout, painting and hit tests then do
    // nothing.
    return m_root != nullptr && m_root->GetBoxClass() == 2 ? static_cast<LJSONSchemaGridBox*>(m_root)
                                                           : nullptr;
}

void LJSONSchemaGridCore::Relayout() {
    int width = 0;
    int height = 0;
    GetViewClientSize(width, height);
    LJSONSchemaGridBox* root = GetSchemaRoot();
    // Metrics are made only when there is a schema root; null metrics are treated like no root.
    std::unique_ptr<LTextMetrics> metrics = root != nullptr ? CreateMetrics() : nullptr;
    if (root == nullptr || metrics == nullptr) {
        // A display size of 0 on both axes makes the scroller hide both bars.
        m_scroller.SetDisplaySize(0, 0);
        return;
    }
    LSchemaDrawContext ctx;
    ctx.metrics = metrics.get();
    ctx.layoutOnly = true;
    ctx.columnWidth = 0;
    ctx.clientWidth = 0;
    ctx.rowHeight = m_rowHeight;
    ctx.columnStep = kColumnStep;
    // widestRight enters as the client width and is read back after the layout pass as the
    // diagram's horizontal extent.
    ctx.widestRight = width;
    const int total = root->DrawSchema(ctx, kOrigin, kOrigin, true);
    // kOrigin is added on both sides: total 300 and widestRight 800 give a display of 840 by 340.
    m_scroller.SetDisplaySize(ctx.widestRight + 2 * kOrigin, total + 2 * kOrigin);
}

void LJSONSchemaGridCore::SetAllExpanded(bool expand) {
    if (m_root == nullptr)
        return;
    m_root->SetExpanded(expand);
    Relayout();
    Redraw();
}

void LJSONSchemaGridCore::Paint(LGridCanvas& canvas) {
    int width = 0;
    int height = 0;
    GetViewClientSize(width, height);
    // The whole client area is filled first, so without a schema root only the background shows.
    canvas.FillRect({0, 0, width, height}, kBackground);
    // A schema without sub-nodes still shows its one card.
    LJSONSchemaGridBox* root = GetSchemaRoot();
    if (root == nullptr)
        return;
    LSchemaDrawContext ctx;
    // The canvas also measures, so painting wraps text with the fonts it draws with.
    ctx.metrics = &canvas;
    ctx.canvas = &canvas;
    ctx.columnWidth = kColumnWidth;
    ctx.clientWidth = width;
    ctx.clientHeight = height;
    ctx.rowHeight = m_rowHeight;
    ctx.columnStep = kColumnStep;
    // The last DrawSchema argument is false here and true in Relayout, so the same call lays out
    // or paints.
    ctx.scrollX = m_scroller.GetPosX();
    ctx.scrollY = m_scroller.GetPosY();
    ctx.nameText = m_nameText;
    root->DrawSchema(ctx, kOrigin, kOrigin, false);
}

LJSONSchemaGridBox* LJSONSchemaGridCore::HitAt(int clientX, int clientY, int& part, int& keywordIndex) const {
    part = kSchemaPartNone;
    keywordIndex = -1;
    LJSONSchemaGridBox* root = GetSchemaRoot();
    if (root == nullptr)
        return nullptr;
    // Adding the scroll position turns a client point into the diagram space that DrawSchema lays
    // out from kOrigin.
    return root->HitTestSchema(clientX + m_scroller.GetPosX(), clientY + m_scroller.GetPosY(), m_rowHeight,
                               part, keywordIndex);
}

void LJSONSchemaGridCore::ForgetHover() {
    m_hoverBox = nullptr;
    m_hoverPart = kSchemaPartNone;
    m_hoverKeyword = -1;
}

bool LJSONSchemaGridCore::OnLeftButtonUp(int clientX, int clientY, bool& takeFocus) {
    takeFocus = false;
    int part = kSchemaPartNone;
    int keyword = -1;
    LJSONSchemaGridBox* box = HitAt(clientX, clientY, part, keyword);
    if (box == nullptr) {
        // A release over empty space gives the window the focus and needs no redraw.
        takeFocus = true;
        return false;
    }
    // Releases on any other part of a card do nothing.
    if (part != kSchemaPartToggle)
        return false;
    box->SetCollapsed(!box->IsCollapsed());
    // Cards below the toggled one move, so the remembered hover may no longer match what is under
    // the pointer.
    ForgetHover();
    Relayout();
    Redraw();
    return true;
}

void LJSONSchemaGridCore::OnContextMenu(int screenX, int screenY, int clientX, int clientY) {
    if (m_manager == nullptr)
        return;
    int part = kSchemaPartNone;
    int keyword = -1;
    LJSONSchemaGridBox* box = HitAt(clientX, clientY, part, keyword);
    // box is null and part stays none when the click misses every card; the manager is still
    // asked.
    m_manager->ShowContextMenu(screenX, screenY, box, part);
}

LJSONSchemaGridCore::HoverAction LJSONSchemaGridCore::OnMouseMove(int clientX, int clientY) {
    int part = kSchemaPartNone;
    int keyword = -1;
    LJSONSchemaGridBox* box = HitAt(clientX, clientY, part, keyword);
    const std::u16string text = box != nullptr ? box->GetHoverText(part, keyword) : std::u16string();
    // An unchanged target returns Nothing, so a shown tip stays up. Moving over no card with
    // nothing remembered also lands here.
    if (box == m_hoverBox && part == m_hoverPart && keyword == m_hoverKeyword)
        return {};
    HoverAction action;
    // Shorter texts hide the tip and forget the hover, so Hide comes again on each move over such
    // a card.
    if (text.size() >= LJSONSchemaGridBox::kTipLength) {
        action.kind = HoverAction::Show;
        action.text = text;
        m_hoverBox = box;
        m_hoverPart = part;
        m_hoverKeyword = keyword;
    } else {
        action.kind = HoverAction::Hide;
        ForgetHover();
    }
    return action;
}
