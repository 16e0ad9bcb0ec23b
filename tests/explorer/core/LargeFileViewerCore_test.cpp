/*
 * Tests LLargeFileViewerCore, which opens a file on disk and keeps a window of its lines in an
 * LLargeFilePlainBuffer. Scrolls, jumps and searches load other windows as needed. Edit mode keeps
 * to the loaded window, works through a copy of the file and, on save, replaces only that window's
 * bytes, keeping the line endings and encoding. The tests also cover files cut short or changed on
 * disk, stopped steps and file operations that fail. One fixture buffer and core are shared by
 * each test, and files are reopened on the same core.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/util/TextFiles.h"
#include "explorer/core/LLargeFileViewerCore.h"
#include "explorer/core/LLineSelectorCore.h"
#include "platform/FaultPoint.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::test::FolderEntries;
using qv::test::ReadFileBytes;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

namespace {

// "line N\n" for N = 1 .. count.
std::string NumberedLines(std::uint64_t count, const char* ending = "\n") {
    std::string text;
    for (std::uint64_t n = 1; n <= count; ++n)
        text += "line " + std::to_string(n) + ending;
    return text;
}

// Records every percent reported. The call numbered stopAt, counting from 1, returns false to stop
// the search, and the default of -1 never stops it.
struct Stopper final : LLargeFileSearchProgress {
    int calls = 0;
    int stopAt = -1; // the call that asks to stop
    std::vector<int> percents;
    bool OnSearchProgress(int percent) override {
        percents.push_back(percent);
        return ++calls != stopAt;
    }
};

class LargeFileViewer : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = m_dir / name;
        WriteFileBytes(path, bytes);
        return path;
    }
    // No line-detection callbacks are passed, so the opening scan cannot be stopped here.
    bool Open(const fs::path& path) { return m_core.OpenFile(U16Path(path), nullptr); }

    TempDir m_dir;
    // m_buffer is declared before m_core, so it is constructed before the core that is given a
    // reference to it.
    LLargeFilePlainBuffer m_buffer;
    LLargeFileViewerCore m_core{m_buffer};
};

TEST_F(LargeFileViewer, WindowOfLinesScrollsAndJumps) {
    ASSERT_TRUE(Open(Write("a.txt", NumberedLines(12000))));
    // The 12,000 terminated lines count as 12.001, because the empty line after the last LF is
    // counted; the label groups digits with a dot.
    EXPECT_EQ(m_core.GetLineCountLabel(), u"Lines: 12.001");
    EXPECT_EQ(m_core.GetLineEndingLabel(), u"Line ending: LF");
    // Only a window is loaded: 5001 of the file's lines, and the buffer stays read-only outside
    // edit mode.
    EXPECT_EQ(m_buffer.GetLineCount(), 5001u);
    EXPECT_FALSE(m_buffer.IsEditable());
    std::u16string message;
    const auto d = m_core.Scroll(kScrollTopOrBottom, true, 12001, message);
    EXPECT_EQ(d.action, LLargeFileScrollAction::MoveBuffer);
    // This holds only when GetTop() is 2500, so the new window begins 2500 lines above the top.
    EXPECT_EQ(m_core.GetFirstLoadedLine(), m_core.GetFirstLoadedLine() + m_core.GetTop() - 2500);
    // The gutter shows 1-based file lines, so the buffer line at the top reads "line N", where N
    // is the gutter's top line.
    EXPECT_EQ(m_buffer.GetLine(m_core.GetTop()),
              u"line " + qv::U16(std::to_string(m_core.GetGutterTopLine())));
    // Line 100 (0-based 99) in a long file: the first window, four lines above it.
    std::uint64_t bufferLine = 0;
    ASSERT_TRUE(m_core.GoToLine(99, bufferLine, message));
    EXPECT_EQ(m_core.GetFirstLoadedLine(), 0u);
    EXPECT_EQ(m_core.GetTop(), 95u);
    EXPECT_EQ(m_buffer.GetLine(bufferLine), u"line 100");
    ASSERT_TRUE(m_core.GoToLine(8000, bufferLine, message));
    EXPECT_EQ(m_buffer.GetLine(bufferLine), u"line 8001");
    // Ln is the file's line, not the buffer's; the 0-based column and character 2 show as 3.
    EXPECT_EQ(m_core.GetStatusText(bufferLine, 2, 2), u"Ln 8001   Col 3   Ch 3");
}

TEST_F(LargeFileViewer, SearchLoadsWindowsUntilTheHitOrTheEnd) {
    std::string text = NumberedLines(30000);
    text += "the needle\nlast\n";
    ASSERT_TRUE(Open(Write("a.txt", text)));
    for (const bool matchCase : {true, false}) {
        SCOPED_TRACE(matchCase ? "with case" : "without case");
        m_core.LoadAroundLine(700);
        Stopper progress;
        LLargeFileFindFlags flags;
        flags.matchCase = matchCase;
        // GetSetCount counts the times the buffer was filled, so a difference counts the windows
        // read.
        const int filled = m_buffer.GetSetCount();
        // With case matching, "Needle" is not in the file, which holds only "needle".
        const LLargeFileFindResult r = m_core.Find(u"Needle", flags, false, 0, 0, &progress);
        if (matchCase) {
            EXPECT_EQ(r.outcome, LLargeFileFindOutcome::ReachedEnd);
            EXPECT_EQ(r.message, u"Reached end of file.");
            EXPECT_EQ(m_core.GetFirstLoadedLine() + m_core.GetTop(), 700u) << "back where it was";
            EXPECT_EQ(m_buffer.GetSetCount() - filled, 0) << "the bytes are nowhere: nothing read";
            continue;
        }
        ASSERT_EQ(r.outcome, LLargeFileFindOutcome::Found);
        EXPECT_EQ(m_core.GetFirstLoadedLine() + r.hit.line, 30000u);
        // In "the needle", the n stands at 0-based column 4.
        EXPECT_EQ(r.hit.column, 4u);
        // The bytes looked up first: the windows without the text in any case are passed over.
        EXPECT_LE(m_buffer.GetSetCount() - filled, 2);
    }
    // Text beyond ASCII that folds to none of the text's letters (é) is passed over unread too.
    std::string accented = NumberedLines(30000, " \xc3\xa9\n");
    // Every line ends with a space and é, so this file's bytes are not plain ASCII.
    accented += "the needle\nlast\n";
    ASSERT_TRUE(Open(Write("accented.txt", accented)));
    m_core.LoadAroundLine(700);
    const int before = m_buffer.GetSetCount();
    LLargeFileFindResult found = m_core.Find(u"Needle", LLargeFileFindFlags{}, false, 0, 0, nullptr);
    ASSERT_EQ(found.outcome, LLargeFileFindOutcome::Found);
    EXPECT_EQ(m_core.GetFirstLoadedLine() + found.hit.line, 30000u);
    EXPECT_LE(m_buffer.GetSetCount() - before, 2) << "the windows of accented lines are not read";
    // A character beyond ASCII that folds to one of the text's letters (the Kelvin sign, k): each
    // window holding one is searched, one step a window.
    std::string wide = NumberedLines(30000, " \xe2\x84\xaa\n");
    // Every line here holds the Kelvin sign, so every window has to be searched.
    wide += "the kneedle\nlast\n";
    ASSERT_TRUE(Open(Write("wide.txt", wide)));
    Stopper progress;
    found = m_core.Find(u"Kneedle", LLargeFileFindFlags{}, false, 0, 0, &progress);
    ASSERT_EQ(found.outcome, LLargeFileFindOutcome::Found);
    EXPECT_EQ(m_core.GetFirstLoadedLine() + found.hit.line, 30000u);
    // 30,000 lines over windows of about 5000 lines give at least 6 steps.
    EXPECT_GE(progress.calls, 6) << "one step a window";
    for (int percent : progress.percents)
        EXPECT_TRUE(percent >= 0 && percent <= 100);
    // Stopped between two windows.
    m_core.LoadWindow(0);
    Stopper stopper;
    stopper.stopAt = 2;
    found = m_core.Find(u"kneedle", LLargeFileFindFlags{}, false, 0, 0, &stopper);
    EXPECT_EQ(found.outcome, LLargeFileFindOutcome::Stopped);
    // The search ends at the very call that returned false, and no further progress is reported.
    EXPECT_EQ(stopper.calls, 2);
    ASSERT_TRUE(Open(Write("a.txt", text)));
    LLargeFileFindFlags exact;
    exact.matchCase = true;
    LLargeFileFindResult r = m_core.Find(u"needle", exact, false, 0, 0, nullptr);
    ASSERT_EQ(r.outcome, LLargeFileFindOutcome::Found);
    EXPECT_EQ(m_core.GetFirstLoadedLine() + r.hit.line, 30000u);
    // Again from the caret after the hit: nothing further.
    r = m_core.Find(u"needle", exact, true, r.hit.line, r.hit.column + 1, nullptr);
    EXPECT_EQ(r.outcome, LLargeFileFindOutcome::ReachedEnd);
    // An empty search text gives Nothing.
    EXPECT_EQ(m_core.Find(u"", exact, false, 0, 0, nullptr).outcome, LLargeFileFindOutcome::Nothing);
}

// The bytes of a long file are looked through a part at a time, the progress told and a stop
// heeded between two parts, before any window is read.
TEST_F(LargeFileViewer, LookingUpTheBytesOfALongFileCanBeStopped) {
    std::string text;
    const std::string line(79, 'x');
    // The file is grown past kSkipBytes by another 8 MiB (8u << 20 bytes) of 80-byte lines.
    while (text.size() < LLargeFileViewerCore::kSkipBytes + (8u << 20))
        text += line + "\n";
    ASSERT_TRUE(Open(Write("long.txt", text)));
    for (const bool matchCase : {true, false}) {
        SCOPED_TRACE(matchCase ? "with case" : "without case");
        LLargeFileFindFlags flags;
        flags.matchCase = matchCase;
        const int filled = m_buffer.GetSetCount();
        Stopper stopper;
        // The stopper stops at the first progress call, so exactly one percent is reported before
        // Stopped.
        stopper.stopAt = 1;
        EXPECT_EQ(m_core.Find(u"Absent", flags, false, 0, 0, &stopper).outcome,
                  LLargeFileFindOutcome::Stopped);
        ASSERT_EQ(stopper.percents.size(), 1u);
        EXPECT_GT(stopper.percents[0], 50);
        EXPECT_LT(stopper.percents[0], 100);
        Stopper progress;
        EXPECT_EQ(m_core.Find(u"Absent", flags, false, 0, 0, &progress).outcome,
                  LLargeFileFindOutcome::ReachedEnd);
        // A full run reports the same first percent, then 100, and finds no match.
        EXPECT_EQ(progress.percents, (std::vector<int>{stopper.percents[0], 100}));
        EXPECT_EQ(m_buffer.GetSetCount(), filled) << "no window read";
    }
}

TEST_F(LargeFileViewer, EditModeKeepsToTheBuffer) {
    ASSERT_TRUE(Open(Write("a.txt", NumberedLines(20000))));
    // With 40 screen lines, the top at 4970 puts the screen's end past the window's 5001 lines, so
    // the page down below would leave the buffer.
    m_core.SetScreenLines(40);
    std::u16string message;
    ASSERT_TRUE(m_core.BeginEditMode(message)) << qv::U8(message);
    EXPECT_TRUE(m_buffer.IsEditable());
    // In edit mode the gutter counts only the window's 5001 lines.
    EXPECT_EQ(m_core.GetGutterLineCount(), 5001u);
    EXPECT_FALSE(m_core.SetCodePage(28591)) << "the encoding is fixed while editing";
    m_core.SetTop(4970);
    const auto d = m_core.Scroll(kScrollPage, true, 0, message);
    EXPECT_EQ(d.action, LLargeFileScrollAction::Refused);
    EXPECT_EQ(
        message,
        u"Can't scroll outside of current edit buffer.\nPlease save changes to browse the whole document.");
    EXPECT_EQ(m_core.GetTop(), 4970u);
    std::uint64_t bufferLine = 0;
    EXPECT_FALSE(m_core.GoToLine(6000, bufferLine, message));
    EXPECT_EQ(message, u"Line is not in current edit range.");
    LLargeFileFindFlags flags;
    flags.matchCase = true;
    const LLargeFileFindResult r = m_core.Find(u"line 9000\n", flags, false, 0, 0, nullptr);
    EXPECT_EQ(r.outcome, LLargeFileFindOutcome::NotInBuffer);
    EXPECT_EQ(r.message,
              u"No match found in current edit buffer. Please save to search in the whole document.");
    EXPECT_TRUE(m_core.DiscardChanges(message));
    EXPECT_FALSE(m_core.IsEditMode());
    // Discarding removes the working copy, so only a.txt is left in the folder.
    EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"a.txt"});
}

struct SaveCase {
    const char* name;
    std::u16string text; // the file's text
    std::uint32_t codePage;
    bool bom;
    std::u16string newLine2; // line 2's new text
    std::u16string expected;
};

// Prepends U+FEFF when bom is set; a text the code page cannot hold fails the test here.
std::string Encode(const std::u16string& text, std::uint32_t codePage, bool bom) {
    std::string bytes;
    std::u16string error;
    EXPECT_TRUE(EncodeCodePageText(codePage, (bom ? u"\uFEFF" : u"") + text, bytes, error));
    return bytes;
}

TEST_F(LargeFileViewer, SavedFilesHoldExactlyTheEditedBytes) {
    const SaveCase cases[] = {
        {"LF", u"a\nb\nc\n", kCodePageUtf8, false, u"B", u"a\nB\nc\n"},
        {"CR", u"a\rb\rc\r", kCodePageUtf8, false, u"Bee", u"a\rBee\rc\r"},
        {"CRLF", u"a\r\nb\r\nc\r\n", kCodePageUtf8, false, u"", u"a\r\n\r\nc\r\n"},
        {"mixed endings stay as they were", u"a\r\nb\nc\rd", kCodePageUtf8, false, u"x", u"a\r\nx\nc\rd"},
        {"no final newline", u"a\nb", kCodePageUtf8, false, u"\u00e9\u4e2d", u"a\n\u00e9\u4e2d"},
        {"ISO-8859-1", u"\u00e4\n\u00f6\n\u00fc\n", 28591, false, u"\u00df", u"\u00e4\n\u00df\n\u00fc\n"},
        {"UTF-16LE", u"\u00e4\r\n\u4e2d\r\nz", kCodePageUtf16LE, true, u"\u6587", u"\u00e4\r\n\u6587\r\nz"},
        {"UTF-16BE", u"a\nb\n", kCodePageUtf16BE, true, u"\u00c4\u00c4", u"a\n\u00c4\u00c4\n"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Write("f.txt", Encode(c.text, c.codePage, c.bom));
        ASSERT_TRUE(Open(path));
        // If the file opened with another code page, the case's code page is set before edit mode
        // begins.
        if (m_core.GetFile().GetCodePage() != c.codePage) {
            ASSERT_TRUE(m_core.SetCodePage(c.codePage));
        }
        std::u16string message;
        ASSERT_TRUE(m_core.BeginEditMode(message)) << qv::U8(message);
        ASSERT_TRUE(m_buffer.ReplaceLine(1, c.newLine2));
        // false does not confirm an overwrite; true is passed only after AskOverwrite or a
        // failure.
        const LLargeFileSaveResult saved = m_core.SaveChanges(m_buffer.GetText(), false);
        ASSERT_EQ(saved.outcome, LLargeFileSaveOutcome::Saved) << qv::U8(saved.message);
        EXPECT_FALSE(m_core.IsEditMode());
        // The expected bytes use the same code page and BOM, so the save must keep both and every
        // unedited line ending.
        EXPECT_EQ(ReadFileBytes(path), Encode(c.expected, c.codePage, c.bom));
        m_core.CloseFile();
        // Closing after the save leaves no other file beside f.txt.
        EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"f.txt"});
    }
}

TEST_F(LargeFileViewer, EditingOneWindowOfALongFileLeavesTheOthers) {
    const std::string before = NumberedLines(12000, "\r\n");
    const fs::path path = Write("a.txt", before);
    ASSERT_TRUE(Open(path));
    std::uint64_t bufferLine = 0;
    std::u16string message;
    ASSERT_TRUE(m_core.GoToLine(9999, bufferLine, message));
    ASSERT_TRUE(m_core.BeginEditMode(message));
    EXPECT_EQ(m_core.GetTypedLineEnd(), u"\r\n");
    // Inserting the typed CRLF turns one line into two.
    ASSERT_TRUE(m_buffer.ReplaceLine(bufferLine, u"changed" + m_core.GetTypedLineEnd() + u"added"));
    ASSERT_EQ(m_core.SaveChanges(m_buffer.GetText(), false).outcome, LLargeFileSaveOutcome::Saved);
    std::string expected = before;
    const std::string old = "line 10000\r\n";
    expected.replace(expected.find(old), old.size(), "changed\r\nadded\r\n");
    EXPECT_EQ(ReadFileBytes(path), expected);
    // 12001 lines, counting the empty line after the last CRLF, plus the one line added, make
    // 12002.
    EXPECT_EQ(m_core.GetLineCount(), 12002u);
}

// Edit mode's range (the lines loaded when it began, their bytes, the file then) is what a kept
// copy of the edits needs: a later core loads the same lines again and edits them, and refuses
// a file that changed meanwhile.
TEST_F(LargeFileViewer, EditRangeLeadsBackToTheSameLinesWhileTheFileIsAsItWas) {
    const std::string before = NumberedLines(12000, "\r\n");
    const fs::path path = Write("a.txt", before);
    ASSERT_TRUE(Open(path));
    LLineRangeEdit range;
    // Outside edit mode GetEditRange returns false.
    EXPECT_FALSE(m_core.GetEditRange(range)) << "not in edit mode";
    std::uint64_t bufferLine = 0;
    std::u16string message;
    ASSERT_TRUE(m_core.GoToLine(9999, bufferLine, message));
    ASSERT_TRUE(m_core.BeginEditMode(message));
    ASSERT_TRUE(m_buffer.ReplaceLine(bufferLine, u"kept"));
    range.text = u"not this";
    ASSERT_TRUE(m_core.GetEditRange(range));
    EXPECT_EQ(range.text, u"not this") << "the text is the caller's";
    EXPECT_EQ(range.firstLine, m_core.GetFirstLoadedLine());
    EXPECT_EQ(range.lineCount, m_core.GetBufferLineCount());
    EXPECT_EQ(range.firstLine + range.lineCount, 12000u) << "to the last line";
    // byteOffset is the offset in the file of the window's first line.
    EXPECT_EQ(range.byteOffset, before.find("line " + std::to_string(range.firstLine + 1) + "\r\n"));
    EXPECT_EQ(range.codePage, m_core.GetFile().GetCodePage());
    // The caller stores the buffer's edited text alongside the range.
    range.text = m_buffer.GetText();
    m_core.CloseFile(); // the session ends: the working copy goes, the file stays
    EXPECT_EQ(ReadFileBytes(path), before);

    LLargeFilePlainBuffer otherBuffer;
    LLargeFileViewerCore next{otherBuffer};
    ASSERT_TRUE(next.OpenFile(U16Path(path), nullptr));
    // A new core loads the same window again, after checking the file against the range.
    ASSERT_TRUE(next.LoadForRestore(range, message)) << qv::U8(message);
    EXPECT_EQ(next.GetFirstLoadedLine(), range.firstLine);
    ASSERT_TRUE(next.BeginEditMode(message)) << qv::U8(message);
    ASSERT_EQ(next.SaveChanges(range.text, false).outcome, LLargeFileSaveOutcome::Saved);
    std::string expected = before;
    const std::string old = "line 10000\r\n";
    expected.replace(expected.find(old), old.size(), "kept\r\n");
    EXPECT_EQ(ReadFileBytes(path), expected);

    // The file changed since: refused, nothing loaded for editing.
    LLargeFileViewerCore changed{otherBuffer};
    ASSERT_TRUE(changed.OpenFile(U16Path(path), nullptr));
    // The file was saved since the range was taken, so the restore is refused and its message
    // contains "changed".
    EXPECT_FALSE(changed.LoadForRestore(range, message));
    EXPECT_NE(message.find(u"changed"), std::u16string::npos) << qv::U8(message);
    EXPECT_FALSE(changed.IsEditMode());
}

TEST_F(LargeFileViewer, EncodingsThatDoNotRoundTripAreRefused) {
    // An invalid UTF-8 byte would be written back as U+FFFD.
    const fs::path path = Write("a.txt", "ok\nbad \xff byte\n");
    ASSERT_TRUE(Open(path));
    std::u16string message;
    EXPECT_FALSE(m_core.BeginEditMode(message));
    EXPECT_EQ(message, u"This part of the file cannot be edited safely with the selected encoding.");
    EXPECT_FALSE(m_core.IsEditMode());
    // A character the file's code page cannot hold fails the save, named, and keeps edit mode.
    const std::string latin = "\xe4\n";
    const fs::path second = Write("b.txt", latin);
    ASSERT_TRUE(Open(second));
    ASSERT_TRUE(m_core.SetCodePage(28591));
    ASSERT_TRUE(m_core.BeginEditMode(message));
    // U+4E2D has no byte in ISO-8859-1, so the encoding fails.
    const LLargeFileSaveResult r = m_core.SaveChanges(u"\u4e2d\n", false);
    EXPECT_EQ(r.outcome, LLargeFileSaveOutcome::Failed);
    // rfind at position 0 tests that the message starts with this prefix.
    EXPECT_EQ(r.message.rfind(u"Error on saving changes.\n", 0), 0u) << qv::U8(r.message);
    EXPECT_NE(r.message.find(u"U+4E2D"), std::u16string::npos) << "the character named";
    EXPECT_TRUE(m_core.IsEditMode());
    EXPECT_EQ(ReadFileBytes(second), latin);
}

// A file cut short where it lies while it is shown (kept, not reloaded): the next scroll, jump
// or search finds that out first, and the view then holds what a fresh open of the file shows,
// never blank lines past its new end under the old count. Edit mode keeps its buffer.
TEST_F(LargeFileViewer, AFileCutShortShowsOnlyTheLinesLeft) {
    struct Case {
        const char* name;
        // first picks the action that runs first after the cut.
        std::uint64_t shownLine; // 0-based, shown before the cut
        std::uint64_t keptBytes;
        int first; // 0 scroll, 1 jump, 2 search
    };
    // The byte size of 12000 numbered lines, so this cut falls on a line boundary.
    const std::uint64_t lines12000 = NumberedLines(12000).size();
    for (const Case& c : {Case{"window past the new end", 15000, lines12000, 0},
                          Case{"window over the new end", 10000, lines12000, 1},
                          Case{"window before the new end", 100, lines12000, 2},
                          Case{"cut inside a line", 15000, NumberedLines(3000).size() + 6, 0},
                          Case{"cut to nothing", 15000, 0, 1}}) {
        SCOPED_TRACE(c.name);
        const fs::path path = Write("cut.txt", NumberedLines(20000));
        ASSERT_TRUE(Open(path));
        std::uint64_t bufferLine = 0;
        std::u16string message;
        ASSERT_TRUE(m_core.GoToLine(c.shownLine, bufferLine, message));
        // FollowShorterFile returns false while the file is as long as when it was opened.
        EXPECT_FALSE(m_core.FollowShorterFile()) << "as long as the file is whole";
        // The file is cut where it lies, while this core still holds its old window and count.
        fs::resize_file(path, c.keptBytes);
        LLargeFilePlainBuffer freshBuffer;
        LLargeFileViewerCore fresh(freshBuffer);
        ASSERT_TRUE(fresh.OpenFile(U16Path(path), nullptr));
        // Compares line count, label and window text with a fresh core that loads the same first
        // line, and checks that the top stays inside the buffer.
        const auto sameAsFresh = [&] {
            EXPECT_EQ(m_core.GetLineCount(), fresh.GetLineCount());
            EXPECT_EQ(m_core.GetLineCountLabel(), fresh.GetLineCountLabel());
            ASSERT_TRUE(fresh.LoadWindow(m_core.GetFirstLoadedLine()));
            EXPECT_EQ(m_buffer.GetText(), freshBuffer.GetText());
            EXPECT_LE(m_core.GetTop(), m_buffer.GetLineCount());
        };
        if (c.first == 0)
            m_core.Scroll(kScrollLine, true, 0, message);
        else if (c.first == 1)
            m_core.GoToLine(c.shownLine + 1, bufferLine, message);
        else
            m_core.Find(u"no such text", {}, true, m_core.GetTop(), 0, nullptr);
        EXPECT_TRUE(m_core.IsCutShort());
        sameAsFresh();
        if (c.shownLine < fresh.GetLineCount() && c.first == 2)
            EXPECT_EQ(m_core.GetGutterTopLine(), c.shownLine - 4 + 1)
                << "the top stays where the file goes on";
        // The old end, as the gutter's bottom would ask it: the file's last lines.
        m_core.Scroll(kScrollTopOrBottom, true, 20001, message);
        sameAsFresh();
        // The window reaches the file's last line, with the empty line after the last newline
        // counted.
        EXPECT_GE(m_core.GetFirstLoadedLine() + m_buffer.GetLineCount() + 1, fresh.GetLineCount());
        ASSERT_TRUE(m_core.GoToLine(19999, bufferLine, message) || fresh.GetLineCount() <= 1);
        sameAsFresh();
        EXPECT_FALSE(m_core.FollowShorterFile()) << "found once";
        m_core.CloseFile();
        // Closing clears the cut-short state.
        EXPECT_FALSE(m_core.IsCutShort());
    }
    // In edit mode the buffer stands for lines of the working copy, which is as it was.
    const fs::path path = Write("edited.txt", NumberedLines(100));
    ASSERT_TRUE(Open(path));
    std::u16string message;
    ASSERT_TRUE(m_core.BeginEditMode(message));
    const std::u16string typed = m_buffer.GetText();
    // Cut to 10 bytes while editing; the buffer is left unchanged, and the file is not reported as
    // cut short.
    fs::resize_file(path, 10);
    EXPECT_FALSE(m_core.FollowShorterFile());
    m_core.Scroll(kScrollLine, true, 0, message);
    EXPECT_EQ(m_buffer.GetText(), typed);
    EXPECT_FALSE(m_core.IsCutShort());
    m_core.CloseFile();
}

TEST_F(LargeFileViewer, AFileChangedOnDiskIsOverwrittenOnlyOnYes) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        const fs::path path = Write("a.txt", "one\ntwo\n");
        ASSERT_TRUE(Open(path));
        std::u16string message;
        ASSERT_TRUE(m_core.BeginEditMode(message));
        // The file is replaced after edit mode began.
        WriteFileBytes(path, "someone else's\n");
        const LLargeFileSaveResult r = m_core.SaveChanges(u"one\n2\n", false);
        // Without an overwrite the save stops to ask; the other writer's bytes stay on disk, and
        // edit mode is kept.
        EXPECT_EQ(r.outcome, LLargeFileSaveOutcome::AskOverwrite);
        EXPECT_EQ(r.message, u"The file was changed on disk since editing started. Overwrite?");
        EXPECT_TRUE(m_core.IsEditMode());
        EXPECT_EQ(ReadFileBytes(path), "someone else's\n");
        if (yes) {
            EXPECT_EQ(m_core.SaveChanges(u"one\n2\n", true).outcome, LLargeFileSaveOutcome::Saved);
            EXPECT_EQ(ReadFileBytes(path), "one\n2\n");
        } else {
            // Discarding loads the window from the file as it now is.
            EXPECT_TRUE(m_core.DiscardChanges(message));
            EXPECT_EQ(ReadFileBytes(path), "someone else's\n");
            EXPECT_EQ(m_buffer.GetText(), u"someone else's\n") << "the window shows the file again";
        }
        m_core.CloseFile();
        EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"a.txt"});
    }
}

// Begin, save and discard with each file operation failing in turn (an I/O error, a full disk):
// the file is its old or its new bytes, a failed save keeps edit mode, and saving again once the
// fault is gone writes the new bytes exactly (the copy already holding them or not).
TEST_F(LargeFileViewer, EveryFailingFileOperationKeepsTheFileWhole) {
    const std::string before = "one\r\ntwo\r\nthree";
    const std::string after = "one\r\n2\r\nthree";
    // Each error code is tried on both paths, save and discard.
    for (const int error : {EIO, ENOSPC}) {
        for (const bool discard : {false, true}) {
            int failures = 0;
            // n picks the one file operation that fails; 1 to 99 covers each operation until one
            // is no longer reached.
            for (long n = 1; n < 100; ++n) {
                SCOPED_TRACE("error " + std::to_string(error) + (discard ? " discard" : " save") +
                             ", operation " + std::to_string(n));
                const fs::path path = Write("f.txt", before);
                ASSERT_TRUE(Open(path));
                std::u16string message;
                // Arms the failure of operation n with this error; 0 below disarms it before the
                // file is checked.
                qv::ArmFileOperationFailure(n, error);
                bool ok = m_core.BeginEditMode(message);
                if (!ok) {
                    EXPECT_FALSE(m_core.IsEditMode());
                }
                if (ok && !discard) {
                    const LLargeFileSaveResult r = m_core.SaveChanges(u"one\r\n2\r\nthree", false);
                    ok = r.outcome == LLargeFileSaveOutcome::Saved;
                    if (!ok) {
                        EXPECT_EQ(r.outcome, LLargeFileSaveOutcome::Failed);
                        // Edit mode ends only once the copy is in place (its folder unsynced).
                        EXPECT_TRUE(m_core.IsEditMode() || ReadFileBytes(path) == after);
                        message = r.message;
                    }
                } else if (ok) {
                    ok = m_core.DiscardChanges(message);
                    EXPECT_FALSE(m_core.IsEditMode());
                }
                // The count is read before disarming; fewer operations than n mean that the fault
                // never fired, so no later n can fire either, and the loop ends after this round.
                const long seen = qv::FileOperationsSeen();
                qv::ArmFileOperationFailure(0);
                const std::string now = ReadFileBytes(path);
                // Whatever step failed, the file holds its old or its new bytes, never a mix.
                EXPECT_TRUE(now == before || now == after) << now;
                if (discard) {
                    EXPECT_EQ(now, before);
                }
                if (!ok) {
                    ++failures;
                    EXPECT_FALSE(message.empty()) << "a failure says why";
                }
                // A save still in edit mode is tried again, with overwrite allowed, and must then
                // write the new bytes exactly.
                if (m_core.IsEditMode()) {
                    const LLargeFileSaveResult again = m_core.SaveChanges(u"one\r\n2\r\nthree", true);
                    EXPECT_EQ(again.outcome, LLargeFileSaveOutcome::Saved) << qv::U8(again.message);
                    EXPECT_EQ(ReadFileBytes(path), after);
                }
                m_core.CloseFile();
                // Files left beside f.txt are removed so that the next round starts with one file.
                for (const std::string& name : FolderEntries(m_dir.path()))
                    if (name != "f.txt")
                        fs::remove(m_dir / name);
                if (seen < n)
                    break;
            }
            // More than three operations must have failed, so the failures did reach the code.
            EXPECT_GT(failures, 3);
        }
    }
}

TEST_F(LargeFileViewer, AStoppedScanOpensNothing) {
    struct StopAtOnce final : LLineDetectionCallBacks {
        // Returning false from the first progress call stops the line scan at once.
        bool OnProgress(std::uint64_t) override { return false; }
    } stop;
    const fs::path path = Write("a.txt", NumberedLines(10));
    EXPECT_FALSE(m_core.OpenFile(U16Path(path), &stop));
    EXPECT_FALSE(m_core.IsOpen());
    EXPECT_TRUE(m_core.GetFile().WasStopped());
    // The open fails with a message that begins with this prefix.
    EXPECT_EQ(m_core.GetErrorText().rfind(u"An error occurred on opening the file!\n", 0), 0u);
}

} // namespace

// Edit mode's copy and a save in their steps (as a worker runs them), each stopped: the stopped
// copy leaves view mode and no copy; the stopped save keeps edit mode, the copy and the file as
// they were, says nothing, and a save after it writes the edit.
TEST_F(LargeFileViewer, StoppedCopyOrSaveLeavesTheStateBefore) {
    struct StopAtOnce final : LLineDetectionCallBacks {
        bool OnProgress(std::uint64_t) override { return false; }
    } stop;
    const std::string before = NumberedLines(3);
    const fs::path path = Write("a.txt", before);
    ASSERT_TRUE(Open(path));
    std::u16string message;
    // Edit mode in three steps: PrepareEditMode, then MakeWorkingCopy with the callbacks, then
    // FinishEditMode with the copy's result.
    ASSERT_TRUE(m_core.PrepareEditMode(message));
    // The stopped copy makes FinishEditMode fail with no message, and no copy remains in the
    // folder.
    EXPECT_FALSE(m_core.FinishEditMode(m_core.MakeWorkingCopy(&stop), message));
    EXPECT_TRUE(message.empty()) << "stopped: no error";
    EXPECT_FALSE(m_core.IsEditMode());
    EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"a.txt"});

    ASSERT_TRUE(m_core.PrepareEditMode(message));
    ASSERT_TRUE(m_core.FinishEditMode(m_core.MakeWorkingCopy(nullptr), message)) << qv::U8(message);
    ASSERT_TRUE(m_buffer.ReplaceLine(1, u"two"));
    LLargeFileSaveResult result;
    // A save in the same manner: PrepareSave fills result only when it returns false, then
    // WriteSave, then FinishSave.
    ASSERT_TRUE(m_core.PrepareSave(m_buffer.GetText(), false, result));
    EXPECT_EQ(m_core.GetSaveWork(), 2 * (before.size() - 3)) << "the copy written, then scanned";
    // The stopped save fails with an empty message, keeps edit mode and the copy, and leaves the
    // file's bytes as they were.
    result = m_core.FinishSave(m_core.WriteSave(&stop));
    EXPECT_EQ(result.outcome, LLargeFileSaveOutcome::Failed);
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(m_core.IsEditMode());
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FolderEntries(m_dir.path()).size(), 2u) << "the file and its copy";

    ASSERT_TRUE(m_core.PrepareSave(m_buffer.GetText(), false, result));
    // A full save writes the edit, ends edit mode and removes the copy.
    EXPECT_EQ(m_core.FinishSave(m_core.WriteSave(nullptr)).outcome, LLargeFileSaveOutcome::Saved);
    EXPECT_EQ(ReadFileBytes(path), "line 1\ntwo\nline 3\n");
    EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"a.txt"});
}
