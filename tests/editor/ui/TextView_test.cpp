#include <algorithm>

#include <malloc.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/fontenum.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "editor/core/LJSONLexer.h"
#include "editor/core/LTextViewRules.h"
#include "editor/ui/LLongLineStyler.h"
#include "editor/ui/LQuorvinEditorScintillaParentWnd.h"
#include "editor/ui/LQuorvinGotoLineDlg.h"
#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LTextViewOwner.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/Utf.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/XClipboardOwner.h"

namespace {

using namespace qv::test::gui;

std::string Html(const wxColour& colour) {
    return colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
}

// The document side as the view sees it: answers from fields, calls counted.
struct TestOwner : LTextViewOwner {
    LContentFormat format = LContentFormat::XML;
    bool schema = false;
    std::u16string displayName = u"a.xml";
    int savePointsReached = 0;
    int savePointsLeft = 0;
    int changes = 0;
    int focused = 0;
    int menus = 0;
    int closeRequests = 0;
    std::u16string status;

    LContentFormat GetContentFormat() const override { return format; }
    bool IsJSONSchema() const override { return schema; }
    std::u16string GetDisplayName() const override { return displayName; }
    void OnSavePointReached() override { ++savePointsReached; }
    void OnSavePointLeft() override { ++savePointsLeft; }
    void OnTextChanged() override { ++changes; }
    void OnViewFocused() override { ++focused; }
    void OnCloseRequested() override { ++closeRequests; }
    void ShowPositionStatus(const std::u16string& text) override { status = text; }
    bool ShowStatusMessage(const std::u16string& text) override {
        messages.push_back(text);
        return true;
    }
    std::vector<std::u16string> messages;
    void ShowContextMenu(wxWindow*, const wxPoint&) override { ++menus; }
    LDocumentType GetDocumentType() const override { return LDocumentType::Plain; }
    std::u16string GetCheckPath() const override { return displayName; }
    LDocumentLoader* GetDocumentLoader() override { return nullptr; }
    std::int32_t GetMaxParserResults() const override { return 200; }
    void ReloadEntryHelpers() override {}
    std::uint64_t GetChangeCounter() const override { return static_cast<std::uint64_t>(changes); }
    bool LookupSchemaEntryHelpers(LXMLCaretContext&) override { return false; }
};

class TextView : public GuiTest {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Text view", wxDefaultPosition, wxSize(700, 500));
        ASSERT_TRUE(m_view.Create(m_frame, wxRect(0, 0, 700, 500), m_settings));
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
    void Load(std::u16string_view text, LContentFormat format) {
        m_owner.format = format;
        m_view.SetText(std::u16string(text), true, true, false);
        m_view.SetupLexer(format, true, true);
    }
    // The byte position of the first occurrence of a text.
    int At(const char* utf8) {
        const std::string_view all(Stc()->GetCharacterPointer(), Stc()->GetLength());
        return static_cast<int>(all.find(utf8));
    }
    std::u16string Selected() {
        std::u16string text;
        m_view.GetSelectedText(text);
        return text;
    }
    void TypeInto(std::function<void(wxUIActionSimulator&)> keys) {
        m_view.Show(true);
        ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == Stc(); }));
        wxUIActionSimulator input;
        keys(input);
        Pump(50ms);
    }

    TestOwner m_owner;
    LColorTable m_colors;
    LAppSettingsData m_settings;
    LQuorvinTextView m_view{&m_owner, &m_colors};
    wxFrame* m_frame = nullptr;
};

