/*
 * Connects a grid window to the controller that holds the document's XML or JSON tree. The
 * controller is built with the clipboard and this object as its host. It calls back here for
 * context menus, modified marks, status text, the column splitter and schema lookups. The view
 * methods mostly forward to the controller or to the window. Until Create has made m_grid, the
 * window-side methods return false or do nothing, while GetText, Find and the path lookups go
 * straight to the controller.
 */
#include "editor/ui/LQuorvinGridView.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/utils.h>

#include "editor/core/ResultXPaths.h"
#include "editor/core/XMLCompletion.h"
#include "editor/ui/LEditorAppServices.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "engine/dom/DOMDocuments.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LEditorFont.h"
#include "grid/ui/LGridView.h"
#include "grid/ui/LSuggestionsBox.h"
#include "grid/ui/ShapedText.h"
#include "platform/UiHooks.h"
#include "json/convert/JSONInputText.h"
#include "json/convert/JSONToTree.h"
#include "json/tree/LJSONNode.h"

using qv::text::FromU16;
using qv::text::ToU16;

namespace {

// The system clipboard's Unicode text.
class WxClipboard : public LGridClipboard {
public:
    // The locker opens the clipboard for this scope and closes it on return; a clipboard that
    // cannot be opened or holds no Unicode text leaves text untouched and gives false.
    bool GetText(std::u16string& text) override {
        wxClipboardLocker lock;
        if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
            return false;
        wxTextDataObject data;
        if (!wxTheClipboard->GetData(data))
            return false;
        text = ToU16(data.GetText());
        return true;
    }
    void SetText(const std::u16string& text) override {
        wxClipboardLocker lock;
        if (!lock)
            return;
        // The clipboard takes ownership of the data object, so it is not deleted here; a failed
        // open drops the text silently.
        wxTheClipboard->SetData(new wxTextDataObject(FromU16(text)));
    }
};

} // namespace

// m_clipboard is declared before m_controller, so it is already built when its pointer is handed
// over; reordering those members would pass a pointer from a member not yet constructed.
LQuorvinGridView::LQuorvinGridView(LQuorvinDocument& document, LGridViewServices* services)
    : m_document(document), m_services(services), m_clipboard(std::make_unique<WxClipboard>()),
      m_controller(m_clipboard.get(), this) {}

LQuorvinGridView::~LQuorvinGridView() {
    // The window calls the controller until it goes: it goes first.
    if (m_grid != nullptr) {
        // The manager and node factory links, both given to the window in Create, are cut before
        // the window is destroyed.
        m_grid->SetManager(nullptr);
        m_grid->SetNodeFactory(nullptr);
        m_grid->Destroy();
    }
}

bool LQuorvinGridView::Create(wxWindow* parent) {
    // A second call keeps the first window and fails.
    if (m_grid != nullptr || parent == nullptr)
        return false;
    // The controller serves as both the manager and the node factory, the two links the destructor
    // clears; the window starts at the parent's client size.
    m_grid = new LGridView(parent, &m_controller, &m_controller, 304, wxDefaultPosition,
                           parent->GetClientSize(), "GridView");
    m_controller.SetGrid(m_grid);
    if (LEditorAppServices* services = m_document.GetServices())
        m_grid->SetCompactMode(services->GetSettings().m_GridCompactHorizMode, false);
    return true;
}

bool LQuorvinGridView::CreateEmptyXMLTree() {
    if (m_grid == nullptr)
        return false;
    m_loadError.clear();
    m_controller.CreateEmptyXMLTree();
    UpdateSuggestionIcons();
    m_grid->Relayout();
    m_grid->Redraw();
    // Success means the controller left a root in the window; the icons are refreshed because they
    // depend on the controller's mode.
    return m_grid->GetRoot() != nullptr;
}

void LQuorvinGridView::SetCompactMode(bool compact) {
    // Only a change of mode reaches the window, so repeating the current setting costs nothing.
    if (m_grid != nullptr && compact != m_grid->IsCompactMode())
        m_grid->SetCompactMode(compact, true);
}

