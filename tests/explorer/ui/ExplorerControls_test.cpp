/*
 * Checks the info tip's layout arithmetic alone, then drives real wxWidgets controls in a shown,
 * activated frame. Covered are the tip appearing after its delay and going when the mouse moves, a
 * tool button giving up the default on losing focus, and the icon dialog. For the dialog, the
 * tests check that it keeps its input on Cancel, expands an environment variable in the path,
 * lists a typed path's icons on Tab and loads each format its file chooser offers. The GuiTest
 * fixture pumps events, and RunUntil's result is asserted wherever the rest of a test depends on
 * it.
 */
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "explorer/core/InfoTipGeometry.h"
#include "explorer/ui/CButtonWithTT.h"
#include "explorer/ui/CIconDialog.h"
#include "explorer/ui/CXInfoTip.h"
#include "grid/ui/ToolkitStartup.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

TEST(InfoTipGeometry, ThePointersTipLandsOnThePoint) {
    // For each body size and icon size, the window is placed so the pointer's tip at pointer[1]
    // lands on (500, 400). The window is 25 pixels taller than the body, the tip sits 12 pixels
    // left of the body's right edge and 15 below its bottom, and a 32-pixel icon pushes the text
    // to 12 + 32 + 5 = 49.
    for (const auto& [w, h, icon] : {std::tuple{10, 14, 0}, {300, 60, 0}, {40, 14, 32}}) {
        const LInfoTipGeometry g = ComputeInfoTipGeometry(w, h, icon, icon, {500, 400});
        EXPECT_EQ(g.windowPosition.x + g.pointer[1].x, 500);
        EXPECT_EQ(g.windowPosition.y + g.pointer[1].y, 400);
        EXPECT_EQ(g.windowHeight, g.bodyHeight + 25);
        EXPECT_EQ(g.pointer[1].x, g.bodyWidth - 12);
        EXPECT_EQ(g.pointer[1].y, g.bodyHeight + 15);
        EXPECT_EQ(g.textOrigin.x, icon ? 12 + icon + 5 : 12);
    }
}

class ExplorerControls : public GuiTest {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Explorer controls", wxPoint(50, 50), wxSize(600, 400));
        m_panel = new wxPanel(m_frame);
        m_frame->Show();
        // ASSERT_TRUE ends the setup if the frame never reports being on screen, so no test runs
        // against a hidden frame.
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
        // focus moves inside the frame only once the window manager has activated it
        WaitUntilActive(*m_frame);
    }
    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
};

TEST_F(ExplorerControls, InfoTipShowsAfterTheDelayAndGoesWhenTheMouseMoves) {
    auto* tip = new CXInfoTip(m_frame);
    wxPoint mouse(400, 300);
    // The tip reads the mouse through this lambda, so changing mouse later is how the test moves
    // the pointer.
    tip->SetMousePositionSource([&] { return mouse; });
    tip->ShowTip("first");
    // The second call replaces the first text before the delay ends, and only it is shown.
    tip->ShowTip("Line 3, Col 7\nElement 'n': 'x' is not a valid value.", &mouse);
    Pump(200ms);
    EXPECT_FALSE(tip->IsShown()); // still within the delay
    ASSERT_TRUE(RunUntil([&] { return tip->IsShown(); }));
    EXPECT_EQ(tip->GetText(), "Line 3, Col 7\nElement 'n': 'x' is not a valid value.");
    const wxRect rect = tip->GetScreenRect();
    const LInfoTipGeometry& g = tip->GetGeometry();
    EXPECT_EQ(rect.x + g.pointer[1].x, 400);
    EXPECT_EQ(rect.y + g.pointer[1].y, 300);
    // two text lines: the body is more than one line high
    EXPECT_GT(g.bodyHeight, 2 * tip->GetCharHeight() + 20 - 1);
    Pump(100ms);
    SaveScreenshot("tip");
    EXPECT_TRUE(tip->IsShown());
    // A one-pixel move is enough to hide the tip.
    mouse.x += 1;
    EXPECT_TRUE(RunUntil([&] { return !tip->IsShown(); }));
}

TEST_F(ExplorerControls, ToolButtonGivesUpTheDefaultOnLosingTheFocus) {
    // 163 is the control id; the tooltip text is the label passed here.
    auto* tool = new CButtonWithTT(m_panel, 163, wxBitmap(), "Run xmllint", wxPoint(2, 2), wxSize(24, 24));
    auto* other = new wxButton(m_panel, wxID_ANY, "Other", wxPoint(40, 2));
    EXPECT_EQ(tool->GetToolTipText(), "Run xmllint");
    // Focus then leaves the default button for another button, and the frame must end up with no
    // default item.
    m_frame->SetDefaultItem(tool);
    tool->SetFocus();
    // Pumping lets the button take the focus before it is moved away.
    Pump(50ms);
    other->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return m_frame->GetDefaultItem() == nullptr; }));
}

