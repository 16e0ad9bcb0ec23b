// The copies of modified documents kept at the session's end, reopened at the next start on a
// real main window and editor: the text exactly as typed, the file's encoding, the modified state
// that survives an undo back to the save point, and the answers No and Cancel.
#include <gtest/gtest.h>

#include <wx/stc/stc.h>

#include <filesystem>
#include <string>
#include <thread>

#include "app/core/AppCommands.h"
#include "app/core/LAppExit.h"
#include "app/core/LRecoverySnapshot.h"
#include "app/core/LRecoveryStore.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LAppRecovery.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/ui/LQuorvinLargeFileView.h"
#include "explorer/ui/LQuorvinLineBasedParentWnd.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

class Recovery : public AppWindowTest {
protected:
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        // An undeclared file in Windows-1252 must come back in it.
        m_settings.m_NoDetectionDefaultEncoding = 1252;
        ASSERT_TRUE(ShowMainWindow());
    }
    std::u16string Text(LQuorvinDocument* document) {
        std::u16string text;
        document->GetText(text);
        return text;
    }
    wxStyledTextCtrl* Stc(LQuorvinDocument* document) {
        return dynamic_cast<wxStyledTextCtrl*>(
            wxWindow::FindWindowById(258, document->GetActiveView()->GetViewWindow()->GetParent()));
    }
    // Types at the end of the document as a user would.
    void TypeAtEnd(LQuorvinDocument* document, const char* utf8) {
        wxStyledTextCtrl* stc = Stc(document);
        ASSERT_NE(stc, nullptr);
        stc->DocumentEnd();
        stc->AddText(wxString::FromUTF8(utf8));
        Pump();
    }
    // The session ends: copies kept, every document closed without a question.
    void EndSession(LRecoveryStore& store) {
        std::vector<LRecoveryCopy> copies = CollectRecoveryCopies(*m_editor);
        std::u16string error;
        ASSERT_TRUE(store.Keep(copies, error)) << qv::U8(error);
        ASSERT_TRUE(CloseAllDocuments(*m_editor, true));
        Pump();
        ASSERT_TRUE(m_editor->GetDocuments().empty());
    }

    const fs::path m_folder = m_dir / "state" / "Ostrelin" / "recovery";
};

TEST_F(Recovery, KeptAtTheSessionsEndAndReopenedAsModifiedDocumentsThatSaveInTheirEncoding) {
    qv::test::WriteFileBytes(m_dir / "cafe.txt", "caf\xE9\r\n");
    const std::u16string path = qv::test::U16Path(m_dir / "cafe.txt");
    LQuorvinDocument* file = m_glue.GetOpener().OpenDocument(path);
    ASSERT_NE(file, nullptr);
    TypeAtEnd(file, "cr\xC3\xA8me");
    m_glue.GetDocumentCommands().NewDocument(cmd::kFileNewJSON);
    LQuorvinDocument* untitled = m_editor->GetActiveDocument();
    ASSERT_NE(untitled, nullptr);
    TypeAtEnd(untitled, "\xE2\x82\xAC \xF0\x9F\x98\x80");
    const std::u16string typedFile = Text(file);
    const std::u16string typedUntitled = Text(untitled);
    EXPECT_EQ(typedFile, u"caf\u00E9\r\ncr\u00E8me");
    {
        LRecoveryStore ending(m_folder.string());
        EndSession(ending);
    }
    // Nothing of the user's was written.
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "cafe.txt"), "caf\xE9\r\n");

    LRecoveryStore next(m_folder.string());
    {
        qv::test::FakeUiHooks hooks;
        hooks.threeWayAnswers = {qv::Answer::Yes};
        LAppRecovery(m_glue.GetEditor(), m_glue.GetOpener(), next).Offer();
        ASSERT_EQ(hooks.threeWayQuestions.size(), 1u);
        EXPECT_EQ(hooks.threeWayQuestions[0].caption, u"Recover documents");
        EXPECT_NE(hooks.threeWayQuestions[0].text.find(path + u"\nuntitled.json"), std::u16string::npos)
            << qv::U8(hooks.threeWayQuestions[0].text);
    }
    ASSERT_EQ(m_editor->GetDocuments().size(), 2u);
    LQuorvinDocument* reopened = m_editor->FindDocumentByPath(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Text(reopened), typedFile);
    EXPECT_TRUE(reopened->IsModified(true));
    EXPECT_EQ(reopened->GetEncoding(), 6); // Windows-1252, as it was read
    LQuorvinDocument* other = m_editor->GetActiveDocument();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetDisplayName(), u"untitled.json");
    EXPECT_TRUE(other->GetPath().empty());
    EXPECT_EQ(Text(other), typedUntitled);
    EXPECT_TRUE(other->IsModified(true));
    Pump(300ms);
    SaveScreenshot("reopened");

    // Typing and undoing it comes back to where the copy was opened, which is still not the file.
    TypeAtEnd(reopened, "x");
    Stc(reopened)->Undo();
    Pump();
    EXPECT_EQ(Text(reopened), typedFile);
    EXPECT_TRUE(reopened->IsModified(true));

    // The copies stay until the documents are saved and the program ends normally.
    EXPECT_TRUE(next.Find().empty()) << "the copies are this run's now";
    ASSERT_TRUE(reopened->Save(false));
    EXPECT_FALSE(reopened->IsModified(true));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "cafe.txt"), "caf\xE9\r\ncr\xE8me");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 2);
    next.RemoveOwn();
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 0);
}

