// The editor area with real documents and text views: opening files and new documents, the
// "*" of a modified document and the path as tab tip, saving and reloading, closing, splitting
// and moving documents between the tab groups.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "editor/core/DocumentRules.h"
#include "editor/ui/LEditorAppServices.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LQuorvinViewFactory.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
using qv::test::ReadFileBytes;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

std::string Label(wxAuiNotebook* group, size_t page) {
    return group->GetPageText(page).utf8_string();
}

// Message boxes and questions recorded; the save dialog answers with a chosen path.
struct RecordingHooks : qv::UiHooks {
    std::vector<std::u16string> messages;
    std::vector<std::u16string> questions;
    bool answer = false;
    std::u16string savePath;
    void ShowMessage(const std::u16string& text, const std::u16string&, qv::MessageKind) override {
        messages.push_back(text);
    }
    bool AskYesNo(const std::u16string& question, const std::u16string&, bool) override {
        questions.push_back(question);
        return answer;
    }
    bool ShowOpenFileDialog(const qv::FileDialogRequest&, std::u16string&) override { return false; }
    bool ShowSaveFileDialog(const qv::FileDialogRequest&, std::u16string& path) override {
        if (savePath.empty())
            return false;
        path = savePath;
        return true;
    }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
};

// A stand-in for a view that a feature above the editor gives through a factory: a text view that
// takes only text starting with '{' (as a grid refuses what it cannot show).
class StandInView : public LQuorvinTextView {
public:
    using LQuorvinTextView::LQuorvinTextView;
    bool SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint,
                 bool reloadEntryHelpers) override {
        if (text.empty() || text.front() != u'{')
            return false;
        return LQuorvinTextView::SetText(text, emptyUndo, setSavePoint, reloadEntryHelpers);
    }
};

struct StandInFactory : LQuorvinViewFactory {
    LColorTable colors;
    LAppSettingsData settings;
    int made = 0;
    std::unique_ptr<LQuorvinView> CreateView(LViewKind, LQuorvinDocument& document,
                                             wxWindow* parent) override {
        ++made;
        auto view = std::make_unique<StandInView>(&document, &colors);
        if (!view->Create(parent, wxRect(wxPoint(0, 0), parent->GetClientSize()), settings))
            return nullptr;
        return view;
    }
};

// The application side: real settings and lists, its reactions recorded.
struct TestServices : LEditorAppServices {
    LAppSettingsData settings;
    LFileExtensionList extensions;
    LColorTable colors;
    LEditorFont font;
    LQuorvinEditorParentWnd* editor = nullptr;
    std::map<std::u16string, LFileAssociation> associations;
    std::vector<std::u16string> openedForResults;
    int activeChanges = 0;
    LQuorvinViewFactory* gridFactory = nullptr;

    TestServices() {
        for (const auto& record : DefaultFileExtensions())
            extensions.Add(record);
        ApplyDefaultEditorFont(font);
    }
    LAppSettingsData& GetSettings() override { return settings; }
    const LFileExtensionList& GetFileExtensions() override { return extensions; }
    LColorTable& GetColorTable() override { return colors; }
    const LEditorFont& GetEditorFont() override { return font; }
    LDocumentLoader* GetDocumentLoader() override { return nullptr; }
    bool LoadFileAssociation(const std::u16string& path, LFileAssociation& association) override {
        auto it = associations.find(path);
        if (it == associations.end())
            return false;
        association = it->second;
        return true;
    }
    void SaveFileAssociation(const std::u16string& path, const LFileAssociation& association) override {
        associations[path] = association;
    }
    void OnDocumentFileChanged(LQuorvinDocument*) override {}
    void OnActiveDocumentChanged() override { ++activeChanges; }
    void ActivateDocumentFromTab(LQuorvinDocument* document) override {
        editor->ActivateDocument(document, true);
    }
    LQuorvinDocument* OpenDocumentWithResults(const std::u16string& path, const LValidateResults& results,
                                              LViewKind viewKind) override {
        openedForResults.push_back(path);
        return editor->OpenDocument(path, u"", nullptr, LContentFormat::Other, &results, viewKind);
    }
    void CloseDocument(LQuorvinDocument* document) override { editor->CloseDocument(document); }
    void ShowEditorPage() override {}
    void ShowPositionStatus(const std::u16string&) override {}
    void ShowEditorContextMenu(wxWindow*, const wxPoint&) override {}
    LQuorvinViewFactory* GetViewFactory(LViewKind kind) override {
        return kind == LViewKind::Grid ? gridFactory : nullptr;
    }
};

