#include <gtest/gtest.h>

#include "platform/MessageTemplate.h"
#include "platform/Utf.h"

TEST(FillTemplate, PlaceholdersTakeTheArgumentsInTurn) {
    struct Case {
        std::u16string templ;
        std::initializer_list<std::u16string_view> args;
        std::u16string expected;
    } cases[] = {
        {u"Error during parsing: %s\nDOMException code is: %d\n",
         {u"/a.xml", u"12"},
         u"Error during parsing: /a.xml\nDOMException code is: 12\n"},
        {u"keyword \"%s\" requires keyword \"%s\"",
         {u"exclusiveMaximum", u"maximum"},
         u"keyword \"exclusiveMaximum\" requires keyword \"maximum\""},
        // Arguments are never read as templates.
        {u"file %s", {u"100%s %d.xml"}, u"file 100%s %d.xml"},
        // Placeholders beyond the arguments are left out; spare arguments are ignored.
        {u"%s and %s", {u"one"}, u"one and "},
        {u"no placeholder", {u"spare"}, u"no placeholder"},
        // Only %s and %d are placeholders; a lone % at the end stays.
        {u"100% sure, %x, %", {}, u"100% sure, %x, %"},
        {u"", {}, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::FillTemplate(c.templ, c.args), c.expected) << qv::U8(c.templ);
}
