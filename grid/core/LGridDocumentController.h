// What the grid view of a document decides, without a window: which mode a text loads in (JSON
// first, then XML) and the boxes it becomes, the text written back, the XPath and JSON Pointer of
// a box and the box of a path, the clipboard texts, the grid commands and their states, find and
// replace, and the manager callbacks' rules (what may be edited, colours, name suggestions). The
// document view (editor/ui LQuorvinGridView) owns one, hands it the grid window and the host
// services, and forwards the view interface to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grid/core/CommandIds.h"
#include "grid/core/LGridViewCore.h"
#include "grid/core/LGridViewManager.h"
#include "grid/core/LGridViewNodeFactory.h"
#include "json/schemamodel/LCaretPathStep.h"

class LJSONNode;
class LMemChunkBuffer;

// The grid commands (menus "JSON" and "XML", the grid's context menus) take the grid view's range.
namespace gridcmd {
inline constexpr int kFirst = cmd::kFirstGridViewCommand;
inline constexpr int kLast = cmd::kLastGridViewCommand;
} // namespace gridcmd

enum class LGridMode { JSON = 0, XML = 1 };

// The system clipboard's Unicode text, injected so that tests read what was copied.
class LGridClipboard {
public:
    virtual ~LGridClipboard() = default;
    // False when the clipboard holds no text.
    virtual bool GetText(std::u16string& text) = 0;
    virtual void SetText(const std::u16string& text) = 0;
};

// An element box as a schema lookup reads it: its name and attributes as the grid holds them.
struct LGridXMLElementTag {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
};

// What the controller asks of the window side. Every operation has a default that a grid
// without a window needs.
class LGridDocumentHost {
public:
    virtual ~LGridDocumentHost() = default;
    virtual void ShowContextMenu(int screenX, int screenY, LGridMode mode) {}
    virtual void OnModifiedStateChanged(bool atSavePoint, bool modified) {}
    virtual void TrackColumnSplitter(int flags, int x, int y) {}
    virtual bool IsColumnResizing() { return false; }
    virtual void OnViewActivated() {}
    // The XPath or JSON Pointer of the selected box, for the status bar.
    virtual void ShowStatusText(const std::u16string& text) {}
    // The top value of the JSON schema associated with the document; null without one.
    virtual const LJSONNode* GetJSONSchemaTop() { return nullptr; }
    // The child element names (attributes false) or attribute names that the document's XML
    // schema allows in the first of the elements (innermost first, up to the root); false when
    // the schema says nothing about it.
    virtual bool GetXMLSchemaNames(const std::vector<LGridXMLElementTag>& elements, bool attributes,
                                   std::vector<std::u16string>& names) {
        return false;
    }
    // Why the end of an edit was refused (the box kept what it had).
    virtual void ShowEditRefusal(const std::u16string& message) {}
};

class LGridDocumentController : public LGridViewManager, public LGridViewNodeFactory {
public:
    // Above this many boxes a replaced tree is deleted on a worker thread.
    static constexpr std::int64_t kReleaseOnWorkerBoxes = 150000;

    LGridDocumentController(LGridClipboard* clipboard, LGridDocumentHost* host);
    ~LGridDocumentController() override;
    LGridDocumentController(const LGridDocumentController&) = delete;
    LGridDocumentController& operator=(const LGridDocumentController&) = delete;

    // The grid window (its factory and manager must be this controller).
    void SetGrid(LGridViewCore* grid) { m_grid = grid; }
    LGridViewCore* GetGrid() const { return m_grid; }
    LGridMode GetMode() const { return m_mode; }

    // Loading: the text as JSON, else as well-formed XML; false (nothing changed, error told)
    // when it is neither. setSavePoint makes the new boxes count as saved.
    bool Load(std::u16string_view text, bool setSavePoint, std::u16string* error = nullptr);
    // The boxes as text, with the line breaks of the loaded text (CR LF or LF, a final one when
    // it had one); unchanged without a root. While the grid holds what was loaded (nothing
    // changed, or every change undone) it is the loaded text itself, so that looking at a
    // document in the grid never rewrites it. A JSON text keeps its layout around what nobody
    // edited (JSONGridLayout.h, XMLGridLayout.h), new boxes indented with its own unit (a text
    // whose boxes cannot be placed in it is written in the grid's form with that unit). An open edit stays
    // open, and what it holds is not written.
    void Write(std::u16string& text);
    // The same appended to a buffer (no copy of the whole text for a caller that streams it).
    void Write(LMemChunkBuffer& buffer);
    // The boxes in the grid's own form, changed or not, an open edit ended first.
    void WriteBoxes(std::u16string& text);
    void WriteBoxes(LMemChunkBuffer& buffer);
    // XML mode with a document box holding only an XML declaration.
    void CreateEmptyXMLTree();

