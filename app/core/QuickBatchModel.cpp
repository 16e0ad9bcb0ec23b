/*
 * Turns the batch dialog's control values into batch settings and one unit, and a loaded settings
 * file back into control values, without any window. LoadSettingsFile moves the file's units into
 * m_keptUnits, lifts out the first unit of a kind the controls can edit and records its position
 * in m_unitPlace. BuildBatchSettings makes a fresh m_unit from the controls, and
 * PutUnitsIntoSettings puts it back at m_unitPlace among the kept units, restoring the file's
 * order. SaveSettingsFile builds, saves, then takes the units back so the dialog keeps holding
 * them.
 */
#include "app/core/QuickBatchModel.h"

#include "app/core/QuickBatchHost.h"

#include <algorithm>

#include "engine/batch/BatchPaths.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "engine/util/PathUtils.h"
#include "platform/Utf.h"

namespace {

// Only space and tab count as blanks; a newline stays an ordinary character.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The units the controls can show and build again: the kinds of the type drop-down.
bool IsShownKind(const LBatchUnit& unit) {
    // The type is tested as bit flags, so a unit with any one of the three flags counts as shown.
    return (unit.GetType() & (kBatchUnitValidation | kBatchUnitWellFormed | kBatchUnitJSONSyntax)) != 0;
}

// {"xml", "xsd"} gives "xml,xsd", which ParseBatchExtensions reads back as the same list unless
// the last extension is empty.
std::u16string JoinExtensions(const std::vector<std::u16string>& extensions) {
    std::u16string text;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0)
            text += u',';
        text += extensions[i];
    }
    return text;
}

} // namespace

// True for Validation, ValidationSAX, Schematron, RelaxNG and JSONSchema: the types
// ValidatorKindOfType gives a kind.
bool IsValidationType(LBatchUnitType type) {
    return ValidatorKindOfType(type) >= 0;
}

std::int32_t ValidatorKindOfType(LBatchUnitType type) {
    switch (type) {
    case LBatchUnitType::Validation:
        return kValidatorXercesC;
    case LBatchUnitType::ValidationSAX:
        return kValidatorXercesCSAX;
    case LBatchUnitType::Schematron:
        return kValidatorSchematron;
    case LBatchUnitType::RelaxNG:
        return kValidatorRelaxNG;
    case LBatchUnitType::JSONSchema:
        return kValidatorJSONSchema;
    default:
        return -1;
    }
}

// A kind not listed here, Xerces-C SAX among them, selects ValidationSAX. A loaded MSXML unit
// shows as Validation, and BuildBatchSettings then gives it the Xerces-C kind.
LBatchUnitType TypeOfValidatorKind(std::int32_t kind) {
    switch (kind) {
    case kValidatorSaxon:
    case kValidatorMSXML:
    case kValidatorXercesC:
    case kValidatorAltovaXML:
    case kValidatorXSV:
        return LBatchUnitType::Validation;
    case kValidatorSchematron:
        return LBatchUnitType::Schematron;
    case kValidatorRelaxNG:
        return LBatchUnitType::RelaxNG;
    case kValidatorJSONSchema:
        return LBatchUnitType::JSONSchema;
    default:
        return LBatchUnitType::ValidationSAX;
    }
}

// The schema fields stay disabled for WellFormed and JSONSyntax. With startFolder set and logPath
// empty, run and openLog are both false.
LQuickBatchEnable QuickBatchEnableState(const LQuickBatchControls& c) {
    LQuickBatchEnable e;
    e.errorLimit = c.limitErrors;
    e.settingsPath = c.keepSettings;
    // Saving needs both the ticked box and a path.
    e.saveSettings = c.keepSettings && !c.settingsPath.empty();
    e.run = !c.startFolder.empty() && !c.logPath.empty();
    e.openLog = !c.logPath.empty();
    e.configureTransform = c.transformOutput;
    if (IsValidationType(c.type)) {
        e.useExternalSchema = true;
        e.externalSchema = c.useExternalSchema;
        // Schematron alone offers this, and only while no external schema is ticked.
        e.useOnlyReferencedSchemas = c.type == LBatchUnitType::Schematron && !c.useExternalSchema;
        e.cacheSchemas = c.type == LBatchUnitType::Validation || c.type == LBatchUnitType::ValidationSAX;
    }
    return e;
}

