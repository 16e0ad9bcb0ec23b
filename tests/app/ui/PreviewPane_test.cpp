// The Preview pane on a real main window with Saxon in the process's VM and WebKit: a document
// shown through its stylesheet, as HTML and as text, following the active document; an edited
// HTML document shown from its text while its file stays as it was, its script's dialog refused;
// the tools' enabling; a closing document's generated file removed; the example files shown
// through the stylesheets they are given once open; a slow stylesheet run while the window goes
// on, a newer refresh winning over an older one and a document closed during its run.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <wx/stc/stc.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/core/HelpAndExamples.h"
#include "app/core/OptionsSheet.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LAppHelpAndExamples.h"
#include "app/ui/LQuorvinAppSettings.h"
#include "editor/core/DocumentPreview.h"
#include "editor/ui/LPreviewWebModule.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinPreviewPane.h"
#include "engine/java/LJavaRuntime.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "explorer/core/ExternalTools.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/HttpGate.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"
#include <wx/aui/framemanager.h>

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;
using qv::test::U16Path;

constexpr const char* kStylesheet =
    "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
    "<xsl:output method='html' encoding='UTF-8'/>\n"
    "<xsl:template match='/'><html><body style='background:#dfe'><h1>Items</h1><ul>"
    "<xsl:for-each select='//item'><li><xsl:value-of select='upper-case(.)'/></li></xsl:for-each>"
    "</ul></body></html></xsl:template>\n</xsl:stylesheet>\n";

// The application's side of Options: OK makes a new engine, as the program does.
class EngineRemaker : public LOptionsApplication {
public:
    EngineRemaker(LOptionsTargets targets, std::shared_ptr<LTransformXSL_Saxon>& engine)
        : m_targets(targets), m_engine(engine) {}
    LOptionsTargets GetOptionsTargets() override { return m_targets; }
    void CreateXSLEngine() override {
        m_engine = std::make_shared<LTransformXSL_Saxon>(&GetJavaRuntime());
        ++enginesMade;
    }
    bool IsJavaRunning() override { return true; }
    bool StartJavaNow(const std::u16string&, std::u16string& error) override {
        error = u"running already";
        return false;
    }
    int enginesMade = 0;

private:
    LOptionsTargets m_targets;
    std::shared_ptr<LTransformXSL_Saxon>& m_engine;
};

class PreviewPane : public AppWindowTest {
protected:
    PreviewPane()
        : AppWindowTest({.xslEngine = [this]() -> std::shared_ptr<LXSLEngine> {
                             ++m_engineAsks;
                             return m_saxon;
                         },
                         .certificates = true,
                         .options = true,
                         .xslEngineReady = [this] { return m_engineReady; }}) {
        UseOptionsApplication(m_app);
    }
    void SetUp() override {
        std::string why;
        if (qv::test::EnsureJava(why) != qv::test::JavaState::Running)
            GTEST_SKIP() << why;
        m_saxon = std::make_shared<LTransformXSL_Saxon>(&GetJavaRuntime());
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        ASSERT_TRUE(ShowMainWindow({.position = {20, 20}, .size = {1200, 800}}));
        m_frame->ShowPane(LPane::Preview, true);
        m_pane = m_glue.GetPreview().GetPane();
        ASSERT_NE(m_pane, nullptr);
        ASSERT_EQ(m_frame->GetPaneWindow(LPane::Preview), m_pane);
        // WebKit comes with the first HTML preview.
        ASSERT_EQ(m_pane->GetWebView(), nullptr);
        ASSERT_NE(LoadPreviewWebModule(&why), nullptr) << PreviewWebModulePath() << ": " << why;
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        qv::test::WriteFileBytes(m_dir / name, bytes);
        return m_dir / name;
    }
    LQuorvinDocument* Open(const fs::path& file) {
        LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(U16Path(file));
        Pump(30ms);
        return document;
    }
    void Tool(int command) {
        wxCommandEvent click(wxEVT_TOOL, LQuorvinPreviewPane::ToolId(command));
        click.SetEventObject(m_pane->GetToolBar());
        m_pane->GetToolBar()->ProcessWindowEvent(click);
        Pump(30ms);
    }
    bool ToolEnabled(int command) {
        m_pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return m_pane->GetToolBar()->GetToolEnabled(LQuorvinPreviewPane::ToolId(command));
    }
    bool ToolChecked(int command) {
        m_pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return m_pane->GetToolBar()->GetToolState(LQuorvinPreviewPane::ToolId(command));
    }
    // The text the web view shows, once it has loaded something that holds the expected text.
    std::string ShownText(const std::string& expected) {
        std::string text;
        RunUntil([&] {
            wxString out;
            if (m_pane->IsWebBusy() ||
                !m_pane->RunWebScript("document.body ? document.body.innerText : ''", out))
                return false;
            text = out.utf8_string();
            return text.find(expected) != std::string::npos;
        });
        return text;
    }
    // Until every run has ended and its answer was taken.
    bool WaitForRuns() {
        return RunUntil([&] { return m_glue.GetPreview().GetRuns().GetRunningCount() == 0; });
    }
    // Until the superseded and dropped runs have ended too.
    bool WaitForLiveRuns() {
        return RunUntil([&] { return m_glue.GetPreview().GetRuns().GetLiveCount() == 0; });
    }
    // A list whose gate attribute names the address a gated stylesheet reads.
    static std::string GatedList(const qv::test::HttpGate& gate) {
        return "<list gate='" + gate.url() + "'><item>fast</item></list>\n";
    }
    bool WebShown() { return m_pane->GetWebView() && m_pane->GetWebView()->IsShown(); }
    bool TextShown() { return m_pane->GetTextView()->IsShown(); }

