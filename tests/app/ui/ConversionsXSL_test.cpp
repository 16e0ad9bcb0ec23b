// The conversions that run a stylesheet, on a real main window with Saxon in the process's VM:
// "Convert XML to JSON" with "Transform XML before the conversion with:" for the active document
// and for explorer files, and "Apply stylesheet to JSON..." with a stylesheet path relative to the
// document. Outputs are compared with Saxon's own command line followed by the converter.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "app/core/ConversionCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/ConversionDialogs.h"
#include "app/ui/LAppGlue.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ConversionFixtures.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/app/ui/ExplorerSelection.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"
#include "json/convert/JSONToXML.h"
#include "json/convert/XMLToJSON.h"
#include "json/format/JSONFormat.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;
using qv::U16;
using qv::U8;

using namespace qv::test::conversions;
// A JSON object with a name and an array of tags. Turned into XML and run through page.xsl, it
// must give "PEN,BLUE,FINE".
constexpr const char* kData = "{\"name\": \"pen\", \"tags\": [\"blue\", \"fine\"]}";

// The reference output is taken from Saxon run outside the application, over the files on disk.
std::string Saxon(const fs::path& stylesheet, const fs::path& input) {
    return SaxonOutput(stylesheet, input);
}

// Converts XML text to JSON in the process with default options. The expectation fails if the
// conversion reports failure. The results it fills are thrown away, and the JSON comes back as
// UTF-8.
std::string ConvertXML(const std::string& text) {
    const std::u16string xml = U16(text);
    LStringInputSource source(xml);
    LMemChunkBuffer output;
    std::unique_ptr<LValidateResults> results;
    const LXML2JSONOptions options;
    EXPECT_TRUE(ConvertXMLToJSON(&source, u"", &output, results, &options));
    std::u16string json;
    output.GetText(json, true);
    return U8(json);
}

// The JSON without its layout: a .json document shows in the grid view, which lays it out anew.
std::string Minified(const std::string& json) {
    LMemChunkBuffer output;
    EXPECT_TRUE(RemoveJSONWhitespace(U16(json), u"", output)) << json;
    std::u16string text;
    output.GetText(text, true);
    return U8(text);
}

// The window gets Saxon as its XSL engine and hooks that stand in for message boxes and file
// choosers. Reports from conversions of explorer files are copied into m_reportCaption and
// m_reported for the tests to read.
class ConversionsXSL : public AppWindowTest {
protected:
    // As in the other Saxon fixture, the lambda reads m_saxon only when it is called, which is
    // after SetUp has filled it.
    ConversionsXSL()
        : AppWindowTest({.backgroundJobs = true,
                         .xslEngine = [this]() -> std::shared_ptr<LXSLEngine> { return m_saxon; },
                         .windowHooks = false}) {}
    void SetUp() override {
        std::string why;
        if (qv::test::EnsureJava(why) != qv::test::JavaState::Running)
            GTEST_SKIP() << why;
        m_saxon = std::make_shared<LTransformXSL_Saxon>(&GetJavaRuntime());
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        // The default extensions are added before the window opens, so the files are opened by
        // their extension.
        for (const auto& record : DefaultFileExtensions())
            m_extensions.Add(record);
        // order.xml, the two stylesheets and data.json sit side by side, so a stylesheet named
        // only by its file name resolves against the document's folder.
        fs::create_directory(m_dir / "files");
        qv::test::WriteFileBytes(m_dir / "files" / "order.xml", kOrder);
        qv::test::WriteFileBytes(m_dir / "files" / "summary.xsl", kSummary);
        qv::test::WriteFileBytes(m_dir / "files" / "page.xsl", kJSONPage);
        qv::test::WriteFileBytes(m_dir / "files" / "data.json", kData);
        m_settings.m_ExplorerLastFolder = qv::test::U16Path(m_dir / "files");
        ASSERT_TRUE(ShowMainWindow({.position = {30, 30}, .size = {1100, 760}, .reportWindows = true}));
        // The report hook gets pointers that belong to the command. Each entry is cloned, so the
        // test can still read it after the command has returned, and each report replaces the
        // last.
        m_glue.GetConversions().SetReportHook(
            [this](const std::u16string& caption, const std::vector<const LValidateResults*>& results) {
                m_reportCaption = caption;
                m_reported.clear();
                for (const LValidateResults* entry : results)
                    m_reported.push_back(entry->Clone(-1));
            });
    }
    // Sends the command as the menu would and pumps events, so dialogs, new documents and messages
    // are in place before the checks.
    void Command(int id) {
        SendMenuCommand(*m_frame, ToWxId(id));
        Pump(30ms);
    }
    static std::string Text(LQuorvinDocument* document) {
        std::u16string text;
        document->GetText(text);
        return U8(text);
    }
    // The options dialog with the transformation chosen (stylesheet as typed), photographed.
    void TransformWith(const std::string& stylesheet, const std::string& shot = "") {
        m_glue.GetConversions().SetDialogHook([=](wxDialog& dialog) {
            auto& x = dynamic_cast<LQuorvinXML2JSONConvertDlg&>(dialog);
            dialog.Show();
            Pump(100ms);
            EXPECT_TRUE(x.m_transform->IsEnabled()) << "an engine is there";
            x.m_transform->SetValue(true);
            x.UpdateEnabling();
            EXPECT_TRUE(x.m_stylesheet->IsEnabled());
            EXPECT_TRUE(x.m_browse->IsEnabled());
            // ChangeValue sets the text without sending a text event, and the path is read from
            // the edit when Convert runs.
            x.m_stylesheet->ChangeValue(stylesheet);
            Pump(100ms);
            if (!shot.empty())
                SaveScreenshot(shot);
            dialog.Hide();
            x.Convert();
            return int(wxID_OK);
        });
    }
    LQuorvinFileExplorerList* List() { return m_glue.GetFileExplorer().GetList(); }
    // The explorer must have finished listing before rows can be selected by name.
    void SelectFiles(std::initializer_list<const char*> names) {
        ASSERT_TRUE(WaitForExplorer());
        SelectExactly(*List(), names);
    }