// "*.xml; *.xsd,,json" gives "xml", "xsd", "", "json". Because every '.' is dropped, "tar.gz"
// becomes "targz".
std::vector<std::u16string> ParseBatchExtensions(std::u16string_view text) {
    std::vector<std::u16string> extensions;
    std::u16string piece;
    for (char16_t c : text) {
        if (c == u',' || c == u';') {
            // A moved-from string holds an unspecified value, so it is cleared before it is
            // reused.
            extensions.push_back(std::move(piece));
            piece.clear();
        } else if (c != u'*' && c != u'.' && !IsBlank(c)) {
            piece += c;
        }
    }
    // An empty last piece is dropped, so "xml," gives only "xml" and empty text gives no
    // extensions.
    if (!piece.empty())
        extensions.push_back(std::move(piece));
    return extensions;
}

// value is written only on Value. " 250 " gives 250, while "-1" and "12a" are Invalid.
LErrorLimitParse ParseErrorLimit(std::u16string_view text, std::int32_t& value) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    if (first == last)
        return LErrorLimitParse::None;
    std::int32_t number = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return LErrorLimitParse::Invalid;
        number = number * 10 + (text[i] - u'0');
        // Checking after each digit keeps number at most 9999, so even a long run of digits cannot
        // overflow. "10000" is refused at its fifth digit.
        if (number > kBatchErrorLimitMax)
            return LErrorLimitParse::Invalid;
    }
    value = number;
    return LErrorLimitParse::Value;
}

std::u16string ResolveBesideFolder(std::u16string_view path, std::u16string_view folder) {
    // An absolute path, an empty folder and a failed resolution all return the path unchanged.
    if (!IsBatchRelativePath(path) || folder.empty())
        return std::u16string(path);
    const std::u16string relative = WithoutLeadingSeparators(path);
    const std::u16string resolved = ResolveRelativePath(folder, u"../" + relative);
    return resolved.empty() ? std::u16string(path) : resolved;
}

LQuickBatchModel::LQuickBatchModel() : m_settings(std::make_unique<LBatchSettings>()) {}

// Defaults are set before the file loads so that its values overwrite them.
void LQuickBatchModel::Init(const std::u16string& settingsFileToLoad) {
    if (m_controls.extensions.empty())
        m_controls.extensions = u"xml";
    m_controls.type = LBatchUnitType::ValidationSAX;
    m_controls.dateFormat = 0;
    if (!settingsFileToLoad.empty()) {
        // The file's units say which extensions; one without units leaves none.
        m_controls.extensions.clear();
        std::u16string reason;
        bool settingsFile = false;
        // On failure the extensions go back to "xml". A message is kept only when the reader found
        // batch_units, so another XML file opens silently.
        if (!LoadSettingsFile(settingsFileToLoad, &reason, &settingsFile)) {
            m_controls.extensions = u"xml";
            if (settingsFile)
                m_loadFailure = BatchSettingsLoadFailureText(settingsFileToLoad, reason) +
                                u"\nThe dialog shows its default settings instead.";
        }
    }
}