    std::shared_ptr<LTransformXSL_Saxon> m_saxon;
    // Whether asking for the engine would wait for the Java start, and how often it was asked.
    bool m_engineReady = true;
    int m_engineAsks = 0;
    EngineRemaker m_app{{m_settings, m_colors, m_font, m_tools, m_certificates, m_extensions}, m_saxon};
    LQuorvinPreviewPane* m_pane = nullptr;
};

TEST_F(PreviewPane, ShowsTheTransformedDocumentAsHTMLAndAsTextFollowingTheActiveDocument) {
    // Nothing open: Refresh rests, the HTML mode is chosen.
    EXPECT_FALSE(ToolEnabled(cmd::kRefreshPreview));
    EXPECT_TRUE(ToolEnabled(cmd::kPreviewAsHTML));
    EXPECT_TRUE(ToolChecked(cmd::kPreviewAsHTML));
    EXPECT_FALSE(ToolChecked(cmd::kPreviewAsText));

    Write("list.xsl", kStylesheet);
    LQuorvinDocument* list = Open(Write("list.xml", "<list><item>one</item><item>two</item></list>\n"));
    ASSERT_NE(list, nullptr);
    // Without a stylesheet yet the preview made on opening failed: nothing shows.
    EXPECT_FALSE(WebShown());
    EXPECT_FALSE(TextShown());
    EXPECT_TRUE(ToolEnabled(cmd::kRefreshPreview));
    ASSERT_TRUE(list->GetPreviewFile().generated);
    const fs::path generated = qv::Utf16ToUtf8(list->GetPreviewFile().path);
    EXPECT_EQ(generated.parent_path(), fs::path(qv::Utf16ToUtf8(m_glue.GetPreview().GetFiles().GetFolder())));

    list->SetAssociations({u"list.xsl", u"", u"", false});
    Tool(cmd::kRefreshPreview);
    ASSERT_TRUE(WaitForRuns());
    EXPECT_FALSE(m_pane->IsUpdating());
    EXPECT_TRUE(SeenDialogs().empty());
    ASSERT_TRUE(fs::exists(generated));
    ASSERT_NE(m_pane->GetWebView(), nullptr) << "no web view backend";
    EXPECT_TRUE(WebShown());
    EXPECT_FALSE(TextShown());
    const std::string shown = ShownText("TWO");
    EXPECT_NE(shown.find("Items"), std::string::npos) << shown;
    EXPECT_NE(shown.find("ONE"), std::string::npos) << shown;
    SaveScreenshot("transformed");

    // As text: the same file's source, read-only.
    Tool(cmd::kPreviewAsText);
    EXPECT_TRUE(ToolChecked(cmd::kPreviewAsText));
    EXPECT_FALSE(ToolChecked(cmd::kPreviewAsHTML));
    EXPECT_FALSE(WebShown());
    ASSERT_TRUE(TextShown());
    EXPECT_EQ(m_pane->GetTextView()->GetText().utf8_string(), qv::test::ReadFileBytes(generated));
    EXPECT_TRUE(m_pane->GetTextView()->GetReadOnly());
    SaveScreenshot("as-text");
    Tool(cmd::kPreviewAsHTML);
    EXPECT_TRUE(WebShown());

    // Another document without a preview: the pane empties; back again, the preview returns.
    LQuorvinDocument* other = Open(Write("other.xml", "<other/>"));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(WebShown());
    EXPECT_FALSE(TextShown());
    m_glue.GetEditor().GetEditor()->ActivateDocument(list, true);
    Pump(30ms);
    EXPECT_TRUE(WebShown());

    // Closing takes the generated file along; a document made afterwards has its own.
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(list, true));
    Pump(30ms);
    EXPECT_FALSE(fs::exists(generated));
    EXPECT_EQ(m_pane->GetCurrentDocument(), other);
    const std::u16string text = u"<list/>";
    LQuorvinDocument* created =
        m_glue.GetOpener().CreateDocumentFromText(u"new.xml", &text, LContentFormat::XML, LViewKind::Text);
    ASSERT_NE(created, nullptr);
    Pump(30ms);
    EXPECT_NE(created->GetPreviewFile().path, U16Path(generated));
    EXPECT_EQ(m_glue.GetPreview().GetFiles().GetCount(), 2u);
}

