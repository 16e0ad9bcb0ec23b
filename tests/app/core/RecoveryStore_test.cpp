// The copies of modified documents kept when the session ends on a signal: what they hold, where
// and how they are written, what the next start finds and what a normal end removes.
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/core/LRecoverySnapshot.h"
#include "app/core/LRecoveryStore.h"
#include "app/core/LRecoveryWriter.h"
#include "editor/core/LDocumentInterface.h"
#include "editor/core/LOpenDocuments.h"
#include "platform/FaultPoint.h"
#include "platform/Utf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class FakeDocument : public LDocumentInterface {
public:
    FakeDocument(std::u16string path, std::u16string text, bool modified, LDocumentTextFormat format = {})
        : m_path(std::move(path)), m_text(std::move(text)), m_format(format), modified(modified) {}
    const std::u16string& GetPath() const override { return m_path; }
    std::uint64_t GetChangeCounter() const override { return changes; }
    std::u16string GetDisplayName() const override { return m_path.empty() ? u"untitled2.json" : u"name"; }
    LContentFormat GetContentFormat() const override {
        return m_path.empty() ? LContentFormat::JSON : LContentFormat::XML;
    }
    LDocumentType GetDocumentType() const override { return LDocumentType::Plain; }
    LViewKind GetViewKind() const override { return LViewKind::Text; }
    const LFileStamp& GetFileStamp() const override { return m_stamp; }
    void GetText(std::u16string& text) override {
        ++textReads;
        text = m_text;
    }
    const LValidateResults* GetResults() const override { return nullptr; }
    void GoToFirstResult() override {}
    const LFileAssociation& GetAssociations() const override { return m_associations; }
    const LDocumentTextFormat& GetTextFormat() const override { return m_format; }

    std::u16string m_path;
    std::u16string m_text;
    LDocumentTextFormat m_format;
    LFileStamp m_stamp;
    LFileAssociation m_associations;
    bool GetLineRangeEdit(LLineRangeEdit& edit) override {
        if (!rangeEdit)
            return false;
        edit = *rangeEdit;
        return true;
    }

    bool modified;
    std::uint64_t changes = 0; // 0: not counted
    int textReads = 0;
    bool pendingEdit = false;                // becomes modified once the pending edit finishes
    std::optional<LLineRangeEdit> rangeEdit; // a large-file view's typed edits
};

class FakeDocuments : public LOpenDocuments {
public:
    std::vector<FakeDocument*> documents;
    std::vector<LDocumentInterface*> GetDocuments() override {
        return std::vector<LDocumentInterface*>(documents.begin(), documents.end());
    }
    static FakeDocument& Get(LDocumentInterface* d) { return *static_cast<FakeDocument*>(d); }
    std::u16string GetDisplayName(LDocumentInterface* d) override { return d->GetDisplayName(); }
    bool GetModifiedFlag(LDocumentInterface* d) override { return Get(d).modified; }
    void ShowDocument(LDocumentInterface*) override {}
    bool FinishEditAndCheckModified(LDocumentInterface* d) override {
        Get(d).modified = Get(d).modified || Get(d).pendingEdit;
        return Get(d).modified;
    }
    bool Save(LDocumentInterface*) override { return false; }
    void ForgetPreview(LDocumentInterface*) override {}
    bool Close(LDocumentInterface*) override { return false; }
};

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecoveryCopy, TheBytesGiveBackExactlyWhatWasKept) {
    LRecoveryCopy copy;
    // A path with a line break and a text with what a line-based format would lose.
    copy.m_path = u"/home/u/odd\nname.xml";
    copy.m_title = u"odd\nname.xml";
    copy.m_contentFormat = LContentFormat::XML;
    copy.m_textFormat = {13, false, false};
    copy.m_text =
        u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r>caf\u00E9 \u20AC \U0001F600</r>\n\n";
    LRecoveryCopy back;
    ASSERT_TRUE(DecodeRecoveryCopy(EncodeRecoveryCopy(copy), back));
    EXPECT_EQ(back.m_path, copy.m_path);
    EXPECT_EQ(back.m_title, copy.m_title);
    EXPECT_EQ(back.m_contentFormat, copy.m_contentFormat);
    EXPECT_EQ(back.m_textFormat, copy.m_textFormat);
    EXPECT_EQ(back.m_text, copy.m_text);

    // A cut or changed file is no copy.
    const std::string bytes = EncodeRecoveryCopy(copy);
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(DecodeRecoveryCopy(bytes.substr(0, cut), back));
    }
    EXPECT_FALSE(DecodeRecoveryCopy(bytes + "x", back));
    std::string wrongFormat = bytes;
    wrongFormat.replace(wrongFormat.find("format 0"), 8, "format 9");
    EXPECT_FALSE(DecodeRecoveryCopy(wrongFormat, back));
}

