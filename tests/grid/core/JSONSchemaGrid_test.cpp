// The JSON Schema diagram without a window: the cards a schema makes, their layout and painting
// on a recording canvas (titles, badges, keyword rows, arrows, dotted subtree frames), hit tests
// of every part, the collapse arrows, the hover tip's decisions and the HTML export.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "grid/core/LJSONSchemaGridCore.h"
#include "platform/Utf.h"
#include "tests/grid/core/GridTestSupport.h"
#include "json/convert/JSONToTree.h"
#include "json/schemamodel/LJSONSchemaNode.h"

namespace {

using namespace qv::test::grid;

// The canvas with the rounded rectangles and dotted frames told apart.
class SchemaCanvas : public RecordingCanvas {
public:
    void FrameRectDotted(const LGridRect& rect, std::uint32_t colour) override {
        dotted.push_back(rect);
        Add(PaintOp::Frame, rect, colour).width = -1;
    }
    void FillRoundRect(const LGridRect& rect, int, std::uint32_t colour) override {
        rounded.push_back(rect);
        Add(PaintOp::Fill, rect, colour);
    }
    std::vector<LGridRect> dotted;
    std::vector<LGridRect> rounded;
};

class FakeSchemaGrid : public LJSONSchemaGridCore {
public:
    FakeSchemaGrid() : LJSONSchemaGridCore(nullptr) {}
    ~FakeSchemaGrid() override { SetRoot(nullptr); }
    void GetViewClientSize(int& width, int& height) const override {
        width = 1200;
        height = 900;
    }
    void Redraw() override { ++redraws; }
    int redraws = 0;

    // The schema's cards; false when the text is no JSON or makes no model.
    bool Load(std::u16string_view text) {
        bool ok = false;
        std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(text, false, ok);
        if (!ok || !tree)
            return false;
        std::unique_ptr<LJSONSchemaNode> model = BuildJSONSchemaTree(tree.get());
        if (!model || model->GetChildCount() != 1)
            return false;
        std::unique_ptr<LJSONSchemaNode> top(model->GetChild(0));
        model->ClearChildren();
        SetRoot(BuildJSONSchemaBoxes(std::move(top), *this));
        return GetSchemaRoot() != nullptr;
    }
    SchemaCanvas PaintNow() {
        SchemaCanvas canvas;
        Paint(canvas);
        return canvas;
    }
    // The first card, in tree order, that the test holds for.
    LJSONSchemaGridBox* Find(const std::function<bool(const LJSONSchemaNode&)>& test) {
        std::vector<LGridBox*> pending{GetRoot()};
        while (!pending.empty()) {
            auto* box = static_cast<LJSONSchemaGridBox*>(pending.back());
            pending.pop_back();
            if (box->GetSchemaNode() && test(*box->GetSchemaNode()))
                return box;
            pending.insert(pending.end(), box->Children().rbegin(), box->Children().rend());
        }
        return nullptr;
    }
    LJSONSchemaGridBox* Named(const std::u16string& name) {
        return Find([&](const LJSONSchemaNode& node) { return node.Name() == name; });
    }
    LJSONSchemaGridBox* Section(std::int32_t kind) {
        return Find([&](const LJSONSchemaNode& node) { return node.GetSectionKind() == kind; });
    }

protected:
    std::unique_ptr<LTextMetrics> CreateMetrics() override { return std::make_unique<FixedMetrics>(); }
};

// 20 and 21 characters in the keyword values; "id" may be a string or null.
constexpr char16_t kSchema[] = uR"({
  "title": "Order",
  "type": "object",
  "description": "twenty-one characters",
  "properties": {
    "id": {"type": ["string", "null"], "pattern": "exactly twenty chars"},
    "lines": {"type": "array", "items": {"type": "number"}},
    "status": {"enum": ["new", "paid", "sent"]}
  },
  "required": ["id"]
})";

class JSONSchemaGrid : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(grid.Load(kSchema));
        grid.PaintNow(); // the cards learn their width
    }
    // A point inside a card: dx from its left, dy from its card's top.
    static std::pair<int, int> At(const LJSONSchemaGridBox* box, int dx, int dy) {
        return {box->GetLayoutX() + dx, box->GetLayoutY() + box->GetHeaderOffset() + dy};
    }
    int PartAt(const LJSONSchemaGridBox* box, int dx, int dy, int* keyword = nullptr,
               LJSONSchemaGridBox** hit = nullptr) {
        const auto [x, y] = At(box, dx, dy);
        int part = -1;
        int index = -2;
        LJSONSchemaGridBox* found = grid.HitAt(x, y, part, index);
        if (keyword)
            *keyword = index;
        if (hit)
            *hit = found;
        return found == box ? part : -100;
    }
    FakeSchemaGrid grid;
};