TEST_F(Recovery, NoDiscardsTheCopiesAndCancelKeepsThemForTheNextStart) {
    m_glue.GetDocumentCommands().NewDocument(cmd::kFileNew);
    TypeAtEnd(m_editor->GetActiveDocument(), "<kept/>");
    {
        LRecoveryStore ending(m_folder.string());
        EndSession(ending);
    }
    for (const qv::Answer answer : {qv::Answer::Cancel, qv::Answer::No}) {
        LRecoveryStore next(m_folder.string());
        qv::test::FakeUiHooks hooks;
        hooks.threeWayAnswers = {answer};
        LAppRecovery(m_glue.GetEditor(), m_glue.GetOpener(), next).Offer();
        EXPECT_EQ(hooks.threeWayQuestions.size(), 1u);
        EXPECT_TRUE(m_editor->GetDocuments().empty());
        EXPECT_EQ(LRecoveryStore(m_folder.string()).Find().size(), answer == qv::Answer::Cancel ? 1u : 0u);
    }
    // Nothing left: no question.
    qv::test::FakeUiHooks hooks;
    LRecoveryStore next(m_folder.string());
    LAppRecovery(m_glue.GetEditor(), m_glue.GetOpener(), next).Offer();
    EXPECT_TRUE(hooks.threeWayQuestions.empty());
}

// "<l n="I">line I of a large file</l>" for I = 0 .. count - 1, LF line ends.
std::string NumberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<l n=\"" + std::to_string(i) + "\">line " + std::to_string(i) + " of a large file</l>\n";
    return text;
}

