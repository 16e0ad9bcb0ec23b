// The XPath Evaluator pane and the XML commands on a real main window with the process's Java
// VM: evaluation on typing (off the GUI thread, stale answers dropped), a click on a node row
// selecting its start tag behind non-ASCII text, the caption for JSON documents and the JSON
// Pointer rows, no Java runtime, Copy XPath, Pretty-print, and the Create XML from Schema dialog.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "editor/core/XMLCommands.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinXPathPane.h"
#include "editor/ui/LReportCtrl.h"
#include "editor/ui/QuorvinSchemaDialogs.h"
#include "engine/java/LJavaRuntime.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/xpath/LXPathDocument.h"
#include "engine/xpath/LXPathEvaluator.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

LJavaRuntime* TestRuntime() {
    std::string why;
    return qv::test::EnsureJava(why) == qv::test::JavaState::Running ? &GetJavaRuntime() : nullptr;
}

class XPathWindow : public AppWindowTest {
protected:
    explicit XPathWindow(bool withJava = true)
        : AppWindowTest({.javaRuntime = withJava ? std::function<LJavaRuntime*()>(TestRuntime)
                                                 : std::function<LJavaRuntime*()>()}) {}
    // The settings are changed before ShowMainWindow, so the window starts with both open-time
    // well-formedness checks off. The pane pointer is taken only after the window exists, and the
    // pane is shown so that its results list is on screen for the row clicks in ClickRow.
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        ASSERT_TRUE(ShowMainWindow({.size = {1100, 800}}));
        m_pane = m_glue.GetXPath().GetPane();
        ASSERT_NE(m_pane, nullptr);
        m_frame->ShowPane(LPane::XPath, true);
    }
    // Opens the text as a new document in a text view, switches to the Editor page and pumps 30 ms
    // so the window settles. It returns whatever the opener returns, which callers check against
    // nullptr.
    LQuorvinDocument* Open(const char* name, const std::string& text,
                           LContentFormat format = LContentFormat::XML) {
        const std::u16string content = qv::Utf8ToUtf16(text);
        LQuorvinDocument* document = m_glue.GetOpener().CreateDocumentFromText(
            qv::Utf8ToUtf16(name), &content, format, LViewKind::Text);
        m_frame->SelectPage(LMainTabPage::Editor);
        Pump(30ms);
        return document;
    }
    wxStyledTextCtrl* Stc(LQuorvinDocument* document) { return document->GetTextView().GetComponent(); }
    // The rows as "Kind: value".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        LReportCtrl* list = m_pane->GetResultsWindow()->GetList();
        // Only columns 1 and 2 are read and joined with ": ". For example, a row of kind Value
        // with the text 3 becomes "Value: 3"; column 0 is never read.
        for (long i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(list->GetItemText(i, 1).utf8_string() + ": " +
                           list->GetItemText(i, 2).utf8_string());
        return rows;
    }
    bool WaitForRows() {
        // Both conditions must hold: the worker is idle and the list has at least one row. An
        // evaluation that ends with no rows therefore never satisfies this, so it suits only
        // expressions known to produce rows.
        return RunUntil([&] { return !m_glue.GetXPath().IsEvaluating() && !Rows().empty(); });
    }
    // Types the text into the expression editor as the user does.
    void Type(const std::string& text) {
        m_pane->GetEditor()->SetFocus();
        // wxUIActionSimulator sends keys to whichever window has the focus, so the focus must have
        // reached the expression editor before any key is simulated.
        ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == m_pane->GetEditor(); }));
        wxUIActionSimulator input;
        input.Text(text.c_str());
        Pump(30ms);
    }
    void ClickRow(long row) {
        LReportCtrl* list = m_pane->GetResultsWindow()->GetList();
        // The row is scrolled into view first because its rectangle is checked to be non-empty.
        // The click lands 150 pixels into the rows window, at the vertical middle that GetItemRect
        // reports.
        list->EnsureVisible(row);
        Pump(30ms);
        const wxRect rect = list->GetItemRect(row);
        ASSERT_FALSE(rect.IsEmpty());
        wxUIActionSimulator input;
        input.MouseMove(list->GetRowsWindow()->ClientToScreen(wxPoint(150, rect.y + rect.height / 2)));
        input.MouseClick();
        Pump(50ms);
    }

    LQuorvinXPathPane* m_pane = nullptr;
};

