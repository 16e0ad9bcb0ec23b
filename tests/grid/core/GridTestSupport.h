// The grid without a window: fixed-width text metrics, a canvas that records what is painted, a
// grid view whose controls are plain state, and a manager that records what it is told.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"
#include "grid/core/LGridCanvas.h"
#include "grid/core/LGridViewCore.h"
#include "grid/core/LGridViewManager.h"
#include "grid/core/LJSONGridBoxes.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"

namespace qv::test::grid {

// Every code unit 8 pixels wide in the value font (a surrogate pair once), 6 in the others;
// lines 16 and 10 pixels high.
class FixedMetrics : public LTextMetrics {
public:
    // Shared by TextWidth and MaxAsciiAdvance, so a string's measured width and the per-character
    // fast-path advance always agree.
    static int Advance(LGridFont font) { return font == LGridFont::Value ? 8 : 6; }
    int TextWidth(LGridFont font, std::u16string_view text) override {
        int width = 0;
        // Only low surrogates (0xDC00 to 0xDFFF) are skipped, so a pair is charged through its
        // high unit: u"a" plus one pair measures 2 × 8 = 16 in the value font, and a lone low
        // surrogate measures 0.
        for (char16_t c : text)
            if (c < 0xDC00 || c > 0xDFFF)
                width += Advance(font);
        return width;
    }
    int LineHeight(LGridFont font) override { return font == LGridFont::Value ? 16 : 10; }
    // With m_fastPath off it answers 0 instead of the advance, so a test can switch that answer
    // off and check the other path.
    int MaxAsciiAdvance(LGridFont font) override { return m_fastPath ? Advance(font) : 0; }
    bool m_fastPath = true;
};

// One call on the canvas.
struct PaintOp {
    // The kind decides which fields mean anything: width for Line and Frame, font and text for
    // Text and Wrapped, x and y only for Text, lines only for Wrapped.
    enum Kind { Fill, Line, Frame, Text, Wrapped } kind = Fill;
    LGridRect rect; // Line: left, top = start, right, bottom = end
    std::uint32_t colour = 0;
    int width = 0;
    LGridFont font = LGridFont::Value;
    std::u16string text;
    std::vector<std::u16string> lines; // Wrapped
    int x = 0;                         // Text: where it starts
    int y = 0;
};

class RecordingCanvas : public LGridCanvas {
public:
    // Every metric is forwarded to the FixedMetrics member, so the widths used for layout and for
    // wrapping are the ones the tests compute by hand.
    int TextWidth(LGridFont font, std::u16string_view text) override {
        return m_metrics.TextWidth(font, text);
    }
    int LineHeight(LGridFont font) override { return m_metrics.LineHeight(font); }
    int MaxAsciiAdvance(LGridFont font) override { return m_metrics.MaxAsciiAdvance(font); }
    void FillRect(const LGridRect& rect, std::uint32_t colour) override { Add(PaintOp::Fill, rect, colour); }
    void DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour, int width) override {
        // The two end points are packed into the rect's four fields, and the width is set on the
        // op that Add returns.
        Add(PaintOp::Line, {x1, y1, x2, y2}, colour).width = width;
    }
    void FrameRect(const LGridRect& rect, std::uint32_t colour, int width) override {
        Add(PaintOp::Frame, rect, colour).width = width;
    }
    void DrawTextLine(LGridFont font, std::uint32_t colour, int x, int y, const LGridRect& clip,
                      std::u16string_view text) override {
        // The clip is what is stored as rect; the start point goes to x and y.
        PaintOp& op = Add(PaintOp::Text, clip, colour);
        op.font = font;
        op.text = text;
        op.x = x;
        op.y = y;
    }
    void DrawWrappedText(LGridFont font, std::uint32_t colour, const LGridRect& rect,
                         std::u16string_view text) override {
        PaintOp& op = Add(PaintOp::Wrapped, rect, colour);
        op.font = font;
        op.text = text;
        // Wrapping uses this canvas as its metrics, at the rect's width, so the recorded lines
        // follow the fixed advances: 10 value-font characters need 80 pixels.
        op.lines = WrapGridText(*this, font, text, rect.Width()).lines;
    }
    // Appends to ops and returns a reference to the new op; the next emplace_back may move the
    // vector, so callers set their extra fields at once.
    PaintOp& Add(PaintOp::Kind kind, const LGridRect& rect, std::uint32_t colour) {
        PaintOp& op = ops.emplace_back();
        op.kind = kind;
        op.rect = rect;
        op.colour = colour;
        return op;
    }
    // The ops of a kind whose text is the given one.
    std::vector<PaintOp> Find(PaintOp::Kind kind, std::u16string_view text = {}) const {
        std::vector<PaintOp> found;
        // An empty text matches every op of the kind, so ops with empty text cannot be picked out
        // by themselves.
        for (const PaintOp& op : ops)
            if (op.kind == kind && (text.empty() || op.text == text))
                found.push_back(op);
        return found;
    }