TEST_F(TextView, ColoursAndFoldsXML) {
    Load(u"<?xml version=\"1.0\"?>\n<a x=\"1\">\n  <!-- c -->\n  <b>&amp;</b>\n</a>\n", LContentFormat::XML);
    EXPECT_EQ(m_view.GetLexer(), wxSTC_LEX_XML);
    struct Case {
        const char* at;
        int style;
    };
    const Case cases[] = {
        {"<?xml", wxSTC_H_XMLSTART}, {"<a", wxSTC_H_TAG},
        {"x=", wxSTC_H_ATTRIBUTE},   {"\"1\"", wxSTC_H_DOUBLESTRING},
        {"<!--", wxSTC_H_COMMENT},   {"&amp;", wxSTC_H_ENTITY},
        {"</a", wxSTC_H_TAG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stc()->GetStyleAt(At(c.at)), c.style) << c.at;
    EXPECT_EQ(Html(Stc()->StyleGetForeground(wxSTC_H_TAG)), "#820014");
    EXPECT_EQ(Html(Stc()->StyleGetForeground(wxSTC_H_ATTRIBUTE)), "#000096");
    // Lines 2 to 5: <a> opens a fold, its children sit one level deeper.
    EXPECT_TRUE(Stc()->GetFoldLevel(1) & wxSTC_FOLDLEVELHEADERFLAG);
    EXPECT_EQ(Stc()->GetFoldLevel(1) & wxSTC_FOLDLEVELNUMBERMASK, wxSTC_FOLDLEVELBASE);
    EXPECT_EQ(Stc()->GetFoldLevel(2) & wxSTC_FOLDLEVELNUMBERMASK, wxSTC_FOLDLEVELBASE + 1);
    EXPECT_EQ(Stc()->GetFoldLevel(3) & wxSTC_FOLDLEVELNUMBERMASK, wxSTC_FOLDLEVELBASE + 1);
    EXPECT_EQ(Stc()->GetMarginWidth(2), 18);

    // Collapse at the caret hides the children; expanding all shows them again.
    m_view.GoToPosition(2, 1, 0);
    m_view.CollapseAtCaret(false);
    EXPECT_FALSE(Stc()->GetLineVisible(2));
    m_view.ExpandAllFolds();
    EXPECT_TRUE(Stc()->GetLineVisible(2));
    SaveScreenshot("xml");
}

TEST_F(TextView, ColoursYAMLWithoutFolding) {
    Load(u"# note\nkey: value\ncount: 12\n---\n", LContentFormat::YAML);
    EXPECT_EQ(m_view.GetLexer(), wxSTC_LEX_YAML);
    struct Case {
        const char* at;
        int style;
    };
    const Case cases[] = {
        {"# note", wxSTC_YAML_COMMENT},
        {"key", wxSTC_YAML_IDENTIFIER},
        {"12", wxSTC_YAML_NUMBER},
        {"---", wxSTC_YAML_DOCUMENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stc()->GetStyleAt(At(c.at)), c.style) << c.at;
    EXPECT_EQ(Html(Stc()->StyleGetForeground(wxSTC_YAML_NUMBER)), "#EA46A6");
    EXPECT_EQ(Stc()->GetMarginWidth(2), 0);
    SaveScreenshot("yaml");
    // Generic text: no lexer at all.
    m_view.SetupLexer(LContentFormat::Other, true, false);
    EXPECT_EQ(m_view.GetLexer(), wxSTC_LEX_NULL);
    EXPECT_EQ(Stc()->GetStyleAt(At("key")), 0);
}

TEST_F(TextView, GoToPositionCountsUtf16UnitsOnLinesWithWideCharacters) {
    // Line 2 holds "ä", CJK and an emoji (two UTF-16 units); line 3 ends with CRLF.
    Load(u"<r>\n<a>\u00e4\u4e2d\U0001F600x</a>\n<b>\u00e4</b>\r\n</r>", LContentFormat::XML);
    struct Case {
        int line, column;
        std::int64_t length;
        std::u16string selected;
    };
    const Case cases[] = {
        {2, 4, 1, u"\u00e4"},
        {2, 5, 1, u"\u4e2d"},
        {2, 6, 2, u"\U0001F600"},
        {2, 8, 4, u"x</a"},
        {2, 4, -1, u"\u00e4\u4e2d\U0001F600x</a>"}, // to the line's real end on LF
        {3, 2, -1, u"b>\u00e4</b>"},                // and before CRLF
        {0, 0, 0, u""},
        {2, 9, 3, u"</a"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_view.GoToPosition(c.line, c.column, c.length));
        EXPECT_EQ(Selected(), c.selected) << c.line << ":" << c.column;
        EXPECT_EQ(m_view.GetSelectionLength(), static_cast<std::int64_t>(c.selected.size()));
    }
    EXPECT_FALSE(m_view.GoToPosition(9, 1, 0));

    // The caret's place reads back in the same units; "Ch" counts units, "Col" characters.
    m_view.GoToPosition(2, 8, 0);
    int line = 0;
    int column = 0;
    std::int64_t length = -1;
    m_view.GetCaretPosition(line, column, length);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 8);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(m_view.GetCurrentPosition(), 4 + 7);
    std::u16string status;
    m_view.GetStatusText(status);
    EXPECT_EQ(status, u"Ln 2   Col 7   Ch 8");
    m_view.SelectRange(4 + 3, 4 + 7);
    EXPECT_EQ(Selected(), u"\u00e4\u4e2d\U0001F600");
}

// The start tag around a 1-based place, and the attribute the caret is in, by the XML styles.
TEST_F(TextView, SelectsStartTagsAndReadsTheAttributeAtTheCaret) {
    Load(u"<r>\n  <a x=\"1\" yy=\"\u00e4\">t</a>\n  <b\n   c=\"2\"/>\n</r>\n", LContentFormat::XML);
    const struct {
        int line, column;
        bool selects;
        std::u16string selected;
    } tags[] = {
        {2, 6, true, u"<a x=\"1\" yy=\"\u00e4\">"},
        {2, 1, true, u"  <a x=\"1\" yy=\"\u00e4\">"}, // no '<' before: from the line start
        {3, 4, false, u""},                           // '<' without '>' on its line
        {9, 1, false, u""},
    };
    for (const auto& c : tags) {
        m_view.GoToPosition(1, 1, 0);
        EXPECT_EQ(m_view.SelectStartTag(c.line, c.column), c.selects) << c.line << ":" << c.column;
        EXPECT_EQ(Selected(), c.selected) << c.line << ":" << c.column;
    }

    const struct {
        const char* caretAt;
        bool found;
        std::u16string name, value;
        const char* nameAt;
    } attributes[] = {
        {"1\"", true, u"x", u"1", "x="},
        {"\xC3\xA4\"", true, u"yy", u"\u00e4", "yy="},
        {"\">t", true, u"yy", u"\u00e4", "yy="},
        {"t<", false, u"", u"", nullptr},
    };
    for (const auto& c : attributes) {
        Stc()->GotoPos(At(c.caretAt));
        std::u16string name, value;
        std::int64_t start = -1;
        char16_t before = 0;
        EXPECT_EQ(m_view.GetAttributeAtCaret(name, value, start, before), c.found) << c.caretAt;
        if (!c.found)
            continue;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(start, m_view.ToUtf16Position(At(c.nameAt)));
    }
}

TEST_F(TextView, TypedBracketWithoutMatchIsMarkedBadInJSONOnly) {
    Load(u"{\"a\": 1}\n", LContentFormat::JSON);
    Stc()->GotoPos(At("}"));
    TypeInto([](wxUIActionSimulator& input) { input.Char(']'); });
    ASSERT_EQ(std::string(Stc()->GetCharacterPointer()), "{\"a\": 1]}\n");
    int second = 0;
    EXPECT_EQ(m_view.GetHost()->GetBraceMark(second), At("]"));
    EXPECT_EQ(second, -1);
    // A matched one highlights both.
    Stc()->GotoPos(0);
    m_view.GetHost()->MatchBraces(0);
    EXPECT_EQ(m_view.GetHost()->GetBraceMark(second), 0);
    EXPECT_EQ(second, At("}"));

    Load(u"<a>x</a>\n", LContentFormat::XML);
    Stc()->GotoPos(At("x"));
    TypeInto([](wxUIActionSimulator& input) { input.Char(']'); });
    EXPECT_EQ(m_view.GetHost()->GetBraceMark(second), -1);
}

TEST_F(TextView, EnterIndentsAfterAnIndentedLineOnlyAtItsEnd) {
    Load(u"\t  <a>\n", LContentFormat::XML);
    Stc()->GotoPos(At("\n"));
    TypeInto([](wxUIActionSimulator& input) { input.Char(WXK_RETURN); });
    EXPECT_EQ(std::string(Stc()->GetCharacterPointer()), "\t  <a>\n\t  \n");
    EXPECT_EQ(Stc()->GetCurrentPos(), At("\n") + 4);

    Load(u"\t  <a>\n", LContentFormat::XML);
    Stc()->GotoPos(At("a>"));
    TypeInto([](wxUIActionSimulator& input) { input.Char(WXK_RETURN); });
    EXPECT_EQ(std::string(Stc()->GetCharacterPointer()), "\t  <\na>\n");
}

TEST_F(TextView, TellsItsOwnerOfEditsSavePointsFocusAndCaret) {
    Load(u"<a/>", LContentFormat::XML);
    const TestOwner before = m_owner;
    TypeInto([](wxUIActionSimulator& input) { input.Char('x'); });
    EXPECT_GT(m_owner.focused, before.focused);
    EXPECT_EQ(m_owner.savePointsLeft, before.savePointsLeft + 1);
    EXPECT_EQ(m_owner.changes, before.changes + 1);
    EXPECT_EQ(m_owner.status, u"Ln 1   Col 2   Ch 2");
    m_view.Undo();
    Pump(20ms);
    EXPECT_EQ(m_owner.savePointsReached, before.savePointsReached + 1);
    // The component's own notifications stop at the view: the frame never sees them.
    int seenByFrame = 0;
    m_frame->Bind(wxEVT_STC_MODIFIED, [&](wxStyledTextEvent&) { ++seenByFrame; });
    m_frame->Bind(wxEVT_STC_UPDATEUI, [&](wxStyledTextEvent&) { ++seenByFrame; });
    m_view.InsertText(u"\u00e4", 0);
    Pump(20ms);
    EXPECT_EQ(seenByFrame, 0);
    EXPECT_EQ(std::string(Stc()->GetCharacterPointer()), "\xC3\xA4<a/>");

    // A close request and the context menu key go to the document.
    m_view.GetHost()->Close();
    EXPECT_EQ(m_owner.closeRequests, 1);
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, Stc()->GetId(), wxDefaultPosition);
    menu.SetEventObject(Stc());
    Stc()->GetEventHandler()->ProcessEvent(menu);
    EXPECT_EQ(m_owner.menus, 1);
}

