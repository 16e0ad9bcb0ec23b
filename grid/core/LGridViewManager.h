// How a grid window calls its owner (the document view): menus, modified marks, the column
// splitter, edit permissions and colours. Every operation has a default that a plain grid needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LGridBox;

// Mouse and key flags handed to TrackColumnSplitter.
constexpr int kGridMouseLeft = 0x0001;
constexpr int kGridKeyShift = 0x0004;
constexpr int kGridKeyControl = 0x0008;

class LGridViewManager {
public:
    virtual ~LGridViewManager() = default;
    // Right click: the screen point, the box under it (may be null) and its part.
    virtual void ShowContextMenu(int screenX, int screenY, LGridBox* box, int part) {}
    // After every change of the undo list: back at the save point, or modified.
    virtual void OnModifiedStateChanged(bool atSavePoint, bool modified) {}
    // Every mouse move, first: may show the resize cursor and move the name column.
    virtual void TrackColumnSplitter(int flags, int x, int y) {}
    // A drop, inside its undo group, before the boxes move.
    virtual void OnBeforeDrop(LGridBox* newParent) {}
    // Boxes came into parent from elsewhere, the selection set: pasted ones (new boxes, moved
    // false), or dropped ones from another parent (moved true, still inside the drop's undo
    // group). The manager may rename them: a new box in place, a moved one with an undo step.
    virtual void OnBoxesArrived(LGridBox* parent, const std::vector<LGridBox*>& boxes, bool moved) {}
    // The left button went up: true when that ends a drag of the column splitter.
    virtual bool IsColumnResizing() { return false; }
    virtual void OnViewActivated() {}
    virtual void OnSelectionChanged() {}
    // Before an in-place edit opens; allow false cancels it.
    virtual void OnBeginEdit(LGridBox* box, int part, bool& allow) {}
    // After an in-place edit closed, committed or cancelled.
    virtual void OnEndEdit(LGridBox* box, int part) {}
    // A deletion of the run was refused: the document cannot do without it (an XML root element).
    virtual void OnDeletionRefused(const std::vector<LGridBox*>& run) {}
    // The end of an edit of a name (part 0) or value (part 2), before the text goes in: false
    // refuses it (the box keeps what it had). The text may be changed, and valueType (the box's
    // on entry) set to the type the box takes with it.
    virtual bool AcceptEditText(LGridBox* box, int part, std::u16string& text, int& valueType) {
        return true;
    }
    // A value type chosen for the box, before it is set: false refuses it. name and value (the
    // box's on entry) may be changed to what the box takes with the type.
    virtual bool AcceptValueType(LGridBox* box, int valueType, std::u16string& name, std::u16string& value) {
        return true;
    }
    virtual bool CanEdit(LGridBox* box, int part) { return true; }
    // The text colour of values of a type; true gives one.
    virtual bool GetValueTypeColor(int type, std::uint32_t& colour) { return false; }
    // False: boxes of this value type have no name part.
    virtual bool ShowsNamePart(int type) { return true; }
    virtual void GetEditText(std::u16string& text) { text.clear(); }
    virtual int GetEditPart() { return 7; }
    // Before the suggestions show under a name edit; false keeps them hidden.
    virtual bool PrepareSuggestions() { return true; }
};