// An association made in the Quick Associations pane shows in the Preview without Refresh: once
// the path typed names a file, and the pane empties when the association is taken away.
TEST_F(PreviewPane, ThePreviewFollowsAStylesheetAssociationAtOnce) {
    Write("list.xsl", kStylesheet);
    LQuorvinDocument* list = Open(Write("list.xml", "<list><item>one</item><item>two</item></list>\n"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitForRuns());
    EXPECT_FALSE(WebShown());
    const LPreviewJobs& runs = m_glue.GetPreview().GetRuns();

    // Typed key by key: a path that names no file yet starts no run (a run started stays
    // running until the window has taken its answer).
    for (const char16_t* typed : {u"l", u"list", u"list.xs"}) {
        list->SetAssociations({typed, u"", u"", false});
        EXPECT_FALSE(runs.IsRunning(list)) << qv::U8(typed);
    }
    list->SetAssociations({u"list.xsl", u"", u"", false});
    EXPECT_TRUE(runs.IsRunning(list));
    ASSERT_TRUE(WaitForRuns());
    ASSERT_NE(m_pane->GetWebView(), nullptr) << "no web view backend";
    EXPECT_TRUE(WebShown());
    EXPECT_NE(ShownText("TWO").find("ONE"), std::string::npos);
    SaveScreenshot("followed-association");

    // The same association told again (the pane tells each field) starts nothing more.
    list->SetAssociations({u"list.xsl", u"", u"", false});
    EXPECT_FALSE(runs.IsRunning(list));

    // Taken away: the pane empties.
    list->SetAssociations({});
    ASSERT_TRUE(WaitForRuns());
    EXPECT_FALSE(WebShown());
    EXPECT_TRUE(SeenDialogs().empty());
}

TEST_F(PreviewPane, AnEditedHTMLDocumentShowsItsTextAndLeavesItsFile) {
    const fs::path page = Write("page.html", "<html><body><h1>Saved heading</h1></body></html>\n");
    const std::string bytes = qv::test::ReadFileBytes(page);
    const auto stamp = fs::last_write_time(page);
    LQuorvinDocument* document = Open(page);
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->GetPreviewFile().generated);
    EXPECT_EQ(document->GetPreviewFile().path, U16Path(page));
    ASSERT_NE(m_pane->GetWebView(), nullptr) << "no web view backend";
    EXPECT_TRUE(WebShown());
    EXPECT_NE(ShownText("Saved heading").find("Saved heading"), std::string::npos);

    const int refused = LQuorvinPreviewPane::GetRefusedScriptDialogs();
    ASSERT_TRUE(
        document->SetText(u"<html><body style='background:#fed'><h1>Edited heading</h1>"
                          u"<script>alert('from the page'); document.title = 'ran';</script></body></html>",
                          false, false));
    ASSERT_TRUE(document->IsModified(false));
    Tool(cmd::kRefreshPreview);
    EXPECT_NE(ShownText("Edited heading").find("Edited heading"), std::string::npos);
    EXPECT_TRUE(RunUntil([&] { return LQuorvinPreviewPane::GetRefusedScriptDialogs() > refused; }));
    EXPECT_TRUE(SeenDialogs().empty());
    SaveScreenshot("edited-html");
    EXPECT_EQ(qv::test::ReadFileBytes(page), bytes);
    EXPECT_EQ(fs::last_write_time(page), stamp);
    EXPECT_TRUE(document->IsModified(false));

    // As text: the edited text.
    Tool(cmd::kPreviewAsText);
    EXPECT_NE(m_pane->GetTextView()->GetText().utf8_string().find("Edited heading"), std::string::npos);

    // Closing leaves the document's own file where it is.
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(document, true));
    Pump(30ms);
    EXPECT_EQ(qv::test::ReadFileBytes(page), bytes);
    EXPECT_EQ(m_pane->GetCurrentDocument(), nullptr);
    EXPECT_FALSE(TextShown());
    EXPECT_FALSE(ToolEnabled(cmd::kRefreshPreview));
}

