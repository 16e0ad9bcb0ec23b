/*
 * Tests LFindInvalidBatchRun as a folder walker's callback: it checks only files whose extension
 * is in its list, ignoring case, and records one result per checked file. In well-formed mode it
 * keeps every result; in validation mode it keeps only files that were checked and found invalid.
 * RecordingRun logs each checked name and what the scan before the check found. Folder builds a
 * temp folder of mixed files and walks it with a fixed clock, so every result time is 1234.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/LFindInvalidBatchRun.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/LFileWalkerFolder.h"
#include "engine/xml/LXMLInfo.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

class RecordingRun : public LFindInvalidBatchRun {
public:
    using LFindInvalidBatchRun::LFindInvalidBatchRun;
    void OnBeforeCheck(const std::u16string& path, const LXMLInfo& info) override {
        // find_last_of gives npos when there is no '/', and npos + 1 wraps to 0, so the whole path
        // is kept.
        checked.push_back(qv::U8(path.substr(path.find_last_of(u'/') + 1)));
        // A DOCTYPE is reported ahead of a schema declaration.
        kinds.push_back(info.m_hasDOCTYPE ? "dtd" : (info.m_declaresXMLSchema ? "xsd" : "-"));
    }
    std::vector<std::string> checked;
    std::vector<std::string> kinds; // what the scan before the check found
};

struct Folder {
    Folder() {
        const char* dtd = "<!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]>";
        // The upper-case extension still matches "xml".
        qv::test::WriteFileBytes(dir / "a.XML", std::string(dtd) + "<r><b/></r>"); // not valid
        qv::test::WriteFileBytes(dir / "b.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                                                "<xs:element name='r'/></xs:schema>");
        // Not in the extension list, so it is visited and counted but never checked.
        qv::test::WriteFileBytes(dir / "c.txt", "<r>");
        qv::test::WriteFileBytes(dir / "d.xml", std::string(dtd) + "<r><a/></r>"); // valid
        qv::test::WriteFileBytes(dir / "e.xml", "<r><a></r>");                     // not well-formed
        qv::test::WriteFileBytes(dir / "f.xml", "<f/>");                           // no schema
        std::filesystem::create_directory(dir / "sub");
        // Only reached by a recursive walk, so the visited count is 6 without recursion and 7 with
        // it.
        qv::test::WriteFileBytes(dir / "sub" / "g.xml", "<g><");
    }
    void Walk(LFindInvalidBatchRun& run, bool recursive) {
        run.GetExtensions() = {u"xml", u"xsd"};
        // A fixed clock lets Names expect the same time, 1234, on every result.
        run.SetClock([] { return std::int64_t{1234}; });
        LFileWalkerFolder walker;
        walker.SetFolder(qv::NativeToPath(dir.path().string()));
        walker.SetRecursive(recursive);
        walker.SetCallBack(&run);
        ASSERT_TRUE(walker.Walk());
    }
    static std::vector<std::string> Names(const LFindInvalidBatchRun& run) {
        std::vector<std::string> names;
        for (const auto& results : run.GetResults()) {
            EXPECT_EQ(results->m_time, 1234);
            names.push_back(qv::U8(results->m_path.substr(results->m_path.find_last_of(u'/') + 1)));
        }
        return names;
    }
    qv::test::TempDir dir;
    LXMLCatalog catalog;
};

} // namespace

TEST(FindInvalidBatchRun, WellFormedModeKeepsEveryCheckedFile) {
    Folder folder;
    RecordingRun run(&folder.catalog, 10);
    run.SetWellFormedOnly(true);
    folder.Walk(run, false);
    // Extensions match without case; c.txt is visited but not checked.
    EXPECT_EQ(run.checked, (std::vector<std::string>{"a.XML", "b.xsd", "d.xml", "e.xml", "f.xml"}));
    EXPECT_EQ(run.kinds, (std::vector<std::string>{"dtd", "xsd", "dtd", "-", "-"}));
    // The five checked files plus c.txt; sub/g.xml is skipped without recursion.
    EXPECT_EQ(run.GetVisitedCount(), 6);
    EXPECT_EQ(Folder::Names(run), run.checked);
    for (const auto& results : run.GetResults()) {
        EXPECT_TRUE(results->IsWellFormedCheck());
        const bool broken = results->m_path.ends_with(u"e.xml");
        EXPECT_EQ(results->Passed(), !broken) << qv::U8(results->m_path);
    }
    // After TakeResults hands the results over, the run holds none.
    const auto taken = run.TakeResults();
    EXPECT_EQ(taken.size(), 5u);
    EXPECT_TRUE(run.GetResults().empty());
}

TEST(FindInvalidBatchRun, ValidationKeepsOnlyDoneAndInvalidFiles) {
    Folder folder;
    RecordingRun run(&folder.catalog, 10);
    folder.Walk(run, true);
    EXPECT_EQ(run.GetVisitedCount(), 7);
    // The valid file, the valid schema and the file without a schema are dropped.
    EXPECT_EQ(Folder::Names(run), (std::vector<std::string>{"a.XML", "e.xml", "g.xml"}));
    for (const auto& results : run.GetResults()) {
        EXPECT_TRUE(results->m_done);
        EXPECT_FALSE(results->m_valid);
    }
}

TEST(FindInvalidBatchRun, ResultLimitAppliesPerFile) {
    qv::test::TempDir dir;
    std::string body = "<!DOCTYPE r [<!ELEMENT r EMPTY>]><r>";
    for (int i = 0; i < 20; ++i)
        body += "<x/>";
    qv::test::WriteFileBytes(dir / "many.xml", body + "</r>");
    // A null catalog and at most 3 results per file.
    LFindInvalidBatchRun run(nullptr, 3);
    run.GetExtensions() = {u"xml"};
    // Each of the 20 <x/> children breaks the EMPTY rule for r, so there are more errors than the
    // limit allows.
    EXPECT_TRUE(run.OnFile(qv::NativeToPath((dir / "many.xml").string())));
    // An extension outside the list returns false, yet the file still counts as visited, giving 2.
    EXPECT_FALSE(run.OnFile(u"/nowhere/x.json"));
    ASSERT_EQ(run.GetResults().size(), 1u);
    EXPECT_LE(run.GetResults()[0]->GetCount(), 3u);
    // Without SetClock the test only checks that the time is above zero.
    EXPECT_GT(run.GetResults()[0]->m_time, 0);
    EXPECT_EQ(run.GetVisitedCount(), 2);
}