TEST_F(TextView, FindsReplacesAndCarriesTheJSONPointer) {
    Load(u"{\n  \"\u00e4\": [1, 2],\n  \"b\": {\"c\": true}\n}\n", LContentFormat::JSON);
    EXPECT_TRUE(m_view.Find(u"B", false, false, false, false));
    EXPECT_EQ(Selected(), u"b");
    EXPECT_FALSE(m_view.Find(u"B", true, false, true, false));
    EXPECT_EQ(Selected(), u"b"); // nothing more after the caret: the selection stays
    ASSERT_TRUE(m_view.Find(u"true", false, false, false, false));
    bool found = true;
    m_view.ReplaceAndFindNext(u"true", u"false", false, false, false, found);
    EXPECT_FALSE(found);
    std::u16string text;
    m_view.GetText(text);
    EXPECT_EQ(text, u"{\n  \"\u00e4\": [1, 2],\n  \"b\": {\"c\": false}\n}\n");

    // The location of a pointer selects from its name to the end of its line.
    LViewLocation location;
    location.m_text = u"/b/c";
    m_view.GoToLocation(location);
    EXPECT_EQ(Selected(), u"\"c\": false}");
    location.m_text = u"/\u00e4/1";
    m_view.GoToLocation(location);
    EXPECT_EQ(Selected(), u"2],");
    SaveScreenshot("json");

    // Back: the pointer of the caret's place, from the property name before it.
    const struct {
        const char* at;
        std::u16string pointer;
    } pointers[] = {{"false", u"/b/c"}, {"{\n", u""}};
    for (const auto& p : pointers) {
        Stc()->GotoPos(At(p.at));
        std::u16string pointer = u"-";
        std::unique_ptr<LValidateResults> errors;
        EXPECT_TRUE(m_view.GetJSONPointer(pointer, errors)) << p.at;
        EXPECT_EQ(pointer, p.pointer) << p.at;
        EXPECT_EQ(errors, nullptr);
    }
    // Columns before the name count characters, not bytes or UTF-16 units: names after emoji
    // and an "ä" on the same line.
    Load(u"[{\"\U0001F600\U0001F600\U0001F600\u00e4\": 1, \"c\": {\"d\": 2, \"e\": [true]}}]\n",
         LContentFormat::JSON);
    Stc()->GotoPos(At("true"));
    std::u16string wide;
    std::unique_ptr<LValidateResults> wideErrors;
    EXPECT_TRUE(m_view.GetJSONPointer(wide, wideErrors));
    EXPECT_EQ(wide, u"/0/c/e");
    Load(u"{\n  \"b\": {\"c\": false}\n}\n", LContentFormat::JSON);
    Stc()->GotoPos(At("false"));
    std::unique_ptr<LViewLocation> carried = m_view.GetSelectionLocation();
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->m_text, u"/b/c");
    m_owner.format = LContentFormat::XML;
    EXPECT_EQ(m_view.GetSelectionLocation(), nullptr);
}

