/*
 * On idle updates, hands each real button's id to the updater, then calls wxControl's update
 * rather than wxAuiToolBar's, so the toolbar never asks the handlers for its buttons itself.
 */
#include "app/ui/LCommandToolBar.h"

LCommandToolBar::LCommandToolBar(wxWindow* parent, wxWindowID id, long style, Updater updater)
    : wxAuiToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style), m_updater(std::move(updater)) {}

void LCommandToolBar::UpdateWindowUI(long flags) {
    if ((flags & wxUPDATE_UI_FROMIDLE) && m_updater) {
        for (size_t i = 0; i < GetToolCount(); ++i) {
            const wxAuiToolBarItem* item = FindToolByIndex(static_cast<int>(i));
            // Separators and tools without an id name no command.
            if (item && item->GetKind() != wxITEM_SEPARATOR && item->GetId() != wxID_ANY)
                m_updater(item->GetId());
        }
    }
    // The window's own update, without wxAuiToolBar's asking the handlers for its buttons.
    wxControl::UpdateWindowUI(flags);
}
