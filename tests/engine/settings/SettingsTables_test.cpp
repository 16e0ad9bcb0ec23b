/*
 * Checks how the colour table and the file extension list load from the settings key's Colors and
 * FileExtensions subkeys, seed their defaults by stored version, and save. LoadAndSeedColorTable
 * and LoadAndSeedFileExtensionList fill an empty table from the current-user store. Save then
 * writes the whole table back, counted here as rewrites of the hive file, and a table saved again
 * unchanged causes no rewrite. Hive contents are put in place through the fixture or straight
 * through RegistryStore::CurrentUser, and each fixture test begins from a removed hive file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings/LColorTable.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/settings/SettingsRegistry.h"
#include "tests/engine/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

using qv::RegistryValue;

namespace {

constexpr std::u16string_view kKey = u"Software\\Ostrelin";
const std::u16string kColors = std::u16string(kKey) + u"\\Colors";
const std::u16string kExtensions = std::u16string(kKey) + u"\\FileExtensions";

using SettingsTablesTest = qv::test::SettingsHiveTest;

// Writes one colour entry as its own subkey, holding the Tag, FriendlyName and Color values the
// loader reads. Only the key creation is asserted.
void PutColor(std::u16string_view entry, std::u16string_view tag, std::u16string_view name,
              std::uint32_t color) {
    const std::u16string key = kColors + u"\\" + std::u16string(entry);
    ASSERT_TRUE(qv::RegistryStore::CurrentUser().CreateKey(key));
    qv::RegistryStore::CurrentUser().SetValue(key, u"Tag", RegistryValue::FromString(tag));
    qv::RegistryStore::CurrentUser().SetValue(key, u"FriendlyName", RegistryValue::FromString(name));
    qv::RegistryStore::CurrentUser().SetValue(key, u"Color", RegistryValue::FromDword(color));
}

// Tags in table order, so whole tables can be compared by one vector.
std::vector<std::u16string> Tags(const LColorTable& table) {
    std::vector<std::u16string> tags;
    for (const auto& e : table.m_Entries)
        tags.push_back(e.m_tag);
    return tags;
}

// Keeps DefaultColors order. With the counts checked at the end of SeedingByVersion, this gives 3
// tags for version 1 and 12 for version 2.
std::vector<std::u16string> DefaultTags(int upToVersion) {
    std::vector<std::u16string> tags;
    for (const auto& c : DefaultColors())
        if (c.version <= upToVersion)
            tags.emplace_back(c.tag);
    return tags;
}

TEST_F(SettingsTablesTest, SeedingByVersion) {
    // Each case fills the hive through store, then loads and checks the version, the tag order and
    // the colour of color_json_name, which every case contains.
    struct Case {
        const char* name;
        void (*store)();
        std::int32_t version;
        std::vector<std::u16string> tags;
        std::uint32_t jsonNameColor;
    };
    // The version 1 case stores 3 entries, one with a changed colour: seeding adds the grid
    // colours yet keeps 0x123456. The last case skips Entry01 for its empty tag and stops at the
    // missing Entry03, so Entry04 is never read.
    const Case cases[] = {
        {"first start", [] {}, 2, DefaultTags(2), 0x140096},
        {"version 1 with a changed colour gains the grid colours",
         [] {
             ASSERT_TRUE(qv::RegistryStore::CurrentUser().CreateKey(kColors));
             qv::RegistryStore::CurrentUser().SetValue(kColors, u"Version", RegistryValue::FromDword(1));
             PutColor(u"Entry00", u"color_json_name", u"JSON Name", 0x123456);
             PutColor(u"Entry01", u"color_json_keyword", u"JSON Keyword", 0xF03C6E);
             PutColor(u"Entry02", u"color_jsonschema_keyword", u"JSON Schema Keyword", 0x008000);
         },
         2, DefaultTags(2), 0x123456},
        {"version 2 is left alone",
         [] {
             ASSERT_TRUE(qv::RegistryStore::CurrentUser().CreateKey(kColors));
             qv::RegistryStore::CurrentUser().SetValue(kColors, u"Version", RegistryValue::FromDword(2));
             PutColor(u"Entry00", u"color_json_name", u"JSON Name", 0x654321);
         },
         2,
         {u"color_json_name"},
         0x654321},
        {"an entry with an empty tag is skipped, the next one read",
         [] {
             ASSERT_TRUE(qv::RegistryStore::CurrentUser().CreateKey(kColors));
             qv::RegistryStore::CurrentUser().SetValue(kColors, u"Version", RegistryValue::FromDword(2));
             PutColor(u"Entry00", u"color_grid_array", u"Grid Array", 1);
             PutColor(u"Entry01", u"", u"nameless", 2);
             PutColor(u"Entry02", u"color_json_name", u"JSON Name", 3);
             PutColor(u"Entry04", u"after a gap", u"", 4);
         },
         2,
         {u"color_grid_array", u"color_json_name"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one test, so the hive file is removed again before each one.
        SetUp();
        c.store();
        LColorTable table;
        LoadAndSeedColorTable(table, kKey);
        EXPECT_EQ(table.m_RegistryKey, kKey);
        EXPECT_EQ(table.m_Version, c.version);
        EXPECT_EQ(Tags(table), c.tags);
        ASSERT_NE(table.Find(u"color_json_name"), nullptr);
        EXPECT_EQ(table.Find(u"color_json_name")->m_color, c.jsonNameColor);
    }
    EXPECT_EQ(DefaultTags(2).size(), 12u);
    EXPECT_EQ(DefaultTags(1).size(), 3u);
}

TEST_F(SettingsTablesTest, FirstStartStoresTwelveColoursAndFiveExtensions) {
    ASSERT_TRUE(Store().CreateKey(kKey));
    LColorTable colors;
    LoadAndSeedColorTable(colors, kKey);
    LFileExtensionList extensions;
    LoadAndSeedFileExtensionList(extensions, kKey);
    // The list is seeded with five defaults at version 0, while the colours are at version 2.
    ASSERT_EQ(extensions.m_Records.size(), 5u);
    EXPECT_EQ(extensions.m_Records[2],
              (LFileExtensionRecord{u"jsonld", u"JSON-LD file extension.", 1, 0, 4}));
    EXPECT_EQ(extensions.m_Version, 0);

    // As used here, each Take gives the hive file rewrites since the previous Take: one for each
    // Save of a new table.
    qv::test::FileRewriteCounter rewrites(Store().FilePath());
    ASSERT_TRUE(colors.Save());
    EXPECT_EQ(rewrites.Take(), 1);
    ASSERT_TRUE(extensions.Save());
    EXPECT_EQ(rewrites.Take(), 1);
    EXPECT_EQ(Get(kColors, u"Version").dword, 2u);
    // Entry names carry two-digit numbers, as in Entry03 and Entry11.
    EXPECT_EQ(Get(kColors + u"\\Entry11", u"Tag").text, u"color_grid_selection");
    EXPECT_EQ(Get(kColors + u"\\Entry03", u"Color").dword, 0xFACE87u);
    EXPECT_EQ(Get(kExtensions + u"\\Entry04", u"Extension").text, u"sch");
    EXPECT_EQ(Get(kExtensions + u"\\Entry04", u"Type").dword, 3u);

    // The next start reads them back unchanged, and saving them again writes nothing.
    LColorTable colorsAgain;
    LoadAndSeedColorTable(colorsAgain, kKey);
    LFileExtensionList extensionsAgain;
    LoadAndSeedFileExtensionList(extensionsAgain, kKey);
    EXPECT_EQ(colorsAgain.m_Entries, colors.m_Entries);
    EXPECT_EQ(extensionsAgain.m_Records, extensions.m_Records);
    ASSERT_TRUE(colorsAgain.Save());
    ASSERT_TRUE(extensionsAgain.Save());
    EXPECT_EQ(rewrites.Take(), 0);
}

TEST_F(SettingsTablesTest, SaveReplacesTheWholeTableInOneChange) {
    ASSERT_TRUE(Store().CreateKey(kKey));
    LColorTable table;
    table.m_RegistryKey = kKey;
    table.m_Version = 2;
    // The tags tag0 to tag100 are all distinct, so each AddOrUpdate appends.
    for (int i = 0; i < 101; ++i)
        table.AddOrUpdate(u"tag" + qv::U16(std::to_string(i)), u"", static_cast<std::uint32_t>(i));
    ASSERT_TRUE(table.Save());
    EXPECT_TRUE(Store().KeyExists(kColors + u"\\Entry99"));
    EXPECT_TRUE(Store().KeyExists(kColors + u"\\Entry100")); // Entry100 follows Entry99
    LColorTable loaded;
    loaded.m_RegistryKey = kKey;
    // Load reads the stored entries without seeding defaults, which the two-entry reread further
    // down also shows.
    loaded.Load();
    ASSERT_EQ(loaded.m_Entries.size(), 101u);
    EXPECT_EQ(loaded.m_Entries[100].m_tag, u"tag100");

    // Shrinking leaves no stale entries; one rewrite.
    qv::test::FileRewriteCounter rewrites(Store().FilePath());
    table.m_Entries.resize(2);
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(rewrites.Take(), 1);
    EXPECT_FALSE(Store().KeyExists(kColors + u"\\Entry02"));

    // An emptied extension list deletes its key, so the next start seeds the defaults again.
    LFileExtensionList extensions;
    LoadAndSeedFileExtensionList(extensions, kKey);
    // Saved once first, so the FileExtensions key exists before the empty save removes it.
    ASSERT_TRUE(extensions.Save());
    extensions.m_Records.clear();
    ASSERT_TRUE(extensions.Save());
    EXPECT_FALSE(Store().KeyExists(kExtensions));
    LFileExtensionList next;
    LoadAndSeedFileExtensionList(next, kKey);
    EXPECT_EQ(next.m_Records, DefaultFileExtensions());

    // A profile never saved has no settings key: the table makes it. Without a key to name,
    // nothing is written.
    ASSERT_TRUE(Store().DeleteKeyTree(kKey));
    ASSERT_TRUE(table.Save());
    LColorTable reread;
    reread.m_RegistryKey = kKey;
    reread.Load();
    EXPECT_EQ(reread.m_Entries, table.m_Entries);
    table.m_RegistryKey.clear();
    EXPECT_FALSE(table.Save());
}

// Version 7 is kept and nothing is seeded, since records are stored. Missing numbers read as 0 and
// missing texts as empty, and Entry01 has no Extension yet is still kept as a record.
TEST_F(SettingsTablesTest, ExtensionRecordsReadMissingNumbersAsZeroAndKeepEmptyExtensions) {
    ASSERT_TRUE(Store().CreateKey(kExtensions + u"\\Entry00"));
    ASSERT_TRUE(Store().CreateKey(kExtensions + u"\\Entry01"));
    Store().SetValue(kExtensions, u"Version", RegistryValue::FromDword(7));
    Store().SetValue(kExtensions + u"\\Entry00", u"Extension", RegistryValue::FromString(u"XSD"));
    Store().SetValue(kExtensions + u"\\Entry00", u"Type", RegistryValue::FromDword(1));
    Store().SetValue(kExtensions + u"\\Entry01", u"Description", RegistryValue::FromString(u"no extension"));
    LFileExtensionList list;
    LoadAndSeedFileExtensionList(list, kKey);
    EXPECT_EQ(list.m_Version, 7);
    ASSERT_EQ(list.m_Records.size(), 2u);
    EXPECT_EQ(list.m_Records[0], (LFileExtensionRecord{u"XSD", u"", 0, 0, 1}));
    EXPECT_EQ(list.m_Records[1], (LFileExtensionRecord{u"", u"no extension", 0, 0, 0}));

    // Lookup ignores case, so xsd and Xsd both give the XSD record. The default list's XML query
    // returns the record stored as xml.
    ASSERT_NE(list.FindExtension(u"xsd"), nullptr);
    EXPECT_EQ(list.FindExtension(u"xsd"), list.FindExtension(u"Xsd"));
    EXPECT_EQ(list.FindExtension(u""), nullptr); // the empty record is not found by no text
    EXPECT_EQ(list.FindExtension(u"xml"), nullptr);
    LFileExtensionList defaults;
    for (const auto& r : DefaultFileExtensions())
        defaults.Add(r);
    ASSERT_NE(defaults.FindExtension(u"XML"), nullptr);
    EXPECT_EQ(defaults.FindExtension(u"XML")->m_extension, u"xml");
}

// AddOrUpdate on an existing tag replaces both name and colour, while SetColor replaces only the
// colour. A tag differing only in case counts as new and is appended with an empty name.
TEST(ColorTable, AddOrUpdateAndSetColorMatchTagsExactly) {
    LColorTable table;
    table.AddOrUpdate(u"color_json_name", u"JSON Name", 1);
    table.AddOrUpdate(u"color_json_name", u"Renamed", 2);
    table.SetColor(u"COLOR_JSON_NAME", 3); // another tag: appended without a name
    table.SetColor(u"color_json_name", 4);
    ASSERT_EQ(table.m_Entries.size(), 2u);
    EXPECT_EQ(table.m_Entries[0], (LColorEntry{u"color_json_name", u"Renamed", 4}));
    EXPECT_EQ(table.m_Entries[1], (LColorEntry{u"COLOR_JSON_NAME", u"", 3}));
    EXPECT_EQ(table.Find(u"missing"), nullptr);
}

} // namespace
