// The JSON lexer on a real wxStyledTextCtrl: the control asks for styles through its container
// and gets what the lexer gives, also after edits.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "editor/ui/LJSONStcLexer.h"
#include "engine/settings/LColorTable.h"
#include "grid/ui/ToolkitStartup.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

class JSONStcLexer : public GuiTest {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "JSON lexer", wxDefaultPosition, wxSize(700, 500));
        m_stc = new wxStyledTextCtrl(m_frame, 258);
        m_stc->SetMarginType(2, wxSTC_MARGIN_SYMBOL);
        m_stc->SetMarginMask(2, wxSTC_MASK_FOLDERS);
        const std::pair<int, int> markers[] = {{wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_BOXMINUS},
                                               {wxSTC_MARKNUM_FOLDER, wxSTC_MARK_BOXPLUS},
                                               {wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_VLINE},
                                               {wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_LCORNER},
                                               {wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_BOXPLUSCONNECTED},
                                               {wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_BOXMINUSCONNECTED},
                                               {wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_TCORNER}};
        for (const auto& [number, symbol] : markers)
            m_stc->MarkerDefine(number, symbol);
        qv::ui::LayOutBeforeFirstShow(*m_frame); // as the program shows its windows
        m_frame->Show();
        WaitUntilActive(*m_frame);
    }
    void TearDown() override {
        m_lexer.Detach();
        m_frame->Destroy();
        GuiTest::TearDown();
    }

    // Styles what an edit left unstyled, as the control asks after one: from GetEndStyled().
    void StyleTheRest() { m_stc->Colourise(m_stc->GetEndStyled(), -1); }

    std::string Text() const { return std::string(m_stc->GetCharacterPointer(), m_stc->GetLength()); }

    // What the control holds, against a whole lex of its text by a lexer of its own.
    void ExpectControlEqualsAWholeLex(LJSONLexerMode mode) {
        const std::string text = Text();
        LJSONLexer lexer(mode);
        const LJSONLexResult whole = lexer.LexAll(text);
        ASSERT_EQ(m_stc->GetEndStyled(), m_stc->GetLength());
        std::vector<unsigned char> styles;
        for (int at = 0; at < m_stc->GetLength(); ++at)
            styles.push_back(static_cast<unsigned char>(m_stc->GetStyleAt(at)));
        EXPECT_EQ(styles, whole.styles);
        std::vector<int> levels, states;
        for (int line = 0; line < m_stc->GetLineCount(); ++line) {
            levels.push_back(m_stc->GetFoldLevel(line));
            states.push_back(m_stc->GetLineState(line));
        }
        EXPECT_EQ(levels, whole.foldLevels);
        EXPECT_EQ(states, whole.lineStates);
    }

    wxFrame* m_frame = nullptr;
    wxStyledTextCtrl* m_stc = nullptr;
    LJSONStcLexer m_lexer;
    LColorTable m_colors;
};

