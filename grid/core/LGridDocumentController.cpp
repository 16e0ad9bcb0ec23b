/*
 * Ties a grid view to a JSON or XML document: it loads text into boxes, writes boxes back to text,
 * and answers the view's edit, selection, command and suggestion callbacks according to the
 * current mode. Load tries JSON first and falls back to XML, and it keeps the loaded text so that
 * Write can return it unchanged, or keep its layout where nothing was edited. Callers must attach
 * a grid before Load or CreateEmptyXMLTree; several command handlers dereference m_grid without
 * checking it. Edit checks that reject a change go through Refuse, which records the box and
 * message; OnSelectionChanged keeps that message in the status bar until the focus moves to
 * another box.
 */
#include "grid/core/LGridDocumentController.h"

#include <algorithm>
#include <set>

#include "engine/util/LMemChunkBuffer.h"
#include "grid/core/JSONGridLayout.h"
#include "grid/core/LGridBoxXMLDataAccessor.h"
#include "grid/core/LGridViewUndoStep.h"
#include "grid/core/LJSONGridBoxes.h"
#include "grid/core/XMLGridBoxes.h"
#include "grid/core/XMLGridLayout.h"
#include "grid/core/XMLGridNames.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/parser/JSONStrings.h"
#include "json/schemamodel/JSONSchemaLookup.h"
#include "json/tree/LJSONNode.h"

namespace {

// Packs red into the low byte and blue into bits 16 to 23, matching the 0x00BBGGRR colour form;
// for example, Rgb(0, 0, 150) is 0x960000.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

// Returns -1 for no type when the box is null or has no data, so callers can test the first child
// of an empty or data-less root without a separate check.
int ValueTypeOf(const LGridBox* box) {
    return box != nullptr && box->GetData() != nullptr ? box->GetData()->GetValueType() : -1;
}

// The box itself must not be null; only its data may be missing.
bool IsXMLAttribute(const LGridBox* box) {
    return box->GetData() != nullptr && box->GetData()->GetNodeKind() == kXMLTypeAttribute;
}

// An element box: the only boxes that are steps of a location path (with attributes).
bool IsXMLElement(const LGridBox* box) {
    return box->GetKind() == kGridBoxObject && box->GetData() != nullptr &&
           box->GetData()->GetNodeKind() == kXMLTypeElement;
}

// The next box in document order (children first), or null after the last.
LGridBox* NextInOrder(const LGridViewBase& grid, LGridBox* box) {
    // Children come before siblings. When the box is a leaf, the grid supplies the box after its
    // subtree, so Find moves through the document depth-first.
    if (!box->Children().empty())
        return box->Children().front();
    LGridBox* next = nullptr;
    return grid.NextBoxAfterSubtree(box, next) ? next : nullptr;
}

// Folds only ASCII A to Z; all other characters, including accented capitals, are left as they
// are.
void LowerCase(std::u16string& text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
}

// The child named by one XPath step: "@name", or "name" / "name[n]" among the element children.
LGridBox* FindStepChild(const LGridBox* box, std::u16string_view step) {
    // An empty step, as in "a//b" or a trailing slash, names no child and stops the walk.
    if (step.empty())
        return nullptr;
    if (step.front() == u'@') {
        const std::u16string_view name = step.substr(1);
        for (LGridBox* child : box->Children())
            if (IsXMLAttribute(child) && child->GetName() == name)
                return child;
        return nullptr;
    }
    std::u16string_view name = step;
    long n = 1;
    // The bracket search starts at index 1 so that a step beginning with '[' keeps it as part of
    // the name. Without a closing ']', the whole step is the name and n stays 1.
    const std::size_t open = step.find(u'[', 1);
    if (open != std::u16string_view::npos) {
        const std::size_t close = step.find(u']', open + 1);
        if (close != std::u16string_view::npos) {
            name = step.substr(0, open);
            const std::u16string_view digits = step.substr(open + 1, close - open - 1);
            // For example, "item[3]" gives name "item" and n = 3. "item[]", "item[x]" and
            // "item[0]" all fall back to n = 1.
            const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char16_t c) {
                return c >= u'0' && c <= u'9';
            });
            n = 0;
            if (number)
                for (char16_t c : digits)
                    n = std::min(n * 10 + (c - u'0'), 1L << 30);
            if (n < 1)
                n = 1;
        }
    }
    // Only element children with the same name count, so "b[2]" is the second <b> element, however
    // many other nodes lie between.
    for (LGridBox* child : box->Children())
        if (IsXMLElement(child) && child->GetName() == name && --n == 0)
            return child;
    return nullptr;
}

// Trims space, tab, CR and LF from both ends; "  12 \n" becomes "12", and an all-blank text
// becomes an empty view.
std::u16string_view TrimBlanks(std::u16string_view text) {
    const std::size_t start = text.find_first_not_of(u" \t\r\n");
    if (start == std::u16string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(u" \t\r\n") - start + 1);
}

// "xml" in any case: the declaration's own target.
bool IsReservedPITarget(std::u16string_view name) {
    return name.size() == 3 && (name[0] == u'x' || name[0] == u'X') && (name[1] == u'm' || name[1] == u'M') &&
           (name[2] == u'l' || name[2] == u'L');
}

// Whether another attribute of the box's element has the name.
bool HasOtherAttributeNamed(const LGridBox* box, std::u16string_view name) {
    // A box without a parent has no siblings, so no name can collide.
    const LGridBox* parent = box->GetParent();
    if (parent == nullptr)
        return false;
    for (const LGridBox* sibling : parent->Children())
        if (sibling != box && IsXMLAttribute(sibling) && sibling->GetName() == name)
            return true;
    return false;
}

// Whether another member of the box's object has the name.
bool HasOtherMemberNamed(const LGridBox* box, std::u16string_view name) {
    // Only object members are checked; array items and boxes under other kinds never collide.
    // Siblings without data are ignored.
    const LGridBox* parent = box->GetParent();
    if (parent == nullptr || parent->GetKind() != kGridBoxObject)
        return false;
    for (const LGridBox* sibling : parent->Children())
        if (sibling != box && sibling->GetData() != nullptr && sibling->GetName() == name)
            return true;
    return false;
}

// How a refused name is told: quoted, or as no name at all.
std::u16string QuotedName(std::u16string_view name) {
    return name.empty() ? std::u16string(u"without a name") : u"\"" + std::u16string(name) + u"\"";
}

// A name for the member that no other member of its object holds: "unnamed", "unnamed2", ...
// for a nameless one, "name2", "name3", ... for a named one.
std::u16string FreeMemberName(const LGridBox* box, std::u16string_view name) {
    // Called when the name is already taken, so a named member starts at "2". For example, a
    // second "id" becomes "id2", or "id3" if "id2" is also taken. A nameless member tries
    // "unnamed" first, then "unnamed2".
    const std::u16string base = name.empty() ? std::u16string(u"unnamed") : std::u16string(name);
    int n = name.empty() ? 1 : 2;
    std::u16string free = n == 1 ? base : base + u"2";
    while (HasOtherMemberNamed(box, free))
        free = base + qv::U16(std::to_string(++n));
    return free;
}

} // namespace