TEST(RecoveryCopy, OnlyModifiedDocumentsAreCollectedAfterTheirPendingEdit) {
    FakeDocument saved(u"/w/a.xml", u"<a/>", false);
    FakeDocument typed(u"/w/b.xml", u"<b>typed</b>", true, {kEncodingUtf16, true, true});
    FakeDocument editing(u"/w/c.xml", u"<c/>", false);
    editing.pendingEdit = true;
    FakeDocument untitled(u"", u"{}", true);
    FakeDocuments documents;
    documents.documents = {&saved, &typed, &editing, &untitled};
    const std::vector<LRecoveryCopy> copies = CollectRecoveryCopies(documents);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].m_path, u"/w/b.xml");
    EXPECT_EQ(copies[0].m_text, u"<b>typed</b>");
    EXPECT_EQ(copies[0].m_textFormat, (LDocumentTextFormat{kEncodingUtf16, true, true}));
    EXPECT_EQ(copies[1].m_path, u"/w/c.xml");
    EXPECT_EQ(copies[2].m_path, u"");
    EXPECT_EQ(copies[2].m_title, u"untitled2.json");
    EXPECT_EQ(copies[2].m_contentFormat, LContentFormat::JSON);
    EXPECT_NE(RecoveryQuestion(copies).find(u"/w/b.xml\n/w/c.xml\nuntitled2.json"), std::u16string::npos);
}

// A large-file view's typed edits are no modified document: they are kept with the range of
// lines they stand for and the file as it was, numbers past what a line of digits holds too.
TEST(RecoveryCopy, ALargeFileViewsEditsAreKeptWithTheirLinesAndFile) {
    FakeDocument big(u"/w/big.xml", u"", false);
    LLineRangeEdit edit;
    edit.firstLine = 1234567;
    edit.lineCount = 5001;
    edit.byteOffset = 98765432100ULL;
    edit.byteLength = 400080;
    edit.codePage = 1252;
    edit.fileStamp = {.m_device = 66305,
                      .m_inode = 18446744073709551000ULL,
                      .m_size = 1073741824,
                      .m_modifiedNs = 1765812345123456789LL,
                      .m_changedNs = 1765812345987654321LL};
    edit.text = u"<l>typed \u20AC</l>\r\n";
    big.rangeEdit = edit;
    FakeDocument saved(u"/w/a.xml", u"<a/>", false);
    FakeDocuments documents;
    documents.documents = {&saved, &big};
    const std::vector<LRecoveryCopy> copies = CollectRecoveryCopies(documents);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].m_isLineRange);
    EXPECT_EQ(copies[0].m_path, u"/w/big.xml");
    EXPECT_EQ(copies[0].m_text, edit.text);
    EXPECT_NE(
        RecoveryQuestion(copies).find(u"/w/big.xml (lines 1234568-1239568, edited in the large-file view)"),
        std::u16string::npos)
        << qv::U8(RecoveryQuestion(copies));

    LRecoveryCopy back;
    const std::string bytes = EncodeRecoveryCopy(copies[0]);
    ASSERT_TRUE(DecodeRecoveryCopy(bytes, back));
    EXPECT_TRUE(back.m_isLineRange);
    EXPECT_EQ(back.m_text, edit.text);
    EXPECT_EQ(back.m_range.firstLine, edit.firstLine);
    EXPECT_EQ(back.m_range.lineCount, edit.lineCount);
    EXPECT_EQ(back.m_range.byteOffset, edit.byteOffset);
    EXPECT_EQ(back.m_range.byteLength, edit.byteLength);
    EXPECT_EQ(back.m_range.codePage, edit.codePage);
    EXPECT_EQ(back.m_range.fileStamp, edit.fileStamp);
    for (std::size_t cut : {bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(DecodeRecoveryCopy(bytes.substr(0, cut), back));
    }
    std::string badStamp = bytes;
    badStamp.replace(badStamp.find("66305 "), 6, "66305x");
    EXPECT_FALSE(DecodeRecoveryCopy(badStamp, back));
    // A document copy stays one.
    LRecoveryCopy plain;
    plain.m_path = u"/w/a.xml";
    ASSERT_TRUE(DecodeRecoveryCopy(EncodeRecoveryCopy(plain), back));
    EXPECT_FALSE(back.m_isLineRange);
}