    // Paths. The focus box: the box being edited, else the first selected one.
    LGridBox* GetFocusBox() const;
    // root/item[2]/@id (no leading '/'): element and attribute steps, [n] counting the elements
    // of the name; any other box has its element's path, "/" outside the root. False without a
    // box.
    static bool GetXPath(const LGridBox* box, std::u16string& path);
    // RFC 6901 from the top value ("" for it, /items/0/a~1b below it); false without a box.
    static bool GetJSONPointer(const LGridBox* box, std::u16string& pointer);
    // The box of a path (relative to the document box; a leading '/' is allowed), or of a
    // pointer ("#" fragment form allowed); null when none.
    LGridBox* LocateBoxByPath(std::u16string_view path) const;
    LGridBox* LocateBoxByJSONPointer(std::u16string_view pointer) const;
    // The box becomes the only selected one, shown; false when none is found (or the wrong mode).
    bool SelectXPath(std::u16string_view path);
    bool SelectJSONPointer(std::u16string_view pointer);
    void GoToStart();

    // Clipboard. The copy text of the selection (empty when nothing can be copied). Cut leaves
    // the clipboard as it was when the selection cannot go.
    std::u16string GetCopyText(bool minimized) const;
    bool CanCopy() const;
    void Copy();
    void Cut();
    void CopyMinimized();
    void Paste();

    // Commands.
    bool OnViewCommand(int id);
    // false for ids outside the grid's range; enabled set for those inside.
    bool OnUpdateViewCommand(int id, bool& enabled) const;

    // Find and replace.
    bool Find(std::u16string_view text, bool matchCase, bool wholeWord, bool fromCaret);
    bool ReplaceAndFindNext(std::u16string_view findText, const std::u16string& replaceText, bool matchCase,
                            bool wholeWord);

    // Blanks, tabs and line breaks around the values of the selected boxes and all below them
    // removed, as one undo step; JSON only (an XML grid's character data stays as it is).
    void TrimSelectedValues();
    void ConvertValueToTextChild(LGridBox* box);
    // The path steps of a caret context from the focus box (nearest ancestor first), JSON form.
    void BuildCaretPath(std::vector<LCaretPathStep>& steps) const;
    // Member names that the JSON schema offers beside the focus box, sorted, without repeats.
    std::vector<std::u16string> SchemaPropertyNames() const;

    // LGridViewNodeFactory
    LOwnedAccessor CreateAccessor(int boxKind) override;
    // LGridViewManager
    void ShowContextMenu(int screenX, int screenY, LGridBox* box, int part) override;
    void OnModifiedStateChanged(bool atSavePoint, bool modified) override;
    void TrackColumnSplitter(int flags, int x, int y) override;
    void OnBeforeDrop(LGridBox* newParent) override;
    void OnBoxesArrived(LGridBox* parent, const std::vector<LGridBox*>& boxes, bool moved) override;
    bool IsColumnResizing() override;
    void OnViewActivated() override;
    void OnSelectionChanged() override;
    void OnBeginEdit(LGridBox* box, int part, bool& allow) override;
    void OnEndEdit(LGridBox* box, int part) override;
    void OnDeletionRefused(const std::vector<LGridBox*>& run) override;
    bool AcceptEditText(LGridBox* box, int part, std::u16string& text, int& valueType) override;
    bool AcceptValueType(LGridBox* box, int valueType, std::u16string& name, std::u16string& value) override;
    // The message of the last refused edit, and how many were refused.
    const std::u16string& GetLastRefusal() const { return m_lastRefusal; }
    std::size_t GetRefusalCount() const { return m_refusals; }
    bool CanEdit(LGridBox* box, int part) override;
    bool GetValueTypeColor(int type, std::uint32_t& colour) override;
    bool ShowsNamePart(int type) override;
    void GetEditText(std::u16string& text) override;
    int GetEditPart() override;
    bool PrepareSuggestions() override;

private:
    // The boxes as they are in the grid's own form, XML indented by the unit.
    void WriteTree(LMemChunkBuffer& buffer, std::u16string_view indentUnit);
    void SelectOnly(LGridBox* box);
    bool InsertAtSelection(int boxKind, int where); // 0 before, 1 after
    bool AppendChild(int boxKind);
    // Tells why the change of the box was refused; false.
    bool Refuse(const LGridBox* box, std::u16string message);

    LGridClipboard* m_clipboard;
    LGridDocumentHost* m_host;
    LGridViewCore* m_grid = nullptr;
    LGridMode m_mode = LGridMode::JSON;
    std::int64_t m_lastBoxCount = 0;
    std::u16string m_lastRefusal;
    // The status shows the reason of a refused change of this box: kept while it stays selected.
    const LGridBox* m_refusedBox = nullptr;
    std::size_t m_refusals = 0;
    std::u16string m_loadedText;
    bool m_keepLoadedText = false; // the tree was loaded from m_loadedText
    bool m_inLayout = false;       // its boxes know where m_loadedText holds them
    std::u16string m_indentUnit;   // of m_loadedText (empty: none found, a tab)
    bool m_crlf = false;           // the loaded text broke its lines with CR LF
    bool m_finalLineBreak = false; // and ended with a line break
};
