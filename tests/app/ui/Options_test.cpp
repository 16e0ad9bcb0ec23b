// The Options sheet on a real main window: opened from the Certificates toolbar on its
// certificates page, OK bringing the certificate buttons and the saved lists in line, the
// Editor page's live dark grid undone by Cancel, a refused font size keeping the sheet open, and
// the grid's compact mode reaching the documents' grids.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppDocumentCommands.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LQuorvinAppSettings.h"
#include "app/ui/WxText.h"
#include "app/ui/WxUiHooks.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinGridView.h"
#include "engine/dsig/LCertificateStore.h"
#include "grid/core/LGridBox.h"
#include "grid/ui/LGridView.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

constexpr std::u16string_view kTrusted = u"[Local machine]\\Root";

void Click(wxWindow& window, int id) {
    wxWindow* button = window.FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

class FakeApplication : public LOptionsApplication {
public:
    FakeApplication(LOptionsTargets targets) : m_targets(targets) {}
    LOptionsTargets GetOptionsTargets() override { return m_targets; }
    void CreateXSLEngine() override { ++enginesMade; }
    bool IsJavaRunning() override { return true; }
    bool StartJavaNow(const std::u16string&, std::u16string& error) override {
        error = u"not here";
        return false;
    }
    int enginesMade = 0;

private:
    LOptionsTargets m_targets;
};

class OptionsWindow : public GuiTest {
protected:
    OptionsWindow()
        : m_glue(LAppGlueContext{m_settings,
                                 m_extensions,
                                 m_colors,
                                 m_font,
                                 nullptr,
                                 m_store,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 &m_tools,
                                 {},
                                 {},
                                 {},
                                 &m_certificates,
                                 nullptr,
                                 &m_app}) {}
    void SetUp() override {
        qv::RegistryStore::CurrentUser().DeleteKeyTree(u"Software");
        m_settings.SetRegistryKey(kSettingsRegistryKey);
        m_colors.m_RegistryKey = kSettingsRegistryKey;
        m_font = {u"DejaVu Sans", 10, false};
        m_savedColors = GetGridColors();
        GetGridColors() = LGridColors{};
        for (const char16_t* title : {u"First", u"Second", u"Third"}) {
            LCertificateID record;
            record.m_Title = title;
            record.m_ShowOnToolbar = std::u16string_view(title) != u"Second";
            m_certificates.m_list.push_back(record);
        }
        m_frame = new CMainFrame(nullptr);
        m_frame->SetSize(1000, 720);
        m_glue.GetReports().CreateWindows(*m_frame);
        m_glue.Attach(m_frame);
        m_frame->RebuildCertificateButtons(m_certificates);
        m_frame->Show();
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override {
        m_glue.Attach(nullptr);
        GuiTest::TearDown();
        qv::SetUiHooks(m_previousHooks);
        GetGridColors() = m_savedColors;
    }
    // Runs the sheet from the command; act drives it once it shows.
    void RunSheet(int command, const std::function<void(LQuorvinAppSettings&)>& act) {
        bool ran = false;
        m_glue.GetOptions().SetSheetHook([&](LQuorvinAppSettings& sheet) {
            sheet.CallAfter([&] {
                EXPECT_TRUE(RunUntil([&] { return sheet.IsShownOnScreen(); }));
                Pump(100ms);
                act(sheet);
                ran = true;
                if (sheet.IsModal()) // a failed check left it open
                    sheet.EndModal(wxID_CANCEL);
            });
        });
        ExpectDialog(wxID_NONE);
        SendMenuCommand(*m_frame, ToWxId(command));
        EXPECT_TRUE(ran);
    }
    std::vector<int> CertificateButtonIds() const {
        std::vector<int> ids;
        wxAuiToolBar* bar = m_frame->GetCertificatesToolbar();
        for (size_t i = 0; i < bar->GetToolCount(); ++i) {
            const int id = FromWxId(bar->FindToolByIndex(static_cast<int>(i))->GetId());
            if (id >= cmd::kFirstCertificateButton && id <= cmd::kLastCertificateButton)
                ids.push_back(id);
        }
        return ids;
    }

    qv::test::TempDir m_dir;
    qv::RegistryStore m_store{(m_dir / "user.reg").string()};
    LAppSettingsData m_settings;
    LFileExtensionList m_extensions;
    LColorTable m_colors;
    LEditorFont m_font;
    CToolsCollection m_tools;
    LCertificatesCollection m_certificates;
    FakeApplication m_app{{m_settings, m_colors, m_font, m_tools, m_certificates, m_extensions}};
    LAppGlue m_glue;
    WxUiHooks m_hooks{[this] { return m_frame; }};
    qv::UiHooks* m_previousHooks = qv::SetUiHooks(&m_hooks);
    CMainFrame* m_frame = nullptr;
    LGridColors m_savedColors;
};

TEST_F(OptionsWindow, CertificatesButtonOpensTheSheetOnCertificatesSetupAndOkRebuildsTheButtons) {
    EXPECT_EQ(CertificateButtonIds(), (std::vector<int>{32930, 32931}));
    RunSheet(cmd::kCertificateSettings, [&](LQuorvinAppSettings& sheet) {
        EXPECT_EQ(sheet.GetSelectedPage(), OptionsPageId::Certificates);
        LQuorvinAppSettingsCertificates* page = sheet.GetCertificatesPage();
        ASSERT_EQ(page->GetList()->GetItemCount(), 3);
        EXPECT_EQ(page->GetList()->GetItemText(0), "First");
        // A record without a certificate shows empty texts; the first is selected.
        EXPECT_EQ(page->FindWindow(optdlg::kCertificateStore)->GetLabel(), "");
        EXPECT_TRUE(page->FindWindow(optdlg::kCertificateAssign)->IsEnabled());
        // A certificate of the system's trusted ones, as the selection dialog hands it over.
        const std::vector<LCertificateHandle> trusted = OpenCertificateStore(kTrusted)->Certificates();
        ASSERT_FALSE(trusted.empty());
        LCertificateID chosen;
        chosen.m_Store = kTrusted;
        chosen.SetKeyId(*trusted[0]);
        page->AssignCertificate(chosen);
        EXPECT_EQ(page->FindWindow(optdlg::kCertificateStore)->GetLabel(), ToWx(kTrusted));
        EXPECT_EQ(page->FindWindow(optdlg::kCertificateIssuedFor)->GetLabel(),
                  ToWx(trusted[0]->SubjectDisplayName()));
        EXPECT_FALSE(page->FindWindow(optdlg::kCertificateExpires)->GetLabel().empty());
        Pump(50ms);
        SaveScreenshot("certificate-assigned");
        Click(*page, optdlg::kCertificateNew);
        Pump(50ms);
        if (wxTextCtrl* edit = page->GetList()->GetEditControl())
            edit->SetValue("Fourth");
        SaveScreenshot("certificates-page");
        page->GetList()->EndEditLabel(false);
        Pump(30ms);
        Click(sheet, wxID_OK);
    });
    EXPECT_EQ(CertificateButtonIds(), (std::vector<int>{32930, 32931, 32932}));
    LCertificatesCollection stored;
    ASSERT_TRUE(LoadCertificateList(stored));
    ASSERT_EQ(stored.m_list.size(), 4u);
    EXPECT_EQ(stored.m_list[3].m_Title, u"Fourth");
    EXPECT_EQ(stored.m_list[0].m_Store, kTrusted);
    EXPECT_GT(stored.m_list[0].m_IDLen, 0);
    EXPECT_EQ(m_app.enginesMade, 1);
}

// The Java page's path row ends inside its frame: the "..." button stands clear of the box's
// right edge, where it is drawn (see the screenshot).
TEST_F(OptionsWindow, TheJavaPagesBrowseButtonStaysInsideItsFrame) {
    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(OptionsPageId::Java));
        LOptionsPage* page = sheet.GetPage(OptionsPageId::Java);
        ASSERT_TRUE(page->IsInitialised());
        Pump(50ms);
        wxWindow* browse = page->FindWindow(optdlg::kJavaBrowse);
        wxWindow* path = page->FindWindow(optdlg::kJavaPath);
        ASSERT_NE(browse, nullptr);
        wxStaticBox* box = nullptr;
        for (wxWindow* child : page->GetChildren())
            if (auto* found = dynamic_cast<wxStaticBox*>(child))
                box = found;
        ASSERT_NE(box, nullptr);
        // Where they are on the screen: a control inside a GTK frame is drawn offset from where
        // its own coordinates say.
        const auto drawnLeft = [](wxWindow* window) {
            int x = 0, y = 0;
            gdk_window_get_origin(gtk_widget_get_window(window->GetHandle()), &x, &y);
            GtkAllocation allocation{};
            gtk_widget_get_allocation(window->GetHandle(), &allocation);
            return gtk_widget_get_has_window(window->GetHandle()) ? x : x + allocation.x;
        };
        const int boxRight = drawnLeft(box) + box->GetSize().x;
        EXPECT_LE(drawnLeft(browse) + browse->GetSize().x + 4, boxRight) << "the button reaches the frame";
        EXPECT_GE(drawnLeft(path), drawnLeft(box) + 4) << "the path field reaches the frame";
        SaveScreenshot("java-page");
    });
}

