// The engine commands' small decisions: the results of XSL messages, associated paths, the
// stylesheet history and its database rows.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/EngineCommands.h"
#include "app/core/LQuorvinDB.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/FakeXSLEngine.h"
#include "tests/support/TestSupport.h"

namespace {

LXSLMessage Message(std::int32_t type, const char16_t* text, int line, int column, bool inStylesheet) {
    LXSLMessage message;
    message.m_type = type;
    message.m_text = text;
    message.m_line = line;
    message.m_column = column;
    message.m_inStylesheet = inStylesheet;
    return message;
}

} // namespace

TEST(MakeResultsFromXSLMessages, WarningsAndErrorsBecomeErrorsOfTheirFile) {
    const LXSLMessageList messages = {
        Message(LXSLMessage::kMessage, u"xsl:message output", 4, 1, true),
        Message(LXSLMessage::kWarning, u"a warning", 7, 3, false),
        Message(LXSLMessage::kUndefined, u"dropped", 0, 0, false),
        Message(LXSLMessage::kError, u"an error", 9, 12, false),
    };
    // inStylesheet starts false, and the call leaves it false here: the only message marked as in
    // the stylesheet is the kMessage one, and that one is dropped along with kUndefined.
    bool inStylesheet = false;
    std::unique_ptr<LValidateResults> results =
        MakeResultsFromXSLMessages(messages, u"/d/in.xml", u"/d/s.xsl", inStylesheet);
    EXPECT_FALSE(inStylesheet) << "only kept messages count";
    // Of the four messages only kWarning and kError become results, and both count as errors, so
    // GetCount and GetErrorCount agree at 2.
    ASSERT_EQ(results->GetCount(), 2u);
    EXPECT_EQ(results->GetErrorCount(), 2);
    struct Expected {
        const char16_t* text;
        std::uint32_t line, column;
    } expected[] = {{u"a warning", 7, 3}, {u"an error", 9, 12}};
    // The results keep the input order, and each carries its message's line and column unchanged.
    // Because neither kept message is in the stylesheet, each is filed under the input document
    // /d/in.xml.
    for (std::uint32_t i = 0; i < 2; ++i) {
        const LValidateResultRef record = results->GetResult(i);
        EXPECT_EQ(record->m_type, kResultError);
        EXPECT_EQ(record->GetDescription(), expected[i].text);
        EXPECT_EQ(record->m_line, expected[i].line);
        EXPECT_EQ(record->m_column, expected[i].column);
        EXPECT_EQ(record->m_file, u"/d/in.xml");
    }

    // A stylesheet's message names the stylesheet; without a path the file stays empty.
    results = MakeResultsFromXSLMessages({Message(LXSLMessage::kError, u"bad XPath", 2, 5, true)},
                                         u"/d/in.xml", u"", inStylesheet);
    // A kept kError marked as in the stylesheet sets the out flag to true. Its record names the
    // stylesheet path, and since that path is empty the record's file is empty; it does not fall
    // back to the document.
    EXPECT_TRUE(inStylesheet);
    ASSERT_EQ(results->GetCount(), 1u);
    EXPECT_EQ(results->GetResult(0)->m_file, u"");
}

// A relative association resolves against the document's folder, ".." included: "../x/style.xsl"
// from /work/in/doc.xml gives /work/x/style.xsl. An absolute association needs no document path. A
// relative one with an empty document path makes the call return false.
TEST(ResolveAssociatedPath, RelativeToTheDocumentsFolderWhenItHasOne) {
    struct Case {
        const char16_t* association;
        const char16_t* document;
        bool ok;
        const char16_t* resolved;
    } cases[] = {
        {u"style.xsl", u"/work/in/doc.xml", true, u"/work/in/style.xsl"},
        {u"../x/style.xsl", u"/work/in/doc.xml", true, u"/work/x/style.xsl"},
        {u"/abs/style.xsl", u"", true, u"/abs/style.xsl"},
        {u"style.xsl", u"", false, u""},
    };
    for (const Case& c : cases) {
        std::u16string resolved;
        EXPECT_EQ(ResolveAssociatedPath(c.association, c.document, resolved), c.ok);
        // The resolved string is compared only when the call succeeds; what it holds after a
        // failure is not checked.
        if (c.ok) {
            EXPECT_EQ(resolved, c.resolved);
        }
    }
}

