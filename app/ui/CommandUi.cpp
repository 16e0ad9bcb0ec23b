/*
 * Builds wx menus, context menus and toolbar buttons from the command table, translating command
 * numbers to window ids on the way out (ToWxId) and back when events arrive (FromWxId).
 * BuildMenuBar and BuildContextMenu walk the table or a context-menu list in order, and
 * AddToolbarLayout walks a list of command numbers in which external tools are looked up before
 * table commands.
 */
#include "app/ui/CommandUi.h"

#include <string>
#include <utility>
#include <vector>

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/menu.h>

#include "app/core/ToolbarLayout.h"
#include "app/ui/WxText.h"
#include "explorer/ui/CIconDialog.h"

namespace {

constexpr std::pair<int, int> kStandardIds[] = {
    {cmd::kEditClear, wxID_DELETE}, {cmd::kEditCopy, wxID_COPY},           {cmd::kEditCut, wxID_CUT},
    {cmd::kEditPaste, wxID_PASTE},  {cmd::kEditSelectAll, wxID_SELECTALL}, {cmd::kEditUndo, wxID_UNDO},
    {cmd::kEditRedo, wxID_REDO},    {cmd::kAppAbout, wxID_ABOUT},          {cmd::kAppExit, wxID_EXIT},
};

} // namespace

// Listed standard commands win over the general mapping: cmd::kEditCopy yields wxID_COPY, while
// any unlisted command goes to CommandWindowId.
int ToWxId(int commandId) {
    for (const auto& [ours, wx] : kStandardIds)
        if (ours == commandId)
            return wx;
    return CommandWindowId(commandId);
}

int FromWxId(int wxId) {
    for (const auto& [ours, wx] : kStandardIds)
        if (wx == wxId)
            return ours;
    return CommandIdFromWindowId(wxId);
}

wxString MenuLabel(const LCommandInfo& info) {
    wxString label = ToWx(info.text);
    if (!info.accelerator.empty())
        label << '\t' << ToWx(info.accelerator);
    return label;
}

wxMenuBar* BuildMenuBar() {
    auto* bar = new wxMenuBar;
    // Each entry of kMenuBarMenus gets one wxMenu, filled by scanning the whole command table, so
    // a row's place in the table is its place in its menu.
    for (const LMenu which : kMenuBarMenus) {
        auto* menu = new wxMenu;
        wxMenu* submenu = nullptr;
        // A later feature's rows join the submenu of the same name.
        std::vector<std::pair<std::u16string_view, wxMenu*>> submenus;
        for (const LCommandInfo& info : GetCommandTable()) {
            if (info.menu != which)
                continue;
            // Reset for each row, so a row without a submenu name goes to the top-level menu even
            // right after submenu rows.
            submenu = nullptr;
            for (const auto& [name, existing] : submenus)
                if (!info.submenu.empty() && name == info.submenu)
                    submenu = existing;
            // A separator is added only when its target already has items, so no menu or submenu
            // starts with one; for a row that opens a new submenu, it lands in the parent before
            // the submenu entry.
            if (info.separatorBefore && (submenu ? submenu : menu)->GetMenuItemCount() > 0)
                (submenu ? submenu : menu)->AppendSeparator();
            // The first row naming a submenu creates it and places it in the parent at that point;
            // later rows with that name join it wherever they stand in the table.
            if (!info.submenu.empty() && !submenu) {
                submenu = new wxMenu;
                submenus.emplace_back(info.submenu, submenu);
                menu->AppendSubMenu(submenu, ToWx(info.submenu));
            }
            (submenu ? submenu : menu)
                ->Append(ToWxId(info.id), MenuLabel(info), ToWx(info.status),
                         info.kind == LCommandKind::Check ? wxITEM_CHECK : wxITEM_NORMAL);
        }
        // A menu that got no rows is deleted rather than appended, because only appended menus are
        // owned by the bar.
        if (menu->GetMenuItemCount() > 0)
            bar->Append(menu, ToWx(MenuTitle(which)));
        else
            delete menu;
    }
    return bar;
}

wxMenu* BuildContextMenu(int menuId) {
    auto* menu = new wxMenu;
    for (const LMenuItem& item : GetContextMenu(menuId)) {
        if (item.id == 0) {
            menu->AppendSeparator();
            continue;
        }
        const int id = ContextMenuCommand(item);
        wxString label = ToWx(item.text);
        // A row shows its command's key, as the menu bar does.
        const LCommandInfo* info = FindCommand(id);
        // A label that already has a tab keeps its own key text, so the accelerator is never
        // appended twice.
        if (info && !info->accelerator.empty() && label.Find('\t') == wxNOT_FOUND)
            label << '\t' << ToWx(info->accelerator);
        menu->Append(ToWxId(id), label);
    }
    return menu;
}

void AddToolbarCommands(wxAuiToolBar* toolbar, LToolbar which) {
    AddToolbarLayout(toolbar, DefaultToolbarLayout(which));
}

void AddToolbarLayout(wxAuiToolBar* toolbar, const std::vector<int>& layout,
                      const std::vector<CTool>& tools) {
    for (int id : layout) {
        if (id == kToolbarSeparator) {
            toolbar->AddSeparator();
            continue;
        }
        // External tools are checked before the command table, so a tool's id is never treated as
        // a table command.
        if (const CTool* tool = FindToolbarTool(tools, id)) {
            const wxString title = ToWx(tool->m_Title.empty() ? tool->m_Command : tool->m_Title);
            const int size = toolbar->FromDIP(16);
            const wxBitmap icon = tool->m_IconFile.empty()
                                      ? wxBitmap()
                                      : LoadIconFromFile(ToWx(tool->m_IconFile), tool->m_IconIndex, size);
            // With an icon the button shows only the image; without one it shows the title as text
            // and no bitmap. The title is the tooltip either way.
            toolbar->AddTool(ToWxId(id), icon.IsOk() ? wxString() : title,
                             icon.IsOk() ? wxBitmapBundle(icon) : wxBitmapBundle(), title);
            toolbar->SetToolLongHelp(ToWxId(id),
                                     "Run " + title + " on the items selected in the File Explorer");
            continue;
        }
        const LCommandInfo* info = FindCommand(id);
        if (!info)
            continue;
        const wxBitmapBundle image = info->image.empty()
                                         ? wxBitmapBundle()
                                         : wxArtProvider::GetBitmapBundle(ToWx(info->image), wxART_TOOLBAR);
        // A menu command the user put there has no image: its menu text is the button.
        std::u16string label(info->toolbarText);
        // Label choice: toolbarText if set; else, when there is also no image, the menu text with
        // every '&' removed ("&Find" becomes "Find"). A command with an image but no toolbarText
        // gets an image-only button.
        if (label.empty() && info->image.empty()) {
            label = info->text;
            std::erase(label, u'&');
        }
        toolbar->AddTool(ToWxId(info->id), ToWx(label), image,
                         ToWx(info->toolTip.empty() ? std::u16string_view(label) : info->toolTip),
                         info->kind == LCommandKind::Check ? wxITEM_CHECK : wxITEM_NORMAL);
        toolbar->SetToolLongHelp(ToWxId(info->id), ToWx(info->status));
    }
}
