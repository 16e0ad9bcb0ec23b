#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/lines/LLineBasedFile.h"
#include "engine/lines/LLineDetector.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/TextFiles.h"
#include "platform/FaultPoint.h"
#include "platform/LeftoverFiles.h"
#include "platform/Utf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::test::FolderEntries;
using qv::test::ReadFileBytes;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

namespace {

// Lines as the model cuts them, byte by byte: CR, LF, or a pair of the two in either order ends a
// line. The empty last line after a final break is not listed (the model leaves it out too);
// count is the number of lines the model counts.
std::vector<std::string> ReferenceLines(const std::string& bytes, std::uint64_t* count = nullptr) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        current += c;
        if (c != '\r' && c != '\n')
            continue;
        if (i + 1 < bytes.size() && (bytes[i + 1] == '\r' || bytes[i + 1] == '\n') && bytes[i + 1] != c)
            current += bytes[++i];
        lines.push_back(current);
        current.clear();
    }
    const bool endsWithBreak = current.empty();
    if (!current.empty())
        lines.push_back(current);
    if (count)
        *count = lines.size() + (endsWithBreak ? 1 : 0);
    return lines;
}

std::string Utf16(std::u16string_view text, bool bigEndian, bool bom) {
    std::string out;
    if (bom)
        out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

struct Indexed {
    LLineIndex index;
    std::uint64_t lines = 0;
    std::uint32_t ending = kLineEndingNone;
};

Indexed BuildIndex(const fs::path& file, std::uint32_t blockSize, bool split, std::uint64_t step) {
    LLineDetector detector(nullptr, 0, blockSize);
    Indexed result;
    const std::u16string path = U16Path(file);
    EXPECT_TRUE(detector.BuildIndex(&path, nullptr, result.index, split, step, LLineIndexEntry{}));
    result.lines = detector.GetLineCount();
    result.ending = detector.GetLineEnding();
    return result;
}

bool SameIndex(const LLineIndex& a, const LLineIndex& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].line != b[i].line || a[i].offset != b[i].offset || a[i].realLineStart != b[i].realLineStart)
            return false;
    return true;
}

std::vector<std::string> AllLineBytes(LLineBasedFile& file) {
    std::vector<std::string> lines;
    int status = -1;
    EXPECT_TRUE(file.GetLineBytes(0, file.GetLineCount() - 1, lines, status)) << status;
    return lines;
}

class LineModel : public testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = m_dir / name;
        WriteFileBytes(path, bytes);
        return path;
    }
    TempDir m_dir;
};

} // namespace

