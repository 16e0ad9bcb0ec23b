// "Customize toolbars...": which buttons each toolbar shows and in what order. A layout is a list
// of command numbers, kToolbarSeparator standing for a separator; a toolbar can show its own
// buttons (the command table's rows of that toolbar), every menu command and each of the user's
// external tools, and its own rows' order (with the separators the rows ask for) is its layout
// until the user changes it. The layouts are kept in the settings, a tool by its title.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/AppCommands.h"
#include "explorer/core/ExternalTools.h"
#include "grid/core/CommandIds.h"

using LToolbarLayout = std::vector<int>;
using LToolList = std::vector<CTool>;
inline constexpr int kToolbarSeparator = 0;

// The toolbars a user can customise, in the dialog's order.
inline constexpr std::array<LToolbar, 2> kCustomizableToolbars = {LToolbar::Main, LToolbar::Certificates};

// The toolbar's own buttons, in table order.
std::vector<int> ToolbarCommands(LToolbar which);
// Every command the toolbar can show: its own buttons, then the menu commands it does not own,
// menu by menu in the menu bar's order, the tools standing where "Run with Tool..." has its
// placeholder (which is never offered).
std::vector<int> ToolbarChoices(LToolbar which, const LToolList& tools = {});
// The tool a toolbar command runs; null for another command or a place past the list.
const CTool* FindToolbarTool(const LToolList& tools, int commandId);
// What the customisation lists call a command on that toolbar: an own button by its menu text
// (else its toolbar text or tip), a menu command by its place in the menus ("XML > Validate"),
// a tool by its title under "Tools > Run with Tool...". No '&' marks.
std::u16string ToolbarChoiceLabel(LToolbar which, int commandId, const LToolList& tools = {});
// The table's layout of the toolbar.
LToolbarLayout DefaultToolbarLayout(LToolbar which);
// A layout made sound: commands the toolbar cannot show and repeats go, and a separator stands
// neither first, last nor beside another.
LToolbarLayout CleanToolbarLayout(LToolbar which, const LToolbarLayout& layout, const LToolList& tools = {});

// The settings' form of a layout: empty while the toolbar shows the table's layout, else the
// format number 1 followed by the layout (so that a toolbar without any button is kept as such).
// A tool's button is kept as kFirstToolbarTool plus the place of its title in toolTitles (filled
// when given): the tools' list may change order or lose the tool before the next start.
std::vector<std::int32_t> ToolbarLayoutToStore(LToolbar which, const LToolbarLayout& layout,
                                               const LToolList& tools = {},
                                               std::vector<std::u16string>* toolTitles = nullptr);
// The layout of the settings' form; the table's for an empty or unknown form. A kept tool is
// found by its title (the n-th button of a title the n-th tool of that title); a tool no longer
// in the list loses its button.
LToolbarLayout ToolbarLayoutFromStore(LToolbar which, const std::vector<std::int32_t>& stored,
                                      const LToolList& tools = {},
                                      const std::vector<std::u16string>& toolTitles = {});

// The form the settings keep now: the same layout by the commands' row names (so it holds while
// their numbers change): empty while the toolbar shows the table's layout, else the format "1"
// followed by the entries, "-" a separator and "tool:<n>" the button of toolTitles' n-th tool.
// Earlier versions kept the numbers' form above, which still reads.
std::vector<std::u16string> ToolbarLayoutToNames(LToolbar which, const LToolbarLayout& layout,
                                                 const LToolList& tools = {},
                                                 std::vector<std::u16string>* toolTitles = nullptr);
// The layout of the names' form; an unknown name's button goes.
LToolbarLayout ToolbarLayoutFromStore(LToolbar which, const std::vector<std::u16string>& names,
                                      const LToolList& tools = {},
                                      const std::vector<std::u16string>& toolTitles = {});

// The dialog's model: the layouts being edited.
class LToolbarCustomization {
public:
    // Each toolbar starts from the layout given (cleaned); the tools are offered besides the
    // commands.
    LToolbarCustomization(const LToolbarLayout& main, const LToolbarLayout& certificates,
                          LToolList tools = {});

    const LToolList& Tools() const { return m_tools; }
    const LToolbarLayout& Layout(LToolbar which) const;
    // The commands the toolbar can show that it does not, in ToolbarChoices order.
    std::vector<int> Hidden(LToolbar which) const;

    // Shows a hidden button before the entry at index (at the end for an index past it).
    bool Show(LToolbar which, int commandId, std::size_t index);
    // A separator before the entry at index, unless one would stand first, last or doubled.
    bool AddSeparator(LToolbar which, std::size_t index);
    // Takes the entry at index off the toolbar (a separator left alone at an end goes with it).
    bool Remove(LToolbar which, std::size_t index);
    // Moves the entry at index one place up (-1) or down (+1).
    bool Move(LToolbar which, std::size_t index, int step);
    // The table's layout again.
    void Reset(LToolbar which);
    bool IsDefault(LToolbar which) const;

private:
    LToolbarLayout& Edited(LToolbar which);
    LToolList m_tools;
    std::array<LToolbarLayout, 2> m_layouts;
};
