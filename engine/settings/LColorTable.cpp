/*
 * Keeps the named colours in a vector searched by exact tag, and moves it to and from the "Colors"
 * table through the shared table routines, one Entry sub-key per colour in vector order. Load
 * replaces the vector only when the table exists, so a table never saved keeps what the caller put
 * in. LoadAndSeedColorTable runs Load first and then merges the built-in defaults newer than the
 * stored version, so that version decides which defaults overwrite the user's colours.
 */
#include "engine/settings/LColorTable.h"

#include "engine/settings/SettingsRegistry.h"
#include "engine/util/RegistryHelpers.h"

namespace {

constexpr std::u16string_view kColorsKey = u"Colors";

// Linear search by exact tag that returns the first match, so of duplicate tags only the first is
// seen by Find, AddOrUpdate and SetColor.
LColorEntry* FindEntry(std::vector<LColorEntry>& entries, std::u16string_view tag) {
    for (auto& entry : entries)
        if (entry.m_tag == tag)
            return &entry;
    return nullptr;
}

} // namespace

void LColorTable::AddOrUpdate(std::u16string_view tag, std::u16string_view friendlyName,
                              std::uint32_t color) {
    if (LColorEntry* entry = FindEntry(m_Entries, tag)) {
        entry->m_friendlyName = friendlyName;
        entry->m_color = color;
    } else {
        m_Entries.push_back({std::u16string(tag), std::u16string(friendlyName), color});
    }
}

void LColorTable::SetColor(std::u16string_view tag, std::uint32_t color) {
    if (LColorEntry* entry = FindEntry(m_Entries, tag))
        entry->m_color = color;
    else
        m_Entries.push_back({std::u16string(tag), std::u16string(), color});
}

const LColorEntry* LColorTable::Find(std::u16string_view tag) const {
    // The cast only lets this const method reuse the mutable search; the result leaves as a
    // pointer to const and nothing is changed.
    return FindEntry(const_cast<std::vector<LColorEntry>&>(m_Entries), tag);
}

void LColorTable::Load() {
    qv::RegistryKey table;
    if (!OpenRegistryTable(m_RegistryKey, kColorsKey, table, m_Version))
        return;
    // Cleared only once the table has opened, so a missing table leaves both the entries and
    // m_Version as they were.
    m_Entries.clear();
    ReadRegistryTableEntries(table, [&](const qv::RegistryKey& entryKey) {
        LColorEntry entry;
        ReadRegistryString(entryKey, u"Tag", entry.m_tag);
        // A skipped entry still takes its number, so the Entry keys after it are still read.
        if (entry.m_tag.empty())
            return;
        ReadRegistryString(entryKey, u"FriendlyName", entry.m_friendlyName);
        ReadRegistryDword(entryKey, u"Color", entry.m_color);
        m_Entries.push_back(std::move(entry));
    });
}

bool LColorTable::Save() const {
    return WriteRegistryTable(m_RegistryKey, kColorsKey, m_Version, m_Entries.size(),
                              [&](const qv::RegistryKey& entryKey, std::size_t i) {
                                  const LColorEntry& entry = m_Entries[i];
                                  WriteRegistryString(entryKey, u"Tag", entry.m_tag);
                                  WriteRegistryString(entryKey, u"FriendlyName", entry.m_friendlyName);
                                  WriteRegistryDword(entryKey, u"Color", entry.m_color);
                              });
}

const std::vector<LDefaultColor>& DefaultColors() {
    static const std::vector<LDefaultColor> colors = {
        {1, u"color_json_name", u"JSON Name", 0x140096},
        {1, u"color_json_keyword", u"JSON Keyword", 0xF03C6E},
        {1, u"color_jsonschema_keyword", u"JSON Schema Keyword", 0x008000},
        {2, u"color_grid_object", u"Grid Object", 0xFACE87},
        {2, u"color_grid_objectframe", u"Grid Object Frame", 0xCF8054},
        {2, u"color_grid_array", u"Grid Array", 0xDDA0DD},
        {2, u"color_grid_arrayframe", u"Grid Array Frame", 0xDB2BDB},
        {2, u"color_grid_valuelight", u"Grid Value light", 0xE1E1E1},
        {2, u"color_grid_valuedark", u"Grid Value dark", 0xCDCDCD},
        {2, u"color_grid_nametext", u"Grid Name text", 0x000000},
        {2, u"color_grid_valuetext", u"Grid Value text", 0x000000},
        {2, u"color_grid_selection", u"Grid selection", 0x000000},
    };
    return colors;
}

void LoadAndSeedColorTable(LColorTable& table, std::u16string_view registryKey) {
    table.m_RegistryKey = registryKey;
    table.Load();
    // Kept apart from m_Version, which rises inside the loop: comparing against m_Version would
    // drop every default after the first of each version. Example: from stored 1 the nine
    // version-2 colours are added or overwritten and m_Version ends at 2; from 0, all twelve are.
    const std::int32_t stored = table.m_Version;
    for (const LDefaultColor& color : DefaultColors()) {
        if (color.version > stored) {
            table.AddOrUpdate(color.tag, color.friendlyName, color.color);
            table.m_Version = std::max(table.m_Version, color.version);
        }
    }
}
