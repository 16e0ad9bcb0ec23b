/*
 * Tests three things: copying a list model's selected rows into plain run items, mapping each main
 * tab page to what commands act on, and how a run scope holds the run guard. The ListedFolder
 * fixture builds a storage, fills the list model from it and marks one file's XML information as
 * read. Its helpers turn names into selected rows and run items into paths. CopyExplorerSelection
 * takes the model, the selected rows and an LSelectionRows choice. FakeHost records each call the
 * scope forwards, so the order of the calls can be checked.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ExplorerSelection.h"
#include "app/core/LExplorerRunScope.h"
#include "engine/results/LValidateResults.h"
#include "explorer/core/LExplorerListModel.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/core/WSFileStorage.h"

namespace {

// A listed folder: the parent entry, a folder, a drive, an XML file whose information was read
// and a JSON file whose information was not.
class ListedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Every record path is "/d/" + name, and both Record and Paths compare against that full
        // path.
        m_storage.SetFolderPath(u"/d");
        Add(u"..", true);
        Add(u"sub", true);
        // media is added as a non-folder and only marked a drive; the second test expects it
        // copied with isFolder true.
        Add(u"media", false)->SetDrive(true);
        Add(u"a.xsd", false);
        Add(u"b.json", false);
        // Record searches the model's rows, so the fill must come before the lookup on the next
        // lines.
        m_model.FillFromStorage(m_storage);
        LXMLInfo info;
        info.m_targetNamespace = u"urn:a";
        // Only a.xsd gets information, with target namespace "urn:a"; b.json keeps none so the
        // copy can be seen to tell read from unread.
        m_model.SetItemXMLInfo(Record(u"a.xsd")->GetId(), std::make_unique<LXMLInfo>(info), 0);
    }
    WSFileRecord* Add(const std::u16string& name, bool folder) {
        auto record = std::make_unique<WSFileRecord>(u"/d/" + name);
        record->SetFolder(folder);
        return m_storage.AddRecord(std::move(record));
    }
    // Linear search over the model's rows by full path; returns null for a name not listed, so
    // callers pass only listed names.
    WSFileRecord* Record(const std::u16string& name) const {
        for (std::size_t row = 0; row < m_model.GetRowCount(); ++row)
            if (m_model.GetRecord(row)->GetPath() == u"/d/" + name)
                return m_model.GetRecord(row);
        return nullptr;
    }
    // The rows of the names as the window reports them selected.
    std::vector<LExplorerItem> Rows(const std::vector<std::u16string>& names) const {
        std::vector<LExplorerItem> rows;
        for (const std::u16string& name : names) {
            WSFileRecord* record = Record(name);
            // Each entry pairs the model row found for the record id with the record, in the order
            // the names were given rather than row order.
            rows.push_back({static_cast<std::size_t>(m_model.FindRow(record->GetId())), record});
        }
        return rows;
    }
    // Reduces run items to their paths so whole selections compare with one EXPECT_EQ.
    static std::vector<std::u16string> Paths(const std::vector<LExplorerRunItem>& items) {
        std::vector<std::u16string> paths;
        for (const LExplorerRunItem& item : items)
            paths.push_back(item.path);
        return paths;
    }

    WSFileStorage m_storage;
    LExplorerListModel m_model;
};

TEST_F(ListedFolder, TheCopyTakesTheRowsACommandActsOn) {
    std::vector<std::u16string> everyRow;
    for (std::size_t row = 0; row < m_model.GetRowCount(); ++row)
        everyRow.push_back(m_model.GetRecord(row)->GetPath());
    // Five rows: the parent entry is listed too, so the whole-list case below expects it among the
    // copied paths.
    ASSERT_EQ(everyRow.size(), 5u);
    struct Case {
        const char* what;
        std::vector<std::u16string> selected;
        LSelectionRows rows;
        std::vector<std::u16string> copied;
    };
    const Case cases[] = {
        {"the selected rows in row order",
         {u"b.json", u"sub"},
         LSelectionRows::Selected,
         {u"/d/sub", u"/d/b.json"}},
        {"nothing selected: nothing", {}, LSelectionRows::Selected, {}},
        {"nothing selected, the whole list asked for", {}, LSelectionRows::AllWhenNone, everyRow},
        {"a selection wins over the whole list", {u"a.xsd"}, LSelectionRows::AllWhenNone, {u"/d/a.xsd"}},
    };
    for (const Case& c : cases) {
        std::vector<LExplorerItem> selected = Rows(c.selected);
        // The sort puts the selected rows in row order, as the window reports them; the first case
        // then expects "/d/sub" before "/d/b.json" although b.json was named first.
        std::sort(selected.begin(), selected.end(),
                  [](const LExplorerItem& a, const LExplorerItem& b) { return a.m_row < b.m_row; });
        EXPECT_EQ(Paths(CopyExplorerSelection(m_model, selected, c.rows).items), c.copied) << c.what;
    }
}

TEST_F(ListedFolder, EachCopiedRowSaysWhatItIs) {
    // A row that shows no record (a listing's "List is populated...") is no input.
    std::vector<LExplorerItem> selected = Rows({u"..", u"media", u"sub", u"a.xsd", u"b.json"});
    // A row with no record goes in at index 2; the copy drops it, so five records plus this row
    // give five items.
    selected.insert(selected.begin() + 2, LExplorerItem{9, nullptr});
    // Flat mode is set on the model so the copy's flat flag can be checked against it.
    m_model.SetFlat(true);
    const LExplorerSelection selection = CopyExplorerSelection(m_model, selected, LSelectionRows::Selected);
    EXPECT_TRUE(selection.flat);
    ASSERT_EQ(selection.items.size(), 5u);
    struct Expected {
        bool isFile, isFolder, isParentEntry, xmlInfoRead;
        std::u16string targetNamespace;
    };
    const Expected expected[] = {
        {false, true, true, false, u""},  // the parent entry
        {false, true, false, false, u""}, // a drive counts as a folder
        {false, true, false, false, u""}, {true, false, false, true, u"urn:a"},
        {true, false, false, false, u""}, // its information not read yet
    };
    for (std::size_t i = 0; i < selection.items.size(); ++i) {
        const LExplorerRunItem& item = selection.items[i];
        SCOPED_TRACE(std::string(item.path.begin(), item.path.end()));
        // Items skip the dropped entry: items 0 and 1 match selected 0 and 1, later ones match one
        // further on, e.g. item 2 ("sub") matches selected[3]. These rows are unsorted, so the
        // copy keeps the given order.
        EXPECT_EQ(item.recordId, selected[i < 2 ? i : i + 1].m_record->GetId());
        EXPECT_EQ(item.row, selected[i < 2 ? i : i + 1].m_row);
        EXPECT_EQ(item.isFile, expected[i].isFile);
        EXPECT_EQ(item.isFolder, expected[i].isFolder);
        EXPECT_EQ(item.isParentEntry, expected[i].isParentEntry);
        EXPECT_EQ(item.xmlInfoRead, expected[i].xmlInfoRead);
        EXPECT_EQ(item.targetNamespace, expected[i].targetNamespace);
    }
    // Files() keeps only file items; WithoutParentEntry drops only "..", keeping the drive and the
    // folder.
    EXPECT_EQ(Paths(selection.Files()), (std::vector<std::u16string>{u"/d/a.xsd", u"/d/b.json"}));
    EXPECT_EQ(Paths(selection.WithoutParentEntry()),
              (std::vector<std::u16string>{u"/d/media", u"/d/sub", u"/d/a.xsd", u"/d/b.json"}));
    // A default-constructed model is not flat, so the copy reports flat false.
    EXPECT_FALSE(CopyExplorerSelection(LExplorerListModel(), {}, LSelectionRows::AllWhenNone).flat);
}

TEST(CommandTarget, TheEditorActsOnItsDocumentTheExplorerOnItsSelectionOtherPagesOnNeither) {
    EXPECT_EQ(CommandTargetOf(LMainTabPage::Editor), LCommandTarget::ActiveDocument);
    EXPECT_EQ(CommandTargetOf(LMainTabPage::FileExplorer), LCommandTarget::ExplorerSelection);
    EXPECT_EQ(CommandTargetOf(LMainTabPage::Reports), LCommandTarget::None);
    EXPECT_EQ(CommandTargetOf(LMainTabPage::LargeFileViewer), LCommandTarget::None);
}

// The window's side, recorded.
class FakeHost : public LExplorerRunHost,
                 public LExplorerRunPump,
                 public LExplorerRunStatus,
                 public LExplorerRunReport {
public:
    LCommandTarget GetCommandTarget() const override { return LCommandTarget::ExplorerSelection; }
    // Returns an empty selection; the run-scope test never asks for one.
    LExplorerSelection CopySelection(LSelectionRows) const override { return {}; }
    LPumpedRunGuard& GetRunGuard() override { return guard; }
    LExplorerRunPump& GetRunPump() override { return *this; }
    LExplorerRunStatus& GetRunStatus() override { return *this; }
    LExplorerRunReport& GetRunReport() override { return *this; }
    LExplorerRunSettings GetRunSettings() const override {
        // Counts calls so the test can show that only an opened scope reads the settings; the
        // counter is mutable because this method is const.
        ++settingsAsked;
        LExplorerRunSettings settings;
        settings.resultLimit = resultLimit;
        return settings;
    }

    void Begin(const std::u16string& text) override { events.push_back(u"begin " + text); }
    bool PumpAndCheckCancel() override { return false; }
    void End() override { events.push_back(u"end"); }
    void SetStatusText(const std::u16string& text) override { events.push_back(u"status " + text); }
    void StoreResults(const LExplorerRunItem& item, std::unique_ptr<LValidateResults>) override {
        events.push_back(u"stored " + item.path);
    }
    void ShowReport(const std::u16string& caption, const std::vector<const LValidateResults*>&,
                    bool) override {
        events.push_back(u"report " + caption);
    }
    void AddToReportsPage(const LValidateResults&) override {}
    void ShowMessage(const std::u16string&) override {}

    LPumpedRunGuard guard;
    // Read each time settings are asked; changing it mid-run shows whether a scope keeps its own
    // copy.
    std::int32_t resultLimit = 5;
    mutable int settingsAsked = 0;
    std::vector<std::u16string> events;
};

TEST(ExplorerRunScope, ARunHoldsTheGuardWithTheSettingsItBeganWithAndDoesNotNest) {
    FakeHost host;
    {
        // Opening the scope takes the guard and asks the host for settings once.
        LExplorerRunScope run(host);
        ASSERT_TRUE(run.IsOpen());
        EXPECT_TRUE(host.guard.IsRunning());
        host.resultLimit = 9;
        // The scope keeps the settings read when it opened: the limit stays 5 although the host
        // would now return 9.
        EXPECT_EQ(run.Settings().resultLimit, 5);
        // A folder change during the run waits for its end.
        host.guard.RunOrDefer([&] { host.events.push_back(u"folder change"); });
        {
            // Another command meanwhile (a pumped event): refused, it holds nothing.
            LExplorerRunScope inner(host);
            // A second scope while the guard is held is refused and converts to false; it neither
            // takes the guard nor asks for settings.
            EXPECT_FALSE(inner.IsOpen());
            EXPECT_FALSE(inner);
        }
        // Closing the refused scope leaves the guard with the outer run.
        EXPECT_TRUE(host.guard.IsRunning());
        // The scope hands out the host's own pump, status and report objects, so events land in
        // call order.
        run.Pump().Begin(u"Running");
        run.Status().SetStatusText(u"a.xml");
        run.Report().StoreResults({.path = u"a.xml"}, nullptr);
        run.Pump().End();
        EXPECT_EQ(host.events,
                  (std::vector<std::u16string>{u"begin Running", u"status a.xml", u"stored a.xml", u"end"}));
    }
    // Leaving the outer scope releases the guard and runs the deferred folder change, which is why
    // it is the last event.
    EXPECT_FALSE(host.guard.IsRunning());
    EXPECT_EQ(host.events.back(), u"folder change");
    // The refused scope did not ask for settings either.
    EXPECT_EQ(host.settingsAsked, 1);
    LExplorerRunScope next(host);
    EXPECT_TRUE(next.IsOpen());
    // A new scope reads the settings afresh, so it sees the limit 9.
    EXPECT_EQ(next.Settings().resultLimit, 9);
}

} // namespace
