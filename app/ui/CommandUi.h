// The command table made into wx menus and toolbar buttons. The program's command numbers are
// the window ids (shifted below 32767 where they are above it), except the standard ones,
// which become wx's own (so GTK shows their stock look and the toolkit's text controls know them).
#pragma once

#include <vector>

#include <wx/string.h>

#include "app/core/AppCommands.h"
#include "explorer/core/ExternalTools.h"

class wxMenu;
class wxMenuBar;
class wxAuiToolBar;

int ToWxId(int commandId);
int FromWxId(int wxId);

// "&Copy\tCtrl+C"
wxString MenuLabel(const LCommandInfo& info);
wxMenuBar* BuildMenuBar();
// Adds the toolbar's commands in table order.
void AddToolbarCommands(wxAuiToolBar* toolbar, LToolbar which);
// Adds the commands of a layout (command numbers, 0 a separator) in its order; a tool's button
// (cmd::kFirstToolbarTool onward) shows the tool's icon, or its title without one.
void AddToolbarLayout(wxAuiToolBar* toolbar, const std::vector<int>& layout,
                      const std::vector<CTool>& tools = {});
// A context menu of the table (GetContextMenu); the caller owns it. The editor's "Select all"
// carries select all's id, so the edit-command routing takes it.
wxMenu* BuildContextMenu(int menuId);