TEST_F(TextView, TogglesAndChecks) {
    Load(u"<a><b></a>", LContentFormat::XML);
    const struct {
        bool (LQuorvinTextView::*query)();
        void (LQuorvinTextView::*toggle)();
        bool initially;
    } toggles[] = {
        {&LQuorvinTextView::IsWordWrapOn, &LQuorvinTextView::ToggleWordWrap, true},
        {&LQuorvinTextView::IsLineNumbersOn, &LQuorvinTextView::ToggleLineNumbers, true},
        {&LQuorvinTextView::IsIndentationGuidesOn, &LQuorvinTextView::ToggleIndentationGuides, false},
        {&LQuorvinTextView::IsWhitespaceShown, &LQuorvinTextView::ToggleWhitespace, false},
        {&LQuorvinTextView::IsLineEndingsShown, &LQuorvinTextView::ToggleLineEndings, false},
    };
    for (const auto& t : toggles) {
        EXPECT_EQ((m_view.*t.query)(), t.initially);
        (m_view.*t.toggle)();
        EXPECT_EQ((m_view.*t.query)(), !t.initially);
    }
    EXPECT_EQ(Stc()->GetWrapMode(), wxSTC_WRAP_NONE);
    EXPECT_EQ(Stc()->GetMarginWidth(0), 0);
    m_view.ToggleWordWrap();
    EXPECT_EQ(Stc()->GetWrapMode(), wxSTC_WRAP_WORD);

    std::unique_ptr<LValidateResults> results = m_view.CheckWellFormed();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->GetOutcome(), LValidateResults::Outcome::Failed);
    ASSERT_GE(results->GetCount(), 1u);
    EXPECT_EQ(results->GetResult(0)->m_line, 1u);
}