class EditorArea : public GuiTest {
protected:
    void SetUp() override {
        m_previousHooks = qv::SetUiHooks(&m_hooks);
        m_frame = new wxFrame(nullptr, wxID_ANY, "Editor", wxPoint(20, 20), wxSize(1000, 640));
        m_editor = new LQuorvinEditorParentWnd(m_frame, 256, &m_services);
        m_services.editor = m_editor;
        qv::ui::LayOutBeforeFirstShow(*m_frame); // as the program shows its windows
        m_frame->Show();
        WaitUntilActive(*m_frame);
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
        m_editor->SetSize(m_frame->GetClientSize());
    }
    void TearDown() override {
        m_frame->Destroy();
        Pump();
        qv::SetUiHooks(m_previousHooks);
        GuiTest::TearDown();
    }
    LQuorvinDocument* Open(const std::filesystem::path& file) {
        LQuorvinDocument* document = m_editor->OpenDocument(U16Path(file), u"", nullptr,
                                                            LContentFormat::Other, nullptr, LViewKind::None);
        if (document)
            m_editor->ActivateDocument(document, true);
        return document;
    }
    LQuorvinDocument* New(const std::u16string& title, LContentFormat templateFormat) {
        LQuorvinDocument* document =
            m_editor->OpenDocument(u"", title, nullptr, templateFormat, nullptr, LViewKind::None);
        if (document)
            m_editor->ActivateDocument(document, true);
        return document;
    }
    static wxStyledTextCtrl* Stc(LQuorvinDocument* document) {
        return document->GetTextView().GetComponent();
    }
    static std::string Text(LQuorvinDocument* document) {
        std::u16string text;
        document->GetText(text);
        return qv::U8(text);
    }

    TempDir m_dir;
    RecordingHooks m_hooks;
    qv::UiHooks* m_previousHooks = nullptr;
    TestServices m_services;
    wxFrame* m_frame = nullptr;
    LQuorvinEditorParentWnd* m_editor = nullptr;
};