TEST(StylesheetHistory, KeepsTheNewestAndDatabaseKeysKeepTheirCase) {
    std::vector<std::u16string> history;
    // Builds 23 paths, /s/a.xsl through /s/w.xsl, the letter coming from u'a' plus the index.
    for (int i = 0; i < 23; ++i)
        history.push_back(u"/s/" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".xsl");
    // Trimming keeps the front of the list: a stays first and t, the twentieth entry, ends it, so
    // u through w are dropped.
    TrimHistory(history);
    ASSERT_EQ(history.size(), kHistoryLimit);
    EXPECT_EQ(history.front(), u"/s/a.xsl");
    EXPECT_EQ(history.back(), u"/s/t.xsl");

    // The database opens in a fresh temporary folder, so the keys below start from an empty table.
    qv::test::TempDir folder;
    LQuorvinDB db;
    ASSERT_TRUE(db.OpenDatabase(qv::test::U16Path(folder.path())));
    // The padded path lands in the row of the unpadded one (key 1 below), so surrounding spaces do
    // not make a new row. The lowercase path gets a row of its own (key 2), so only two rows exist
    // after three uses.
    RecordStylesheetUse(db, u" /Styles/Report.XSL ", 100);
    RecordStylesheetUse(db, u"/styles/report.xsl", 200);
    RecordStylesheetUse(db, u"/Styles/Report.XSL", 300);
    std::int32_t key = 0;
    // FindOrNextXslFileKey returns true with the key of an existing row, and false with the next
    // free key. After two rows the next free key is 3.
    EXPECT_TRUE(db.FindOrNextXslFileKey(u"/Styles/Report.XSL", 400, key));
    EXPECT_EQ(key, 1);
    EXPECT_TRUE(db.FindOrNextXslFileKey(u"/styles/report.xsl", 400, key)) << "another file, its own row";
    EXPECT_EQ(key, 2);
    EXPECT_FALSE(db.FindOrNextXslFileKey(u"/other.xsl", 400, key));
    EXPECT_EQ(key, 3);
}

// Each case queues one failed engine reply holding a single error. The results, their path and
// their one record all name the owner chosen by the message's inStylesheet flag. When the
// stylesheet owns them, the relative "s.xsl" appears resolved beside the document as /d/s.xsl.
TEST(EditorTransform, FailuresGoToTheFileTheirMessagesName) {
    qv::test::FakeUiHooks ui;
    qv::test::FakeXSLEngine engine;
    struct Case {
        bool inStylesheet;
        const char16_t* owner;
    } cases[] = {{false, u"/d/doc.xml"}, {true, u"/d/s.xsl"}};
    for (const Case& c : cases) {
        // replies is set anew before each run, so every run gets exactly one queued reply.
        engine.replies = {{false, u"", {Message(LXSLMessage::kError, u"failed", 3, 4, c.inStylesheet)}}};
        const LEditorTransformOutcome outcome =
            RunEditorTransform(&engine, {u"/d/doc.xml", u"<a/>", u"s.xsl"}, {});
        EXPECT_EQ(outcome.step, LEditorTransformOutcome::Step::Failed);
        EXPECT_EQ(outcome.resultsInStylesheet, c.inStylesheet);
        ASSERT_TRUE(outcome.results);
        EXPECT_EQ(outcome.results->m_path, c.owner);
        EXPECT_EQ(outcome.results->GetResult(0)->m_file, c.owner);
        EXPECT_TRUE(outcome.outputText.empty());
    }
    // A failure without messages leaves nothing to show.
    engine.replies = {{false, u"", {}}};
    const LEditorTransformOutcome silent =
        RunEditorTransform(&engine, {u"/d/doc.xml", u"<a/>", u"s.xsl"}, {});
    EXPECT_EQ(silent.step, LEditorTransformOutcome::Step::Failed);
    EXPECT_FALSE(silent.results);
    EXPECT_TRUE(ui.messages.empty());
    // Three runs were made in all: two cases plus the silent one. The first used the form with a
    // stylesheet file, input text and result text, and passed the stylesheet as its resolved
    // absolute path.
    ASSERT_EQ(engine.calls.size(), 3u);
    EXPECT_EQ(engine.calls[0].form, "stylesheet file, input text, result text");
    EXPECT_EQ(engine.calls[0].stylesheet, u"/d/s.xsl");
}

// A RelaxNG schema chosen for a document: the validator's word on its text, under the document's
// path or its name when unsaved. No RelaxNG engine runs in this program: it says so, valid
// instance or not, and never passes.
TEST(SpecificSchema, RelaxNGOnADocumentsText) {
    const struct {
        const char16_t* checkPath;
        const char16_t* text;
    } rows[] = {{u"/d/items.xml", u"<list/>"}, {u"untitled", u"<other/>"}};
    // Results come back non-null for both a saved path and "untitled". The path given as checkPath
    // becomes m_path as it stands.
    for (const auto& row : rows) {
        const std::unique_ptr<LValidateResults> results =
            ValidateTextWithRelaxNG(row.checkPath, row.text, u"file:///d/list.rng");
        ASSERT_TRUE(results);
        EXPECT_EQ(results->m_path, row.checkPath);
        EXPECT_FALSE(results->Passed());
        EXPECT_EQ(results->m_generalMessage, u"RelaxNG validation is not available in this program");
    }
}