LGridDocumentController::LGridDocumentController(LGridClipboard* clipboard, LGridDocumentHost* host)
    : m_clipboard(clipboard), m_host(host) {}

LGridDocumentController::~LGridDocumentController() = default;

// Any text that is not JSON is parsed as XML. error is filled only from the XML parse, and it is
// left untouched when no grid is attached.
bool LGridDocumentController::Load(std::u16string_view text, bool setSavePoint, std::u16string* error) {
    if (m_grid == nullptr)
        return false;
    std::int64_t count = 0;
    bool ok = false;
    std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(text, false, ok);
    if (ok && tree != nullptr) {
        m_mode = LGridMode::JSON;
        LGridBox* root = nullptr;
        // BuildGridBoxes returns the root box through its out-parameter and counts the boxes it
        // builds, for the worker-release decision below.
        BuildGridBoxes(tree.get(), true, root, m_grid, count);
        (void)tree.release(); // the document box owns it now
        m_grid->SetRoot(std::unique_ptr<LGridBox>(root));
    } else {
        // The failed JSON tree is freed before the XML parse, so the two trees never exist at
        // once.
        tree.reset();
        LXMLGridLoad load = ParseXMLForGrid(text, m_grid);
        if (load.root == nullptr) {
            if (error != nullptr)
                *error = load.error;
            return false;
        }
        m_mode = LGridMode::XML;
        count = load.boxCount;
        m_grid->SetRoot(std::move(load.root));
    }
    // Clears any refusal left from the previous document, so OnSelectionChanged does not compare
    // against a box that no longer exists.
    m_lastBoxCount = count;
    m_refusedBox = nullptr; // of the tree gone
    // A private copy is kept because the source recorders and later writes refer to this text, and
    // the caller's view may not outlive the call.
    m_loadedText.assign(text);
    m_keepLoadedText = true;
    // What nobody edits is written back as the text has it.
    m_inLayout = m_mode == LGridMode::JSON ? RecordJSONSources(m_grid->GetRoot(), m_loadedText)
                                           : RecordXMLSources(m_grid->GetRoot(), m_loadedText);
    // The indent unit measured here is reused by both layout-keeping writers and by WriteTree, so
    // new lines match the file's indentation.
    m_indentUnit = TextIndentUnit(m_loadedText);
    // The text's own line breaks come back on writing: those the writer makes are in its form,
    // and a final one stays.
    const std::size_t lineFeed = text.find(u'\n');
    // Line-break style is judged from the first LF only: "a\r\nb\nc" counts as CRLF. The lineFeed
    // > 0 check keeps a leading LF from indexing before the start.
    m_crlf = lineFeed != std::u16string_view::npos && lineFeed > 0 && text[lineFeed - 1] == u'\r';
    m_finalLineBreak = !text.empty() && text.back() == u'\n';
    if (setSavePoint)
        m_grid->SetSavePoint();
    // Documents larger than kReleaseOnWorkerBoxes have their boxes released on a worker thread.
    m_grid->SetReleaseOnWorker(count > kReleaseOnWorkerBoxes);
    return true;
}

// Without a grid or root, text is left as it was, not cleared.
void LGridDocumentController::Write(std::u16string& text) {
    if (m_grid == nullptr || m_grid->GetRoot() == nullptr)
        return;
    LMemChunkBuffer buffer;
    Write(buffer);
    text.clear();
    buffer.GetText(text, true);
}

// The branches run from most to least faithful. At the root undo state the loaded text comes back
// byte for byte. With recorded sources, the layout writer keeps unedited parts as the file had
// them. Otherwise the whole tree is written fresh.
void LGridDocumentController::Write(LMemChunkBuffer& buffer) {
    if (m_grid == nullptr || m_grid->GetRoot() == nullptr)
        return;
    // An open edit stays open: the text is read at any time (the recovery copies after each
    // change), and a reader that closed it would take the keys from the user typing in it.
    if (m_keepLoadedText && m_grid->IsAtRootState())
        buffer.AppendString(m_loadedText);
    else if (m_keepLoadedText && m_inLayout && m_mode == LGridMode::JSON)
        WriteJSONInLayout(m_grid->GetRoot(), m_loadedText, m_indentUnit, m_crlf ? u"\r\n" : u"\n", buffer);
    else if (m_keepLoadedText && m_inLayout)
        WriteXMLInLayout(m_grid->GetRoot(), m_loadedText, m_indentUnit, m_crlf ? u"\r\n" : u"\n", buffer);
    else
        WriteTree(buffer, m_indentUnit);
}

void LGridDocumentController::WriteBoxes(std::u16string& text) {
    if (m_grid == nullptr || m_grid->GetRoot() == nullptr)
        return;
    LMemChunkBuffer buffer;
    WriteBoxes(buffer);
    text.clear();
    buffer.GetText(text, true);
}

// Unlike Write, this ends any open edit first so the typed text is included. It always indents
// with a tab, whatever the loaded text used.
void LGridDocumentController::WriteBoxes(LMemChunkBuffer& buffer) {
    if (m_grid == nullptr || m_grid->GetRoot() == nullptr)
        return;
    m_grid->EndEdit(false);
    WriteTree(buffer, u"\t");
}

// The tree is written with LF breaks. For a CRLF document it goes to a side buffer, and each LF is
// then preceded by CR; "a\nb" becomes "a\r\nb".
void LGridDocumentController::WriteTree(LMemChunkBuffer& buffer, std::u16string_view indentUnit) {
    LMemChunkBuffer lineFeeds;
    // Every line feed written is a line break (values hold none in JSON; XML writes the line
    // feeds of attribute values as references): with CR LF texts each becomes CR LF.
    LMemChunkBuffer& target = m_crlf ? lineFeeds : buffer;
    if (m_mode == LGridMode::JSON)
        m_grid->GetRoot()->WriteJSON(target, 0, kGridBoxNone, false);
    else
        WriteXMLBoxes(m_grid->GetRoot(), target, 0, kGridBoxNone, false, u"\n", indentUnit);
    // Adds a final line break only when the loaded text ended with one.
    if (m_finalLineBreak)
        target.AppendString(u"\n");
    if (!m_crlf)
        return;
    std::u16string text;
    lineFeeds.GetText(text, true);
    std::u16string converted;
    // Reserves an extra sixteenth as a guess for the added CRs; more lines than that only cause a
    // reallocation.
    converted.reserve(text.size() + text.size() / 16);
    for (char16_t c : text) {
        if (c == u'\n')
            converted.push_back(u'\r');
        converted.push_back(c);
    }
    buffer.AppendString(converted);
}

