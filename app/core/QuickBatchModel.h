// The batch dialog's state and decisions without a window: its controls' values, which controls
// are enabled, the settings and the one unit they build, loading a settings file into the
// controls and where "Save settings" writes. A loaded file's units that the dialog does not show
// are kept as read, in their places, and saved and run with the dialog's unit.
// QuorvinQuickBatchDlg (app/ui) only moves values between these and its controls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/batch/BatchPaths.h"
#include "engine/batch/LBatchSettings.h"

class LQuickBatchHostInterface;

// The type drop-down's entries, by position.
enum class LBatchUnitType : int {
    WellFormed = 0,
    Validation = 1,
    ValidationSAX = 2,
    Schematron = 3,
    RelaxNG = 4,
    JSONSyntax = 5,
    JSONSchema = 6,
};
inline constexpr std::array<std::u16string_view, 7> kBatchUnitTypeTexts = {
    u"XML well-formed check", u"XML validation", u"XML validation (SAX)",
    u"Schematron rules",      u"RelaxNG",        u"JSON syntax check",
    u"JSON Schema validation"};
inline constexpr std::array<std::u16string_view, 2> kBatchDateFormatTexts = {u"Locale", u"XML Schema"};
inline constexpr int kBatchErrorLimitMax = 9999;
// The dialog's end codes besides OK ("Run batch") and Cancel.
inline constexpr int kBatchTestResult = 100;

bool IsValidationType(LBatchUnitType type);
// The validator kind a validation type builds; -1 for the other types.
std::int32_t ValidatorKindOfType(LBatchUnitType type);
// The type a loaded validation unit's validator kind selects.
LBatchUnitType TypeOfValidatorKind(std::int32_t kind);

// The values of the dialog's controls.
struct LQuickBatchControls {
    std::u16string startFolder;
    bool skipSubfolders = false;
    LBatchUnitType type = LBatchUnitType::ValidationSAX;
    std::u16string extensions;
    bool reportOnlyInvalid = false;
    bool omitTime = false;
    int dateFormat = 0; // 1: XML Schema dates
    bool omitResults = false;
    bool limitErrors = false;
    // As typed; empty (or the check box cleared) means no limit.
    std::u16string errorLimit = u"0";
    bool cacheSchemas = true;
    bool useExternalSchema = false;
    std::u16string externalSchema;
    bool useOnlyReferencedSchemas = false;
    std::u16string logPath;
    bool useXInclude = false;
    bool transformOutput = false;
    std::u16string transformStylesheet;
    std::u16string transformResult;
    bool keepSettings = false;
    std::u16string settingsPath;
    bool openLog = false;
    bool showMessage = false;
};

// Which controls are enabled.
struct LQuickBatchEnable {
    bool errorLimit = false;
    bool settingsPath = false; // the edit and its "..."
    bool saveSettings = false;
    bool run = false; // "Run batch" and "Test batch"
    bool openLog = false;
    bool configureTransform = false;
    bool useExternalSchema = false;
    bool externalSchema = false; // the edit and its "..."
    bool useOnlyReferencedSchemas = false;
    bool cacheSchemas = false;
};
LQuickBatchEnable QuickBatchEnableState(const LQuickBatchControls& controls);

// The extension text as the unit's extensions: ';' separates like ',', every '*', '.' and blank
// goes, an empty piece between two separators stays (a final separator adds nothing).
std::vector<std::u16string> ParseBatchExtensions(std::u16string_view text);

enum class LErrorLimitParse { None, Value, Invalid };
// The error limit's text: empty is no limit; a number from 0 to 9999 (blanks around it allowed)
// is the limit; anything else is refused.
LErrorLimitParse ParseErrorLimit(std::u16string_view text, std::int32_t& value);
inline constexpr std::u16string_view kErrorLimitRangeMessage = u"Please enter an integer between 0 and 9999.";

