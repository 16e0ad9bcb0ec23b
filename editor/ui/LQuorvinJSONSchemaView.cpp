/*
 * Shows a JSON document as a read-only schema diagram of cards in a grid window. SetText parses
 * the text, builds a schema model from it and hands the model's single top node to the cards. From
 * then on the cards own every node, and the loaded text is kept and returned unchanged by GetText.
 * Edit commands are claimed and disabled. The view commands expand or collapse the diagram, or
 * export it to the host as a page.
 */
#include "editor/ui/LQuorvinJSONSchemaView.h"

#include <wx/font.h>

#include "editor/core/EditCommandIds.h"
#include "editor/ui/LQuorvinDocument.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LEditorFont.h"
#include "engine/util/PathUtils.h"
#include "grid/core/CommandIds.h"
#include "grid/ui/LHoverContent.h"
#include "grid/ui/LJSONSchemaGridView.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/schemamodel/LJSONSchemaNode.h"

namespace {

// The edit commands the view answers (and ignores: the diagram is read-only).
bool IsEditCommandId(int id) {
    switch (id) {
    case editcmd::kCopy:
    case editcmd::kCut:
    case editcmd::kPaste:
    case editcmd::kSelectAll:
    case editcmd::kUndo:
    case editcmd::kRedo:
        return true;
    default:
        return false;
    }
}

} // namespace

LQuorvinJSONSchemaView::LQuorvinJSONSchemaView(LQuorvinDocument& document, wxWindow* parent,
                                               LJSONSchemaViewHost* host)
    : m_document(document), m_host(host) {
    // The schema grid's window: "GridView", command id 304.
    m_grid = new LJSONSchemaGridView(parent, this, 304, "GridView");
}

LQuorvinJSONSchemaView::~LQuorvinJSONSchemaView() {
    // ReleaseContent runs while m_grid is still set, so the cards and the hover are cleared before
    // the window is detached and destroyed.
    ReleaseContent();
    if (m_grid) {
        m_grid->SetManager(nullptr);
        m_grid->Destroy();
        m_grid = nullptr;
    }
}

std::u16string LQuorvinJSONSchemaView::PageName(const std::u16string& displayName) {
    std::u16string extension;
    // The result is the name without the extension SplitExtension separates, with ".html"
    // appended; the extension itself is discarded.
    return SplitExtension(displayName, extension) + u".html";
}

wxWindow* LQuorvinJSONSchemaView::GetViewWindow() {
    return m_grid;
}

void LQuorvinJSONSchemaView::Show(bool giveFocus) {
    m_grid->Show();
    if (giveFocus)
        m_grid->SetFocus();
}

void LQuorvinJSONSchemaView::Hide() {
    // The hover tip is hidden first so it is not left showing once the grid hides.
    if (LHoverContent* tip = m_grid->GetHoverTip())
        tip->HideTip();
    m_grid->Hide();
}

void LQuorvinJSONSchemaView::ReleaseContent() {
    if (m_grid) {
        if (LHoverContent* tip = m_grid->GetHoverTip())
            tip->HideTip();
        // The hover is forgotten before the root is dropped, so nothing keeps pointing at the old
        // cards.
        m_grid->ForgetHover();
        m_grid->SetRoot(nullptr);
    }
    // The cards owned the nodes; the model's root keeps no child of its own.
    if (m_model)
        m_model->ClearChildren();
    m_model.reset();
}

void LQuorvinJSONSchemaView::SetFocus() {
    m_grid->SetFocus();
}

void LQuorvinJSONSchemaView::ApplyFont(const LEditorFont& font) {
    // Unlike in the grid view, a font with no name or with no positive size is ignored rather than
    // defaulted.
    if (font.m_name.empty() || font.m_size <= 0)
        return;
    wxFont viewFont(
        wxFontInfo(font.m_size).FaceName(wxString::FromUTF8(qv::U8(font.m_name))).Bold(font.m_bold));
    if (viewFont.IsOk())
        m_grid->SetViewFont(viewFont);
}

