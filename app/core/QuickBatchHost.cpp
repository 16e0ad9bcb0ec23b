/*
 * Maps the validator drop-down's positions to validator kinds and back through one ordered table,
 * and gives the host's default drop-down and save operations. Reading a selection goes
 * ReadValidatorType, ValidatorTypeFromIndex, ValidatorKindOfComboIndex, so that table's order must
 * match the order in which FillValidatorCombo appends kValidatorComboTexts.
 */
#include "app/core/QuickBatchHost.h"

#include "engine/batch/LBatchSettings.h"
#include "engine/batch/LBatchUnit.h"

namespace {

// Position i holds the kind of drop-down entry i; reordering this table or kValidatorComboTexts
// alone changes which kind a selection reads.
constexpr std::array<std::int32_t, 7> kComboKinds = {
    kValidatorMSXML,      kValidatorXercesC, kValidatorXercesCSAX, kValidatorAltovaXML,
    kValidatorSchematron, kValidatorRelaxNG, kValidatorJSONSchema};
constexpr std::int32_t kNoComboKind = 10;

} // namespace

std::int32_t ValidatorKindOfComboIndex(int index) {
    // A selection of -1 or any index past the table gives kNoComboKind, so the table is never read
    // out of range.
    return index >= 0 && index < static_cast<int>(kComboKinds.size())
               ? kComboKinds[static_cast<std::size_t>(index)]
               : kNoComboKind;
}

int ComboIndexOfValidatorKind(std::int32_t kind) {
    // A kind without an entry gives -1.
    for (std::size_t i = 0; i < kComboKinds.size(); ++i)
        if (kComboKinds[i] == kind)
            return static_cast<int>(i);
    return -1;
}

void LQuickBatchHostInterface::SelectValidatorType(LValidatorCombo& combo, std::int32_t kind) {
    const int index = ComboIndexOfValidatorKind(kind);
    // The -1 of an unknown kind is skipped so that the current selection stays.
    if (index >= 0)
        combo.SetSelection(index);
}

std::int32_t LQuickBatchHostInterface::ReadValidatorType(const LValidatorCombo& combo,
                                                         LValidationBatchUnit& unit) {
    const std::int32_t kind = ValidatorTypeFromIndex(combo);
    unit.SetValidatorKind(kind);
    return kind;
}

std::int32_t LQuickBatchHostInterface::ValidatorTypeFromIndex(const LValidatorCombo& combo) {
    return ValidatorKindOfComboIndex(combo.GetSelection());
}

bool LQuickBatchHostInterface::SaveBatchSettings(const std::u16string& path, const LBatchSettings& settings) {
    std::u16string error;
    if (settings.SaveToFile(path, error))
        return true;
    // The subclass shows the reader's error text before false is returned.
    ShowSaveError(error);
    return false;
}

void LQuickBatchHostInterface::FillValidatorCombo(LValidatorCombo& combo) {
    // Clearing first keeps a second fill from listing each entry twice.
    combo.Clear();
    for (std::u16string_view text : kValidatorComboTexts)
        combo.Append(text);
}