// A relative path of the dialog (settings file, log) taken beside the start folder: leading
// separators go and the path is resolved as "../" + path against the folder. An absolute path
// stays; no folder leaves the path as it is.
// The paths it places are those IsBatchRelativePath (engine/batch/BatchPaths.h) takes.
std::u16string ResolveBesideFolder(std::u16string_view path, std::u16string_view folder);

// What the dialog says of a settings file it could not load: the path and the reader's reason (a
// generic one when it gave none).
std::u16string BatchSettingsLoadFailureText(const std::u16string& path, const std::u16string& reason);

class LQuickBatchModel {
public:
    LQuickBatchModel();

    LQuickBatchControls& Controls() { return m_controls; }
    const LQuickBatchControls& Controls() const { return m_controls; }
    LBatchSettings& GetSettings() { return *m_settings; }
    // The unit the last BuildBatchSettings made; null before or once taken.
    LBatchUnit* GetUnit() const { return m_unit.get(); }
    std::unique_ptr<LBatchUnit> TakeUnit() { return std::move(m_unit); }

    // The dialog's opening: extensions "xml" when empty, then, with a settings file to load, the
    // file's values (a file without units leaves the extensions empty). A file that cannot be
    // loaded leaves the defaults; GetLoadFailure says so only for a settings file (one holding
    // `batch_units`) that was refused: any other file (an ordinary XML file selected) opens the
    // dialog silently with its defaults.
    void Init(const std::u16string& settingsFileToLoad);
    // Why Init could not load its settings file and that the controls show defaults; empty when
    // it loaded or was no settings file.
    const std::u16string& GetLoadFailure() const { return m_loadFailure; }
    // What the last file loaded was read as other than written (LBatchSettings::GetReadWarnings),
    // one line each; empty when nothing.
    const std::u16string& GetLoadWarnings() const { return m_loadWarnings; }
    // Fills the controls from a batch settings file; false (nothing changed) when it cannot be
    // read as one, with the reader's reason when it gave one and whether the file holds
    // `batch_units`. The controls show its first unit of a kind they can edit; every other unit
    // is kept unchanged (GetKeptUnitCount) and the dialog's unit takes the shown one's place.
    // The log task leaves the model.
    bool LoadSettingsFile(const std::u16string& path, std::u16string* reason = nullptr,
                          bool* holdsBatchUnits = nullptr);
    // The loaded file's units the dialog does not show, kept for "Save settings" and the run.
    std::size_t GetKeptUnitCount() const { return m_keptUnits.size(); }
    // What the dialog says of them; empty when there are none.
    std::u16string KeptUnitsText() const;
    // Builds the unit and the settings' options from the controls. False when the error limit
    // is not a number from 0 to 9999 (nothing changed).
    bool BuildBatchSettings();
    // Where "Save settings" writes: the settings path beside the start folder.
    std::u16string SettingsFileTarget() const;
    // "Save settings": builds and writes the settings with the unit and the kept units to path
    // (they stay the dialog's). False with errorText when building or writing failed. With a
    // host, the host writes them (SaveBatchSettings, which tells a failure itself: errorText
    // then stays empty).
    bool SaveSettingsFile(const std::u16string& path, std::u16string& errorText,
                          LQuickBatchHostInterface* host = nullptr);
    // For the run, after BuildBatchSettings: the unit and the kept units, in the file's order,
    // become the settings' units (the dialog no longer holds them).
    void MoveUnitsIntoSettings();

private:
    // The settings' units: the kept ones with the unit (when there is one) in its place.
    void PutUnitsIntoSettings();

    LQuickBatchControls m_controls;
    std::unique_ptr<LBatchSettings> m_settings; // replaced whole by a file that loads
    std::u16string m_loadFailure;
    std::u16string m_loadWarnings;
    std::unique_ptr<LBatchUnit> m_unit;
    LBatchSettings::Units m_keptUnits;
    std::size_t m_unitPlace = 0; // where the unit stands among the kept units
};