TEST_F(EditorArea, OpensFilesAndNewDocumentsWithTitlesTipsAndFormats) {
    WriteFileBytes(m_dir / "a.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r>\xE4</r>\r\n");
    WriteFileBytes(m_dir / "b.json", "{\"k\": [1, 2]}\n");
    WriteFileBytes(m_dir / "Rules.SCH", "<schema/>");
    LQuorvinDocument* a = Open(m_dir / "a.xml");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetEncoding(), 13);
    EXPECT_EQ(Text(a), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r>\xC3\xA4</r>\r\n");
    EXPECT_EQ(a->GetContentFormat(), LContentFormat::XML);
    // The json record asks for the grid, which this build lacks: the text view shows it.
    LQuorvinDocument* b = Open(m_dir / "b.json");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetViewKind(), LViewKind::Text);
    EXPECT_EQ(b->GetContentFormat(), LContentFormat::JSON);
    EXPECT_EQ(b->GetTextView().GetLexer(), LQuorvinTextView::kJSONLexer);
    LQuorvinDocument* rules = Open(m_dir / "Rules.SCH");
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetDocumentType(), LDocumentType::Schematron);

    LQuorvinDocument* u1 = New(u"", LContentFormat::XML);
    LQuorvinDocument* u2 = New(u"", LContentFormat::Other);
    LQuorvinDocument* json = New(u"untitled.json", LContentFormat::JSON);
    ASSERT_TRUE(u1 && u2 && json);
    EXPECT_EQ(Text(u1), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    EXPECT_EQ(Text(json), "{\n\t\n}\n");
    EXPECT_FALSE(json->IsModified(false));

    wxAuiNotebook* left = m_editor->GetLeftGroup();
    ASSERT_EQ(left->GetPageCount(), 6u);
    EXPECT_EQ(Label(left, 0), "a.xml");
    EXPECT_EQ(left->GetPageToolTip(0).utf8_string(), (m_dir / "a.xml").string());
    EXPECT_EQ(Label(left, 3), "Untitled1");
    EXPECT_EQ(Label(left, 4), "Untitled2");
    EXPECT_EQ(left->GetPageToolTip(3).utf8_string(), "");
    EXPECT_EQ(m_editor->GetActiveDocument(), json);
    EXPECT_EQ(left->GetSelection(), 5);
    EXPECT_EQ(m_editor->FindDocumentByPath(U16Path(m_dir / "b.json")), b);
    EXPECT_EQ(m_editor->FindDocumentByPath(U16Path(m_dir / "B.json")), nullptr);

    // Closing a middle tab selects the one to its right; the counter never goes back.
    m_editor->ActivateDocument(u1, true);
    ASSERT_TRUE(m_editor->CloseDocument(u1));
    EXPECT_EQ(left->GetPageCount(), 5u);
    EXPECT_EQ(Label(left, static_cast<size_t>(left->GetSelection())), "Untitled2");
    EXPECT_EQ(m_editor->GetActiveDocument(), u2);
    LQuorvinDocument* u3 = New(u"", LContentFormat::Other);
    EXPECT_EQ(u3->GetDisplayName(), u"Untitled3");
    m_editor->ActivateDocument(a, true);
    Pump(100ms);
    SaveScreenshot("opened");
}

TEST_F(EditorArea, ModifiedStarSaveAndUntouchedRoundTrip) {
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<r>caf\xE9</r>\r\n";
    WriteFileBytes(m_dir / "c.xml", bytes);
    LQuorvinDocument* c = Open(m_dir / "c.xml");
    ASSERT_NE(c, nullptr);
    wxAuiNotebook* left = m_editor->GetLeftGroup();
    EXPECT_EQ(Label(left, 0), "c.xml");
    // Untouched: saving gives back the bytes.
    ASSERT_TRUE(c->Save(false));
    EXPECT_EQ(ReadFileBytes(m_dir / "c.xml"), bytes);

    Stc(c)->DocumentEnd();
    Stc(c)->AddText("<!-- \xE2\x82\xAC -->");
    ASSERT_TRUE(RunUntil([&] { return Label(left, 0) == "c.xml*"; }));
    EXPECT_TRUE(c->IsModified(true));
    Pump(50ms);
    SaveScreenshot("modified");
    // The euro sign exists in Windows-1252.
    ASSERT_TRUE(c->Save(false));
    EXPECT_EQ(Label(left, 0), "c.xml");
    EXPECT_EQ(ReadFileBytes(m_dir / "c.xml"), bytes + "<!-- \x80 -->");

    // A character the declared encoding cannot hold fails the save; the document stays modified.
    Stc(c)->AddText("\xC4\x80");
    ASSERT_TRUE(RunUntil([&] { return Label(left, 0) == "c.xml*"; }));
    EXPECT_FALSE(c->Save(false));
    ASSERT_EQ(m_hooks.messages.size(), 1u);
    const std::string message = qv::U8(m_hooks.messages[0]);
    EXPECT_EQ(message.rfind("Error on writing file: \n" + (m_dir / "c.xml").string() + "\n\n", 0), 0u)
        << message;
    EXPECT_NE(message.find("U+0100"), std::string::npos);
    EXPECT_EQ(Label(left, 0), "c.xml*");
    EXPECT_EQ(ReadFileBytes(m_dir / "c.xml"), bytes + "<!-- \x80 -->");

    // Undo back to the save point clears the mark.
    Stc(c)->Undo();
    ASSERT_TRUE(RunUntil([&] { return Label(left, 0) == "c.xml"; }));
}

