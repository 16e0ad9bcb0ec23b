/*
 * Tests RegistryStore, a registry-like tree of keys and typed values kept in one text file, and
 * RegistryKey, a handle that reads and writes one key path through a store. The cases cover round
 * trips of every value type, names that match without case, enumeration and deletion, the
 * 512-level depth limit, and concurrent writers from forked processes. They also cover batches
 * that save once, failed saves, a FIFO at the hive path, very large keys, hand-edited and corrupt
 * files, and the per-user hive location. Each fixture test gets its own temporary folder holding
 * hive.reg. A second store opened on the same path stands for another program or a later session,
 * so whatever it sees must have come from the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::RegistryKey;
using qv::RegistryStore;
using qv::RegistryValue;
using qv::test::TempDir;

namespace {

// The prefix test rfind(..., 0) == 0 matches names such as hive.reg.corrupt-… beside the file. It
// skips hive.reg itself and hive.reg.lock.
std::vector<fs::path> CorruptCopies(const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(file.filename().string() + ".corrupt-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

// A section header naming a key the given number of levels deep.
std::string DeepKeyHeader(int levels) {
    // DeepKeyHeader(3) gives "[k\k\k]" and a newline. Any level count below 2 gives "[k]".
    std::string header = "[k";
    for (int level = 2; level <= levels; ++level)
        header += "\\k";
    return header + "]\n";
}

class RegistryStoreTest : public ::testing::Test {
protected:
    TempDir m_dir;
    // m_dir must be declared before m_file, because members start in declaration order and m_file
    // is built from m_dir.
    std::string m_file = (m_dir / "hive.reg").string();
};

TEST_F(RegistryStoreTest, EveryValueTypeRoundTripsThroughTheFile) {
    std::u16string awkward = u"quote \" backslash \\ tab\t newline\n cr\r nul";
    // The NUL is appended on its own, because building a string from a literal would stop at it.
    awkward += u'\0';
    awkward += u" after nul, lone ";
    // An unpaired high surrogate is not valid UTF-16, yet it must still round-trip.
    awkward += static_cast<char16_t>(0xD800);
    awkward += u" \u00c4rger \u6f22\u5b57 \U0001F600 %41 [x] @";
    std::vector<std::uint8_t> allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<std::uint8_t>(i));
    // The key path carries brackets, a percent sign and a newline, any of which could clash with
    // the file's header syntax.
    const std::u16string keyPath = u"Software\\Odd [key] 100%\\line\nbreak";
    // The order matters: EnumerateValues is expected to return the names in the order they were
    // first set.
    const std::vector<std::pair<std::u16string, RegistryValue>> values = {
        {u"", RegistryValue::FromString(u"default value")},
        {u"Text", RegistryValue::FromString(awkward)},
        {u"Empty", RegistryValue::FromString(u"")},
        {u"Zero", RegistryValue::FromDword(0)},
        {u"Max", RegistryValue::FromDword(0xFFFFFFFFu)},
        {u"Bytes", RegistryValue::FromBinary(allBytes)},
        {u"NoBytes", RegistryValue::FromBinary({})},
        {u"name with \"quotes\" = and\ttab", RegistryValue::FromDword(7)},
    };
    {
        // The inner scope ends this store before the file is reread.
        RegistryStore store(m_file);
        ASSERT_TRUE(store.CreateKey(keyPath)) << qv::U8(store.LastError());
        for (const auto& [name, value] : values)
            ASSERT_TRUE(store.SetValue(keyPath, name, value)) << qv::U8(name);
    }
    RegistryStore reread(m_file); // a fresh reader: everything comes from the file
    std::vector<std::u16string> names;
    ASSERT_TRUE(reread.EnumerateValues(keyPath, names));
    ASSERT_EQ(names.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(names[i], values[i].first);
        RegistryValue got;
        ASSERT_TRUE(reread.GetValue(keyPath, values[i].first, got)) << qv::U8(values[i].first);
        EXPECT_EQ(got, values[i].second) << qv::U8(values[i].first);
    }
    // The file is text a person can read: one line per value, no raw control characters.
    const std::string text = qv::test::ReadFileBytes(m_file);
    // A dword is written as eight lowercase hex digits, and the empty (default) value name is
    // written as @.
    EXPECT_NE(text.find("\"Max\"=dword:ffffffff\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@=sz:\"default value\"\n"), std::string::npos) << text;
    // Tabs, carriage returns, newlines and NULs inside values must all be escaped, so the only raw
    // control character in the file is the line break.
    for (char c : text)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

// Matching ignores case for non-ASCII letters too (Ä and ä, ü and Ü). Each key or value keeps the
// spelling it was first created with.
TEST_F(RegistryStoreTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    RegistryStore store(m_file);
    ASSERT_TRUE(store.CreateKey(u"Software\\Ostrelin\\\u00c4pfel"));
    ASSERT_TRUE(store.CreateKey(u"SOFTWARE\\ostrelin\\\u00e4PFEL\\More"));
    ASSERT_TRUE(store.SetValue(u"software\\OSTRELIN", u"JavaRuntimePath", RegistryValue::FromString(u"/a")));
    // The same name in other case replaces the value but keeps the first spelling,
    // "JavaRuntimePath", as the enumeration below shows.
    ASSERT_TRUE(store.SetValue(u"Software\\Ostrelin", u"JAVARUNTIMEPATH", RegistryValue::FromString(u"/b")));
    ASSERT_TRUE(store.SetValue(u"Software\\Ostrelin", u"Gr\u00fc\u00dfe", RegistryValue::FromDword(1)));

    RegistryValue v;
    ASSERT_TRUE(store.GetValue(u"SOFTWARE\\OSTRELIN", u"javaruntimepath", v));
    EXPECT_EQ(v.text, u"/b");
    EXPECT_TRUE(store.GetValue(u"software\\ostrelin", u"GR\u00dc\u00dfE", v));
    std::vector<std::u16string> names;
    ASSERT_TRUE(store.EnumerateValues(u"software\\ostrelin", names));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"JavaRuntimePath", u"Gr\u00fc\u00dfe"}));
    ASSERT_TRUE(store.EnumerateSubKeys(u"Software\\Ostrelin", names));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"\u00c4pfel"}));
    EXPECT_TRUE(store.KeyExists(u"software\\ostrelin\\\u00c4PFEL\\more"));
    // Only case is folded: "Apfel" does not find "Äpfel".
    EXPECT_FALSE(store.KeyExists(u"Software\\Ostrelin\\Apfel"));
}

TEST_F(RegistryStoreTest, KeysEnumerateDeleteAndFailAsRegistryCallersExpect) {
    RegistryStore store(m_file);
    for (auto path : {u"Software\\Tolvane\\Tools\\b", u"Software\\Tolvane\\Tools\\C\\deep\\er",
                      u"Software\\Tolvane\\Tools\\a", u"Software\\Tolvane\\Certificates"})
        ASSERT_TRUE(store.CreateKey(path));
    std::vector<std::u16string> names;
    ASSERT_TRUE(store.EnumerateSubKeys(u"Software\\Tolvane\\Tools", names));
    // Sub-keys come back sorted without regard to case, so "C" follows "a" and "b".
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"C"}));
    EXPECT_FALSE(store.EnumerateSubKeys(u"Software\\Missing", names));
    EXPECT_FALSE(store.EnumerateValues(u"Software\\Missing", names));

    // A list kept as "Value%02d" entries is cleared by deleting until a delete fails.
    const std::u16string list = u"Software\\Tolvane\\Tools\\a";
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(
            store.SetValue(list, qv::U16("Value0" + std::to_string(i)), RegistryValue::FromString(u"x")));
    int deleted = 0;
    // Deleting stops at the first missing name, the way callers clear such a list. Names Value00
    // to Value04 give 5 deletions.
    while (store.DeleteValue(list, qv::U16("Value0" + std::to_string(deleted))))
        ++deleted;
    EXPECT_EQ(deleted, 5);
    EXPECT_FALSE(store.DeleteValue(u"Software\\Missing", u"Value00"));

    // Values need their key, as with a key another process deleted.
    EXPECT_FALSE(store.SetValue(u"Software\\Missing", u"x", RegistryValue::FromDword(1)));
    EXPECT_FALSE(store.KeyExists(u"Software\\Missing"));

    // The tree is matched without case and removed with every descendant, while its sibling
    // Certificates stays. Deleting a key that is absent counts as success.
    EXPECT_TRUE(store.DeleteKeyTree(u"software\\tolvane\\TOOLS"));
    EXPECT_FALSE(store.KeyExists(u"Software\\Tolvane\\Tools\\C\\deep\\er"));
    EXPECT_FALSE(store.KeyExists(u"Software\\Tolvane\\Tools"));
    EXPECT_TRUE(store.KeyExists(u"Software\\Tolvane\\Certificates"));
    EXPECT_TRUE(store.DeleteKeyTree(u"Software\\Tolvane\\Tools")); // already gone
    EXPECT_TRUE(store.DeleteKeyTree(u"Nowhere\\At\\All"));
    // An empty path, or one made only of separators, names no key and fails.
    EXPECT_FALSE(store.DeleteKeyTree(u""));
    EXPECT_FALSE(store.DeleteKeyTree(u"\\\\"));
    EXPECT_TRUE(store.KeyExists(u"Software"));

    // Keys nest 512 levels deep, as in the Windows registry.
    std::u16string deepest = u"Deep";
    for (int level = 2; level <= 512; ++level)
        deepest += u"\\k";
    EXPECT_TRUE(store.CreateKey(deepest)) << qv::U8(store.LastError());
    EXPECT_FALSE(store.CreateKey(deepest + u"\\more"));
    EXPECT_EQ(store.LastError(), u"the key path is deeper than 512 levels");
    EXPECT_FALSE(store.KeyExists(deepest + u"\\more"));
    // A fresh store must read the 512-level key back from the file, so the reader accepts the same
    // depth the writer does.
    EXPECT_TRUE(RegistryStore(m_file).KeyExists(deepest)); // and read back from the file
}

TEST_F(RegistryStoreTest, OpenKeysWorkOnTheLatestFile) {
    RegistryStore mine(m_file);
    RegistryStore theirs(m_file); // stands for the other program
    RegistryKey key;
    // Open fails on a missing key and leaves the handle closed. Create makes the key.
    EXPECT_FALSE(key.Open(mine, u"Software\\Ostrelin"));
    EXPECT_FALSE(key.IsOpen());
    ASSERT_TRUE(key.Create(mine, u"Software\\Ostrelin"));
    ASSERT_TRUE(key.SetValue(u"A", RegistryValue::FromDword(1)));

    ASSERT_TRUE(theirs.SetValue(u"Software\\Ostrelin", u"A", RegistryValue::FromDword(2)));
    RegistryValue v;
    // The value written through the other store must be seen, and found with the name in other
    // case.
    ASSERT_TRUE(key.GetValue(u"a", v));
    EXPECT_EQ(v.dword, 2u);

    RegistryKey sub;
    ASSERT_TRUE(key.CreateSubKey(u"Fonts\\StandardScintilla", sub));
    EXPECT_EQ(sub.Path(), u"Software\\Ostrelin\\Fonts\\StandardScintilla");
    ASSERT_TRUE(theirs.DeleteKeyTree(u"Software\\Ostrelin\\Fonts"));
    // Once another store deletes the key, writes through the old handle fail rather than bring it
    // back.
    EXPECT_FALSE(sub.SetValue(u"Size", RegistryValue::FromDword(10)));
    EXPECT_FALSE(key.OpenSubKey(u"Fonts", sub));
}

TEST_F(RegistryStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kPerProcess = 40;
    {
        RegistryStore store(m_file);
        ASSERT_TRUE(store.CreateKey(u"Software\\Ostrelin"));
    }
    int go[2];
    // Both children block reading this pipe. Closing every write end gives both an end-of-file at
    // the same moment.
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (char prefix : {'A', 'B'}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child drops its inherited write end; otherwise its own copy would keep its read
            // from ever ending.
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1); // both start together
            RegistryStore store(m_file);
            for (int i = 0; i < kPerProcess; ++i) {
                std::string name = std::string(1, prefix) + std::to_string(i);
                if (!store.SetValue(u"Software\\Ostrelin", qv::U16(name), RegistryValue::FromDword(i)))
                    _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]); // releases both children
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryStore store(m_file);
    std::vector<std::u16string> names;
    ASSERT_TRUE(store.EnumerateValues(u"Software\\Ostrelin", names));
    // All 80 names present means neither process's save overwrote values the other had just
    // written.
    EXPECT_EQ(names.size(), 2u * kPerProcess);
    for (char prefix : {'A', 'B'})
        for (int i = 0; i < kPerProcess; ++i) {
            RegistryValue v;
            std::string name = std::string(1, prefix) + std::to_string(i);
            ASSERT_TRUE(store.GetValue(u"Software\\Ostrelin", qv::U16(name), v)) << name;
            EXPECT_EQ(v.dword, static_cast<std::uint32_t>(i));
        }
    // No temp file is left beside the hive.
    EXPECT_EQ(qv::test::FolderEntries(m_dir.path()), (std::vector<std::string>{"hive.reg", "hive.reg.lock"}));
}

TEST_F(RegistryStoreTest, ABatchIsOneRewriteAndSeesItsOwnChanges) {
    RegistryStore store(m_file);
    // Writing once first makes sure the file exists before rewrites are counted.
    ASSERT_TRUE(store.SetValue(u"", u"Before", RegistryValue::FromDword(1))); // the file exists
    qv::test::FileRewriteCounter rewrites(m_file);
    RegistryKey key;
    bool sawOwnChanges = false, missingDeleteFailed = false;
    ASSERT_TRUE(store.Batch([&] {
        if (!key.Create(store, u"Software\\Ostrelin"))
            return false;
        for (int i = 0; i < 30; ++i)
            key.SetValue(qv::U16("Value" + std::to_string(i)), RegistryValue::FromDword(i));
        RegistryKey sub;
        key.CreateSubKey(u"List", sub);
        sub.SetValue(u"Value00", RegistryValue::FromString(u"a"));
        RegistryValue v;
        sawOwnChanges =
            sub.GetValue(u"value00", v) && v.text == u"a" && store.KeyExists(u"Software\\Ostrelin\\List");
        // Value01 was never set, so deleting it fails; Value00 was, so deleting it succeeds. The
        // List key is left empty.
        missingDeleteFailed = !sub.DeleteValue(u"Value01") && sub.DeleteValue(u"Value00");
        return true;
    })) << qv::U8(store.LastError());
    EXPECT_TRUE(sawOwnChanges);
    EXPECT_TRUE(missingDeleteFailed);
    // Everything the body did reaches the file in a single rewrite.
    EXPECT_EQ(rewrites.Take(), 1);

    RegistryStore reread(m_file);
    std::vector<std::u16string> names;
    ASSERT_TRUE(reread.EnumerateValues(u"Software\\Ostrelin", names));
    EXPECT_EQ(names.size(), 30u);
    ASSERT_TRUE(reread.EnumerateValues(u"Software\\Ostrelin\\List", names));
    EXPECT_TRUE(names.empty());

    // The same values again change nothing, so nothing is written.
    ASSERT_TRUE(store.Batch([&] {
        for (int i = 0; i < 30; ++i)
            key.SetValue(qv::U16("Value" + std::to_string(i)), RegistryValue::FromDword(i));
        RegistryKey sub;
        return key.CreateSubKey(u"List", sub);
    }));
    EXPECT_EQ(rewrites.Take(), 0);
    // Nor does deleting a key and writing it back as it was.
    ASSERT_TRUE(store.Batch([&] {
        RegistryKey sub;
        return store.DeleteKeyTree(u"Software\\Ostrelin\\List") && key.CreateSubKey(u"List", sub);
    }));
    EXPECT_EQ(rewrites.Take(), 0);

    // A body that gives up leaves the file as it was, and later reads see the file.
    const std::string before = qv::test::ReadFileBytes(m_file);
    // A body returning false discards its changes both on disk and in the store. Value0 reads 0
    // again and List still exists.
    EXPECT_FALSE(store.Batch([&] {
        key.SetValue(u"Value0", RegistryValue::FromDword(99));
        store.DeleteKeyTree(u"Software\\Ostrelin\\List");
        return false;
    }));
    EXPECT_EQ(rewrites.Take(), 0);
    EXPECT_EQ(qv::test::ReadFileBytes(m_file), before);
    RegistryValue v;
    ASSERT_TRUE(key.GetValue(u"Value0", v));
    EXPECT_EQ(v.dword, 0u);
    EXPECT_TRUE(store.KeyExists(u"Software\\Ostrelin\\List"));

    // A batch inside a batch is part of it; errors stay readable inside.
    ASSERT_TRUE(store.Batch([&] {
        bool inner = store.Batch([&] { return key.SetValue(u"Inner", RegistryValue::FromDword(1)); });
        bool failed = !store.DeleteKeyTree(u"") && !store.LastError().empty();
        return inner && failed && key.SetValue(u"Outer", RegistryValue::FromDword(2));
    }));
    EXPECT_EQ(rewrites.Take(), 1);
    // reread was opened before this batch, yet it must see the values it saved.
    EXPECT_TRUE(reread.GetValue(u"Software\\Ostrelin", u"Inner", v));
    EXPECT_TRUE(reread.GetValue(u"Software\\Ostrelin", u"Outer", v));
}

TEST_F(RegistryStoreTest, ABatchAndAnotherProcessChangingAtOnceAreBothKept) {
    RegistryStore store(m_file);
    ASSERT_TRUE(store.CreateKey(u"Software\\Ostrelin"));
    // The test writes to go to start the child inside the batch. The child writes to done once its
    // SetValue has returned.
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char c;
        (void)!read(go[0], &c, 1); // the batch holds the hive now
        RegistryStore other(m_file);
        bool ok = other.SetValue(u"Software\\Ostrelin", u"Theirs", RegistryValue::FromDword(2));
        (void)!write(done[1], "x", 1);
        _exit(ok ? 0 : 1);
    }
    bool childWaited = false;
    ASSERT_TRUE(store.Batch([&] {
        (void)!write(go[1], "x", 1);
        // The other process cannot finish while the batch runs.
        pollfd p{done[0], POLLIN, 0};
        // A poll that times out after 300 ms with nothing on done means the child's write was
        // still held back by the batch.
        childWaited = poll(&p, 1, 300) == 0;
        return store.SetValue(u"Software\\Ostrelin", u"Mine", RegistryValue::FromDword(1));
    }));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(childWaited);
    RegistryStore reread(m_file);
    RegistryValue v;
    EXPECT_TRUE(reread.GetValue(u"Software\\Ostrelin", u"Mine", v));
    // Both values survive: the child's save came after the batch and kept the batch's change.
    EXPECT_TRUE(reread.GetValue(u"Software\\Ostrelin", u"Theirs", v));
    for (int fd : {go[0], go[1], done[0], done[1]})
        close(fd);
}

TEST_F(RegistryStoreTest, AFailedSaveKeepsTheFileAndSaysWhy) {
    {
        RegistryStore store(m_file);
        ASSERT_TRUE(store.CreateKey(u"Software\\Ostrelin"));
        ASSERT_TRUE(store.SetValue(u"Software\\Ostrelin", u"kept", RegistryValue::FromDword(1)));
    }
    const std::string before = qv::test::ReadFileBytes(m_file);
    // The lock file may be written, the folder and the hive not: no temp file can be made beside
    // the hive, nor can it be written in place.
    ASSERT_EQ(chmod(m_file.c_str(), 0644), 0);
    ASSERT_EQ(chmod((m_file + ".lock").c_str(), 0666), 0);
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0555), 0);
    // The check runs inside RunUnprivileged, and the test expects status 0 when the lambda's
    // conditions hold: the save fails and the error names the file and the system reason.
    const int status = qv::test::RunUnprivileged([&] {
        RegistryStore store(m_file);
        return !store.SetValue(u"Software\\Ostrelin", u"new", RegistryValue::FromDword(2)) &&
               qv::U8(store.LastError()) == "cannot create a file beside " + m_file + ": Permission denied";
    });
    // Write access is restored before any check, so the temporary folder can still be removed.
    chmod(m_dir.path().c_str(), 0755);
    EXPECT_EQ(status, 0);
    // The failed save leaves the hive byte for byte as it was, with no stray file beside it.
    EXPECT_EQ(qv::test::ReadFileBytes(m_file), before);
    EXPECT_EQ(qv::test::FolderEntries(m_dir.path()), (std::vector<std::string>{"hive.reg", "hive.reg.lock"}));
}

// A FIFO in place of the hive is refused at once, for reading and for writing, and stays.
TEST_F(RegistryStoreTest, AFifoInPlaceOfTheHiveIsRefusedNotWaitedOn) {
    // Opening a FIFO for reading waits for a writer, so a store that did so would hang.
    ASSERT_EQ(mkfifo(m_file.c_str(), 0600), 0);
    const pid_t child = fork();
    if (child == 0) {
        alarm(20); // a wait for a writer ends the child, not the test
        RegistryStore store(m_file);
        const bool readRefused =
            !store.KeyExists(u"Software") &&
            qv::U8(store.LastError()) == "cannot open " + m_file + ": not a regular file: a FIFO";
        // The child exits 0 only if both the read and the write were refused.
        _exit(readRefused && !store.CreateKey(u"Software\\Ostrelin") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The FIFO is left in place, not replaced by a new hive.
    EXPECT_TRUE(fs::is_fifo(m_file));
}

// A list of a hundred thousand entries (a hand-edited or runaway toolbar layout) and a key of as
// many sub-keys: reading, looking up each value and rewriting them all is a matter of seconds.
// One search per value made the read alone take minutes.
TEST_F(RegistryStoreTest, KeysOfAHundredThousandValuesAndSubKeysAreReadAndWrittenInLinearTime) {
    constexpr int kCount = 100000;
    // The file holds 100000 values in one key, then 100000 sub-keys in reverse order from K99999
    // down to K0.
    std::string text = "[Software\\Ostrelin\\List]\n";
    for (int i = 0; i < kCount; ++i)
        text += "\"Value" + std::to_string(i) + "\"=sz:\"n" + std::to_string(i) + "\"\n";
    // Written in reverse: each key goes in before all that were read so far.
    for (int i = kCount - 1; i >= 0; --i)
        text += "[Software\\Ostrelin\\Keys\\K" + std::to_string(i) + "]\n";
    // A later line for the same name (in other case) replaces the value in its place.
    text += "[Software\\Ostrelin\\List]\n\"VALUE7\"=dword:00000007\n";
    qv::test::WriteFileBytes(m_file, text);
    // As a file from an earlier session: old enough for the store to trust what it read.
    fs::last_write_time(m_file, fs::file_time_type::clock::now() - std::chrono::hours(1));

    const auto start = std::chrono::steady_clock::now();
    const std::u16string list = u"Software\\Ostrelin\\List";
    RegistryStore store(m_file);
    std::vector<std::u16string> names;
    ASSERT_TRUE(store.EnumerateValues(list, names)) << qv::U8(store.LastError());
    ASSERT_EQ(names.size(), std::size_t{kCount});
    EXPECT_EQ(names[7], u"Value7");
    EXPECT_EQ(names.back(), qv::U16("Value" + std::to_string(kCount - 1)));
    RegistryKey key;
    ASSERT_TRUE(key.Open(store, list));
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
        RegistryValue v;
        const RegistryValue expected = i == 7 ? RegistryValue::FromDword(7)
                                              : RegistryValue::FromString(qv::U16("n" + std::to_string(i)));
        if (!key.GetValue(qv::U16("value" + std::to_string(i)), v) || v != expected)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_TRUE(store.EnumerateSubKeys(u"Software\\Ostrelin\\Keys", names));
    ASSERT_EQ(names.size(), std::size_t{kCount});
    EXPECT_EQ(names[0], u"K0");
    EXPECT_EQ(names[1], u"K1");
    // Sub-keys sort as strings, so K10 comes right after K1.
    EXPECT_EQ(names[2], u"K10");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    // Every value rewritten, every odd one deleted and every sub-key replaced, in one save.
    ASSERT_TRUE(store.Batch([&] {
        for (int i = 0; i < kCount; ++i)
            if (!key.SetValue(qv::U16("Value" + std::to_string(i)), RegistryValue::FromDword(i)))
                return false;
        for (int i = 1; i < kCount; i += 2)
            if (!key.DeleteValue(qv::U16("VALUE" + std::to_string(i))))
                return false;
        for (int i = 0; i < kCount; ++i)
            if (!store.DeleteKeyTree(qv::U16("Software\\Ostrelin\\Keys\\k" + std::to_string(i))) ||
                !store.CreateKey(qv::U16("Software\\Ostrelin\\Keys\\New" + std::to_string(i))))
                return false;
        return true;
    })) << qv::U8(store.LastError());

    RegistryStore reread(m_file);
    ASSERT_TRUE(reread.EnumerateValues(list, names));
    // 50000 even values remain in their first order, so index 1 holds Value2 and index 3 holds
    // Value6.
    ASSERT_EQ(names.size(), std::size_t{kCount / 2});
    EXPECT_EQ(names[1], u"Value2");
    EXPECT_EQ(names[3], u"Value6");
    RegistryValue v;
    ASSERT_TRUE(reread.GetValue(list, u"Value99998", v));
    EXPECT_EQ(v, RegistryValue::FromDword(99998));
    EXPECT_FALSE(reread.GetValue(list, u"Value99999", v));
    ASSERT_TRUE(reread.EnumerateSubKeys(u"Software\\Ostrelin\\Keys", names));
    ASSERT_EQ(names.size(), std::size_t{kCount});
    // All 100000 old sub-keys were replaced, and "New0" sorts first.
    EXPECT_EQ(names[0], u"New0");
    // Linear work takes about a second; the bound is far above it on any machine and far below
    // the minutes a search per value takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(RegistryStoreTest, HandEditedFilesAreRead) {
    qv::test::WriteFileBytes(m_file,
                             "# my settings\r\n\r\n[Software\\Ostrelin]\r\n\"Name\"=sz:\"a \\u0041\"\r\n"
                             "\"Size\"=dword:0000000A\r\n[Software\\Ostrelin\\Sub]\n\"B\"=hex:0a,FF\n");
    RegistryStore store(m_file);
    RegistryValue v;
    ASSERT_TRUE(store.GetValue(u"Software\\Ostrelin", u"name", v)) << qv::U8(store.LastError());
    EXPECT_EQ(v.text, u"a A");
    ASSERT_TRUE(store.GetValue(u"Software\\Ostrelin", u"size", v));
    EXPECT_EQ(v.dword, 10u);
    ASSERT_TRUE(store.GetValue(u"Software\\Ostrelin\\Sub", u"b", v));
    EXPECT_EQ(v.bytes, (std::vector<std::uint8_t>{0x0a, 0xff}));
}

TEST_F(RegistryStoreTest, CorruptFilesAreMovedAsideWithAWarning) {
    // viaWrite picks how the damage is met: by a write, which must then succeed on a fresh file,
    // or by a read, which finds no key.
    struct Case {
        const char* what;
        std::string bytes;
        bool viaWrite;
    };
    const Case cases[] = {
        {"garbage line", "[Software]\n\"A\"=dword:00000001\nthis is not a setting\n", false},
        {"bad dword", "[Software]\n\"A\"=dword:12\n", true},
        {"unterminated string", "[Software]\n\"A\"=sz:\"open\n", false},
        {"not UTF-8", "[Software]\n\"A\"=sz:\"\xff\xfe\"\n", true},
        {"truncated header", "[Softw", true},
        {"escaped backslash in a key name", "[Software\\A%005CB]\n", false},
        {"keys nested deeper than 512 levels", DeepKeyHeader(513), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "hive.reg";
        qv::test::WriteFileBytes(file, c.bytes);
        qv::test::FakeUiHooks hooks;
        RegistryStore store(file.string());
        if (c.viaWrite) {
            ASSERT_TRUE(store.CreateKey(u"Software\\New")) << qv::U8(store.LastError());
            EXPECT_TRUE(store.KeyExists(u"Software\\New"));
        } else {
            EXPECT_FALSE(store.KeyExists(u"Software"));
        }
        // Exactly one warning is shown, and exactly one copy of the damaged bytes is kept, under a
        // name the warning quotes.
        ASSERT_EQ(hooks.messages.size(), 1u);
        EXPECT_EQ(hooks.messages[0].kind, qv::MessageKind::Warning);
        auto copies = CorruptCopies(file);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(qv::test::ReadFileBytes(copies[0]), c.bytes); // kept byte for byte
        EXPECT_NE(qv::U8(hooks.messages[0].text).find(copies[0].string()), std::string::npos);
        // Later calls work on a fresh file and warn no more.
        ASSERT_TRUE(store.CreateKey(u"Software\\Again"));
        EXPECT_TRUE(store.KeyExists(u"Software\\Again"));
        EXPECT_EQ(hooks.messages.size(), 1u);
        EXPECT_EQ(CorruptCopies(file).size(), 1u);
    }
}

// Hive names match without case, and the user hive is the same object CurrentUser returns. Its
// file is named after the hive in upper case, under the test root's config folder.
TEST(RegistryHives, LiveUnderTheConfigFolderByName) {
    RegistryStore* user = RegistryStore::ForHive(u"hkey_current_user");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user, &RegistryStore::CurrentUser());
    EXPECT_EQ(user->FilePath(), (qv::test::TestRoot() / "config/Ostrelin/HKEY_CURRENT_USER.reg").string());
    RegistryStore* machine = RegistryStore::ForHive(u"HKEY_LOCAL_MACHINE");
    ASSERT_NE(machine, nullptr);
    EXPECT_NE(machine, user);
    // Empty names, names with blanks, slashes or parent steps are refused with nullptr.
    for (auto bad : {u"", u"../escape", u"HKEY CURRENT", u"a/b"})
        EXPECT_EQ(RegistryStore::ForHive(bad), nullptr) << qv::U8(bad);

    // The first write creates the folder readable only by its owner (0700) and the hive file
    // likewise (0600).
    ASSERT_TRUE(user->CreateKey(u"Software\\Ostrelin"));
    struct stat st {};
    ASSERT_EQ(stat((qv::test::TestRoot() / "config/Ostrelin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(user->FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