TEST_F(PreviewPane, TheExampleFilesShowTheirPreviewOnceAssociated) {
    // The program's own list: library.json is a JSON document.
    for (const auto& record : DefaultFileExtensions())
        m_extensions.Add(record);
    const std::u16string examples = U16Path(qv::test::BuildDir() / "share" / "quorvin" / "examples");
    const struct {
        LExampleChoice choice;
        std::u16string active;
        std::string shown;
    } cases[] = {
        {{.jsonSample = true}, u"library.json", "Ostrelin town library"},
        // Alone, the purchase order shows in the grid beside its schema.
        {{.purchaseOrder = true}, u"purchaseOrder.xml", "Order PO-2026-00417"},
    };
    for (const auto& c : cases) {
        m_glue.GetHelpAndExamples().OpenExamples(PlanExampleFiles(examples, c.choice));
        Pump(30ms);
        ASSERT_TRUE(WaitForRuns());
        LQuorvinDocument* active = m_glue.GetEditor().GetActiveDocument();
        ASSERT_NE(active, nullptr);
        EXPECT_TRUE(active->GetPath().ends_with(c.active)) << qv::U8(active->GetPath());
        EXPECT_EQ(m_pane->GetCurrentDocument(), active);
        ASSERT_NE(m_pane->GetWebView(), nullptr) << qv::U8(c.active);
        EXPECT_TRUE(WebShown()) << qv::U8(c.active);
        EXPECT_NE(ShownText(c.shown).find(c.shown), std::string::npos) << qv::U8(c.active);
    }
    EXPECT_TRUE(SeenDialogs().empty());
    SaveScreenshot("purchase-order");
}