    std::shared_ptr<LTransformXSL_Saxon> m_saxon;
    qv::test::FakeUiHooks m_hooks;
    std::u16string m_reportCaption;
    std::vector<std::unique_ptr<LValidateResults>> m_reported;
};

} // namespace

TEST_F(ConversionsXSL, TransformFirstEqualsSaxonThenConvertForTheDocumentAndTheFiles) {
    // The expected JSON is Saxon's output turned into JSON by the converter. It must contain PEN,
    // proof that the stylesheet really ran and the comparison is not over the untransformed order.
    const std::string expected = ConvertXML(Saxon(m_dir / "files/summary.xsl", m_dir / "files/order.xml"));
    ASSERT_NE(expected.find("PEN"), std::string::npos) << expected;

    // The active document, the stylesheet typed relative to its folder.
    m_frame->SelectPage(LMainTabPage::Editor);
    LQuorvinDocument* order = m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir / "files/order.xml"));
    ASSERT_NE(order, nullptr);
    Pump(30ms);
    // "summary.xsl" has no folder. For the active document it resolves against the folder of
    // order.xml.
    TransformWith("summary.xsl", "xml2json-transform-first");
    Command(cmd::kConvertXMLToJSON);
    LQuorvinDocument* json = m_editor->GetActiveDocument();
    // The result opens as a new, modified document named after the source with a .json extension.
    // Its text is compared without layout.
    ASSERT_NE(json, order);
    EXPECT_EQ(U8(json->GetDisplayName()), "order.json");
    EXPECT_TRUE(json->IsModified(true));
    EXPECT_EQ(Minified(Text(json)), Minified(expected));
    EXPECT_TRUE(m_hooks.messages.empty());
    // The conversion keeps the options for the next time, with the stylesheet path as typed, not
    // resolved.
    const LXML2JSONOptions& kept = m_glue.GetConversions().GetXML2JSONOptions();
    EXPECT_TRUE(kept.m_transformFirst);
    EXPECT_EQ(kept.m_stylesheetPath, u"summary.xsl");
    Pump(100ms);
    SaveScreenshot("xml2json-transformed-document");

    // The same file from the explorer: order.json beside it, the same JSON.
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    // From the explorer the output is written to order.json beside the input. The file is compared
    // byte for byte with the expected JSON, since no grid lays it out again.
    SelectFiles({"order.xml"});
    TransformWith("summary.xsl");
    Command(cmd::kConvertXMLToJSON);
    EXPECT_EQ(m_reportCaption, u"XML to JSON conversion results");
    ASSERT_EQ(m_reported.size(), 1u);
    EXPECT_EQ(m_reported[0]->GetErrorCount(), 0);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "files/order.json"), expected);

    // A relative stylesheet of an unsaved document: the message, and nothing converted.
    m_frame->SelectPage(LMainTabPage::Editor);
    const std::u16string xml = U16(kOrder);
    // An untitled document has no folder to resolve "summary.xsl" against. The command only shows
    // its message: no document opens and the untitled one stays active.
    LQuorvinDocument* untitled =
        m_glue.GetOpener().CreateDocumentFromText(u"Untitled3", &xml, LContentFormat::XML, LViewKind::None);
    ASSERT_NE(untitled, nullptr);
    const std::size_t documents = m_editor->Documents().size();
    TransformWith("summary.xsl");
    Command(cmd::kConvertXMLToJSON);
    ASSERT_EQ(m_hooks.messages.size(), 1u);
    EXPECT_EQ(m_hooks.messages[0].text, kConversionRelativeStylesheetMessage);
    EXPECT_EQ(m_editor->Documents().size(), documents);
    EXPECT_EQ(m_editor->GetActiveDocument(), untitled);
}

