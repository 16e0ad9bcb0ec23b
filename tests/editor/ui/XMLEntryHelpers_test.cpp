#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "editor/core/LEntryHelperSchema.h"
#include "editor/core/XMLCompletion.h"
#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LTextViewOwner.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "grid/ui/ToolkitStartup.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

// A document whose schema is the orders fixture.
struct SchemaOwner : LTextViewOwner {
    LEntryHelperSchema schema;
    std::uint64_t changes = 0;

    LContentFormat GetContentFormat() const override { return LContentFormat::XML; }
    bool IsJSONSchema() const override { return false; }
    std::u16string GetDisplayName() const override { return u"order.xml"; }
    void OnSavePointReached() override {}
    void OnSavePointLeft() override {}
    void OnTextChanged() override { ++changes; }
    void OnViewFocused() override {}
    void OnCloseRequested() override {}
    void ShowPositionStatus(const std::u16string&) override {}
    void ShowContextMenu(wxWindow*, const wxPoint&) override {}
    LDocumentType GetDocumentType() const override { return LDocumentType::Plain; }
    std::u16string GetCheckPath() const override { return u"order.xml"; }
    LDocumentLoader* GetDocumentLoader() override { return nullptr; }
    std::int32_t GetMaxParserResults() const override { return 200; }
    void ReloadEntryHelpers() override {}
    std::uint64_t GetChangeCounter() const override { return changes; }
    bool LookupSchemaEntryHelpers(LXMLCaretContext& context) override {
        return LookupSchemaFacts(schema.GetSource(nullptr), context);
    }
};

constexpr const char16_t* kOrder = u"<o:order xmlns:o=\"urn:orders\" id=\"o1\">\n"
                                   u"  <o:customer><o:name>Ann</o:name></o:customer>\n"
                                   u"  \n"
                                   u"</o:order>\n";

class XMLEntryHelpers : public GuiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_owner.schema.LoadSchema(
            qv::test::U16Path(qv::test::DataPath("entryhelpers/orders.xsd")), nullptr));
        m_frame = new wxFrame(nullptr, wxID_ANY, "XML entry helpers", wxDefaultPosition, wxSize(700, 400));
        ASSERT_TRUE(m_view.Create(m_frame, wxRect(0, 0, 700, 400), m_settings));
        qv::ui::LayOutBeforeFirstShow(*m_frame); // as the program shows its windows
        m_frame->Show();
        WaitUntilActive(*m_frame);
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
        m_view.GetViewWindow()->SetSize(m_frame->GetClientSize());
        m_view.SetText(kOrder, true, true, false);
        m_view.SetupLexer(LContentFormat::XML, true, true);
        m_view.Show(true);
    }
    void TearDown() override {
        m_frame->Destroy();
        GuiTest::TearDown();
    }
    wxStyledTextCtrl* Stc() { return m_view.GetComponent(); }
    std::string Text() { return Stc()->GetText().utf8_string(); }
    // Puts the caret at the end of the given line and types the characters there, each as the
    // component reports a typed character.
    // A new text, coloured as it is once shown.
    void Load(const char* utf8) {
        Stc()->SetText(wxString::FromUTF8(utf8));
        Stc()->Colourise(0, -1);
    }
    void TypeAt(int line, const std::string& characters) {
        Stc()->AutoCompCancel();
        Stc()->GotoPos(Stc()->GetLineEndPosition(line));
        Type(characters);
    }
    // Types at the caret.
    void Type(const std::string& characters) {
        for (char c : characters) {
            Stc()->AddText(wxString(c));
            wxStyledTextEvent event(wxEVT_STC_CHARADDED, Stc()->GetId());
            event.SetEventObject(Stc());
            event.SetKey(c);
            Stc()->GetEventHandler()->ProcessEvent(event);
        }
        Pump(50ms);
    }

    SchemaOwner m_owner;
    LColorTable m_colors;
    LAppSettingsData m_settings;
    LQuorvinTextView m_view{&m_owner, &m_colors};
    wxFrame* m_frame = nullptr;
};

TEST_F(XMLEntryHelpers, TypingOffersNamesAndValuesAndClosesTags) {
    // '<' inside order: the children the schema allows there, sorted.
    TypeAt(2, "<");
    ASSERT_TRUE(Stc()->AutoCompActive());
    EXPECT_EQ(Stc()->AutoCompGetCurrentText().utf8_string(), "o:address");
    SaveScreenshot("element-list");

    // The name being typed narrows the list.
    TypeAt(2, "o:i");
    ASSERT_TRUE(Stc()->AutoCompActive());
    EXPECT_EQ(Stc()->AutoCompGetCurrentText().utf8_string(), "o:item");

    // A blank after the name: the element's attributes.
    TypeAt(2, "tem ");
    ASSERT_TRUE(Stc()->AutoCompActive());
    EXPECT_EQ(Stc()->AutoCompGetCurrentText().utf8_string(), "gift");

    // The quote after '=' is closed; past it, '>' closes the start tag with its end tag after the
    // caret.
    TypeAt(2, "gift=\"true");
    EXPECT_EQ(Stc()->GetLine(2).utf8_string(), "  <o:item gift=\"true\"\n");
    Stc()->CharRight();
    Type(">");
    EXPECT_NE(Text().find("  <o:item gift=\"true\"></o:item>\n"), std::string::npos) << Text();
    EXPECT_EQ(Stc()->GetCurrentPos(), Stc()->GetLineEndPosition(2) - static_cast<int>(strlen("</o:item>")));
    SaveScreenshot("end-tag");

    // An attribute with values: the closing quote, then the values.
    Load("<o:order xmlns:o=\"urn:orders\" channel=\n</o:order>\n");
    TypeAt(0, "\"");
    EXPECT_EQ(Stc()->GetLine(0).utf8_string(), "<o:order xmlns:o=\"urn:orders\" channel=\"\"\n");
    ASSERT_TRUE(Stc()->AutoCompActive());
    EXPECT_EQ(Stc()->AutoCompGetCurrentText().utf8_string(), "phone");
    SaveScreenshot("attribute-values");

    // An element with values gets them after its end tag is put in; an empty-element tag gets
    // nothing.
    Load("<o:order xmlns:o=\"urn:orders\">\n  <o:state\n</o:order>\n");
    TypeAt(1, ">");
    EXPECT_EQ(Stc()->GetLine(1).utf8_string(), "  <o:state></o:state>\n");
    ASSERT_TRUE(Stc()->AutoCompActive());
    EXPECT_EQ(Stc()->AutoCompGetCurrentText().utf8_string(), "s1");
    Load("<o:order xmlns:o=\"urn:orders\">\n  <o:state/\n</o:order>\n");
    TypeAt(1, ">");
    EXPECT_EQ(Stc()->GetLine(1).utf8_string(), "  <o:state/>\n");
    EXPECT_FALSE(Stc()->AutoCompActive());
}

TEST_F(XMLEntryHelpers, RestingOnAnElementShowsItsCallTip) {
    const int at = Stc()->GetText().utf8_string().find("customer") + 2;
    m_view.OnDwellStart(at);
    ASSERT_TRUE(RunUntil([&] { return Stc()->CallTipActive(); }));
    SaveScreenshot("dwell-tip");
    m_view.OnDwellEnd();
    EXPECT_FALSE(Stc()->CallTipActive());

    // Cancelled while its element is still looked up (a menu opened meanwhile): it never comes.
    m_view.OnDwellStart(at);
    m_view.CancelCallTip();
    Pump(300ms);
    EXPECT_FALSE(Stc()->CallTipActive());
}

} // namespace