TEST_F(LineModel, CountsEndingsAndIndexEntries) {
    struct Case {
        const char* label;
        std::string bytes;
        std::uint64_t lines;
        std::uint32_t ending;
    };
    std::string fiveThousand;
    for (int i = 0; i < 5000; ++i)
        fiveThousand += "line\n";
    // A CR LF pair that straddles the first block boundary.
    std::string straddling(32767, 'x');
    straddling += "\r\nnext";
    const Case cases[] = {
        {"CR LF", "a\r\nb", 2, kLineEndingCRLF},
        {"two LFs are two breaks", "a\n\nb", 3, kLineEndingLF},
        {"lone CR", "a\rb\r", 3, kLineEndingCR},
        {"LF CR is one break", "a\n\rb", 2, kLineEndingCRLF},
        {"no break", "abc", 1, kLineEndingNone},
        {"empty", "", 1, kLineEndingNone},
        {"pair across blocks", straddling, 2, kLineEndingCRLF},
        {"5000 lines and a final break", fiveThousand, 5001, kLineEndingLF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path path = Write("f.txt", c.bytes);
        const Indexed indexed =
            BuildIndex(path, LLineDetector::kBlockSize, false, LLineBasedFile::kIndexStep);
        EXPECT_EQ(indexed.lines, c.lines);
        EXPECT_EQ(indexed.ending, c.ending);
        // The start, an entry each 5000 lines, and the closing entry at the end.
        ASSERT_GE(indexed.index.size(), 2u);
        EXPECT_EQ(indexed.index.back().offset, c.bytes.size());
        EXPECT_FALSE(indexed.index.back().realLineStart);
    }
    const Indexed five =
        BuildIndex(m_dir / "f.txt", LLineDetector::kBlockSize, false, LLineBasedFile::kIndexStep);
    ASSERT_EQ(five.index.size(), 3u);
    EXPECT_EQ(five.index[1].line, 5000u);
    EXPECT_EQ(five.index[1].offset, fiveThousand.size());
    EXPECT_TRUE(five.index[1].realLineStart);
}

// However the data is cut into blocks, the index is the same: breaks, pairs, splits and UTF-8
// and UTF-16 characters across block ends.
TEST_F(LineModel, OneIndexForEveryBlockSize) {
    std::mt19937 random(17);
    std::string text;
    const char* pieces[] = {"a", "\r", "\n", "\r\n", "\n\r", "é", "上", "😀", "xyz", " "};
    for (int i = 0; i < 6000; ++i)
        text += pieces[random() % std::size(pieces)];
    text += std::string(1500, 'L') + "é" + std::string(900, 'M') + "\n" + std::string(401, 'N');
    const std::u16string wide = qv::U16(text);
    const struct {
        const char* label;
        std::string bytes;
    } inputs[] = {
        {"UTF-8", text}, {"UTF-16LE", Utf16(wide, false, true)}, {"UTF-16BE", Utf16(wide, true, true)}};
    for (const auto& input : inputs) {
        const fs::path path = Write("blocks.txt", input.bytes);
        for (const bool split : {false, true}) {
            for (const std::uint64_t step : {std::uint64_t{1}, LLineBasedFile::kIndexStep}) {
                SCOPED_TRACE(std::string(input.label) + (split ? " split" : "") + " step " +
                             std::to_string(step));
                const Indexed whole = BuildIndex(path, LLineDetector::kBlockSize, split, step);
                for (const std::uint32_t block : {1u, 2u, 3u, 5u, 63u, 64u, 65u, 401u, 4096u, 32767u}) {
                    const Indexed cut = BuildIndex(path, block, split, step);
                    EXPECT_TRUE(SameIndex(whole.index, cut.index)) << "block size " << block;
                    EXPECT_EQ(whole.lines, cut.lines);
                    EXPECT_EQ(whole.ending, cut.ending);
                }
            }
        }
    }
}

TEST_F(LineModel, LinesReadBackAsTheyStandInEveryEncoding) {
    // U+4E0A and U+0A0D carry a LF or CR byte in one half: neither is a break.
    const std::u16string text = u"\uFEFF上海\r\n\u0A0D\u4E0Ax\n\n😀end";
    const std::vector<std::u16string> expected = {u"\uFEFF上海\r\n", u"\u0A0D\u4E0Ax\n", u"\n", u"😀end"};
    const struct {
        const char* label;
        std::string bytes;
        std::uint32_t codePage;
    } inputs[] = {
        {"UTF-8", qv::U8(text), kCodePageUtf8},
        {"UTF-16LE", Utf16(text, false, false), kCodePageUtf16LE},
        {"UTF-16BE", Utf16(text, true, false), kCodePageUtf16BE},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.label);
        const fs::path path = Write("cjk.txt", input.bytes);
        LLineBasedFile file;
        const std::u16string name = U16Path(path);
        ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, true)) << qv::U8(file.GetErrorText());
        EXPECT_EQ(file.GetCodePage(), input.codePage);
        EXPECT_EQ(file.GetLineCount(), 4u);
        std::vector<LLineContent> lines;
        int status = -1;
        ASSERT_TRUE(file.GetLines(0, 3, lines, status));
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(qv::U8(lines[i].text), qv::U8(expected[i])) << i;
            EXPECT_EQ(lines[i].line, i);
        }
        EXPECT_TRUE(file.LinesReencodeExactly(0, 3));
    }
    // The same from memory: the program's own UTF-16 text.
    LMemChunkBuffer memory;
    memory.AppendString(u"a;b\r\nc");
    LLineBasedFile file;
    ASSERT_TRUE(file.Open(nullptr, &memory, nullptr, false, true));
    EXPECT_TRUE(file.IsOpen());
    std::vector<LLineContent> lines;
    int status = -1;
    ASSERT_TRUE(file.GetLines(1, 1, lines, status));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, u"c");
}