// A W3C XML Schema previews as its documentation; in a narrow pane the contents' columns of type
// names stay apart (no name drawn over another).
TEST_F(PreviewPane, ASchemaPreviewInANarrowPaneDrawsNoNameOverAnother) {
    m_settings.m_XS3PStylesheetPath = U16Path(qv::test::BuildDir() / "share/quorvin/xs3p/xs3p.xsl");
    std::string types;
    for (const char* name : {"AddressType", "LineType", "CustomerReferenceType", "InvoiceHeaderType",
                             "ItemType", "PartyIdentificationType"})
        types += std::string("<xs:complexType name='") + name +
                 "'><xs:sequence><xs:element name='v' "
                 "type='xs:string'/></xs:sequence></xs:complexType>\n";
    const fs::path schema = Write("invoice.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
                                                 "<xs:element name='invoice' type='InvoiceHeaderType'/>\n" +
                                                     types + "</xs:schema>\n");
    ASSERT_NE(Open(schema), nullptr);
    ASSERT_TRUE(WaitForRuns());
    ASSERT_NE(ShownText("PartyIdentificationType").find("PartyIdentificationType"), std::string::npos);
    // The contents' names as a narrow pane lays them out (a body 200 pixels wide); a pair whose
    // boxes meet overlaps.
    const char* script = "(function(){document.body.style.width='200px';"
                         "var r=Array.from(document.querySelectorAll('nav li a')).map(function(e){return "
                         "e.getBoundingClientRect();});"
                         "for(var i=0;i<r.length;i++)for(var j=i+1;j<r.length;j++){var p=r[i],q=r[j];"
                         "if(p.left<q.right-1&&q.left<p.right-1&&p.top<q.bottom-1&&q.top<p.bottom-1)"
                         "return 'overlap '+document.querySelectorAll('nav li a')[i].textContent+' / '+"
                         "document.querySelectorAll('nav li a')[j].textContent;}"
                         "return 'apart '+r.length;})()";
    wxString answer;
    ASSERT_TRUE(m_pane->RunWebScript(script, answer));
    EXPECT_EQ(answer.utf8_string(), "apart 7");
    Pump(100ms);
    SaveScreenshot("schema-preview-narrow");
}

// In a narrow pane the schema's summary and its table of files wrap: a long namespace, file
// name or location is read whole, nothing stands past the pane's right edge.
TEST_F(PreviewPane, ASchemaPreviewInANarrowPaneCutsNothingAtTheRight) {
    m_settings.m_XS3PStylesheetPath = U16Path(qv::test::BuildDir() / "share/quorvin/xs3p/xs3p.xsl");
    const std::string ns = "http://www.example.com/schemas/purchase-orders/international-edition/2026";
    Write("common-definitions-for-purchase-orders.xsd",
          "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:simpleType name='code'>"
          "<xs:restriction base='xs:string'/></xs:simpleType></xs:schema>\n");
    const fs::path schema = Write(
        "international-purchase-order-definitions.xsd",
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='" + ns +
            "' elementFormDefault='qualified' version='2026.12-draft-for-review'>\n"
            "<xs:include schemaLocation='common-definitions-for-purchase-orders.xsd'/>\n"
            "<xs:import namespace='http://www.example.com/schemas/addresses/postal-and-electronic/2026' "
            "schemaLocation='https://schemas.example.com/addresses/postal-and-electronic-addresses.xsd'/>\n"
            "<xs:element name='order' type='xs:string'/>\n</xs:schema>\n");
    ASSERT_NE(Open(schema), nullptr);
    ASSERT_TRUE(WaitForRuns());
    ASSERT_NE(ShownText("postal-and-electronic").find("Schema files"), std::string::npos);
    // The pane's dock at a narrow width, as a user drags its sash.
    wxAuiManager& dock = m_frame->GetDockManager();
    const wxAuiPaneInfo& info = dock.GetPane(m_pane);
    ASSERT_TRUE(info.IsOk());
    std::string layout = dock.SavePerspective().utf8_string();
    const std::string key = "dock_size(" + std::to_string(info.dock_direction) + "," +
                            std::to_string(info.dock_layer) + "," + std::to_string(info.dock_row) + ")=";
    const std::size_t at = layout.find(key);
    ASSERT_NE(at, std::string::npos) << layout;
    const std::size_t end = layout.find('|', at);
    layout.replace(at + key.size(), end - at - key.size(), "230");
    ASSERT_TRUE(dock.LoadPerspective(wxString::FromUTF8(layout), true));
    Pump(200ms);
    // Every part of the summary and of the table within the page's width.
    const char* script =
        "(function(){var w=document.documentElement.clientWidth,cut=[];"
        "document.querySelectorAll('h1, dl.facts dt, dl.facts dd, .wide th, .wide td').forEach(function(e){"
        "if(e.getBoundingClientRect().right>w+1)cut.push(e.textContent.slice(0,24));});"
        "return (w<260?'narrow':'wide '+w)+' page "
        "'+(document.documentElement.scrollWidth<=w?'fits':'overflows')"
        "+' cut '+cut.length+(cut.length?': '+cut.join(' | '):'');})()";
    std::string answer;
    EXPECT_TRUE(RunUntil([&] {
        wxString out;
        if (!m_pane->RunWebScript(script, out))
            return false;
        answer = out.utf8_string();
        return answer.rfind("narrow", 0) == 0;
    })) << answer;
    EXPECT_EQ(answer, "narrow page fits cut 0");
    Pump(100ms);
    SaveScreenshot("schema-preview-narrow-summary-and-files");
    // Scrolled to the table of files, for the eye.
    wxString ignored;
    m_pane->RunWebScript("document.getElementById('files').scrollIntoView();'ok'", ignored);
    Pump(200ms);
    SaveScreenshot("schema-preview-narrow-files");
}