TEST_F(EditorArea, SaveAsNewDocumentAndReload) {
    LQuorvinDocument* json = New(u"untitled.json", LContentFormat::JSON);
    ASSERT_NE(json, nullptr);
    Stc(json)->SetText("{\"a\": \"\xC3\xA9\"}\n");
    m_hooks.savePath = U16Path(m_dir / "saved.json");
    ASSERT_TRUE(json->Save(false));
    EXPECT_EQ(ReadFileBytes(m_dir / "saved.json"), "{\"a\": \"\xC3\xA9\"}\n");
    EXPECT_EQ(json->GetPath(), U16Path(m_dir / "saved.json"));
    EXPECT_EQ(json->GetTitle(), u"");
    wxAuiNotebook* left = m_editor->GetLeftGroup();
    EXPECT_EQ(Label(left, 0), "saved.json");
    EXPECT_EQ(left->GetPageToolTip(0).utf8_string(), (m_dir / "saved.json").string());

    // Reloading an unmodified document takes the file's new content.
    WriteFileBytes(m_dir / "saved.json", "[1]\n");
    json->Reload();
    EXPECT_EQ(Text(json), "[1]\n");
    EXPECT_FALSE(json->IsModified(false));
    EXPECT_TRUE(m_hooks.questions.empty());
    // A modified document asks first; No keeps the edit.
    Stc(json)->AddText(" ");
    ASSERT_TRUE(RunUntil([&] { return json->IsModified(false); }));
    WriteFileBytes(m_dir / "saved.json", "[2]\n");
    m_hooks.answer = false;
    json->Reload();
    EXPECT_EQ(m_hooks.questions.size(), 1u);
    EXPECT_EQ(Text(json), " [1]\n");
    // A file that no longer decodes leaves the document as it was.
    WriteFileBytes(m_dir / "saved.json", "[\"\xFF\"]");
    m_hooks.answer = true;
    json->Reload();
    ASSERT_EQ(m_hooks.messages.size(), 1u);
    EXPECT_EQ(qv::U8(m_hooks.messages[0]).rfind("Error on reloading the document from\n", 0), 0u);
    EXPECT_EQ(Text(json), " [1]\n");
}