// A large-file view's typed edits are not the document's text: the session's end keeps them with
// their range of lines, and the next start puts them back in edit mode over those lines, not
// saved; when the file changed meanwhile they open as a new document instead.
TEST_F(Recovery, ALargeFileViewsTypedEditsComeBackInEditMode) {
    m_settings.m_LargeFileViewSize = 1; // a million bytes
    m_settings.m_ShowLargeFileInfoDlg = false;
    const fs::path file = m_dir / "big" / "big.xml";
    fs::create_directories(file.parent_path());
    qv::test::WriteFileBytes(file, NumberedLines(30000)); // 1.3 MB
    const std::string before = qv::test::ReadFileBytes(file);
    const std::u16string path = qv::test::U16Path(file);
    const auto window = [&](LQuorvinDocument* document) -> LQuorvinLineBasedParentWnd* {
        auto* view = document ? dynamic_cast<LQuorvinLargeFileView*>(document->GetActiveView()) : nullptr;
        return view ? view->GetWindow() : nullptr;
    };
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(path);
    ASSERT_NE(window(document), nullptr) << "not in the large-file view";
    LQuorvinLineBasedParentWnd* large = window(document);
    ASSERT_TRUE(RunUntil([&] { return large->HasFile(); }, 60s));
    std::u16string message;
    ASSERT_TRUE(large->GoToLine(12000, 0, 0, message));
    const std::uint64_t first = large->GetCore().GetFirstLoadedLine();
    ASSERT_GT(first, 0u);
    {
        qv::test::FakeUiHooks quiet; // the edit-mode notice
        ASSERT_TRUE(large->BeginEditMode());
        ASSERT_TRUE(RunUntil([&] { return !large->IsBusy(); }, 60s));
    }
    ASSERT_TRUE(large->IsEditMode());
    wxStyledTextCtrl* stc = large->GetText();
    const int bufferLine = static_cast<int>(12000 - first);
    stc->SetTargetStart(stc->PositionFromLine(bufferLine));
    stc->SetTargetEnd(stc->GetLineEndPosition(bufferLine));
    stc->ReplaceTarget(wxString::FromUTF8("<l>typed caf\xC3\xA9</l>"));
    ASSERT_TRUE(large->HasUnsavedEdits());
    EXPECT_FALSE(document->IsModified(true)) << "the document's Save would not write them";
    {
        qv::test::FakeUiHooks ending; // the session's end asks nothing: defaults
        LRecoveryStore store(m_folder.string());
        EndSession(store);
    }
    EXPECT_EQ(qv::test::ReadFileBytes(file), before) << "the user's file was written";
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
        << "a working copy was left";

    std::string expected = before;
    const std::string old = "<l n=\"12000\">line 12000 of a large file</l>";
    expected.replace(expected.find(old), old.size(), "<l>typed caf\xC3\xA9</l>");
    {
        LRecoveryStore next(m_folder.string());
        qv::test::FakeUiHooks hooks;
        hooks.threeWayAnswers = {qv::Answer::Yes};
        LAppRecovery(m_glue.GetEditor(), m_glue.GetOpener(), next).Offer();
        ASSERT_EQ(hooks.threeWayQuestions.size(), 1u);
        EXPECT_NE(
            hooks.threeWayQuestions[0].text.find(path + u" (lines " + qv::U16(std::to_string(first + 1))),
            std::u16string::npos)
            << qv::U8(hooks.threeWayQuestions[0].text);
        LQuorvinDocument* reopened = m_editor->FindDocumentByPath(path);
        ASSERT_NE(window(reopened), nullptr);
        large = window(reopened);
        ASSERT_TRUE(RunUntil([&] { return large->IsEditMode() && !large->IsBusy(); }, 60s));
        EXPECT_TRUE(hooks.messages.empty());
        EXPECT_TRUE(large->HasUnsavedEdits());
        EXPECT_EQ(large->GetCore().GetFirstLoadedLine(), first);
        EXPECT_EQ(large->GetText()->GetLine(bufferLine).utf8_string(), "<l>typed caf\xC3\xA9</l>\n");
        EXPECT_EQ(qv::test::ReadFileBytes(file), before) << "not saved until the user saves";
        Pump(200ms);
        SaveScreenshot("large-file-edits-back");
        ASSERT_TRUE(large->SaveChanges(true));
        EXPECT_EQ(qv::test::ReadFileBytes(file), expected);
        next.RemoveOwn();
    }

    // Edited again and kept; then the file changes before the next start.
    ASSERT_TRUE(large->GoToLine(100, 0, 0, message));
    {
        qv::test::FakeUiHooks quiet;
        ASSERT_TRUE(large->BeginEditMode());
        ASSERT_TRUE(RunUntil([&] { return !large->IsBusy(); }, 60s));
    }
    stc = large->GetText();
    stc->SetTargetStart(0);
    stc->SetTargetEnd(stc->GetLineEndPosition(0));
    stc->ReplaceTarget("<kept/>");
    {
        qv::test::FakeUiHooks ending;
        LRecoveryStore store(m_folder.string());
        EndSession(store);
    }
    qv::test::WriteFileBytes(file, "<changed/>\n");
    LRecoveryStore next(m_folder.string());
    qv::test::FakeUiHooks hooks;
    hooks.threeWayAnswers = {qv::Answer::Yes};
    LAppRecovery(m_glue.GetEditor(), m_glue.GetOpener(), next).Offer();
    LQuorvinDocument* kept = m_editor->GetActiveDocument();
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->GetPath().empty());
    EXPECT_NE(kept->GetDisplayName().find(u"big.xml (lines "), std::u16string::npos)
        << qv::U8(kept->GetDisplayName());
    EXPECT_EQ(Text(kept).substr(0, 7), u"<kept/>");
    EXPECT_TRUE(kept->IsModified(true));
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_NE(hooks.messages[0].text.find(u"They are open as a new document."), std::u16string::npos);
    EXPECT_EQ(qv::test::ReadFileBytes(file), "<changed/>\n");
    next.RemoveOwn();
}