TEST_F(PreviewPane, BeforeTheJavaStartEndedAPreviewWaitsForTheEngineWithoutAskingForIt) {
    // As at the start: the window is up, the VM still coming (asking would wait for it).
    m_engineReady = false;
    Write("list.xsl", kStylesheet);
    LQuorvinDocument* list = Open(Write("list.xml", "<list><item>one</item><item>two</item></list>\n"));
    ASSERT_NE(list, nullptr);
    // No stylesheet: decided without the engine.
    EXPECT_EQ(m_engineAsks, 0);
    EXPECT_EQ(m_glue.GetPreview().GetWaitingCount(), 0u);
    EXPECT_FALSE(m_pane->IsUpdating());

    list->SetAssociations({u"list.xsl", u"", u"", false});
    Tool(cmd::kRefreshPreview);
    EXPECT_EQ(m_engineAsks, 0);
    EXPECT_EQ(m_glue.GetPreview().GetWaitingCount(), 1u);
    EXPECT_FALSE(m_glue.GetPreview().GetRuns().IsRunning(list));
    EXPECT_TRUE(m_pane->IsUpdating());
    EXPECT_FALSE(WebShown());
    SaveScreenshot("waiting-for-engine");

    // A waiting document that closes is forgotten; the engine not yet there starts nothing.
    LQuorvinDocument* other = Open(Write("other.xml", "<list><item>three</item></list>\n"));
    ASSERT_NE(other, nullptr);
    other->SetAssociations({u"list.xsl", u"", u"", false});
    Tool(cmd::kRefreshPreview);
    EXPECT_EQ(m_glue.GetPreview().GetWaitingCount(), 2u);
    m_glue.GetPreview().OnXSLEngineReady();
    EXPECT_EQ(m_glue.GetPreview().GetWaitingCount(), 2u);
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(other, true));
    Pump(30ms);
    EXPECT_EQ(m_glue.GetPreview().GetWaitingCount(), 1u);
    EXPECT_EQ(m_pane->GetCurrentDocument(), list);
    EXPECT_TRUE(m_pane->IsUpdating());

    // The engine is there: the waiting preview runs and shows as a refresh would have.
    m_engineReady = true;
    m_glue.GetPreview().OnXSLEngineReady();
    EXPECT_EQ(m_glue.GetPreview().GetWaitingCount(), 0u);
    EXPECT_GT(m_engineAsks, 0);
    ASSERT_TRUE(WaitForRuns());
    EXPECT_FALSE(m_pane->IsUpdating());
    EXPECT_NE(ShownText("TWO").find("ONE"), std::string::npos);
    EXPECT_TRUE(WebShown());
    EXPECT_TRUE(SeenDialogs().empty());
    SaveScreenshot("engine-ready");
}