TEST_F(LineModel, LongLinesSplitOnCharacterStarts) {
    // 1000 bytes without a break are three segments.
    const fs::path plain = Write("long.txt", std::string(1000, 'x'));
    EXPECT_EQ(BuildIndex(plain, LLineDetector::kBlockSize, true, 1).lines, 3u);
    EXPECT_EQ(BuildIndex(plain, LLineDetector::kBlockSize, false, 1).lines, 1u);

    // A split that falls inside a UTF-8 character moves back to its first byte.
    const fs::path utf8 = Write("utf8.txt", std::string(400, 'x') + "€" + std::string(600, 'y'));
    const Indexed indexed = BuildIndex(utf8, LLineDetector::kBlockSize, true, 1);
    ASSERT_GE(indexed.index.size(), 3u);
    EXPECT_EQ(indexed.index[1].offset, 400u);
    EXPECT_FALSE(indexed.index[1].realLineStart);

    // Neither half of a surrogate pair is cut off, in any split segment.
    std::u16string emoji;
    for (int i = 0; i < 700; ++i)
        emoji += u"a😀";
    for (const bool bigEndian : {false, true}) {
        const fs::path path = Write("wide.txt", Utf16(emoji, bigEndian, true));
        LLineBasedFile file;
        const std::u16string name = U16Path(path);
        ASSERT_TRUE(file.Open(&name, nullptr, nullptr, true, true));
        EXPECT_GT(file.GetLineCount(), 5u);
        std::vector<LLineContent> lines;
        int status = -1;
        ASSERT_TRUE(file.GetLines(0, file.GetLineCount() - 1, lines, status));
        std::u16string joined;
        for (const auto& line : lines) {
            ASSERT_FALSE(line.text.empty());
            EXPECT_FALSE(line.text.front() >= 0xDC00 && line.text.front() <= 0xDFFF) << line.line;
            EXPECT_FALSE(line.text.back() >= 0xD800 && line.text.back() <= 0xDBFF) << line.line;
            joined += line.text;
        }
        EXPECT_EQ(joined, u"\uFEFF" + emoji);
    }
}

TEST_F(LineModel, GetLinesStatuses) {
    const fs::path path = Write("s.txt", "one\n" + std::string(8001, 'x') + "\nthree\n");
    LLineBasedFile file;
    std::vector<LLineContent> lines;
    int status = -1;
    EXPECT_FALSE(file.GetLines(0, 0, lines, status)) << "no index before the first Open";
    const std::u16string name = U16Path(path);
    ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, true));
    EXPECT_EQ(file.GetLineCount(), 4u);
    EXPECT_FALSE(file.GetLines(2, 1, lines, status));
    EXPECT_EQ(status, kLinesOutOfRange);
    EXPECT_FALSE(file.GetLines(4, 9, lines, status));
    EXPECT_EQ(status, kLinesOutOfRange);
    EXPECT_FALSE(file.GetLines(0, 1, lines, status));
    EXPECT_EQ(status, kLinesTooLong);
    EXPECT_EQ(qv::U8(file.GetErrorText()), "Line 2 is longer than 8000 bytes");
    // A range past the end gives the lines there are; the empty last line is left out.
    ASSERT_TRUE(file.GetLines(2, 100, lines, status));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, u"three\n");
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.GetLines(0, 0, lines, status));
    EXPECT_EQ(status, kLinesNoIndex);
    // A file that cannot be read.
    const std::u16string missing = U16Path(m_dir / "missing.txt");
    EXPECT_FALSE(file.Open(&missing, nullptr, nullptr, false, true));
    EXPECT_NE(qv::U8(file.GetErrorText()).find("No such file or directory"), std::string::npos);
}

TEST_F(LineModel, ReencodeCheckFindsBytesThatWouldChange) {
    const fs::path path = Write("mixed.txt", "ok\nbad \xFF byte\ncaf\xE9\n");
    LLineBasedFile file;
    const std::u16string name = U16Path(path);
    ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, true));
    EXPECT_TRUE(file.LinesReencodeExactly(0, 0));
    EXPECT_FALSE(file.LinesReencodeExactly(1, 1)) << "an invalid UTF-8 byte reads as U+FFFD";
    EXPECT_FALSE(file.LinesReencodeExactly(0, 2));
    ASSERT_TRUE(file.SetCodePage(1252));
    EXPECT_TRUE(file.LinesReencodeExactly(2, 2));
    std::vector<LLineContent> lines;
    int status = -1;
    ASSERT_TRUE(file.GetLines(2, 2, lines, status));
    EXPECT_EQ(lines[0].text, u"café\n");
    EXPECT_FALSE(file.SetCodePage(4242));
    EXPECT_EQ(file.GetCodePage(), 1252u);
}