// A line past the limit (a minified document) is not wrapped, whatever the toggle says, and the
// status bar says why: wrapping lays such a line out anew at every change. Wrapping comes back
// with the line gone.
TEST_F(TextView, ALineOfMoreThanTheLimitIsNotWrapped) {
    // Field 0 also gets the caret's parent path: the message is counted among what it got.
    const auto told = [&] {
        return std::count(m_owner.messages.begin(), m_owner.messages.end(),
                          u"Word wrap is off: a line is longer than 100,000 bytes.");
    };
    const std::u16string longLine(textview::kWrapLineLimit + 1, u'x');
    Load(u"<a>" + longLine + u"</a>\n", LContentFormat::XML);
    EXPECT_TRUE(m_view.IsWordWrapOn());
    EXPECT_EQ(Stc()->GetWrapMode(), wxSTC_WRAP_NONE);
    EXPECT_EQ(told(), 1);
    m_view.ToggleWordWrap(); // off: nothing to say
    m_view.ToggleWordWrap();
    EXPECT_EQ(Stc()->GetWrapMode(), wxSTC_WRAP_NONE);
    EXPECT_EQ(told(), 2);

    // Short lines wrap; a long one pasted in stops it, and its deletion lets it wrap again.
    Load(u"<a>\n  <b/>\n</a>\n", LContentFormat::XML);
    EXPECT_EQ(Stc()->GetWrapMode(), wxSTC_WRAP_WORD);
    Stc()->GotoPos(At("<b/>"));
    Stc()->AddText(wxString(static_cast<std::size_t>(textview::kWrapLineLimit + 1), 'x'));
    EXPECT_EQ(Stc()->GetWrapMode(), wxSTC_WRAP_NONE);
    Stc()->Undo();
    EXPECT_EQ(Stc()->GetWrapMode(), wxSTC_WRAP_WORD);
    // A text of exactly the limit wraps.
    Load(std::u16string(textview::kWrapLineLimit, u'y'), LContentFormat::Other);
    EXPECT_EQ(Stc()->GetWrapMode(), wxSTC_WRAP_WORD);
}

// Whether a block of 64 MiB gets pages of its own from the allocator.
bool MapsLargeBlock() {
    const std::size_t before = mallinfo2().hblkhd;
    auto block = std::make_unique<char[]>(std::size_t{64} << 20);
    EXPECT_EQ(block[12345], 0); // the block is used: not left out
    return mallinfo2().hblkhd >= before + (std::size_t{64} << 20);
}

