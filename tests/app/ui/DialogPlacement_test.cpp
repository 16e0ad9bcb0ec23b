// Where dialogs and report windows appear: centred over the main window, read from the X server
// (a report window, "Import CSV ..." and "Example files" over a small main window), and a dialog
// kept and shown again follows the window after it moved.
#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>

#include "app/core/SignCommands.h"
#include "app/ui/ConversionDialogs.h"
#include "app/ui/LAppReports.h"
#include "app/ui/LQuorvinAppSettings.h"
#include "app/ui/SmallDialogs.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/TextFiles.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"
#include "json/csv/LCSVReader.h"

namespace {

using namespace qv::test::gui;

// The window's rectangle on the screen as the X server has it (without a window manager's frame).
wxRect ScreenRect(wxWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(window->GetHandle());
    if (gdk == nullptr)
        return {};
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    return {x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk)};
}

constexpr int kSlack = 40;

class DialogPlacement : public AppWindowTest {
protected:
    void SetUp() override {
        // Smaller than every dialog but the smallest, away from the screen's corner.
        ASSERT_TRUE(ShowMainWindow({.position = {420, 300}, .size = {700, 520}}));
        ASSERT_TRUE(Settled());
        // A window manager may have placed it elsewhere: moved there as a user would.
        MoveMainWindow({420, 300});
    }
    // Twice, so that a window the window manager placed elsewhere than it asked moves for real.
    void MoveMainWindow(wxPoint to) {
        for (const wxPoint at : {to + wxPoint(8, 8), to}) {
            const wxPoint before = ScreenRect(m_frame).GetTopLeft();
            m_frame->Move(at);
            ASSERT_TRUE(RunUntil([&] { return ScreenRect(m_frame).GetTopLeft() != before; }));
        }
    }
    bool Settled() {
        return RunUntil([this] {
            GdkWindow* gdk = gtk_widget_get_window(m_frame->GetHandle());
            return m_frame->IsShownOnScreen() && gdk != nullptr && gdk_window_is_viewable(gdk);
        });
    }

    // Runs show, which shows a dialog modally, and gives where the dialog appeared: once it stands
    // centred, or where it stands when the wait for that ends (a busy window manager may place
    // it a while after it is viewable).
    wxRect PlaceOf(const std::function<void()>& show, const char* screenshot = nullptr) {
        wxRect placed;
        ExpectDialog(wxID_NONE);
        wxTheApp->CallAfter([this, &placed, screenshot] {
            wxDialog* dialog = ShownDialog();
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(RunUntil([dialog] {
                GdkWindow* gdk = gtk_widget_get_window(dialog->GetHandle());
                return dialog->IsShownOnScreen() && gdk != nullptr && gdk_window_is_viewable(gdk);
            }));
            RunUntil([this, dialog] { return IsCentred(ScreenRect(dialog)); });
            placed = ScreenRect(dialog);
            if (screenshot)
                SaveScreenshot(screenshot);
            dialog->EndModal(wxID_CANCEL);
        });
        show();
        return placed;
    }

    // How far the dialog's middle is from the main window's.
    wxPoint OffsetFromCentre(const wxRect& placed) {
        const wxRect parent = ScreenRect(m_frame);
        return (placed.GetTopLeft() + placed.GetSize() / 2) - (parent.GetTopLeft() + parent.GetSize() / 2);
    }
    bool IsCentred(const wxRect& placed) {
        const wxPoint offset = OffsetFromCentre(placed);
        return std::abs(offset.x) <= kSlack && std::abs(offset.y) <= kSlack;
    }

    // The dialog's middle is the main window's, within a window manager's title bar (its frame and
    // the main window's may shift the insides differently).
    void ExpectCentred(const wxRect& placed) {
        ASSERT_FALSE(placed.IsEmpty()) << "the dialog never showed";
        const wxRect parent = ScreenRect(m_frame);
        const wxPoint offset = OffsetFromCentre(placed);
        EXPECT_LE(std::abs(offset.x), kSlack)
            << "dialog at " << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height
            << ", window at " << parent.x << "," << parent.y << " " << parent.width << "x" << parent.height;
        EXPECT_LE(std::abs(offset.y), kSlack)
            << "dialog at " << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height
            << ", window at " << parent.x << "," << parent.y << " " << parent.width << "x" << parent.height;
    }
};

