// The Options sheet on a real main window: opened from the Certificates toolbar on its
// certificates page, OK bringing the certificate buttons and the saved lists in line, the
// Editor page's live dark grid undone by Cancel, a refused font size keeping the sheet open, and
// the grid's compact mode reaching the documents' grids.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/mstream.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "app/core/DocumentCommands.h"
#include "app/core/ToolbarLayout.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppCertificateToolbar.h"
#include "app/ui/LAppDocumentCommands.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LAppToolbars.h"
#include "app/ui/LQuorvinAppSettings.h"
#include "app/ui/LToolbarCustomizeDlg.h"
#include "app/ui/WxText.h"
#include "app/ui/options/OptionsPageXSL.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinGridView.h"
#include "engine/dsig/LCertificateStore.h"
#include "explorer/ui/CIconDialog.h"
#include "grid/core/LGridBox.h"
#include "grid/ui/LGridView.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::test::gui;

constexpr std::u16string_view kTrusted = u"[Local machine]\\Root";

// An .ico file holding one 16x16 icon of each colour, in order: each written by wx's own ICO
// writer, their directory entries joined.
void WriteIconFile(const fs::path& path, const std::vector<wxColour>& colours) {
    // Builds one ICO file by hand from single-icon files written by wx. The file starts with a
    // 6-byte header: two reserved zero bytes, the type at byte 2 (1 for icons) and the image count
    // at byte 4, both little-endian, so only the low bytes are set. After the header come one
    // 16-byte directory entry per icon, and then the images in the same order.
    std::string header(6, '\0'), entries, images;
    header[2] = 1;
    header[4] = static_cast<char>(colours.size());
    // Images begin after the header and all the directory entries. For the three colours IconFile
    // passes, the first image starts at 6 + 3 * 16 = 54.
    const std::size_t dataStart = 6 + 16 * colours.size();
    for (const wxColour& colour : colours) {
        wxImage image(16, 16);
        // Fills every pixel with the colour, so the tests can read any point of an icon, such as
        // its centre, and tell which icon they got.
        image.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
        wxMemoryOutputStream out;
        // ASSERT in a void helper returns from it early, so a failed save leaves the file
        // unwritten and the test fails at this point.
        ASSERT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_ICO));
        std::string one(out.GetSize(), '\0');
        out.CopyTo(one.data(), one.size());
        // A file wx writes for one image holds a 6-byte header and one 16-byte entry. Bytes 6 to
        // 21 are that entry, and the image data starts at byte 22.
        std::string entry = one.substr(6, 16);
        // Where this image will land in the joined file. Images are appended in order, so the
        // second of three starts at 54 plus the size of the first.
        const std::uint32_t offset = static_cast<std::uint32_t>(dataStart + images.size());
        // Bytes 12 to 15 of a directory entry hold the image's data offset, little-endian. The
        // offset wx wrote for the lone image is replaced here, lowest byte first.
        for (int i = 0; i < 4; ++i)
            entry[12 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
        entries += entry;
        // The image is appended after its offset is computed from images.size(), which keeps each
        // entry pointing at its own data.
        images += one.substr(22);
    }
    qv::test::WriteFileBytes(path, header + entries + images);
}

