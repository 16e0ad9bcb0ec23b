#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "app/core/LAppExit.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LModalDialogTracker.h"
#include "app/ui/WxText.h"
#include "app/ui/WxUiHooks.h"
#include "grid/ui/ToolkitStartup.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

class MainWindow : public GuiTest {};

TEST_F(MainWindow, ShowsItsTitleTheReadyStatusAndTheFourPages) {
    auto* frame = new CMainFrame(nullptr);
    qv::ui::LayOutBeforeFirstShow(*frame); // as the program shows its main window
    frame->Show();
    ASSERT_TRUE(RunUntil([&] { return frame->IsShownOnScreen(); }));
    EXPECT_EQ(frame->GetTitle(), "XML Ostrelin");
    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 3);
    EXPECT_EQ(status->GetStatusText(0), "Ready");
    // At least its old 180 pixels, and wide enough for a caret place with a 10-digit line.
    EXPECT_GE(status->GetStatusWidth(2), 180);
    EXPECT_LT(status->GetTextExtent(kStatusCaretFieldSample).x, status->GetStatusWidth(2));

    wxAuiNotebook* tabs = frame->GetMainTabs();
    ASSERT_EQ(tabs->GetPageCount(), 4u);
    const char* labels[] = {"File Explorer", "Reports", "Large File Viewer", "Editor"};
    const int ids[] = {255, 144, 248, 256};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->GetPageText(i), labels[i]);
        EXPECT_EQ(tabs->GetPage(i)->GetId(), ids[i]);
    }
    EXPECT_EQ(frame->GetSelectedPage(), LMainTabPage::FileExplorer);
    frame->SelectPage(LMainTabPage::Editor);
    EXPECT_EQ(tabs->GetSelection(), 3);
    frame->SetStatusMessage("Validating: a.xml");
    EXPECT_EQ(status->GetStatusText(0), "Validating: a.xml");
    frame->SetStatusMessage(wxString());
    EXPECT_EQ(status->GetStatusText(0), "Ready");
    // Parts' standing messages: the newest shows, one taken back shows what it covered; one of
    // work nobody asked for (the explorer following its folder) never covers another part's.
    const int check = 0, explorer = 0, viewer = 0;
    const struct {
        const void* owner;
        const char* text;
        bool unasked;
        const char* shown;
    } steps[] = {
        {&check, "Checking a.xml...", false, "Checking a.xml..."},
        {&explorer, "Busy processing folder update...", true, "Checking a.xml..."},
        {&viewer, "Searching...", false, "Searching..."},
        {&viewer, "", false, "Checking a.xml..."},
        {&check, "", false, "Busy processing folder update..."},
        {&check, "Checking b.xml...", false, "Checking b.xml..."},
        {&explorer, "Reading XML Info from file: c.xml", true, "Checking b.xml..."},
        {&check, "", false, "Reading XML Info from file: c.xml"},
        {&explorer, "", true, "Ready"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.text) + " -> " + step.shown);
        frame->SetOwnStatusMessage(step.owner, step.text, step.unasked);
        EXPECT_EQ(status->GetStatusText(0), step.shown);
    }
    frame->SelectPage(LMainTabPage::FileExplorer);
    SaveScreenshot("main-window");

    // A click on a tab selects its page. The window manager places the frame in its own time:
    // the tab's place on the screen is known once it has and the screen is still.
    ASSERT_TRUE(WaitUntilActive(*frame));
    ASSERT_TRUE(WaitForSettledScreen());
    wxAuiTabCtrl* tabCtrl = nullptr;
    int index = -1;
    ASSERT_TRUE(tabs->FindTab(frame->GetPage(LMainTabPage::Reports), &tabCtrl, &index));
    const wxPoint tab = tabCtrl->ClientToScreen(tabCtrl->GetPage(index).rect.GetPosition() + wxSize(12, 8));
    wxUIActionSimulator input;
    input.MouseMove(tab);
    input.MouseClick();
    EXPECT_TRUE(RunUntil([&] { return frame->GetSelectedPage() == LMainTabPage::Reports; }));
}

