#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/LXMLCaretContext.h"
#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LTextViewOwner.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/Utf.h"
#include "tests/support/gui/GuiTest.h"
#include "json/convert/JSONToTree.h"
#include "json/jsonld/LRDFClassCatalog.h"

namespace {

using namespace qv::test::gui;
using namespace std::chrono_literals;

// The document side: status field 0 as a list of what it was given, a JSON schema tree.
struct Owner : LTextViewOwner {
    LContentFormat format = LContentFormat::XML;
    std::uint64_t changes = 0;
    std::vector<std::u16string> statusTexts;
    std::unique_ptr<LJSONNodeDoc> schema;
    std::set<std::u16string> words;
    bool pointerInStatus = false;

    LContentFormat GetContentFormat() const override { return format; }
    bool IsJSONSchema() const override { return false; }
    std::u16string GetDisplayName() const override {
        return format == LContentFormat::JSON ? u"a.json" : u"a.xml";
    }
    void OnSavePointReached() override {}
    void OnSavePointLeft() override {}
    void OnTextChanged() override { ++changes; }
    void OnViewFocused() override {}
    void OnCloseRequested() override {}
    void ShowPositionStatus(const std::u16string&) override {}
    void ShowContextMenu(wxWindow*, const wxPoint&) override {}
    LDocumentType GetDocumentType() const override { return LDocumentType::Plain; }
    std::u16string GetCheckPath() const override { return GetDisplayName(); }
    LDocumentLoader* GetDocumentLoader() override { return nullptr; }
    std::int32_t GetMaxParserResults() const override { return 200; }
    void ReloadEntryHelpers() override {}
    std::uint64_t GetChangeCounter() const override { return changes; }
    bool LookupSchemaEntryHelpers(LXMLCaretContext&) override { return false; }
    const LJSONNode* GetJSONSchemaTree() override { return schema.get(); }
    void AddJSONWord(const std::u16string& word) override { words.insert(word); }
    const std::set<std::u16string>& GetJSONWords() const override { return words; }
    bool ShowStatusMessage(const std::u16string& text) override {
        statusTexts.push_back(text);
        return true;
    }
    bool IsJSONPointerInStatus() const override { return pointerInStatus; }
    std::u16string Status() const { return statusTexts.empty() ? u"(none)" : statusTexts.back(); }
};

class CaretContext : public GuiTest {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Caret context", wxDefaultPosition, wxSize(700, 400));
        ASSERT_TRUE(m_view.Create(m_frame, wxRect(0, 0, 700, 400), m_settings));
        qv::ui::LayOutBeforeFirstShow(*m_frame); // as the program shows its windows
        m_frame->Show();
        WaitUntilActive(*m_frame);
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
        m_view.GetViewWindow()->SetSize(m_frame->GetClientSize());
    }
    void TearDown() override {
        m_frame->Destroy();
        GuiTest::TearDown();
    }
    wxStyledTextCtrl* Stc() { return m_view.GetComponent(); }
    void Load(const std::string& utf8, LContentFormat format) {
        m_owner.format = format;
        m_view.SetText(qv::Utf8ToUtf16(utf8), true, true, false);
        m_view.SetupLexer(format, true, true);
    }
    int At(const char* utf8) {
        const std::string_view all(Stc()->GetCharacterPointer(), Stc()->GetLength());
        return static_cast<int>(all.find(utf8));
    }
    void Focus() {
        m_view.Show(true);
        ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == Stc(); }));
    }

    Owner m_owner;
    LColorTable m_colors;
    LAppSettingsData m_settings;
    LQuorvinTextView m_view{&m_owner, &m_colors};
    wxFrame* m_frame = nullptr;
};

std::string LargeXML(std::size_t bytes) {
    std::string text = "<?xml version=\"1.0\"?>\n<orders>\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "  <order id=\"o" + std::to_string(i) +
                "\"><customer>caf\xC3\xA9 alpha</customer><line qty=\"2\"/><!-- <x> --></order>\n";
    text += "  <last><deep>here";
    return text;
}

} // namespace

// A 10 MB document: the progress text while the scan runs (on a clock that moves a tick each
// time it is read, so the text is due however fast the machine scans), then the path; typing
// during a scan (which runs in idle slices) is taken, and starts the scan over from the new caret.
TEST_F(CaretContext, LargeXMLShowsProgressThenThePathAndTypingStaysResponsive) {
    Load(LargeXML(10 * 1024 * 1024), LContentFormat::XML);
    m_view.SetCaretClock([tick = std::uint32_t{0}]() mutable { return ++tick; });
    Stc()->DocumentEnd();
    ASSERT_TRUE(RunUntil([&] { return m_owner.Status() == u"<orders> <last> <deep> "; }))
        << qv::U8(m_owner.Status());
    bool progress = false;
    for (const std::u16string& text : m_owner.statusTexts)
        progress = progress || text.rfind(u"Updating parent path ", 0) == 0;
    EXPECT_TRUE(progress);
    SaveScreenshot("caret-large-xml");

    // Real time again: a scan is under way when the keys come, and they show at once.
    m_view.SetCaretClock(SteadyMilliseconds);
    Focus();
    m_owner.statusTexts.clear();
    Stc()->SetEmptySelection(At("<order id=\"o7\">") + 15);
    wxUIActionSimulator input;
    input.Text("<z>");
    ASSERT_TRUE(RunUntil([&] { return At("<z>") > 0; }));
    ASSERT_TRUE(RunUntil([&] { return m_owner.Status() == u"<orders> <order> <z> "; }))
        << qv::U8(m_owner.Status());
}