// Resets every piece of load state so that Write uses the tree writer, with no loaded text to fall
// back on, LF breaks and no final line break.
void LGridDocumentController::CreateEmptyXMLTree() {
    if (m_grid == nullptr)
        return;
    m_mode = LGridMode::XML;
    m_crlf = false;
    m_finalLineBreak = false;
    m_refusedBox = nullptr;
    m_loadedText.clear();
    m_keepLoadedText = false;
    m_inLayout = false;
    m_indentUnit.clear();
    // If the document box cannot be made, the load state has already been reset but the grid keeps
    // its old root.
    std::unique_ptr<LGridBox> root(NewXMLBox(m_grid, kGridBoxDocument, kXMLTypeNone, {}, {}));
    if (root == nullptr)
        return;
    // The new document holds only an XML declaration with version 1.0 and encoding UTF-8.
    root->AddChild(NewXMLDeclarationBox(m_grid, u"1.0", u"UTF-8", {}), true);
    m_grid->SetRoot(std::move(root));
}

// The box being edited takes precedence over the selection; otherwise this returns the first
// selected box, or null when nothing is selected.
LGridBox* LGridDocumentController::GetFocusBox() const {
    if (m_grid == nullptr)
        return nullptr;
    if (m_grid->IsEditing() && m_grid->GetEditedBox() != nullptr)
        return m_grid->GetEditedBox();
    LGridBox* first = nullptr;
    LGridBox* last = nullptr;
    m_grid->GetSelectionRange(first, last);
    return first;
}

// Produces steps without a leading slash. For example, attribute x of the second <b> under root
// <a> gives "a/b[2]/@x". LocateBoxByPath accepts this form with or without a leading '/'.
bool LGridDocumentController::GetXPath(const LGridBox* box, std::u16string& path) {
    if (box == nullptr)
        return false;
    // A node that is no element or attribute of an element (a text, comment, CDATA section or
    // processing instruction) is stood for by its element; the document type, the XML
    // declaration and whatever stands outside the root by the document node, "/".
    const LGridBox* b = box;
    // Climbs to the nearest element, or to an attribute whose parent is an element, before
    // building steps.
    while (b != nullptr && !IsXMLElement(b) &&
           !(IsXMLAttribute(b) && b->GetParent() != nullptr && IsXMLElement(b->GetParent())))
        b = b->GetParent();
    std::vector<std::u16string> steps;
    for (; b != nullptr && b->GetKind() != kGridBoxDocument; b = b->GetParent()) {
        if (IsXMLAttribute(b)) {
            steps.push_back(u"@" + b->GetName());
            continue;
        }
        std::u16string step = b->GetName();
        // Only the elements of one name count.
        int same = 0;
        if (b->GetParent() != nullptr)
            for (const LGridBox* sibling : b->GetParent()->Children()) {
                if (sibling == b)
                    break;
                if (IsXMLElement(sibling) && sibling->GetName() == step)
                    ++same;
            }
        if (same > 0) {
            // std::to_string yields ASCII digits, which are appended to the UTF-16 step one
            // character at a time.
            const std::string n = "[" + std::to_string(same + 1) + "]";
            step.append(n.begin(), n.end());
        }
        steps.push_back(std::move(step));
    }
    path.clear();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (!path.empty())
            path.push_back(u'/');
        path.append(*it);
    }
    // Nodes that lead to no element, such as the declaration or a node at document level, are
    // shown as the document itself.
    if (path.empty())
        path = u"/";
    return true;
}

// For example, in {"a/b":[1,{"c~":2}]}, the 2 comes out as "/a~1b/1/c~0", with the array step
// taken from GetPathSegment. The top value gives an empty pointer.
bool LGridDocumentController::GetJSONPointer(const LGridBox* box, std::u16string& pointer) {
    if (box == nullptr)
        return false;
    std::vector<std::u16string> steps;
    for (const LGridBox* b = box; b != nullptr && b->GetKind() != kGridBoxDocument; b = b->GetParent()) {
        const LGridBox* parent = b->GetParent();
        if (parent != nullptr && parent->GetKind() == kGridBoxArray) {
            steps.push_back(b->GetPathSegment());
            continue;
        }
        // The top value has no step; below it a name needs "~0" and "~1" for '~' and '/'.
        if (parent == nullptr || parent->GetKind() == kGridBoxDocument)
            continue;
        std::u16string step;
        for (char16_t c : b->GetName()) {
            if (c == u'~')
                step.append(u"~0");
            else if (c == u'/')
                step.append(u"~1");
            else
                step.push_back(c);
        }
        steps.push_back(std::move(step));
    }
    pointer.clear();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        pointer.append(u"/").append(*it);
    return true;
}

// Walks from the document box one step per slash-separated part and stops with null at the first
// step that matches nothing. A lone "/" returns the document box; an empty path returns null.
LGridBox* LGridDocumentController::LocateBoxByPath(std::u16string_view path) const {
    LGridBox* box = m_grid != nullptr ? m_grid->GetRoot() : nullptr;
    if (box == nullptr || path.empty())
        return nullptr;
    if (path.front() == u'/')
        path.remove_prefix(1);
    while (box != nullptr && !path.empty()) {
        const std::size_t slash = path.find(u'/');
        box = FindStepChild(box, path.substr(0, slash));
        path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
    }
    return box;
}

LGridBox* LGridDocumentController::LocateBoxByJSONPointer(std::u16string_view pointer) const {
    if (m_grid == nullptr || m_grid->GetRoot() == nullptr)
        return nullptr;
    // A leading '#' is dropped, so the fragment form "#/a/0" resolves like "/a/0".
    if (!pointer.empty() && pointer.front() == u'#')
        pointer.remove_prefix(1);
    return FindGridBoxByPointer(m_grid->GetRoot(), pointer);
}

// Expects a grid to be attached. The open edit is closed before the selection changes, and
// scrolling and redrawing happen only when SelectSingle returns true.
void LGridDocumentController::SelectOnly(LGridBox* box) {
    m_grid->EndEdit(false);
    if (m_grid->SelectSingle(box)) {
        m_grid->EnsureVisible(box, false, true);
        m_grid->Redraw();
    }
}

// XPath is used only on XML documents, so the same text is never read as a path into JSON boxes.
bool LGridDocumentController::SelectXPath(std::u16string_view path) {
    if (m_mode != LGridMode::XML)
        return false;
    LGridBox* box = LocateBoxByPath(path);
    if (box == nullptr)
        return false;
    SelectOnly(box);
    return true;
}

bool LGridDocumentController::SelectJSONPointer(std::u16string_view pointer) {
    if (m_mode != LGridMode::JSON)
        return false;
    LGridBox* box = LocateBoxByJSONPointer(pointer);
    if (box == nullptr)
        return false;
    SelectOnly(box);
    return true;
}

// Selects the first node under the document box; in XML this can be the declaration.
void LGridDocumentController::GoToStart() {
    if (m_grid == nullptr || m_grid->GetRoot() == nullptr || m_grid->GetRoot()->Children().empty())
        return;
    SelectOnly(m_grid->GetRoot()->Children().front());
}

bool LGridDocumentController::CanCopy() const {
    return m_grid != nullptr && !m_grid->GetSelectedSet().empty();
}

