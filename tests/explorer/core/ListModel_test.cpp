/*
 * Checks the explorer file-list model on its own: the placeholder rows shown while a folder is
 * listed, rows filled from a WSFileStorage, sorting and header-click reversal, where rows added
 * later land, the validation and signature images, cell text from sizes, times and XML
 * information, and which reader results are accepted. Records are built with Add into a storage
 * that owns them. The model is then queried by row through GetCellText, GetCellImage and FindRow,
 * so each test also checks that rows and record ids stay matched after the model reorders them.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "explorer/core/LExplorerListModel.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace explorer_image;

// These are column indices as the model's cell and sort calls take them, named only for the
// columns these tests read. SortByKey takes the same index, but GetSortKey reports a different
// number.
constexpr int kName = 0, kValidColumn = 1, kSize = 2, kModified = 3, kEncoding = 4, kXmlns = 8, kDoctype = 11,
              kSignature = 13;

// Builds a record whose path is the storage folder, a slash and the name, and hands it to the
// storage; the returned pointer stays owned by the storage.
WSFileRecord* Add(WSFileStorage& storage, std::u16string name, bool folder = false, std::int64_t size = 0) {
    auto record = std::make_unique<WSFileRecord>(storage.GetFolderPath() + u"/" + name);
    record->SetFolder(folder);
    record->SetSize(size);
    return storage.AddRecord(std::move(record));
}

// Reads the name column of every row from top to bottom, placeholder rows included.
std::vector<std::u16string> Names(const LExplorerListModel& model) {
    std::vector<std::u16string> names;
    for (std::size_t row = 0; row < model.GetRowCount(); ++row)
        names.push_back(model.GetCellText(row, kName));
    return names;
}

// Counts how often each extension is asked for. The answer is kFirstFileIcon plus the number of
// distinct extensions seen so far minus one, so the first new extension gets kFirstFileIcon and
// the next one gets one more.
class CountingIcons : public LExplorerIconSource {
public:
    int GetExtensionImage(std::u16string_view extension) override {
        ++m_asked[std::u16string(extension)];
        return kFirstFileIcon + static_cast<int>(m_asked.size()) - 1;
    }
    std::map<std::u16string, int> m_asked;
};

TEST(ExplorerListModel, ListingRowsThenTheFolderInOrder) {
    LExplorerListModel model;
    model.ShowListingStarted();
    // The second count replaces the first instead of adding a row, so two placeholder rows remain.
    model.SetEntriesFound(3);
    model.SetEntriesFound(7);
    EXPECT_EQ(Names(model), (std::vector<std::u16string>{u"List is populated...", u"7 entries found"}));

    WSFileStorage storage;
    storage.SetFolderPath(u"/data");
    Add(storage, u"b.xml", false, 2048);
    Add(storage, u"Zfolder", true);
    // A record for the current folder itself sits among the others, to show that it is skipped
    // without dropping the records after it.
    storage.AddRecord(std::make_unique<WSFileRecord>(u"."));
    Add(storage, u"A.xml");
    Add(storage, u"c.json");
    Add(storage, u"..", true);
    // Filling replaces the placeholder rows. The parent entry comes first, then folders, then
    // files by name ignoring case, so A.xml precedes b.xml.
    model.FillFromStorage(storage);
    // a "." record gets no row, and those after it do
    EXPECT_EQ(Names(model), (std::vector<std::u16string>{u"..", u"Zfolder", u"A.xml", u"b.xml", u"c.json"}));
    model.SetEntriesFound(9); // after the listing: nothing
    EXPECT_EQ(model.GetRowCount(), 5u);
    EXPECT_EQ(model.GetRowImage(0), kFolder);
    EXPECT_EQ(model.GetRowImage(1), kFolder);
    // folders and the parent entry show only their name
    EXPECT_EQ(model.GetCellText(1, kSize), u"");
    EXPECT_EQ(model.GetCellImage(1, kValidColumn), kNone);
    // 2048 bytes show as 2 KB; compare 1023, shown in bytes, further down.
    EXPECT_EQ(model.GetCellText(3, kSize), u"2 KB");
}

TEST(ExplorerListModel, HeaderClicksSortAndReverse) {
    WSFileStorage storage;
    storage.SetFolderPath(u"/d");
    Add(storage, u"..", true);
    Add(storage, u"mid", false, 20);
    Add(storage, u"big", false, 30);
    Add(storage, u"small", false, 10);
    LExplorerListModel model;
    model.FillFromStorage(storage);
    EXPECT_EQ(model.GetSortColumn(), kName);
    EXPECT_TRUE(model.IsSortAscending());

    // A first click on a new column sorts it ascending; the parent entry stays on top whatever the
    // order.
    model.SortByKey(kSize, false);
    EXPECT_EQ(Names(model), (std::vector<std::u16string>{u"..", u"small", u"mid", u"big"}));
    model.SortByKey(kSize, false);
    EXPECT_FALSE(model.IsSortAscending());
    EXPECT_EQ(Names(model), (std::vector<std::u16string>{u"..", u"big", u"mid", u"small"}));
    model.SortByKey(kSize, false);
    EXPECT_TRUE(model.IsSortAscending());
    // Sorting by the size column reports sort key 6, not the column index 2.
    EXPECT_EQ(model.GetSortKey(), 6);

    // a refill sorts the same column ascending; a click on the name then reverses it only
    // once the name column is the sorted one
    model.SortByKey(kName, false);
    model.FillFromStorage(storage);
    EXPECT_TRUE(model.IsSortAscending());
    model.SortByKey(kName, false);
    EXPECT_EQ(Names(model), (std::vector<std::u16string>{u"..", u"small", u"mid", u"big"}));
    EXPECT_FALSE(model.IsSortAscending());
    model.SortByKey(kName, true); // forced: ascending
    EXPECT_TRUE(model.IsSortAscending());
}

TEST(ExplorerListModel, TextColumnsSortIgnoringCaseAndListingRowsStayOnTop) {
    WSFileStorage storage;
    storage.SetFolderPath(u"/d");
    const char16_t* encodings[] = {u"utf-8", u"ISO-8859-1", u"UTF-16", u"ascii"};
    std::vector<WSFileRecord*> records;
    for (int i = 0; i < 4; ++i)
        records.push_back(Add(storage, u"f" + std::u16string(1, char16_t(u'0' + i))));
    LExplorerListModel model;
    model.FillFromStorage(storage);
    for (int i = 0; i < 4; ++i) {
        LXMLInfo info;
        info.m_encoding = encodings[i];
        ASSERT_GE(model.SetItemXMLInfo(records[static_cast<std::size_t>(i)]->GetId(),
                                       std::make_unique<LXMLInfo>(info), 0),
                  0);
    }
    // Text keys compare ignoring case: ascii, ISO-8859-1, UTF-16, utf-8.
    model.SortByKey(kEncoding, false);
    std::vector<std::u16string> shown;
    for (std::size_t row = 0; row < 4; ++row)
        shown.push_back(model.GetCellText(row, kEncoding));
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"ascii", u"ISO-8859-1", u"UTF-16", u"utf-8"}));

    // rows without a record keep their place at the top, whatever the order
    model.ShowListingStarted();
    model.SetEntriesFound(1);
    // ShowListingStarted cleared the four filled rows, so only the two records added here follow
    // the placeholders. The forced ascending sort and the click after it leave them in descending
    // name order, f1 then f0.
    model.AddRecordItems({records[1], records[0]}, storage, true);
    model.SortByKey(kName, true);
    model.SortByKey(kName, false);
    EXPECT_EQ(Names(model),
              (std::vector<std::u16string>{u"List is populated...", u"1 entries found", u"f1", u"f0"}));
}

TEST(ExplorerListModel, RowsAddedLaterGoWhereTheSortPlacesThem) {
    struct Case {
        int column;
        bool descending;
        std::vector<std::u16string> names;
    };
    // The starting rows are b.xml (2048 bytes, encoding UTF-8), the parent entry, d.xml (10 bytes,
    // encoding ascii) and the folder Sub; a 500-byte copy and a folder are then added while b.xml
    // is selected. By name, folders come before files when ascending and after them when
    // descending. By size the folders, at size 0, lead, with Sub before the newer New folder.
    const Case cases[] = {
        {kName, false, {u"..", u"New folder", u"Sub", u"a - Copy.xml", u"b.xml", u"d.xml"}},
        {kName, true, {u"..", u"d.xml", u"b.xml", u"a - Copy.xml", u"Sub", u"New folder"}},
        {kSize, false, {u"..", u"Sub", u"New folder", u"d.xml", u"a - Copy.xml", u"b.xml"}},
        // a text column: equal (empty) keys after those already shown, in the order added
        {kEncoding, false, {u"..", u"Sub", u"a - Copy.xml", u"New folder", u"d.xml", u"b.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << (c.descending ? " descending" : ""));
        WSFileStorage storage;
        storage.SetFolderPath(u"/d");
        Add(storage, u"b.xml", false, 2048);
        Add(storage, u"..", true);
        Add(storage, u"d.xml", false, 10);
        Add(storage, u"Sub", true);
        LExplorerListModel model;
        model.FillFromStorage(storage);
        // storage.begin() is b.xml and begin() + 2 is d.xml, in the order they were added.
        for (const auto& [record, encoding] : {std::pair{storage.begin()->get(), u"UTF-8"},
                                               std::pair{(storage.begin() + 2)->get(), u"ascii"}}) {
            LXMLInfo info;
            info.m_encoding = encoding;
            ASSERT_GE(model.SetItemXMLInfo(record->GetId(), std::make_unique<LXMLInfo>(info), 0), 0);
        }
        // The forced call sorts ascending; a further click reverses it for the descending cases.
        model.SortByKey(c.column, true);
        if (c.descending)
            model.SortByKey(c.column, false);
        model.SetSelected(static_cast<std::size_t>(model.FindRow(storage.begin()->get()->GetId())), true);
        WSFileRecord* copy = Add(storage, u"a - Copy.xml", false, 500);
        WSFileRecord* folder = Add(storage, u"New folder", true);
        // The new rows go to their sorted place rather than to the end, as the expected lists
        // show.
        model.AddRecordItems({copy, folder}, storage, true);
        EXPECT_EQ(Names(model), c.names);
        // Every row's record id must still lead back to that row after the inserts shift rows
        // down.
        for (std::size_t row = 0; row < model.GetRowCount(); ++row)
            EXPECT_EQ(model.FindRow(model.GetRecord(row)->GetId()), static_cast<long>(row));
        // the selection stays with its row
        const std::vector<LExplorerItem> selected = model.GetSelectedItems();
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(model.GetCellText(selected[0].m_row, kName), u"b.xml");
    }
}

TEST(ExplorerListModel, ValidImageTable) {
    struct Case {
        bool wellFormedCheck, done, valid, wellFormed, rules;
        std::vector<std::int32_t> messages;
        const char16_t* general;
        int image;
    };
    // A finished well-formedness check gives kWellFormed, or kNotWellFormed with an error. An
    // unfinished validation with an error or a general message gives kNotWellFormed, and with
    // neither gives kNone. Finished validations and rule checks give kValid when valid and
    // kInvalid with an error. Rule warnings or messages without an error give kRulesWarnings.
    const Case cases[] = {
        {true, true, false, true, false, {}, u"", kWellFormed},
        {true, true, false, false, false, {kResultError}, u"", kNotWellFormed},
        {false, false, false, false, false, {kResultError}, u"", kNotWellFormed},
        {false, false, false, false, false, {}, u"cannot read", kNotWellFormed},
        {false, false, false, false, false, {}, u"", kNone},
        {false, true, true, false, true, {}, u"", kValid},
        {false, true, false, false, true, {kResultWarning, kResultError}, u"", kInvalid},
        {false, true, false, false, true, {kResultWarning, kResultMessage}, u"", kRulesWarnings},
        {false, true, true, false, false, {}, u"", kValid},
        {false, true, false, false, false, {kResultError}, u"", kInvalid},
    };
    EXPECT_EQ(ValidImage(nullptr), kNone);
    for (const Case& c : cases) {
        LValidateResults results;
        // The kind comes from the flags: WellFormed first, then Schematron if rules is set, else
        // Validation.
        results.m_kind = c.wellFormedCheck ? LResultsKind::WellFormed
                         : c.rules         ? LResultsKind::Schematron
                                           : LResultsKind::Validation;
        results.m_done = c.done;
        results.m_valid = c.valid;
        results.m_wellFormed = c.wellFormed;
        results.m_generalMessage = c.general;
        for (std::int32_t type : c.messages) {
            auto record = std::make_unique<LValidateResult>();
            record->m_type = type;
            results.Add(std::move(record));
        }
        // &c - cases prints the index of the failing case.
        EXPECT_EQ(ValidImage(&results), c.image) << &c - cases;
    }
}

TEST(ExplorerListModel, FileCellsFollowResultsAndXMLInformation) {
    WSFileStorage storage;
    storage.SetFolderPath(u"/d");
    WSFileRecord* signedFile = Add(storage, u"signed.xml", false, 1023);
    signedFile->SetModifiedTime(1719835200); // 1 July 2024
    WSFileRecord* plain = Add(storage, u"plain.xml");
    LExplorerListModel model;
    // A year-only pattern keeps the expected modified text down to the year.
    model.SetTimePattern("%Y");
    model.FillFromStorage(storage);
    const std::size_t row = static_cast<std::size_t>(model.FindRow(signedFile->GetId()));
    // Below 1024 the size is given in bytes.
    EXPECT_EQ(model.GetCellText(row, kSize), u"1023 Bytes");
    EXPECT_EQ(model.GetCellText(row, kModified), u"2024");
    // No validation results yet gives kNoResults, and with no XML information the signature cell
    // is kNone.
    EXPECT_EQ(model.GetCellImage(row, kValidColumn), kNoResults);
    EXPECT_EQ(model.GetCellImage(row, kSignature), kNone);

    LXMLInfo info;
    info.m_usesSignatureNamespace = true;
    info.m_namespacePrefixes = {u"", u"ds"};
    info.m_namespaceURIs = {u"urn:doc", u"http://www.w3.org/2000/09/xmldsig#"};
    info.m_hasDOCTYPE = true;
    info.m_doctypePrefix = u"p";
    info.m_doctypeName = u"doc";
    // SetItemXMLInfo returns the row that shows the record.
    ASSERT_EQ(model.SetItemXMLInfo(signedFile->GetId(), std::make_unique<LXMLInfo>(info), 0),
              static_cast<long>(row));
    // Prefixes and URIs pair up by position: an empty prefix gives a plain xmlns attribute, a
    // non-empty one gives xmlns:prefix.
    EXPECT_EQ(model.GetCellText(row, kXmlns),
              u"xmlns=\"urn:doc\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"");
    // The DOCTYPE cell joins prefix and name with a colon.
    EXPECT_EQ(model.GetCellText(row, kDoctype), u"p:doc");
    // Using the signature namespace without any signature results gives kSignatureNotVerified.
    EXPECT_EQ(model.GetCellImage(row, kSignature), kSignatureNotVerified);

    auto verified = std::make_unique<LValidateResults>();
    verified->m_done = verified->m_valid = true;
    signedFile->SetSignResults(std::move(verified));
    // Results that are done and valid give kSignatureValid; results that are done but not valid,
    // below, give kSignatureInvalid.
    EXPECT_EQ(model.GetCellImage(row, kSignature), kSignatureValid);
    // a refresh drops the XML information until the reader reads it again; the verification stays
    EXPECT_EQ(model.RefreshRecordItem(signedFile->GetId()), static_cast<long>(row));
    EXPECT_EQ(model.GetCellImage(row, kSignature), kNone);
    model.SetItemXMLInfo(signedFile->GetId(), std::make_unique<LXMLInfo>(info), 0);
    EXPECT_EQ(model.GetCellImage(row, kSignature), kSignatureValid);
    auto failed = std::make_unique<LValidateResults>();
    failed->m_done = true;
    signedFile->SetSignResults(std::move(failed));
    EXPECT_EQ(model.GetCellImage(row, kSignature), kSignatureInvalid);

    // lists of unequal length say nothing
    info.m_namespacePrefixes.pop_back();
    model.SetItemXMLInfo(plain->GetId(), std::make_unique<LXMLInfo>(info), 0);
    EXPECT_EQ(model.GetCellText(static_cast<std::size_t>(model.FindRow(plain->GetId())), kXmlns), u"");
}

TEST(ExplorerListModel, ReaderResultsOnlyFromTheCurrentReaderAndForShownRecords) {
    WSFileStorage storage;
    storage.SetFolderPath(u"/d");
    WSFileRecord* file = Add(storage, u"a.xml");
    LExplorerListModel model;
    model.FillFromStorage(storage);
    // Before SetCurrentReader, results tagged 0 are accepted, and the other tests rely on that;
    // from here on only reader 7 counts.
    model.SetCurrentReader(7);
    LXMLInfo info;
    info.m_encoding = u"UTF-8";
    EXPECT_EQ(model.SetItemXMLInfo(file->GetId(), std::make_unique<LXMLInfo>(info), 6),
              -1); // a superseded reader
    EXPECT_EQ(model.FindXMLInfo(file->GetId()), nullptr);
    EXPECT_EQ(model.SetItemXMLInfo(file->GetId() + 1000, std::make_unique<LXMLInfo>(info), 7),
              -1); // no row shows it
    EXPECT_EQ(model.SetItemXMLInfo(file->GetId(), std::make_unique<LXMLInfo>(info), 7), 0);
    ASSERT_NE(model.FindXMLInfo(file->GetId()), nullptr);
    // Removing the row also drops its XML information. A second removal and a refresh of the
    // removed record both fail.
    EXPECT_TRUE(model.RemoveRecordItem(file->GetId()));
    EXPECT_EQ(model.GetRowCount(), 0u);
    EXPECT_EQ(model.FindXMLInfo(file->GetId()), nullptr);
    EXPECT_FALSE(model.RemoveRecordItem(file->GetId()));
    EXPECT_EQ(model.RefreshRecordItem(file->GetId()), -1);
}

TEST(ExplorerListModel, SnapshotHoldsReadableFilesNotReadYet) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "a.xml", "<a/>");
    qv::test::WriteFileBytes(dir / "b.xml", "<b/>");
    std::filesystem::create_directory(dir / "sub");
    // mkfifo makes a named pipe, a directory entry that is not a regular file.
    ASSERT_EQ(::mkfifo((dir / "pipe.xml").c_str(), 0600), 0);
    WSFileStorage storage;
    storage.SetFolderPath(qv::test::U16Path(dir.path()));
    for (const char* name : {"a.xml", "b.xml", "sub", "pipe.xml"})
        storage.AddPath(qv::test::U16Path(dir / name), true);
    LExplorerListModel model;
    model.FillFromStorage(storage);
    // b.xml is marked as read, so only a.xml, unread and regular, goes into the snapshot; the
    // folder and the FIFO are left out.
    model.SetItemXMLInfo(storage[1]->GetId(), std::make_unique<LXMLInfo>(), 0);
    const std::vector<LXMLInfoRequest> files = model.BuildReaderSnapshot();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].m_recordId, storage[0]->GetId());
    // 4 is the byte length of the text <a/>.
    EXPECT_EQ(files[0].m_size, 4);
    // the FIFO still gets its row
    EXPECT_EQ(model.GetRowCount(), 4u);
}

TEST(ExplorerListModel, SelectionFollowsTheRecordsThroughASort) {
    WSFileStorage storage;
    storage.SetFolderPath(u"/d");
    Add(storage, u"a", false, 3);
    Add(storage, u"b", false, 1);
    Add(storage, u"c", false, 2);
    LExplorerListModel model;
    model.FillFromStorage(storage);
    // a has size 3, b 1 and c 2, so the size sort gives b, c, a; the selected items come back in
    // row order.
    model.SetSelected(0, true);    // a
    model.SetSelected(2, true);    // c
    model.SortByKey(kSize, false); // b c a
    std::vector<std::u16string> selected;
    for (const LExplorerItem& item : model.GetSelectedItems())
        selected.push_back(model.GetCellText(item.m_row, kName));
    EXPECT_EQ(selected, (std::vector<std::u16string>{u"c", u"a"}));
    // Inverting leaves only b selected, which is storage[1].
    model.InvertSelection();
    ASSERT_EQ(model.GetSelectedItems().size(), 1u);
    EXPECT_EQ(model.GetSelectedItems()[0].m_record, storage[1]);
    EXPECT_EQ(model.GetAllItems().size(), 3u);
}

TEST(ExplorerListModel, OneIconPerExtensionAndNoneForHugeFolders) {
    CountingIcons icons;
    WSFileStorage storage;
    storage.SetFolderPath(u"/d");
    Add(storage, u"a.txt");
    Add(storage, u"b.TXT");
    Add(storage, u"c.xml");
    Add(storage, u"noextension");
    WSFileRecord* hidden = Add(storage, u".hidden");
    hidden->SetAttributes(kFileAttributeHidden);
    LExplorerListModel model;
    model.SetIconSource(&icons);
    model.FillFromStorage(storage);
    // a.txt and b.TXT share one request under the lower-case key txt. noextension asks for
    // nothing, and .hidden counts as the extension hidden.
    EXPECT_EQ(icons.m_asked, (std::map<std::u16string, int>{{u"hidden", 1}, {u"txt", 1}, {u"xml", 1}}));
    const long a = model.FindRow(storage[0]->GetId());
    const long b = model.FindRow(storage[1]->GetId());
    EXPECT_GE(model.GetRowImage(static_cast<std::size_t>(a)), kFirstFileIcon);
    EXPECT_EQ(model.GetRowImage(static_cast<std::size_t>(a)), model.GetRowImage(static_cast<std::size_t>(b)));
    EXPECT_EQ(model.GetRowImage(static_cast<std::size_t>(model.FindRow(storage[3]->GetId()))), kNone);
    // The hidden attribute draws the row ghosted.
    EXPECT_TRUE(model.IsGhosted(static_cast<std::size_t>(model.FindRow(hidden->GetId()))));
    EXPECT_FALSE(model.IsGhosted(static_cast<std::size_t>(a)));

    // Once the storage holds kIconRecordLimit records, filling asks for no icons at all and every
    // row shows kNone.
    while (storage.size() < LExplorerListModel::kIconRecordLimit)
        Add(storage, u"n.json");
    icons.m_asked.clear();
    model.FillFromStorage(storage);
    EXPECT_TRUE(icons.m_asked.empty());
    EXPECT_EQ(model.GetRowImage(static_cast<std::size_t>(model.FindRow(storage[0]->GetId()))), kNone);
}

} // namespace