TEST(RecoveryStore, TheFolderIsBelowTheStateHome) {
    qv::test::ScopedEnv state("XDG_STATE_HOME", "/s/state");
    EXPECT_EQ(LRecoveryStore::DefaultFolder(), "/s/state/Ostrelin/recovery");
    qv::test::ScopedEnv relative("XDG_STATE_HOME", "state");
    qv::test::ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(LRecoveryStore::DefaultFolder(), "/home/u/.local/state/Ostrelin/recovery");
}

TEST(RecoveryStore, KeptCopiesArePrivateFoundByTheNextStartAndGoAtANormalEnd) {
    qv::test::TempDir root;
    const fs::path folder = root / "state" / "Ostrelin" / "recovery";
    std::vector<LRecoveryCopy> copies(2);
    copies[0].m_path = u"/w/a.xml";
    copies[0].m_text = u"<a>first</a>";
    copies[1].m_title = u"untitled1.xml";
    copies[1].m_text = u"<b/>";
    {
        LRecoveryStore ending(folder.string());
        std::u16string error;
        ASSERT_TRUE(ending.Keep(copies, error)) << qv::U8(error);
        const auto files = FilesIn(folder);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
        for (const std::string& name : files)
            EXPECT_EQ(fs::status(folder / name).permissions(), fs::perms::owner_read | fs::perms::owner_write)
                << name;
        // The ending program's own copies are not offered to itself.
        EXPECT_TRUE(ending.Find().empty());
    }

    // The next start finds them in the order they were written.
    LRecoveryStore next(folder.string());
    qv::test::WriteFileBytes(folder / "notes.txt", "not a copy");
    qv::test::WriteFileBytes(folder / "0-broken.qvrecovery", "Quorvin recovery copy 1\npath 99\n");
    std::vector<LRecoveryCopy> found = next.Find();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].m_path, u"/w/a.xml");
    EXPECT_EQ(found[0].m_text, u"<a>first</a>");
    EXPECT_EQ(found[1].m_title, u"untitled1.xml");

    // Taken over, then replaced by the copies of the next signal: only the newer ones remain.
    next.Adopt(found);
    EXPECT_TRUE(next.Find().empty());
    std::vector<LRecoveryCopy> newer(1);
    newer[0].m_path = u"/w/a.xml";
    newer[0].m_text = u"<a>second</a>";
    std::u16string error;
    ASSERT_TRUE(next.Keep(newer, error)) << qv::U8(error);
    LRecoveryStore third(folder.string());
    found = third.Find();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].m_text, u"<a>second</a>");

    // A normal end of the program that answers for them removes them; foreign files stay.
    third.Adopt(found);
    third.RemoveOwn();
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"0-broken.qvrecovery", "notes.txt"}));
}

