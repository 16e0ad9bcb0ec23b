/*
 * Connects the JSON Schema view kind to the editor documents and the main window. Attach makes
 * this object the documents' factory for LViewKind::JSONSchema views, binds each command of
 * JSONSchemaViewCommandRows to OnCommand, and installs OnUpdateCommand as the enabler. Both
 * handlers forward to the active document's LViewCommands, and only while the Editor page is
 * selected. The views it creates call back into it as their host: to show their context menu,
 * whose choice goes to the view first and otherwise to the main window's dispatcher, and to open
 * an exported page as a new text document.
 */
#include "app/ui/LAppJSONSchemaView.h"

#include <memory>

#include <wx/menu.h>

#include "app/core/AppCommands.h"
#include "app/core/commands/CommandRows.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/EditorDocumentServices.h"
#include "editor/ui/LQuorvinDocument.h"
#include "grid/ui/LJSONSchemaGridView.h"

LAppJSONSchemaView::LAppJSONSchemaView(LEditorDocuments& documents, LDocumentOpening& opening)
    : m_documents(documents), m_opening(opening) {}

// The factory is cleared only if a frame was attached; Attach(nullptr) has already cleared it
// otherwise.
LAppJSONSchemaView::~LAppJSONSchemaView() {
    if (m_frame)
        m_documents.SetViewFactory(LViewKind::JSONSchema, nullptr);
}

void LAppJSONSchemaView::Attach(CMainFrame* frame) {
    m_frame = frame;
    // A null frame registers null, so the documents stop making schema views once the window is
    // gone.
    m_documents.SetViewFactory(LViewKind::JSONSchema, frame ? this : nullptr);
    if (!frame)
        return;
    for (const LCommandInfo& info : JSONSchemaViewCommandRows())
        frame->BindCommand(info.id, &LAppJSONSchemaView::OnCommand, this);
    frame->SetEnabler(LEnablingGlue::JSONSchemaView, &LAppJSONSchemaView::OnUpdateCommand, this);
}

LViewCommands* LAppJSONSchemaView::ActiveView() const {
    // Null off the Editor page, so the JSON menu's commands do nothing and stay disabled on other
    // pages.
    if (!m_frame || m_frame->GetSelectedPage() != LMainTabPage::Editor)
        return nullptr;
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    return document ? document->GetActiveCapability<LViewCommands>() : nullptr;
}

void LAppJSONSchemaView::OnCommand(wxCommandEvent& event) {
    if (LViewCommands* view = ActiveView())
        view->OnViewCommand(FromWxId(event.GetId()));
}

void LAppJSONSchemaView::OnUpdateCommand(wxUpdateUIEvent& event) {
    LCommandUpdate update;
    update.m_id = FromWxId(event.GetId());
    LViewCommands* view = ActiveView();
    // Disabled when there is no active view, when the view does not handle the id
    // (OnUpdateViewCommand returns false), or when it handles it but leaves m_enabled false.
    event.Enable(view && view->OnUpdateViewCommand(update) && update.m_enabled);
}

std::unique_ptr<LQuorvinView> LAppJSONSchemaView::CreateView(LViewKind kind, LQuorvinDocument& document,
                                                             wxWindow* parent) {
    // Only schema views with a parent window are made; any other kind gives null.
    if (kind != LViewKind::JSONSchema || !parent)
        return nullptr;
    return std::make_unique<LQuorvinJSONSchemaView>(document, parent, this);
}

void LAppJSONSchemaView::ShowSchemaViewContextMenu(LQuorvinJSONSchemaView& view, const wxPoint& point) {
    wxWindow* window = view.GetViewWindow();
    if (!window || !m_frame)
        return;
    std::unique_ptr<wxMenu> menu(BuildContextMenu(kJSONSchemaViewContextMenu));
    // The chosen wx id comes back as wxID_NONE when the menu is dismissed, and is converted to a
    // command id before it is run.
    const int chosen = window->GetPopupMenuSelectionFromUser(*menu, point);
    if (chosen != wxID_NONE)
        RunMenuCommand(view, FromWxId(chosen));
}

// A command the main window has disabled is dropped; one the view handles itself stops there; any
// other is sent as a wxEVT_MENU event so the frame's bound handlers run as for a main-menu pick.
void LAppJSONSchemaView::RunMenuCommand(LQuorvinJSONSchemaView& view, int commandId) {
    // The menu's choice passes the main window's dispatcher as every other command does.
    if (!m_frame || !m_frame->IsCommandEnabled(commandId) || view.OnViewCommand(commandId))
        return;
    // Move and Save act on the active document, as from the main menu.
    wxCommandEvent event(wxEVT_MENU, ToWxId(commandId));
    // The event carries the frame as its source, as a main-menu event would.
    event.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(event);
}

void LAppJSONSchemaView::OpenSchemaPage(const std::u16string& displayName, const std::u16string& page) {
    // The exported page opens as a text view of an output document with the Other format.
    m_opening.OpenOutputDocument(displayName, page, LContentFormat::Other, LViewKind::Text, {});
}
