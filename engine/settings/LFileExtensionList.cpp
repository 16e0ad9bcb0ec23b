/*
 * Keeps the document extensions in a vector matched without regard to case, and moves it to and
 * from the "FileExtensions" table through the same table routines as the colour table, one Entry
 * sub-key per record in vector order. Unlike the colours, the defaults are never merged: they only
 * fill a list that holds no record after Load.
 */
#include "engine/settings/LFileExtensionList.h"

#include "engine/settings/SettingsRegistry.h"
#include "engine/util/RegistryHelpers.h"
#include "platform/CaseFold.h"
#include "platform/RegistryStore.h"

namespace {

constexpr std::u16string_view kFileExtensionsKey = u"FileExtensions";

} // namespace

const LFileExtensionRecord* LFileExtensionList::FindExtension(std::u16string_view extension) const {
    // Returns before the loop, so a loaded record with an empty extension is never found.
    if (extension.empty())
        return nullptr;
    for (const auto& record : m_Records)
        if (qv::EqualsIgnoringCase(record.m_extension, extension))
            return &record;
    return nullptr;
}

void LFileExtensionList::Add(const LFileExtensionRecord& record) {
    // There is no duplicate check: an extension added twice stays twice, and FindExtension returns
    // the earlier record.
    m_Records.push_back(record);
}

void LFileExtensionList::Load() {
    qv::RegistryKey table;
    if (!OpenRegistryTable(m_RegistryKey, kFileExtensionsKey, table, m_Version))
        return;
    m_Records.clear();
    ReadRegistryTableEntries(table, [&](const qv::RegistryKey& entryKey) {
        LFileExtensionRecord record;
        ReadRegistryString(entryKey, u"Extension", record.m_extension);
        ReadRegistryString(entryKey, u"Description", record.m_description);
        for (auto [name, field] :
             {std::pair{u"Format", &record.m_format}, std::pair{u"DefaultView", &record.m_defaultView},
              std::pair{u"Type", &record.m_type}}) {
            std::uint32_t number = 0;
            // Only a read that succeeds assigns, so a missing number keeps the record's 0. A
            // stored 0xFFFFFFFF becomes -1, and Save's cast writes it back as 0xFFFFFFFF.
            if (ReadRegistryDword(entryKey, name, number))
                *field = static_cast<std::int32_t>(number);
        }
        m_Records.push_back(std::move(record));
    });
}

bool LFileExtensionList::Save() const {
    return WriteRegistryTable(
        m_RegistryKey, kFileExtensionsKey, m_Version, m_Records.size(),
        [&](const qv::RegistryKey& entryKey, std::size_t i) {
            const LFileExtensionRecord& record = m_Records[i];
            WriteRegistryString(entryKey, u"Extension", record.m_extension);
            WriteRegistryString(entryKey, u"Description", record.m_description);
            WriteRegistryDword(entryKey, u"Format", static_cast<std::uint32_t>(record.m_format));
            WriteRegistryDword(entryKey, u"DefaultView", static_cast<std::uint32_t>(record.m_defaultView));
            WriteRegistryDword(entryKey, u"Type", static_cast<std::uint32_t>(record.m_type));
        });
}

const std::vector<LFileExtensionRecord>& DefaultFileExtensions() {
    static const std::vector<LFileExtensionRecord> records = {
        {u"xml", u"Standard XML file extension.", 0, 0, 0},
        {u"json", u"Standard JSON file extension.", 1, 1, 0},
        {u"jsonld", u"JSON-LD file extension.", 1, 0, 4},
        {u"yml", u"Sample file extension for YAML documents.", 2, 0, 0},
        {u"sch", u"Schematron rules.", 0, 0, 3},
    };
    return records;
}

void LoadAndSeedFileExtensionList(LFileExtensionList& list, std::u16string_view registryKey) {
    list.m_RegistryKey = registryKey;
    list.Load();
    // This also seeds when a stored table held no entry. Save stores no table for an empty list,
    // so a list the user emptied comes back as the five defaults at the next start.
    if (list.m_Records.empty())
        for (const auto& record : DefaultFileExtensions())
            list.Add(record);
}
