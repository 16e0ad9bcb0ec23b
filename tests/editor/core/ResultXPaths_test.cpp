// The records of a check get the location path of the element at their line and column.
#include <gtest/gtest.h>

#include "editor/core/ResultXPaths.h"
#include "engine/dom/DOMDocuments.h"
#include "engine/validation/LXercesValidateResults.h"
#include "tests/support/XercesTestEnv.h"
#include "json/validation/LJSONValidatorResults.h"

namespace {

std::unique_ptr<LValidateResult> At(std::uint32_t line, std::uint32_t column) {
    auto record = std::make_unique<LValidateResult>();
    record->m_line = line;
    record->m_column = column;
    return record;
}

TEST(AddResultXPaths, RecordsTakeThePathOfTheInnermostElementAtTheirPlace) {
    const std::u16string text = u"<a>\n  <b/>\n  <b>\n    <c>x</c>\n  </b>\n</a>\n";
    std::unique_ptr<LXercesValidateResults> parse;
    LNodePositionMap positions;
    LDOMDocumentPtr document = ParseTaggedDocument(text, parse, &positions, true, false, true);
    ASSERT_TRUE(document);

    struct Case {
        std::uint32_t line, column;
        const char16_t* xpath;
    };
    const Case cases[] = {
        {4, 8, u"a[1]/b[2]/c[1]"}, // inside c's text
        {3, 6, u"a[1]/b[2]"},      // after b's start tag, where the parser reports
        {2, 7, u"a[1]/b[1]"},      // after the empty element
        {3, 5, u"a[1]"},           // inside b's start tag: b has not begun
        {6, 2, u"a[1]"},           // a's end tag
        {0, 0, u"kept"},           // no place: keeps what it had
    };
    LXercesValidateResults stored;
    for (const Case& c : cases) {
        auto record = At(c.line, c.column);
        record->m_xpath = u"kept";
        stored.Add(std::move(record));
    }
    AddResultXPaths(stored, document.get(), text, &positions);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(stored.GetRecords()[i]->m_xpath, cases[i].xpath) << i;

    // Results that hand out copies keep their records as they are.
    LJSONValidatorResults copies;
    copies.Add(At(4, 8));
    AddResultXPaths(copies, document.get(), text, &positions);
    EXPECT_TRUE(copies.GetRecords()[0]->m_xpath.empty());
    ClearNodePositionMap(positions);
}

} // namespace