// The lexer leaves a line past the limit as plain text (each key typed into it would lex all of
// it again), while the short lines around it keep their colours, also as they are edited;
// typing into the long line lands and leaves it plain. A short coloured line joined onto it
// loses its colours; with no long line left the lexer colours everything again. Large blocks
// stay in the allocator's heap while the line is there (the component's layout of it at each
// key would get fresh pages), and are mapped again after.
TEST_F(TextView, ALineOfMoreThanTheLimitIsNotColoured) {
    const auto repeat = [](std::u16string_view part) {
        std::u16string text;
        while (text.size() <= textview::kWrapLineLimit)
            text += part;
        return text;
    };
    const std::u16string tags = repeat(u"<a x=\"1\">t &amp; u</a>");
    const std::u16string members = repeat(u"{\"k\": true}, ");
    struct Case {
        LContentFormat format;
        std::u16string text;
        int repeatedAt;      // where the repeated text starts on the long line
        const char* shortAt; // in the short line after the long one
        int shortStyle;
        const char* added; // put at the end of the short line
        const char* addedAt;
        int addedStyle;
    };
    const Case cases[] = {
        {LContentFormat::XML, u"<?xml version=\"1.0\"?>\n<r>" + tags + u"\n<b y=\"2\"/></r>\n", 3,
         "y=", wxSTC_H_ATTRIBUTE, "<c z=\"3\"/>", "z=", wxSTC_H_ATTRIBUTE},
        {LContentFormat::JSON, u"{\"s\": [" + members + u"1],\n\"n\": 2\n}\n", 7, "n\":", kJSONStyleName,
         ", \"m\": 3", "m\":", kJSONStyleName},
    };
    const int limit = static_cast<int>(textview::kWrapLineLimit);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        Load(c.text, c.format);
        const int longLine = c.format == LContentFormat::XML ? 1 : 0;
        // Bytes in the styles of plain text, which look alike.
        const auto plainBytes = [&](int line) {
            const int start = Stc()->PositionFromLine(line);
            const wxMemoryBuffer styled = Stc()->GetStyledText(start, Stc()->GetLineEndPosition(line));
            const auto* bytes = static_cast<const unsigned char*>(styled.GetData());
            int count = 0;
            for (std::size_t i = 1; i < styled.GetDataLen(); i += 2)
                count += bytes[i] == 0 || bytes[i] == LLongLineStyler::kPlainBlank ||
                         bytes[i] == LLongLineStyler::kPlainPunctuation;
            return count;
        };
        // Runs of two characters (the component keeps the widths of short runs: a line that
        // never repeats is laid out from them): no three side by side in one style.
        const auto sameNeighbours = [&](int line) {
            int count = 0;
            for (int at = Stc()->PositionFromLine(line) + 2; at < Stc()->GetLineEndPosition(line); ++at)
                count += Stc()->GetStyleAt(at) == Stc()->GetStyleAt(at - 1) &&
                         Stc()->GetStyleAt(at) == Stc()->GetStyleAt(at - 2);
            return count;
        };
        ASSERT_GT(Stc()->LineLength(longLine), limit);
        EXPECT_EQ(plainBytes(longLine),
                  Stc()->GetLineEndPosition(longLine) - Stc()->PositionFromLine(longLine));
        EXPECT_EQ(sameNeighbours(longLine), 0);
        EXPECT_EQ(Stc()->GetStyleAt(At(c.shortAt)), c.shortStyle);
        EXPECT_FALSE(Stc()->GetFoldLevel(longLine) & wxSTC_FOLDLEVELHEADERFLAG);
        EXPECT_EQ(LLongLineHeap::Holders(), 1);
        EXPECT_FALSE(MapsLargeBlock());
        for (int style : {LLongLineStyler::kPlainBlank, LLongLineStyler::kPlainPunctuation}) {
            EXPECT_EQ(Stc()->StyleGetForeground(style), Stc()->StyleGetForeground(0));
            EXPECT_EQ(Stc()->StyleGetFaceName(style), Stc()->StyleGetFaceName(0));
        }
        if (c.format == LContentFormat::XML) {
            EXPECT_EQ(m_view.GetLexer(), wxSTC_LEX_XML);
            EXPECT_EQ(Stc()->GetStyleAt(At("<?xml")), wxSTC_H_XMLSTART);
        }

        // Keys typed into the middle of the long line, and text put at the end of the short
        // one, painted.
        const int middle = Stc()->PositionFromLine(longLine) + limit / 2;
        Stc()->GotoPos(middle);
        TypeInto([](wxUIActionSimulator& input) { input.Text("zz"); });
        EXPECT_EQ(Stc()->GetTextRange(middle, middle + 2), "zz");
        Stc()->GotoPos(Stc()->GetLineEndPosition(longLine + 1));
        Stc()->AddText(c.added);
        Stc()->Update();
        Pump();
        EXPECT_EQ(plainBytes(longLine),
                  Stc()->GetLineEndPosition(longLine) - Stc()->PositionFromLine(longLine));
        EXPECT_EQ(Stc()->GetStyleAt(At(c.addedAt)), c.addedStyle);
        EXPECT_EQ(Stc()->GetStyleAt(At(c.shortAt)), c.shortStyle);
        SaveScreenshot(c.format == LContentFormat::XML ? "long-line-xml" : "long-line-json");

        // The short line joined onto the end of the long one loses its colours.
        Stc()->DeleteRange(Stc()->GetLineEndPosition(longLine), 1);
        Stc()->Colourise(0, -1);
        EXPECT_THAT(Stc()->GetStyleAt(At(c.shortAt)),
                    testing::AnyOf(0, LLongLineStyler::kPlainBlank, LLongLineStyler::kPlainPunctuation));
        // The repeated text (and what was typed into it) cut from the long line: it is coloured
        // again.
        const std::size_t repeated = c.format == LContentFormat::XML ? tags.size() : members.size();
        Stc()->DeleteRange(Stc()->PositionFromLine(longLine) + c.repeatedAt, static_cast<int>(repeated) + 2);
        Stc()->Colourise(0, -1);
        EXPECT_EQ(Stc()->GetStyleAt(At(c.shortAt)), c.shortStyle);
        EXPECT_EQ(LLongLineHeap::Holders(), 0);
        EXPECT_TRUE(MapsLargeBlock());
    }
}

// The text's start reads only the first bytes of the buffer: it is still GetText's start, for
// characters of one to four bytes (a surrogate pair cut in two as GetText's would be).
TEST_F(TextView, TheTextStartIsTheTextsFirstUnits) {
    const std::u16string texts[] = {u"", u"<a/>", std::u16string(40, u'\u4e2d'),
                                    u"\U0001F600\U0001F600\U0001F600x", u"a\u00e4\u4e2d\U0001F600b\u00e4"};
    for (const std::u16string& text : texts) {
        Load(text, LContentFormat::Other);
        std::u16string whole;
        m_view.GetText(whole);
        for (std::size_t length : {0u, 1u, 2u, 3u, 5u, 39u, 1000u}) {
            std::u16string start;
            m_view.GetTextStart(start, length);
            EXPECT_EQ(start, whole.substr(0, std::min(length, whole.size())))
                << whole.size() << " " << length;
        }
    }
}