TEST_F(OptionsWindow, ToolsSetupEditsANewToolAndOkSavesIt) {
    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(OptionsPageId::Tools));
        LQuorvinAppSettingsTools* page = sheet.GetToolsPage();
        ASSERT_TRUE(page->IsInitialised());
        EXPECT_FALSE(page->FindWindow(optdlg::kToolCommand)->IsEnabled()); // no tool yet
        Click(*page, optdlg::kToolNew);
        Pump(30ms);
        page->GetList()->EndEditLabel(true);
        EXPECT_EQ(page->GetList()->GetItemText(0), "New tool");
        // A command tool: its XSL and output edits are off.
        EXPECT_TRUE(page->FindWindow(optdlg::kToolCommand)->IsEnabled());
        EXPECT_FALSE(page->FindWindow(optdlg::kToolOutput)->IsEnabled());
        auto* xsl = dynamic_cast<wxRadioButton*>(page->FindWindow(optdlg::kToolXSLType));
        xsl->SetValue(true);
        wxCommandEvent radio(wxEVT_RADIOBUTTON, optdlg::kToolXSLType);
        radio.SetEventObject(xsl);
        xsl->GetEventHandler()->ProcessEvent(radio);
        EXPECT_FALSE(page->FindWindow(optdlg::kToolCommand)->IsEnabled());
        EXPECT_FALSE(page->FindWindow(optdlg::kToolCommandBrowse)->IsEnabled());
        EXPECT_TRUE(page->FindWindow(optdlg::kToolOutput)->IsEnabled());
        dynamic_cast<wxTextCtrl*>(page->FindWindow(optdlg::kToolXSL))->SetValue("/tmp/t.xsl");
        auto* output = dynamic_cast<wxTextCtrl*>(page->FindWindow(optdlg::kToolOutput));
        output->SetValue("/out/");
        output->SetInsertionPointEnd();
        page->InsertPlaceholder(optdlg::kToolOutputMenu, "$(CurrentFolder)");
        EXPECT_EQ(output->GetValue(), "/out/$(CurrentFolder)");
        EXPECT_EQ(dynamic_cast<wxTextCtrl*>(page->FindWindow(optdlg::kToolArguments))->GetValue(), "");
        // Both "Set Icon..." and the icon open the icon chooser; cancelled, the tool keeps none.
        for (int id : {optdlg::kToolSetIcon, optdlg::kToolIcon}) {
            const std::size_t seen = SeenDialogs().size();
            ExpectDialog(wxID_CANCEL);
            Click(*page, id);
            ASSERT_EQ(SeenDialogs().size(), seen + 1) << id;
            EXPECT_EQ(SeenDialogs().back().title, u"Select icon") << id;
        }
        Pump(50ms);
        SaveScreenshot("tools-page");
        Click(sheet, wxID_OK);
    });
    ASSERT_EQ(m_tools.m_list.size(), 1u);
    EXPECT_EQ(m_tools.m_list[0].m_Title, u"New tool");
    EXPECT_EQ(m_tools.m_list[0].m_Type, CTool::XSL);
    EXPECT_EQ(m_tools.m_list[0].m_XSL, u"/tmp/t.xsl");
    EXPECT_EQ(m_tools.m_list[0].m_XSLOutput, u"/out/$(CurrentFolder)");
    EXPECT_EQ(m_tools.m_list[0].m_IconFile, u"");
    CToolsCollection stored;
    ASSERT_TRUE(LoadToolsList(stored));
    EXPECT_EQ(stored.m_list, m_tools.m_list);
}