// The application's objects for a session's end: the large-file view's work on workers, and the
// copies the end keeps followed by the glue.
class RecoveryOnWorkers : public AppWindowTest {
protected:
    RecoveryOnWorkers() : AppWindowTest({.backgroundJobs = true, .recovery = true}) {}
    void SetUp() override {
        m_settings.m_LargeFileViewSize = 1; // a million bytes
        m_settings.m_ShowLargeFileInfoDlg = false;
        ASSERT_TRUE(ShowMainWindow());
    }
    const fs::path m_folder = m_dir / "state" / "Ostrelin" / "recovery";
};

// "Save changes" in the large-file view, then the session's end at once: the end keeps the
// edits (the save has not landed yet), waits for the save as the view closes, and once the save
// has landed its copy goes: the next start has no lost edits to offer.
TEST_F(RecoveryOnWorkers, ASaveThatLandsDuringTheEndTakesItsCopyAway) {
    const fs::path file = m_dir / "big" / "big.xml";
    fs::create_directories(file.parent_path());
    qv::test::WriteFileBytes(file, NumberedLines(30000)); // 1.3 MB
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(file));
    auto* view = document ? dynamic_cast<LQuorvinLargeFileView*>(document->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr) << "not in the large-file view";
    LQuorvinLineBasedParentWnd* large = view->GetWindow();
    ASSERT_TRUE(RunUntil([&] { return large->HasFile(); }, 60s));
    {
        qv::test::FakeUiHooks quiet; // the edit-mode notice
        ASSERT_TRUE(large->BeginEditMode());
        ASSERT_TRUE(RunUntil([&] { return !large->IsBusy(); }, 60s));
    }
    wxStyledTextCtrl* stc = large->GetText();
    stc->SetTargetStart(0);
    stc->SetTargetEnd(stc->GetLineEndPosition(0));
    stc->ReplaceTarget("<saved/>");
    // The save waits on its worker until the copies are kept, whatever the machine's speed.
    const fs::path hold = m_dir / "save-hold";
    const qv::test::ScopedEnv holdSetting("QV_HOLD_LARGE_FILE_SAVES", hold.string());
    qv::test::WriteFileBytes(hold, "");
    ASSERT_TRUE(large->SaveChanges());
    ASSERT_TRUE(large->IsBusy()) << "the save runs on its worker";
    ASSERT_TRUE(RunUntil([&] { return fs::exists(hold.string() + ".held"); }, 60s));
    {
        // As the application's end: the copies first (no events in between), then the documents
        // close without a question.
        qv::test::FakeUiHooks ending;
        std::vector<LRecoveryCopy> copies = CollectRecoveryCopies(*m_editor);
        ASSERT_EQ(copies.size(), 1u) << "the edits are kept while their save runs";
        std::u16string error;
        ASSERT_TRUE(m_recoverySnapshot.KeepExact(copies, error)) << qv::U8(error);
        ASSERT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
        fs::remove(hold);
        ASSERT_TRUE(CloseAllDocuments(*m_editor, true));
        Pump();
    }
    EXPECT_EQ(qv::test::ReadFileBytes(file).substr(0, 9), "<saved/>\n") << "the save did not land";
    EXPECT_TRUE(LRecoveryStore(m_folder.string()).Find().empty()) << "a landed save is offered as lost edits";
}