// A long line's plain runs: two ASCII characters, or one other character (whose bytes share its
// style), so that the component's cache of run widths holds them all whatever the script.
TEST_F(TextView, ALongLinesPlainRunsAreShort) {
    const int limit = static_cast<int>(textview::kWrapLineLimit);
    std::u16string line;
    while (static_cast<int>(line.size()) <= limit)
        line += u"ab\u20ACcd\u00E9\u6771\u4EAC";
    Load(u"<r>" + line + u"</r>\n", LContentFormat::XML);
    const int start = Stc()->PositionFromLine(0) + 3 + 60; // past the lexed start, whole repeats
    // Runs as (characters, bytes) from a repeat's start: ab, the euro sign, cd, e-acute, two ideographs.
    std::vector<int> runs;
    int at = start;
    while (at < start + 3 * 15) {
        int end = at;
        while (Stc()->GetStyleAt(end) == Stc()->GetStyleAt(at))
            ++end;
        runs.push_back(end - at);
        at = end;
    }
    // "ab" 2 bytes, the euro sign 3, "cd" 2, e-acute 2, each ideograph 3.
    const std::vector<int> repeat{2, 3, 2, 2, 3, 3};
    ASSERT_GE(runs.size(), repeat.size());
    // Find the repeat's phase.
    bool found = false;
    for (std::size_t shift = 0; shift < repeat.size() && !found; ++shift) {
        found = true;
        for (std::size_t i = 0; i < repeat.size(); ++i)
            found = found && runs[i] == repeat[(i + shift) % repeat.size()];
    }
    EXPECT_TRUE(found) << testing::PrintToString(runs);
}

// In a line past the wrap limit (laid out whole at each key) the keys waiting in the queue go in
// together, in one insertion, in the order typed: a key that types nothing (Backspace) and a
// click act after the keys before them, and a read of the text finds them in it. In a short line
// each key goes in by itself, as always.
TEST_F(TextView, KeysQueuedInALongLineGoInTogether) {
    const int limit = static_cast<int>(textview::kWrapLineLimit);
    std::u16string line;
    for (int i = 0; static_cast<int>(line.size()) <= limit; ++i)
        line += u"<v n=\"" + qv::U16(std::to_string(i)) + u"\"/>";
    Load(u"<r>" + line + u"</r>\n<short/>\n", LContentFormat::XML);
    int inserts = 0;
    Stc()->Bind(wxEVT_STC_MODIFIED, [&](wxStyledTextEvent& event) {
        event.Skip();
        inserts += (event.GetModificationType() & wxSTC_MOD_INSERTTEXT) != 0;
    });
    const int middle = limit / 2;
    Stc()->GotoPos(middle);
    TypeInto([](wxUIActionSimulator& input) {
        input.Text("abcde");
        input.Char(WXK_BACK);
        input.Text("xy");
    });
    EXPECT_EQ(Stc()->GetTextRange(middle, middle + 6), "abcdxy");
    EXPECT_LT(inserts, 6) << "each key went in by itself";
    // A read of the text right after keys came finds them.
    inserts = 0;
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = key.m_uniChar = 'q';
    Stc()->GetEventHandler()->ProcessEvent(key);
    std::u16string text;
    m_view.GetText(text);
    EXPECT_EQ(text.substr(static_cast<std::size_t>(middle), 7), u"abcdxyq");
    EXPECT_EQ(inserts, 1);
    // A short line: one insertion a key.
    inserts = 0;
    Stc()->GotoPos(Stc()->GetLineEndPosition(1));
    TypeInto([](wxUIActionSimulator& input) { input.Text("zzz"); });
    EXPECT_EQ(Stc()->GetLine(1).utf8_string(), "<short/>zzz\n");
    EXPECT_EQ(inserts, 3);
}

// Wrapping comes back only when a deletion leaves no line past the limit, before or after the
// edited one; a line of exactly the limit (its end of line not counted) is not one.
TEST_F(TextView, WrappingComesBackWhenNoLongLineIsLeft) {
    const int limit = static_cast<int>(textview::kWrapLineLimit);
    const auto line = [](int length, char16_t c) {
        return std::u16string(static_cast<std::size_t>(length), c);
    };
    Load(line(limit + 2, u'a') + u"\r\n" + line(limit + 1, u'b') + u"\r\n" + line(limit + 1, u'c'),
         LContentFormat::Other);
    struct Step {
        int from;
        int wrap;
    };
    const Step steps[] = {
        {0, wxSTC_WRAP_NONE},             // the edited line is still long
        {0, wxSTC_WRAP_NONE},             // it is not, but one after it is
        {3 * limit + 5, wxSTC_WRAP_NONE}, // the last line is not, but one before it is
        {limit + 2, wxSTC_WRAP_WORD},     // every line is exactly the limit
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.from);
        Stc()->DeleteRange(step.from, 1);
        EXPECT_EQ(Stc()->GetWrapMode(), step.wrap);
    }
}