// Random edits on a working copy, each checked against a list of lines kept in memory, on files
// large enough to span several index stretches.
TEST_F(LineModel, ReplaceLinesMatchesALineList) {
    std::mt19937 random(4711);
    const char* ends[] = {"\n", "\r\n", "\r", ""};
    auto randomLines = [&](int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) {
            bytes += std::string(random() % 12, static_cast<char>('a' + random() % 26));
            bytes += ends[random() % 3];
        }
        if (random() % 2)
            bytes += "tail";
        return bytes;
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string bytes = randomLines(round < 2 ? 30 : 12000);
        const std::string original = bytes;
        const fs::path path = Write("edit.txt", bytes);
        LLineBasedFile file;
        const std::u16string name = U16Path(path);
        ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, true));
        ASSERT_TRUE(file.CreateWorkingCopy()) << qv::U8(file.GetErrorText());
        for (int edit = 0; edit < 25; ++edit) {
            std::vector<std::string> model = ReferenceLines(bytes);
            std::uint64_t count = 0;
            ReferenceLines(bytes, &count);
            ASSERT_EQ(file.GetLineCount(), count);
            const std::uint64_t first = random() % count;
            const std::uint64_t last = first + random() % std::min<std::uint64_t>(count - first, 8000);
            const std::string replacement = edit % 5 == 0 ? std::string() : randomLines(1 + random() % 4);
            ASSERT_TRUE(file.ReplaceLines(first, last, replacement.data(), replacement.size()))
                << qv::U8(file.GetErrorText());
            // The lines before first, the new bytes, the lines after last.
            std::string expected;
            for (std::uint64_t i = 0; i < first && i < model.size(); ++i)
                expected += model[i];
            expected += replacement;
            for (std::uint64_t i = last + 1; i < model.size(); ++i)
                expected += model[i];
            bytes = expected;
            ASSERT_EQ(ReadFileBytes(qv::PathToNative(file.GetWorkingPath())), bytes);
            ASSERT_EQ(AllLineBytes(file), ReferenceLines(bytes));
        }
        EXPECT_EQ(ReadFileBytes(path), original) << "the file waits for the commit";
        ASSERT_TRUE(file.CommitWorkingCopy()) << qv::U8(file.GetErrorText());
        EXPECT_EQ(ReadFileBytes(path), bytes);
        EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"edit.txt"});
    }
}

TEST_F(LineModel, WorkingCopyBesideTheFileWithItsMode) {
    fs::create_directory(m_dir / "data");
    const fs::path path = Write("data/f.txt", "a\nb\nc\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    fs::create_symlink(path, m_dir / "link.txt");
    LLineBasedFile file;
    const std::u16string name = U16Path(m_dir / "link.txt");
    ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, true));
    ASSERT_TRUE(file.CreateWorkingCopy());
    EXPECT_FALSE(file.CreateWorkingCopy()) << "one copy at a time";
    const fs::path copy = qv::PathToNative(file.GetWorkingPath());
    EXPECT_EQ(copy.parent_path(), m_dir / "data") << "beside the link's target";
    const std::string copyName = copy.filename().string();
    ASSERT_EQ(copyName.size(), 40u);
    EXPECT_EQ(copyName.substr(36), ".bak");
    for (std::size_t i = 0; i < 36; ++i)
        EXPECT_TRUE(i == 8 || i == 13 || i == 18 || i == 23 ? copyName[i] == '-' : std::isxdigit(copyName[i]))
            << copyName;
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The last lines: no tail. No bytes: the lines go.
    ASSERT_TRUE(file.ReplaceLines(2, 3, "C\n", 2));
    EXPECT_EQ(ReadFileBytes(copy), "a\nb\nC\n");
    ASSERT_TRUE(file.ReplaceLines(0, 0, nullptr, 0));
    EXPECT_EQ(ReadFileBytes(copy), "b\nC\n");
    EXPECT_EQ(ReadFileBytes(path), "a\nb\nc\n") << "the file waits for the commit";
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ASSERT_TRUE(file.CommitWorkingCopy());
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.txt"));
    EXPECT_EQ(ReadFileBytes(path), "b\nC\n");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(m_dir / "data"), std::vector<std::string>{"f.txt"});
    EXPECT_FALSE(file.CommitWorkingCopy()) << "nothing to commit";
    EXPECT_FALSE(file.ReplaceLines(0, 0, "x", 1)) << "edits need a working copy";
}