class XPathPane : public XPathWindow {
protected:
    void SetUp() override {
        std::string why;
        if (qv::test::EnsureJava(why) == qv::test::JavaState::NotFound)
            GTEST_SKIP() << why;
        XPathWindow::SetUp();
    }
};

// The default namespace urn:lib puts every element in a namespace. Non-ASCII characters of several
// UTF-8 lengths come before the b elements, so character and byte offsets differ there. There are
// three b elements: two inside a and one directly under lib.
const std::string kBooks =
    "<?xml version=\"1.0\"?>\n"
    "<lib xmlns=\"urn:lib\">\n"
    "  <a>\xc3\x86r\xc3\xb8 \xf0\x9f\x93\x9a <b id=\"1\">one</b> \xe2\x80\x93 <b id=\"2\">two</b></a>\n"
    "  <b id=\"3\">three</b>\n"
    "</lib>\n";

TEST_F(XPathPane, EvaluatesOnTypingAndARowClickSelectsTheStartTag) {
    LQuorvinDocument* document = Open("books.xml", kBooks);
    ASSERT_NE(document, nullptr);
    m_pane->SetEvaluateOnTyping(true);
    // The unfinished expression also triggers evaluations while it is typed, and the test relies
    // on none of those answers being the one left showing.
    Type("count(//*:b");
    // Each keystroke asked again; only the last answer (to a whole expression) is shown.
    Type(")");
    ASSERT_TRUE(WaitForRows());
    // *:b matches b in any namespace, so urn:lib does not hide the elements: 3 is the two inside a
    // plus the one under lib.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Info: Context: Document", "Value: 3"}));

    // From the caret inside a: the context row names a, the rows its two b children.
    m_pane->SetLastChoice(cmd::kEvaluateFromSelection);
    // The caret goes just before the "rø" text inside a, after the multi-byte characters, so the
    // context node is found from a position where character and byte offsets differ.
    Stc(document)->GotoPos(
        Stc(document)->FindText(0, Stc(document)->GetLength(), wxString::FromUTF8("r\xc3\xb8")));
    m_pane->SetExpression(u"*:b");
    // The typed space is the keystroke that evaluation on typing reacts to; the expression then
    // reads "*:b " with trailing whitespace.
    Type(" ");
    ASSERT_TRUE(WaitForRows());
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("Context: "), std::string::npos);
    EXPECT_NE(rows[0].find("a"), std::string::npos);
    // A node row serializes the node with its in-scope namespace declaration, although the text of
    // the document has none on b.
    EXPECT_EQ(rows[1], "Node: <b xmlns=\"urn:lib\" id=\"1\">one</b>");
    EXPECT_EQ(rows[2], "Node: <b xmlns=\"urn:lib\" id=\"2\">two</b>");

    // The caret is moved to 0 first so that any selection seen afterwards comes from the click
    // alone.
    Stc(document)->GotoPos(0);
    ClickRow(2);
    // The click selects just the start tag, exactly as it stands in the text, without the xmlns
    // shown in the row.
    EXPECT_EQ(Stc(document)->GetSelectedText().utf8_string(), "<b id=\"2\">");
    SaveScreenshot("row-selects-start-tag");
    // The Info row changes nothing in the text.
    const int before = Stc(document)->GetSelectionStart();
    ClickRow(0);
    EXPECT_EQ(Stc(document)->GetSelectionStart(), before);

    // A syntax error: the context row and one Error row.
    m_pane->SetLastChoice(cmd::kEvaluateXPath);
    m_pane->SetExpression(u"//b[");
    SendMenuCommand(*m_frame, ToWxId(cmd::kEvaluateXPath));
    ASSERT_TRUE(WaitForRows());
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(Rows()[1].rfind("Error: ", 0), 0u) << Rows()[1];
    // XPST0003 is the standard XPath code for a static syntax error; the unclosed predicate
    // produces it.
    EXPECT_EQ(m_pane->GetResults().m_rows[1].m_errorType, u"XPST0003");
}