// Presses a button the way a click would: the child is found by id anywhere under window, and the
// button event runs synchronously through the button's own handler. If no window has the id, the
// calling test stops with that id in the message.
void Click(wxWindow& window, int id) {
    wxWindow* button = window.FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// An Options application with no real engine behind it. It hands the sheet the fixture's settings,
// counts CreateXSLEngine calls (one after OK, none after Cancel in the tests below), reports Java
// as running, and refuses to start Java with a fixed error text.
class FakeApplication : public LOptionsApplication {
public:
    // The targets come in once at construction, and every GetOptionsTargets call returns them
    // unchanged.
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

// The fixture is a main window with the tools, certificates and options parts. The constructor
// passes m_app to UseOptionsApplication, so the sheet opened by any test reads and writes the
// fixture's own settings objects.
class OptionsWindow : public AppWindowTest {
protected:
    OptionsWindow() : AppWindowTest({.tools = true, .certificates = true, .options = true}) {
        UseOptionsApplication(m_app);
    }
    // Deleting the user's "Software" tree in the store makes every test start with no saved
    // settings. The Cancel test depends on this when it checks that the settings key does not
    // exist afterwards.
    void SetUp() override {
        qv::RegistryStore::CurrentUser().DeleteKeyTree(u"Software");
        m_settings.SetRegistryKey(kSettingsRegistryKey);
        m_colors.m_RegistryKey = kSettingsRegistryKey;
        m_font = {u"DejaVu Sans", 10, false};
        // The grid colours are shared state that the dark preview changes live. They are saved
        // here, reset to the defaults for the test, and put back in TearDown.
        m_savedColors = GetGridColors();
        GetGridColors() = LGridColors{};
        // Three records, with only First and Third shown on the toolbar. That is why the
        // certificates test starts from exactly two certificate buttons.
        for (const char16_t* title : {u"First", u"Second", u"Third"}) {
            LCertificateID record;
            record.m_Title = title;
            record.m_ShowOnToolbar = std::u16string_view(title) != u"Second";
            m_certificates.m_list.push_back(record);
        }
        // The certificate buttons are built from m_certificates in beforeShow, so they are already
        // on the toolbar when the window first appears.
        ASSERT_TRUE(ShowMainWindow({.size = {1000, 720}, .reportWindows = true, .beforeShow = [this] {
                                        m_glue.GetCertificateToolbar().RebuildCertificateButtons(
                                            m_certificates);
                                    }}));
    }
    // The base teardown runs first, and the global grid colours are restored only after it, so a
    // test that changed them cannot leave them changed for the next test.
    void TearDown() override {
        AppWindowTest::TearDown();
        GetGridColors() = m_savedColors;
    }
    // Runs the sheet from the command; act drives it once it shows.
    void RunSheet(int command, const std::function<void(LQuorvinAppSettings&)>& act) {
        // RunSheet opens the sheet through its command. The hook fires when the sheet is made, and
        // CallAfter defers act until the sheet's modal loop is running and it shows on screen. The
        // sheet itself is recorded as the first seen dialog, which is why later tests read a
        // message at SeenDialogs()[1].
        bool ran = false;
        m_glue.GetOptions().SetSheetHook([&](LQuorvinAppSettings& sheet) {
            sheet.CallAfter([&] {
                EXPECT_TRUE(RunUntil([&] { return sheet.IsShownOnScreen(); }));
                Pump(100ms);
                act(sheet);
                ran = true;
                // If act returned early on a failed ASSERT, the sheet is still modal. Ending it
                // with Cancel lets SendMenuCommand return instead of hanging in the modal loop.
                if (sheet.IsModal()) // a failed check left it open
                    sheet.EndModal(wxID_CANCEL);
            });
        });
        ExpectDialog(wxID_NONE);
        SendMenuCommand(*m_frame, ToWxId(command));
        // ran stays false if the hook never fired or act never finished, so a sheet that did not
        // open fails here.
        EXPECT_TRUE(ran);
    }
    // The icon file is written only on the first call and reused after that. Index 0 is red, 1
    // green and 2 blue, which the icon checks rely on.
    fs::path IconFile() {
        const fs::path path = m_dir / "tools.ico";
        if (!fs::exists(path))
            WriteIconFile(path, {*wxRED, *wxGREEN, *wxBLUE});
        return path;
    }
    // Only ids in the certificate-button range are collected, so other tools on the same toolbar,
    // such as the settings button, do not count.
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

    // m_app is built from the fixture's settings, colours, font, tools, certificates and
    // extensions, the same objects the tests check after OK or Cancel.
    FakeApplication m_app{{m_settings, m_colors, m_font, m_tools, m_certificates, m_extensions}};
    LGridColors m_savedColors;
};

TEST_F(OptionsWindow, CertificatesButtonOpensTheSheetOnCertificatesSetupAndOkRebuildsTheButtons) {
    // Two buttons, one for First and one for Third. Second is kept off the toolbar in SetUp.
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
        // AssignCertificate is called directly, bypassing the selection dialog. The labels below
        // must then show the store, the subject and some expiry text.
        page->AssignCertificate(chosen);
        EXPECT_EQ(page->FindWindow(optdlg::kCertificateStore)->GetLabel(), ToWx(kTrusted));
        EXPECT_EQ(page->FindWindow(optdlg::kCertificateIssuedFor)->GetLabel(),
                  ToWx(trusted[0]->SubjectDisplayName()));
        EXPECT_FALSE(page->FindWindow(optdlg::kCertificateExpires)->GetLabel().empty());
        Pump(50ms);
        SaveScreenshot("certificate-assigned");
        // New adds a record and starts editing its label. If an edit control is open, the name
        // Fourth is typed into it. EndEditLabel(false) commits the edit rather than cancelling it.
        Click(*page, optdlg::kCertificateNew);
        Pump(50ms);
        if (wxTextCtrl* edit = page->GetList()->GetEditControl())
            edit->SetValue("Fourth");
        SaveScreenshot("certificates-page");
        page->GetList()->EndEditLabel(false);
        Pump(30ms);
        Click(sheet, wxID_OK);
    });
    // Fourth is shown on the toolbar, so OK adds a third certificate button after the existing
    // two.
    EXPECT_EQ(CertificateButtonIds(), (std::vector<int>{32930, 32931, 32932}));
    LCertificatesCollection stored;
    // The saved list is read back from the store. The first record keeps the trusted store, gets a
    // key id of non-zero length, and the new record is fourth.
    ASSERT_TRUE(LoadCertificateList(stored));
    ASSERT_EQ(stored.m_list.size(), 4u);
    EXPECT_EQ(stored.m_list[3].m_Title, u"Fourth");
    EXPECT_EQ(stored.m_list[0].m_Store, kTrusted);
    EXPECT_GT(stored.m_list[0].m_IDLen, 0);
    // OK on the sheet made the XSL engine exactly once.
    EXPECT_EQ(m_app.enginesMade, 1);
}

// The Java page's path row ends inside its frame: the "..." button stands clear of the box's
// right edge, where it is drawn (see the screenshot).
TEST_F(OptionsWindow, TheJavaPagesBrowseButtonStaysInsideItsFrame) {
    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        // The page is chosen through the book control, as a tab click would choose it. The assert
        // below requires the page to be initialised once it is selected.
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(OptionsPageId::Java));
        LOptionsPage* page = sheet.GetPage(OptionsPageId::Java);
        ASSERT_TRUE(page->IsInitialised());
        Pump(50ms);
        wxWindow* browse = page->FindWindow(optdlg::kJavaBrowse);
        wxWindow* path = page->FindWindow(optdlg::kJavaPath);
        ASSERT_NE(browse, nullptr);
        // The last static box among the page's direct children is the frame that the path row is
        // measured against.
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
        // The button's right edge must end at least 4 px inside the frame's right edge, and the
        // path field's left edge must start at least 4 px inside the frame's left edge.
        EXPECT_LE(drawnLeft(browse) + browse->GetSize().x + 4, boxRight) << "the button reaches the frame";
        EXPECT_GE(drawnLeft(path), drawnLeft(box) + 4) << "the path field reaches the frame";
        SaveScreenshot("java-page");
    });
}