// A working copy is as large as its file: one that a killed process left is removed by a later
// start (the ledger names it), while a live process's copy and the file itself stay.
TEST_F(LineModel, AKilledProcesssWorkingCopyIsRemovedByALaterStart) {
    qv::test::ScopedEnv state("XDG_STATE_HOME", (m_dir / "state").string().c_str());
    const fs::path path = Write("f.txt", "a\nb\nc\n");
    const std::u16string name = U16Path(path);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* file = new LLineBasedFile; // never closed: the process is killed with its copy
        const bool made = file->Open(&name, nullptr, nullptr, false, true) && file->CreateWorkingCopy();
        [[maybe_unused]] const ssize_t told = write(ready[1], made ? "y" : "n", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char made = 0;
    ASSERT_EQ(read(ready[0], &made, 1), 1);
    close(ready[0]);
    ASSERT_EQ(made, 'y');
    ASSERT_EQ(FolderEntries(m_dir.path()).size(), 3u) << "the file, its copy and the state folder";
    // While its process lives, its copy stays.
    EXPECT_EQ(qv::RemoveLeftoverFiles(), 0);
    EXPECT_EQ(FolderEntries(m_dir.path()).size(), 3u);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    // This process's own copy is a live one too.
    LLineBasedFile mine;
    ASSERT_TRUE(mine.Open(&name, nullptr, nullptr, false, true));
    ASSERT_TRUE(mine.CreateWorkingCopy());
    const fs::path own = qv::PathToNative(mine.GetWorkingPath());
    EXPECT_EQ(qv::RemoveLeftoverFiles(), 1);
    EXPECT_TRUE(fs::exists(own));
    EXPECT_EQ(ReadFileBytes(path), "a\nb\nc\n");
    EXPECT_EQ(FolderEntries(m_dir.path()).size(), 3u) << "the killed process's copy went";
    ASSERT_TRUE(mine.DiscardWorkingCopy());
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(qv::RemoveLeftoverFiles(), 0);
}

TEST_F(LineModel, CommitRefusesAFileChangedOnDisk) {
    const fs::path path = Write("f.txt", "a\nb\n");
    LLineBasedFile file;
    const std::u16string name = U16Path(path);
    ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, true));
    ASSERT_TRUE(file.CreateWorkingCopy());
    ASSERT_TRUE(file.ReplaceLines(0, 0, "A\n", 2));
    WriteFileBytes(path, "someone else's\n");
    EXPECT_FALSE(file.CommitWorkingCopy());
    EXPECT_NE(qv::U8(file.GetErrorText()).find("changed on disk"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(path), "someone else's\n");
    EXPECT_TRUE(file.IsWorkingCopyActive());
    ASSERT_TRUE(file.CommitWorkingCopy(true)) << "unless told to overwrite";
    EXPECT_EQ(ReadFileBytes(path), "A\nb\n");

    // Opened without the direct flag, the copy is made at once and dropped by Close.
    ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, false));
    EXPECT_TRUE(file.IsWorkingCopyActive());
    ASSERT_TRUE(file.ReplaceLines(1, 1, "B\n", 2));
    file.Close();
    EXPECT_EQ(ReadFileBytes(path), "A\nb\n");
    EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"f.txt"});
}

// Each file operation of making the copy, replacing lines and committing fails in turn: the file
// is always its old or its new bytes, and a failed replace leaves the copy as it was.
TEST_F(LineModel, EveryFailingFileOperationKeepsTheFileWhole) {
    const std::string before = "one\ntwo\nthree\n";
    const std::string after = "one\n2\nthree\n";
    long failures = 0;
    for (long n = 1; n < 200; ++n) {
        SCOPED_TRACE("operation " + std::to_string(n));
        const fs::path path = Write("f.txt", before);
        const std::u16string name = U16Path(path);
        LLineBasedFile file;
        ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, true));
        qv::ArmFileOperationFailure(n);
        bool ok = file.CreateWorkingCopy();
        std::string copyBefore;
        if (ok) {
            copyBefore = ReadFileBytes(qv::PathToNative(file.GetWorkingPath()));
            EXPECT_EQ(copyBefore, before);
            ok = file.ReplaceLines(1, 1, "2\n", 2);
            const std::string copyNow = ReadFileBytes(qv::PathToNative(file.GetWorkingPath()));
            EXPECT_TRUE(copyNow == (ok ? after : before) || (!ok && copyNow == after)) << copyNow;
        }
        if (ok)
            ok = file.CommitWorkingCopy();
        const long seen = qv::FileOperationsSeen();
        qv::ArmFileOperationFailure(0);
        const std::string now = ReadFileBytes(path);
        EXPECT_TRUE(now == before || now == after) << now;
        if (!ok) {
            ++failures;
            EXPECT_FALSE(file.GetErrorText().empty());
        }
        if (file.IsWorkingCopyActive())
            fs::remove(qv::PathToNative(file.GetWorkingPath()));
        file.Close();
        EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"f.txt"});
        if (seen < n) {
            EXPECT_TRUE(ok) << "no failure was injected";
            EXPECT_EQ(now, after);
            break;
        }
    }
    EXPECT_GT(failures, 10);
}

// Progress that asks to stop at its n-th call (0: never), noting whether the file still heeded
// a stop then.
class StopAtCall final : public LLineDetectionCallBacks {
public:
    StopAtCall(const LLineBasedFile& file, int stopAt) : m_file(file), m_stopAt(stopAt) {}
    bool OnProgress(std::uint64_t bytes) override {
        reported += bytes;
        if (++calls != m_stopAt)
            return true;
        heededAtStop = m_file.HeedsStop();
        return false;
    }
    int calls = 0;
    std::uint64_t reported = 0;
    bool heededAtStop = false;

private:
    const LLineBasedFile& m_file;
    int m_stopAt;
};