TEST_F(PreviewPane, ASlowStylesheetRunsWhileTheWindowGoesOnAndTheNewestRefreshWins) {
    // The stylesheet reads an address the test lets go of: it runs until the test says so.
    qv::test::HttpGate gate;
    const std::string slow =
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
        "<xsl:output method='html' encoding='UTF-8'/>\n"
        "<xsl:template match='/'><html><body><h1>Slow <xsl:value-of select='unparsed-text(/list/@gate)'/>"
        "</h1></body></html></xsl:template>\n</xsl:stylesheet>\n";
    Write("slow.xsl", slow);
    Write("list.xsl", kStylesheet);
    LQuorvinDocument* list = Open(Write("list.xml", GatedList(gate)));
    ASSERT_NE(list, nullptr);
    const fs::path generated = qv::Utf16ToUtf8(list->GetPreviewFile().path);
    // The association starts the run at once (its gate answers one request: no Refresh); the
    // window goes on while the run waits at the gate.
    list->SetAssociations({u"slow.xsl", u"", u"", false});
    Pump(30ms);
    ASSERT_TRUE(m_glue.GetPreview().GetRuns().IsRunning(list));
    EXPECT_TRUE(m_pane->IsUpdating());
    EXPECT_EQ(m_pane->GetUpdatingText(), "Updating preview...");

    // The window answers meanwhile: the events go round and typing reaches the editor.
    int rounds = 0;
    while (rounds < 10 && m_glue.GetPreview().GetRuns().IsRunning(list)) {
        m_frame->CallAfter([&] { ++rounds; });
        Pump(10ms);
    }
    EXPECT_GE(rounds, 10) << "the events went round while the stylesheet ran";
    LQuorvinDocument* notes = Open(Write("notes.xml", "<notes/>"));
    ASSERT_NE(notes, nullptr);
    auto* stc = dynamic_cast<wxStyledTextCtrl*>(
        wxWindow::FindWindowById(258, notes->GetActiveView()->GetViewWindow()->GetParent()));
    ASSERT_NE(stc, nullptr);
    stc->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == stc; }));
    stc->GotoPos(0);
    wxUIActionSimulator input;
    input.Text("typed");
    EXPECT_TRUE(RunUntil([&] { return stc->GetText().StartsWith("typed"); })) << stc->GetText();
    EXPECT_TRUE(notes->IsModified(false));
    // All of that while the stylesheet still runs.
    EXPECT_TRUE(m_glue.GetPreview().GetRuns().IsRunning(list));
    // Another document is shown now: its pane has nothing running.
    EXPECT_FALSE(m_pane->IsUpdating());
    SaveScreenshot("typing-while-updating");
    m_glue.GetEditor().GetEditor()->ActivateDocument(list, true);
    Pump(30ms);
    EXPECT_TRUE(m_pane->IsUpdating());
    SaveScreenshot("updating");
    EXPECT_TRUE(m_glue.GetPreview().GetRuns().IsRunning(list));

    // A newer refresh with a quick stylesheet replaces the slow one, whose answer never shows.
    list->SetAssociations({u"list.xsl", u"", u"", false});
    Tool(cmd::kRefreshPreview);
    // Saxon takes one run at a time: the quick one follows the slow one, whose answer is dropped.
    gate.Release("first");
    ASSERT_TRUE(WaitForRuns());
    ASSERT_NE(m_pane->GetWebView(), nullptr) << "no web view backend";
    EXPECT_NE(ShownText("FAST").find("FAST"), std::string::npos);
    // Until the slow run has ended too.
    ASSERT_TRUE(WaitForLiveRuns());
    EXPECT_NE(qv::test::ReadFileBytes(generated).find("FAST"), std::string::npos);
    EXPECT_EQ(qv::test::ReadFileBytes(generated).find("Slow"), std::string::npos);
    EXPECT_NE(ShownText("FAST").find("FAST"), std::string::npos);
    EXPECT_FALSE(m_pane->IsUpdating());
    SaveScreenshot("newest-wins");

    // The slow stylesheet alone shows once done.
    list->SetAssociations({u"slow.xsl", u"", u"", false}); // starts the run
    Pump(30ms);
    EXPECT_TRUE(m_pane->IsUpdating());
    gate.Release("second");
    EXPECT_NE(ShownText("Slow second").find("Slow second"), std::string::npos);
    EXPECT_FALSE(m_pane->IsUpdating());
    SaveScreenshot("slow-done");

    // A stylesheet that fails is told when its run ends, and the pane empties.
    Write("broken.xsl",
          "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
          "<xsl:template match='/'><xsl:value-of select='error((), \"stopped here\")'/></xsl:template>"
          "</xsl:stylesheet>");
    list->SetAssociations({u"broken.xsl", u"", u"", false});
    ExpectDialog(wxID_OK);
    Tool(cmd::kRefreshPreview);
    ASSERT_TRUE(WaitForRuns());
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_TRUE(SeenDialogs()[0].message.starts_with(u"Error on applying the stylesheet"))
        << qv::U8(SeenDialogs()[0].message);
    EXPECT_NE(SeenDialogs()[0].message.find(u"stopped here"), std::u16string::npos)
        << qv::U8(SeenDialogs()[0].message);
    EXPECT_FALSE(WebShown());
    EXPECT_FALSE(m_pane->IsUpdating());

    // Closed during its run: nothing shows and no file is left.
    list->SetAssociations({u"slow.xsl", u"", u"", false}); // starts the run
    Pump(30ms);
    ASSERT_TRUE(m_glue.GetPreview().GetRuns().IsRunning(list));
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(list, true));
    Pump(30ms);
    EXPECT_FALSE(m_glue.GetPreview().GetRuns().IsRunning(list));
    gate.Release("closed");
    ASSERT_TRUE(WaitForLiveRuns());
    const fs::path folder = qv::Utf16ToUtf8(m_glue.GetPreview().GetFiles().GetFolder());
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(generated.filename().string()), std::string::npos)
            << entry.path();
    EXPECT_EQ(SeenDialogs().size(), 1u);
}