bool LQuorvinJSONSchemaView::SetText(const std::u16string& text, bool, bool setSavePoint, bool) {
    bool ok = false;
    std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(text, false, ok);
    // Text that is not JSON returns false before ReleaseContent, so the diagram on screen stays as
    // it was.
    if (!ok || !tree)
        return false;
    ReleaseContent();
    m_text = text;
    m_loaded = true;
    m_model = BuildJSONSchemaTree(tree.get());
    tree.reset();
    // Only a model with exactly one top node gets cards; otherwise the view stays empty but still
    // keeps the text.
    if (m_model && m_model->GetChildCount() == 1) {
        // Taking the child into a unique_ptr before ClearChildren moves its ownership out of the
        // model, so the model never deletes it.
        std::unique_ptr<LJSONSchemaNode> top(m_model->GetChild(0));
        // The cards own every node from here.
        m_model->ClearChildren();
        m_grid->SetRoot(BuildJSONSchemaBoxes(std::move(top), *m_grid));
    }
    if (setSavePoint)
        SetSavePoint();
    return true;
}

void LQuorvinJSONSchemaView::GetText(std::u16string& text) {
    // The diagram is never written back: the text as it was loaded, also when it made no cards
    // (valid JSON without one top value), so saving from this view never loses it.
    if (m_loaded)
        text = m_text;
}

void LQuorvinJSONSchemaView::SetAllExpanded(bool expand) {
    if (m_grid->GetRoot() != nullptr)
        m_grid->SetAllExpanded(expand);
}

void LQuorvinJSONSchemaView::ExportSVGDocumentation() {
    const LJSONSchemaGridBox* root = m_grid->GetSchemaRoot();
    // Without a host or a diagram there is nothing to export.
    if (!m_host || !root)
        return;
    // The page is built from a clone of the cards, because after SetText the model no longer holds
    // any node.
    const std::unique_ptr<LJSONSchemaNode> clone = CloneSchemaNodeFromBox(*root);
    if (!clone)
        return;
    m_host->OpenSchemaPage(PageName(m_document.GetDisplayName()), WriteJSONSchemaPage(*clone));
}

bool LQuorvinJSONSchemaView::OnEditCommand(int commandId, LEditReach) {
    // Returns true for the edit ids without acting on them, so they count as handled here.
    return IsEditCommandId(commandId);
}

bool LQuorvinJSONSchemaView::OnUpdateEditCommand(LCommandUpdate& update, LEditReach) {
    if (!IsEditCommandId(update.m_id))
        return false;
    // The edit commands are claimed but disabled and unchecked.
    update.m_enabled = false;
    update.m_checked = false;
    return true;
}

bool LQuorvinJSONSchemaView::OnViewCommand(int commandId) {
    switch (commandId) {
    case cmd::kGenerateJSONSchemaDocumentation:
        ExportSVGDocumentation();
        return true;
    case cmd::kSchemaExpandAll:
        SetAllExpanded(true);
        return true;
    case cmd::kSchemaCollapseAll:
        SetAllExpanded(false);
        return true;
    default:
        return false;
    }
}

bool LQuorvinJSONSchemaView::OnUpdateViewCommand(LCommandUpdate& update) {
    if (update.m_id < cmd::kFirstGridViewCommand || update.m_id > cmd::kLastGridViewCommand)
        return false;
    // Within the grid command range, only the three commands this view runs are enabled; the rest
    // are claimed and disabled, and ids outside the range are left to others.
    update.m_enabled = update.m_id == cmd::kGenerateJSONSchemaDocumentation ||
                       update.m_id == cmd::kSchemaExpandAll || update.m_id == cmd::kSchemaCollapseAll;
    return true;
}

void LQuorvinJSONSchemaView::ShowContextMenu(int screenX, int screenY, LGridBox*, int) {
    if (m_host)
        m_host->ShowSchemaViewContextMenu(*this, m_grid->ScreenToClient(wxPoint(screenX, screenY)));
}

void LQuorvinJSONSchemaView::OnViewActivated() {
    m_document.OnViewFocused();
}

bool LQuorvinJSONSchemaView::GetValueTypeColor(int type, std::uint32_t& colour) {
    // Only types 4 and 5 get a colour; any other type returns false and leaves colour unchanged.
    if (type != 4 && type != 5)
        return false;
    colour = 0xF03C6E; // (110, 60, 240)
    return true;
}