TEST_F(DialogPlacement, DialogsAndReportWindowsOpenCentredOverTheMainWindow) {
    {
        SCOPED_TRACE("report window");
        LValidateResults results;
        results.m_path = u"/tmp/signed.xml";
        results.m_done = true;
        const std::vector<const LValidateResults*> list{&results};
        ExpectCentred(PlaceOf(
            [&] {
                LAppReports::ShowReportDialog(list, m_frame, std::u16string(kSignReportCaption), false,
                                              nullptr);
            },
            "report-window"));
    }
    {
        SCOPED_TRACE("Import CSV");
        qv::test::WriteFileBytes(m_dir / "a.csv", "name,size\nx,1\n");
        std::u16string path = qv::test::U16Path(m_dir / "a.csv");
        LCSVReader reader;
        ASSERT_TRUE(reader.Open(&path, nullptr));
        reader.GetFile().SetCodePage(CodePageFromEncoding(kEncodingAscii));
        LCSVImportModel model(reader);
        LQuorvinCSV2JSONDlg dialog(m_frame, model, path, m_colors);
        ExpectCentred(PlaceOf([&] { dialog.ShowModal(); }));
    }
    {
        SCOPED_TRACE("Example files");
        LSampleFilesDlg dialog(m_frame);
        ExpectCentred(PlaceOf([&] { dialog.ShowModal(); }, "examples"));
    }
}

// The Options sheet, larger than the main window, over its middle: made while the window stood
// elsewhere (as it is made before it shows), and shown again after the window moved.
TEST_F(DialogPlacement, TheOptionsSheetOpensCentredOverTheMainWindow) {
    LOptionsTargets targets{m_settings, m_colors, m_font, m_tools, m_certificates, m_extensions};
    LOptionsSheetModel model(m_settings, m_font, m_tools, m_certificates);
    MoveMainWindow({40, 40});
    LQuorvinAppSettings sheet(m_frame, model, targets);
    MoveMainWindow({420, 300});
    ExpectCentred(PlaceOf([&] { sheet.ShowModal(); }, "options-sheet"));
    MoveMainWindow({100, 120});
    ExpectCentred(PlaceOf([&] { sheet.ShowModal(); }));
}

// Over a maximised main window, the Options sheet opens centred every time in a long session:
// made anew for each opening as Tools > Options makes it, other dialogs opening in between.
TEST_F(DialogPlacement, TheOptionsSheetOpensCentredTwentyTimesOverAMaximisedWindow) {
    const wxRect before = ScreenRect(m_frame);
    m_frame->Maximize(true);
    ASSERT_TRUE(RunUntil([&] {
        const wxRect now = ScreenRect(m_frame);
        return m_frame->IsMaximized() && now.width > before.width && now.height > before.height;
    }));
    LOptionsTargets targets{m_settings, m_colors, m_font, m_tools, m_certificates, m_extensions};
    for (int opening = 0; opening < 20; ++opening) {
        SCOPED_TRACE(opening);
        LOptionsSheetModel model(m_settings, m_font, m_tools, m_certificates);
        model.startPage = static_cast<OptionsPageId>(opening % 3);
        LQuorvinAppSettings sheet(m_frame, model, targets);
        ExpectCentred(PlaceOf([&] { sheet.ShowModal(); }, opening == 19 ? "options-maximised" : nullptr));
        if (opening % 5 == 4) {
            LSampleFilesDlg other(m_frame);
            ExpectCentred(PlaceOf([&] { other.ShowModal(); }));
        }
    }
}

TEST_F(DialogPlacement, AKeptDialogFollowsTheWindowItBelongsTo) {
    LSampleFilesDlg dialog(m_frame);
    ExpectCentred(PlaceOf([&] { dialog.ShowModal(); }));
    MoveMainWindow({60, 80});
    ExpectCentred(PlaceOf([&] { dialog.ShowModal(); }));
}

} // namespace