// The text is built from the whole selection, using the parent of its first box to decide how
// members are written.
std::u16string LGridDocumentController::GetCopyText(bool minimized) const {
    if (m_grid == nullptr)
        return {};
    std::vector<LGridBox*> run;
    m_grid->GetSelection(run);
    if (run.empty() || run.front()->GetParent() == nullptr)
        return {};
    LGridBox* parent = run.front()->GetParent();
    LMemChunkBuffer buffer;
    if (m_mode == LGridMode::JSON) {
        // Minimized output writes each selected box alone and joins them with commas, with no
        // enclosing brackets; two members give "\"a\":1,\"b\":2".
        if (minimized) {
            std::u16string text;
            for (std::size_t i = 0; i < run.size(); ++i) {
                LMemChunkBuffer piece;
                run[i]->WriteJSON(piece, 0, parent->GetKind(), true);
                std::u16string part;
                piece.GetText(part, true);
                if (i > 0)
                    text.push_back(u',');
                text.append(part);
            }
            return text;
        }
        if (parent->GetKind() == kGridBoxDocument) {
            // The top value is copied as itself, not as a member of a made-up object.
            run.front()->WriteJSON(buffer, 0, kGridBoxDocument, false);
        } else {
            // Selected members or items are placed under a temporary object or array so the copy
            // comes out as one valid JSON value. AddChild is called with false, and the child list
            // is cleared before the temporary is destroyed, so the selected boxes end up held only
            // by the grid.
            const bool array = parent->GetKind() == kGridBoxArray;
            std::unique_ptr<LGridBox> container = m_grid->CreateBox();
            container->SetKind(array ? kGridBoxArray : kGridBoxObject);
            container->AttachAccessor(
                LJSONNode::CreateNode(array ? kJSONNodeArray : kJSONNodeObject).release());
            container->SetOwnsAccessor(true);
            for (LGridBox* box : run)
                container->AddChild(box, false);
            container->WriteJSON(buffer, 0, kGridBoxDocument, false);
            container->Children().clear();
        }
    } else {
        // XML selections are wrapped in a temporary <clipboard> element so that several sibling
        // nodes make up one document.
        std::unique_ptr<LGridBox> wrapper(
            NewXMLBox(m_grid, kGridBoxObject, kXMLTypeElement, u"clipboard", {}));
        if (wrapper == nullptr)
            return {};
        for (LGridBox* box : run)
            wrapper->AddChild(box, false);
        WriteXMLBoxes(wrapper.get(), buffer, 0, kGridBoxDocument, false, u"\n");
        wrapper->Children().clear();
    }
    std::u16string text;
    buffer.GetText(text, true);
    return text;
}

// An empty copy text leaves the clipboard as it was.
void LGridDocumentController::Copy() {
    const std::u16string text = GetCopyText(false);
    if (!text.empty() && m_clipboard != nullptr)
        m_clipboard->SetText(text);
}

void LGridDocumentController::CopyMinimized() {
    if (m_mode != LGridMode::JSON)
        return;
    const std::u16string text = GetCopyText(true);
    if (!text.empty() && m_clipboard != nullptr)
        m_clipboard->SetText(text);
}

// The text is taken before the delete, and the clipboard is set only once the delete succeeds, so
// a refused delete leaves the clipboard unchanged. When no grid is attached, the empty copy text
// returns before the grid is used.
void LGridDocumentController::Cut() {
    const std::u16string text = GetCopyText(false);
    if (text.empty() || !m_grid->DeleteSelection(true))
        return;
    m_grid->Relayout();
    m_grid->Redraw();
    if (m_clipboard != nullptr)
        m_clipboard->SetText(text);
}

// Clipboard text is parsed in the document's current mode only; JSON text pasted into an XML
// document is read as XML.
void LGridDocumentController::Paste() {
    std::u16string text;
    if (m_grid == nullptr || m_clipboard == nullptr || !m_clipboard->GetText(text) || text.empty())
        return;
    std::unique_ptr<LGridBox> built;
    if (m_mode == LGridMode::XML) {
        LXMLGridLoad load = ParseXMLForGrid(text, m_grid);
        built = std::move(load.root);
    } else {
        bool ok = false;
        std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(text, false, ok);
        if (ok && tree != nullptr) {
            LGridBox* root = nullptr;
            std::int64_t count = 0;
            BuildGridBoxes(tree.get(), true, root, m_grid, count);
            (void)tree.release();
            built.reset(root);
        }
    }
    if (built == nullptr)
        return;
    // The first top-level node after any leading declarations is pasted, but never past the last
    // child; so "<?xml ...?><a/>" pastes <a>, and a lone declaration is pasted as it is. Other
    // top-level nodes are discarded along with built.
    if (built->GetKind() == kGridBoxDocument && !built->Children().empty()) {
        // The first top-level node is the container whose children are pasted. An XML text's
        // declaration is not content.
        auto& children = built->Children();
        std::size_t first = 0;
        while (first + 1 < children.size() && ValueTypeOf(children[first]) == kXMLTypeDeclaration)
            ++first;
        LGridBox* container = children[first];
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(first));
        // The chosen child is removed from the parsed document and detached from its parent before
        // the grid takes ownership of it.
        container->SetParent(nullptr);
        m_grid->PasteBox(std::unique_ptr<LGridBox>(container));
        return;
    }
    m_grid->PasteBox(std::move(built));
}

// where is 0 to insert before the first selected box and 1 to insert after it, as an offset from
// that box's index.
bool LGridDocumentController::InsertAtSelection(int boxKind, int where) {
    LGridBox* first = nullptr;
    LGridBox* last = nullptr;
    m_grid->GetSelectionRange(first, last);
    if (first == nullptr || first->GetParent() == nullptr)
        return false;
    const int index = first->IndexInParent();
    if (index < 0)
        return false;
    return m_grid->InsertNewBoxAt(first->GetParent(), static_cast<std::size_t>(index + where), boxKind,
                                  true) != nullptr;
}

// Only element (object) boxes take children. Converting an existing value into a text child and
// inserting the new box happen in one undo group, so a single undo reverts both.
bool LGridDocumentController::AppendChild(int boxKind) {
    LGridBox* first = nullptr;
    LGridBox* last = nullptr;
    m_grid->GetSelectionRange(first, last);
    if (first == nullptr || first->GetKind() != kGridBoxObject)
        return false;
    m_grid->BeginUndoGroup();
    ConvertValueToTextChild(first);
    const bool made = m_grid->InsertNewBoxAt(first, first->Children().size(), boxKind, true) != nullptr;
    m_grid->EndUndoGroup();
    return made;
}

