/*
 * Provides the grid views of editor documents. It registers itself as the Grid view factory on
 * construction and removes itself on destruction. Each view gets a suggestions font, and once
 * attached, the grid command range and its enabling are routed to the active document's view on
 * the Editor page. The views call back into it to show their path in the status bar and to pop up
 * the context menu of their JSON or XML mode.
 */
#include "app/ui/LAppGridDocuments.h"

#include <memory>

#include <wx/menu.h>

#include "app/core/AppCommands.h"
#include "app/core/commands/CommandRows.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/SharedFonts.h"
#include "editor/ui/LQuorvinDocument.h"
#include "grid/ui/LGridView.h"
#include "grid/ui/ShapedText.h"

namespace {

// Both ends of the range are inclusive.
bool IsGridCommand(int id) {
    return id >= gridcmd::kFirst && id <= gridcmd::kLast;
}

} // namespace

LAppGridDocuments::LAppGridDocuments(LEditorDocuments& documents, const wxFont* mediumFont)
    : m_documents(documents), m_mediumFont(mediumFont) {
    m_documents.SetViewFactory(LViewKind::Grid, this);
}

LAppGridDocuments::~LAppGridDocuments() {
    m_documents.SetViewFactory(LViewKind::Grid, nullptr);
}

void LAppGridDocuments::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (frame == nullptr)
        return;
    // Its own rows: the JSON Schema view's commands share the number range.
    for (const LCommandInfo& info : GridCommandRows()) {
        if (!IsGridCommand(info.id))
            continue;
        frame->BindCommand(info.id, &LAppGridDocuments::OnGridCommand, this);
    }
    frame->SetEnabler(LEnablingGlue::GridView, &LAppGridDocuments::OnUpdateGridCommand, this);
}

std::unique_ptr<LQuorvinView> LAppGridDocuments::CreateView(LViewKind kind, LQuorvinDocument& document,
                                                            wxWindow* parent) {
    // Any other kind, or a view whose window fails to create, yields null.
    if (kind != LViewKind::Grid)
        return nullptr;
    auto view = std::make_unique<LQuorvinGridView>(document, this);
    if (!view->Create(parent))
        return nullptr;
    // With no usable font given, the first grid makes m_ownMediumFont and points m_mediumFont at
    // it; every later grid then sees a valid font and reuses it.
    if (m_mediumFont == nullptr || !m_mediumFont->IsOk()) {
        // Made once the toolkit runs (the first grid), as the application makes its own.
        if (!m_ownMediumFont.IsOk())
            m_ownMediumFont = MakeMediumFont();
        m_mediumFont = &m_ownMediumFont;
    }
    view->GetGrid()->SetSuggestionsFont(*m_mediumFont);
    return view;
}

LViewCommands* LAppGridDocuments::ActiveView() const {
    // Off the Editor page, or with no window, there is no target: grid commands do nothing and are
    // disabled.
    if (m_frame == nullptr || m_frame->GetSelectedPage() != LMainTabPage::Editor)
        return nullptr;
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    return document != nullptr ? document->GetActiveCapability<LViewCommands>() : nullptr;
}

void LAppGridDocuments::OnGridCommand(wxCommandEvent& event) {
    if (LViewCommands* view = ActiveView())
        view->OnViewCommand(FromWxId(event.GetId()));
}

void LAppGridDocuments::OnUpdateGridCommand(wxUpdateUIEvent& event) {
    LCommandUpdate update;
    update.m_id = FromWxId(event.GetId());
    LViewCommands* view = ActiveView();
    // Enabled only when a view exists, handles the update, and sets m_enabled; a view that ignores
    // the id leaves the command disabled.
    event.Enable(view != nullptr && view->OnUpdateViewCommand(update) && update.m_enabled);
}

void LAppGridDocuments::ShowPathStatus(const std::u16string& text) {
    if (m_frame != nullptr)
        m_frame->SetStatusMessage(qv::text::FromU16(text));
}

void LAppGridDocuments::ShowGridContextMenu(wxWindow* window, const wxPoint& screenPoint, LGridMode mode) {
    if (window == nullptr || m_frame == nullptr)
        return;
    // The menu is owned here and deleted when this method returns, after the modal popup has
    // closed.
    std::unique_ptr<wxMenu> menu(
        BuildContextMenu(mode == LGridMode::JSON ? kGridViewContextMenu : kGridViewXMLContextMenu));
    // The items take their state from the same update handlers as the menu bar's.
    menu->UpdateUI(m_frame);
    // PopupMenu takes window coordinates, so the screen point is converted first.
    window->PopupMenu(menu.get(), window->ScreenToClient(screenPoint));
}