bool LQuickBatchModel::LoadSettingsFile(const std::u16string& path, std::u16string* reason,
                                        bool* holdsBatchUnits) {
    // Read apart: a file refused half-way (cut short after its log task and options) leaves
    // none of its values behind to run under the dialog's.
    auto loaded = std::make_unique<LBatchSettings>();
    std::u16string why;
    // On failure loaded is destroyed here, and m_settings and the controls keep their values.
    if (!loaded->LoadFromFile(path, &why, holdsBatchUnits)) {
        if (reason)
            *reason = why;
        return false;
    }
    m_settings = std::move(loaded);
    m_loadWarnings.clear();
    for (const std::u16string& warning : m_settings->GetReadWarnings())
        m_loadWarnings += (m_loadWarnings.empty() ? u"" : u"\n") + warning;
    LQuickBatchControls& c = m_controls;
    // A unit built earlier belonged to the old file's place and is dropped.
    m_unit.reset();
    c.settingsPath = path;
    m_keptUnits = m_settings->TakeUnits();
    const auto shown =
        std::find_if(m_keptUnits.begin(), m_keptUnits.end(),
                     [](const std::unique_ptr<LBatchUnit>& unit) { return IsShownKind(*unit); });
    // A file without a unit the dialog can show gets the dialog's unit first.
    m_unitPlace = 0;
    if (shown != m_keptUnits.end()) {
        // For units [A, B, C] with B the first shown one, m_unitPlace is 1 and the kept units are
        // [A, C]. Putting the unit back at index 1 restores the file's order.
        m_unitPlace = static_cast<std::size_t>(shown - m_keptUnits.begin());
        // The unit is moved out before erase so that it survives for the reads below. It is
        // destroyed at the end of the block, because BuildBatchSettings makes a new one.
        const std::unique_ptr<LBatchUnit> taken = std::move(*shown);
        m_keptUnits.erase(shown);
        const LBatchUnit& unit = *taken;
        // Without folder settings, startFolder and skipSubfolders keep their earlier values.
        if (const LBatchFolderSettings* folder = unit.GetFolderSettings()) {
            c.startFolder = folder->m_folder;
            c.skipSubfolders = !folder->m_subfolders;
        }
        c.extensions = JoinExtensions(unit.GetExtensions());
        if (const auto* validation = dynamic_cast<const LValidationBatchUnit*>(&unit)) {
            c.type = TypeOfValidatorKind(validation->GetValidatorKind());
            c.externalSchema = validation->GetExternalSchema();
            if (c.externalSchema.empty() && validation->HasSchematronSettings())
                c.externalSchema = validation->GetSchematronSettings().m_schemaPath;
            c.useOnlyReferencedSchemas = c.externalSchema.empty();
            // The schema counts only while ticked: one from the unit's Schematron settings is.
            c.useExternalSchema = !c.externalSchema.empty();
        } else if (unit.GetType() & kBatchUnitWellFormed) {
            c.type = LBatchUnitType::WellFormed;
        } else if (unit.GetType() & kBatchUnitJSONSyntax) {
            c.type = LBatchUnitType::JSONSyntax;
        }
    }
    m_settings->SetRunAsTest(false);
    c.dateFormat = m_settings->GetUseXMLDateFormat() ? 1 : 0;
    c.reportOnlyInvalid = !m_settings->GetLogValid();
    c.omitTime = m_settings->GetOmitTime();
    c.omitResults = m_settings->GetOmitResults();
    c.cacheSchemas = m_settings->GetCacheGrammars();
    c.showMessage = m_settings->GetNotifyFinish();
    c.useXInclude = m_settings->GetLogUseXInclude();
    const std::int32_t limit = m_settings->GetErrorLimit();
    // A file limit of 0 or less shows as a cleared box with "0"; a limit of 50 shows a ticked box
    // with "50".
    c.limitErrors = limit >= 1;
    c.errorLimit = limit >= 1 ? qv::U16(std::to_string(limit)) : u"0";
    c.logPath = m_settings->GetLogPath();
    // Only an XSL transformation task fills the transform controls; any other task leaves them as
    // they were.
    if (const auto* task =
            dynamic_cast<const LTaskElementXSLTransformation*>(m_settings->GetLogDocumentTask());
        task && task->GetType() == kTaskTransformXSL) {
        c.transformStylesheet = task->m_stylesheet;
        c.transformResult = task->m_output;
        c.transformOutput = true;
    }
    // The task always leaves the settings; BuildBatchSettings makes a new one when transformOutput
    // is set.
    m_settings->SetLogDocumentTask(nullptr);
    return true;
}