// Ids outside the grid command range go to other handlers. In JSON mode, only the six insertions
// and the minimized copy are handled.
bool LGridDocumentController::OnViewCommand(int id) {
    if (id < gridcmd::kFirst || id > gridcmd::kLast || m_grid == nullptr)
        return false;
    LGridBox* made = nullptr;
    if (m_mode == LGridMode::JSON) {
        struct Insertion {
            int id;
            int kind;
            bool append;
        };
        static constexpr Insertion kInsertions[] = {
            {gridcmd::kInsertObject, kGridBoxObject, false}, {gridcmd::kAppendObject, kGridBoxObject, true},
            {gridcmd::kInsertArray, kGridBoxArray, false},   {gridcmd::kAppendArray, kGridBoxArray, true},
            {gridcmd::kInsertValue, kGridBoxValue, false},   {gridcmd::kAppendValue, kGridBoxValue, true},
        };
        for (const Insertion& insertion : kInsertions) {
            if (insertion.id == id) {
                // Reports the command as handled even when the grid inserts nothing.
                m_grid->InsertNewBox(insertion.kind, insertion.append, made);
                return true;
            }
        }
        if (id == gridcmd::kCopyMinimizedJSON) {
            CopyMinimized();
            return true;
        }
        return false;
    }
    switch (id) {
    case gridcmd::kAddXMLDeclaration: {
        // The declaration is added only when the first top-level node is not already one.
        LGridBox* root = m_grid->GetRoot();
        if (root != nullptr &&
            (root->Children().empty() || ValueTypeOf(root->Children().front()) != kXMLTypeDeclaration)) {
            LGridBox* box = NewXMLDeclarationBox(m_grid, u"1.0", u"UTF-8", {});
            // The undo step is created before the insertion and given its position afterwards; it
            // records the box at index 0 under the root, so undoing removes exactly that
            // declaration.
            auto* step = new LGridViewUndoStepInsertDelete(m_grid, true);
            m_grid->InsertBoxesAt(root, 0, {box}, true, true);
            step->Set(root, 0, {box});
            m_grid->AddUndoStep(step);
            m_grid->Relayout();
            m_grid->Redraw();
        }
        return false;
    }
    case gridcmd::kInsertElementBefore:
        return InsertAtSelection(kGridBoxObject, 0);
    case gridcmd::kInsertElementAfter:
        return InsertAtSelection(kGridBoxObject, 1);
    case gridcmd::kInsertValueBefore:
        return InsertAtSelection(kGridBoxValue, 0);
    case gridcmd::kAppendChildElement:
        return AppendChild(kGridBoxObject);
    case gridcmd::kAppendChildValue:
        return AppendChild(kGridBoxValue);
    default:
        return false;
    }
}

// In JSON mode, only the JSON commands are enabled. In XML mode they are disabled, and the XML
// commands depend on the selection. Other ids in the range default to enabled.
bool LGridDocumentController::OnUpdateViewCommand(int id, bool& enabled) const {
    if (id < gridcmd::kFirst || id > gridcmd::kLast)
        return false;
    static constexpr int kJSONCommands[] = {
        gridcmd::kInsertObject, gridcmd::kAppendObject, gridcmd::kInsertArray,      gridcmd::kAppendArray,
        gridcmd::kInsertValue,  gridcmd::kAppendValue,  gridcmd::kCopyMinimizedJSON};
    const bool jsonCommand =
        std::find(std::begin(kJSONCommands), std::end(kJSONCommands), id) != std::end(kJSONCommands);
    if (m_mode == LGridMode::JSON) {
        enabled = jsonCommand;
        return true;
    }
    if (jsonCommand) {
        enabled = false;
        return true;
    }
    LGridBox* first = nullptr;
    LGridBox* last = nullptr;
    if (m_grid != nullptr)
        m_grid->GetSelectionRange(first, last);
    switch (id) {
    case gridcmd::kAddXMLDeclaration: {
        const LGridBox* root = m_grid != nullptr ? m_grid->GetRoot() : nullptr;
        enabled = root != nullptr &&
                  (root->Children().empty() || ValueTypeOf(root->Children().front()) != kXMLTypeDeclaration);
        break;
    }
    case gridcmd::kAppendChildElement:
    case gridcmd::kAppendChildValue:
        enabled = first != nullptr && first->GetKind() == kGridBoxObject;
        break;
    case gridcmd::kInsertElementBefore:
    case gridcmd::kInsertElementAfter:
    case gridcmd::kInsertValueBefore:
        enabled = first != nullptr && first->GetParent() != nullptr;
        break;
    default:
        enabled = true;
    }
    return true;
}

// Searches from the caret in the open edit, from the last selected box, or from the document box.
// The search runs forward in document order and stops at the end without wrapping. A match is
// opened for editing with the found text selected.
bool LGridDocumentController::Find(std::u16string_view text, bool matchCase, bool wholeWord, bool fromCaret) {
    if (text.empty() || m_grid == nullptr || m_grid->GetRoot() == nullptr)
        return false;
    LGridBox* box = m_grid->GetRoot();
    int offset = 0;
    int part = kGridPartNone;
    if (fromCaret) {
        if (m_grid->IsEditing() && m_grid->GetEditedBox() != nullptr) {
            box = m_grid->GetEditedBox();
            // Only a value edit resumes inside its part; for a name edit, part becomes
            // kGridPartNone but offset still comes from the edit selection.
            part = m_grid->GetEditPart() == kGridPartValue ? kGridPartValue : kGridPartNone;
            offset = std::max(0, m_grid->GetEditSelectionEnd());
        } else {
            LGridBox* first = nullptr;
            LGridBox* last = nullptr;
            m_grid->GetSelectionRange(first, last);
            if (last != nullptr)
                box = last;
        }
    }
    m_grid->EndEdit(false);
    std::u16string needle(text);
    // Lowercasing the needle once, with ASCII folding only, leaves FindText to handle the
    // case-insensitive comparison.
    if (!matchCase)
        LowerCase(needle);
    const int length = static_cast<int>(needle.size());
    while (box != nullptr) {
        if (box->FindText(needle.c_str(), length, matchCase, wholeWord, offset, part))
            break;
        // Boxes after the first are searched from their start and across all parts.
        box = NextInOrder(*m_grid, box);
        offset = 0;
        part = kGridPartNone;
    }
    if (box == nullptr)
        return false;
    m_grid->EnsureVisible(box, false, true);
    // A match in a box that cannot be edited makes the whole Find report failure.
    if (!m_grid->BeginEdit(box, part))
        return false;
    m_grid->SelectEditRange(offset, offset + length);
    return true;
}

// Replaces whatever is selected in the open edit without checking that it matches findText, then
// continues searching from the caret.
bool LGridDocumentController::ReplaceAndFindNext(std::u16string_view findText,
                                                 const std::u16string& replaceText, bool matchCase,
                                                 bool wholeWord) {
    if (m_grid == nullptr)
        return false;
    m_grid->ReplaceEditSelection(replaceText);
    return Find(findText, matchCase, wholeWord, true);
}

