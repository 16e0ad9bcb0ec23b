/*
 * Tests the explorer's core model: wildcard matching of names, ordering of file records under each
 * sort key, lookups and id tracking in WSFileStorage, and the text a record shows in the list. The
 * Record and Results helpers build the records that the tests compare. The ordering tests go from
 * single pairs, to the check-state ranks, to a brute-force proof that every key gives a strict
 * weak order. That last test then sorts one set of records from two different shuffles and expects
 * the same order of equivalent records.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "explorer/core/FolderModel.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/core/WSFileStorage.h"

// Declared outside the anonymous namespace so that it links to a definition elsewhere. The test
// expects it to shuffle count records by seed, sort them by key into sorted, and return true.
bool SortRecordsChecked(const WSFileRecord* const* records, std::size_t count, int key, unsigned seed,
                        const WSFileRecord** sorted);

namespace {

// One table row: a name, a pattern, and whether MatchWildcard must accept the name.
struct WildcardCase {
    const char16_t* name;
    const char16_t* pattern;
    bool matches;
};

// Letter case never matters, including outside ASCII: "Ä" matches "ä". A "?" needs exactly one
// character, so "ac" fails "a?c". An empty pattern accepts only an empty name.
TEST(MatchWildcard, Table) {
    const WildcardCase cases[] = {
        {u"a.xml", u"*.xml", true},
        {u"A.XML", u"*.xml", true},
        {u"abc", u"a?c", true},
        {u"ac", u"a?c", false},
        {u"abcd", u"abc*", true},
        // a star also matches nothing, and it retries later occurrences of what follows it
        {u"abc", u"abc*", true},
        {u"a.xml.xml", u"*.xml", true},
        {u"a.xml.txt", u"*.xml", false},
        {u"ab", u"a*b", true},
        {u"aab", u"*ab", true},
        {u"aaa", u"*a*a", true},
        {u"aXbYc", u"a*b*c", true},
        {u"aXbYc", u"a*b", false},
        {u"abc", u"*x", false},
        {u"a", u"", false},
        {u"", u"", true},
        {u"", u"*", true},
        {u"", u"?", false},
        {u"\u00c4BC.Xml", u"\u00e4*.xML", true},
    };
    // Both strings are printed as u16string on failure, so the output shows which row went wrong.
    for (const WildcardCase& c : cases)
        EXPECT_EQ(MatchWildcard(c.name, c.pattern), c.matches)
            << ::testing::PrintToString(std::u16string(c.name)) << " ~ "
            << ::testing::PrintToString(std::u16string(c.pattern));
}

// Builds an unshared record. With the defaults it is a file whose size, modified time and scan
// time are all 0.
std::unique_ptr<WSFileRecord> Record(std::u16string path, bool folder = false, std::int64_t size = 0,
                                     std::int64_t modified = 0, std::int64_t scanned = 0) {
    auto record = std::make_unique<WSFileRecord>(std::move(path));
    record->SetFolder(folder);
    record->SetSize(size);
    record->SetModifiedTime(modified);
    record->SetScanTime(scanned);
    return record;
}

// A validation verdict with only its done and valid flags set; these two flags are what give a
// record its check-state rank.
std::unique_ptr<LValidateResults> Results(bool done, bool valid) {
    auto results = std::make_unique<LValidateResults>();
    results->m_done = done;
    results->m_valid = valid;
    return results;
}

// Keys -1 through 12 take in the negative key and the out-of-range ones. A path ending in "/.."
// sorts ahead of a real folder in both argument orders. Two such entries under different folders
// compare equal.
TEST(CompareFileRecords, ParentEntryFirstUnderEveryKeyAndTwoAreEqual) {
    const auto parent = Record(u"/x/..", true);
    const auto otherParent = Record(u"/y/..", true);
    const auto folder = Record(u"/x/a", true);
    for (int key = -1; key <= 12; ++key) {
        EXPECT_LT(CompareFileRecords(parent.get(), folder.get(), key), 0) << key;
        EXPECT_GT(CompareFileRecords(folder.get(), parent.get(), key), 0) << key;
        EXPECT_EQ(CompareFileRecords(parent.get(), otherParent.get(), key), 0) << key;
    }
    // A null first record compares equal to anything under key 2, rather than ordering ahead of it
    // or behind it.
    EXPECT_EQ(CompareFileRecords(nullptr, folder.get(), 2), 0);
}

TEST(CompareFileRecords, KeysOrderAsTheColumnsSay) {
    const auto folder = Record(u"/x/Zeta", true);
    const auto small = Record(u"/x/b.xml", false, 10, 300, 5);
    const auto big = Record(u"/x/A.xml", false, 20, 100, 7);
    const auto sameSize = Record(u"/x/c.xml", false, 10, 200, 6);
    // path ignoring case
    EXPECT_LT(CompareFileRecords(big.get(), small.get(), 0), 0);
    // Key 1 reverses key 0, so "b.xml" comes before "A.xml".
    EXPECT_GT(CompareFileRecords(big.get(), small.get(), 1), 0);
    // folders first, then path; descending: files first, then path descending
    EXPECT_LT(CompareFileRecords(folder.get(), big.get(), 2), 0);
    EXPECT_GT(CompareFileRecords(folder.get(), big.get(), 3), 0);
    EXPECT_GT(CompareFileRecords(big.get(), small.get(), 3), 0);
    // values: equal ones give 1 whichever way round, so "less" is false both ways
    EXPECT_LT(CompareFileRecords(small.get(), big.get(), 8), 0);
    EXPECT_LT(CompareFileRecords(big.get(), small.get(), 9), 0);
    EXPECT_EQ(CompareFileRecords(small.get(), sameSize.get(), 8), 1);
    EXPECT_EQ(CompareFileRecords(sameSize.get(), small.get(), 8), 1);
    // Key 6 sorts by modified time ascending (100 before 200). Key 7 sorts it descending: small's
    // 300 comes before sameSize's 200.
    EXPECT_LT(CompareFileRecords(big.get(), sameSize.get(), 6), 0);
    EXPECT_LT(CompareFileRecords(small.get(), sameSize.get(), 7), 0);
    // a negative key is scan time descending; past 11 everything is equal
    EXPECT_LT(CompareFileRecords(big.get(), small.get(), -1), 0);
    // small has both the smaller size and the earlier scan time, so this pair alone does not show
    // which field key 4 reads.
    EXPECT_LT(CompareFileRecords(small.get(), big.get(), 4), 0);
    EXPECT_EQ(CompareFileRecords(small.get(), big.get(), 12), 0);
}

// Under key 10 the ascending ranks are: folder, no verdict, not done, done but invalid, done and
// valid. Key 11 reverses them.
TEST(CompareFileRecords, CheckStateRanks) {
    std::vector<std::unique_ptr<WSFileRecord>> ranked;
    ranked.push_back(Record(u"/x/folder", true));
    ranked.push_back(Record(u"/x/none.xml"));
    ranked.push_back(Record(u"/x/notdone.xml"));
    ranked.back()->SetValidateResults(Results(false, false));
    ranked.push_back(Record(u"/x/invalid.xml"));
    ranked.back()->SetValidateResults(Results(true, false));
    ranked.push_back(Record(u"/x/valid.xml"));
    ranked.back()->SetValidateResults(Results(true, true));
    // Only neighbours are compared, which is enough to check the chain of five ranks in both
    // directions.
    for (std::size_t i = 0; i + 1 < ranked.size(); ++i) {
        EXPECT_LT(CompareFileRecords(ranked[i].get(), ranked[i + 1].get(), 10), 0) << i;
        EXPECT_GT(CompareFileRecords(ranked[i].get(), ranked[i + 1].get(), 11), 0) << i;
    }
    const auto alsoValid = Record(u"/x/valid2.xml");
    alsoValid->SetValidateResults(Results(true, true));
    EXPECT_EQ(CompareFileRecords(ranked.back().get(), alsoValid.get(), 10), 0);
}

// Every key's "less" must be a strict weak order, or sorting is undefined (and the checked
// library aborts). Records with ties of every kind, two parent entries, paths equal but for case.
TEST(CompareFileRecords, LessIsAStrictWeakOrderUnderEveryKey) {
    // 28 records in all. There are two parent entries, and two folders that differ only in case
    // and share scan time 3.
    std::vector<std::unique_ptr<WSFileRecord>> owned;
    owned.push_back(Record(u"/x/..", true));
    owned.push_back(Record(u"/y/..", true));
    owned.push_back(Record(u"/x/sub", true, 0, 0, 3));
    owned.push_back(Record(u"/x/Sub", true, 0, 0, 3));
    // The letter i % 5 and the extension chosen by i % 2 repeat every 10, so i and i + 10 share a
    // path; for example i = 0 and i = 10 both give "/x/fa.xml". Sizes cycle through 0, 100 and
    // 200, modified times through 1000 to 1003, and scan times through 0 and 1.
    for (int i = 0; i < 24; ++i) {
        std::u16string name =
            u"/x/f" + std::u16string(1, char16_t(u'a' + i % 5)) + (i % 2 ? u".XML" : u".xml");
        owned.push_back(Record(name, false, i % 3 * 100, 1000 + i % 4, i % 2));
        // Records i = 1, 5, 9, 13, 17 and 21 get a verdict. It is done for 1, 9 and 17, and valid
        // for 9 and 21; so 9 is done and valid, while 21 has its valid flag set without being
        // done.
        if (i % 4 == 1)
            owned.back()->SetValidateResults(Results(i % 8 == 1, i % 3 == 0));
    }
    std::vector<const WSFileRecord*> records;
    for (const auto& record : owned)
        records.push_back(record.get());
    const std::size_t n = records.size();
    for (int key = -1; key <= 12; ++key) {
        auto less = [key](const WSFileRecord* a, const WSFileRecord* b) {
            return CompareFileRecords(a, b, key) < 0;
        };
        // Checks every pair and triple, 28³ comparisons per key. Each test covers one strict weak
        // order rule: irreflexivity, asymmetry, transitivity, and transitivity of equivalence.
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_FALSE(less(records[i], records[i])) << "key " << key;
            for (std::size_t j = 0; j < n; ++j) {
                const bool ij = less(records[i], records[j]);
                ASSERT_FALSE(ij && less(records[j], records[i])) << "key " << key;
                for (std::size_t k = 0; k < n; ++k) {
                    const bool jk = less(records[j], records[k]);
                    if (ij && jk) {
                        ASSERT_TRUE(less(records[i], records[k])) << "key " << key;
                    }
                    // incomparability is transitive
                    const bool iEqJ = !ij && !less(records[j], records[i]);
                    const bool jEqK = !jk && !less(records[k], records[j]);
                    if (iEqJ && jEqK) {
                        ASSERT_FALSE(less(records[i], records[k]) || less(records[k], records[i]))
                            << "key " << key;
                    }
                }
            }
        }
        // shuffled and sorted by the checked library: the same order of equivalence classes
        std::vector<const WSFileRecord*> first(n), second(n);
        // Seeds 1 and 99 start the sort from different orders. Position by position, the two
        // results must then be equivalent, and each must never descend.
        ASSERT_TRUE(SortRecordsChecked(records.data(), n, key, 1, first.data())) << key;
        ASSERT_TRUE(SortRecordsChecked(records.data(), n, key, 99, second.data())) << key;
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_FALSE(less(first[i], second[i]) || less(second[i], first[i]))
                << "key " << key << " at " << i;
            if (i + 1 < n) {
                EXPECT_FALSE(less(first[i + 1], first[i])) << "key " << key << " at " << i;
            }
        }
    }
}

// Both records are kept, because paths that differ only in case are different paths. The index is
// that of the second record added; a miss sets it to npos.
TEST(WSFileStorage, FindRecordComparesPathsExactly) {
    WSFileStorage storage;
    storage.AddRecord(Record(u"/data/A.xml"));
    WSFileRecord* lower = storage.AddRecord(Record(u"/data/a.xml"));
    std::size_t index = 0;
    EXPECT_EQ(storage.FindRecord(u"/data/a.xml", &index), lower);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(storage.FindRecord(u"/Data/a.xml", &index), nullptr);
    EXPECT_EQ(index, WSFileStorage::npos);
    EXPECT_EQ(storage.FindRecordById(lower->GetId()), lower);
}

// A run looks each result's record up by id while rows come and go: the lookup must follow
// every way the storage changes, and never hand out a record the storage gave away.
TEST(WSFileStorage, FindRecordByIdFollowsAddsRemovalsAndRenames) {
    // Six records, "/d/a.xml" through "/d/f.xml", and their ids saved before any of them is
    // removed.
    WSFileStorage storage;
    std::vector<WSFileRecord*> added;
    for (int i = 0; i < 6; ++i)
        added.push_back(storage.AddRecord(Record(u"/d/" + std::u16string(1, u'a' + i) + u".xml")));
    std::vector<std::uint64_t> ids;
    for (const WSFileRecord* record : added)
        ids.push_back(record->GetId());

    // Taking by index hands ownership back to the caller, so the id of "b" must no longer resolve.
    const std::unique_ptr<WSFileRecord> taken = storage.TakeRecord(1);
    ASSERT_EQ(taken.get(), added[1]);
    // The record is renamed in place, behind the storage's back; a lookup by id must still find
    // it.
    added[2]->SetPath(u"/d/renamed.xml");
    const WSFileStorage::Records where =
        storage.TakeRecordsWhere([&](const WSFileRecord& record) { return &record == added[4]; });
    ASSERT_EQ(where.size(), 1u);
    // Added after the removals, so the id lookup must also cover records that arrive later.
    WSFileRecord* late = storage.AddRecord(Record(u"/d/late.xml"));

    struct Case {
        std::uint64_t id;
        const WSFileRecord* expected;
    };
    const Case cases[] = {
        {ids[0], added[0]}, {ids[1], nullptr},                   // taken by index
        {ids[2], added[2]},                                      // renamed: the id stays
        {ids[3], added[3]}, {ids[4], nullptr},                   // taken by a condition
        {ids[5], added[5]}, {late->GetId(), late}, {0, nullptr}, // no record has id 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(storage.FindRecordById(c.id), c.expected) << "id " << c.id;

    // After Clear every earlier id misses, including the ids of the records that were still held.
    // A record added afterwards is still found by its id.
    storage.Clear();
    for (const Case& c : cases)
        EXPECT_EQ(storage.FindRecordById(c.id), nullptr) << "cleared, id " << c.id;
    WSFileRecord* again = storage.AddRecord(Record(u"/d/a.xml"));
    EXPECT_EQ(storage.FindRecordById(again->GetId()), again);
}

TEST(WSFileStorage, AddPathFiltersByNameAndKeepsUnreadableFiles) {
    WSFileStorage storage;
    // The name filter rejects a ".txt" before the file is looked at. "b.XML" passes "*.xml"
    // whatever its case; the file does not exist, yet its record is kept with size and modified
    // time 0.
    EXPECT_EQ(storage.AddPath(u"/nowhere/a.txt", true, u"*.xml"), nullptr);
    WSFileRecord* missing = storage.AddPath(u"/nowhere/b.XML", true, u"*.xml");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetSize(), 0);
    EXPECT_EQ(missing->GetModifiedTime(), 0);
    EXPECT_EQ(storage.size(), 1u);
    // ids are never handed out twice
    WSFileRecord* next = storage.AddPath(u"/nowhere/c.xml", false);
    EXPECT_GT(next->GetId(), missing->GetId());
}

// With true the text is the path relative to the folder, and with false it is the name alone. A
// display name replaces only the name form.
TEST(WSFileRecord, ListTextAndKinds) {
    WSFileStorage storage;
    storage.SetFolderPath(u"/data");
    const auto file = Record(u"/data/sub/a.xml");
    EXPECT_EQ(file->GetListText(storage, true), u"sub/a.xml");
    EXPECT_EQ(file->GetListText(storage, false), u"a.xml");
    file->SetDisplayName(u"shown");
    EXPECT_EQ(file->GetListText(storage, false), u"shown");
    const auto outside = Record(u"/database/a.xml");
    // "/database" begins with the characters "/data" but is not under it, so the full path is
    // shown.
    EXPECT_EQ(outside->GetListText(storage, true), u"/database/a.xml");
    const auto parent = Record(u"/data/..", true);
    EXPECT_EQ(parent->GetListText(storage, true), u"..");
    EXPECT_TRUE(parent->IsParentEntry());
    EXPECT_FALSE(parent->IsFile());
    storage.SetFolderPath(u"/");
    // With the folder "/", "/etc" shows as "etc" and gets no leading slash.
    EXPECT_EQ(Record(u"/etc")->GetListText(storage, true), u"etc");
    // An empty path does not count as a file.
    EXPECT_FALSE(Record(u"")->IsFile());
}

} // namespace
