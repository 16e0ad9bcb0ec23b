/*
 * Exercises the explorer's navigation helpers: folder history kept in LAppSettingsData, the
 * parent-folder and tab-label rules for paths, the text of validity and signature tooltips, and
 * FindRecords searching a WSFileStorage by name or by the XML information held in an
 * LExplorerListModel. The history test drives one settings object through a sequence of calls and
 * checks its fields afterwards. The tooltip tests build LValidateResults through Results and
 * compare the produced text exactly.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/xml/LXMLInfo.h"
#include "explorer/core/ExplorerNavigation.h"
#include "explorer/core/LExplorerListModel.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/core/WSFileStorage.h"
#include "platform/Utf.h"

namespace {

using Texts = std::vector<std::u16string>;

// A visit as the page makes it: through the history or with recording.
void Visit(LAppSettingsData& s, const std::u16string& folder) {
    RecordFolderVisit(s, folder, true);
}

TEST(ExplorerNavigation, HistoryBackForwardAndANewVisit) {
    LAppSettingsData s;
    EXPECT_FALSE(HistoryBack(s));
    EXPECT_FALSE(HistoryForward(s));
    Visit(s, u"/A");
    EXPECT_FALSE(HistoryBack(s)); // position 0
    Visit(s, u"/B");
    Visit(s, u"/C");
    EXPECT_EQ(HistoryBack(s), u"/B");
    EXPECT_EQ(HistoryBack(s), u"/A");
    EXPECT_FALSE(CanGoBack(s));
    EXPECT_TRUE(CanGoForward(s));
    RecordFolderVisit(s, u"/A", false); // navigating there records nothing
    Visit(s, u"/D");
    // The visit to /D made while standing at /A is appended after /C instead of dropping the
    // forward entries, and the index moves to the new last position.
    EXPECT_EQ(s.m_ExplorerFolderHistory, (Texts{u"/A", u"/B", u"/C", u"/D"}));
    EXPECT_EQ(s.m_ExplorerFolderHistoryIndex, 3);
    EXPECT_EQ(s.m_ExplorerLastFolder, u"/D");
    EXPECT_FALSE(CanGoForward(s));
    EXPECT_EQ(HistoryBack(s), u"/C");
    EXPECT_EQ(HistoryForward(s), u"/D");
}

TEST(ExplorerNavigation, ParentFolderAndTabLabel) {
    const std::pair<const char16_t*, const char16_t*> parents[] = {
        {u"/a/b", u"/a"},  {u"/a", u"/"}, {u"/", u"/"},
        {u"/a/b/", u"/a"}, {u"a", u"a"},  {u"/data/sub/..", u"/data/sub"},
    };
    // Root stays root, a trailing slash is ignored, a bare relative name is its own parent, and
    // ".." is taken as an ordinary last component, not resolved.
    for (const auto& [path, parent] : parents)
        EXPECT_EQ(ExplorerParentFolder(path), parent) << testing::PrintToString(std::u16string(path));

    // One slash, 59 x's and "/last" give 65 characters.
    const std::u16string base = u"/" + std::u16string(59, u'x') + u"/last"; // 65
    const std::u16string p69 = base + u"abcd";
    const std::u16string p70 = base + u"abcde";
    ASSERT_EQ(p69.size(), 69u);
    EXPECT_EQ(ExplorerTabLabel(p69), u"File Explorer - " + p69);
    // At 69 characters the path is shown whole; at 70 only ".../" and the last component remain.
    EXPECT_EQ(ExplorerTabLabel(p70), u"File Explorer - .../lastabcde");
}

std::unique_ptr<LValidateResults> Results(int messages) {
    auto results = std::make_unique<LValidateResults>();
    results->m_done = true;
    for (int i = 1; i <= messages; ++i) {
        auto message = std::make_unique<LValidateResult>();
        message->m_line = static_cast<std::uint32_t>(i);
        message->m_column = i == 2 ? 0 : 4;
        message->SetDescription(u"bad " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        results->AddResult(std::move(message));
    }
    return results;
}

TEST(ExplorerNavigation, ValidityTip) {
    auto seven = Results(7);
    const std::u16string tip = ValidityTipText(*seven);
    // Each message shows as a "Line, Col" header, its description and a blank line.
    EXPECT_EQ(tip.substr(0, 24), u"Line 1, Col 4\nbad 1\n\nLin");
    EXPECT_NE(tip.find(u"bad 5"), std::u16string::npos);
    // With seven messages only the first five are listed.
    EXPECT_EQ(tip.find(u"bad 6"), std::u16string::npos);
    // the closing line too is broken after 30 characters
    EXPECT_TRUE(tip.ends_with(u"\n\nThere are more validation errors\npresent...")) << qv::U8(tip);

    auto five = Results(5);
    // Exactly five messages add no closing note, so it appears only when messages are left out.
    EXPECT_EQ(ValidityTipText(*five).find(u"There are more"), std::u16string::npos);

    auto positionless = std::make_unique<LValidateResults>();
    auto message = std::make_unique<LValidateResult>();
    message->SetDescription(u"no place");
    positionless->AddResult(std::move(message));
    positionless->m_usesExternalSchema = true;
    positionless->m_externalSchemaPath = u"/s.xsd";
    // A message built without a line gets no header, and an external schema adds its path after a
    // blank line.
    EXPECT_EQ(ValidityTipText(*positionless), u"no place\n\nValidated against:\n/s.xsd");

    LValidateResults general;
    EXPECT_EQ(ValidityTipText(general), u"");
    general.m_generalMessage = u"The document is valid.";
    EXPECT_EQ(ValidityTipText(general), u"The document is valid.");
}

TEST(ExplorerNavigation, LongTipLinesBreakAtTheNextBlank) {
    EXPECT_EQ(BreakLongTipLines(u"short text"), u"short text");
    const std::u16string thirty(30, u'a');
    // A blank at index 30, right after 30 characters, is kept; only a blank after more than 30
    // characters becomes a line break.
    EXPECT_EQ(BreakLongTipLines(thirty + u" b"), thirty + u" b");
    EXPECT_EQ(BreakLongTipLines(thirty + u"a b c"), thirty + u"a\nb c");
    // A tab counts as a blank, and the count restarts after each existing line break.
    EXPECT_EQ(BreakLongTipLines(u"x\n" + thirty + u"aa\tz"), u"x\n" + thirty + u"aa\nz");
}

TEST(ExplorerNavigation, SignatureTip) {
    LValidateResults valid;
    valid.m_done = true;
    valid.m_valid = true;
    EXPECT_EQ(SignatureTipText(valid), u"The XML Digital Signature of the file is valid.");
    auto two = Results(2);
    two->m_valid = false;
    // An invalid signature lists every message's text, joined by a blank line.
    EXPECT_EQ(SignatureTipText(*two), two->GetResult(0)->GetText() + u"\n\n" + two->GetResult(1)->GetText());
}

class FindFixture : public testing::Test {
protected:
    // Creates the record under the storage's folder and returns the pointer AddRecord hands back,
    // while the storage keeps ownership.
    WSFileRecord* Add(std::u16string name, bool folder = false) {
        auto record = std::make_unique<WSFileRecord>(m_storage.GetFolderPath() + u"/" + name);
        record->SetFolder(folder);
        return m_storage.AddRecord(std::move(record));
    }
    void Info(WSFileRecord* record, std::u16string publicId, std::u16string schemaLocation = {}) {
        auto info = std::make_unique<LXMLInfo>();
        info->m_publicId = std::move(publicId);
        if (!schemaLocation.empty())
            info->m_schemaLocationValues.push_back(std::move(schemaLocation));
        // The XML information is attached to the list item addressed by the record's id.
        m_list.SetItemXMLInfo(record->GetId(), std::move(info), 0);
    }
    Texts Find(int key, std::u16string_view pattern) {
        Texts names;
        // Matches are turned into the text the list shows for them, in the order FindRecords
        // returns them.
        for (WSFileRecord* record : FindRecords(m_storage, m_list, key, pattern))
            names.push_back(record->GetListText(m_storage, false));
        return names;
    }
    void SetUp() override { m_storage.SetFolderPath(u"/data"); }

    WSFileStorage m_storage;
    LExplorerListModel m_list;
};

TEST_F(FindFixture, ByNameAndByXMLInformation) {
    WSFileRecord* a = Add(u"a.XML");
    Add(u"dir.xml", true);
    WSFileRecord* b = Add(u"b.xml");
    Add(u"c.json");
    Add(u"..", true);
    m_list.FillFromStorage(m_storage);
    m_list.SetCurrentReader(0);
    Info(a, u"-//X//DTD", u"urn:a a.xsd");
    Info(b, u"-");
    // Name matching ignores case, includes folders and skips c.json and "..".
    EXPECT_EQ(Find(2, u"*.xml"), (Texts{u"a.XML", u"dir.xml", u"b.xml"}));
    // The pattern must match the whole name: "." does not match "..", while ".?" does.
    EXPECT_EQ(Find(2, u"."), (Texts{}));
    EXPECT_EQ(Find(2, u".?"), (Texts{u".."}));
    // "-*" needs a hyphen and then something: "-" alone, and files without information, fail
    EXPECT_EQ(Find(18, u"-?*"), (Texts{u"a.XML"}));
    EXPECT_EQ(Find(18, u"-*"), (Texts{u"a.XML", u"b.xml"}));
    // The pattern is matched against the whole schema location text "urn:a a.xsd".
    EXPECT_EQ(Find(10, u"urn:a *"), (Texts{u"a.XML"}));
    // an empty pattern keeps the records whose text is empty
    EXPECT_EQ(Find(10, u""), (Texts{u"dir.xml", u"b.xml", u"c.json", u".."}));
    ASSERT_EQ(GetLookInEntries().size(), 8u);
    EXPECT_EQ(GetLookInEntries()[5].key, 18);
}

} // namespace
