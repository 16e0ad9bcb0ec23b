// The named colours the user can change (the text view's JSON colours, the grid's box colours),
// kept under "Colors" of the settings key: a "Version" and one "Entry%02d" sub-key per colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LColorEntry {
    std::u16string m_tag; // the key readers ask by; compared exactly
    std::u16string m_friendlyName;
    std::uint32_t m_color = 0; // 0x00BBGGRR

    bool operator==(const LColorEntry&) const = default;
};

class LColorTable {
public:
    // Replaces the friendly name and colour of the entry with this tag, or appends one.
    void AddOrUpdate(std::u16string_view tag, std::u16string_view friendlyName, std::uint32_t color);
    // Replaces only the colour, or appends an entry without a friendly name.
    void SetColor(std::u16string_view tag, std::uint32_t color);
    // The first entry with this tag, or null.
    const LColorEntry* Find(std::u16string_view tag) const;

    // Reads "Colors" below m_RegistryKey; leaves the table as it is when either key is missing.
    // Entries with an empty tag are skipped; the first missing number ends the list.
    void Load();
    // Replaces "Colors" with the table in one change of the store (nothing is stored for an
    // empty table), making the settings key when it is missing. Nothing is written when
    // m_RegistryKey is empty or nothing changed; false when the store could not be written.
    bool Save() const;

    std::u16string m_RegistryKey;
    std::int32_t m_Version = 0;
    std::vector<LColorEntry> m_Entries;
};

// The colours a first start gets, by the version of the defaults that brought them.
struct LDefaultColor {
    std::int32_t version;
    std::u16string_view tag;
    std::u16string_view friendlyName;
    std::uint32_t color;
};
const std::vector<LDefaultColor>& DefaultColors();

// Start-up: loads the table from registryKey and adds the defaults of every version above the
// stored one (entries the user changed keep their colour only where a version does not bring
// them), ending at the newest version.
void LoadAndSeedColorTable(LColorTable& table, std::u16string_view registryKey);
