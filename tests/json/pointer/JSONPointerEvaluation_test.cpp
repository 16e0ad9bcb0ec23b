/*
 * Tests EvaluateJSONPointer, which locates a pointer in a document and returns the single result
 * row an evaluator pane shows, together with the line and column to select. It also tests
 * AddJSONPointerRow, which appends such a row from an outcome already known.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Utf.h"
#include "json/pointer/JSONPointerEvaluation.h"

using qv::U16;
using qv::U8;

// The XPath Evaluator pane on a JSON document: one row, and the place to select.
TEST(JSONPointerEvaluation, OneRowAndThePlace) {
    const std::u16string doc = u"{\n  \"a\": [10, 20],\n  \"b\": {\"c\": null}\n}";
    struct Case {
        const char* pointer;
        bool located;
        std::uint32_t line, column;
        const char* kind;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"/a/0", true, 2, 9, "Info", "JSON Pointer located at Line 2, Pos 9"},
        {"/b/c", true, 3, 9, "Info", "JSON Pointer located at Line 3, Pos 9"},
        {"", true, 0, 0, "Info", "JSON Pointer located"},
        {"/nope", false, 0, 0, "Error", "Unable to locate \"nope\""},
    };
    for (const Case& c : cases) {
        const LJSONPointerEvaluation e = EvaluateJSONPointer(U16(c.pointer), doc);
        EXPECT_EQ(e.m_located, c.located) << c.pointer;
        EXPECT_EQ(e.m_line, c.line) << c.pointer;
        EXPECT_EQ(e.m_column, c.column) << c.pointer;
        ASSERT_EQ(e.m_rows.m_rows.size(), 1u) << c.pointer;
        EXPECT_EQ(U8(XPathResultKindWord(e.m_rows.m_rows[0].m_kind)), c.kind) << c.pointer;
        EXPECT_EQ(U8(e.m_rows.m_rows[0].m_value), c.value) << c.pointer;
    }
    // The grid view locates the pointer itself.
    LXPathResults rows;
    AddJSONPointerRow(true, 0, 0, u"", rows);
    AddJSONPointerRow(false, 0, 0, u"", rows);
    ASSERT_EQ(rows.m_rows.size(), 2u);
    EXPECT_EQ(rows.m_rows[0].m_value, u"JSON Pointer located");
    EXPECT_EQ(rows.m_rows[1].m_kind, LXPathResultKind::Error);
    EXPECT_EQ(rows.m_rows[1].m_value, u"Unable to locate JSON Pointer in document.");
}