// An evaluation that would never end: Stop (enabled only meanwhile) ends it with a row saying
// so, and closing the pane's worker (as the window's end does) ends the next one.
TEST_F(XPathPane, StopEndsAnEvaluationThatWouldNotEnd) {
    ASSERT_NE(Open("books.xml", kBooks), nullptr);
    wxButton* stop = m_pane->GetStopButton();
    Pump(50ms);
    // While nothing is being evaluated the Stop button is disabled, and it is checked in that
    // state first.
    EXPECT_FALSE(stop->IsEnabled());
    m_pane->SetLastChoice(cmd::kEvaluateXPath);
    // Two nested ranges of 10^9 each give 10^18 iterations, which cannot finish during the test.
    m_pane->SetExpression(u"sum(for $i in 1 to 1000000000, $j in 1 to 1000000000 return $j)");
    SendMenuCommand(*m_frame, ToWxId(cmd::kEvaluateXPath));
    // Stop becoming enabled is the sign that the worker has started.
    ASSERT_TRUE(RunUntil([&] { return stop->IsEnabled(); }));
    SaveScreenshot("evaluating");
    wxUIActionSimulator input;
    input.MouseMove(stop->ClientToScreen(wxPoint(stop->GetSize().x / 2, stop->GetSize().y / 2)));
    input.MouseClick();
    ASSERT_TRUE(WaitForRows());
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Info: Context: Document", "Error: The evaluation was stopped."}));
    ASSERT_TRUE(RunUntil([&] { return !stop->IsEnabled(); }));
    Pump(50ms); // the disabled button painted
    SaveScreenshot("stopped");

    // The expression is still the long one, so this starts a second endless evaluation.
    SendMenuCommand(*m_frame, ToWxId(cmd::kEvaluateXPath));
    ASSERT_TRUE(RunUntil([&] { return m_glue.GetXPath().IsEvaluating(); }));
    m_glue.GetXPath().Attach(nullptr);
    // The check comes straight after Attach, with no waiting, so Attach(nullptr) must end the
    // evaluation before it returns.
    EXPECT_FALSE(m_glue.GetXPath().IsEvaluating());
}

// The text view's own XPath services, with carets after non-ASCII text.
TEST_F(XPathPane, TextViewSelectsXPathsAndNamesTheNodeAtTheCaret) {
    LQuorvinDocument* document = Open("books.xml", kBooks);
    auto* view = document->GetActiveCapability<LViewStructure>();
    ASSERT_NE(view, nullptr);
    wxStyledTextCtrl* stc = Stc(document);
    stc->GotoPos(stc->FindText(0, stc->GetLength(), "two"));
    std::u16string path;
    std::unique_ptr<LValidateResults> errors;
    // true asks for the simplified path, which has positional steps and no namespaces. false gives
    // a path that names urn:lib.
    ASSERT_TRUE(view->GetXPathAtCaret(path, true, errors));
    EXPECT_EQ(path, u"lib[1]/a[1]/b[2]");
    ASSERT_TRUE(view->GetXPathAtCaret(path, false, errors));
    EXPECT_NE(path.find(u"urn:lib"), std::u16string::npos) << qv::Utf16ToUtf8(path);
    // In an attribute: its step too.
    stc->GotoPos(stc->FindText(0, stc->GetLength(), "id=\"2\"") + 1);
    ASSERT_TRUE(view->GetXPathAtCaret(path, true, errors));
    EXPECT_EQ(path, u"lib[1]/a[1]/b[2]/@id");

    // A plain path selects the start tag of the matched element.
    EXPECT_TRUE(view->SelectXPath(false, u"lib[1]/a[1]/b[2]"));
    EXPECT_EQ(stc->GetSelectedText().utf8_string(), "<b id=\"2\">");
    // An expression that is no plain path goes through the evaluator.
    {
        // The evaluator is called directly first, so that a failure here points at FirstNode
        // rather than at SelectXPath. The context argument is null.
        std::u16string text, error;
        document->GetText(text);
        LXPathDocument parsed;
        ASSERT_TRUE(parsed.Parse(text, true));
        ASSERT_NE(m_glue.GetEditor().GetXPathEvaluator(), nullptr);
        const auto* node =
            m_glue.GetEditor().GetXPathEvaluator()->FirstNode(parsed, nullptr, u"//*:b[@id='3']", error);
        EXPECT_NE(node, nullptr) << qv::Utf16ToUtf8(error);
    }
    EXPECT_TRUE(view->SelectXPath(false, u"//*:b[@id='3']"));
    EXPECT_EQ(stc->GetSelectedText().utf8_string(), "<b id=\"3\">");
    // An expression that matches nothing returns false.
    EXPECT_FALSE(view->SelectXPath(false, u"//*:nothing"));

    // Copy XPath through the command; a broken text says why instead.
    stc->GotoPos(stc->FindText(0, stc->GetLength(), "three"));
    SendMenuCommand(*m_frame, ToWxId(cmd::kCopySimplifiedXPath));
    Pump();
    // The b under lib is the first b child of lib, so its step is b[1], even though it is the
    // third b in the document.
    EXPECT_EQ(ReadClipboardText().utf8_string(), "lib[1]/b[1]");
    // The unclosed tag at the end makes the text not well-formed. ExpectDialog answers the message
    // box that Copy XPath then shows.
    stc->AppendText("<broken");
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kCopyXPath));
    Pump();
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].message, kCopyXPathFailedMessage);
    // A failed Copy XPath also leaves results on the document that record the text as not
    // well-formed.
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_FALSE(document->GetResults()->m_wellFormed);
}