// Making the copy and replacing lines in it report their bytes and can be stopped at every step
// until the result is put in place: a stopped copy leaves no file behind, a stopped replacement
// leaves the copy as it was; past that point a stop is not heeded and the work completes.
TEST_F(LineModel, CopyAndReplacementStopAtEveryStepUntilInPlace) {
    std::string before;
    for (int i = 0; before.size() < (64u << 10); ++i)
        before += "line " + std::to_string(i) + " of the file\n";
    std::string after = before;
    const std::size_t secondLine = after.find('\n') + 1;
    after.replace(secondLine, after.find('\n', secondLine) + 1 - secondLine, "2\n");
    const fs::path path = Write("f.txt", before);
    const std::u16string name = U16Path(path);

    bool copied = false;
    for (int stopAt = 1; !copied; ++stopAt) {
        SCOPED_TRACE("copy stopped at call " + std::to_string(stopAt));
        ASSERT_LT(stopAt, 20);
        LLineBasedFile file;
        ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, true));
        StopAtCall progress(file, stopAt);
        copied = file.CreateWorkingCopy(&progress);
        EXPECT_FALSE(file.HeedsStop()) << "only while it works";
        if (copied) {
            EXPECT_FALSE(progress.heededAtStop);
            EXPECT_EQ(progress.reported, before.size());
            EXPECT_EQ(ReadFileBytes(qv::PathToNative(file.GetWorkingPath())), before);
            file.DiscardWorkingCopy();
        } else {
            EXPECT_TRUE(progress.heededAtStop);
            EXPECT_TRUE(file.WasStopped());
            EXPECT_FALSE(file.IsWorkingCopyActive());
        }
        EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"f.txt"});
    }

    bool replaced = false;
    for (int stopAt = 1; !replaced; ++stopAt) {
        SCOPED_TRACE("replacement stopped at call " + std::to_string(stopAt));
        ASSERT_LT(stopAt, 40);
        LLineBasedFile file;
        ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, true));
        ASSERT_TRUE(file.CreateWorkingCopy());
        const fs::path copy = qv::PathToNative(file.GetWorkingPath());
        StopAtCall progress(file, stopAt);
        replaced = file.ReplaceLines(1, 1, "2\n", 2, &progress);
        if (replaced) {
            EXPECT_FALSE(progress.heededAtStop) << "the scan of the new copy is not stopped";
            EXPECT_EQ(file.GetCopyEditCount(), 1u);
            EXPECT_EQ(ReadFileBytes(copy), after);
            EXPECT_EQ(progress.reported, 2 * after.size()) << "written, then scanned";
            std::vector<LLineContent> lines;
            int status = -1;
            ASSERT_TRUE(file.GetLines(1, 1, lines, status));
            EXPECT_EQ(lines.at(0).text, u"2\n");
        } else {
            EXPECT_TRUE(progress.heededAtStop);
            EXPECT_TRUE(file.WasStopped());
            EXPECT_EQ(file.GetCopyEditCount(), 0u);
            EXPECT_EQ(ReadFileBytes(copy), before);
            // The copy is still the one to edit.
            ASSERT_TRUE(file.ReplaceLines(1, 1, "2\n", 2));
            EXPECT_EQ(ReadFileBytes(copy), after);
        }
        EXPECT_EQ(ReadFileBytes(path), before);
        file.DiscardWorkingCopy();
        EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"f.txt"});
    }
}

// A writer killed at any moment of making the copy, replacing or committing leaves the file whole.
TEST_F(LineModel, KilledWhileReplacingLeavesTheOldOrTheNewFile) {
    std::string before;
    for (int i = 0; i < 100000; ++i)
        before += "line " + std::to_string(i) + "\n";
    const std::string replacement(1 << 20, 'r');
    std::string after = "line 0\n" + replacement;
    after += before.substr(before.find("line 2\n"));
    const fs::path path = m_dir / "big.txt";
    // pause: the writer stops itself before the commit, where the test kills it.
    auto startWriter = [&](bool pause) {
        WriteFileBytes(path, before);
        const pid_t pid = fork();
        if (pid == 0) {
            LLineBasedFile file;
            const std::u16string name = U16Path(path);
            bool ok = file.Open(&name, nullptr, nullptr, false, true) && file.CreateWorkingCopy() &&
                      file.ReplaceLines(1, 1, replacement.data(), replacement.size());
            if (pause)
                raise(SIGSTOP);
            ok = ok && file.CommitWorkingCopy();
            _exit(ok ? 0 : 1);
        }
        return pid;
    };
    auto checkLeftovers = [&](const std::string& round) {
        const std::string now = ReadFileBytes(path);
        EXPECT_TRUE(now == before || now == after) << round << ": " << now.size() << " bytes";
        // A working copy left behind is a whole copy of one of the two.
        for (const auto& entry : fs::directory_iterator(m_dir.path())) {
            if (entry.path() == path)
                continue;
            const std::string left = ReadFileBytes(entry.path());
            EXPECT_TRUE(left == before || left == after) << entry.path();
            fs::remove(entry.path());
        }
        return now;
    };
    // A whole run first, to spread the kills over its length.
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(startWriter(false), &status, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(ReadFileBytes(path), after);
    // Killed with the copy made and replaced, before the commit: the old file.
    const pid_t paused = startWriter(true);
    ASSERT_EQ(waitpid(paused, &status, WUNTRACED), paused);
    ASSERT_TRUE(WIFSTOPPED(status));
    kill(paused, SIGKILL);
    waitpid(paused, &status, 0);
    EXPECT_EQ(checkLeftovers("before the commit"), before);
    // Killed at moments spread over a run: whichever moment each kill meets, the file is whole.
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        const pid_t pid = startWriter(false);
        std::this_thread::sleep_for(whole * round / kRounds);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        checkLeftovers("round " + std::to_string(round));
    }
}