void LGridDocumentController::TrimSelectedValues() {
    // JSON's white-space removal: XML text and attribute values keep every character.
    if (m_grid == nullptr || m_mode != LGridMode::JSON || m_grid->GetSelectedSet().empty())
        return;
    // A name or value being typed goes in first: the trim sees it, and it cannot overwrite the
    // trimmed value afterwards.
    m_grid->EndEdit(false);
    std::vector<LGridBox*> run;
    m_grid->GetSelection(run);
    // Nothing to trim: no undo entry, the document stays as it was (unmodified, if it was).
    if (std::none_of(run.begin(), run.end(), &LGridViewCore::HasValuesToTrim))
        return;
    // All trimmed boxes share one undo group, so one undo restores every value.
    m_grid->BeginUndoGroup();
    for (LGridBox* box : run)
        m_grid->TrimValues(box);
    m_grid->EndUndoGroup();
    m_grid->Relayout();
    m_grid->Redraw();
}

// An element that holds its own value and no children gets that value moved into a new text child
// at index 0. For example, an <a> with value "hi" becomes <a> containing the text node "hi". XML
// character references are carried over with the value.
void LGridDocumentController::ConvertValueToTextChild(LGridBox* box) {
    if (m_grid == nullptr || box == nullptr || box->GetData() == nullptr || !box->GetData()->HasValue() ||
        !box->Children().empty())
        return;
    const auto* old = dynamic_cast<const LGridBoxXMLDataAccessor*>(box->GetData());
    const std::u16string value = box->GetValue();
    const std::vector<std::uint32_t> references =
        old != nullptr ? old->References() : std::vector<std::uint32_t>{};
    LGridBox* text = m_grid->InsertNewBoxAt(box, 0, kGridBoxValue, false);
    if (text == nullptr)
        return;
    // The new child is inserted before the element's own value is cleared; without the new child
    // to hold it, the value would be lost.
    m_grid->SetPartText(box, u"", kGridPartValue);
    text->GetData()->SetValueType(kXMLTypeText);
    if (auto* xml = dynamic_cast<LGridBoxXMLDataAccessor*>(text->GetData()))
        xml->SetValueWithReferences(value, references);
    else
        text->GetData()->SetValue(value.c_str());
    text->OnAccessorChanged();
}

// Collects the ancestors of the focus box, innermost first, up to the top value. Ancestors without
// data are skipped. An ancestor that is an array item or the top value adds a '[' or '{' step; an
// object member adds its name.
void LGridDocumentController::BuildCaretPath(std::vector<LCaretPathStep>& steps) const {
    steps.clear();
    const LGridBox* focus = GetFocusBox();
    if (focus == nullptr)
        return;
    for (const LGridBox* a = focus->GetParent(); a != nullptr && a->GetKind() != kGridBoxDocument;
         a = a->GetParent()) {
        if (a->GetData() == nullptr)
            continue;
        LCaretPathStep step;
        const LGridBox* parent = a->GetParent();
        if (parent == nullptr || parent->GetKind() == kGridBoxArray || parent->GetKind() == kGridBoxDocument)
            step.m_bracket = a->GetKind() == kGridBoxArray ? u'[' : u'{';
        else
            step.m_nameText = a->GetName();
        steps.push_back(std::move(step));
    }
}

std::vector<std::u16string> LGridDocumentController::SchemaPropertyNames() const {
    std::vector<std::u16string> names;
    const LJSONNode* top = m_host != nullptr ? m_host->GetJSONSchemaTop() : nullptr;
    if (top == nullptr)
        return names;
    std::vector<LCaretPathStep> steps;
    BuildCaretPath(steps);
    const LJSONNode* schema = top;
    // At the top means no ancestors, or only the nameless top container; in that case the schema's
    // own top is used.
    const bool atTop = steps.empty() || (steps.size() == 1 && steps[0].m_nameText.empty());
    if (!atTop) {
        LJSONSchemaDefinition record;
        // An ambiguous path (several matching definitions) or an unresolved one gives no
        // suggestions at all.
        if (!ResolveSchemaPath(top, steps, record) || record.m_nodes.size() != 1)
            return names;
        schema = record.m_nodes.front();
    }
    std::vector<const LJSONNode*> definitions;
    CollectAllPropertyDefinitions(schema, definitions);
    // The set removes duplicates and sorts the names. Names containing a backslash are decoded so
    // that escaped and plain spellings merge.
    std::set<std::u16string> unique;
    for (const LJSONNode* definition : definitions)
        unique.insert(definition->Name().find(u'\\') == std::u16string::npos
                          ? definition->Name()
                          : DecodeJSONEscapes(definition->Name()));
    names.assign(unique.begin(), unique.end());
    return names;
}

// In XML, a new value box becomes a text node and any other kind becomes an element, both without
// name or value.
LOwnedAccessor LGridDocumentController::CreateAccessor(int boxKind) {
    if (m_mode == LGridMode::JSON)
        return LJSONGridNodeFactory().CreateAccessor(boxKind);
    return LOwnedAccessor(
        new LGridBoxXMLDataAccessor(boxKind == kGridBoxValue ? kXMLTypeText : kXMLTypeElement, {}, {}));
}

void LGridDocumentController::ShowContextMenu(int screenX, int screenY, LGridBox*, int) {
    if (m_host != nullptr)
        m_host->ShowContextMenu(screenX, screenY, m_mode);
}

void LGridDocumentController::OnModifiedStateChanged(bool atSavePoint, bool modified) {
    if (m_host != nullptr)
        m_host->OnModifiedStateChanged(atSavePoint, modified);
}

void LGridDocumentController::TrackColumnSplitter(int flags, int x, int y) {
    if (m_host != nullptr)
        m_host->TrackColumnSplitter(flags, x, y);
}

// Dropping onto an element that holds a value first moves that value into a text child, so the
// dropped nodes sit beside it.
void LGridDocumentController::OnBeforeDrop(LGridBox* newParent) {
    ConvertValueToTextChild(newParent);
}

bool LGridDocumentController::IsColumnResizing() {
    return m_host != nullptr && m_host->IsColumnResizing();
}

void LGridDocumentController::OnViewActivated() {
    if (m_host != nullptr)
        m_host->OnViewActivated();
}

// Shows the focus box's XPath or JSON Pointer in the status bar, and in JSON mode with a schema
// refreshes the suggestion list for the focus position.
void LGridDocumentController::OnSelectionChanged() {
    std::u16string status;
    const LGridBox* focus = GetFocusBox();
    if (m_mode == LGridMode::XML)
        GetXPath(focus, status);
    else
        GetJSONPointer(focus, status);
    if (m_mode == LGridMode::JSON && m_grid != nullptr && m_host != nullptr &&
        m_host->GetJSONSchemaTop() != nullptr) {
        if (LSuggestionsModel* suggestions = m_grid->GetSuggestions()) {
            std::vector<LSuggestionItem> entries;
            for (std::u16string& name : SchemaPropertyNames())
                entries.push_back({std::move(name)});
            suggestions->SetEntries(entries);
        }
    }
    // The reason of a refused change stays while its box is the one selected or edited.
    if (m_refusedBox != nullptr && focus == m_refusedBox)
        return;
    // Once the focus moves away from the refused box, the refusal is dropped and the path replaces
    // its message. An empty path, with no focus, leaves the status as it was.
    m_refusedBox = nullptr;
    if (!status.empty() && m_host != nullptr)
        m_host->ShowStatusText(status);
}