TEST_F(JSONSchemaGrid, TheTopCardShowsItsChildrenCollapsedInTheNextColumn) {
    LJSONSchemaGridBox* top = grid.GetSchemaRoot();
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->IsCollapsed());
    EXPECT_EQ(top->GetLayoutX(), 20);
    EXPECT_EQ(top->GetLayoutY(), 20);
    ASSERT_FALSE(top->Children().empty());
    for (LGridBox* child : top->Children()) {
        auto* card = static_cast<LJSONSchemaGridBox*>(child);
        EXPECT_TRUE(card->IsCollapsed());
        EXPECT_EQ(card->GetLayoutX(), 20 + 270);
        EXPECT_EQ(card->GetLevel(), 1);
    }
    // The properties' cards are not laid out while their section is collapsed.
    LJSONSchemaGridBox* properties = grid.Section(kSchemaSectionProperties);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->GetParent(), top);
    // Title row, two badge rows and one row for the keyword "description" ("title" is a card).
    EXPECT_EQ(top->GetCardHeight(), 20 + 32 + 18);
    EXPECT_EQ(top->GetCardWidth(), 240);
}

TEST_F(JSONSchemaGrid, CardsShowTitlesSectionsBadgesAndKeywords) {
    LJSONSchemaGridBox* properties = grid.Section(kSchemaSectionProperties);
    properties->SetCollapsed(false);
    grid.Named(u"id")->SetCollapsed(false);
    grid.Relayout();
    SchemaCanvas canvas = grid.PaintNow();
    EXPECT_EQ(canvas.ops.front().kind, PaintOp::Fill);
    EXPECT_EQ(canvas.ops.front().colour, LJSONSchemaGridCore::kBackground);
    // The top object has no name: "{ }" in its title box.
    EXPECT_EQ(canvas.Find(PaintOp::Text, u"{ }").size(), 1u);
    EXPECT_EQ(canvas.Find(PaintOp::Text, u"properties").size(), 1u);
    EXPECT_EQ(canvas.Find(PaintOp::Text, u"id").size(), 1u);
    // Keyword rows: key and value in the small font.
    const auto description = canvas.Find(PaintOp::Text, u"description");
    ASSERT_EQ(description.size(), 1u);
    EXPECT_EQ(description[0].font, LGridFont::Small);
    // A plain value: its name on the left half, its value on the right.
    const auto name = canvas.Find(PaintOp::Text, u"title");
    const auto value = canvas.Find(PaintOp::Text, u"Order");
    ASSERT_EQ(name.size(), 1u);
    ASSERT_EQ(value.size(), 1u);
    EXPECT_EQ(value[0].x - name[0].x, 120);
    // "id" is a string or null: those two badges are highlighted, in light text.
    const LJSONSchemaGridBox* id = grid.Named(u"id");
    const int idTop = id->GetLayoutY() + id->GetHeaderOffset();
    int highlighted = 0;
    for (const LGridRect& rect : canvas.rounded)
        if (rect.top >= idTop && rect.bottom <= idTop + id->GetCardHeight())
            ++highlighted;
    EXPECT_EQ(highlighted, 2);
    for (const PaintOp& op : canvas.Find(PaintOp::Text)) {
        if (op.y < idTop || op.y >= idTop + id->GetCardHeight())
            continue;
        if (op.text == u"string" || op.text == u"null") {
            EXPECT_EQ(op.colour, 0xF0F0F0u) << qv::U8(op.text);
        } else if (op.text == u"integer" || op.text == u"object") {
            EXPECT_EQ(op.colour, 0x5A5A5Au) << qv::U8(op.text);
        }
    }
    // The required "id" is underlined in its title box.
    bool underlined = false;
    for (const PaintOp& op : canvas.Find(PaintOp::Line))
        underlined = underlined || (op.colour == 0x9696FA && op.width == 2 && op.rect.top > idTop &&
                                    op.rect.top < idTop + 20);
    EXPECT_TRUE(underlined);
    // Every expanded card with children frames its subtree (the top and properties; id has no
    // children), and the plain value "title" has a dotted line between name and value.
    EXPECT_EQ(canvas.dotted.size(), 2u + 1u);
}