// A page's or pane's window made on first need: what shows at the start is made before the first
// paint, the rest when its place first shows (the page selected, the pane shown or its tab
// chosen, a modal dialog over a window that shows it) or once the window has been drawn.
TEST_F(MainWindow, AWaitingWindowComesBeforeItsPlaceShowsOrAfterTheFirstPaint) {
    auto* frame = new CMainFrame(nullptr);
    std::vector<std::string> made;
    const auto page = [&](LMainTabPage which, const char* name) {
        frame->SetWindowMaker(which, [&made, frame, which, name] {
            made.push_back(name);
            auto* window = new wxPanel(frame->GetMainTabs(), wxID_ANY);
            window->SetName(name);
            frame->SetPageWindow(which, window);
        });
    };
    const auto pane = [&](LPane which, const char* name) {
        frame->SetWindowMaker(which, [&made, frame, which, name] {
            made.push_back(name);
            auto* window = new wxPanel(frame->GetPaneParent(which), wxID_ANY);
            window->SetName(name);
            frame->SetPaneWindow(which, window);
        });
    };
    const auto has = [&](const char* name) {
        return std::find(made.begin(), made.end(), name) != made.end();
    };
    page(LMainTabPage::Reports, "reports");
    page(LMainTabPage::LargeFileViewer, "viewer");
    pane(LPane::XPath, "xpath");            // the bottom group's shown tab
    pane(LPane::Results, "results");        // behind it
    pane(LPane::QuickAssoc, "quick-assoc"); // behind the find pane
    EXPECT_EQ(made, std::vector<std::string>{});

    // A modal dialog before the first paint would draw the window behind it: the page it
    // shows comes first.
    frame->GetMainTabs()->ChangeSelection(static_cast<size_t>(LMainTabPage::Reports));
    {
        ExpectDialog(wxID_CANCEL);
        wxDialog dialog(nullptr, wxID_ANY, "Question");
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    EXPECT_EQ(made, (std::vector<std::string>{"reports", "xpath"}));
    EXPECT_EQ(frame->GetPage(LMainTabPage::Reports)->GetName(), "reports");
    frame->GetMainTabs()->ChangeSelection(static_cast<size_t>(LMainTabPage::FileExplorer));

    qv::ui::LayOutBeforeFirstShow(*frame); // as the program shows its main window

    frame->Show();
    frame->MakeShownWindows();
    EXPECT_EQ(made.size(), 2u);
    // Shown on request: at once; the tab chosen in its group: once the group has changed pages.
    frame->ShowPane(LPane::Results, true);
    EXPECT_EQ(made.back(), "results");
    EXPECT_EQ(frame->GetPaneWindow(LPane::Results)->GetName(), "results");
    EXPECT_TRUE(frame->IsPaneShown(LPane::Results));
    auto* group = wxDynamicCast(frame->GetPaneParent(LPane::QuickAssoc), wxAuiNotebook);
    ASSERT_NE(group, nullptr);
    group->SetSelection(static_cast<size_t>(group->GetPageIndex(frame->GetPaneWindow(LPane::QuickAssoc))));
    EXPECT_TRUE(RunUntil([&] { return has("quick-assoc"); }));
    EXPECT_EQ(group->GetCurrentPage(), frame->GetPaneWindow(LPane::QuickAssoc));
    EXPECT_EQ(frame->GetPaneWindow(LPane::QuickAssoc)->GetName(), "quick-assoc");

    // The rest once the window has been drawn; each maker once, and one given later at once.
    ASSERT_TRUE(RunUntil([&] { return frame->IsShownOnScreen() && has("viewer"); }));
    EXPECT_EQ(made.size(), 5u);
    EXPECT_EQ(frame->GetPage(LMainTabPage::LargeFileViewer)->GetName(), "viewer");
    frame->SelectPage(LMainTabPage::Reports);
    Pump();
    EXPECT_EQ(made.size(), 5u);
    page(LMainTabPage::Editor, "editor");
    EXPECT_EQ(made.back(), "editor");
    frame->Destroy();
}

TEST_F(MainWindow, AsksItsOwnerBeforeItCloses) {
    struct Owner : LMainFrameOwner {
        bool allow = false;
        std::vector<bool> asked;
        bool CanCloseMainFrame(bool mayRefuse) override {
            asked.push_back(mayRefuse);
            return allow;
        }
    } owner;
    wxWeakRef<CMainFrame> frame = new CMainFrame(&owner);
    qv::ui::LayOutBeforeFirstShow(*frame); // as the program shows its main window
    frame->Show();
    EXPECT_FALSE(frame->Close(false));
    Pump();
    ASSERT_TRUE(frame);
    owner.allow = true;
    EXPECT_TRUE(frame->Close(false));
    EXPECT_TRUE(RunUntil([&] { return !frame; }));
    EXPECT_EQ(owner.asked, (std::vector<bool>{true, true}));
}

class EngineDialogs : public GuiTest {
protected:
    wxFrame* m_parent = new wxFrame(nullptr, wxID_ANY, "parent");
    WxUiHooks m_hooks{[this] { return m_parent; }};
};

TEST_F(EngineDialogs, MessagesAndQuestionsBecomeMessageBoxesUnlessTheSessionEnds) {
    ExpectDialog(wxID_OK);
    m_hooks.ShowMessage(u"The file is not well-formed.", u"", qv::MessageKind::Error);
    ExpectDialog(wxID_YES);
    EXPECT_TRUE(m_hooks.AskYesNo(u"Reload?", u"Changed", false));
    ExpectDialog(wxID_NO);
    EXPECT_FALSE(m_hooks.AskYesNo(u"Reload?", u"Changed", true));
    const std::pair<int, qv::Answer> threeWay[] = {
        {wxID_YES, qv::Answer::Yes}, {wxID_NO, qv::Answer::No}, {wxID_CANCEL, qv::Answer::Cancel}};
    for (const auto& [id, answer] : threeWay) {
        ExpectDialog(id);
        EXPECT_EQ(m_hooks.AskYesNoCancel(u"The document is modified.\nSave changes?", u"", qv::Answer::Yes),
                  answer);
    }
    std::u16string password = u"unchanged";
    ExpectDialog(wxID_CANCEL);
    EXPECT_FALSE(m_hooks.AskPassword(u"Password of the key:", u"Sign", password));
    EXPECT_EQ(password, u"unchanged");
    ASSERT_EQ(SeenDialogs().size(), 7u);
    EXPECT_EQ(SeenDialogs()[6].title, u"Sign");
    EXPECT_EQ(SeenDialogs()[0].title, u"XML Ostrelin");
    EXPECT_EQ(SeenDialogs()[0].message, u"The file is not well-formed.");
    EXPECT_EQ(SeenDialogs()[1].title, u"Changed");
    EXPECT_EQ(SeenDialogs()[5].message, u"The document is modified.\nSave changes?");

    // While the session ends nothing is shown: defaults and standard error.
    m_hooks.SetSilent(true);
    m_hooks.ShowMessage(u"shown nowhere but on standard error", u"", qv::MessageKind::Warning);
    EXPECT_TRUE(m_hooks.AskYesNo(u"?", u"", true));
    EXPECT_EQ(m_hooks.AskYesNoCancel(u"?", u"", qv::Answer::No), qv::Answer::No);
    std::u16string path = u"/tmp/a.xml";
    EXPECT_FALSE(m_hooks.ShowSaveFileDialog({}, path));
    EXPECT_FALSE(m_hooks.AskPassword(u"Password:", u"", password));
    EXPECT_EQ(SeenDialogs().size(), 7u);
}

// The save question names its document in its title; a title bar cuts a title wider than the
// box, so the box is made as wide as its title needs (see the screenshot).
TEST_F(EngineDialogs, TheSaveQuestionIsAsWideAsItsTitleNeeds) {
    m_parent->SetSize(60, 60, 1000, 700);
    qv::ui::LayOutBeforeFirstShow(*m_parent);
    m_parent->Show();
    ASSERT_TRUE(RunUntil([&] { return m_parent->IsShownOnScreen(); }));
    const std::u16string caption = SaveChangesCaption(u"books-inventory-of-the-northern-branch-2026.xml");
    int width = 0, needed = 0, plain = 0;
    ExpectDialog(wxID_NONE);
    wxTheApp->CallAfter([&] {
        ASSERT_NE(ShownDialog(), nullptr);
        GtkWidget* box = static_cast<GtkWidget*>(ShownDialog()->GetHandle());
        EXPECT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(box) != 0; }));
        // The box gets the width it asks for when the window manager answers, in its own time;
        // a box that never asks for it stays narrow, and the check below fails.
        RunUntil([&] { return gtk_widget_get_allocated_width(box) >= MessageBoxWidthForTitle(box); });
        EXPECT_TRUE(WaitForSettledScreen());
        width = gtk_widget_get_allocated_width(box);
        needed = MessageBoxWidthForTitle(box);
        // The title in the box's own font, as a title bar shows it at the least.
        PangoLayout* layout = gtk_widget_create_pango_layout(box, gtk_window_get_title(GTK_WINDOW(box)));
        pango_layout_get_pixel_size(layout, &plain, nullptr);
        g_object_unref(layout);
        SaveScreenshot("save-question");
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
    });
    EXPECT_EQ(m_hooks.AskYesNoCancel(std::u16string(kSaveChangesQuestion), caption, qv::Answer::Yes),
              qv::Answer::Cancel);
    EXPECT_EQ(SeenDialogs().back().title, caption) << "the title stays the question's own";
    EXPECT_GT(plain, 300);
    EXPECT_GT(needed, plain);
    EXPECT_GE(width, needed) << "the title would be cut";
}