// The class path earlier versions stored for an outside JSON Schema validator reaches no VM: its
// field on the Parsers/XSL page shows the stored value greyed, and OK keeps the value as read.
TEST_F(OptionsWindow, TheStoredJSONSchemaValidatorClassPathIsShownGreyedAndKept) {
    // The value is set before the sheet opens, so the page reads it as a stored setting.
    m_settings.m_JSONSchemaValidatorClassPath = u"/j/old-validator/*";
    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(OptionsPageId::ParsersXSL));
        LOptionsPage* page = sheet.GetPage(OptionsPageId::ParsersXSL);
        ASSERT_TRUE(page->IsInitialised());
        Pump(50ms);
        auto* field = dynamic_cast<wxTextCtrl*>(page->FindWindow(optdlg::kXSLJSONSchemaClassPath));
        ASSERT_NE(field, nullptr);
        // The field is greyed, but it still shows the stored text. The Saxon class path field next
        // to it stays editable, for contrast.
        EXPECT_FALSE(field->IsEnabled());
        EXPECT_EQ(FromWx(field->GetValue()), u"/j/old-validator/*");
        EXPECT_TRUE(page->FindWindow(optdlg::kXSLSaxonClassPath)->IsEnabled());
        SaveScreenshot("parsers-xsl-page");
        Click(sheet, wxID_OK);
    });
    // After OK the setting still holds exactly what was read from it.
    EXPECT_EQ(m_settings.m_JSONSchemaValidatorClassPath, u"/j/old-validator/*");
}

// The sheet stands centred over the main window, read from the X server.
TEST_F(OptionsWindow, TheSheetOpensCentredOverTheMainWindow) {
    // Screen rectangles come from the X server's GdkWindow, meaning its origin and size as placed,
    // not from wx's own record of where the window is.
    const auto screenRect = [](wxWindow* window) {
        GdkWindow* gdk = gtk_widget_get_window(window->GetHandle());
        int x = 0, y = 0;
        gdk_window_get_origin(gdk, &x, &y);
        return wxRect(x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
    };
    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        // The sheet's GdkWindow may not exist or be mapped yet. Waiting until it is viewable means
        // the window manager has placed it before it is measured.
        ASSERT_TRUE(RunUntil([&] {
            GdkWindow* gdk = gtk_widget_get_window(sheet.GetHandle());
            return gdk != nullptr && gdk_window_is_viewable(gdk);
        }));
        const wxRect placed = screenRect(&sheet);
        const wxRect parent = screenRect(m_frame);
        // The offset between the two centres. For example, a sheet centred at 520,380 over a
        // window centred at 500,360 gives an offset of 20,20, which is within the 40 px allowed.
        const wxPoint offset =
            (placed.GetTopLeft() + placed.GetSize() / 2) - (parent.GetTopLeft() + parent.GetSize() / 2);
        // Within a window manager's title bar.
        EXPECT_LE(std::abs(offset.x), 40)
            << "sheet at " << placed.x << "," << placed.y << ", window at " << parent.x << "," << parent.y;
        EXPECT_LE(std::abs(offset.y), 40)
            << "sheet at " << placed.x << "," << placed.y << ", window at " << parent.x << "," << parent.y;
        SaveScreenshot("options-centred");
    });
}

TEST_F(OptionsWindow, ToolsSetupEditsANewToolAndOkSavesIt) {
    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(OptionsPageId::Tools));
        LQuorvinAppSettingsTools* page = sheet.GetToolsPage();
        ASSERT_TRUE(page->IsInitialised());
        // With no tool in the list, the command field is disabled.
        EXPECT_FALSE(page->FindWindow(optdlg::kToolCommand)->IsEnabled()); // no tool yet
        Click(*page, optdlg::kToolNew);
        Pump(30ms);
        // EndEditLabel(true) cancels the label edit, so the tool keeps the default title New tool.
        page->GetList()->EndEditLabel(true);
        EXPECT_EQ(page->GetList()->GetItemText(0), "New tool");
        // A command tool: its XSL and output edits are off.
        EXPECT_TRUE(page->FindWindow(optdlg::kToolCommand)->IsEnabled());
        EXPECT_FALSE(page->FindWindow(optdlg::kToolOutput)->IsEnabled());
        // SetValue on a radio button sends no event, so the event is sent by hand to make the page
        // switch the tool to the XSL kind and enable or disable its fields.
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
        // The placeholder goes in at the insertion point. Moving the point to the end gives
        // "/out/" followed by "$(CurrentFolder)".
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
            EXPECT_EQ(SeenDialogs().back().title, u"Change Icon") << id;
        }
        // The third icon of a file of three: the chooser shows them all, the tool takes its index
        // and the button shows that icon.
        ExpectDialog(wxID_NONE);
        // This call is queued before the click that opens the chooser, so it runs inside the
        // chooser's modal loop. It picks icon 2 of the file and closes the chooser with OK.
        wxTheApp->CallAfter([this] {
            auto* chooser = dynamic_cast<CIconDialog*>(ShownDialog());
            ASSERT_NE(chooser, nullptr);
            chooser->SetChoice(wxString::FromUTF8(IconFile().string()), 2);
            Pump(50ms);
            SaveScreenshot("icon-chooser");
            chooser->EndModal(wxID_OK);
        });
        Click(*page, optdlg::kToolSetIcon);
        const wxImage shown =
            dynamic_cast<wxBitmapButton*>(page->FindWindow(optdlg::kToolIcon))->GetBitmap().ConvertToImage();
        ASSERT_TRUE(shown.IsOk());
        // The third icon (blue), not the first (red).
        const int x = shown.GetWidth() / 2, y = shown.GetHeight() / 2;
        EXPECT_LT(shown.GetRed(x, y), 40)
            << int(shown.GetRed(x, y)) << "," << int(shown.GetGreen(x, y)) << "," << int(shown.GetBlue(x, y));
        EXPECT_LT(shown.GetGreen(x, y), 40);
        EXPECT_GT(shown.GetBlue(x, y), 200);
        Pump(50ms);
        SaveScreenshot("tools-page");
        Click(sheet, wxID_OK);
    });
    // After OK there is one tool, holding every field set on the page, including the icon file and
    // index. The list reloaded from the store equals it.
    ASSERT_EQ(m_tools.m_list.size(), 1u);
    EXPECT_EQ(m_tools.m_list[0].m_Title, u"New tool");
    EXPECT_EQ(m_tools.m_list[0].m_Type, CTool::XSL);
    EXPECT_EQ(m_tools.m_list[0].m_XSL, u"/tmp/t.xsl");
    EXPECT_EQ(m_tools.m_list[0].m_XSLOutput, u"/out/$(CurrentFolder)");
    EXPECT_EQ(m_tools.m_list[0].m_IconFile, qv::test::U16Path(IconFile()));
    EXPECT_EQ(m_tools.m_list[0].m_IconIndex, 2);
    CToolsCollection stored;
    ASSERT_TRUE(LoadToolsList(stored));
    EXPECT_EQ(stored.m_list, m_tools.m_list);
}