TEST_F(JSONSchemaGrid, HitTestsNameArrowBadgesAndKeywordRows) {
    const LJSONSchemaGridBox* top = grid.GetSchemaRoot();
    int keyword = -1;
    EXPECT_EQ(PartAt(top, 100, 5), kSchemaPartName);
    EXPECT_EQ(PartAt(top, 232, 5), kSchemaPartNone); // the title's right margin
    EXPECT_EQ(PartAt(top, 50, 25), kSchemaPartBadges);
    EXPECT_EQ(PartAt(top, 235, 25), kSchemaPartToggle); // the arrow strip beside the badges
    EXPECT_EQ(PartAt(top, 20, 52 + 3, &keyword), kSchemaPartKeywordName);
    EXPECT_EQ(keyword, 0);
    EXPECT_EQ(PartAt(top, 200, 52 + 17, &keyword), kSchemaPartKeywordValue);
    EXPECT_EQ(keyword, 0);
    EXPECT_EQ(PartAt(top, 200, 52 + 18, &keyword), kSchemaPartNone); // below the card, beside its children
    // A plain value card: name and value halves.
    const LJSONSchemaGridBox* title = grid.Named(u"title");
    EXPECT_EQ(PartAt(title, 100, 5), kSchemaPartName);
    EXPECT_EQ(PartAt(title, 140, 5), kSchemaPartValue);
    EXPECT_EQ(PartAt(top, 235, 52 + 3), kSchemaPartToggle);
    // Beside the children, inside the total height: the card, no part.
    EXPECT_EQ(PartAt(top, 100, -top->GetHeaderOffset() + 1), kSchemaPartNone);
    // Past the card width and between the columns: nothing.
    int part = 0;
    int index = 0;
    EXPECT_EQ(grid.HitAt(20 + 255, 40, part, index), nullptr);
}

TEST_F(JSONSchemaGrid, TheArrowTogglesACardAndTheFramesFollow) {
    LJSONSchemaGridBox* properties = grid.Section(kSchemaSectionProperties);
    const std::size_t framesBefore = grid.PaintNow().dotted.size();
    ASSERT_TRUE(properties->IsCollapsed());
    const auto [x, y] = At(properties, 236, 25);
    bool focus = true;
    EXPECT_TRUE(grid.OnLeftButtonUp(x, y, focus));
    EXPECT_FALSE(focus);
    EXPECT_FALSE(properties->IsCollapsed());
    SchemaCanvas canvas = grid.PaintNow();
    EXPECT_EQ(canvas.dotted.size(), framesBefore + 1);
    // The top's frame now reaches one column further.
    const LGridRect outer = canvas.dotted.front();
    EXPECT_EQ(outer.left, 20 - 8);
    EXPECT_EQ(outer.right, 20 + 2 * 270 + 240 + 3 * 8);
    // A release on a title does nothing; over no card the window takes the focus.
    const auto [tx, ty] = At(properties, 50, 5);
    EXPECT_FALSE(grid.OnLeftButtonUp(tx, ty, focus));
    EXPECT_FALSE(focus);
    EXPECT_FALSE(grid.OnLeftButtonUp(5, 5, focus));
    EXPECT_TRUE(focus);
    // The card now stands centred against its children: its arrow moved with it.
    const auto [ax, ay] = At(properties, 236, 25);
    EXPECT_TRUE(grid.OnLeftButtonUp(ax, ay, focus));
    EXPECT_TRUE(properties->IsCollapsed());
}

TEST_F(JSONSchemaGrid, AKeywordOfTwentyOneCharactersShowsTheTipAndTwentyDoNot) {
    LJSONSchemaGridBox* top = grid.GetSchemaRoot();
    // description (row 0) holds 21 characters.
    const auto [x, y] = At(top, 200, 52 + 3);
    LJSONSchemaGridCore::HoverAction action = grid.OnMouseMove(x, y);
    EXPECT_EQ(action.kind, LJSONSchemaGridCore::HoverAction::Show);
    EXPECT_EQ(qv::U8(action.text), "twenty-one characters");
    EXPECT_EQ(grid.GetHoverKeyword(), 0);
    // The same keyword again: nothing new.
    EXPECT_EQ(grid.OnMouseMove(x + 1, y + 1).kind, LJSONSchemaGridCore::HoverAction::Nothing);
    // Its name is short: the tip goes.
    EXPECT_EQ(grid.OnMouseMove(20, y).kind, LJSONSchemaGridCore::HoverAction::Hide);
    EXPECT_EQ(grid.GetHoverBox(), nullptr);
    // "pattern" of id holds exactly 20.
    LJSONSchemaGridBox* properties = grid.Section(kSchemaSectionProperties);
    properties->SetCollapsed(false);
    grid.Relayout();
    grid.PaintNow();
    LJSONSchemaGridBox* id = grid.Named(u"id");
    const auto [px, py] = At(id, 200, 52 + 3);
    int part = 0;
    int index = -1;
    ASSERT_EQ(grid.HitAt(px, py, part, index), id);
    EXPECT_EQ(part, kSchemaPartKeywordValue);
    EXPECT_EQ(qv::U8(id->GetHoverText(part, index)), "exactly twenty chars");
    EXPECT_EQ(grid.OnMouseMove(px, py).kind, LJSONSchemaGridCore::HoverAction::Hide);
}