TEST_F(OptionsWindow, CancelChangesNothingAndTakesTheDarkPreviewBack) {
    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        EXPECT_EQ(sheet.GetSelectedPage(), OptionsPageId::Schematron);
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(OptionsPageId::Editor));
        LQuorvinAppSettingsFonts* page = sheet.GetEditorPage();
        ASSERT_TRUE(page->IsInitialised());
        ASSERT_NE(page->GetPreview()->GetRoot(), nullptr);
        const int rowHeight = page->GetPreview()->GetRowHeight();
        Click(*page, optdlg::kDarkTheme);
        dynamic_cast<wxTextCtrl*>(page->FindWindow(optdlg::kFontSize))->SetValue("16");
        EXPECT_EQ(m_font.m_size, 16); // the size follows as it is typed
        // The sample grid's rows grow with the font.
        EXPECT_GT(page->GetPreview()->GetRowHeight(), rowHeight);
        EXPECT_EQ(page->GetPreview()->GetRowStep(), page->GetPreview()->GetRowHeight());
        const LGridBox* sample = page->GetPreview()->GetRoot()->Children()[0]->Children()[0];
        EXPECT_EQ(sample->Children()[1]->GetY() - sample->Children()[0]->GetY(),
                  page->GetPreview()->GetRowHeight());
        EXPECT_EQ(GetGridColors().selection, 0xFFFFFFu);
        EXPECT_EQ(GetGridColors().object, DarkGridTheme()[0]);
        Pump(200ms);
        SaveScreenshot("editor-dark");
        Click(sheet, wxID_CANCEL);
    });
    EXPECT_EQ(m_font, (LEditorFont{u"DejaVu Sans", 10, false}));
    EXPECT_EQ(GetGridColors().selection, StandardGridTheme()[8]);
    EXPECT_EQ(GetGridColors().object, StandardGridTheme()[0]);
    EXPECT_EQ(m_colors.Find(u"color_grid_selection"), nullptr);
    EXPECT_EQ(m_app.enginesMade, 0);
    EXPECT_FALSE(qv::RegistryStore::CurrentUser().KeyExists(kSettingsRegistryKey));
}

