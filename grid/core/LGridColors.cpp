/*
 * Holds the grid's colours in one function-local static shared by all callers and overwrites them
 * from a colour table, looked up by tag.
 */
#include "grid/core/LGridColors.h"

#include <string_view>

#include "engine/settings/LColorTable.h"

LGridColors& GetGridColors() {
    static LGridColors colors;
    return colors;
}

void ApplyGridColors(const LColorTable& table) {
    LGridColors& colors = GetGridColors();
    // Each tag maps to a member pointer of LGridColors. A tag the table lacks leaves that colour
    // as it was, so a call changes only the colours the table names.
    const struct {
        std::u16string_view tag;
        std::uint32_t LGridColors::*color;
    } tags[] = {
        {u"color_grid_object", &LGridColors::object},
        {u"color_grid_objectframe", &LGridColors::objectFrame},
        {u"color_grid_array", &LGridColors::array},
        {u"color_grid_arrayframe", &LGridColors::arrayFrame},
        {u"color_grid_valuelight", &LGridColors::valueLight},
        {u"color_grid_valuedark", &LGridColors::valueDark},
        {u"color_grid_nametext", &LGridColors::nameText},
        {u"color_grid_valuetext", &LGridColors::valueText},
        {u"color_grid_selection", &LGridColors::selection},
    };
    for (const auto& entry : tags)
        if (const LColorEntry* found = table.Find(entry.tag))
            colors.*entry.color = found->m_color;
}