TEST_F(JSONSchemaGrid, AnEnumSectionLaysItsValuesOnePixelApart) {
    grid.SetAllExpanded(true);
    grid.PaintNow();
    LJSONSchemaGridBox* values = grid.Section(kSchemaSectionEnum);
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->Children().size(), 3u);
    const auto* first = static_cast<LJSONSchemaGridBox*>(values->Children()[0]);
    const auto* second = static_cast<LJSONSchemaGridBox*>(values->Children()[1]);
    EXPECT_EQ(second->GetLayoutY(), first->GetLayoutY() + first->GetLayoutHeight() + 1);
    // Other sections keep 12 pixels between their children.
    const LJSONSchemaGridBox* properties = grid.Section(kSchemaSectionProperties);
    const auto* a = static_cast<LJSONSchemaGridBox*>(properties->Children()[0]);
    const auto* b = static_cast<LJSONSchemaGridBox*>(properties->Children()[1]);
    EXPECT_EQ(b->GetLayoutY(), a->GetLayoutY() + a->GetLayoutHeight() + 12);
    // Enum values are array elements: the value takes the whole card, with no name separator.
    EXPECT_EQ(first->GetCardHeight(), 20);
    EXPECT_EQ(grid.PaintNow().Find(PaintOp::Text, u"paid").size(), 1u);
}

TEST_F(JSONSchemaGrid, ExpandAllOpensEveryLevelAndCollapseAllClosesTheTop) {
    grid.SetAllExpanded(true);
    int level = 0;
    grid.GetRoot()->GetDeepestLevel(level);
    EXPECT_GE(level, 3);
    EXPECT_GT(grid.GetScroller().GetDisplayX(), 3 * 270);
    grid.SetAllExpanded(false);
    EXPECT_TRUE(grid.GetRoot()->IsCollapsed());
    EXPECT_EQ(grid.GetScroller().GetDisplayY(), grid.GetSchemaRoot()->GetLayoutHeight() + 40);
}

TEST_F(JSONSchemaGrid, TheExportIsAnHTMLPageWithTheDiagramOfAllCards) {
    const std::unique_ptr<LJSONSchemaNode> clone = CloneSchemaNodeFromBox(*grid.GetSchemaRoot());
    ASSERT_NE(clone, nullptr);
    // Collapsed cards are copied with their children.
    int depth = 0;
    clone->GetMaxDepth(0, depth);
    EXPECT_GE(depth, 3);
    const std::string page = qv::U8(WriteJSONSchemaPage(*clone));
    EXPECT_EQ(page.rfind("<!DOCTYPE html><html><body><svg width=\"", 0), 0u) << page.substr(0, 80);
    EXPECT_NE(page.find("status"), std::string::npos);
    EXPECT_EQ(page.find('\n'), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 20), "</svg></body></html>");
}

TEST(JSONSchemaGridText, LongTextsAreCutWithAnEllipsis) {
    FixedMetrics metrics; // 8 pixels a character
    EXPECT_EQ(qv::U8(FitGridText(metrics, LGridFont::Value, u"short", 40)), "short");
    EXPECT_EQ(qv::U8(FitGridText(metrics, LGridFont::Value, u"much too long", 64)), "much ...");
    EXPECT_EQ(FitGridText(metrics, LGridFont::Value, u"abc", 10), u"");
    EXPECT_EQ(SchemaCardColour(kSchemaSectionProperties, kJSONNodeObject), 0xBEFABEu);
    EXPECT_EQ(SchemaCardColour(kSchemaSectionEnum, kJSONNodeArray), 0xFAAAF0u);
    EXPECT_EQ(qv::U8(SchemaSectionLabel(kSchemaSectionOneOf)), "OneOf");
}

} // namespace