TEST_F(EngineDialogs, FileDialogsGiveThePathAndTheDefaultExtension) {
    qv::FileDialogRequest request;
    request.title = u"Save output";
    request.filterNames = {u"XML files"};
    request.filterPatterns = {u"*.xml"};
    request.defaultExtension = u"xml";
    const qv::test::TempDir folder;
    std::u16string path = qv::test::U16Path(folder / "result");
    // The chooser answers as its Save button would, with the name it was given.
    ExpectDialog(wxID_NONE);
    wxTheApp->CallAfter([] {
        ASSERT_NE(ShownDialog(), nullptr);
        gtk_dialog_response(GTK_DIALOG(ShownDialog()->GetHandle()), GTK_RESPONSE_ACCEPT);
    });
    ASSERT_TRUE(m_hooks.ShowSaveFileDialog(request, path));
    EXPECT_EQ(path, qv::test::U16Path(folder / "result.xml"));
    EXPECT_EQ(SeenDialogs().back().title, u"Save output");
    path = u"/tmp/in/a.json";
    ExpectDialog(wxID_CANCEL);
    EXPECT_FALSE(m_hooks.ShowOpenFileDialog(request, path));
    EXPECT_EQ(path, u"/tmp/in/a.json");
}

TEST_F(EngineDialogs, TheEndOfTheSessionClosesShownDialogsInnermostFirst) {
    LModalDialogTracker tracker;
    tracker.Register();
    // A dialog of wx's own with a native message box over it, as a command's question would be.
    wxDialog outer(m_parent, wxID_ANY, "Options");
    int innerResult = 0;
    outer.CallAfter([&] {
        wxTheApp->CallAfter([&] {
            EXPECT_TRUE(tracker.HasOpenDialog());
            SaveScreenshot("dialogs-open");
            EXPECT_TRUE(tracker.EndInnermost());
        });
        ExpectDialog(wxID_NONE);
        wxMessageDialog inner(&outer, "Save changes?", "XML Ostrelin", wxYES_NO | wxCANCEL);
        innerResult = inner.ShowModal();
        wxTheApp->CallAfter([&] { EXPECT_TRUE(tracker.EndInnermost()); });
    });
    ExpectDialog(wxID_NONE);
    EXPECT_EQ(outer.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(innerResult, wxID_CANCEL);
    EXPECT_FALSE(tracker.HasOpenDialog());
    EXPECT_FALSE(tracker.EndInnermost());
    tracker.Unregister();
}

// A context menu runs a loop of its own until it closes: the session's end closes it as Escape
// would, and the loop returns.
TEST_F(EngineDialogs, TheEndOfTheSessionClosesAnOpenContextMenu) {
    m_parent->SetSize(60, 60, 600, 400);
    qv::ui::LayOutBeforeFirstShow(*m_parent);
    m_parent->Show();
    ASSERT_TRUE(RunUntil([&] { return m_parent->IsShownOnScreen(); }));
    EXPECT_FALSE(LModalDialogTracker::CancelOpenMenus()) << "none open";
    wxMenu menu;
    menu.Append(wxID_COPY, "Copy");
    menu.Append(wxID_PASTE, "Paste");
    bool wasOpen = false, cancelled = false;
    wxTheApp->CallAfter([&] {
        wasOpen = RunUntil([&] { return menu.m_menu && gtk_widget_get_mapped(menu.m_menu); });
        SaveScreenshot("context-menu");
        cancelled = LModalDialogTracker::CancelOpenMenus();
    });
    m_parent->PopupMenu(&menu, 40, 40);
    EXPECT_TRUE(wasOpen);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(LModalDialogTracker::CancelOpenMenus());
}

} // namespace