// A new set of copies replaces the older one whole or not at all: whichever file operation
// fails, the older copy stays, no part of the new set is left, and the error says why.
TEST(RecoveryStore, AFailedKeepKeepsTheOlderCopiesAndDiscardRemovesThem) {
    qv::test::TempDir root;
    const fs::path folder = root / "recovery";
    LRecoveryStore store(folder.string());
    std::vector<LRecoveryCopy> copies(1);
    copies[0].m_path = u"/w/a.xml";
    copies[0].m_text = u"<older/>";
    std::u16string error;
    ASSERT_TRUE(store.Keep(copies, error));
    std::vector<std::string> older = FilesIn(folder);
    ASSERT_EQ(older.size(), 1u);

    int failures = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        std::vector<LRecoveryCopy> newer(2);
        newer[0].m_text = u"<new1/>";
        newer[1].m_text = u"<new2/>";
        error.clear();
        qv::ArmFileOperationFailure(n);
        const bool kept = store.Keep(newer, error);
        const bool met = qv::FileOperationsSeen() >= n;
        qv::ArmFileOperationFailure(0);
        if (!met) {
            ASSERT_TRUE(kept);
            break;
        }
        if (kept) {
            // An operation whose failure does not matter (the folder's sync): the new set is
            // the one to keep from now on.
            older = FilesIn(folder);
            EXPECT_EQ(older.size(), 2u);
            continue;
        }
        ++failures;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(FilesIn(folder), older);
    }
    EXPECT_GE(failures, 2) << "both copies' writes should have been made to fail";
    // The last Keep succeeded: only the two new copies remain.
    EXPECT_EQ(FilesIn(folder).size(), 2u);
    LRecoveryStore other(folder.string());
    std::vector<LRecoveryCopy> found = other.Find();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].m_text, u"<new1/>");
    other.Discard(found);
    EXPECT_TRUE(FilesIn(folder).empty());
}

// A save that lands after the end kept its document's copy drops that copy only; a document
// under another path by now (saved elsewhere) is not the one the copy stands for.
TEST(RecoveryStore, ASavedDocumentsCopyGoesAndOnlyItsOwn) {
    qv::test::TempDir root;
    const fs::path folder = root / "recovery";
    FakeDocument saved(u"/w/a.xml", u"<a/>", true);
    FakeDocument closed(u"/w/b.xml", u"<b/>", true);
    FakeDocuments documents;
    documents.documents = {&saved, &closed};
    LRecoveryStore store(folder.string());
    std::vector<LRecoveryCopy> copies = CollectRecoveryCopies(documents);
    std::u16string error;
    ASSERT_TRUE(store.Keep(copies, error)) << qv::U8(error);
    ASSERT_EQ(FilesIn(folder).size(), 2u);
    store.DiscardCopiesOf(&saved);
    closed.m_path = u"/w/elsewhere.xml";
    store.DiscardCopiesOf(&closed);
    const std::vector<std::string> left = FilesIn(folder);
    ASSERT_EQ(left, (std::vector<std::string>{copies[1].m_fileName}));
    // Still its own: a normal end removes it.
    store.RemoveOwn();
    EXPECT_TRUE(FilesIn(folder).empty());
}