    FixedMetrics m_metrics;
    // Every canvas call, in the order it was made.
    std::vector<PaintOp> ops;
};

// What the manager was told, and what it answers.
class RecordingManager : public LGridViewManager {
public:
    struct Modified {
        bool atSavePoint;
        bool modified;
        // The defaulted equality lets tests compare whole vectors of recorded states.
        bool operator==(const Modified&) const = default;
    };
    void OnModifiedStateChanged(bool atSavePoint, bool modified) override {
        modifiedStates.push_back({atSavePoint, modified});
    }
    void OnSelectionChanged() override { ++selectionChanges; }
    // Only ever refuses; in every other case allow keeps what the caller passed in.
    void OnBeginEdit(LGridBox* box, int part, bool& allow) override {
        // A JSON grid edits no value of a container.
        if (part == kGridPartValue && box->IsContainer())
            allow = false;
    }
    // Only the part is kept; the box is ignored.
    void OnEndEdit(LGridBox* box, int part) override { endedEdits.push_back(part); }
    void OnBeforeDrop(LGridBox* parent) override { dropParents.push_back(parent); }
    bool IsColumnResizing() override { return resizing; }
    void ShowContextMenu(int x, int y, LGridBox* box, int part) override {
        menus.push_back(box);
        menuParts.push_back(part);
    }
    // The answer is the suggest flag, true unless a test clears it.
    bool PrepareSuggestions() override { return suggest; }

    std::vector<Modified> modifiedStates;
    int selectionChanges = 0;
    std::vector<int> endedEdits;
    std::vector<LGridBox*> dropParents;
    std::vector<LGridBox*> menus;
    std::vector<int> menuParts;
    bool resizing = false;
    bool suggest = true;
};

// The editable grid with its controls as plain state.
class FakeGridView : public LGridViewCore {
public:
    explicit FakeGridView(LGridViewManager* manager = nullptr) : LGridViewCore(&m_factory, manager) {
        // The suggestion list is capped at 10 rows before any edit can fill it.
        m_suggestions.SetMaxRows(10);
    }
    // The tree is released in the destructor body, while m_factory and the other members still
    // exist; members are destroyed only after this body has run.
    ~FakeGridView() override { SetRoot(nullptr); }

    // The text as a new tree; false when it is not JSON.
    bool Load(std::u16string_view text) {
        bool ok = false;
        std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(text, false, ok);
        if (!ok || tree == nullptr)
            return false;
        LGridBox* root = nullptr;
        std::int64_t count = 0;
        // The built root comes back through root; the box count is not used.
        BuildGridBoxes(tree.get(), true, root, this, count);
        (void)tree.release(); // the document box owns it now
        // The view takes the root; any previous tree is handed to SetRoot to release.
        SetRoot(std::unique_ptr<LGridBox>(root));
        return true;
    }
    std::u16string Write(bool compact = false) {
        LMemChunkBuffer buffer;
        // With no tree loaded nothing is written, and the buffer's text is returned as it is.
        if (GetRoot() != nullptr)
            GetRoot()->WriteJSON(buffer, 0, kGridBoxNone, compact);
        std::u16string text;
        buffer.GetText(text, true);
        return text;
    }
    std::string WriteUtf8(bool compact = false) { return qv::U8(Write(compact)); }
    // The box a pointer names.
    LGridBox* At(std::u16string_view pointer) { return FindGridBoxByPointer(GetRoot(), pointer); }

    // The client area is 800 × 600 until a test changes m_width or m_height.
    void GetViewClientSize(int& width, int& height) const override {
        width = m_width;
        height = m_height;
    }
    // Nothing is painted; tests read m_redraws to see whether a redraw was asked for.
    void Redraw() override { ++m_redraws; }
    LSuggestionsModel* GetSuggestions() override { return &m_suggestions; }