// Generic text has no lexer; a stored association marks a JSON schema; the grid view this
// build lacks refuses a switch and the text stays.
TEST_F(EditorArea, FormatsAssociationsAndRefusedViewSwitch) {
    m_services.extensions.Add({u"txt", u"Plain text", 3, 0, 0});
    WriteFileBytes(m_dir / "notes.txt", "<not xml>\n");
    WriteFileBytes(m_dir / "schema.json", "{\"type\": \"object\"}\n");
    m_services.associations[U16Path(m_dir / "schema.json")] = {u"", u"", u"", true};
    LQuorvinDocument* notes = Open(m_dir / "notes.txt");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->GetContentFormat(), LContentFormat::Other);
    EXPECT_EQ(notes->GetTextView().GetLexer(), wxSTC_LEX_NULL);

    LQuorvinDocument* schema = Open(m_dir / "schema.json");
    ASSERT_NE(schema, nullptr);
    EXPECT_TRUE(schema->IsJSONSchema());
    EXPECT_EQ(schema->GetJSONWords().size(), 37u);
    // The lexer's schema mode follows the association: "type" is a keyword, then a name.
    EXPECT_EQ(Stc(schema)->GetStyleAt(2), 11);
    EXPECT_EQ(Stc(schema)->StyleGetForeground(11), wxColour(0x00, 0x80, 0x00));
    // The words follow "$schema" as it is edited: draft 2020-12's, then draft 4's again.
    const std::string named = "\"$schema\": \"https://json-schema.org/draft/2020-12/schema\", ";
    Stc(schema)->InsertText(1, named);
    EXPECT_TRUE(schema->GetJSONWords().count(u"prefixItems"));
    EXPECT_FALSE(schema->GetJSONWords().count(u"divisibleBy"));
    Stc(schema)->Undo(); // the edit taken back: unmodified again
    EXPECT_FALSE(schema->GetJSONWords().count(u"prefixItems"));
    EXPECT_EQ(schema->GetJSONWords().size(), 37u);
    schema->SetAssociations({});
    EXPECT_TRUE(schema->GetJSONWords().empty());
    EXPECT_EQ(Stc(schema)->GetStyleAt(2), 2);

    EXPECT_FALSE(m_editor->SetActiveDocumentView(LViewKind::Grid, true));
    EXPECT_EQ(schema->GetViewKind(), LViewKind::Text);
    EXPECT_TRUE(schema->GetTextView().GetViewWindow()->IsShown());
    EXPECT_EQ(Text(schema), "{\"type\": \"object\"}\n");
    EXPECT_FALSE(schema->IsModified(false));
    EXPECT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));

    // Closing stores the associations under the path as it is.
    m_editor->CloseDocument(schema);
    EXPECT_FALSE(m_services.associations[U16Path(m_dir / "schema.json")].m_isJSONSchema);

    // Saving over that path keeps the document's newer associations, not the stored row.
    LQuorvinDocument* fresh = New(u"untitled.json", LContentFormat::JSON);
    ASSERT_NE(fresh, nullptr);
    fresh->SetAssociations({u"", u"", u"", true});
    m_hooks.savePath = U16Path(m_dir / "schema.json");
    for (bool saveAs : {true, false}) {
        ASSERT_TRUE(fresh->Save(saveAs));
        EXPECT_TRUE(fresh->IsJSONSchema());
        EXPECT_EQ(fresh->GetJSONWords().size(), 37u);
    }
    m_editor->CloseDocument(fresh);
    EXPECT_TRUE(m_services.associations[U16Path(m_dir / "schema.json")].m_isJSONSchema);
}

// A view given by a factory: a .json file opens in it, a switch to the text view and back
// carries the text and reuses the view; a text it refuses stays in (or goes to) the text view.
TEST_F(EditorArea, AViewFromAFactoryTakesTheTextOrLeavesItToTheTextView) {
    StandInFactory factory;
    m_services.gridFactory = &factory;
    WriteFileBytes(m_dir / "a.json", "{\"a\": 1}\n");
    WriteFileBytes(m_dir / "b.json", "[1]\n");
    LQuorvinDocument* a = Open(m_dir / "a.json");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetViewKind(), LViewKind::Grid); // the record's default view
    ASSERT_NE(a->GetActiveView(), &a->GetTextView());
    EXPECT_EQ(Text(a), "{\"a\": 1}\n");
    EXPECT_TRUE(a->GetActiveView()->GetViewWindow()->IsShown());
    EXPECT_FALSE(a->GetTextView().GetViewWindow()->IsShown());

    EXPECT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    EXPECT_EQ(a->GetViewKind(), LViewKind::Text);
    EXPECT_EQ(Text(a), "{\"a\": 1}\n");
    EXPECT_TRUE(a->GetTextView().GetViewWindow()->IsShown());
    EXPECT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Grid, true));
    EXPECT_EQ(a->GetViewKind(), LViewKind::Grid);
    EXPECT_FALSE(a->IsModified(false));
    EXPECT_EQ(factory.made, 1);

    // Refused on opening: the text view shows it; refused from the text view: it stays there.
    LQuorvinDocument* b = Open(m_dir / "b.json");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetViewKind(), LViewKind::Text);
    EXPECT_EQ(Text(b), "[1]\n");
    EXPECT_FALSE(m_editor->SetActiveDocumentView(LViewKind::Grid, true));
    EXPECT_EQ(b->GetViewKind(), LViewKind::Text);
    EXPECT_TRUE(b->GetTextView().GetViewWindow()->IsShown());
    EXPECT_EQ(Text(b), "[1]\n");
    EXPECT_EQ(factory.made, 2);
    m_editor->CloseDocument(a);
    m_editor->CloseDocument(b);
}