// The status text counts from the caret's last place on the same line (a line of megabytes is
// not counted anew at every move): forwards, backwards, over tabs and characters of several
// bytes and UTF-16 units, and after an edit, it reads what counting from the line's start reads.
TEST_F(TextView, TheStatusTextFollowsTheCaretAlongALine) {
    Load(u"<r>\n<a>\tx\u00e4\U0001F600y\t\u4e2dz</a>\n</r>\n", LContentFormat::XML);
    const int lineStart = Stc()->PositionFromLine(1);
    const int lineEnd = Stc()->GetLineEndPosition(1);
    const auto expected = [&](int position) {
        const std::string_view line(Stc()->GetCharacterPointer() + lineStart, position - lineStart);
        return textview::StatusText(2, Stc()->GetColumn(position) + 1, textview::Utf16Length(line) + 1);
    };
    std::vector<int> places;
    for (int p = lineStart; p <= lineEnd; p = Stc()->PositionAfter(p)) {
        places.push_back(p);
        if (p == lineEnd)
            break;
    }
    std::vector<int> order = places;
    order.insert(order.end(), places.rbegin(), places.rend());
    order.insert(order.end(), {places[3], places[9], places[1], places[7]});
    for (int position : order) {
        Stc()->GotoPos(position);
        std::u16string status;
        m_view.GetStatusText(status);
        EXPECT_EQ(status, expected(position)) << position;
    }
    // An edit before the caret: counted anew.
    Stc()->GotoPos(places[8]);
    std::u16string status;
    m_view.GetStatusText(status);
    Stc()->InsertText(lineStart, "\t\xC3\xA4");
    m_owner.OnTextChanged();
    Stc()->GotoPos(places[8] + 3);
    m_view.GetStatusText(status);
    EXPECT_EQ(status, expected(places[8] + 3));
}

// The editor font on every style; a stored face that is not installed shows as "Monospace",
// and the record keeps its face. An empty face or a size of 0 changes nothing.
TEST_F(TextView, EditorFontFallsBackToMonospaceForAMissingFace) {
    Load(u"<a/>", LContentFormat::XML);
    const wxArrayString faces = wxFontEnumerator::GetFacenames();
    ASSERT_FALSE(faces.empty());
    const std::string installed = faces.Index("DejaVu Sans Mono") != wxNOT_FOUND
                                      ? std::string("DejaVu Sans Mono")
                                      : faces[0].utf8_string();
    const struct {
        LEditorFont font;
        std::string face;
        int size;
    } cases[] = {
        {{qv::U16(installed), 11, false}, installed, 11},
        {{u"No Such Face 4711", 13, false}, "Monospace", 13},
        {{u"", 20, false}, "Monospace", 13},
        {{qv::U16(installed), 0, false}, "Monospace", 13},
    };
    for (const auto& c : cases) {
        const LEditorFont stored = c.font;
        m_view.ApplyFont(c.font);
        EXPECT_EQ(c.font, stored);
        for (int style : {0, wxSTC_H_TAG, 127}) {
            EXPECT_EQ(Stc()->StyleGetFaceName(style).utf8_string(), c.face) << qv::U8(c.font.m_name);
            EXPECT_EQ(Stc()->StyleGetSize(style), c.size) << qv::U8(c.font.m_name);
        }
    }
}

} // namespace

namespace {

using namespace qv::test::gui;

class GotoLineDialog : public GuiTest {};

TEST_F(GotoLineDialog, TakesLinesFrom1To999999999) {
    LQuorvinGotoLineDlg dialog(nullptr);
    dialog.TransferDataToWindow();
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(LQuorvinGotoLineDlg::kLineEditId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), "1");
    dialog.Show();
    SaveScreenshot("dialog");
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"1", true}, {"999999999", true}, {"0", false}, {"1000000000", false}};
    for (const auto& c : cases) {
        edit->ChangeValue(c.text);
        if (!c.accepted)
            ExpectDialog(wxID_OK); // the validator's range message
        EXPECT_EQ(dialog.Validate(), c.accepted) << c.text;
        if (c.accepted) {
            ASSERT_TRUE(dialog.TransferDataFromWindow());
            EXPECT_EQ(std::to_string(dialog.m_line), c.text);
        }
    }
    EXPECT_EQ(SeenDialogs().size(), 2u);
    dialog.Hide();
}

} // namespace

// Paste's state never waits for the clipboard's owner: with an owner that does not answer, the view
// answers at once with the last answer however often it is asked (waiting, it held the window
// for good, and a question from a timer inside the wait tripped wx's reentrancy check); the
// answer is taken in when it comes.
TEST_F(TextView, PastesStateNeverWaitsForTheClipboardsOwner) {
    {
        qv::test::gui::XClipboardOwner owner;
        ASSERT_TRUE(owner.ok());
        EXPECT_FALSE(m_view.CanPaste()) << "no answer yet";
        ASSERT_TRUE(RunUntil([&] { return owner.WaitForRequest(0ms); })) << "the owner was never asked";
        for (int i = 0; i < 100; ++i)
            ASSERT_FALSE(m_view.CanPaste()) << "the last answer while the question is open";
        owner.RefuseRequest();
    }
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("pasted"));
    wxTheClipboard->Close();
    EXPECT_TRUE(RunUntil([&] { return m_view.CanPaste(); })) << "the program's own text on the clipboard";
}
