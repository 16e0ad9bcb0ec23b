// The entry helpers' schema is compiled on a worker: a main window with its hub and jobs, a
// document naming a schema on a loopback peer that holds its answer. The window answers while it
// waits; the schema's names are offered once it has come; a document closed or given another
// schema meanwhile takes nothing stale.
#include <gtest/gtest.h>

#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/DocumentCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "editor/core/LXMLCaretContext.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/validation/LXercesValidator.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Schema(const std::vector<std::string>& children) {
    std::string text = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                       "  <xs:element name=\"book\"><xs:complexType><xs:sequence>\n";
    for (const std::string& child : children)
        text += "    <xs:element name=\"" + child + "\" type=\"xs:string\"/>\n";
    return text + "  </xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n";
}

std::string Book(const std::string& location) {
    return "<?xml version=\"1.0\"?>\n<book xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation=\"" +
           location + "\">\n  \n</book>\n";
}

class EntryHelperLoad : public AppWindowTest {
protected:
    EntryHelperLoad() : AppWindowTest({.catalog = true, .backgroundJobs = true}) {}
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        const std::string line = m_peer.ReadLine();
        const std::size_t at = line.find("\"http\": ");
        ASSERT_NE(at, std::string::npos) << "the peer did not start";
        m_url = "http://127.0.0.1:" + std::to_string(std::atoi(line.c_str() + at + 8)) + "/";
        ASSERT_TRUE(ShowMainWindow({.size = {900, 600}, .reportWindows = true}));
    }
    void TearDown() override {
        Release();
        m_jobs.StopAll();
        AppWindowTest::TearDown();
    }

    fs::path Write(const std::string& name, const std::string& bytes) {
        qv::test::WriteFileBytes(m_dir / name, bytes);
        return m_dir / name;
    }
    // The peer answers from now on.
    void Release() { qv::test::WriteFileBytes(m_served / "release", ""); }
    // The peer holds its answer for two minutes unless released: an open that waited for the
    // schema would take that long.
    LQuorvinDocument* Open(const std::string& name, const std::string& text) {
        const auto start = std::chrono::steady_clock::now();
        LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(Write(name, text)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 60s) << "opening waited for the schema";
        return document;
    }
    wxStyledTextCtrl* Stc(LQuorvinDocument* document) {
        return dynamic_cast<wxStyledTextCtrl*>(
            wxWindow::FindWindowById(258, document->GetActiveView()->GetViewWindow()->GetParent()));
    }
    // The names the caret context offers, once its scan has settled.
    std::vector<std::u16string> Offered(LQuorvinDocument* document) {
        Pump(50ms);
        std::vector<std::u16string> names;
        for (const LSchemaElementInfo& child : document->GetTextView().GetCaretXMLContext().m_allowedChildren)
            names.push_back(child.m_name);
        return names;
    }
    bool Offers(LQuorvinDocument* document, const std::vector<std::u16string>& names) {
        return RunUntil([&] { return Offered(document) == names; });
    }
    // Types the text into the document as the user does.
    void Type(LQuorvinDocument* document, const std::string& text) {
        wxStyledTextCtrl* control = Stc(document);
        control->SetFocus();
        ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == control; }));
        wxUIActionSimulator input;
        input.Text(text.c_str());
        Pump(50ms);
    }

    fs::path m_served = [this] {
        fs::create_directories(m_dir / "served");
        return m_dir / "served";
    }();
    qv::test::RunningProgram m_peer{{QV_PYTHON3, QV_HELD_PEER, m_served.string()}};
    std::string m_url;
};

TEST_F(EntryHelperLoad, TheWindowAnswersWhileTheSchemaComesThenItsNamesAreOffered) {
    qv::test::WriteFileBytes(m_served / "book.xsd", Schema({"title", "year"}));
    LQuorvinDocument* book = Open("book.xml", Book(m_url + "book.xsd"));
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->IsLoadingEntryHelpers());
    EXPECT_EQ(m_jobs.GetCount(), 1u);
    book->GetActiveCapability<LViewTextPositions>()->GoToPosition(3, 3, 0);

    // Typing goes on meanwhile; without the schema nothing is offered, the path still shows.
    Type(book, "<");
    EXPECT_NE(Stc(book)->GetText().Find("\n  <\n"), wxNOT_FOUND) << Stc(book)->GetText();
    EXPECT_FALSE(Stc(book)->AutoCompActive());
    EXPECT_TRUE(Offered(book).empty());
    EXPECT_TRUE(book->IsLoadingEntryHelpers());
    SaveScreenshot("entry-helpers-loading");
    Stc(book)->DeleteBack();
    Pump(50ms);

    Release();
    ASSERT_TRUE(RunUntil([&] { return !book->IsLoadingEntryHelpers(); }));
    EXPECT_EQ(m_jobs.GetCount(), 0u);
    EXPECT_EQ(book->GetEntryHelperSchema().GetSchemaPath(), qv::U16(m_url + "book.xsd"));
    EXPECT_TRUE(Offers(book, {u"title", u"year"}));
    // The next typed '<' lists the schema's names.
    Type(book, "<");
    EXPECT_TRUE(RunUntil([&] { return Stc(book)->AutoCompActive(); }));
    SaveScreenshot("entry-helpers-offered");
    Stc(book)->AutoCompCancel();
    m_glue.GetEditor().CloseDocument(book, true);
}