// The copies the GUI thread takes at its idle moments, which the signal's watcher writes when the
// GUI thread does not get to its own: what they hold, that an unchanged document is not read
// again, when they count as stale, and that the end's own copies win.
TEST(RecoverySnapshot, TakenAtIdleWrittenOnceByTheWatcherAndReplacedByTheEndsOwn) {
    qv::test::TempDir root;
    const fs::path folder = root / "recovery";
    FakeDocument typed(u"/w/a.xml", u"<a>typed</a>", true);
    typed.changes = 7;
    FakeDocument saved(u"/w/s.xml", u"<s/>", false);
    FakeDocument big(u"/w/big.xml", u"", false);
    LLineRangeEdit edit;
    edit.firstLine = 10;
    edit.lineCount = 3;
    edit.text = u"<l>edited</l>\n";
    big.rangeEdit = edit;
    FakeDocuments documents;
    documents.documents = {&typed, &saved, &big};
    LRecoveryStore store(folder.string());
    LRecoverySnapshot snapshot(store);

    EXPECT_TRUE(snapshot.HasChanges());
    snapshot.Refresh(documents);
    EXPECT_FALSE(snapshot.HasChanges());
    EXPECT_EQ(snapshot.GetCount(), 2u);
    EXPECT_EQ(typed.textReads, 1);
    // Unchanged since: its bytes are kept, the text is not read again.
    snapshot.NoteChange();
    snapshot.Refresh(documents);
    EXPECT_EQ(typed.textReads, 1);
    typed.m_text = u"<a>typed more</a>";
    ++typed.changes;
    snapshot.NoteChange();
    snapshot.Refresh(documents);
    EXPECT_EQ(typed.textReads, 2);

    // A change after the last refresh: the watcher writes what it has, and says it is stale.
    typed.m_text = u"<a>typed more, not taken</a>";
    snapshot.NoteChange();
    const LRecoverySnapshotWrite write = snapshot.WriteLast();
    EXPECT_TRUE(write.written) << qv::U8(write.error);
    EXPECT_EQ(write.count, 2u);
    EXPECT_TRUE(write.stale);
    LRecoveryStore next(folder.string());
    std::vector<LRecoveryCopy> found = next.Find();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].m_text, u"<a>typed more</a>");
    EXPECT_EQ(found[0].m_path, u"/w/a.xml");
    EXPECT_TRUE(found[1].m_isLineRange);
    EXPECT_EQ(found[1].m_text, edit.text);
    EXPECT_EQ(found[1].m_range.firstLine, 10u);
    // Once only.
    snapshot.Refresh(documents);
    EXPECT_FALSE(snapshot.WriteLast().written);

    // The end's own copies replace the watcher's.
    std::vector<LRecoveryCopy> exact = CollectRecoveryCopies(documents);
    std::u16string error;
    ASSERT_TRUE(snapshot.KeepExact(exact, error)) << qv::U8(error);
    found = LRecoveryStore(folder.string()).Find();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].m_text, u"<a>typed more, not taken</a>");
}

TEST(RecoverySnapshot, TheWatcherWritesNothingOverTheEndsOwnNorWithoutCopiesNorOnceSealed) {
    qv::test::TempDir root;
    const fs::path folder = root / "recovery";
    FakeDocument typed(u"/w/a.xml", u"<a>typed</a>", true);
    typed.changes = 3;
    FakeDocuments documents;
    documents.documents = {&typed};

    // The end's own copies first: the watcher comes too late.
    {
        LRecoveryStore store(folder.string());
        LRecoverySnapshot snapshot(store);
        snapshot.Refresh(documents);
        std::vector<LRecoveryCopy> exact = CollectRecoveryCopies(documents);
        exact[0].m_text = u"<a>exact</a>";
        std::u16string error;
        ASSERT_TRUE(snapshot.KeepExact(exact, error));
        EXPECT_FALSE(snapshot.WriteLast().written);
        const std::vector<LRecoveryCopy> found = LRecoveryStore(folder.string()).Find();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].m_text, u"<a>exact</a>");
    }

    // Copies recovered at the start and not taken yet (no idle moment since): they stay.
    LRecoveryStore store(folder.string());
    std::vector<LRecoveryCopy> recovered = store.Find();
    store.Adopt(recovered);
    {
        LRecoverySnapshot snapshot(store);
        EXPECT_FALSE(snapshot.WriteLast().written);
        EXPECT_EQ(FilesIn(folder).size(), 1u);
    }
    // A document saved since its copy was taken, or an end without copies: nothing written.
    LRecoverySnapshot snapshot(store);
    snapshot.Refresh(documents);
    snapshot.Forget(&typed);
    EXPECT_FALSE(snapshot.WriteLast().written);
    snapshot.Refresh(documents);
    snapshot.Seal();
    EXPECT_FALSE(snapshot.WriteLast().written);
    EXPECT_EQ(FilesIn(folder).size(), 1u);
}

