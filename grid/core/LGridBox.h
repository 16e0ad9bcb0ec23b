// One box of the grid: the document, an object (or XML element), an array or a value. A box
// reads and changes its node only through the node's data accessor; it lays itself and its
// subtree out, paints them, answers hit tests, writes its subtree as JSON and searches its name
// and value. A box owns its children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grid/core/LGridCanvas.h"
#include "json/tree/LGridBoxDataAccessorEvents.h"
#include "json/tree/LGridBoxDataAccessorInterface.h"
#include "json/tree/LJSON_XMLGridBoxDataAccessorInterface.h"

class LGridBox;
class LGridViewBase;
class LGridViewManager;
class LMemChunkBuffer;

// Box kinds.
enum LGridBoxKind {
    kGridBoxObject = 0, // a JSON object or an XML element
    kGridBoxArray = 1,
    kGridBoxValue = 2,
    kGridBoxDocument = 3,
    kGridBoxNone = 4,
};

// Parts of a box that a hit test reports.
enum LGridBoxPart {
    kGridPartName = 0,
    kGridPartToggle = 1, // the expand square
    kGridPartValue = 2,
    kGridPartType = 3, // the value-type label
    kGridPartNone = 7,
};

// The widest value-type label any box measured while painting (0 at start); the type list is
// sized from it. GUI thread.
int& GridTypeLabelWidth();

// The side of the expand square for a row height: always odd.
int GridToggleSize(int rowHeight);

// One layout or paint pass over a tree.
struct LGridDrawContext {
    LTextMetrics* metrics = nullptr; // measures (the canvas itself when painting)
    LGridCanvas* canvas = nullptr;   // null: nothing is painted
    bool layoutOnly = false;         // record positions, paint nothing
    int nameRight = 0;               // right edge of the name column
    int clientWidth = 0;
    int clientHeight = 0;
    int rowHeight = 18;
    int rowStep = 18;   // indent of one level
    int rowCounter = 0; // rows met so far in the pass (odd rows get the light value colour)
    // The box being edited in place, the part and the live text of the edit.
    const LGridBox* edited = nullptr;
    int editPart = kGridPartNone;
    std::u16string_view editText;
    LGridViewManager* manager = nullptr;
};

class LGridBox : public LGridBoxDataAccessorEvents {
public:
    explicit LGridBox(LGridViewBase* view);
    // Deletes the children, then detaches from the accessor and releases it when owned.
    ~LGridBox() override;
    LGridBox(const LGridBox&) = delete;
    LGridBox& operator=(const LGridBox&) = delete;
    // Boxes come from a block pool (subclasses of another size from the heap).
    static void* operator new(std::size_t size);
    static void operator delete(void* box, std::size_t size);

    // The value changed: the row is measured again by the next layout or paint.
    void OnAccessorChanged() override { m_ownHeight = 0; }
    // The font changed: every row of the subtree is measured again by the next layout.
    void ForgetMeasuredHeights();
    // Takes a data accessor (kind 0) and attaches to it; anything else is ignored and the old
    // accessor stays. The owning flag is the creator's to set.
    virtual void AttachAccessor(LGridBoxDataAccessorInterface* accessor);
    // The same for an accessor known to be a data accessor, without looking up its type.
    void AttachDataAccessor(LJSON_XMLGridBoxDataAccessorInterface* data) {
        m_accessor = data;
        m_data = data;
        data->AttachEvents(this);
    }
    virtual LGridBoxDataAccessorInterface* GetAccessor() const { return m_accessor; }
    // Lays out (ctx.layoutOnly) or paints the box and its visible subtree at (x, y); y less
    // scrollY is the screen position. record: store x and y in a layout pass. Returns the total
    // height.
    virtual int Draw(LGridDrawContext& ctx, int x, int y, int scrollY, bool record);
    // Height of the row for a value wrapped to the width: whole rows, at least one.
    virtual int MeasureValueHeight(LGridDrawContext& ctx, int width);
    // The box at a point in document coordinates, with the part hit; null for none.
    virtual LGridBox* HitTest(int x, int y, int rowHeight, int nameColumnWidth, int rowStep, int& part);
    // Appends the subtree as JSON text: indent in tabs, parentKind the kind of the box it is
    // written in (4 for the root), compact without line breaks, tabs and blanks.
    virtual void WriteJSON(LMemChunkBuffer& buffer, int indent, int parentKind, bool compact);

    // The accessor as a data accessor (null when none).
    LJSON_XMLGridBoxDataAccessorInterface* GetData() const { return m_data; }
    std::u16string GetName() const;
    std::u16string GetValue() const;

    // A new box of the same view with the same kind, flags and layout values and the same
    // parent, without children and without accessor (the creator gives it its own).
    LGridBox* CloneWithoutChildren() const;
    // Appends a child (ownership passes); null is ignored.
    void AddChild(LGridBox* child, bool setParent);
    // The position among an array parent's children, else the name ("" without accessor).
    std::u16string GetPathSegment() const;
    // 1 + the earlier siblings with an accessor of exactly the same name.
    int GetSameNamePosition() const;
    // The n-th (0-based) child named exactly so, or null.
    LGridBox* FindChildByName(const char16_t* name, int n) const;
    // Expands or collapses the box and all its descendants.
    void SetExpanded(bool expand);
    // Raises level to the deepest level reached through expanded boxes.
    void GetDeepestLevel(int& level) const;
    // Searches the name (part 7 or 0) and the value (part 7 or 2) from position; on a match
    // part and position tell where. text is lower-cased by the caller when not case-sensitive.
    bool FindText(const char16_t* text, int textLength, bool caseSensitive, bool wholeWord, int& position,
                  int& part) const;