// The rows belong to the document they were computed on: with another document active the list
// is empty ("No results"), and back on theirs they are there again until the next evaluation
// replaces them. An answer that comes while another document is active waits for its own; a
// closed document's rows go.
TEST_F(XPathPane, RowsFollowTheDocumentTheyWereComputedOn) {
    LQuorvinDocument* books = Open("books.xml", kBooks);
    ASSERT_NE(books, nullptr);
    const auto activate = [&](LQuorvinDocument* document) {
        // ActivateDocument can take effect later, so the helper waits until the glue reports the
        // document as active before it returns.
        m_glue.GetEditor().GetEditor()->ActivateDocument(document, true);
        ASSERT_TRUE(RunUntil([&] { return m_glue.GetEditor().GetActiveDocument() == document; }));
        Pump(30ms);
    };
    const auto evaluate = [&](const char16_t* expression) {
        m_pane->SetExpression(expression);
        SendMenuCommand(*m_frame, ToWxId(cmd::kEvaluateXPath));
    };
    m_pane->SetLastChoice(cmd::kEvaluateXPath);
    evaluate(u"count(//*:b)");
    ASSERT_TRUE(WaitForRows());
    const std::vector<std::string> booksRows{"Info: Context: Document", "Value: 3"};
    EXPECT_EQ(Rows(), booksRows);
    // other.xml has a single b, so its count below is 1 and it cannot be confused with the 3 from
    // books.xml.
    LQuorvinDocument* other = Open("other.xml", "<r><b/></r>");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(m_glue.GetEditor().GetActiveDocument(), other);
    EXPECT_EQ(Rows(), std::vector<std::string>{}) << "the rows of another document";
    SaveScreenshot("rows-of-another-document");
    activate(books);
    EXPECT_EQ(Rows(), booksRows);

    activate(other);
    evaluate(u"count(//*:b)");
    ASSERT_TRUE(WaitForRows());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Info: Context: Document", "Value: 1"}));
    activate(books);
    // The evaluation on other.xml replaced the rows of books.xml instead of being kept alongside
    // them.
    EXPECT_EQ(Rows(), std::vector<std::string>{}) << "replaced by the other document's evaluation";

    // Stopped while the other document is active: the answer shows on its own document.
    evaluate(u"sum(for $i in 1 to 1000000000, $j in 1 to 1000000000 return $j)");
    ASSERT_TRUE(RunUntil([&] { return m_glue.GetXPath().IsEvaluating(); }));
    activate(other);
    m_glue.GetXPath().StopEvaluation();
    ASSERT_TRUE(RunUntil([&] { return !m_glue.GetXPath().IsEvaluating(); }));
    Pump(30ms);
    EXPECT_EQ(Rows(), std::vector<std::string>{});
    activate(books);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Info: Context: Document", "Error: The evaluation was stopped."}));

    // Closing books.xml makes other.xml active. The stored rows must be gone, not merely hidden.
    ASSERT_TRUE(m_glue.GetEditor().GetEditor()->CloseDocument(books));
    ASSERT_TRUE(RunUntil([&] { return m_glue.GetEditor().GetActiveDocument() == other; }));
    Pump(30ms);
    EXPECT_EQ(Rows(), std::vector<std::string>{});
    EXPECT_TRUE(m_pane->GetResults().m_rows.empty()) << "rows that lead nowhere";
}