TEST_F(ConversionsXSL, ApplyStylesheetToJSONWithARelativeStylesheet) {
    LMemChunkBuffer xml;
    // The JSON is turned into XML in the process and written outside the files folder. Saxon's
    // output over that XML is what the command must produce.
    ASSERT_TRUE(ConvertJSONToXML(U16(kData), u"", xml));
    std::u16string xmlText;
    xml.GetText(xmlText, true);
    qv::test::WriteFileBytes(m_dir / "data-as.xml", U8(xmlText));
    std::string expected = Saxon(m_dir / "files/page.xsl", m_dir / "data-as.xml");
    ASSERT_NE(expected.find("PEN,BLUE,FINE"), std::string::npos) << expected;

    m_frame->SelectPage(LMainTabPage::Editor);
    LQuorvinDocument* data = m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir / "files/data.json"));
    ASSERT_NE(data, nullptr);
    Pump(30ms);
    // Without a stylesheet: only the hint.
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kApplyStylesheetToJSON)));
    Command(cmd::kApplyStylesheetToJSON);
    ASSERT_EQ(m_hooks.messages.size(), 1u);
    EXPECT_EQ(m_hooks.messages[0].text, kAssignStylesheetToJSONMessage);
    EXPECT_EQ(m_editor->GetActiveDocument(), data);

    // A relative stylesheet path that resolves against the folder of data.json, where page.xsl
    // lies.
    LFileAssociation association = data->GetAssociations();
    association.m_stylesheetPath = u"page.xsl"; // beside the document
    data->SetAssociations(association);
    Command(cmd::kApplyStylesheetToJSON);
    LQuorvinDocument* page = m_editor->GetActiveDocument();
    ASSERT_NE(page, data);
    // The output is a new unsaved document named data.html whose text equals Saxon's exactly. The
    // message count stays at one, so no message came with it.
    EXPECT_EQ(U8(page->GetDisplayName()), "data.html");
    EXPECT_TRUE(page->GetPath().empty());
    EXPECT_TRUE(page->IsModified(true));
    EXPECT_EQ(Text(page), expected);
    EXPECT_EQ(m_hooks.messages.size(), 1u);
    Pump(100ms);
    SaveScreenshot("stylesheet-over-json");

    // The stylesheet open in the editor runs with its unsaved text; broken there, its errors go to
    // it and it comes to the front.
    LQuorvinDocument* stylesheet =
        m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir / "files/page.xsl"));
    ASSERT_NE(stylesheet, nullptr);
    stylesheet->SetText(u"<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
                        u"<xsl:template match='/'><xsl:value-of select='1 +* ('/></xsl:template>"
                        u"</xsl:stylesheet>",
                        false, false);
    // data.json is made active again, so the command runs on the JSON document and not on the
    // stylesheet just opened.
    m_editor->ActivateDocument(data, true);
    Pump(30ms);
    const std::size_t before = m_editor->Documents().size();
    Command(cmd::kApplyStylesheetToJSON);
    ASSERT_EQ(m_hooks.messages.size(), 2u);
    EXPECT_EQ(m_hooks.messages[1].text, kJSONTransformFailedMessage);
    EXPECT_EQ(m_editor->Documents().size(), before);
    EXPECT_EQ(m_editor->GetActiveDocument(), stylesheet);
    ASSERT_NE(stylesheet->GetResults(), nullptr);
    ASSERT_GT(stylesheet->GetResults()->GetCount(), 0u);
    EXPECT_EQ(stylesheet->GetResults()->GetResult(0)->m_line, 2u);
    // The failure message is dropped, so the next check finds its message at index 1 again.
    m_hooks.messages.pop_back();

    // The same document unsaved: the message ends the command.
    const std::u16string json = U16(kData);
    // An untitled JSON document with the same relative association has no folder to resolve
    // "page.xsl" against. The command ends with the relative-stylesheet message and opens nothing.
    LQuorvinDocument* untitled = m_glue.GetOpener().CreateDocumentFromText(
        u"Untitled1.json", &json, LContentFormat::JSON, LViewKind::Text);
    ASSERT_NE(untitled, nullptr);
    untitled->SetAssociations(association);
    const std::size_t documents = m_editor->Documents().size();
    Command(cmd::kApplyStylesheetToJSON);
    ASSERT_EQ(m_hooks.messages.size(), 2u);
    EXPECT_EQ(m_hooks.messages[1].text, kConversionRelativeStylesheetMessage);
    EXPECT_EQ(m_editor->Documents().size(), documents);

    // In the File Explorer page the command is off.
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    Pump(30ms);
    // The command works on the active document only, so on the File Explorer page it is disabled.
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kApplyStylesheetToJSON)));
}