// Lines are read by offset: only a regular file opens, and a FIFO without a writer is refused
// at once instead of blocking the open (the Large File Viewer's worker, qv-lines).
TEST_F(LineModel, AnythingButARegularFileIsRefusedWithoutBlocking) {
    const fs::path fifo = m_dir / "f.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {{fifo, ": not a regular file: a FIFO"}, {m_dir.path(), ": not a regular file: a folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const std::u16string path = U16Path(c.path);
        // On a thread: a call stuck waiting for a writer fails the test, and a writer frees it.
        auto opened = std::async(std::launch::async, [&] {
            std::vector<std::u16string> errors;
            for (const bool direct : {true, false}) {
                LLineBasedFile file;
                EXPECT_FALSE(file.Open(&path, nullptr, nullptr, false, direct));
                errors.push_back(file.GetErrorText());
            }
            LLineDetector detector(nullptr);
            LLineIndex index;
            EXPECT_FALSE(detector.BuildIndex(&path, nullptr, index, false, 1, LLineIndexEntry{}));
            errors.push_back(detector.GetErrorText());
            LLineDetector::LineTexts texts;
            LLineDetector::ReadLineTexts(path, {1}, texts);
            EXPECT_TRUE(texts.empty());
            return errors;
        });
        if (opened.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            ADD_FAILURE() << "blocked on the FIFO";
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            opened.wait();
            close(writer);
        }
        for (const std::u16string& error : opened.get())
            EXPECT_EQ(qv::U8(error), c.path.string() + c.reason);
    }
}

TEST_F(LineModel, CopyRangeAndLineTexts) {
    const std::string bytes = std::string(5000, 'q');
    const fs::path source = Write("src.bin", bytes);
    const fs::path target = m_dir / "dst.bin";
    const int in = open(source.c_str(), O_RDONLY);
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    EXPECT_TRUE(LLineBasedFile::CopyRange(in, out, 100, 4096));
    EXPECT_TRUE(LLineBasedFile::CopyRange(in, out, 4990, 4096)) << "stops at the end of the source";
    close(in);
    close(out);
    EXPECT_EQ(ReadFileBytes(target).size(), 4096u + 10u);

    const fs::path text = Write("t.txt", std::string("first\r\nsecond\n\0\0third\n\nlast", 27));
    LLineDetector::LineTexts texts;
    LLineDetector::ReadLineTexts(U16Path(text), {5, 2, 2, 1, 3, 4}, texts);
    ASSERT_EQ(texts.size(), 4u) << "the last line, which ends the file without a break, is not stored";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(texts[1].data())), "first");
    EXPECT_EQ(texts[1].size(), 5u + 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(texts[2].data())), "second");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(texts[3].data())), "third");
    EXPECT_EQ(texts[4].size(), 5u);

    LValidateResults results;
    LLineDetector::StoreCapturedLine(results, 7, "abc", 3);
    ASSERT_EQ(results.m_lineSnippets.count(6), 1u);
    EXPECT_EQ(results.m_lineSnippets[6], (std::vector<std::uint8_t>{'a', 'b', 'c', 0, 0, 0, 0, 0}));
}

