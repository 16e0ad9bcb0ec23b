// The batch dialog's host interface without a window: the validator drop-down's entries and
// kinds, and saving settings with a failure told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/QuickBatchHost.h"
#include "app/core/QuickBatchModel.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/batch/LBatchUnit.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

// Records what the host writes into the drop-down, so the tests read the entries and the selection
// directly; Clear puts the selection back to -1, the state a fresh fill must leave.
class FakeCombo : public LValidatorCombo {
public:
    void Clear() override {
        entries.clear();
        selection = -1;
    }
    void Append(std::u16string_view text) override { entries.emplace_back(text); }
    int GetSelection() const override { return selection; }
    void SetSelection(int index) override { selection = index; }
    std::vector<std::u16string> entries;
    int selection = -1;
};

// Only ShowSaveError is overridden: each failure the host tells is collected, so a test can count
// how many times a save reported one.
class Host : public LQuickBatchHostInterface {
public:
    std::vector<std::u16string> errors;

protected:
    void ShowSaveError(const std::u16string& errorText) override { errors.push_back(errorText); }
};

TEST(QuickBatchHost, ValidatorComboEntriesAndKinds) {
    Host host;
    FakeCombo combo;
    // A stale entry and a selection are set first; the fill must drop them, leaving exactly the
    // seven validator names and no selection.
    combo.Append(u"left over");
    combo.selection = 0;
    host.FillValidatorCombo(combo);
    EXPECT_EQ(combo.entries,
              (std::vector<std::u16string>{u"MSXML", u"Xerces-C", u"Xerces-C SAX", u"AltovaXML",
                                           u"Schematron", u"RelaxNG", u"JSONSchema"}));
    EXPECT_EQ(combo.selection, -1);
    // Entry index -> kind, and back.
    const std::int32_t kinds[] = {1, 2, 3, 4, 7, 8, 9};
    // For each of the seven entries, reading the kind at that index and then selecting that kind
    // must give back the same index, so the two mappings stay each other's inverse.
    for (int index = 0; index < 7; ++index) {
        combo.selection = index;
        EXPECT_EQ(host.ValidatorTypeFromIndex(combo), kinds[index]) << index;
        combo.selection = -1;
        host.SelectValidatorType(combo, kinds[index]);
        EXPECT_EQ(combo.selection, index) << index;
    }
    // No selection (-1) and index 7, one past the last entry, both read as kind 10.
    combo.selection = -1;
    EXPECT_EQ(host.ValidatorTypeFromIndex(combo), 10);
    combo.selection = 7;
    EXPECT_EQ(host.ValidatorTypeFromIndex(combo), 10);
    // Kinds no entry has leave the selection.
    combo.selection = 2;
    // Selecting a kind that no entry maps to leaves the earlier selection (2) as it was rather
    // than clearing it.
    for (std::int32_t kind : std::initializer_list<std::int32_t>{kValidatorSaxon, kValidatorXSV,
                                                                 kValidatorCSEHTML, kValidatorNone, 10})
        host.SelectValidatorType(combo, kind);
    EXPECT_EQ(combo.selection, 2);

    // ReadValidatorType returns the kind of the selected entry and also stores it in the unit;
    // index 4 is the Schematron entry.
    LValidationBatchUnit unit;
    combo.selection = 4;
    EXPECT_EQ(host.ReadValidatorType(combo, unit), kValidatorSchematron);
    EXPECT_EQ(unit.GetValidatorKind(), kValidatorSchematron);
}

TEST(QuickBatchHost, SaveBatchSettingsWritesOrTellsWhy) {
    qv::test::TempDir dir;
    Host host;
    LBatchSettings settings;
    settings.SetLogPath(u"/data/log.xml");
    const std::u16string path = qv::test::U16Path(dir / "settings.xml");
    // A writable path saves without telling anything, and loading the file back shows the log path
    // survived.
    EXPECT_TRUE(host.SaveBatchSettings(path, settings));
    EXPECT_TRUE(host.errors.empty());
    LBatchSettings read;
    std::u16string error;
    ASSERT_TRUE(read.LoadFromFile(path, &error)) << qv::U8(error);
    EXPECT_EQ(read.GetLogPath(), u"/data/log.xml");

    // A path under folders that do not exist fails, and ShowSaveError is called exactly once with
    // a non-empty text.
    EXPECT_FALSE(host.SaveBatchSettings(qv::test::U16Path(dir / "no" / "such" / "folder.xml"), settings));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_FALSE(host.errors[0].empty());
}

// The dialog's "Save settings" goes through its host: written there, or told there once.
TEST(QuickBatchHost, TheDialogsSaveGoesThroughTheHost) {
    qv::test::TempDir dir;
    Host host;
    LQuickBatchModel model;
    model.Init(u"");
    model.Controls().startFolder = qv::test::U16Path(dir.path());
    model.Controls().logPath = u"/data/log.xml";
    std::u16string error;
    const std::u16string path = qv::test::U16Path(dir / "run.xml");
    // With the host passed in, the model's save goes through it; the file holds one unit, yet the
    // dialog still owns its unit afterwards.
    ASSERT_TRUE(model.SaveSettingsFile(path, error, &host)) << qv::U8(error);
    LBatchSettings read;
    ASSERT_TRUE(read.LoadFromFile(path, &error)) << qv::U8(error);
    EXPECT_EQ(read.GetLogPath(), u"/data/log.xml");
    EXPECT_EQ(read.GetUnits().size(), 1u);
    ASSERT_NE(model.GetUnit(), nullptr) << "the unit stays the dialog's";

    error.clear();
    // On failure the dialog's own error text stays empty because the host has already told the
    // failure; the host's list grows to one.
    EXPECT_FALSE(model.SaveSettingsFile(qv::test::U16Path(dir / "no" / "run.xml"), error, &host));
    EXPECT_TRUE(error.empty()) << "told by the host, not again by the dialog";
    EXPECT_EQ(host.errors.size(), 1u);
    ASSERT_NE(model.GetUnit(), nullptr);
}

} // namespace