// A save's worker put the file in place and the GUI thread has not heard of it yet: the view
// still holds the saved edits, but neither an idle moment nor the end's own copies keep them
// again; once the save is heard of, later edits are taken as before.
TEST(RecoverySnapshot, ALandedSaveIsNotKeptAgainUntilTheGuiThreadHearsOfIt) {
    qv::test::TempDir root;
    const fs::path folder = root / "recovery";
    FakeDocument typed(u"/w/a.xml", u"<a>typed</a>", true);
    typed.changes = 2;
    FakeDocument big(u"/w/big.xml", u"", false);
    LLineRangeEdit edit;
    edit.lineCount = 1;
    edit.text = u"<l>saved</l>\n";
    big.rangeEdit = edit;
    FakeDocuments documents;
    documents.documents = {&typed, &big};
    LRecoveryStore store(folder.string());
    LRecoverySnapshot snapshot(store);
    snapshot.Refresh(documents);
    ASSERT_EQ(snapshot.GetCount(), 2u);

    snapshot.SaveLanded(&big, u"/w/big.xml");
    EXPECT_EQ(snapshot.GetCount(), 1u);
    snapshot.NoteChange();
    snapshot.Refresh(documents);
    EXPECT_EQ(snapshot.GetCount(), 1u) << "taken again at an idle moment";
    std::vector<LRecoveryCopy> exact = CollectRecoveryCopies(documents);
    ASSERT_EQ(exact.size(), 2u);
    std::u16string error;
    ASSERT_TRUE(snapshot.KeepExact(exact, error)) << qv::U8(error);
    std::vector<LRecoveryCopy> found = LRecoveryStore(folder.string()).Find();
    ASSERT_EQ(found.size(), 1u) << "the end kept the landed save";
    EXPECT_EQ(found[0].m_path, u"/w/a.xml");

    LRecoverySnapshot later(store);
    later.SaveLanded(&big, u"/w/big.xml");
    later.Forget(&big); // the GUI thread heard of the save; the user edits again
    later.Refresh(documents);
    EXPECT_EQ(later.GetCount(), 2u);
}

// The copies as the next start would find them: decoded from the folder's files, oldest first,
// whoever wrote them.
std::vector<LRecoveryCopy> CopiesIn(const fs::path& folder) {
    std::vector<LRecoveryCopy> copies;
    for (const std::string& name : FilesIn(folder)) {
        LRecoveryCopy copy;
        if (DecodeRecoveryCopy(qv::test::ReadFileBytes(folder / name), copy))
            copies.push_back(copy);
    }
    return copies;
}

// In a process of its own, as a program that ends without a word (kill -9, a crash): a store
// keeps a copy of "/w/<name>.xml" holding text, then the process dies.
void KilledRunKeeps(const fs::path& folder, const std::string& name, const std::u16string& text) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* store = new LRecoveryStore(folder.string()); // never destroyed
        std::vector<LRecoveryCopy> copies(1);
        copies[0].m_path = qv::Utf8ToUtf16("/w/" + name + ".xml");
        copies[0].m_text = text;
        std::u16string error;
        if (!store->Keep(copies, error))
            _exit(1);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

// A program killed after it wrote a new set of copies and before the older set went (part of
// the new set or all of it): the next start offers each document once, the newest copy of it,
// and the older files go.
TEST(RecoveryStore, AKillBetweenTwoSetsOffersEachDocumentsNewestCopyOnce) {
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the new set whole" : "part of the new set");
        qv::test::TempDir root;
        const fs::path folder = root / "recovery";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto* store = new LRecoveryStore(folder.string()); // never destroyed
            std::vector<LRecoveryCopy> copies(2);
            copies[0].m_path = u"/w/a.xml";
            copies[0].m_text = u"<a>old</a>";
            copies[1].m_path = u"/w/b.xml";
            copies[1].m_text = u"<b>old</b>";
            std::u16string error;
            if (!store->Keep(copies, error))
                _exit(1);
            copies[0].m_text = u"<a>new</a>";
            copies[1].m_text = u"<b>new</b>";
            if (!whole)
                copies.pop_back();
            std::vector<LEncodedRecoveryCopy> encoded;
            for (const LRecoveryCopy& copy : copies)
                encoded.push_back(
                    {nullptr, copy.m_path, std::make_shared<const std::string>(EncodeRecoveryCopy(copy))});
            std::vector<LRecoveryStore::File> files;
            if (!store->WriteFiles(encoded, files, error))
                _exit(1);
            raise(SIGKILL); // before Publish removes the older set
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(FilesIn(folder).size(), whole ? 4u : 3u);

        LRecoveryStore start(folder.string());
        std::vector<std::u16string> found;
        for (const LRecoveryCopy& copy : start.Find())
            found.push_back(copy.m_path + u" " + copy.m_text);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found,
                  (std::vector<std::u16string>{u"/w/a.xml <a>new</a>",
                                               whole ? u"/w/b.xml <b>new</b>" : u"/w/b.xml <b>old</b>"}));
        EXPECT_EQ(FilesIn(folder).size(), 2u) << "the older copies stayed";
    }
}