void LQuorvinGridView::UpdateSuggestionIcons() {
    LSuggestionsBox* box = m_grid != nullptr ? m_grid->GetSuggestionsBox() : nullptr;
    if (box == nullptr)
        return;
    std::vector<wxBitmapBundle> icons;
    LQuorvinViewsParent* parent = m_document.GetViewsParent();
    LQuorvinEditorParentWnd* editor = parent != nullptr ? parent->GetEditor() : nullptr;
    // Icons are given only in XML mode and only when the image list has an entry at
    // kEditorImageAttribute; otherwise the box gets an empty list.
    if (m_controller.GetMode() == LGridMode::XML && editor != nullptr &&
        editor->GetImageList()->GetImageCount() > kEditorImageAttribute)
        for (int image : {kEditorImageElement, kEditorImageAttribute})
            icons.emplace_back(editor->GetImageList()->GetBitmap(image));
    box->SetIcons(std::move(icons));
}

bool LQuorvinGridView::SelectJSONPointer(const std::u16string& pointer) {
    return m_controller.SelectJSONPointer(pointer);
}

bool LQuorvinGridView::HasSelectedBoxes() const {
    return m_grid != nullptr && !m_grid->GetSelectedSet().empty();
}

void LQuorvinGridView::TrimSelectedValues() {
    if (!HasSelectedBoxes())
        return;
    // The wait cursor is shown only when boxes are selected, since otherwise there is nothing to
    // trim.
    qv::WaitCursor wait;
    m_controller.TrimSelectedValues();
}

wxWindow* LQuorvinGridView::GetViewWindow() {
    return m_grid;
}

void LQuorvinGridView::Show(bool giveFocus) {
    if (m_grid == nullptr)
        return;
    m_grid->Show();
    m_grid->Relayout();
    m_grid->Redraw();
    if (giveFocus)
        m_grid->SetFocus();
}

void LQuorvinGridView::Hide() {
    if (m_grid == nullptr)
        return;
    // An open in-place edit is ended without being kept before the window hides;
    // CommitPendingEdit, by contrast, keeps it.
    m_grid->EndEdit(false);
    m_grid->Hide();
}

void LQuorvinGridView::ReleaseContent() {
    if (m_grid != nullptr)
        m_grid->ReleaseTree();
}

void LQuorvinGridView::CommitPendingEdit() {
    if (m_grid != nullptr)
        m_grid->EndEdit(true);
}

void LQuorvinGridView::SetFocus() {
    if (m_grid != nullptr)
        m_grid->SetFocus();
}

void LQuorvinGridView::ApplyFont(const LEditorFont& font) {
    if (m_grid == nullptr)
        return;
    wxFont viewFont(
        wxFontInfo(font.m_size > 0 ? font.m_size : 10).FaceName(FromU16(font.m_name)).Bold(font.m_bold));
    if (!viewFont.IsOk())
        return;
    m_grid->SetViewFont(viewFont, true, true);
}

bool LQuorvinGridView::SetText(const std::u16string& text, bool, bool setSavePoint, bool) {
    if (m_grid == nullptr)
        return false;
    qv::WaitCursor wait;
    m_loadError.clear();
    // On a refused load m_loadError holds the controller's reason, and the window is neither
    // relaid out nor redrawn.
    if (!m_controller.Load(text, setSavePoint, &m_loadError))
        return false;
    UpdateSuggestionIcons();
    m_grid->Relayout();
    m_grid->Redraw();
    return true;
}

void LQuorvinGridView::GetText(std::u16string& text) {
    // Reads from the controller and does not check m_grid.
    m_controller.Write(text);
}

void LQuorvinGridView::ExpandAllFolds() {
    if (m_grid != nullptr)
        m_grid->ExpandAll();
}

void LQuorvinGridView::CollapseAtCaret(bool withChildren) {
    if (m_grid != nullptr)
        m_grid->CollapseTopLevel(withChildren);
}

bool LQuorvinGridView::CanUndo() {
    return m_grid != nullptr && m_grid->CanUndo();
}

bool LQuorvinGridView::CanRedo() {
    return m_grid != nullptr && m_grid->CanRedo();
}

void LQuorvinGridView::Undo() {
    if (m_grid == nullptr)
        return;
    qv::WaitCursor wait;
    m_grid->Undo();
}

void LQuorvinGridView::Redo() {
    if (m_grid == nullptr)
        return;
    qv::WaitCursor wait;
    m_grid->Redo();
}

bool LQuorvinGridView::Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
                            bool) {
    return m_controller.Find(text, matchCase, wholeWord, fromCaret);
}

void LQuorvinGridView::ReplaceAndFindNext(const std::u16string& findText, const std::u16string& replaceText,
                                          bool matchCase, bool wholeWord, bool, bool& found) {
    found = m_controller.ReplaceAndFindNext(findText, replaceText, matchCase, wholeWord);
}