// The JSON path for the caret, unless the JSON Pointer owns the field.
TEST_F(CaretContext, JSONPathInTheStatusField) {
    Load("{\"a\": 1,\n \"b\": {\"c\": [1, {\"d\": 2}]}}\n", LContentFormat::JSON);
    Stc()->SetEmptySelection(At("2}"));
    ASSERT_TRUE(RunUntil([&] { return m_owner.Status() == u"{ b / { c / [  / { d"; }))
        << qv::U8(m_owner.Status());
    m_owner.pointerInStatus = true;
    m_owner.statusTexts.clear();
    Stc()->SetEmptySelection(At("1,"));
    Pump(200ms);
    EXPECT_TRUE(m_owner.statusTexts.empty());
}

// Resting the mouse on a JSON member shows its schema definition; moving on takes it away.
TEST_F(CaretContext, DwellShowsTheSchemaCallTip) {
    bool ok = false;
    m_owner.schema = ParseJSONToTree(
        uR"({"type": "object", "properties": {"price": {"type": "number", "description": "Unit price in euro"}}})",
        false, ok);
    ASSERT_TRUE(ok);
    Load("{\n  \"price\": 12.5\n}\n", LContentFormat::JSON);
    Focus();
    const wxPoint point = Stc()->ClientToScreen(Stc()->PointFromPosition(At("12.5") + 1)) + wxPoint(0, 5);
    wxUIActionSimulator input;
    input.MouseMove(point);
    ASSERT_TRUE(RunUntil([&] { return Stc()->CallTipActive(); }));
    SaveScreenshot("caret-dwell-tip");
    input.MouseMove(point + wxPoint(200, 150));
    EXPECT_TRUE(RunUntil([&] { return !Stc()->CallTipActive(); }));
}

// Ctrl+Shift+Right from the start of a start tag's line selects the whole element.
TEST_F(CaretContext, CtrlShiftExtendsTheSelectionOverTheElement) {
    Load("<root>\n  <item n=\"1\">\n    <v>1</v>\n  </item>\n  <other/>\n</root>\n", LContentFormat::XML);
    Focus();
    const int start = At("<item");
    Stc()->SetEmptySelection(start);
    wxUIActionSimulator input;
    input.Char(WXK_RIGHT, wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(RunUntil([&] { return Stc()->GetSelectionEnd() > start + 2; }))
        << Stc()->GetSelectionStart() << " " << Stc()->GetSelectionEnd();
    EXPECT_EQ(Stc()->GetSelectionStart(), start);
    EXPECT_EQ(Stc()->GetSelectionEnd(), At("</item>") + 7);
    SaveScreenshot("caret-ctrl-shift");

    // Without the modifiers the caret just moves.
    Stc()->SetEmptySelection(start);
    input.Char(WXK_RIGHT);
    Pump(100ms);
    EXPECT_EQ(Stc()->GetSelectionStart(), Stc()->GetSelectionEnd());
}

// A typed quote at the start of a member's line gets '": ' and the document's names; choosing
// one leaves the caret after the colon's blank.
TEST_F(CaretContext, TypedQuoteOffersNamesAndTheChoiceSkipsTheColon) {
    Load("{\n  \"alpha\": 1,\n  \"beta\": 2,\n  \n}\n", LContentFormat::JSON);
    Focus();
    Stc()->SetEmptySelection(At("\n}"));
    wxUIActionSimulator input;
    input.Char('\'', wxMOD_SHIFT); // '"' on the server's keyboard
    ASSERT_TRUE(RunUntil([&] { return Stc()->AutoCompActive(); }))
        << std::string(Stc()->GetCharacterPointer(), Stc()->GetLength());
    EXPECT_EQ(m_owner.words, (std::set<std::u16string>{u"alpha", u"beta"}));
    SaveScreenshot("caret-json-completion");
    input.Char('b');
    Pump(100ms);
    input.Char(WXK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !Stc()->AutoCompActive(); }));
    Pump(100ms);
    const std::string text(Stc()->GetCharacterPointer(), Stc()->GetLength());
    EXPECT_NE(text.find("  \"beta\": \n}"), std::string::npos) << text;
    EXPECT_EQ(Stc()->GetCurrentPos(), At("\"beta\": \n") + 8);
}