bool LQuickBatchModel::BuildBatchSettings() {
    const LQuickBatchControls& c = m_controls;
    // limit stays -1 when the box is cleared or the text is blank, because None leaves it
    // unwritten.
    std::int32_t limit = -1;
    // The limit is checked before anything changes, so false leaves m_unit and the settings as
    // they were.
    if (c.limitErrors && ParseErrorLimit(c.errorLimit, limit) == LErrorLimitParse::Invalid)
        return false;
    m_unit.reset();
    // The schema counts only while its check box is ticked.
    const std::u16string schema = c.useExternalSchema ? c.externalSchema : std::u16string();
    std::unique_ptr<LBatchUnit> unit;
    if (IsValidationType(c.type)) {
        auto validation = std::make_unique<LValidationBatchUnit>();
        validation->SetValidatorKind(ValidatorKindOfType(c.type));
        validation->SetExternalSchema(schema);
        // A ticked "rules.sch" gives Schematron settings with that path. With no schema and
        // useOnlyReferencedSchemas cleared, the settings are added with an empty path.
        if (c.type == LBatchUnitType::Schematron && !(c.useOnlyReferencedSchemas && schema.empty())) {
            validation->SetHasSchematronSettings(true);
            validation->GetSchematronSettings().m_schemaPath = schema;
        }
        unit = std::move(validation);
    } else if (c.type == LBatchUnitType::JSONSyntax) {
        unit = std::make_unique<LJSONSyntaxBatchUnit>();
    } else {
        // Any other type, which is WellFormed, builds a well-formed unit.
        unit = std::make_unique<LWellFormedBatchUnit>();
    }
    auto folder = std::make_unique<LBatchFolderSettings>();
    folder->m_folder = c.startFolder;
    folder->m_subfolders = !c.skipSubfolders;
    unit->SetFolderSettings(std::move(folder));

    m_settings->SetLogPath(c.logPath);
    m_settings->SetLogValid(!c.reportOnlyInvalid);
    // A cleared or emptied limit removes it.
    m_settings->SetErrorLimit(c.limitErrors ? limit : -1);
    m_settings->SetOmitTime(c.omitTime);
    m_settings->SetOmitResults(c.omitResults);
    m_settings->SetLogUseXInclude(c.useXInclude);
    m_settings->SetCacheGrammars(c.cacheSchemas);
    m_settings->SetNotifyFinish(c.showMessage);
    m_settings->SetUseXMLDateFormat(c.dateFormat == 1);

    // Empty pieces from the parse are added as extensions too.
    unit->ClearExtensions();
    for (std::u16string& extension : ParseBatchExtensions(c.extensions))
        unit->AddExtension(std::move(extension));

    if (c.transformOutput) {
        auto task = std::make_unique<LTaskElementXSLTransformation>();
        task->m_stylesheet = c.transformStylesheet;
        task->m_output = c.transformResult;
        // The task takes the log path as its input.
        task->m_input = c.logPath;
        m_settings->SetLogDocumentTask(std::move(task));
    } else {
        m_settings->SetLogDocumentTask(nullptr);
    }
    // m_unit is set only here, once every step has run.
    m_unit = std::move(unit);
    return true;
}

std::u16string BatchSettingsLoadFailureText(const std::u16string& path, const std::u16string& reason) {
    return u"Unable to load the batch settings file " + path + u"\nReason: " +
           (reason.empty() ? u"it is not XML with batch settings (a batch_units element)" : reason);
}

std::u16string LQuickBatchModel::SettingsFileTarget() const {
    // The settings path is placed beside the start folder.
    return ResolveBesideFolder(m_controls.settingsPath, m_controls.startFolder);
}

bool LQuickBatchModel::SaveSettingsFile(const std::u16string& path, std::u16string& errorText,
                                        LQuickBatchHostInterface* host) {
    // BuildBatchSettings fails only on the error limit, hence this message.
    if (!BuildBatchSettings()) {
        errorText = std::u16string(kErrorLimitRangeMessage);
        return false;
    }
    PutUnitsIntoSettings();
    const bool saved =
        host ? host->SaveBatchSettings(path, *m_settings) : m_settings->SaveToFile(path, errorText);
    // The unit and the kept units stay the dialog's.
    m_keptUnits = m_settings->TakeUnits();
    m_unit = std::move(m_keptUnits[m_unitPlace]);
    m_keptUnits.erase(m_keptUnits.begin() + static_cast<std::ptrdiff_t>(m_unitPlace));
    return saved;
}

void LQuickBatchModel::MoveUnitsIntoSettings() {
    PutUnitsIntoSettings();
    m_keptUnits.clear();
    // With no kept units, a later build puts the unit first.
    m_unitPlace = 0;
}

void LQuickBatchModel::PutUnitsIntoSettings() {
    // A place past the end puts the unit last.
    m_unitPlace = std::min(m_unitPlace, m_keptUnits.size());
    m_settings->ClearUnits();
    // The loop runs one more time than there are kept units, so the unit can go after the last
    // one. With place 2 and kept [A, B], the order is A, B, unit.
    for (std::size_t i = 0; i <= m_keptUnits.size(); ++i) {
        if (i == m_unitPlace)
            m_settings->AddUnit(std::move(m_unit));
        if (i < m_keptUnits.size())
            m_settings->AddUnit(std::move(m_keptUnits[i]));
    }
    m_keptUnits.clear();
}

std::u16string LQuickBatchModel::KeptUnitsText() const {
    const std::size_t count = m_keptUnits.size();
    if (count == 0)
        return {};
    const std::u16string number = qv::U16(std::to_string(count));
    // One kept unit is given a singular sentence, any higher count a plural one.
    return count == 1
               ? u"1 further unit of the settings file is kept unchanged; this dialog does not show it."
               : number + u" further units of the settings file are kept unchanged; this dialog does not "
                          u"show them.";
}