    // Typing into the open edit (what the control reports afterwards).
    void Type(const std::u16string& text) {
        // The text and the modified flag are set first, so the core's handler reads them back
        // through ReadEditText and IsEditModified, just as it would from a real control.
        m_editText = text;
        m_editModified = true;
        OnEditTextChanged();
    }

    int m_width = 800;
    int m_height = 600;
    int m_redraws = 0;
    LJSONGridNodeFactory m_factory;
    LSuggestionsModel m_suggestions;
    // The edit.
    bool m_editShown = false;
    LGridRect m_editRect;
    std::u16string m_editText;
    bool m_editModified = false;
    std::uint32_t m_editColour = 0;
    // The line count, height, caret line and caret top are simply reported back by the edit's
    // getters; tests set them to choose a case.
    int m_editLines = 1;
    int m_editHeight = 18;
    int m_caretLine = 0;
    int m_caretTop = 0;
    // The text the next ReplaceEditSelectionText replaces; empty means no selection.
    std::u16string m_editSelection;
    // The type list.
    std::vector<std::u16string> m_typeEntries;
    bool m_typeShown = false;
    LGridRect m_typeRect;
    int m_typeSelection = -1;
    // The suggestions, the focus, the timer.
    bool m_suggestionsShown = false;
    LGridRect m_suggestionsUnder;
    int m_focusTaken = 0;
    bool m_timer = false;
    FixedMetrics m_metrics;

protected:
    void ShowEdit(const LGridRect& rect, const std::u16string& text, std::uint32_t colour) override {
        m_editShown = true;
        m_editRect = rect;
        m_editText = text;
        // A freshly shown edit counts as unmodified; only Type or PutChosenText sets the flag
        // again.
        m_editModified = false;
        m_editColour = colour;
    }
    void MoveEdit(const LGridRect& rect) override { m_editRect = rect; }
    void HideEdit() override {
        m_editShown = false;
        // The text is cleared too, so ReadEditText gives an empty string once the edit is hidden.
        m_editText.clear();
    }
    bool IsEditShown() const override { return m_editShown; }
    std::u16string ReadEditText() const override { return m_editText; }
    bool IsEditModified() const override { return m_editModified; }
    void PutChosenText(const std::u16string& text) override {
        m_editText = text;
        m_editModified = true;
    }
    int GetEditCaretTop() const override { return m_caretTop; }
    int GetEditLineCount() const override { return m_editLines; }
    int GetEditHeight() const override { return m_editHeight; }
    int GetEditCaretLine() const override { return m_caretLine; }
    void SetEditCaretLine(int line) override { m_caretLine = line; }
    bool ReplaceEditSelectionText(const std::u16string& text) override {
        if (m_editSelection.empty())
            return false;
        // The first occurrence of the selected text is replaced. The selection is then cleared, so
        // an immediate second call returns false.
        const std::size_t at = m_editText.find(m_editSelection);
        m_editText.replace(at, m_editSelection.size(), text);
        m_editSelection.clear();
        return true;
    }
    void SetTypeEntries(const std::vector<std::u16string>& labels) override { m_typeEntries = labels; }
    void ShowTypeList(const LGridRect& rect, int index) override {
        m_typeShown = true;
        m_typeRect = rect;
        // The index passed in becomes what GetTypeListSelection reports until the list is shown
        // again.
        m_typeSelection = index;
    }
    void HideTypeList() override { m_typeShown = false; }
    bool IsTypeListShown() const override { return m_typeShown; }
    int GetTypeListSelection() const override { return m_typeSelection; }
    void ShowSuggestionsUnder(const LGridRect& rect) override {
        m_suggestionsShown = true;
        m_suggestionsUnder = rect;
    }
    void HideSuggestions() override { m_suggestionsShown = false; }
    bool AreSuggestionsShown() const override { return m_suggestionsShown; }
    void RedrawSuggestions() override {}
    void TakeFocus() override { ++m_focusTaken; }
    void StartHoverTimer() override { m_timer = true; }
    void StopHoverTimer() override { m_timer = false; }
    std::unique_ptr<LTextMetrics> CreateMetrics() override {
        // A copy of m_metrics is made, so m_fastPath must be set before the core asks for metrics;
        // later changes to the member do not reach that copy.
        return std::make_unique<FixedMetrics>(m_metrics);
    }
};

} // namespace qv::test::grid