TEST_F(JSONStcLexer, ColoursAndFoldsAJSONDocumentAsTheControlAsks) {
    std::vector<std::set<std::u16string>> reported;
    m_lexer.SetPropertyNamesHandler(
        [&](const std::set<std::u16string>& names) { reported.push_back(names); });
    m_colors.SetColor(u"color_json_keyword", 0x0000FF);
    m_lexer.Attach(m_stc, LJSONLexerMode::JSON, m_colors);
    EXPECT_EQ(m_stc->GetLexer(), wxSTC_LEX_CONTAINER);
    EXPECT_EQ(m_lexer.CurrentLexer(m_stc), 999);
    EXPECT_EQ(m_stc->StyleGetForeground(kJSONStyleKeyword), wxColour(0xFF, 0, 0));
    EXPECT_EQ(m_stc->StyleGetForeground(kJSONStyleName), wxColour(0x96, 0x00, 0x14));

    m_stc->SetText("{\n  \"name\": \"Grün\",\n  \"list\": [1, true,\n    null],\n  \"ok\": false\n}\n");
    // Shown, the control styles what it draws through the container.
    ASSERT_TRUE(RunUntil([&] { return m_stc->GetEndStyled() == m_stc->GetLength(); }));
    ExpectControlEqualsAWholeLex(LJSONLexerMode::JSON);
    EXPECT_EQ(m_stc->GetStyleAt(5), kJSONStyleName);
    EXPECT_EQ(m_stc->GetFoldLevel(0), 1024 | wxSTC_FOLDLEVELHEADERFLAG);
    EXPECT_EQ(m_stc->GetFoldLevel(2), 1025 | wxSTC_FOLDLEVELHEADERFLAG);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), (std::set<std::u16string>{u"list", u"name", u"ok"}));
    SaveScreenshot("json");

    // An edit on a closing line: the lines after it fold as a whole lex folds them.
    m_stc->InsertText(m_stc->PositionFromLine(3) + 4, "[");
    EXPECT_LT(m_stc->GetEndStyled(), m_stc->GetLength());
    StyleTheRest();
    ExpectControlEqualsAWholeLex(LJSONLexerMode::JSON);
    m_stc->DeleteRange(m_stc->PositionFromLine(0), 2);
    StyleTheRest();
    ExpectControlEqualsAWholeLex(LJSONLexerMode::JSON);
}

TEST_F(JSONStcLexer, ColoursAJSONSchemaAndStopsWhenDetached) {
    m_lexer.Attach(m_stc, LJSONLexerMode::JSONSchema, m_colors);
    EXPECT_EQ(m_stc->GetProperty("lexer.json.is_schema"), "1");
    m_stc->SetText(
        "{\n  \"type\": \"object\",\n  \"properties\": {\n    \"type\": {\"type\": \"string\"}\n  }\n}\n");
    m_stc->Colourise(0, -1);
    ExpectControlEqualsAWholeLex(LJSONLexerMode::JSONSchema);
    const int line3 = m_stc->PositionFromLine(3);
    EXPECT_EQ(m_stc->GetStyleAt(line3 + 5), kJSONStyleName);
    EXPECT_EQ(m_stc->GetStyleAt(line3 + 15), kJSONStyleSchemaKeyword);
    EXPECT_EQ(m_stc->GetStyleAt(m_stc->PositionFromLine(1) + 3), kJSONStyleSchemaKeyword);
    SaveScreenshot("schema");

    // Typing at the end of a line deep inside restyles from that line on.
    m_stc->InsertText(m_stc->GetLineEndPosition(2), " \"items\": [\n");
    StyleTheRest();
    ExpectControlEqualsAWholeLex(LJSONLexerMode::JSONSchema);

    // Back to normal mode on the same control, then detached: the control asks, nobody answers.
    m_lexer.Attach(m_stc, LJSONLexerMode::JSON, m_colors);
    m_stc->Colourise(0, -1);
    ExpectControlEqualsAWholeLex(LJSONLexerMode::JSON);
    m_lexer.Detach();
    EXPECT_EQ(m_lexer.CurrentLexer(m_stc), wxSTC_LEX_CONTAINER);
    m_stc->SetText("{\"a\": true}");
    m_stc->Colourise(0, -1);
    EXPECT_EQ(m_stc->GetStyleAt(2), 0);
}

TEST_F(JSONStcLexer, ALargeDocumentIsStyledAsAWhole) {
    // More than a slice of the glue, with lines that cross the slice ends.
    std::string member = "  {\"type\": \"object\", \"properties\": {\"a\": {\"type\": [\"string\", null]}},\n"
                         "   \"items\": [true, false,\n    1.5e3, \"x\\\"y\"]},\n";
    std::string text = "[\n";
    while (text.size() < 1500000)
        text += member;
    text += "  {}\n]\n";
    for (LJSONLexerMode mode : {LJSONLexerMode::JSON, LJSONLexerMode::JSONSchema}) {
        m_lexer.Attach(m_stc, mode, m_colors);
        m_stc->SetText(text);
        m_stc->Colourise(0, -1);
        ExpectControlEqualsAWholeLex(mode);
    }
}

} // namespace
