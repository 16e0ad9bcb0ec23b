/*
 * Google Test cases for LXMLCatalog, which maps namespace names to schema locations read from a
 * standard catalog file and a user catalog file. Each test points a catalog object at files in a
 * temporary folder, then checks Load, AddUserEntry, SaveUserCatalog and lookups through
 * FindSchemaLocation. Saved output is compared byte for byte with a golden file. Failed loads and
 * saves are checked to leave the in-memory list and any existing file as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/catalog/LXMLCatalog.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using qv::test::ReadFileBytes;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// Turns a lookup miss into the marker "(none)", so a miss stays distinct from a hit whose location
// is the empty string.
std::u16string Location(const LXMLCatalog& catalog, const char16_t* ns) {
    std::u16string location;
    return catalog.FindSchemaLocation(ns, location) ? location : u"(none)";
}

} // namespace

// The user catalog file is pinned byte for byte (QV_UPDATE_GOLDEN=1 rewrites the golden file).
TEST(LXMLCatalog, SavesTheGoldenFormAndReadsItBack) {
    qv::test::TempDir dir;
    LXMLCatalog catalog;
    const std::u16string path = U16Path(dir / "validation_catalog.xml");
    catalog.SetUserCatalogPath(path);
    // The three entries cover a plain URN, a name holding the XML-special characters & and ", and
    // a path with spaces and non-ASCII letters, so the golden file pins both escaping and UTF-8
    // encoding.
    EXPECT_TRUE(catalog.AddUserEntry(u"urn:example:orders", u"/srv/schemas/orders.xsd", false));
    EXPECT_TRUE(catalog.AddUserEntry(u"http://example.org/a&b\"c", u"/home/zoë/schémas/a b.xsd", false));
    EXPECT_TRUE(catalog.AddUserEntry(u"urn:remote", u"https://example.org/r.xsd", false));
    std::u16string error;
    ASSERT_TRUE(catalog.SaveUserCatalog(error)) << qv::U8(error);
    const auto golden = qv::test::DataPath("catalog/validation_catalog.golden");
    // The variable only refreshes the golden copy. The comparison below still runs, so a
    // refreshing run passes against the bytes it has just written.
    if (std::getenv("QV_UPDATE_GOLDEN"))
        WriteFileBytes(golden, ReadFileBytes(dir / "validation_catalog.xml"));
    EXPECT_EQ(ReadFileBytes(dir / "validation_catalog.xml"), ReadFileBytes(golden));

    // A separate object reading the saved file checks the round trip: the escaped namespace comes
    // back unescaped, with its exact location.
    LXMLCatalog reread;
    reread.SetUserCatalogPath(path);
    ASSERT_TRUE(reread.Load());
    ASSERT_EQ(reread.GetUserEntries().size(), 3u);
    EXPECT_EQ(Location(reread, u"http://example.org/a&b\"c"), u"/home/zoë/schémas/a b.xsd");

    // Saving with no user entries still writes the file, replacing the earlier one with the XML
    // declaration and an empty catalog root.
    LXMLCatalog empty;
    empty.SetUserCatalogPath(path);
    ASSERT_TRUE(empty.SaveUserCatalog(error));
    EXPECT_EQ(ReadFileBytes(dir / "validation_catalog.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog/>\n");
}

TEST(LXMLCatalog, LoadKeepsListsOnBadFilesAndIgnoresOtherRoots) {
    qv::test::TempDir dir;
    // good.xml has four children: two uri entries for urn:a, an unrelated element and a uri with
    // no attributes. The count of 3 shows that only uri elements become entries, that
    // attribute-less ones are kept, and that duplicate names are not merged.
    WriteFileBytes(dir / "good.xml", "<catalog><uri name='urn:a' uri='a.xsd'/><other/><uri/>"
                                     "<uri name='urn:a' uri='second.xsd'/></catalog>");
    WriteFileBytes(dir / "bad.xml", "<catalog><uri name='urn:b'></catalog>");
    WriteFileBytes(dir / "root.xml", "<catalogue><uri name='urn:c' uri='c.xsd'/></catalogue>");
    LXMLCatalog catalog;
    catalog.SetUserCatalogPath(U16Path(dir / "good.xml"));
    ASSERT_TRUE(catalog.Load());
    ASSERT_EQ(catalog.GetUserEntries().size(), 3u);
    // First match wins; an entry without attributes has empty texts.
    EXPECT_EQ(Location(catalog, u"urn:a"), u"a.xsd");
    EXPECT_EQ(Location(catalog, u""), u"");
    // A null namespace matches nothing, not even the attribute-less entry whose name is empty.
    EXPECT_EQ(catalog.FindEntry(catalog.GetUserEntries(), nullptr), nullptr);

    // A file that does not parse and a file that does not exist both make Load return false, and
    // both leave the three entries from good.xml in place.
    for (const char* file : {"bad.xml", "missing.xml"}) {
        catalog.SetUserCatalogPath(U16Path(dir / file));
        EXPECT_FALSE(catalog.Load()) << file;
        EXPECT_EQ(catalog.GetUserEntries().size(), 3u) << file;
    }
    // A well-formed file whose root is not catalog loads without error but adds nothing, so the
    // earlier list still stands.
    catalog.SetUserCatalogPath(U16Path(dir / "root.xml"));
    EXPECT_TRUE(catalog.Load());
    EXPECT_EQ(catalog.GetUserEntries().size(), 3u);
    // The standard file fails to load while the user file loads: false, user list read.
    catalog.SetUserCatalogPath(U16Path(dir / "good.xml"));
    catalog.SetStandardCatalogPath(U16Path(dir / "missing.xml"));
    EXPECT_FALSE(catalog.Load());
    EXPECT_TRUE(catalog.HasUserEntries());
}

// Without the replace flag, a second entry for a name already present is refused and the first
// location stays. With the flag, the location is overwritten in place, so the list still holds one
// entry.
TEST(LXMLCatalog, AddUserEntryReplacesOnlyWhenAsked) {
    LXMLCatalog catalog;
    EXPECT_FALSE(catalog.HasUserEntries());
    EXPECT_TRUE(catalog.AddUserEntry(u"urn:a", u"one.xsd", false));
    EXPECT_FALSE(catalog.AddUserEntry(u"urn:a", u"two.xsd", false));
    EXPECT_EQ(Location(catalog, u"urn:a"), u"one.xsd");
    EXPECT_TRUE(catalog.AddUserEntry(u"urn:a", u"three.xsd", true));
    EXPECT_EQ(Location(catalog, u"urn:a"), u"three.xsd");
    EXPECT_EQ(catalog.GetUserEntries().size(), 1u);
    EXPECT_TRUE(catalog.AddUserEntry(u"URN:A", u"upper.xsd", false)); // names compare exactly
}

// Relative uri values in the standard catalog resolve against a Schemas folder beside that catalog
// file. Absolute paths, http URLs and file URLs pass through unchanged. For urn:both, which is in
// both catalogs, the user entry wins.
TEST(LXMLCatalog, StandardLocationsResolveAgainstItsSchemasFolder) {
    qv::test::TempDir dir;
    WriteFileBytes(dir / "std" / "catalog.xml",
                   "<catalog><uri name='urn:rel' uri='a.xsd'/><uri name='urn:abs' uri='/opt/x.xsd'/>"
                   "<uri name='urn:url' uri='http://example.org/u.xsd'/><uri name='urn:both' uri='std.xsd'/>"
                   "<uri name='urn:file' uri='file:///opt/f.xsd'/></catalog>");
    WriteFileBytes(dir / "user.xml", "<catalog><uri name='urn:both' uri='/mine/user.xsd'/></catalog>");
    LXMLCatalog catalog;
    catalog.SetStandardCatalogPath(U16Path(dir / "std" / "catalog.xml"));
    catalog.SetUserCatalogPath(U16Path(dir / "user.xml"));
    ASSERT_TRUE(catalog.Load());
    EXPECT_EQ(catalog.GetStandardSchemaFolder(), U16Path(dir / "std" / "Schemas"));
    EXPECT_EQ(Location(catalog, u"urn:rel"), U16Path(dir / "std" / "Schemas" / "a.xsd"));
    EXPECT_EQ(Location(catalog, u"urn:abs"), u"/opt/x.xsd");
    EXPECT_EQ(Location(catalog, u"urn:url"), u"http://example.org/u.xsd");
    EXPECT_EQ(Location(catalog, u"urn:file"), u"file:///opt/f.xsd");
    EXPECT_EQ(Location(catalog, u"urn:both"), u"/mine/user.xsd");
    EXPECT_EQ(Location(catalog, u"urn:nothing"), u"(none)");
    // A standard catalog path with no folder part gives an empty schema folder.
    LXMLCatalog bare;
    bare.SetStandardCatalogPath(u"catalog.xml");
    EXPECT_EQ(bare.GetStandardSchemaFolder(), u"");
}

// One case fails because the parent path is a regular file, the other because the namespace holds
// a character XML 1.0 cannot carry. Both must give the same exact error text naming the target
// path.
TEST(LXMLCatalog, FailedSavesKeepTheOldFileAndSayWhy) {
    qv::test::TempDir dir;
    WriteFileBytes(dir / "validation_catalog.xml", "old contents");
    WriteFileBytes(dir / "not-a-folder", "x");
    struct Case {
        std::filesystem::path path;
        const char16_t* ns;
    } cases[] = {
        {dir / "not-a-folder" / "validation_catalog.xml", u"urn:a"},
        // A control character cannot be written into XML 1.0: nothing is written.
        {dir / "validation_catalog.xml", u"urn:\x01"},
    };
    for (const auto& tc : cases) {
        LXMLCatalog catalog;
        catalog.SetUserCatalogPath(U16Path(tc.path));
        catalog.AddUserEntry(tc.ns, u"a.xsd", false);
        std::u16string error;
        EXPECT_FALSE(catalog.SaveUserCatalog(error));
        EXPECT_EQ(error, u"Error: Unable to write catalog XML file to " + U16Path(tc.path) + u"\n");
    }
    // The control-character case targeted this file, yet its earlier bytes survive the failed
    // save.
    EXPECT_EQ(ReadFileBytes(dir / "validation_catalog.xml"), "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2); // no temp file left
    // With no user catalog path set, saving fails.
    LXMLCatalog noPath;
    std::u16string error;
    EXPECT_FALSE(noPath.SaveUserCatalog(error));
}