// Each edit starts with an empty suggestion filter. A value edit is refused for JSON containers
// and for XML elements that have children; an empty element may still take a value.
void LGridDocumentController::OnBeginEdit(LGridBox* box, int part, bool& allow) {
    if (m_grid != nullptr)
        if (LSuggestionsModel* suggestions = m_grid->GetSuggestions())
            suggestions->SetFilterText(u"");
    if (part == kGridPartValue && box != nullptr && box->IsContainer() &&
        (m_mode == LGridMode::JSON || !box->Children().empty()))
        allow = false;
}

void LGridDocumentController::OnEndEdit(LGridBox* box, int part) {
    // A member left without a name (a new one, the name edit ended untyped or cancelled) beside
    // another nameless one: a reader would keep only one of the two, so this one takes a name of
    // its own, and the status says which.
    // A new box still waiting for its name goes instead when its edits end.
    if (m_mode != LGridMode::JSON || part != kGridPartName || m_grid == nullptr || box == nullptr ||
        box->GetData() == nullptr || !box->GetName().empty() || m_grid->IsAwaitingName(box) ||
        !HasOtherMemberNamed(box, u""))
        return;
    // For example, a second nameless member becomes "unnamed", or "unnamed2" if "unnamed" is
    // already taken.
    const std::u16string name = FreeMemberName(box, u"");
    m_grid->SetPartText(box, name, kGridPartName);
    m_grid->Relayout();
    m_grid->Redraw();
    Refuse(box, u"The object already has a member without a name: this one was named \"" + name + u"\".");
}

void LGridDocumentController::OnBoxesArrived(LGridBox* parent, const std::vector<LGridBox*>& boxes,
                                             bool moved) {
    // A pasted or dropped member whose name the object holds already would hide one of the two
    // values from every reader: it takes a free name, as a second nameless member does, and
    // the status says so. Refusing it instead would leave no way to copy a member beside itself.
    if (m_mode != LGridMode::JSON || m_grid == nullptr || parent == nullptr || boxes.empty() ||
        parent->GetKind() != kGridBoxObject)
        return;
    // For example, pasting a member "id" into an object that already has "id" renames it to "id2".
    // Only the message for the last renamed box is kept, and the refusal is attributed to the
    // first box.
    std::u16string told;
    for (LGridBox* box : boxes) {
        if (box->GetData() == nullptr || box->GetParent() != parent)
            continue;
        const std::u16string name = box->GetName();
        if (!HasOtherMemberNamed(box, name))
            continue;
        const std::u16string free = FreeMemberName(box, name);
        // A moved box already exists in the document, so it is renamed through the grid as an edit
        // of its own.
        if (moved)
            m_grid->SetPartText(box, free, kGridPartName);
        else
            box->GetData()->SetName(free.c_str()); // new: the paste's own undo step takes it away
        told = u"The object already has a member " + QuotedName(name) + u": this one was named \"" + free +
               u"\".";
    }
    if (told.empty())
        return;
    m_grid->Relayout();
    m_grid->Redraw();
    Refuse(boxes.front(), told);
}

// The refusal is tied to the first box of the run, or to none when the run is empty.
void LGridDocumentController::OnDeletionRefused(const std::vector<LGridBox*>& run) {
    Refuse(run.empty() ? nullptr : run.front(),
           u"The root element cannot be deleted: an XML document needs one.");
}

// Always returns false, so edit checks can reject with "return Refuse(...)". It counts refusals,
// and the stored box lets OnSelectionChanged keep the message while that box stays in focus.
bool LGridDocumentController::Refuse(const LGridBox* box, std::u16string message) {
    m_lastRefusal = std::move(message);
    m_refusedBox = box;
    ++m_refusals;
    if (m_host != nullptr)
        m_host->ShowEditRefusal(m_lastRefusal);
    return false;
}

bool LGridDocumentController::AcceptEditText(LGridBox* box, int part, std::u16string& text, int& valueType) {
    if (box == nullptr || box->GetData() == nullptr)
        return false;
    // A JSON name is refused when a sibling member already holds it.
    if (m_mode == LGridMode::JSON) {
        // Every reader keeps only one member of a name.
        if (part == kGridPartName && HasOtherMemberNamed(box, text))
            return Refuse(box, u"The object already has a member " + QuotedName(text) +
                                   u": the name was left as it was.");
        // A number, boolean or null takes only its literal; other text makes it a string.
        if (part != kGridPartValue || valueType == kJSONValueString || box->IsContainer())
            return true;
        // For a number, boolean or null value, the trimmed literal is stored. For example, integer
        // " 12 " becomes "12", while "12a" turns the value into the string "12a".
        const std::u16string trimmed(TrimBlanks(text));
        if (IsJSONLiteralOfType(trimmed, valueType))
            text = trimmed;
        else
            valueType = kJSONValueString;
        return true;
    }
    // Value characters are checked first for every XML value; attribute values then get their own
    // check.
    if (part == kGridPartValue)
        if (const std::u16string problem = XMLValueCharacterProblem(box, text); !problem.empty())
            return Refuse(box, problem + u": the value was left as it was.");
    if (part == kGridPartValue && valueType == kXMLTypeAttribute) {
        const std::u16string problem = XMLAttributeValueProblem(box, text);
        // Accepts when there is no problem; otherwise Refuse reports it and returns false.
        return problem.empty() || Refuse(box, problem + u": the value was left as it was.");
    }
    if (part != kGridPartName)
        return true;
    // A blank XML name is refused rather than trimmed.
    if (TrimBlanks(text).empty())
        return Refuse(box, u"A name is needed here: the name was left as it was.");
    // A name is taken as typed or not at all.
    if (const std::u16string problem = XMLNameProblem(box, valueType, text); !problem.empty())
        return Refuse(box, problem + u": the name was left as it was.");
    if (valueType == kXMLTypeProcessingInstruction && IsReservedPITarget(text))
        return Refuse(box,
                      u"\"" + text + u"\" is reserved for the XML declaration: the name was left as it was.");
    if (valueType == kXMLTypeAttribute && HasOtherAttributeNamed(box, text))
        return Refuse(box, u"The element already has an attribute \"" + text +
                               u"\": the name was left as it was.");
    return true;
}

