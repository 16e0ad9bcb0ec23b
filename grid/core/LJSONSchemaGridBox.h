// A card of the JSON Schema diagram: one schema node (LJSONSchemaNode, reached as a schema
// accessor) with its title or section label, type badges, value and keywords. Its sub-nodes are
// cards in the next column to the right, centred against it, each subtree in a dotted frame.
// Read-only; the box owns its node once the view has built it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "grid/core/LGridBox.h"

class LJSONSchemaNode;
class LJSONSchemaGridBoxDataAccessorInterface;

// Parts of a schema card that a hit test reports.
enum LSchemaBoxPart {
    kSchemaPartName = 0,
    kSchemaPartToggle = 1, // the collapse arrow
    kSchemaPartValue = 2,
    kSchemaPartBadges = 4,
    kSchemaPartKeywordName = 5,
    kSchemaPartKeywordValue = 6,
    kSchemaPartNone = 7,
};

// One layout or paint pass over a schema diagram.
struct LSchemaDrawContext {
    LTextMetrics* metrics = nullptr; // measures (the canvas itself when painting)
    LGridCanvas* canvas = nullptr;   // null: nothing is painted
    bool layoutOnly = false;         // record positions, paint nothing
    int columnWidth = 240;           // the card width; 0 in a layout pass
    int clientWidth = 0;
    int clientHeight = 0;
    int rowHeight = 20;
    int columnStep = 270; // from a card's left edge to its children's
    int scrollX = 0;
    int scrollY = 0;
    int widestRight = 0;  // raised to the widest right edge reached
    int deepestLevel = 0; // raised to the deepest level reached
    std::uint32_t nameText = 0x000000;
};

class LJSONSchemaGridBox : public LGridBox {
public:
    static constexpr int kBadgeHeight = 16;
    static constexpr int kKeywordRowHeight = 18;
    static constexpr int kInnerMargin = 14;
    static constexpr int kArrowWidth = 9;
    static constexpr int kChildGap = 12;
    static constexpr int kEnumChildGap = 1;
    static constexpr int kChildrenMargin = 8;
    // Keyword texts this long or longer are shown in full in the hover tip.
    static constexpr std::size_t kTipLength = 21;

    explicit LJSONSchemaGridBox(LGridViewBase* view);
    // Releases the schema node when the box owns it.
    ~LJSONSchemaGridBox() override;

    // Takes only a schema accessor (kind 1); anything else leaves the box as it was.
    void AttachAccessor(LGridBoxDataAccessorInterface* accessor) override;
    LGridBoxDataAccessorInterface* GetAccessor() const override;
    LJSONSchemaNode* GetSchemaNode() const { return m_node; }

    // The grid's entry points: a pass with the context's row height and step, no horizontal
    // scroll; the hit test with the row height as title height.
    int Draw(LGridDrawContext& ctx, int x, int y, int scrollY, bool record) override;
    int MeasureValueHeight(LGridDrawContext& ctx, int width) override;
    LGridBox* HitTest(int x, int y, int rowHeight, int nameColumnWidth, int rowStep, int& part) override;
    // The node's schema text.
    void WriteJSON(LMemChunkBuffer& buffer, int indent, int parentKind, bool compact) override;

    // Lays out (ctx.layoutOnly) or paints the card and its visible subtree with its top left at
    // (x, y) in document coordinates; record stores the positions in a layout pass. Returns the
    // total height.
    int DrawSchema(LSchemaDrawContext& ctx, int x, int y, bool record);
    // The card's height: title row, badge rows, value row and keyword rows; 0 without a node.
    int MeasureCardHeight(int rowHeight) const;
    // The card at a point in document coordinates (after a layout and a paint), with the part and
    // the keyword row hit (-1 for none); null for none.
    LJSONSchemaGridBox* HitTestSchema(int x, int y, int rowHeight, int& part, int& keywordIndex);
    // The text a hover over the part shows: the keyword's name or value; empty elsewhere.
    std::u16string GetHoverText(int part, int keywordIndex) const;

    int GetCardWidth() const { return m_cardWidth; }
    int GetCardHeight() const { return m_cardHeight; }
    int GetHeaderOffset() const { return m_headerOffset; }
    int GetLayoutX() const { return m_left; }
    int GetLayoutY() const { return m_top; }
    int GetLayoutHeight() const { return m_height; }

private:
    struct Measure;
    void PaintCard(LSchemaDrawContext& ctx, int left, int top);
    bool IsSection() const;
    bool IsArrayElement() const;

    LJSONSchemaGridBoxDataAccessorInterface* m_schema = nullptr;
    LJSONSchemaNode* m_node = nullptr;
    int m_cardWidth = 0;
    int m_headerOffset = 0;
    int m_badgeHeight = kBadgeHeight;
    int m_keywordRowHeight = kKeywordRowHeight;
    int m_innerMargin = kInnerMargin;
    int m_cardHeight = 0;
    int m_childrenMargin = 0;
    int m_left = 0;
    int m_top = 0;
    int m_height = 0;
    int m_subtreeDepth = 0; // visible levels below this card
};

// The label and card colour of a section kind ("properties", 0xBEFABE); a section whose node is
// an array takes the array colour.
std::u16string_view SchemaSectionLabel(std::int32_t sectionKind);
std::uint32_t SchemaCardColour(std::int32_t sectionKind, std::int32_t nodeKind);
// The text cut to the width with "..." at its end when it is wider.
std::u16string FitGridText(LTextMetrics& metrics, LGridFont font, std::u16string_view text, int width);

// The cards of a schema node and every node below it, for the grid: each card owns its node, the
// nodes' child lists are emptied, and every card below the top starts collapsed. Null when the
// grid makes no schema card (the node is released then).
std::unique_ptr<LGridBox> BuildJSONSchemaBoxes(std::unique_ptr<LJSONSchemaNode> top, LGridViewBase& grid);
// A separate node tree copied from the cards (collapsed ones with all their children); null
// without a node at the root card.
std::unique_ptr<LJSONSchemaNode> CloneSchemaNodeFromBox(const LJSONSchemaGridBox& root);
// The diagram of a node tree as an HTML page holding one SVG drawing, without line breaks.
std::u16string WriteJSONSchemaPage(const LJSONSchemaNode& root);