namespace {

// Bytes found across the search's read blocks (1 MB is a multiple of their size), only among
// starts before the limit, and mapped to the index entry at or before them.
TEST_F(LineModel, FindBytesAcrossBlocksAndIndexedLineOfAnOffset) {
    constexpr std::uint64_t kBlock = 1 << 20;
    std::string bytes;
    while (bytes.size() < 3 * kBlock)
        bytes += std::string(99, 'x') + "\n"; // 100 bytes a line: no break near the block's end
    const std::string needle = "NEEDLE";
    const std::uint64_t at = kBlock - 3; // straddles the first block's end
    bytes.replace(at, needle.size(), needle);
    const fs::path path = Write("big.txt", bytes);
    const std::u16string name = U16Path(path);
    LLineBasedFile file;
    ASSERT_TRUE(file.Open(&name, nullptr, nullptr, false, true));
    const struct {
        std::uint64_t from, to, found;
    } cases[] = {
        {0, bytes.size(), at},
        {at, at + 1, at},
        {0, at, LLineBasedFile::kNotFound},
        {at + 1, bytes.size(), LLineBasedFile::kNotFound},
        {5, 5, LLineBasedFile::kNotFound},
    };
    for (const auto& c : cases) {
        std::uint64_t found = 0;
        ASSERT_TRUE(file.FindBytes(c.from, c.to, needle, found));
        EXPECT_EQ(found, c.found) << c.from << ".." << c.to;
        // The same places in either case; "x" is none of the needle's letters.
        ASSERT_TRUE(file.FindBytes(c.from, c.to, "nEeDlE", found, true));
        EXPECT_EQ(found, c.found) << "folded " << c.from << ".." << c.to;
    }
    std::uint64_t found = 0;
    ASSERT_TRUE(file.FindBytes(0, bytes.size(), "needle", found));
    EXPECT_EQ(found, LLineBasedFile::kNotFound) << "with case";
    // Without case, a byte beyond ASCII is a place too, before the needle or after it.
    const std::uint64_t wide = 2 * kBlock + 7;
    bytes.replace(wide, 2, "\xC3\xA9");
    const fs::path second = Write("wide.txt", bytes);
    const std::u16string secondName = U16Path(second);
    LLineBasedFile widened;
    ASSERT_TRUE(widened.Open(&secondName, nullptr, nullptr, false, true));
    ASSERT_TRUE(widened.FindBytes(at + 1, bytes.size(), "needle", found, true));
    EXPECT_EQ(found, wide);
    ASSERT_TRUE(widened.FindBytes(0, bytes.size(), "needle", found, true));
    EXPECT_EQ(found, at);
    ASSERT_TRUE(widened.FindBytes(wide + 2, bytes.size(), "needle", found, true));
    EXPECT_EQ(found, LLineBasedFile::kNotFound);
    // In UTF-8 only a character that folds to one of the needle's letters is a place: é is
    // none, the Kelvin sign is k and the long s is s.
    ASSERT_TRUE(widened.FindBytes(at + 1, bytes.size(), "needle", found, true, true));
    EXPECT_EQ(found, LLineBasedFile::kNotFound) << "past the needle";
    ASSERT_TRUE(widened.FindBytes(0, bytes.size(), "nEEdle", found, true, true));
    EXPECT_EQ(found, at);
    const std::uint64_t kelvin = 2 * kBlock + 50, longS = kBlock + 500;
    bytes.replace(kelvin, 3, "\xE2\x84\xAA");
    bytes.replace(longS, 2, "\xC5\xBF");
    const fs::path third = Write("folds.txt", bytes);
    const std::u16string thirdName = U16Path(third);
    LLineBasedFile folds;
    ASSERT_TRUE(folds.Open(&thirdName, nullptr, nullptr, false, true));
    const struct {
        const char* needle;
        std::uint64_t found;
    } utf8Cases[] = {{"needle", LLineBasedFile::kNotFound}, {"kiwi", kelvin}, {"sun", longS}, {"ask", longS}};
    for (const auto& c : utf8Cases) {
        ASSERT_TRUE(folds.FindBytes(at + 1, bytes.size(), c.needle, found, true, true));
        EXPECT_EQ(found, c.found) << c.needle;
    }
    // A Kelvin sign across two read blocks is seen for a needle shorter than it.
    const std::uint64_t across = 2 * kBlock - 1;
    bytes.replace(across, 3, "\xE2\x84\xAA");
    const fs::path fourth = Write("across.txt", bytes);
    const std::u16string fourthName = U16Path(fourth);
    LLineBasedFile split;
    ASSERT_TRUE(split.Open(&fourthName, nullptr, nullptr, false, true));
    ASSERT_TRUE(split.FindBytes(0, bytes.size(), "k", found, true, true));
    EXPECT_EQ(found, across);
    const std::uint64_t line = at / 100;
    EXPECT_EQ(file.IndexedLineAtOrBefore(at), line / LLineBasedFile::kIndexStep * LLineBasedFile::kIndexStep);
    EXPECT_EQ(file.IndexedLineAtOrBefore(0), 0u);
    std::uint64_t offset = 0, length = 0;
    ASSERT_TRUE(file.GetLineSpan(line, line + 1, offset, length));
    EXPECT_EQ(offset, line * 100);
    EXPECT_EQ(length, 200u);
}

} // namespace
