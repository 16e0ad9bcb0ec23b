/*
 * Checks MakeReportDisplay, which caps a results object at a display limit by making a copy that
 * ends in a stop record. It also checks how LReportOutput gives that record no target, and that
 * BuildReportLog writes an XML log, which xmllint then parses and queries. The caller's results
 * object is expected to stay unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/core/LReportDisplay.h"
#include "editor/core/LReportLog.h"
#include "editor/core/LReportRows.h"
#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

std::unique_ptr<LValidateResults> WithMessages(std::uint32_t count) {
    auto results = std::make_unique<LValidateResults>();
    results->m_path = u"/d/a.xml";
    results->m_done = results->m_hasSchemaReference = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto message = std::make_unique<LValidateResult>();
        message->m_type = kResultError;
        message->m_line = i + 1;
        message->m_column = 2;
        message->m_description = u"error " + qv::Utf8ToUtf16(std::to_string(i));
        results->AddResult(std::move(message));
    }
    return results;
}

} // namespace

TEST(ReportPane, DisplayLimit) {
    struct Case {
        std::uint32_t messages;
        std::int32_t limit;
        std::uint32_t shown; // messages in the copy, the extra line included
        bool extra;
    };
    // A positive limit that the count reaches caps the copy at limit records plus a stop record.
    // For example, 51 messages with limit 50 give 51 rows, and the stop record is at index 50. A
    // limit of 0 or below means no cap, and m_stopIndex stays -1.
    const Case cases[] = {
        {50, 50, 51, true},  // exactly the limit: all of them and the extra line
        {51, 50, 51, true},  // more: the first 50 and the extra line
        {49, 50, 49, false}, // fewer: all, no extra line
        {80, 0, 80, false},  // no limit
        {80, -1, 80, false}, {0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.messages << " with limit " << c.limit);
        const auto results = WithMessages(c.messages);
        const LReportDisplay display = MakeReportDisplay(results.get(), c.limit);
        ASSERT_TRUE(display.m_results);
        ASSERT_EQ(display.m_results->GetCount(), c.shown);
        EXPECT_EQ(results->GetCount(), c.messages); // the caller's object stays as it was
        if (!c.extra) {
            EXPECT_EQ(display.m_stopIndex, -1);
            continue;
        }
        ASSERT_EQ(display.m_stopIndex, static_cast<std::int32_t>(c.shown - 1));
        const auto stop = display.m_results->GetResult(c.shown - 1);
        EXPECT_EQ(stop->m_description, u"Stopped displaying errors after " +
                                           qv::Utf8ToUtf16(std::to_string(c.limit)) + u" entries...");
        EXPECT_EQ(stop->m_type, kResultMessage);
        EXPECT_EQ(stop->m_line, 0u);
        EXPECT_EQ(stop->m_column, 0u);

        // Its row reads "Message" with empty cells and leads nowhere; the rows above lead to
        // their messages.
        LReportOutput output;
        // The no-target mark belongs to the display's copy and its stop index. Rows added from the
        // caller's own object still carry their record index, as the last of them shows.
        output.SetNoTargetFrom(display.m_results.get(), display.m_stopIndex);
        output.AddResult(results.get()); // the caller's own object: every row leads to its message
        EXPECT_EQ(output.GetRows().back().m_itemData, static_cast<std::intptr_t>(c.messages - 1));
        output.Clear();
        output.AddResult(display.m_results.get());
        const auto& rows = output.GetRows();
        ASSERT_EQ(rows.size(), c.shown);
        EXPECT_EQ(rows.back().m_text, u"Message");
        EXPECT_EQ(rows.back().m_line, u"");
        EXPECT_EQ(rows.back().m_itemData, kReportItemNoTarget);
        EXPECT_EQ(output.GetPreview(rows.back()).m_first, stop->m_description);
        // The row just above the stop record keeps its record index, so only the stop row leads
        // nowhere.
        EXPECT_EQ(rows[c.shown - 2].m_itemData, static_cast<std::intptr_t>(c.shown - 2));
    }
    EXPECT_FALSE(MakeReportDisplay(nullptr, 50).m_results);
}

TEST(ReportPane, ReportLogHoldsOneFileElementPerResultsInOrder) {
    auto first = WithMessages(2);
    first->m_path = u"/d/b <&>.xml";
    first->m_time = 86400;
    auto second = std::make_unique<LValidateResults>();
    second->m_path = u"/d/a.xml";
    second->m_kind = LResultsKind::WellFormed;
    second->m_done = second->m_wellFormed = true;
    std::u16string text, error;
    // The null entry is skipped, so two objects give two file elements in list order. The path
    // holding "<&>" must be escaped for xmllint to parse the file.
    ASSERT_TRUE(BuildReportLog({first.get(), nullptr, second.get()}, text, error)) << qv::U8(error);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(text.rfind(u"<?xml", 0), 0u);
    // Pretty-printed.
    EXPECT_NE(text.find(u"\n  <file"), std::u16string::npos);

    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "report.xml", qv::U8(text));
    const auto path = (dir / "report.xml").string();
    const auto wellFormed = qv::test::RunProgram({"xmllint", "--noout", path});
    EXPECT_EQ(wellFormed.exitCode, 0) << wellFormed.err;
    // The XPath checks several things at once: the element count, both paths with escapes undone,
    // the two results of the first file and well_formed on the second. It also checks that the
    // first file reads valid false, being done and referenced but not marked valid, and its second
    // description.
    const auto paths =
        qv::test::RunProgram({"xmllint", "--xpath",
                              "concat(count(/log/*), '|', /log/file[1]/@path, '|', /log/file[2]/@path, '|', "
                              "count(/log/file[1]/results/result), '|', /log/file[2]/@well_formed, '|', "
                              "/log/file[1]/@valid, '|', /log/file[1]/results/result[2]/description)",
                              path});
    EXPECT_EQ(paths.out, "2|/d/b <&>.xml|/d/a.xml|2|true|false|error 1\n");

    // An empty list still gives a document, with an empty log element.
    ASSERT_TRUE(BuildReportLog({}, text, error));
    EXPECT_NE(text.find(u"<log/>"), std::u16string::npos);
}