TEST_F(OptionsWindow, CancelChangesNothingAndTakesTheDarkPreviewBack) {
    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        // The Options command opens the sheet on the Schematron page.
        EXPECT_EQ(sheet.GetSelectedPage(), OptionsPageId::Schematron);
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(OptionsPageId::Editor));
        LQuorvinAppSettingsFonts* page = sheet.GetEditorPage();
        ASSERT_TRUE(page->IsInitialised());
        ASSERT_NE(page->GetPreview()->GetRoot(), nullptr);
        // The preview's row height before the change, compared below once the font size has grown.
        const int rowHeight = page->GetPreview()->GetRowHeight();
        Click(*page, optdlg::kDarkTheme);
        // The typed size of 16 is in range and reaches m_font as it is typed, before OK.
        dynamic_cast<wxTextCtrl*>(page->FindWindow(optdlg::kFontSize))->SetValue("16");
        EXPECT_EQ(m_font.m_size, 16); // the size follows as it is typed
        // The sample grid's rows grow with the font.
        EXPECT_GT(page->GetPreview()->GetRowHeight(), rowHeight);
        // Rows in the preview follow the font. The gap from the first sample row to the second
        // equals the new row height.
        EXPECT_EQ(page->GetPreview()->GetRowStep(), page->GetPreview()->GetRowHeight());
        const LGridBox* sample = page->GetPreview()->GetRoot()->Children()[0]->Children()[0];
        EXPECT_EQ(sample->Children()[1]->GetY() - sample->Children()[0]->GetY(),
                  page->GetPreview()->GetRowHeight());
        // The dark theme reaches the shared grid colours live: the selection becomes white and the
        // object colour becomes the first dark theme entry.
        EXPECT_EQ(GetGridColors().selection, 0xFFFFFFu);
        EXPECT_EQ(GetGridColors().object, DarkGridTheme()[0]);
        Pump(200ms);
        SaveScreenshot("editor-dark");
        Click(sheet, wxID_CANCEL);
    });
    // Cancel restores the typed font and the standard theme. It adds no colour entry, makes no
    // engine, and writes nothing to the store, which SetUp emptied.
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
        // 5 is outside the allowed sizes, so m_font keeps 10 while it is typed.
        size->SetValue("5");
        EXPECT_EQ(m_font.m_size, 10);
        // The message that OK is about to show is answered with OK, and the sheet stays open
        // because the size was refused.
        ExpectDialog(wxID_OK);
        Click(sheet, wxID_OK);
        Pump(30ms);
        EXPECT_TRUE(sheet.IsModal()); // still open
        ASSERT_GE(SeenDialogs().size(), 2u);
        // Entry 0 in SeenDialogs is the sheet itself, so entry 1 is the refusal message.
        EXPECT_EQ(SeenDialogs()[1].message, u"Please enter a whole number from 6 to 48 for the size.");
        size->SetValue("12");
        Click(sheet, wxID_OK);
    });
    // After the second OK, the size of 12, the white selection colour entry and the global colours
    // are all in place. The size is also read back from the store.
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
    LQuorvinEditorParentWnd* editor = m_glue.GetEditor().GetEditor();
    ASSERT_NE(editor, nullptr);
    // openInGrid writes a small nested JSON file, opens it and switches the editor to the grid
    // view. It returns the document even when opening failed, and the caller asserts on that.
    const auto openInGrid = [&](const char* name) {
        qv::test::WriteFileBytes(m_dir / name, "{\"a\": {\"b\": {\"c\": 1}}, \"d\": [2, 3]}\n");
        LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir / name));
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
    // The first document is switched back to the text view, so its grid is hidden while OK is
    // applied.
    ASSERT_TRUE(editor->SetActiveDocumentView(LViewKind::Text, true));
    LQuorvinDocument* shown = openInGrid("two.json");
    ASSERT_NE(shown, nullptr);
    LGridView* grid = shown->GetGridView()->GetGrid();
    ASSERT_FALSE(grid->IsCompactMode());
    const int wide = indent(shown);
    // Without compact mode the indent is a full row height. With it the indent is half, so a row
    // height of 20 gives an indent of 10.
    EXPECT_EQ(wide, grid->GetRowHeight());

    RunSheet(cmd::kOptions, [&](LQuorvinAppSettings& sheet) {
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(OptionsPageId::Editor));
        LQuorvinAppSettingsFonts* page = sheet.GetEditorPage();
        ASSERT_TRUE(page->IsInitialised());
        auto* compact = dynamic_cast<wxCheckBox*>(page->FindWindow(optdlg::kCompactMode));
        ASSERT_NE(compact, nullptr);
        // SetValue sends no event, so a checked event with SetInt(1) is sent by hand for the page
        // to take the change into its preview.
        compact->SetValue(true);
        wxCommandEvent checked(wxEVT_CHECKBOX, optdlg::kCompactMode);
        checked.SetInt(1);
        checked.SetEventObject(compact);
        compact->GetEventHandler()->ProcessEvent(checked);
        EXPECT_FALSE(grid->IsCompactMode()) << "only the preview until OK";
        Click(sheet, wxID_OK);
    });
    // After OK the setting is true. Both the shown grid and the grid behind the text view are
    // compact, with the indent halved.
    EXPECT_TRUE(m_settings.m_GridCompactHorizMode);
    EXPECT_TRUE(grid->IsCompactMode());
    EXPECT_EQ(indent(shown), grid->GetRowHeight() / 2);
    EXPECT_TRUE(earlier->GetGridView()->GetGrid()->IsCompactMode()) << "the grid behind the text view";
    Pump(100ms);
    SaveScreenshot("compact-grid");
    // A grid made after OK starts in compact mode.
    LQuorvinDocument* later = openInGrid("three.json");
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->GetGridView()->GetGrid()->IsCompactMode()) << "a grid made afterwards";
    EXPECT_EQ(indent(later), later->GetGridView()->GetGrid()->GetRowHeight() / 2);
}