    int GetBoxClass() const { return m_boxClass; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    bool IsContainer() const { return m_kind == kGridBoxObject || m_kind == kGridBoxArray; }
    bool OwnsAccessor() const { return m_ownsAccessor; }
    void SetOwnsAccessor(bool owns) { m_ownsAccessor = owns; }
    bool IsCollapsed() const { return m_collapsed; }
    void SetCollapsed(bool collapsed) { m_collapsed = collapsed; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetOwnHeight() const { return m_ownHeight; }
    int GetTotalHeight() const { return m_totalHeight; }
    int GetToggleSize() const { return m_toggleSize; }
    int GetMargin() const { return m_margin; }
    LGridBox* GetParent() const { return m_parent; }
    void SetParent(LGridBox* parent) { m_parent = parent; }
    int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    // The children, owned, in document order; edited by the view's tree operations.
    std::vector<LGridBox*>& Children() { return m_children; }
    const std::vector<LGridBox*>& Children() const { return m_children; }
    // The position among the parent's children, -1 without parent.
    int IndexInParent() const;

    // Where the box was read from in the text its tree was loaded from (offsets in UTF-16 code
    // units), so that a writer gives back what nobody edited as it was. A box made since (new,
    // pasted, a copy) has none.
    struct Source {
        static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
        std::uint32_t nameStart = kNone; // a member's name token, when it has one
        std::uint32_t nameEnd = kNone;
        std::uint32_t start = kNone; // the value token, or the container from bracket to bracket
        std::uint32_t end = kNone;
        std::uint32_t index = 0;          // among its parent's children as read
        const LGridBox* parent = nullptr; // the parent it was read in (compared, never followed)
        // XML: an element's content between its tags (none for an empty-element tag), an
        // attribute's value between its quotes, the inside of any other node's markup.
        std::uint32_t innerStart = kNone;
        std::uint32_t innerEnd = kNone;
        std::int16_t readType = 0; // XML: the node type as read (a type changed since owns no text)
        // XML element: how its content was read.
        enum Content : std::uint8_t {
            kNoNodes = 0,   // empty, or only its own value
            kLayout = 1,    // nodes with blanks between them that were layout (not kept)
            kEveryChar = 2, // every character a node (mixed content, xml:space="preserve")
        };
        Content content = kNoNodes;
        bool Known() const { return start != kNone; }
        // Where its text starts: the name's token, else the value's.
        std::uint32_t First() const { return nameStart != kNone ? nameStart : start; }
    };
    const Source& GetSource() const { return m_source; }
    void SetSource(const Source& source) { m_source = source; }

protected:
    int m_boxClass = 0; // 0 grid box, 2 schema box
    int m_kind = kGridBoxNone;

private:
    // The parts of Draw for one box: before its children, and after them.
    struct DrawState;
    void DrawOwnRow(LGridDrawContext& ctx, DrawState& state);
    void DrawAfterChildren(LGridDrawContext& ctx, const DrawState& state, int childrenHeight);
    int OwnHitPart(int x, int y, int rowHeight, int nameColumnWidth) const;

    LGridViewBase* m_view;
    LGridBoxDataAccessorInterface* m_accessor = nullptr;
    LJSON_XMLGridBoxDataAccessorInterface* m_data = nullptr;
    bool m_ownsAccessor = false;
    bool m_collapsed = false;
    int m_x = 0;
    int m_y = 0;
    int m_ownHeight = 0;
    int m_totalHeight = 0;
    int m_nameWidth = 0;
    int m_toggleSize = 0;
    int m_margin = 4;
    // Boxes of the subtree that the last layout visited (itself included): painting skips a
    // subtree outside the client area and still counts its rows.
    int m_visibleCount = 1;
    int m_level = 0;
    LGridBox* m_parent = nullptr;
    std::vector<LGridBox*> m_children;
    Source m_source;
};

// Deletes a box and its subtree (null is ignored).
void DeleteGridBox(LGridBox* box);

// The JSON text of a name or string value as the grid holds it (decoded, as the user reads and
// types it): a double quote, a backslash, control characters and a surrogate without its other
// half are escaped, everything else is written as it is.
void AppendJSONStringBody(std::u16string& out, std::u16string_view text);

// A member's name as a JSON token: the token it was read from while the name stands for it, else
// the name escaped, in double quotes.
void AppendJSONNameToken(std::u16string& out, const LGridBox* box);
// A value box's value as a JSON token (a number or boolean that is no literal of its type is
// written as a string, so that the text still parses).
void AppendJSONValueToken(std::u16string& out, const LGridBox* box);

// Whether a value's text is a literal of its JSON value type: a number (2, 3), true or false (4),
// null (5). Strings (1) take any text.
bool IsJSONLiteralOfType(std::u16string_view text, int valueType);