TEST_F(PreviewPane, OptionsOkDuringASlowRunMakesANewEngineWhileTheRunEndsOnItsOwn) {
    // The stylesheet waits at the test's gate.
    qv::test::HttpGate gate;
    Write("slower.xsl", "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
                        "<xsl:output method='html' encoding='UTF-8'/>\n"
                        "<xsl:template match='/'><html><body><h1>Slower <xsl:value-of "
                        "select='unparsed-text(/list/@gate)'/></h1></body></html></xsl:template>\n"
                        "</xsl:stylesheet>\n");
    Write("list.xsl", kStylesheet);
    LQuorvinDocument* list = Open(Write("list.xml", GatedList(gate)));
    ASSERT_NE(list, nullptr);
    // The association starts the run at once (its gate answers one request: no Refresh).
    list->SetAssociations({u"slower.xsl", u"", u"", false});
    std::weak_ptr<LTransformXSL_Saxon> first;

    // Tools > Options, OK while the run goes: the program saves its settings and makes its engine
    // anew.
    m_settings.SetRegistryKey(kSettingsRegistryKey);
    m_colors.m_RegistryKey = kSettingsRegistryKey;
    bool ran = false;
    m_glue.GetOptions().SetSheetHook([&](LQuorvinAppSettings& sheet) {
        sheet.CallAfter([&] {
            EXPECT_TRUE(RunUntil([&] { return sheet.IsShownOnScreen(); }));
            EXPECT_TRUE(m_glue.GetPreview().GetRuns().IsRunning(list));
            first = m_saxon;
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(sheet.FindWindow(wxID_OK));
            sheet.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
            ran = true;
            if (sheet.IsModal())
                sheet.EndModal(wxID_CANCEL);
        });
    });
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kOptions));
    ASSERT_TRUE(ran);
    EXPECT_EQ(m_app.enginesMade, 1);
    ASSERT_NE(m_saxon, nullptr);
    EXPECT_NE(m_saxon, first.lock());
    // The run ends with the engine it started with, which goes once the run is done.
    EXPECT_TRUE(m_glue.GetPreview().GetRuns().IsRunning(list));
    EXPECT_FALSE(first.expired());
    gate.Release("at last");
    EXPECT_NE(ShownText("Slower at last").find("Slower at last"), std::string::npos);
    ASSERT_TRUE(WaitForRuns());
    ASSERT_TRUE(WaitForLiveRuns());
    EXPECT_TRUE(first.expired());
    SaveScreenshot("options-ok-during-run");

    // The next refresh runs on the new engine.
    list->SetAssociations({u"list.xsl", u"", u"", false});
    Tool(cmd::kRefreshPreview);
    ASSERT_TRUE(WaitForRuns());
    EXPECT_NE(ShownText("FAST").find("FAST"), std::string::npos);
    EXPECT_EQ(m_saxon.use_count(), 1);
    // The sheet alone: no message.
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].title, u"Options");
}

} // namespace