// Prepares a box's name and value for a change of type, or refuses the change. In JSON, only null,
// number and boolean types need adjusting; null sets the value "null".
bool LGridDocumentController::AcceptValueType(LGridBox* box, int valueType, std::u16string& name,
                                              std::u16string& value) {
    if (box == nullptr)
        return false;
    if (m_mode == LGridMode::JSON) {
        const std::u16string trimmed(TrimBlanks(value));
        switch (valueType) {
        case kJSONValueNull:
            value = u"null";
            return true;
        case kJSONValueInteger:
        case kJSONValueDouble:
            // Converting to a number needs a numeric literal; "abc" is refused, and " 5 " becomes
            // "5".
            if (!IsJSONLiteralOfType(trimmed, valueType))
                return Refuse(box, u"\"" + value + u"\" is not a number: the type was left as it was.");
            value = trimmed;
            return true;
        case kJSONValueBoolean:
            if (!IsJSONLiteralOfType(trimmed, valueType))
                return Refuse(box,
                              u"\"" + value + u"\" is neither true nor false: the type was left as it was.");
            value = trimmed;
            return true;
        default:
            return true;
        }
    }
    // In XML, the new type must be allowed under the box's parent. A clash with an existing
    // attribute name gets its own message.
    if (m_grid != nullptr && box->GetParent() != nullptr &&
        !m_grid->AcceptsXMLChildren(box->GetParent(), {}, {}, box, valueType)) {
        if (valueType == kXMLTypeAttribute && !name.empty() && HasOtherAttributeNamed(box, name))
            return Refuse(box, u"The element already has an attribute \"" + name +
                                   u"\": the type was left as it was.");
        return Refuse(box, u"A node of that type cannot stand there: the type was left as it was.");
    }
    // A box that turns into a named kind gets a name the writer can stand by.
    switch (valueType) {
    case kXMLTypeProcessingInstruction:
        // A processing instruction may not be nameless or named "xml" in any case; either is
        // replaced by "unnamed".
        if (name.empty() || IsReservedPITarget(name))
            name = u"unnamed";
        return true;
    case kXMLTypeDocumentType:
        if (name.empty())
            name = u"unnamed";
        return true;
    case kXMLTypeAttribute:
        if (name.empty()) {
            name = u"unnamed";
            // Tries "unnamed", then "unnamed2", "unnamed3", and so on, until no other attribute of
            // the element holds the name.
            for (int n = 2; HasOtherAttributeNamed(box, name); ++n)
                name = u"unnamed" + qv::U16(std::to_string(n));
        }
        return true;
    default:
        return true;
    }
}

// Names are always editable in JSON. In XML, text, CDATA, comments and the declaration have no
// editable name. Values are editable in JSON for scalars other than null, and in XML for any box
// except a container that has children. Types are editable for non-containers only.
bool LGridDocumentController::CanEdit(LGridBox* box, int part) {
    if (box == nullptr)
        return false;
    const int type = ValueTypeOf(box);
    const bool container = box->IsContainer();
    switch (part) {
    case kGridPartName:
        return m_mode == LGridMode::JSON || (type != kXMLTypeText && type != kXMLTypeCData &&
                                             type != kXMLTypeComment && type != kXMLTypeDeclaration);
    case kGridPartValue:
        if (m_mode == LGridMode::JSON)
            return !container && type != kJSONValueNull;
        return !(container && !box->Children().empty());
    case kGridPartType:
        return !container;
    default:
        return false;
    }
}

// Returns false when the type has no colour of its own. Colours are in 0x00BBGGRR form, as Rgb
// builds them.
bool LGridDocumentController::GetValueTypeColor(int type, std::uint32_t& colour) {
    if (m_mode == LGridMode::JSON) {
        if (type == kJSONValueBoolean || type == kJSONValueNull) {
            colour = Rgb(110, 60, 240);
            return true;
        }
        return false;
    }
    switch (type) {
    case kXMLTypeAttribute:
        colour = Rgb(0, 0, 150);
        return true;
    case kXMLTypeProcessingInstruction:
        colour = Rgb(0, 100, 100);
        return true;
    case kXMLTypeComment:
        colour = Rgb(0, 130, 0);
        return true;
    default:
        return false;
    }
}

// Unlike CanEdit, the XML declaration still shows its name part; it just cannot be edited.
bool LGridDocumentController::ShowsNamePart(int type) {
    return m_mode == LGridMode::JSON ||
           (type != kXMLTypeText && type != kXMLTypeCData && type != kXMLTypeComment);
}

void LGridDocumentController::GetEditText(std::u16string& text) {
    text = m_grid != nullptr ? m_grid->GetEditText() : std::u16string();
}

int LGridDocumentController::GetEditPart() {
    return m_grid != nullptr ? m_grid->GetEditPart() : kGridPartNone;
}

// Always returns true. It fills the list only while an XML box is being edited: element names for
// an element, attribute names for anything else.
bool LGridDocumentController::PrepareSuggestions() {
    if (m_mode != LGridMode::XML || m_grid == nullptr || !m_grid->IsEditing() ||
        m_grid->GetEditedBox() == nullptr)
        return true;
    LSuggestionsModel* suggestions = m_grid->GetSuggestions();
    if (suggestions == nullptr || m_grid->GetRoot() == nullptr)
        return true;
    // Element names for an element, attribute names for anything else.
    const LGridBox* edited = m_grid->GetEditedBox();
    const bool element = edited->GetKind() == kGridBoxObject;
    std::set<std::u16string> names;
    // What the schema allows in the parent element; without a schema that knows it, the names
    // the document uses.
    std::vector<LGridXMLElementTag> elements;
    // Collects element ancestors from the parent outward, each with its attributes except the one
    // being edited, for the host's schema lookup.
    for (const LGridBox* box = edited->GetParent(); box != nullptr; box = box->GetParent()) {
        if (ValueTypeOf(box) != kXMLTypeElement)
            continue;
        LGridXMLElementTag tag;
        tag.name = box->GetName();
        for (const LGridBox* child : box->Children())
            if (child != edited && ValueTypeOf(child) == kXMLTypeAttribute)
                tag.attributes.emplace_back(child->GetName(), child->GetValue());
        elements.push_back(std::move(tag));
    }
    std::vector<std::u16string> schemaNames;
    if (m_host != nullptr && !elements.empty() &&
        m_host->GetXMLSchemaNames(elements, !element, schemaNames)) {
        for (std::u16string& name : schemaNames)
            if (!name.empty() && names.size() < LSuggestionsModel::kMaxEntries)
                names.insert(std::move(name));
    } else {
        // Without schema names, walks the whole document depth-first with an explicit stack. It
        // collects the names of the same kind used elsewhere and stops once kMaxEntries are
        // gathered.
        std::vector<const LGridBox*> pending{m_grid->GetRoot()};
        while (!pending.empty() && names.size() < LSuggestionsModel::kMaxEntries) {
            const LGridBox* box = pending.back();
            pending.pop_back();
            const int type = ValueTypeOf(box);
            if (box != edited && !box->GetName().empty() &&
                (element ? type == kXMLTypeElement : type == kXMLTypeAttribute))
                names.insert(box->GetName());
            pending.insert(pending.end(), box->Children().begin(), box->Children().end());
        }
    }
    std::vector<LSuggestionItem> entries;
    for (const std::u16string& name : names) {
        LSuggestionItem item;
        item.text = name;
        // Icon 0 marks element names and icon 1 marks attribute names.
        item.iconIndex = element ? 0 : 1;
        entries.push_back(std::move(item));
    }
    suggestions->SetEntries(entries);
    return true;
}