// The toolbars' buttons in the order the window shows them (0 a separator).
std::vector<int> ToolIds(wxAuiToolBar* bar) {
    std::vector<int> ids;
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
        const wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
        ids.push_back(item->GetKind() == wxITEM_SEPARATOR ? kToolbarSeparator : FromWxId(item->GetId()));
    }
    return ids;
}

// The event is sent straight to the button's handler, and that would run even on a disabled
// button. Checking IsEnabled first makes a press on a disabled button fail the test.
void Press(wxButton* button) {
    ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// SetSelection sends no event, so the list event is sent with the row to make the dialog update
// its buttons for the selection. The template serves both the shown and the hidden list types.
template <class List> void SelectRow(List* list, int row) {
    list->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(row);
    list->GetEventHandler()->ProcessEvent(event);
}

// "Customize toolbars...": buttons taken off and moved on each toolbar show at once after OK,
// are kept in the settings and come back in a window made at the next start; Reset gives the
// program's layout back and keeps nothing.
TEST_F(OptionsWindow, CustomizeToolbarsKeepsTheChosenButtonsAndTheirOrderForTheNextStart) {
    // The starting window shows the default main layout, which begins with New then Open. The
    // moves below depend on that order.
    const std::vector<int> tableMain = DefaultToolbarLayout(LToolbar::Main);
    ASSERT_EQ(ToolIds(m_frame->GetMainToolbar()), tableMain);
    ASSERT_EQ(tableMain[0], cmd::kFileNew);
    ASSERT_EQ(tableMain[1], cmd::kFileOpen);
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kCustomizeToolbars)));
    // Works like RunSheet, but for the customize dialog: act runs once the dialog shows, and a
    // dialog still open afterwards is cancelled so the command returns.
    const auto run = [&](const std::function<void(LToolbarCustomizeDlg&)>& act) {
        bool ran = false;
        m_glue.GetToolbars().SetDialogHook([&](LToolbarCustomizeDlg& dialog) {
            dialog.CallAfter([&] {
                EXPECT_TRUE(RunUntil([&] { return dialog.IsShownOnScreen(); }));
                act(dialog);
                ran = true;
                if (dialog.IsModal())
                    dialog.EndModal(wxID_CANCEL);
            });
        });
        ExpectDialog(wxID_NONE);
        SendMenuCommand(*m_frame, ToWxId(cmd::kCustomizeToolbars));
        EXPECT_TRUE(ran);
    };
    // Besides a toolbar's own buttons, every menu command is offered.
    const auto menuOnly = [](LToolbar which) {
        return static_cast<unsigned>(ToolbarChoices(which).size() - ToolbarCommands(which).size());
    };
    ASSERT_GT(menuOnly(LToolbar::Main), 20u);
    run([&](LToolbarCustomizeDlg& dialog) {
        EXPECT_EQ(dialog.GetToolbar(), LToolbar::Main);
        // With the default layout all of Main's own buttons are shown, so the hidden list holds
        // only the menu commands and Reset is off.
        EXPECT_EQ(dialog.GetHiddenList()->GetCount(), menuOnly(LToolbar::Main));
        EXPECT_FALSE(dialog.GetResetButton()->IsEnabled());
        // Save off; New one place down, after Open.
        const int save = static_cast<int>(std::find(tableMain.begin(), tableMain.end(), cmd::kFileSave) -
                                          tableMain.begin());
        SelectRow(dialog.GetShownList(), save);
        Press(dialog.GetRemoveButton());
        // The removed Save goes to the top of the hidden list, ahead of the menu commands.
        EXPECT_EQ(dialog.GetHiddenList()->GetCount(), menuOnly(LToolbar::Main) + 1);
        EXPECT_EQ(dialog.GetHiddenList()->GetString(0), "Save") << "own buttons first";
        SelectRow(dialog.GetShownList(), 0);
        // With row 0 (New) selected, Up is disabled. Down moves New to row 1 and keeps it
        // selected, and the layout now differs from the default, so Reset is enabled.
        EXPECT_FALSE(dialog.GetUpButton()->IsEnabled());
        Press(dialog.GetDownButton());
        EXPECT_EQ(dialog.GetShownList()->GetSelection(), 1);
        EXPECT_TRUE(dialog.GetResetButton()->IsEnabled());
        // A menu command at the end (no shown row selected).
        const int validate = dialog.GetHiddenList()->FindString("XML > Validate");
        ASSERT_NE(validate, wxNOT_FOUND);
        // With no shown row selected, Show appends the command at the end of the shown list.
        dialog.GetShownList()->SetSelection(wxNOT_FOUND);
        SelectRow(dialog.GetHiddenList(), validate);
        Press(dialog.GetShowButton());
        EXPECT_EQ(dialog.GetShownList()->GetString(dialog.GetShownList()->GetCount() - 1), "XML > Validate");
        // The Certificates toolbar without its settings button.
        dialog.SelectToolbar(LToolbar::Certificates);
        ASSERT_EQ(dialog.GetShownList()->GetCount(), 1u);
        SelectRow(dialog.GetShownList(), 0);
        Press(dialog.GetRemoveButton());
        EXPECT_EQ(dialog.GetShownList()->GetCount(), 0u);
        EXPECT_EQ(dialog.GetHiddenList()->GetCount(), menuOnly(LToolbar::Certificates) + 1);
        dialog.SelectToolbar(LToolbar::Main);
        SelectRow(dialog.GetHiddenList(), dialog.GetHiddenList()->FindString("Help > About XML Ostrelin..."));
        Pump(100ms);
        SaveScreenshot("customize-toolbars");
        Click(dialog, wxID_OK);
    });
    // The expected layout is built from the same edits: Save removed, New swapped after Open, and
    // Validate appended. It is then passed through CleanToolbarLayout for Main.
    LToolbarLayout expected = tableMain;
    expected.erase(std::find(expected.begin(), expected.end(), cmd::kFileSave));
    std::swap(expected[0], expected[1]);
    expected.push_back(cmd::kValidate);
    expected = CleanToolbarLayout(LToolbar::Main, expected);
    EXPECT_EQ(ToolIds(m_frame->GetMainToolbar()), expected);
    // The menu command's button says what it does, and is enabled as its menu item is.
    const wxAuiToolBarItem* validateTool = m_frame->GetMainToolbar()->FindTool(ToWxId(cmd::kValidate));
    ASSERT_NE(validateTool, nullptr);
    EXPECT_EQ(validateTool->GetLabel(), "Validate");
    // The toolbar button's enabled state is refreshed from the same update-UI path as the menu
    // item, so the two must agree.
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_EQ(m_frame->GetMainToolbar()->GetToolEnabled(ToWxId(cmd::kValidate)),
              CommandEnabled(*m_frame, ToWxId(cmd::kValidate)));
    // The certificate buttons stay; the settings button is gone.
    EXPECT_EQ(ToolIds(m_frame->GetCertificatesToolbar()), (std::vector<int>{32930, 32931}));
    Pump(100ms);
    SaveScreenshot("customized-toolbars");

    // Kept in the settings' store at once; a window made from them shows the same toolbars.
    LAppSettingsData next;
    next.SetRegistryKey(kSettingsRegistryKey);
    ASSERT_TRUE(next.Load());
    EXPECT_EQ(ToolbarLayoutFromStore(LToolbar::Main, next.m_ToolbarMainButtonNames), expected);
    EXPECT_EQ(ToolbarLayoutFromStore(LToolbar::Certificates, next.m_ToolbarCertificatesButtonNames),
              LToolbarLayout{});
    {
        // A second frame, built from the reloaded settings, must show the same main layout and the
        // same certificate buttons. Its toolbars are detached before the frame is destroyed.
        auto* frame = new CMainFrame(nullptr);
        LAppCertificateToolbar certificates;
        certificates.Attach(frame);
        LAppToolbars toolbars(next, nullptr);
        toolbars.Attach(frame);
        certificates.RebuildCertificateButtons(m_certificates);
        EXPECT_EQ(ToolIds(frame->GetMainToolbar()), expected);
        EXPECT_EQ(ToolIds(frame->GetCertificatesToolbar()), (std::vector<int>{32930, 32931}));
        toolbars.Attach(nullptr);
        frame->Destroy();
        Pump(50ms);
    }

    // Reset: the program's layout, nothing kept.
    run([&](LToolbarCustomizeDlg& dialog) {
        // Reset brings back the default, which disables Reset again and returns the hidden list to
        // only the menu commands.
        Press(dialog.GetResetButton());
        EXPECT_FALSE(dialog.GetResetButton()->IsEnabled());
        EXPECT_EQ(dialog.GetHiddenList()->GetCount(), menuOnly(LToolbar::Main));
        Click(dialog, wxID_OK);
    });
    // After OK the main layout is the default again and nothing is kept for it, while the
    // Certificates toolbar keeps the choice made earlier.
    EXPECT_EQ(ToolIds(m_frame->GetMainToolbar()), tableMain);
    EXPECT_TRUE(m_settings.m_ToolbarMainButtonNames.empty());
    EXPECT_FALSE(m_settings.m_ToolbarCertificatesButtonNames.empty()) << "the other toolbar stays as chosen";
}