bool LQuorvinGridView::GridHasFocus() const {
    return m_grid != nullptr && wxWindow::FindFocus() == m_grid;
}

bool LQuorvinGridView::OnEditCommand(int commandId, LEditReach reach) {
    // Select All has no meaning among boxes: it goes on to the window that has it.
    if ((reach == LEditReach::FocusedView && !GridHasFocus()) || commandId == editcmd::kSelectAll)
        return false;
    return RunEditCommand(commandId);
}

bool LQuorvinGridView::OnUpdateEditCommand(LCommandUpdate& update, LEditReach reach) {
    if (reach == LEditReach::FocusedView && !GridHasFocus())
        return false;
    switch (update.m_id) {
    case editcmd::kCopy:
    case editcmd::kCut:
        // Cut is enabled exactly when Copy is. Returning true claims the command, while the
        // default case's false lets another handler decide.
        update.m_enabled = CanCopy();
        return true;
    case editcmd::kPaste:
        update.m_enabled = CanPaste();
        return true;
    case editcmd::kUndo:
        update.m_enabled = CanUndo();
        return true;
    case editcmd::kRedo:
        update.m_enabled = CanRedo();
        return true;
    default:
        return false;
    }
}

bool LQuorvinGridView::OnViewCommand(int commandId) {
    return m_controller.OnViewCommand(commandId);
}

bool LQuorvinGridView::OnUpdateViewCommand(LCommandUpdate& update) {
    return m_controller.OnUpdateViewCommand(update.m_id, update.m_enabled);
}

void LQuorvinGridView::SetSavePoint() {
    if (m_grid == nullptr)
        return;
    m_grid->SetSavePoint();
    // The editor's modified mark is cleared along with the grid's save point.
    if (LQuorvinViewsParent* parent = m_document.GetViewsParent())
        if (LQuorvinEditorParentWnd* editor = parent->GetEditor())
            editor->MarkDocumentUnmodified(&m_document);
}

bool LQuorvinGridView::SelectXPath(bool, const std::u16string& xpath) {
    return m_controller.SelectXPath(xpath);
}

bool LQuorvinGridView::GetXPathAtCaret(std::u16string& xpath, bool, std::unique_ptr<LValidateResults>&) {
    return LGridDocumentController::GetXPath(m_controller.GetFocusBox(), xpath);
}

bool LQuorvinGridView::GetJSONPointer(std::u16string& pointer, std::unique_ptr<LValidateResults>&) {
    return LGridDocumentController::GetJSONPointer(m_controller.GetFocusBox(), pointer);
}

std::unique_ptr<LValidateResults> LQuorvinGridView::CheckWellFormed() {
    // Only XML is checked; a JSON grid gives null.
    if (m_controller.GetMode() != LGridMode::XML)
        return nullptr;
    std::u16string text;
    // The check runs on the text the grid writes now, not on the text last loaded.
    GetText(text);
    std::unique_ptr<LXercesValidateResults> parsed;
    LNodePositionMap positions;
    LDOMDocumentPtr dom = ParseTaggedDocument(text, parsed, &positions, true, false, true);
    // If the parser made no results object, there is nothing to report and null is returned.
    if (!parsed)
        return nullptr;
    std::unique_ptr<LValidateResults> results = parsed->Clone(-1);
    results->m_path = m_document.GetCheckPath();
    results->m_kind = LResultsKind::WellFormed;
    results->m_done = true;
    // A document counts as well-formed only with no listed errors and no general message.
    results->m_wellFormed = results->GetCount() == 0 && results->m_generalMessage.empty();
    if (dom)
        AddResultXPaths(*results, dom.get(), text, &positions);
    ClearNodePositionMap(positions);
    return results;
}

std::unique_ptr<LValidateResults> LQuorvinGridView::CheckWrittenText(std::u16string_view text) const {
    if (m_controller.GetMode() != LGridMode::XML)
        return nullptr;
    std::unique_ptr<LXercesValidateResults> parsed;
    ParseTaggedDocument(text, parsed, nullptr, true, false, true);
    return parsed;
}

std::unique_ptr<LViewLocation> LQuorvinGridView::GetSelectionLocation() {
    return SelectionLocationOf(m_controller.GetMode() == LGridMode::JSON);
}

