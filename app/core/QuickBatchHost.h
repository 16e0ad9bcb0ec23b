// The host the application gives the batch dialog (LQuickBatchHostInterface): saving its
// settings, and four operations on a drop-down of validators (filling it, selecting a validator
// kind, reading the kind back into a unit). The dialog fills and reads its own type list and
// calls only SaveBatchSettings; the others serve whatever shows a validator list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class LBatchSettings;
class LValidationBatchUnit;

// A drop-down list the operations work on (a wx choice in the window).
class LValidatorCombo {
public:
    virtual ~LValidatorCombo() = default;
    virtual void Clear() = 0;
    virtual void Append(std::u16string_view text) = 0;
    // -1: nothing selected.
    virtual int GetSelection() const = 0;
    virtual void SetSelection(int index) = 0;
};

// The entries FillValidatorCombo puts in, in order, and the validator kind of each.
inline constexpr std::array<std::u16string_view, 7> kValidatorComboTexts = {
    u"MSXML", u"Xerces-C", u"Xerces-C SAX", u"AltovaXML", u"Schematron", u"RelaxNG", u"JSONSchema"};
// The kind of entry index: 1, 2, 3, 4, 7, 8, 9 for the entries 0 to 6; 10 for any other index.
std::int32_t ValidatorKindOfComboIndex(int index);
// The entry of a kind; -1 for a kind no entry has.
int ComboIndexOfValidatorKind(std::int32_t kind);

class LQuickBatchHostInterface {
public:
    virtual ~LQuickBatchHostInterface() = default;
    // Selects the entry of the kind; any other kind leaves the selection as it is.
    virtual void SelectValidatorType(LValidatorCombo& combo, std::int32_t kind);
    // The selected entry's kind, stored into the unit and returned.
    virtual std::int32_t ReadValidatorType(const LValidatorCombo& combo, LValidationBatchUnit& unit);
    // The selected entry's kind (10 without a selection).
    virtual std::int32_t ValidatorTypeFromIndex(const LValidatorCombo& combo);
    // Writes the settings to path; a failure is told to the user (ShowSaveError) and answers false.
    virtual bool SaveBatchSettings(const std::u16string& path, const LBatchSettings& settings);
    // Empties the drop-down and puts in kValidatorComboTexts in order.
    virtual void FillValidatorCombo(LValidatorCombo& combo);

protected:
    virtual void ShowSaveError(const std::u16string& errorText) = 0;
};