// The user's tools are offered by title with their icons, never the menu's placeholder; one put
// on the main toolbar shows its icon, runs on the explorer's selection (disabled without one) and
// is kept by its title: it finds its tool after the list changed order and leaves no button once
// the tool is gone, now and at the next start.
// Settings an earlier version wrote keep the toolbars by command number: they still load, show
// the same buttons, and the next OK keeps them by name (the numbers emptied).
TEST_F(OptionsWindow, ToolbarsKeptByNumberByAnEarlierVersionLoad) {
    // Main: Open, Save, a separator, Validate, Customize toolbars, and a number no command has;
    // Certificates: nothing.
    const std::string earlier = "[Software\\Ostrelin]\n"
                                "\"ExplorerLastFolder\"=sz:\"/tmp\"\n"
                                "[Software\\Ostrelin\\ToolbarMainButtons]\n"
                                "\"Value00\"=dword:00000001\n"
                                "\"Value01\"=dword:000080EA\n"
                                "\"Value02\"=dword:00008022\n"
                                "\"Value03\"=dword:00000000\n"
                                "\"Value04\"=dword:00008024\n"
                                "\"Value05\"=dword:00008111\n"
                                "\"Value06\"=dword:00001092\n"
                                "[Software\\Ostrelin\\ToolbarCertificatesButtons]\n"
                                "\"Value00\"=dword:00000001\n";
    // The store's backing file is overwritten with text in the earlier format. Its folder is
    // created first in case the file does not exist yet.
    const std::string& file = qv::RegistryStore::CurrentUser().FilePath();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    qv::test::WriteFileBytes(file, earlier);
    // The number that no command has is left out of the expected layout.
    const LToolbarLayout expected{cmd::kFileOpen, cmd::kFileSave, kToolbarSeparator, cmd::kValidate,
                                  cmd::kCustomizeToolbars};

    LAppSettingsData earlierSettings;
    earlierSettings.SetRegistryKey(kSettingsRegistryKey);
    ASSERT_TRUE(earlierSettings.Load());
    // All seven stored values load into the number list, and there are no names yet.
    ASSERT_EQ(earlierSettings.m_ToolbarMainButtons.size(), 7u) << "the fixture is read as written";
    EXPECT_TRUE(earlierSettings.m_ToolbarMainButtonNames.empty());
    auto* frame = new CMainFrame(nullptr);
    {
        // These toolbars work on the earlier settings and a frame of their own, not the fixture's
        // main window. The customize dialog is opened directly through CustomizeToolbars.
        LAppToolbars toolbars(earlierSettings, nullptr);
        toolbars.Attach(frame);
        EXPECT_EQ(ToolIds(frame->GetMainToolbar()), expected);
        EXPECT_TRUE(ToolIds(frame->GetCertificatesToolbar()).empty());

        // The dialog starts from them; its OK keeps them by name.
        bool ran = false;
        toolbars.SetDialogHook([&](LToolbarCustomizeDlg& dialog) {
            dialog.CallAfter([&] {
                EXPECT_TRUE(RunUntil([&] { return dialog.IsShownOnScreen(); }));
                ran = true;
                // The dialog starts from the loaded layout, one shown row per entry. It is closed
                // with OK at once.
                EXPECT_EQ(dialog.GetShownList()->GetCount(), expected.size());
                Click(dialog, wxID_OK);
            });
        });
        ExpectDialog(wxID_NONE);
        toolbars.CustomizeToolbars();
        EXPECT_TRUE(ran);
        toolbars.Attach(nullptr);
    }
    frame->Destroy();
    Pump(50ms);
    // OK empties the number list and keeps the layout by name. The first stored entry carries over
    // as "1", and the number with no command gets no name.
    EXPECT_TRUE(earlierSettings.m_ToolbarMainButtons.empty());
    EXPECT_EQ(earlierSettings.m_ToolbarMainButtonNames,
              (std::vector<std::u16string>{u"1", u"FileOpen", u"FileSave", u"-", u"Validate",
                                           u"CustomizeToolbars"}));
    // A fresh load from the store has no numbers left, and its names give the same layout as
    // before.
    LAppSettingsData next;
    next.SetRegistryKey(kSettingsRegistryKey);
    ASSERT_TRUE(next.Load());
    EXPECT_TRUE(next.m_ToolbarMainButtons.empty());
    EXPECT_EQ(ToolbarLayoutFromStore(LToolbar::Main, next.m_ToolbarMainButtonNames), expected);
    EXPECT_EQ(ToolbarLayoutFromStore(LToolbar::Certificates, next.m_ToolbarCertificatesButtonNames),
              LToolbarLayout{});
}