// A start offers the copies of programs that ended, never those of a program still running:
// another process's store holds a lock for as long as it lives, and copies a start took over
// carry its own session from then on.
TEST(RecoveryStore, AStartOffersOnlyTheCopiesOfProgramsThatEnded) {
    qv::test::TempDir root;
    const fs::path folder = root / "recovery";
    KilledRunKeeps(folder, "killed", u"<killed/>");
    // A running program (this process's child, alive until told).
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        LRecoveryStore store(folder.string());
        std::vector<LRecoveryCopy> copies(1);
        copies[0].m_path = u"/w/running.xml";
        copies[0].m_text = u"<running/>";
        std::u16string error;
        const char answer = store.Keep(copies, error) ? 'k' : 'f';
        (void)!write(ready[1], &answer, 1);
        char c;
        (void)!read(hold[0], &c, 1);
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'k');
    ASSERT_EQ(FilesIn(folder).size(), 2u);

    LRecoveryStore start(folder.string());
    std::vector<LRecoveryCopy> found = start.Find();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].m_path, u"/w/killed.xml");
    start.Adopt(found);
    // Another start while both run: the taken copy is the first start's now.
    const pid_t another = fork();
    ASSERT_GE(another, 0);
    if (another == 0)
        _exit(LRecoveryStore(folder.string()).Find().empty() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(another, &status, 0), another);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a running program's copies were offered";

    // Once the running program has ended, its copy is offered.
    (void)!write(hold[1], "x", 1);
    ASSERT_EQ(waitpid(running, &status, 0), running);
    found = start.Find();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].m_path, u"/w/running.xml");
    for (int fd : {ready[0], ready[1], hold[0], hold[1]})
        close(fd);
}

// While the program runs the copies are written without a signal: the documents as the GUI
// thread last took them, once per change, older copies replaced, a saved document's gone; a run
// killed right after a write leaves copies the next start offers. Nothing is written once the
// end wrote its own or the snapshot is sealed.
TEST(RecoverySnapshot, WrittenWhileTheProgramRunsSoThatAKillLosesNothingTaken) {
    qv::test::TempDir root;
    const fs::path folder = root / "recovery";
    FakeDocument typed(u"/w/a.xml", u"<a>typed</a>", true);
    typed.changes = 1;
    FakeDocument other(u"/w/b.xml", u"<b/>", true);
    other.changes = 1;
    FakeDocuments documents;
    documents.documents = {&typed, &other};
    LRecoveryStore store(folder.string());
    LRecoverySnapshot snapshot(store);
    std::u16string error;

    EXPECT_TRUE(snapshot.Refresh(documents));
    ASSERT_TRUE(snapshot.WriteCurrent(error)) << qv::U8(error);
    std::vector<LRecoveryCopy> copies = CopiesIn(folder);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].m_text, u"<a>typed</a>");
    const std::vector<std::string> first = FilesIn(folder);
    // Nothing changed: nothing written.
    snapshot.NoteChange();
    EXPECT_FALSE(snapshot.Refresh(documents));
    ASSERT_TRUE(snapshot.WriteCurrent(error));
    EXPECT_EQ(FilesIn(folder), first);

    typed.m_text = u"<a>typed more</a>";
    ++typed.changes;
    snapshot.NoteChange();
    EXPECT_TRUE(snapshot.Refresh(documents));
    ASSERT_TRUE(snapshot.WriteCurrent(error));
    copies = CopiesIn(folder);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].m_text, u"<a>typed more</a>");

    // Saved: its copy goes at the next write.
    other.modified = false;
    snapshot.Forget(&other);
    ASSERT_TRUE(snapshot.WriteCurrent(error));
    copies = CopiesIn(folder);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].m_path, u"/w/a.xml");

    // The end's own copies stand: no later write replaces them.
    std::vector<LRecoveryCopy> exact = CollectRecoveryCopies(documents);
    exact[0].m_text = u"<a>exact</a>";
    ASSERT_TRUE(snapshot.KeepExact(exact, error));
    typed.m_text = u"<a>after the end</a>";
    ++typed.changes;
    snapshot.NoteChange();
    snapshot.Refresh(documents);
    ASSERT_TRUE(snapshot.WriteCurrent(error));
    copies = CopiesIn(folder);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].m_text, u"<a>exact</a>");

    // Killed right after a write: the next start offers what was written.
    const fs::path killedFolder = root / "killed";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* killedStore = new LRecoveryStore(killedFolder.string());
        auto* running = new LRecoverySnapshot(*killedStore);
        std::u16string failure;
        running->Refresh(documents);
        if (!running->WriteCurrent(failure))
            _exit(1);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    LRecoveryStore next(killedFolder.string());
    const std::vector<LRecoveryCopy> found = next.Find();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].m_text, u"<a>after the end</a>");
}

