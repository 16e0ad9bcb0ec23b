/*
 * Gives the settings record and the tables their shape in the current user's registry store:
 * numbered values in a sub-key for lists, and numbered sub-keys under a Version for tables. Names
 * come from zero-padded two-digit formats, so readers and writers agree from Value00 or Entry00
 * on. Lists are capped at kMaxRegistryListValues both ways, while table entries are read until the
 * first gap. A table write runs in one store batch, so deleting the old table and writing the new
 * one land together.
 */
#include "engine/settings/SettingsRegistry.h"

#include <fmt/format.h>

#include "engine/util/RegistryHelpers.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"

std::u16string RegistryListValueName(int index) {
    // Formatted as UTF-8 and then converted: 7 gives "Value07", and 100 gives "Value100".
    return qv::Utf8ToUtf16(fmt::format("Value{:02d}", index));
}

void ReadSettingsString(const qv::RegistryKey& key, std::u16string_view name, std::u16string& text) {
    // Read into a separate string so that a failed read or an empty stored text cannot clear the
    // caller's value.
    std::u16string stored;
    if (ReadRegistryString(key, name, stored) && !stored.empty())
        text = std::move(stored);
}

bool WriteSettingsString(const qv::RegistryKey& key, std::u16string_view name, std::u16string_view text) {
    return WriteRegistryString(key, name, text);
}

namespace {

// Writes count elements with write(key, name, i), then deletes the following numbers until a
// delete fails: the list is left as long as it is now.
template <class Write>
void WriteList(const qv::RegistryKey& key, std::size_t count, std::u16string_view subKeyName, Write&& write) {
    qv::RegistryKey sub;
    if (!key.CreateSubKey(subKeyName, sub))
        return;
    // Example: an old list of 5 and a new list of 3 writes Value00 to Value02, deletes Value03 and
    // Value04, and stops at the failed delete of Value05. Elements past the 100th are not written,
    // and with 100 or more elements nothing is deleted.
    for (int i = 0; i < kMaxRegistryListValues; ++i) {
        const std::u16string name = RegistryListValueName(i);
        if (static_cast<std::size_t>(i) < count)
            write(sub, name, static_cast<std::size_t>(i));
        else if (!sub.DeleteValue(name))
            break;
    }
}

} // namespace

// Read up to the bound the writer keeps to: numbers past it are none of ours (a hand-edited
// list of a hundred thousand entries is not read to its end).
void ReadRegistryStringList(qv::RegistryKey& subKey, std::vector<std::u16string>& list) {
    // Appends without clearing, unlike ReadRegistryIntList, so the caller's existing elements stay
    // in front.
    for (int i = 0; i < kMaxRegistryListValues; ++i) {
        qv::RegistryValue value;
        if (!subKey.GetValue(RegistryListValueName(i), value))
            break;
        // A value of another kind is skipped without ending the list; when the text holds no NUL,
        // find gives npos and the whole text is kept.
        if (value.type == qv::RegistryValueType::String)
            list.push_back(value.text.substr(0, value.text.find(u'\0')));
    }
    subKey.Close();
}

void WriteRegistryStringList(const qv::RegistryKey& key, const std::vector<std::u16string>& list,
                             std::u16string_view subKeyName) {
    WriteList(key, list.size(), subKeyName,
              [&](const qv::RegistryKey& sub, std::u16string_view name, std::size_t i) {
                  WriteRegistryString(sub, name, list[i]);
              });
}

void ReadRegistryIntList(qv::RegistryKey& subKey, std::vector<std::int32_t>& list) {
    list.clear();
    for (int i = 0; i < kMaxRegistryListValues; ++i) {
        qv::RegistryValue value;
        // GetValue only tests that the number exists, so a value that ReadRegistryDword rejects is
        // skipped instead of ending the list.
        if (!subKey.GetValue(RegistryListValueName(i), value))
            break;
        std::uint32_t number = 0;
        if (ReadRegistryDword(subKey, RegistryListValueName(i), number))
            list.push_back(static_cast<std::int32_t>(number));
    }
    subKey.Close();
}

void WriteRegistryIntList(const qv::RegistryKey& key, const std::vector<std::int32_t>& list,
                          std::u16string_view subKeyName) {
    WriteList(key, list.size(), subKeyName,
              [&](const qv::RegistryKey& sub, std::u16string_view name, std::size_t i) {
                  WriteRegistryDword(sub, name, static_cast<std::uint32_t>(list[i]));
              });
}

std::u16string RegistryEntryKeyName(int index) {
    return qv::Utf8ToUtf16(fmt::format("Entry{:02d}", index));
}

bool OpenRegistryTable(std::u16string_view settingsKey, std::u16string_view tableName,
                       qv::RegistryKey& tableKey, std::int32_t& version) {
    qv::RegistryKey key;
    // An empty key name fails before anything is opened, so a record that names no key reads
    // nothing.
    if (settingsKey.empty() || !key.Open(qv::RegistryStore::CurrentUser(), settingsKey) ||
        !key.OpenSubKey(tableName, tableKey))
        return false;
    std::uint32_t stored = 0;
    if (ReadRegistryDword(tableKey, u"Version", stored))
        version = static_cast<std::int32_t>(stored);
    return true;
}

void ReadRegistryTableEntries(const qv::RegistryKey& tableKey,
                              const std::function<void(const qv::RegistryKey& entryKey)>& readEntry) {
    // Unlike the lists, this read has no upper bound: only the first missing Entry number ends it,
    // so entries after a gap are not read.
    for (int n = 0;; ++n) {
        qv::RegistryKey entry;
        if (!tableKey.OpenSubKey(RegistryEntryKeyName(n), entry))
            break;
        readEntry(entry);
    }
}

bool WriteRegistryTable(
    std::u16string_view settingsKey, std::u16string_view tableName, std::int32_t version, std::size_t count,
    const std::function<void(const qv::RegistryKey& entryKey, std::size_t index)>& writeEntry) {
    if (settingsKey.empty())
        return false;
    qv::RegistryStore& store = qv::RegistryStore::CurrentUser();
    // Deleting and rewriting in one change: a program stopped between the two steps would
    // otherwise lose the whole table.
    return store.Batch([&] {
        qv::RegistryKey key, table;
        // A profile never saved has no settings key yet: the table makes it.
        if (!key.Create(store, settingsKey) || !DeleteRegistryKeyTree(key, tableName))
            return false;
        // An empty table is stored as no sub-key at all, and OpenRegistryTable then reports it as
        // missing.
        if (count == 0)
            return true;
        if (!key.CreateSubKey(tableName, table) ||
            !WriteRegistryDword(table, u"Version", static_cast<std::uint32_t>(version)))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            qv::RegistryKey entry;
            // A number whose sub-key cannot be made gets no writeEntry call, and the batch still
            // returns true.
            if (table.CreateSubKey(RegistryEntryKeyName(static_cast<int>(i)), entry))
                writeEntry(entry, i);
        }
        return true;
    });
}