TEST_F(OptionsWindow, CustomizeToolbarsOffersTheUsersToolsWithTheirIcons) {
    CTool tidy;
    tidy.m_Title = u"Tidy";
    tidy.m_Command = u"/bin/true";
    tidy.m_IconFile = qv::test::U16Path(IconFile());
    // Index 1 of the icon file is the green icon. The second tool has no icon.
    tidy.m_IconIndex = 1; // green
    CTool count;
    count.m_Title = u"Count lines";
    count.m_Command = u"/bin/true";
    m_tools.m_list = {tidy, count};
    // isGreen reads the centre pixel. Low red and blue with high green means the green icon, and a
    // bitmap that cannot convert counts as not green.
    const auto isGreen = [](const wxBitmap& bitmap) {
        const wxImage image = bitmap.ConvertToImage();
        if (!image.IsOk())
            return false;
        const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
        return image.GetRed(x, y) < 60 && image.GetGreen(x, y) > 100 && image.GetBlue(x, y) < 60;
    };
    bool ran = false;
    m_glue.GetToolbars().SetDialogHook([&](LToolbarCustomizeDlg& dialog) {
        dialog.CallAfter([&] {
            EXPECT_TRUE(RunUntil([&] { return dialog.IsShownOnScreen(); }));
            LIconListBox* hidden = dialog.GetHiddenList();
            // No hidden entry may contain the text "dummy", whatever its menu position.
            for (unsigned i = 0; i < hidden->GetCount(); ++i)
                EXPECT_EQ(hidden->GetString(i).Find("dummy"), wxNOT_FOUND) << hidden->GetString(i);
            // If the tool is missing, the failure is recorded and the dialog is ended. Without
            // that the dialog would stay open and block the test.
            const int tidyRow = hidden->FindString("Tools > Run with Tool... > Tidy");
            if (tidyRow == wxNOT_FOUND) {
                ADD_FAILURE() << "the tool is not offered";
                dialog.EndModal(wxID_CANCEL);
                return;
            }
            // The tools follow their order in the tools list, so Count lines comes right after
            // Tidy.
            EXPECT_EQ(hidden->FindString("Tools > Run with Tool... > Count lines"), tidyRow + 1);
            // The lists are as tall as their rows where the screen has room (two thirds of it).
            const int screen = wxDisplay(0u).GetClientArea().height;
            const int rowsInView = hidden->GetClientSize().y / hidden->RowHeight();
            EXPECT_GE(rowsInView, std::min<int>(hidden->GetCount(), screen * 2 / 3 / hidden->RowHeight() - 1))
                << hidden->GetClientSize().y << " px for " << hidden->GetCount() << " rows";
            EXPECT_EQ(dialog.GetShownList()->GetClientSize().y, hidden->GetClientSize().y);
            EXPECT_TRUE(isGreen(hidden->GetIcon(static_cast<unsigned>(tidyRow)))) << "the tool's own icon";
            dialog.GetShownList()->SetSelection(wxNOT_FOUND);
            SelectRow(hidden, tidyRow);
            // Scrolling only brings the row into view for the screenshot. The selection was
            // already sent by SelectRow.
            hidden->ScrollToRow(static_cast<size_t>(tidyRow));
            Press(dialog.GetShowButton());
            EXPECT_EQ(dialog.GetShownList()->GetString(dialog.GetShownList()->GetCount() - 1),
                      "Tools > Run with Tool... > Tidy");
            Pump(100ms);
            SaveScreenshot("customize-toolbars-tools");
            ran = true;
            Click(dialog, wxID_OK);
        });
    });
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kCustomizeToolbars));
    ASSERT_TRUE(ran);
    // toolButtons keeps only the ids in the toolbar-tool range, leaving out the toolbar's other
    // commands and its separators.
    const auto toolButtons = [](wxAuiToolBar* bar) {
        std::vector<int> ids;
        for (int id : ToolIds(bar))
            if (id >= cmd::kFirstToolbarTool && id <= cmd::kLastToolbarTool)
                ids.push_back(id);
        return ids;
    };
    // Tidy is first in the tools list, so its button takes the first toolbar-tool id. The button
    // shows Tidy's green icon and uses its title as short help.
    ASSERT_EQ(toolButtons(m_frame->GetMainToolbar()), std::vector<int>{cmd::kFirstToolbarTool});
    const wxAuiToolBarItem* button = m_frame->GetMainToolbar()->FindTool(ToWxId(cmd::kFirstToolbarTool));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(isGreen(button->GetBitmapFor(m_frame->GetMainToolbar())));
    EXPECT_EQ(button->GetShortHelp(), "Tidy");
    m_frame->GetMainToolbar()->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    // Without a selection in the File Explorer the tool's button is disabled after the update-UI
    // pass.
    EXPECT_FALSE(m_frame->GetMainToolbar()->GetToolEnabled(ToWxId(cmd::kFirstToolbarTool)))
        << "nothing selected in the File Explorer";
    // The tool is kept by its title, not by its index.
    EXPECT_EQ(m_settings.m_ToolbarMainTools, std::vector<std::u16string>{u"Tidy"});
    Pump(100ms);
    SaveScreenshot("toolbar-with-tool");

    // Another order in the Options: the button runs Tidy still.
    m_tools.m_list = {count, tidy};
    m_glue.GetToolbars().ApplyKeptLayouts();
    EXPECT_EQ(toolButtons(m_frame->GetMainToolbar()), std::vector<int>{cmd::kFirstToolbarTool + 1});
    // Gone from the list: no button, none at the next start either.
    m_tools.m_list = {count};
    m_glue.GetToolbars().ApplyKeptLayouts();
    EXPECT_TRUE(toolButtons(m_frame->GetMainToolbar()).empty());
    EXPECT_FALSE(ToolIds(m_frame->GetMainToolbar()).empty()) << "the other buttons stay";
    // A new frame, built from the reloaded settings and the current tools list, shows no tool
    // button and the same ids as the main window.
    LAppSettingsData next;
    next.SetRegistryKey(kSettingsRegistryKey);
    ASSERT_TRUE(next.Load());
    auto* frame = new CMainFrame(nullptr);
    LAppToolbars toolbars(next, &m_tools);
    toolbars.Attach(frame);
    EXPECT_TRUE(toolButtons(frame->GetMainToolbar()).empty());
    EXPECT_EQ(ToolIds(frame->GetMainToolbar()), ToolIds(m_frame->GetMainToolbar()));
    toolbars.Attach(nullptr);
    frame->Destroy();
    Pump(50ms);
}

} // namespace