void LQuorvinGridView::GoToLocation(const LViewLocation& location) {
    // Only a JSON Pointer location is followed; any other kind leaves the selection as it is.
    if (location.m_kind == LViewLocation::kJSONPointer)
        m_controller.SelectJSONPointer(location.m_text);
}

void LQuorvinGridView::ShowContextMenu(int screenX, int screenY, LGridMode mode) {
    // Without services or a window no menu is shown.
    if (m_services != nullptr && m_grid != nullptr)
        m_services->ShowGridContextMenu(m_grid, wxPoint(screenX, screenY), mode);
}

void LQuorvinGridView::OnModifiedStateChanged(bool atSavePoint, bool modified) {
    // Told after every change of the grid's content.
    m_document.OnTextChanged();
    LQuorvinViewsParent* parent = m_document.GetViewsParent();
    LQuorvinEditorParentWnd* editor = parent != nullptr ? parent->GetEditor() : nullptr;
    if (editor == nullptr)
        return;
    // A return to the save point wins over the modified flag; if neither is set, the editor's mark
    // is left alone.
    if (atSavePoint)
        editor->MarkDocumentUnmodified(&m_document);
    else if (modified)
        editor->MarkDocumentModified(&m_document);
}

void LQuorvinGridView::TrackColumnSplitter(int, int x, int) {
    if (m_grid == nullptr)
        return;
    // An armed drag takes over: the hand cursor shows and the splitter is not tracked.
    if (m_grid->IsDragArmed()) {
        m_grid->SetCursor(wxCursor(wxCURSOR_HAND));
        return;
    }
    const int width = m_grid->GetColumnWidth();
    // The splitter zone is six pixels wide.
    if (!m_columnResizing && (x < width - 1 || x > width + 4)) {
        m_grid->SetCursor(wxNullCursor);
        return;
    }
    m_grid->SetCursor(wxCursor(wxCURSOR_SIZEWE));
    // A held left button starts or continues the resize at x; releasing it ends the resize and
    // restores the default cursor.
    if (wxGetMouseState().LeftIsDown()) {
        m_columnResizing = true;
        m_grid->SetColumnWidthAt(x);
    } else if (m_columnResizing) {
        m_columnResizing = false;
        m_grid->SetCursor(wxNullCursor);
    }
}

void LQuorvinGridView::OnViewActivated() {
    LQuorvinViewsParent* parent = m_document.GetViewsParent();
    LQuorvinEditorParentWnd* editor = parent != nullptr ? parent->GetEditor() : nullptr;
    // Activation is requested only when another document is active, so focusing the grid again
    // does not activate it twice.
    if (editor != nullptr && editor->GetActiveDocument() != &m_document)
        editor->ActivateDocument(&m_document, false);
}

void LQuorvinGridView::ShowStatusText(const std::u16string& text) {
    if (m_services != nullptr)
        m_services->ShowPathStatus(text);
}

void LQuorvinGridView::ShowEditRefusal(const std::u16string& message) {
    // In the status bar: the edit may end inside a save or a switch, where no dialog may wait.
    if (!m_document.ShowStatusMessage(message))
        ShowStatusText(message);
}

bool LQuorvinGridView::GetXMLSchemaNames(const std::vector<LGridXMLElementTag>& elements, bool attributes,
                                         std::vector<std::u16string>& names) {
    // Without application services the lookup fails at once.
    if (m_document.GetServices() == nullptr)
        return false;
    return LookupGridSchemaNames(m_document.GetEntryHelperSource(), elements, attributes, names);
}

const LJSONNode* LQuorvinGridView::GetJSONSchemaTop() {
    const std::u16string path = m_document.GetJSONSchemaPath();
    // An empty schema path gives null and leaves the cache as it is.
    if (path.empty())
        return nullptr;
    // The schema is read again only when the path changes. A failed read or parse still records
    // the path, so it is not retried until the path changes.
    if (path != m_schemaPath) {
        m_schemaPath = path;
        m_schema.reset();
        std::u16string text;
        std::u16string error;
        bool ok = false;
        if (ReadJSONFileText(path, text, error))
            m_schema = ParseJSONToTree(text, false, ok);
        if (!ok)
            m_schema.reset();
    }
    // Only a tree with exactly one top value gives a schema; that node stays owned by m_schema.
    return m_schema != nullptr && m_schema->GetChildCount() == 1 ? m_schema->GetChild(0) : nullptr;
}
