// The read-only schema grid without its toolkit: the root card, layout and painting of the
// diagram, the scroll state, the mouse (collapse arrows, focus, context menu) and the hover tip's
// decisions. No selection, editing or undo. The window (grid/ui LJSONSchemaGridView, or a fake in
// the tests) supplies the metrics and shows what the operations decide.
#pragma once

#include <memory>
#include <string>

#include "grid/core/LGridViewBase.h"
#include "grid/core/LJSONSchemaGridBox.h"

class LJSONSchemaGridCore : public LGridViewBase {
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kColumnStep = 270;
    static constexpr int kColumnWidth = 240;
    static constexpr int kOrigin = 20; // the root card's top left, and the room after the diagram
    static constexpr std::uint32_t kBackground = 0xE1E1E1;

    explicit LJSONSchemaGridCore(LGridViewManager* manager);

    bool IsReadOnly() const override { return true; }
    std::unique_ptr<LGridBox> CreateBox() override;
    void SetRoot(std::unique_ptr<LGridBox> root) override;
    // A layout pass; the display size follows the diagram.
    void Relayout() override;
    virtual int GetColumnWidth() const { return kColumnWidth; }
    // The schema grid has no compact mode.
    virtual void SetCompactMode(bool) {}

    LJSONSchemaGridBox* GetSchemaRoot() const;
    // Every card expanded or collapsed, laid out again and redrawn.
    void SetAllExpanded(bool expand);

    // The background, then the diagram from the scroll position.
    void Paint(LGridCanvas& canvas);
    // The card under a point of the client area, its part and keyword row.
    LJSONSchemaGridBox* HitAt(int clientX, int clientY, int& part, int& keywordIndex) const;

    // Mouse: scrolling, the wheel and a press forget the hover first (the window hides the tip).
    void ForgetHover();
    // A release on a collapse arrow toggles the card (true: laid out again, to be redrawn); over
    // no card the window takes the focus (takeFocus).
    bool OnLeftButtonUp(int clientX, int clientY, bool& takeFocus);
    // The context menu: the manager gets the screen point and the card and part there.
    void OnContextMenu(int screenX, int screenY, int clientX, int clientY);

    // What a mouse move does to the hover tip.
    struct HoverAction {
        enum Kind { Nothing, Show, Hide } kind = Nothing;
        std::u16string text; // Show: the tip's text
    };
    HoverAction OnMouseMove(int clientX, int clientY);
    const LGridBox* GetHoverBox() const { return m_hoverBox; }
    int GetHoverKeyword() const { return m_hoverKeyword; }

    void SetNameTextColour(std::uint32_t colour) { m_nameText = colour; }

protected:
    // Measures in the window's fonts; null lays nothing out.
    virtual std::unique_ptr<LTextMetrics> CreateMetrics() = 0;
    void OnBoxesRemoved(const std::vector<LGridBox*>&) override { ForgetHover(); }

private:
    LGridBox* m_hoverBox = nullptr;
    int m_hoverPart = kSchemaPartNone;
    int m_hoverKeyword = -1;
    std::uint32_t m_nameText = 0x000000;
};