TEST_F(EditorArea, RefusedFilesAreNotOpened) {
    m_services.settings.m_LargeFileViewSize = 1;
    WriteFileBytes(m_dir / "big.xml", std::string(1'000'001, ' '));
    WriteFileBytes(m_dir / "edge.xml", std::string(1'000'000, ' '));
    WriteFileBytes(m_dir / "latin.txt", "caf\xE9");
    EXPECT_EQ(Open(m_dir / "big.xml"), nullptr);
    EXPECT_EQ(Open(m_dir / "latin.txt"), nullptr);
    ASSERT_EQ(m_hooks.messages.size(), 2u);
    EXPECT_EQ(qv::U8(m_hooks.messages[0]),
              "Unable to load document\n" + (m_dir / "big.xml").string() + "\n\nSize of file exceeds limit.");
    EXPECT_EQ(
        qv::U8(m_hooks.messages[1]).rfind("Unable to load document\n" + (m_dir / "latin.txt").string(), 0),
        0u);
    EXPECT_EQ(m_editor->GetLeftGroup()->GetPageCount(), 0u);
    EXPECT_NE(Open(m_dir / "edge.xml"), nullptr);
    // With 1252 as the default code page the same bytes read.
    m_services.settings.m_NoDetectionDefaultEncoding = 1252;
    LQuorvinDocument* latin = Open(m_dir / "latin.txt");
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(Text(latin), "caf\xC3\xA9");
}

// The node images come from the program folder: three 16x16 pictures, none left blank.
TEST_F(EditorArea, HoldsTheNodeImages) {
    wxImageList* images = m_editor->GetImageList();
    ASSERT_EQ(images->GetImageCount(), kEditorImageCount);
    for (int i = 0; i < kEditorImageCount; ++i) {
        const wxImage image = images->GetBitmap(i).ConvertToImage();
        ASSERT_EQ(image.GetSize(), wxSize(16, 16)) << i;
        // Drawn pictures have a transparent margin; the blank stand-in has none.
        ASSERT_TRUE(image.HasAlpha()) << i;
        int opaque = 0;
        int clear = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                (image.GetAlpha(x, y) > 128 ? opaque : clear) += 1;
        EXPECT_GT(opaque, 100) << i;
        EXPECT_GT(clear, 10) << i;
    }
}

