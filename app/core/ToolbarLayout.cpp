/*
 * Builds, edits and stores toolbar layouts, which are lists of command ids where kToolbarSeparator
 * marks a separator. ToolbarChoices defines what a toolbar may show, and CleanToolbarLayout
 * filters a layout against it; loading, the default layout's comparison and the dialog model all
 * pass through it, so layouts from settings and from editing obey the same rules. External tools
 * take ids from kFirstToolbarTool by their place in the tool list but are stored by title, so a
 * reordered list still finds its tools. The names form converts to and from the numeric form.
 */
#include "app/core/ToolbarLayout.h"

#include <algorithm>
#include <string>

namespace {

// The first entry of the numeric form; a load with any other first value falls back to the default
// layout.
constexpr std::int32_t kStoreFormat = 1;
constexpr std::u16string_view kNamesFormat = u"1";
constexpr std::u16string_view kSeparatorName = u"-";
constexpr std::u16string_view kToolPrefix = u"tool:";

// Certificates uses slot 1, and any other value, Main included, uses slot 0.
std::size_t Slot(LToolbar which) {
    return which == LToolbar::Certificates ? 1 : 0;
}

bool Contains(const std::vector<int>& list, int id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

std::vector<int> ToolbarCommands(LToolbar which) {
    std::vector<int> ids;
    // Because the None test sits in the condition, None yields an empty list even if rows are
    // tagged None.
    for (const LCommandInfo& info : GetCommandTable())
        if (info.toolbar == which && which != LToolbar::None)
            ids.push_back(info.id);
    return ids;
}

std::vector<int> ToolbarChoices(LToolbar which, const LToolList& tools) {
    std::vector<int> ids = ToolbarCommands(which);
    if (which == LToolbar::None)
        return ids;
    for (const LMenu menu : kMenuBarMenus)
        for (const LCommandInfo& info : GetCommandTable()) {
            // Skipping ids already listed keeps the toolbar's own buttons first and lists each
            // command once, even when it also sits in a menu.
            if (info.menu != menu || Contains(ids, info.id))
                continue;
            if (info.id != cmd::kRunToolPlaceholder) {
                ids.push_back(info.id);
                continue;
            }
            // Tool ids are capped by the reserved id range: with more tools than the range holds,
            // the tools past it are not offered.
            const std::size_t count = std::min<std::size_t>(
                tools.size(), static_cast<std::size_t>(cmd::kLastToolbarTool - cmd::kFirstToolbarTool + 1));
            for (std::size_t i = 0; i < count; ++i)
                ids.push_back(cmd::kFirstToolbarTool + static_cast<int>(i));
        }
    return ids;
}

const CTool* FindToolbarTool(const LToolList& tools, int commandId) {
    if (commandId < cmd::kFirstToolbarTool || commandId > cmd::kLastToolbarTool)
        return nullptr;
    const auto index = static_cast<std::size_t>(commandId - cmd::kFirstToolbarTool);
    // An id inside the range but past the list's end gives null; for example, the fifth tool id
    // with four tools.
    return index < tools.size() ? &tools[index] : nullptr;
}

std::u16string ToolbarChoiceLabel(LToolbar which, int commandId, const LToolList& tools) {
    if (const CTool* tool = FindToolbarTool(tools, commandId)) {
        const LCommandInfo* run = FindCommand(cmd::kRunToolPlaceholder);
        // An untitled tool is labelled by m_Command instead.
        std::u16string label = std::u16string(MenuTitle(LMenu::Tools)) + u" > " +
                               std::u16string(run ? run->submenu : std::u16string_view()) + u" > " +
                               (tool->m_Title.empty() ? tool->m_Command : tool->m_Title);
        std::erase(label, u'&');
        return label;
    }
    const LCommandInfo* info = FindCommand(commandId);
    if (!info)
        return {};
    std::u16string label;
    // Own buttons and commands outside every menu use their bare text, falling back to the toolbar
    // text and then the tooltip.
    if (info->toolbar == which || info->menu == LMenu::None) {
        label = !info->text.empty()          ? info->text
                : !info->toolbarText.empty() ? info->toolbarText
                                             : info->toolTip;
    } else {
        label = std::u16string(MenuTitle(info->menu)) + u" > ";
        if (!info->submenu.empty())
            label += std::u16string(info->submenu) + u" > ";
        label += info->text;
    }
    std::erase(label, u'&');
    return label;
}

LToolbarLayout DefaultToolbarLayout(LToolbar which) {
    LToolbarLayout layout;
    for (const LCommandInfo& info : GetCommandTable()) {
        if (info.toolbar != which || which == LToolbar::None)
            continue;
        // A separator is added only after a button, so the table never yields a leading separator.
        if (info.separatorBefore && !layout.empty())
            layout.push_back(kToolbarSeparator);
        layout.push_back(info.id);
    }
    return layout;
}

LToolbarLayout CleanToolbarLayout(LToolbar which, const LToolbarLayout& layout, const LToolList& tools) {
    const std::vector<int> allowed = ToolbarChoices(which, tools);
    LToolbarLayout clean;
    for (int id : layout) {
        // A separator is kept only after a non-separator, which removes leading and doubled ones;
        // trailing ones are popped after the loop, so [-, A, -, -, B, -] gives [A, -, B].
        if (id == kToolbarSeparator) {
            if (!clean.empty() && clean.back() != kToolbarSeparator)
                clean.push_back(id);
        } else if (Contains(allowed, id) && !Contains(clean, id)) {
            clean.push_back(id);
        }
    }
    while (!clean.empty() && clean.back() == kToolbarSeparator)
        clean.pop_back();
    return clean;
}

std::vector<std::int32_t> ToolbarLayoutToStore(LToolbar which, const LToolbarLayout& layout,
                                               const LToolList& tools,
                                               std::vector<std::u16string>* toolTitles) {
    if (toolTitles)
        toolTitles->clear();
    const LToolbarLayout clean = CleanToolbarLayout(which, layout, tools);
    // A layout equal to the table's is stored as nothing, so loading gives whatever the table's
    // layout is then.
    if (clean == DefaultToolbarLayout(which))
        return {};
    // Because the format number always comes first, a customised empty toolbar is stored as [1]
    // and not as the empty default form.
    std::vector<std::int32_t> stored{kStoreFormat};
    for (int id : clean) {
        const CTool* tool = FindToolbarTool(tools, id);
        if (!tool) {
            stored.push_back(id);
        } else if (toolTitles) {
            // A tool is renumbered by its title's place in toolTitles, so the second tool button
            // written becomes kFirstToolbarTool+1 whatever its place in tools; titles may repeat.
            stored.push_back(cmd::kFirstToolbarTool + static_cast<int>(toolTitles->size()));
            toolTitles->push_back(tool->m_Title);
        }
    }
    return stored;
}

LToolbarLayout ToolbarLayoutFromStore(LToolbar which, const std::vector<std::int32_t>& stored,
                                      const LToolList& tools, const std::vector<std::u16string>& toolTitles) {
    if (stored.empty() || stored.front() != kStoreFormat)
        return DefaultToolbarLayout(which);
    LToolbarLayout layout;
    // Marks the tools already matched, so two buttons stored with the same title bind to two
    // different tools, in list order.
    std::vector<bool> taken(tools.size(), false);
    for (auto it = stored.begin() + 1; it != stored.end(); ++it) {
        const int id = *it;
        // Ids outside the tool range, separators included, pass through unchanged; any the toolbar
        // cannot show are removed by the final clean.
        if (id < cmd::kFirstToolbarTool || id > cmd::kLastToolbarTool) {
            layout.push_back(id);
            continue;
        }
        const auto title = static_cast<std::size_t>(id - cmd::kFirstToolbarTool);
        // An index past toolTitles has no title to match, so it is skipped.
        if (title >= toolTitles.size())
            continue;
        // The first tool of that title not placed yet; none: the button goes.
        for (std::size_t i = 0; i < tools.size(); ++i)
            if (!taken[i] && tools[i].m_Title == toolTitles[title]) {
                taken[i] = true;
                layout.push_back(cmd::kFirstToolbarTool + static_cast<int>(i));
                break;
            }
    }
    return CleanToolbarLayout(which, layout, tools);
}

LToolbarCustomization::LToolbarCustomization(const LToolbarLayout& main, const LToolbarLayout& certificates,
                                             LToolList tools)
    : m_tools(std::move(tools)), m_layouts{
                                     CleanToolbarLayout(LToolbar::Main, main, m_tools),
                                     CleanToolbarLayout(LToolbar::Certificates, certificates, m_tools)} {}

const LToolbarLayout& LToolbarCustomization::Layout(LToolbar which) const {
    return m_layouts[Slot(which)];
}

LToolbarLayout& LToolbarCustomization::Edited(LToolbar which) {
    return m_layouts[Slot(which)];
}

std::vector<int> LToolbarCustomization::Hidden(LToolbar which) const {
    std::vector<int> hidden;
    for (int id : ToolbarChoices(which, m_tools))
        if (!Contains(Layout(which), id))
            hidden.push_back(id);
    return hidden;
}

bool LToolbarCustomization::Show(LToolbar which, int commandId, std::size_t index) {
    // Only a hidden choice is accepted, so an id already shown or never offered is refused and the
    // layout gains no repeats.
    if (!Contains(Hidden(which), commandId))
        return false;
    LToolbarLayout& layout = Edited(which);
    // The index is clamped, so index 10 on a three-entry layout appends.
    layout.insert(layout.begin() + static_cast<std::ptrdiff_t>(std::min(index, layout.size())), commandId);
    return true;
}

bool LToolbarCustomization::AddSeparator(LToolbar which, std::size_t index) {
    LToolbarLayout& layout = Edited(which);
    // Index 0 would lead and index size would trail; the neighbour checks refuse doubles, so [A,
    // -, B] at index 1 or 2 is refused.
    if (index == 0 || index >= layout.size() || layout[index] == kToolbarSeparator ||
        layout[index - 1] == kToolbarSeparator)
        return false;
    layout.insert(layout.begin() + static_cast<std::ptrdiff_t>(index), kToolbarSeparator);
    return true;
}

bool LToolbarCustomization::Remove(LToolbar which, std::size_t index) {
    LToolbarLayout& layout = Edited(which);
    if (index >= layout.size())
        return false;
    layout.erase(layout.begin() + static_cast<std::ptrdiff_t>(index));
    // Cleaning after the erase drops a separator left at an end or doubled; removing B from [A, -,
    // B] leaves [A].
    layout = CleanToolbarLayout(which, layout, m_tools);
    return true;
}

bool LToolbarCustomization::Move(LToolbar which, std::size_t index, int step) {
    LToolbarLayout& layout = Edited(which);
    if (index >= layout.size() || (step != -1 && step != 1))
        return false;
    if ((step < 0 && index == 0) || (step > 0 && index + 1 >= layout.size()))
        return false;
    const std::size_t other = step < 0 ? index - 1 : index + 1;
    // Swapping a copy leaves the layout unchanged when the checks below refuse the move.
    LToolbarLayout moved = layout;
    std::swap(moved[index], moved[other]);
    // A separator may not end up at an end or beside another.
    if (moved.front() == kToolbarSeparator || moved.back() == kToolbarSeparator)
        return false;
    for (std::size_t i = 1; i < moved.size(); ++i)
        if (moved[i] == kToolbarSeparator && moved[i - 1] == kToolbarSeparator)
            return false;
    layout = std::move(moved);
    return true;
}

void LToolbarCustomization::Reset(LToolbar which) {
    Edited(which) = DefaultToolbarLayout(which);
}

bool LToolbarCustomization::IsDefault(LToolbar which) const {
    return Layout(which) == DefaultToolbarLayout(which);
}

std::vector<std::u16string> ToolbarLayoutToNames(LToolbar which, const LToolbarLayout& layout,
                                                 const LToolList& tools,
                                                 std::vector<std::u16string>* toolTitles) {
    const std::vector<std::int32_t> stored = ToolbarLayoutToStore(which, layout, tools, toolTitles);
    // The default layout stores nothing, and maps to an empty names list.
    if (stored.empty())
        return {};
    std::vector<std::u16string> names{std::u16string(kNamesFormat)};
    for (auto it = stored.begin() + 1; it != stored.end(); ++it) {
        if (*it == kToolbarSeparator) {
            names.emplace_back(kSeparatorName);
        } else if (*it >= cmd::kFirstToolbarTool && *it <= cmd::kLastToolbarTool) {
            // The number is the title's place in toolTitles; for example, kFirstToolbarTool+2
            // becomes "tool:2".
            const std::string index = std::to_string(*it - cmd::kFirstToolbarTool);
            names.push_back(std::u16string(kToolPrefix) + std::u16string(index.begin(), index.end()));
        } else if (const LCommandInfo* row = FindCommand(*it)) {
            names.emplace_back(row->name);
        }
    }
    return names;
}

LToolbarLayout ToolbarLayoutFromStore(LToolbar which, const std::vector<std::u16string>& names,
                                      const LToolList& tools, const std::vector<std::u16string>& toolTitles) {
    if (names.empty() || names.front() != kNamesFormat)
        return DefaultToolbarLayout(which);
    std::vector<std::int32_t> stored{kStoreFormat};
    for (auto it = names.begin() + 1; it != names.end(); ++it) {
        if (*it == kSeparatorName) {
            stored.push_back(kToolbarSeparator);
        } else if (it->starts_with(kToolPrefix)) {
            const std::u16string_view digits = std::u16string_view(*it).substr(kToolPrefix.size());
            int index = 0;
            // At most four digits keeps the index from overflowing an int; any non-digit marks the
            // entry invalid, so "tool:12" gives 12 while "tool:" or "tool:1a" is skipped.
            bool valid = !digits.empty() && digits.size() <= 4;
            for (char16_t c : digits) {
                valid = valid && c >= u'0' && c <= u'9';
                index = index * 10 + (c - u'0');
            }
            // An index beyond the reserved tool range is dropped.
            if (valid && index <= cmd::kLastToolbarTool - cmd::kFirstToolbarTool)
                stored.push_back(cmd::kFirstToolbarTool + index);
        } else if (const LCommandInfo* row = FindCommandByName(*it)) {
            stored.push_back(row->id);
        }
    }
    // Reusing the numeric loader shares its title matching and cleaning.
    return ToolbarLayoutFromStore(which, stored, tools, toolTitles);
}