TEST_F(OptionsWindow, ARefusedSizeKeepsTheSheetOpenAndOkThenStoresTheDarkTheme) {
    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(OptionsPageId::Editor));
        LQuorvinAppSettingsFonts* page = sheet.GetEditorPage();
        Click(*page, optdlg::kDarkTheme);
        auto* size = dynamic_cast<wxTextCtrl*>(page->FindWindow(optdlg::kFontSize));
        size->SetValue("5");
        EXPECT_EQ(m_font.m_size, 10);
        ExpectDialog(wxID_OK);
        Click(sheet, wxID_OK);
        Pump(30ms);
        EXPECT_TRUE(sheet.IsModal()); // still open
        ASSERT_GE(SeenDialogs().size(), 2u);
        EXPECT_EQ(SeenDialogs()[1].message, u"Please enter a whole number from 6 to 48 for the size.");
        size->SetValue("12");
        Click(sheet, wxID_OK);
    });
    EXPECT_EQ(m_font.m_size, 12);
    const LColorEntry* selection = m_colors.Find(u"color_grid_selection");
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->m_color, 0xFFFFFFu);
    EXPECT_EQ(GetGridColors().selection, 0xFFFFFFu);
    LAppSettingsData stored;
    stored.SetRegistryKey(kSettingsRegistryKey);
    ASSERT_TRUE(stored.Load());
    LEditorFont storedFont;
    stored.LoadEditorFont(storedFont);
    EXPECT_EQ(storedFont.m_size, 12);
}