// The end's bound cuts the process while the GUI thread is held: a save that landed meanwhile
// leaves no copy for the next start, whether the signal's watcher wrote the copies before the
// save landed or after (the snapshot taken anew in between, the view still in edit mode).
class RecoveryAtTheBound : public RecoveryOnWorkers, public ::testing::WithParamInterface<bool> {};

TEST_P(RecoveryAtTheBound, ASaveThatLandsWhileTheGuiThreadIsHeldLeavesNoCopy) {
    const bool watcherFirst = GetParam();
    const fs::path file = m_dir / "big" / "big.xml";
    fs::create_directories(file.parent_path());
    qv::test::WriteFileBytes(file, NumberedLines(30000)); // 1.3 MB
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(file));
    auto* view = document ? dynamic_cast<LQuorvinLargeFileView*>(document->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr) << "not in the large-file view";
    LQuorvinLineBasedParentWnd* large = view->GetWindow();
    ASSERT_TRUE(RunUntil([&] { return large->HasFile(); }, 60s));
    {
        qv::test::FakeUiHooks quiet; // the edit-mode notice
        ASSERT_TRUE(large->BeginEditMode());
        ASSERT_TRUE(RunUntil([&] { return !large->IsBusy(); }, 60s));
    }
    wxStyledTextCtrl* stc = large->GetText();
    stc->SetTargetStart(0);
    stc->SetTargetEnd(stc->GetLineEndPosition(0));
    stc->ReplaceTarget("<saved/>");
    m_recoverySnapshot.Refresh(*m_editor);
    ASSERT_EQ(m_recoverySnapshot.GetCount(), 1u) << "the typed edits are in the snapshot";
    if (watcherFirst) {
        ASSERT_TRUE(m_recoverySnapshot.WriteLast().written);
    }
    ASSERT_TRUE(large->SaveChanges());
    ASSERT_TRUE(large->IsBusy()) << "the save runs on its worker";
    // The GUI thread is held (no events pumped) until the worker has put the file in place
    // and let go of its copy.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!(qv::test::ReadFileBytes(file).starts_with("<saved/>\n") && m_recoverySnapshot.GetCount() == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(qv::test::ReadFileBytes(file).starts_with("<saved/>\n")) << "the save did not land";
    EXPECT_EQ(m_recoverySnapshot.GetCount(), 0u) << "the snapshot still holds the landed save's edits";
    if (!watcherFirst) {
        m_recoverySnapshot.Refresh(*m_editor); // an idle moment before the save is heard of
        EXPECT_FALSE(m_recoverySnapshot.WriteLast().written) << "the landed save was kept again";
    }
    // The bound: the process ends here, and the next start looks for lost edits.
    EXPECT_TRUE(LRecoveryStore(m_folder.string()).Find().empty()) << "a landed save is offered as lost edits";
    Pump();
    ASSERT_TRUE(RunUntil([&] { return !large->IsBusy(); }));
    ASSERT_TRUE(CloseAllDocuments(*m_editor, true));
    Pump();
}

INSTANTIATE_TEST_SUITE_P(Order, RecoveryAtTheBound, ::testing::Values(true, false),
                         [](const auto& param) { return param.param ? "watcher_first" : "save_first"; });

} // namespace