TEST_F(ExplorerControls, IconDialogKeepsEverythingOnCancelAndExpandsThePath) {
    qv::test::TempDir dir;
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 20, 120, 200);
    const wxString file = wxString::FromUTF8((dir / "tool.png").string());
    ASSERT_TRUE(image.SaveFile(file, wxBITMAP_TYPE_PNG));
    // A PNG holds one icon, index 0, so index 1 loads nothing.
    EXPECT_EQ(CountIconsInFile(file), 1);
    EXPECT_FALSE(LoadIconFromFile(file, 1).IsOk()); // no icon there: a button without one
    // The dialog expands $QV_ICON_DIR in the path it is given; the variable is removed at the end
    // so other tests don't see it.
    wxSetEnv("QV_ICON_DIR", wxString::FromUTF8(dir.path().string()));
    {
        CIconDialog dialog("/old/icon.png", 2, m_frame);
        // The answer is set up before DoModal, which would otherwise wait for a user.
        ExpectDialog(wxID_CANCEL);
        EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
        EXPECT_EQ(dialog.GetIconFile(), "/old/icon.png");
        EXPECT_EQ(dialog.GetIconIndex(), 2);
        EXPECT_FALSE(dialog.GetIcon().IsOk());
    }
    {
        CIconDialog dialog("", 0, m_frame);
        dialog.SetChoice("$QV_ICON_DIR/tool.png", 0);
        ExpectDialog(wxID_OK);
        EXPECT_EQ(dialog.DoModal(), wxID_OK);
        // OK returns the expanded full path, not the text that was typed.
        EXPECT_EQ(dialog.GetIconFile(), file);
        EXPECT_EQ(dialog.GetIconIndex(), 0);
        EXPECT_EQ(dialog.GetIconCount(), 1);
        EXPECT_TRUE(dialog.GetIcon().IsOk());
    }
    wxUnsetEnv("QV_ICON_DIR");
}

// A path typed into the box lists its icons when the keyboard leaves the box (Tab), as Enter does.
TEST_F(ExplorerControls, IconDialogListsATypedPathsIconsOnTab) {
    qv::test::TempDir dir;
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 20, 120, 200);
    const wxString file = wxString::FromUTF8((dir / "tool.png").string());
    ASSERT_TRUE(image.SaveFile(file, wxBITMAP_TYPE_PNG));
    CIconDialog dialog("", 0, m_frame);
    wxTextCtrl* path = nullptr;
    wxListCtrl* icons = nullptr;
    // Takes the first text control and the first list control among the dialog's children.
    for (wxWindow* child : dialog.GetChildren()) {
        path = path ? path : dynamic_cast<wxTextCtrl*>(child);
        icons = icons ? icons : dynamic_cast<wxListCtrl*>(child);
    }
    ASSERT_TRUE(path && icons);
    dialog.Show();
    ASSERT_TRUE(WaitUntilActive(dialog));
    path->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == path; }));
    // ChangeValue sets the text without a text-changed event, so the list stays empty until the
    // focus leaves.
    path->ChangeValue(file);
    EXPECT_EQ(icons->GetItemCount(), 0);
    // Navigate moves the focus on as Tab does.
    path->Navigate(); // Tab
    ASSERT_TRUE(RunUntil([&] { return icons->GetItemCount() == 1; }));
    EXPECT_EQ(path->GetValue(), file);
    dialog.Hide();
}

// A tool's icon comes from any file the chooser offers, and the chooser offers only what the
// program reads (as its start-up registered the image formats; no SVG, which it cannot read).
TEST_F(ExplorerControls, EveryIconFormatTheChooserOffersLoads) {
    const wxString wildcard = qv::ui::IconFileWildcard();
    EXPECT_EQ(wildcard.Find("svg"), wxNOT_FOUND) << wildcard;
    qv::test::TempDir dir;
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 20, 120, 200);
    const struct {
        const char* extension;
        wxBitmapType type;
    } formats[] = {{"ico", wxBITMAP_TYPE_ICO},
                   {"png", wxBITMAP_TYPE_PNG},
                   {"xpm", wxBITMAP_TYPE_XPM},
                   {"bmp", wxBITMAP_TYPE_BMP}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.extension);
        // Each format must be in the wildcard and must then round-trip: saved, counted as one icon
        // and loaded at 16 pixels.
        EXPECT_NE(wildcard.Find(wxString("*.") + format.extension), wxNOT_FOUND) << wildcard;
        const wxString file = wxString::FromUTF8((dir / (std::string("tool.") + format.extension)).string());
        ASSERT_TRUE(image.SaveFile(file, format.type));
        EXPECT_EQ(CountIconsInFile(file), 1);
        const wxBitmap icon = LoadIconFromFile(file, 0, 16);
        ASSERT_TRUE(icon.IsOk());
        const wxImage shown = icon.ConvertToImage();
        // As drawn (a format may round the colour a little).
        EXPECT_NEAR(shown.GetRed(8, 8), 20, 8);
        EXPECT_NEAR(shown.GetBlue(8, 8), 200, 8);
    }
}

} // namespace