TEST_F(EditorArea, SplitMoveAndUnsplitKeepMarks) {
    LQuorvinDocument* one = New(u"one.xml", LContentFormat::XML);
    LQuorvinDocument* two = New(u"two.xml", LContentFormat::XML);
    LQuorvinDocument* three = New(u"three.json", LContentFormat::JSON);
    ASSERT_TRUE(one && two && three);
    wxAuiNotebook* left = m_editor->GetLeftGroup();
    wxAuiNotebook* right = m_editor->GetRightGroup();
    EXPECT_EQ(left->GetId(), kLeftTabGroupId);
    EXPECT_EQ(right->GetId(), kRightTabGroupId);
    EXPECT_FALSE(right->IsShown());

    // Not split: moving right does nothing.
    m_editor->MoveDocumentToRightPane(two);
    EXPECT_EQ(right->GetPageCount(), 0u);

    m_editor->ToggleSplit();
    EXPECT_TRUE(right->IsShown());
    const int width = m_editor->GetClientSize().x;
    EXPECT_EQ(left->GetSize().x, width / 2 - 2);
    EXPECT_EQ(right->GetPosition().x, width / 2 + 2);
    Stc(two)->DocumentEnd();
    Stc(two)->AddText("<a/>");
    ASSERT_TRUE(RunUntil([&] { return two->IsModified(false); }));
    m_editor->MoveDocumentToRightPane(two);
    m_editor->MoveDocumentToRightPane(three);
    ASSERT_EQ(right->GetPageCount(), 2u);
    EXPECT_EQ(Label(right, 0), "two.xml*");
    EXPECT_EQ(Label(left, 0), "one.xml");
    LEditorWndTabCtrl* group = nullptr;
    EXPECT_EQ(m_editor->FindDocumentTab(three, &group), 1);
    EXPECT_EQ(group, right);
    // The moved views still work: typing in the right group marks the document.
    Stc(three)->AddText(" ");
    ASSERT_TRUE(RunUntil([&] { return Label(right, 1) == "three.json*"; }));
    EXPECT_EQ(m_editor->FindDocumentByWindow(Stc(three)), three);
    Pump(100ms);
    SaveScreenshot("split");

    // Unsplitting moves the right group's documents to the end of the left one, marks kept.
    m_editor->ToggleSplit();
    EXPECT_FALSE(right->IsShown());
    ASSERT_EQ(left->GetPageCount(), 3u);
    EXPECT_EQ(Label(left, 1), "two.xml*");
    EXPECT_EQ(Label(left, 2), "three.json*");
    EXPECT_EQ(left->GetSize().x, m_editor->GetClientSize().x);
    EXPECT_EQ(Text(two), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>");
    // Closing the last tab of a group leaves it empty.
    for (LQuorvinDocument* document : {one, two, three})
        EXPECT_TRUE(m_editor->CloseDocument(document));
    EXPECT_EQ(left->GetPageCount(), 0u);
    EXPECT_EQ(m_editor->GetActiveDocument(), nullptr);
    EXPECT_FALSE(m_editor->CloseDocument(one));
}

TEST_F(EditorArea, ResultsLeadToTheirPlace) {
    WriteFileBytes(m_dir / "a.json", "{\n  \"x\": 1,\n  \"y\": [true]\n}\n");
    WriteFileBytes(m_dir / "other.xml", "<o/>");
    LQuorvinDocument* a = Open(m_dir / "a.json");
    ASSERT_NE(a, nullptr);
    LValidateResults results;
    auto byPointer = std::make_unique<LValidateResult>();
    byPointer->m_instancePointer = u"/y";
    byPointer->m_line = 1;
    results.Add(std::move(byPointer));
    auto elsewhere = std::make_unique<LValidateResult>();
    elsewhere->m_file = U16Path(m_dir / "other.xml");
    elsewhere->m_line = 1;
    results.Add(std::move(elsewhere));
    a->SetResults(&results);
    bool allowDefault = true;
    m_editor->OnMessageClicked(0, 0, allowDefault);
    EXPECT_TRUE(allowDefault);
    // The pointer wins over the line: line 3, the member's name.
    EXPECT_EQ(Stc(a)->LineFromPosition(Stc(a)->GetCurrentPos()), 2);
    const int caret = Stc(a)->GetCurrentPos();
    // Two rows selected: nothing moves.
    m_editor->OnMessageSelected({0, 1}, allowDefault);
    EXPECT_TRUE(allowDefault);
    EXPECT_TRUE(m_services.openedForResults.empty());

    m_editor->OnMessageClicked(1, 1, allowDefault);
    EXPECT_FALSE(allowDefault);
    ASSERT_EQ(m_services.openedForResults.size(), 1u);
    LQuorvinDocument* other = m_editor->FindDocumentByPath(U16Path(m_dir / "other.xml"));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->GetResults(), nullptr);
    EXPECT_EQ(other->GetResults()->GetCount(), 1u);
    // Nothing moved in the first document.
    EXPECT_EQ(Stc(a)->GetCurrentPos(), caret);

    m_editor->ActivateDocument(a, true);
    m_editor->OnResultsCleared();
    EXPECT_EQ(a->GetResults(), nullptr);
}

} // namespace