TEST_F(EntryHelperLoad, AClosedOrReloadedDocumentTakesNoStaleSchema) {
    qv::test::WriteFileBytes(m_served / "book.xsd", Schema({"remote"}));
    Write("local.xsd", Schema({"local", "other"}));
    LQuorvinDocument* gone = Open("gone.xml", Book(m_url + "book.xsd"));
    LQuorvinDocument* changed = Open("changed.xml", Book(m_url + "book.xsd"));
    ASSERT_NE(gone, nullptr);
    ASSERT_NE(changed, nullptr);
    ASSERT_TRUE(gone->IsLoadingEntryHelpers() && changed->IsLoadingEntryHelpers());
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(gone, true));

    // The other names a local schema now: "Reload entry-helpers from schema" compiles that one
    // while the remote one is still held.
    wxStyledTextCtrl* text = Stc(changed);
    const int at = text->GetText().Find(wxString::FromUTF8(m_url + "book.xsd"));
    ASSERT_NE(at, wxNOT_FOUND);
    text->SetTargetRange(at, at + static_cast<int>(m_url.size()) + 8);
    text->ReplaceTarget("local.xsd");
    m_editor->ActivateDocument(changed, true);
    changed->GetActiveCapability<LViewTextPositions>()->GoToPosition(3, 3, 0);
    SendMenuCommand(*m_frame, ToWxId(cmd::kReloadEntryHelpers));
    ASSERT_TRUE(RunUntil([&] { return !changed->IsLoadingEntryHelpers(); }));
    EXPECT_TRUE(Offers(changed, {u"local", u"other"}));
    EXPECT_EQ(m_glue.GetEditor().GetBackgroundWorkCount(), 2u) << "the remote loads are still held";

    // The held loads end: their results find no document to take them.
    Release();
    ASSERT_TRUE(RunUntil([&] { return m_glue.GetEditor().GetBackgroundWorkCount() == 0; }));
    Pump(100ms);
    EXPECT_EQ(changed->GetEntryHelperSchema().GetSchemaPath(), qv::test::U16Path(m_dir / "local.xsd"));
    EXPECT_TRUE(Offers(changed, {u"local", u"other"}));
    EXPECT_EQ(m_jobs.GetCount(), 0u);
    m_glue.GetEditor().CloseDocument(changed, true);
}

// The worker reads an included schema that is open and edited in the editor as the editor has it.
TEST_F(EntryHelperLoad, AnIncludedSchemaOpenInTheEditorIsReadWithItsEdits) {
    const auto part = [](const std::string& children) {
        return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
               "  <xs:complexType name=\"BookType\"><xs:sequence>" +
               children + "</xs:sequence></xs:complexType>\n</xs:schema>\n";
    };
    Write("main.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                      "  <xs:include schemaLocation=\"part.xsd\"/>\n"
                      "  <xs:element name=\"book\" type=\"BookType\"/>\n</xs:schema>\n");
    LQuorvinDocument* included = Open("part.xsd", part("<xs:element name=\"title\"/>"));
    ASSERT_NE(included, nullptr);
    Stc(included)->SetText(part("<xs:element name=\"title\"/><xs:element name=\"draft\"/>"));
    ASSERT_TRUE(RunUntil([&] { return included->IsModified(false); }));

    LQuorvinDocument* book = Open("book.xml", Book("main.xsd"));
    ASSERT_NE(book, nullptr);
    book->GetActiveCapability<LViewTextPositions>()->GoToPosition(3, 3, 0);
    ASSERT_TRUE(RunUntil([&] { return !book->IsLoadingEntryHelpers(); }));
    EXPECT_TRUE(Offers(book, {u"title", u"draft"}));

    // Back at its save point it is read from its file.
    Stc(included)->SetText(part("<xs:element name=\"title\"/>"));
    Stc(included)->SetSavePoint();
    ASSERT_TRUE(RunUntil([&] { return !included->IsModified(false); }));
    m_editor->ActivateDocument(book, true);
    SendMenuCommand(*m_frame, ToWxId(cmd::kReloadEntryHelpers));
    ASSERT_TRUE(RunUntil([&] { return !book->IsLoadingEntryHelpers(); }));
    EXPECT_TRUE(Offers(book, {u"title"}));
    m_glue.GetEditor().CloseDocument(book, true);
    m_glue.GetEditor().CloseDocument(included, true);
}

} // namespace