TEST_F(XPathPane, JSONDocumentsGetTheJSONPointerEvaluator) {
    LQuorvinDocument* xml = Open("books.xml", kBooks);
    // The caption follows the format of the active document.
    EXPECT_EQ(m_frame->GetPaneCaption(LPane::XPath), "XPath Evaluator");
    LQuorvinDocument* json =
        Open("data.json", "{\n  \"a\": [\n    \"x\",\n    2\n  ]\n}\n", LContentFormat::JSON);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(m_frame->GetPaneCaption(LPane::XPath), "JSON Pointer Evaluator");
    m_pane->SetExpression(u"/a/1");
    SendMenuCommand(*m_frame, ToWxId(cmd::kEvaluateXPath));
    // Only a Pump follows, so the row and the selection are expected without waiting on the XPath
    // worker.
    Pump();
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].rfind("Info: JSON Pointer located at Line 4", 0), 0u) << Rows()[0];
    EXPECT_EQ(Stc(json)->GetSelectedText().utf8_string(), "2");
    SaveScreenshot("json-pointer");
    // The object has no key b, so this gives a single Error row.
    m_pane->SetExpression(u"/b");
    SendMenuCommand(*m_frame, ToWxId(cmd::kEvaluateXPath));
    Pump();
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].rfind("Error: ", 0), 0u);
    // Other pages: the XPath caption again.
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump();
    EXPECT_EQ(m_frame->GetPaneCaption(LPane::XPath), "XPath Evaluator");
    m_glue.GetEditor().GetEditor()->ActivateDocument(xml, true);
    m_frame->SelectPage(LMainTabPage::Editor);
    Pump();
    EXPECT_EQ(m_frame->GetPaneCaption(LPane::XPath), "XPath Evaluator");
}

TEST_F(XPathPane, PrettyPrintFormatsOrLeavesABrokenTextAlone) {
    LQuorvinDocument* document =
        Open("p.xml", "<?xml version=\"1.0\" standalone=\"yes\"?><r><a>1</a><b/></r>");
    SendMenuCommand(*m_frame, ToWxId(cmd::kPrettyPrintXML));
    Pump();
    std::u16string text;
    document->GetText(text);
    // The declaration, including standalone="yes", is kept at the very start, and the children are
    // indented by two spaces.
    EXPECT_EQ(text.rfind(u"<?xml version=\"1.0\" standalone=\"yes\"?>", 0), 0u) << qv::Utf16ToUtf8(text);
    EXPECT_NE(text.find(u"\n  <a>1</a>"), std::u16string::npos) << qv::Utf16ToUtf8(text);
    // One Undo restores the original text, so the pretty-print is a single undo step.
    Stc(document)->Undo();
    document->GetText(text);
    EXPECT_EQ(text, u"<?xml version=\"1.0\" standalone=\"yes\"?><r><a>1</a><b/></r>");

    const std::u16string broken = u"<r><a>1</r>";
    // The a element is never closed, so the text is not well-formed.
    document->SetText(broken, false, false);
    SendMenuCommand(*m_frame, ToWxId(cmd::kPrettyPrintXML));
    Pump();
    document->GetText(text);
    EXPECT_EQ(text, broken);
    const LValidateResults* results = document->GetResults();
    ASSERT_NE(results, nullptr);
    ASSERT_GT(results->GetCount(), 1u);
    // The count must be greater than 1: at least one parse error, then the pretty-print message as
    // the last entry.
    EXPECT_EQ(results->GetResult(results->GetCount() - 1)->m_description, kPrettyPrintErrorsMessage);
}

