#include <gtest/gtest.h>

#include "json/parser/JSONStrings.h"

TEST(JSONStrings, StripsOneQuoteEachSide) {
    EXPECT_EQ(StripJSONQuotes(u"\"ab\""), u"ab");
    EXPECT_EQ(StripJSONQuotes(u"\"\""), u"");
    // The last quote of a name ending in \" is escaped: it stays.
    EXPECT_EQ(StripJSONQuotes(u"\"a\\\""), u"a\\\"");
    EXPECT_EQ(StripJSONQuotes(u"\"a\\\\\""), u"a\\\\");
    EXPECT_EQ(StripJSONQuotes(u"ab"), u"ab");
}

TEST(JSONStrings, DecodesEscapes) {
    EXPECT_EQ(DecodeJSONStringToken(u"\"a\\/b\\\\c\\\"d\""), u"a/b\\c\"d");
    EXPECT_EQ(DecodeJSONStringToken(u"\"\\b\\f\\n\\r\\t\""), u"\b\f\n\r\t");
    EXPECT_EQ(DecodeJSONStringToken(u"\"\\u00e9\\uD83D\\uDE00\""), u"\u00e9\U0001F600");
    // Cut short or unknown: kept as written.
    EXPECT_EQ(DecodeJSONEscapes(u"\\u12"), u"\\u12");
    EXPECT_EQ(DecodeJSONEscapes(u"\\x"), u"\\x");
    EXPECT_EQ(DecodeJSONEscapes(u"a\\"), u"a\\");
}
