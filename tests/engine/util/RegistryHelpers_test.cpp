/*
 * Tests the registry helpers against a store kept in a hive file inside a temporary folder. Each
 * test writes values through the typed writers and checks what the typed readers return: a failed
 * read leaves the caller's variable as it was, value names match without regard to case, and a
 * read fails when the stored type does not fit.
 */
#include <gtest/gtest.h>

#include "engine/util/RegistryHelpers.h"
#include "platform/RegistryStore.h"
#include "tests/support/TestSupport.h"

using qv::RegistryKey;
using qv::RegistryStore;
using qv::RegistryValue;

namespace {

class RegistryHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_key.Create(m_store, u"Software\\Ostrelin")); }
    qv::test::TempDir m_dir;
    // Declared after m_dir because members are built in declaration order, so the folder exists
    // when the store's path is formed.
    RegistryStore m_store{(m_dir / "hive.reg").string()};
    RegistryKey m_key;
};

TEST_F(RegistryHelpersTest, BoolsAreDwordsAndMissingValuesLeaveTheVariable) {
    // Both starting values are tried, so a reader that set either false or true on failure would
    // be caught.
    for (bool initial : {false, true}) {
        bool value = initial;
        EXPECT_FALSE(ReadRegistryBool(m_key, u"Missing", value));
        EXPECT_EQ(value, initial);
    }
    ASSERT_TRUE(WriteRegistryBool(m_key, u"On", true));
    ASSERT_TRUE(WriteRegistryBool(m_key, u"Off", false));
    RegistryValue raw;
    ASSERT_TRUE(m_key.GetValue(u"On", raw));
    EXPECT_EQ(raw, RegistryValue::FromDword(1));
    bool value = false;
    // The value was written as "On", so reading "on" shows that names match regardless of case.
    EXPECT_TRUE(ReadRegistryBool(m_key, u"on", value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(ReadRegistryBool(m_key, u"Off", value));
    EXPECT_FALSE(value);
    ASSERT_TRUE(WriteRegistryDword(m_key, u"Seven", 7));
    EXPECT_TRUE(ReadRegistryBool(m_key, u"Seven", value));
    EXPECT_TRUE(value);
    // The four binary bytes read as a little-endian dword: the 1 in the third byte gives 1 << 16,
    // which is 0x10000.
    ASSERT_TRUE(WriteRegistryBinary(m_key, u"FourBytes", {0, 0, 1, 0}));
    std::uint32_t number = 0;
    EXPECT_TRUE(ReadRegistryDword(m_key, u"FourBytes", number));
    EXPECT_EQ(number, 0x10000u);
    // A text is no number.
    ASSERT_TRUE(WriteRegistryString(m_key, u"Text", u"1"));
    value = false;
    EXPECT_FALSE(ReadRegistryBool(m_key, u"Text", value));
    EXPECT_FALSE(value);
}

TEST_F(RegistryHelpersTest, StringsAreCutAtTheirFirstNul) {
    std::u16string text = u"kept";
    EXPECT_FALSE(ReadRegistryString(m_key, u"Missing", text));
    EXPECT_EQ(text, u"kept");
    std::u16string stored = u"before";
    stored += u'\0';
    stored += u"after";
    ASSERT_TRUE(WriteRegistryString(m_key, u"Path", stored));
    // Read under a differently cased name; the text stops at the embedded NUL, so "after" is lost.
    EXPECT_TRUE(ReadRegistryString(m_key, u"PATH", text));
    EXPECT_EQ(text, u"before");
    std::vector<std::uint8_t> bytes = {9};
    EXPECT_FALSE(ReadRegistryBinary(m_key, u"Path", bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});
}

TEST_F(RegistryHelpersTest, DeleteRegistryKeyTree) {
    RegistryKey list;
    ASSERT_TRUE(m_key.CreateSubKey(u"XSLTransformHistory\\Nested", list));
    ASSERT_TRUE(WriteRegistryString(list, u"Value00", u"/a.xsl"));
    EXPECT_TRUE(DeleteRegistryKeyTree(m_key, u"XSLTransformHistory"));
    EXPECT_FALSE(m_store.KeyExists(u"Software\\Ostrelin\\XSLTransformHistory"));
    EXPECT_TRUE(DeleteRegistryKeyTree(m_key, u"XSLTransformHistory")); // never there
    // An empty subkey name is refused rather than deleting the open key itself; the next line
    // confirms the root survived.
    EXPECT_FALSE(DeleteRegistryKeyTree(m_key, u""));                   // not the key itself
    EXPECT_TRUE(m_store.KeyExists(u"Software\\Ostrelin"));
    EXPECT_FALSE(DeleteRegistryKeyTree(RegistryKey(), u"Anything")); // a closed key
}

} // namespace