// A text the serializer cannot write (every private-use character taken: no stand-in is left for
// its references) stays as it was, and the user is told why.
TEST_F(XPathPane, PrettyPrintThatCannotWriteKeepsTheText) {
    std::u16string text = u"<r>&amp;<!--";
    // The loop adds the whole private-use range U+E000 to U+F8FF, 6400 characters, inside a
    // comment.
    for (char16_t c = 0xE000; c <= 0xF8FF; ++c)
        text += c;
    text += u"--></r>";
    LQuorvinDocument* document = Open("pua.xml", qv::Utf16ToUtf8(text));
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kPrettyPrintXML));
    Pump();
    std::u16string now;
    document->GetText(now);
    // The comparison is made inside EXPECT_TRUE so that a failure prints only the size, not
    // thousands of characters.
    EXPECT_TRUE(now == text) << now.size() << " characters";
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(qv::Utf16ToUtf8(SeenDialogs()[0].message).rfind(qv::Utf16ToUtf8(kPrettyPrintFailedMessage), 0),
              0u)
        << qv::Utf16ToUtf8(SeenDialogs()[0].message);
}

TEST_F(XPathPane, CreateXMLFromSchemaOffersTheRootsAndOpensAValidSkeleton) {
    const std::u16string schema = qv::test::U16Path(qv::test::DataPath("xmlschema/x.xsd"));
    m_settings.m_ValidateWithSchemaHistory = {u"/nowhere/old.xsd"};
    std::vector<std::string> namespaces, roots;
    m_glue.GetXMLCommands().SetDialogHook([&](QuorvinCreateXMLFromSchemaDlg& dialog) {
        // CallAfter defers the scripted steps until the dialog's own event loop runs them.
        // Pressing OK is sent as an event to the dialog's handler.
        dialog.CallAfter([&] {
            dialog.GetPathEdit()->SetValue(wxString::FromUTF8(qv::Utf16ToUtf8(schema)));
            dialog.LoadSchema(schema);
            for (unsigned i = 0; i < dialog.GetNamespaceChoice()->GetCount(); ++i)
                namespaces.push_back(dialog.GetNamespaceChoice()->GetString(i).utf8_string());
            for (unsigned i = 0; i < dialog.GetRootChoice()->GetCount(); ++i)
                roots.push_back(dialog.GetRootChoice()->GetString(i).utf8_string());
            EXPECT_EQ(dialog.GetTargetNamespaceEdit()->GetValue(), "urn:x");
            EXPECT_EQ(dialog.GetNamespaceChoice()->GetStringSelection(), "urn:x");
            // A path that does not exist changes nothing.
            dialog.LoadSchema(u"/nowhere/none.xsd");
            // After the failed load the two roots from x.xsd are still listed.
            EXPECT_EQ(dialog.GetRootChoice()->GetCount(), 2u);
            Pump(50ms);
            SaveScreenshot("create-xml-dialog");
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog.GetEventHandler()->ProcessEvent(ok);
        });
    });
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kCreateXMLFromSchema));
    ASSERT_TRUE(RunUntil([&] { return m_glue.GetEditor().GetActiveDocument() != nullptr; }));
    // The namespace choice lists no namespace, the target urn:x and urn:y. The roots a and b are
    // those offered for the selected urn:x.
    EXPECT_EQ(namespaces, (std::vector<std::string>{"<no namespace>", "urn:x", "urn:y"}));
    EXPECT_EQ(roots, (std::vector<std::string>{"a", "b"}));
    std::u16string text;
    m_glue.GetEditor().GetActiveDocument()->GetText(text);
    EXPECT_NE(text.find(u"<a xmlns:xsi="), std::u16string::npos) << qv::Utf16ToUtf8(text);
    // schemaLocation pairs urn:x with a file URL to the schema.
    EXPECT_NE(text.find(u"xsi:schemaLocation=\"urn:x file://"), std::u16string::npos)
        << qv::Utf16ToUtf8(text);
    EXPECT_EQ(m_settings.m_ValidateWithSchemaHistory, std::vector<std::u16string>{u"/nowhere/old.xsd"});
    // The skeleton is valid against its schema, as xmllint judges it.
    qv::test::WriteFileBytes(m_dir / "new.xml", qv::Utf16ToUtf8(text));
    const qv::test::ProgramRun run = qv::test::RunProgram(
        {"xmllint", "--noout", "--schema", qv::Utf16ToUtf8(schema), (m_dir / "new.xml").string()});
    // xmllint exits with 0 only when the document is valid against the schema.
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// A root of a namespace the schema imports keeps its own namespace, chosen from that namespace
// or from the list of every namespace's roots; the skeleton is valid through its location.
TEST_F(XPathPane, CreateXMLFromSchemaGivesAnImportedRootItsOwnNamespace) {
    const std::u16string schema = qv::test::U16Path(qv::test::DataPath("xmlschema/x.xsd"));
    for (const char* shown : {"urn:y", "<no namespace>"}) {
        SCOPED_TRACE(shown);
        m_glue.GetXMLCommands().SetDialogHook([&](QuorvinCreateXMLFromSchemaDlg& dialog) {
            dialog.CallAfter([&] {
                dialog.GetPathEdit()->SetValue(wxString::FromUTF8(qv::Utf16ToUtf8(schema)));
                dialog.LoadSchema(schema);
                wxChoice* namespaces = dialog.GetNamespaceChoice();
                // Setting the selection from code raises no wxEVT_CHOICE event in wxWidgets, so
                // the event is sent by hand to refresh the root list before z is chosen.
                namespaces->SetStringSelection(shown);
                wxCommandEvent chosen(wxEVT_CHOICE, namespaces->GetId());
                chosen.SetEventObject(namespaces);
                namespaces->GetEventHandler()->ProcessEvent(chosen);
                EXPECT_TRUE(dialog.GetRootChoice()->SetStringSelection("z"));
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                dialog.GetEventHandler()->ProcessEvent(ok);
            });
        });
        ExpectDialog(wxID_NONE);
        // The previous loop pass leaves its own document active, so the wait below looks for a
        // different one.
        LDocumentInterface* before = m_glue.GetEditor().GetActiveDocument();
        SendMenuCommand(*m_frame, ToWxId(cmd::kCreateXMLFromSchema));
        ASSERT_TRUE(RunUntil([&] {
            LDocumentInterface* active = m_glue.GetEditor().GetActiveDocument();
            return active && active != before;
        }));
        std::u16string text;
        m_glue.GetEditor().GetActiveDocument()->GetText(text);
        EXPECT_NE(text.find(u"<z xmlns:xsi="), std::u16string::npos) << qv::Utf16ToUtf8(text);
        EXPECT_NE(text.find(u"xsi:schemaLocation=\"urn:x file://"), std::u16string::npos)
            << qv::Utf16ToUtf8(text);
        // The root carries xmlns="urn:y", while schemaLocation still names only urn:x and x.xsd.
        EXPECT_NE(text.find(u"xmlns=\"urn:y\""), std::u16string::npos) << qv::Utf16ToUtf8(text);
        qv::test::WriteFileBytes(m_dir / "new.xml", qv::Utf16ToUtf8(text));
        const qv::test::ProgramRun run = qv::test::RunProgram(
            {(qv::test::BuildDir() / "bin/quorvin").string(), "-v", (m_dir / "new.xml").string()});
        EXPECT_EQ(run.exitCode, 0) << qv::Utf16ToUtf8(text) << run.out << run.err;
    }
}

// Unlike XPathPane this fixture skips nothing: the window gets an empty Java provider whether or
// not Java is installed.
class XPathPaneWithoutJava : public XPathWindow {
protected:
    XPathPaneWithoutJava() : XPathWindow(false) {}
};

TEST_F(XPathPaneWithoutJava, OneErrorRowAndNothingElseFails) {
    Open("books.xml", kBooks);
    m_pane->SetExpression(u"count(//*)");
    SendMenuCommand(*m_frame, ToWxId(cmd::kEvaluateXPath));
    ASSERT_TRUE(WaitForRows());
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Error: XPath evaluation needs the Java runtime (see Tools | Options)."}));
    SaveScreenshot("no-java");
}

} // namespace