// The writer's time: a quiet moment after the last change, and while changes go on at most a
// while after the first one not written (at once when long work on the GUI thread begins). Its
// thread writes once a change has been noted.
TEST(RecoveryWriter, WritesAQuietMomentAfterTheLastChangeAndAtMostAWhileAfterTheFirst) {
    using namespace std::chrono_literals;
    const LRecoveryWriteTiming timing{2000ms, 5000ms};
    const LRecoveryWriter::Clock::time_point t0{};
    struct Case {
        std::chrono::milliseconds first, last, due;
    } cases[] = {
        {0ms, 0ms, 2000ms},    // one key, then quiet
        {0ms, 1500ms, 3500ms}, // typing stopped after 1.5 s
        {0ms, 4000ms, 5000ms}, // typing goes on: no later than 5 s after the first key
        {0ms, 9000ms, 5000ms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LRecoveryWriter::Due(t0 + c.first, t0 + c.last, timing) - t0, c.due)
            << c.first.count() << " " << c.last.count();

    qv::test::TempDir root;
    const fs::path folder = root / "recovery";
    FakeDocument typed(u"/w/a.xml", u"<a>typed</a>", true);
    typed.changes = 1;
    FakeDocuments documents;
    documents.documents = {&typed};
    LRecoveryStore store(folder.string());
    auto snapshot = std::make_shared<LRecoverySnapshot>(store);
    // Bounded only against a hang.
    const auto waitForCopyOf = [&](const std::u16string& text) {
        const auto end = std::chrono::steady_clock::now() + qv::test::kHangBound;
        while (std::chrono::steady_clock::now() < end &&
               !(CopiesIn(folder).size() == 1 && CopiesIn(folder)[0].m_text == text))
            std::this_thread::sleep_for(5ms);
        return CopiesIn(folder).size() == 1 && CopiesIn(folder)[0].m_text == text;
    };
    {
        LRecoveryWriter writer(snapshot, {1ms, 1ms});
        snapshot->Refresh(documents);
        writer.NoteChange();
        EXPECT_TRUE(waitForCopyOf(u"<a>typed</a>"));
    }
    // Long work on the GUI thread begins: written at once, not after the quiet moment.
    LRecoveryWriter writer(snapshot, {1h, 1h});
    typed.m_text = u"<a>typed before the long work</a>";
    ++typed.changes;
    snapshot->NoteChange();
    snapshot->Refresh(documents);
    writer.WriteNow();
    EXPECT_TRUE(waitForCopyOf(u"<a>typed before the long work</a>"));
    writer.Stop();
}

} // namespace