// "Use Grid view compact horizontal mode": OK brings it to every document's grid (the one shown
// and one made earlier, now behind the text view), and a grid made afterwards starts with it.
TEST_F(OptionsWindow, CompactModeReachesTheDocumentsGrids) {
    LQuorvinEditorParentWnd* editor = m_glue.GetDocuments().GetEditor();
    ASSERT_NE(editor, nullptr);
    const auto openInGrid = [&](const char* name) {
        qv::test::WriteFileBytes(m_dir / name, "{\"a\": {\"b\": {\"c\": 1}}, \"d\": [2, 3]}\n");
        LQuorvinDocument* document = m_glue.GetDocuments().OpenDocument(qv::test::U16Path(m_dir / name));
        EXPECT_NE(document, nullptr);
        EXPECT_TRUE(document != nullptr && editor->SetActiveDocumentView(LViewKind::Grid, true)) << name;
        Pump(30ms);
        return document;
    };
    // How far the first member's box stands in from the top object's.
    const auto indent = [](LQuorvinDocument* document) {
        const LGridView* grid = document->GetGridView()->GetGrid();
        const LGridBox* top = grid->GetRoot()->Children().front();
        return top->Children().front()->GetX() - top->GetX();
    };
    LQuorvinDocument* earlier = openInGrid("one.json");
    ASSERT_NE(earlier, nullptr);
    ASSERT_TRUE(editor->SetActiveDocumentView(LViewKind::Text, true));
    LQuorvinDocument* shown = openInGrid("two.json");
    ASSERT_NE(shown, nullptr);
    LGridView* grid = shown->GetGridView()->GetGrid();
    ASSERT_FALSE(grid->IsCompactMode());
    const int wide = indent(shown);
    EXPECT_EQ(wide, grid->GetRowHeight());

    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(OptionsPageId::Editor));
        LQuorvinAppSettingsFonts* page = sheet.GetEditorPage();
        ASSERT_TRUE(page->IsInitialised());
        auto* compact = dynamic_cast<wxCheckBox*>(page->FindWindow(optdlg::kCompactMode));
        ASSERT_NE(compact, nullptr);
        compact->SetValue(true);
        wxCommandEvent checked(wxEVT_CHECKBOX, optdlg::kCompactMode);
        checked.SetInt(1);
        checked.SetEventObject(compact);
        compact->GetEventHandler()->ProcessEvent(checked);
        EXPECT_FALSE(grid->IsCompactMode()) << "only the preview until OK";
        Click(sheet, wxID_OK);
    });
    EXPECT_TRUE(m_settings.m_GridCompactHorizMode);
    EXPECT_TRUE(grid->IsCompactMode());
    EXPECT_EQ(indent(shown), grid->GetRowHeight() / 2);
    EXPECT_TRUE(earlier->GetGridView()->GetGrid()->IsCompactMode()) << "the grid behind the text view";
    Pump(100ms);
    SaveScreenshot("compact-grid");
    LQuorvinDocument* later = openInGrid("three.json");
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->GetGridView()->GetGrid()->IsCompactMode()) << "a grid made afterwards";
    EXPECT_EQ(indent(later), later->GetGridView()->GetGrid()->GetRowHeight() / 2);
}

} // namespace
