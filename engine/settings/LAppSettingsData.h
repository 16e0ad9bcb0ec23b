// The settings record shared by the desktop program and the console tool: every user option,
// read from and written to one key of the registry store ("Software\Ostrelin" of the current
// user). Value names and kinds are an interface between the two programs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/schematron/LSchematronSettings.h"
#include "engine/settings/LEditorFont.h"

inline constexpr std::u16string_view kSettingsRegistryKey = u"Software\\Ostrelin";
// Where settings of older versions live; the console tool reads it when the key above is missing.
inline constexpr std::u16string_view kOldSettingsRegistryKey = u"Software\\Marrowjet";

class LAppSettingsData;

// A persisted field: bool, int, text, text list, int list or time (seconds since 1970).
using LSettingRef = std::variant<bool*, std::int32_t*, std::u16string*, std::vector<std::u16string>*,
                                 std::vector<std::int32_t>*, std::int64_t*>;
// The value of a persisted field, as a copy.
using LSettingValue = std::variant<bool, std::int32_t, std::u16string, std::vector<std::u16string>,
                                   std::vector<std::int32_t>, std::int64_t>;
// One visitor of an LSettingRef made of a lambda per kind.
template <class... F> struct LSettingVisitor : F... { using F::operator()...; };
template <class... F> LSettingVisitor(F...) -> LSettingVisitor<F...>;

struct LSettingField {
    std::u16string_view name; // the registry value name (or the list's sub-key)
    LSettingRef (*field)(LAppSettingsData&);
};

class LAppSettingsData {
public:
    LAppSettingsData();

    void SetRegistryKey(std::u16string_view key) { m_RegistryKey = key; }
    // Reads every persisted field from the key named by m_RegistryKey; a missing value, one of
    // another kind or an empty text keeps the field. False when the key does not exist. The
    // record remembers what it read, for Save.
    bool Load();
    // Writes the persisted fields to that key (created when missing) in one change of the
    // store, made under its lock over what the store holds then: a field that this record
    // changed since Load or the last Save, or that the key holds no value of its kind for. A
    // value another program saved meanwhile thus stays, unless this record changed it too.
    // Without a Load every field is written. False when nothing could be written.
    bool Save() const;
    // Saves at once a choice the user just made (a dialog's "Don't show this dialog again"), so
    // that it holds however the session ends. Nothing for a record that names no key. False
    // when it could not be written; the save at the end of the session tries again and says so.
    bool SaveChoice() const { return m_RegistryKey.empty() || Save(); }
    // Fills empty tool paths with their defaults below the program folder.
    void SetDefaultToolPaths(std::u16string_view programFolder, std::u16string_view programFilesFolder);

    void LoadEditorFont(LEditorFont& font) const;
    bool SaveEditorFont(const LEditorFont& font) const;

    // The persisted fields in the order Load reads them.
    static const std::vector<LSettingField>& PersistedFields();
    static LSettingValue ValueOf(LSettingRef field);

    bool m_AssignValCmd = false;
    std::int32_t m_AssignValCmdIdx = 0;
    bool m_AssignValCmdDisableZAVEva = false;
    bool m_AutoRunBatch = false;
    bool m_DoSchematronOnSaveDoc = false;
    bool m_DoSchematronOnValDoc = false;
    bool m_SchematronAlwaysUpdateList = false;
    bool m_SchematronWarnOnSavingInvalid = false;
    bool m_GeneratePreviewOnOpen = true;
    bool m_OnOpenJSONUseGrid = true;
    bool m_GridCompactHorizMode = false;
    std::u16string m_BatchSettings;
    std::u16string m_CSEHTMLValDLLPath;
    LSchematronSettings m_SchematronSettings; // the Schematron values (its schema path is not stored)
    std::u16string m_XSVFolder;
    std::u16string m_SaxonClassPath;
    std::u16string m_JSONSchemaValidatorClassPath;
    std::u16string m_JavaRuntimePath; // empty: the Java runtime is looked for
    std::u16string m_SchemaForSchema;
    std::u16string m_SchemaForXSLT20;
    std::u16string m_SchemaForISOSchematron;
    std::u16string m_JSONSchemaForJSONLD;
    std::u16string m_SchemaOrgClassCatalog;
    std::u16string m_JSONSchemaStylesheet;
    std::int32_t m_XSLEngine = 1; // 1 Saxon; AltovaXML (0) does not exist here
    std::int32_t m_NoDetectionDefaultEncoding = 20127;
    std::u16string m_XS3PStylesheetPath;
    std::vector<std::u16string> m_SchematronSchemaHistory;
    std::vector<std::u16string> m_ValidateWithSchemaHistory;
    std::vector<std::u16string> m_XSLTransformHistory;
    std::u16string m_ExplorerLastFolder;
    std::vector<std::int32_t> m_ExplorerColumnArray;
    std::vector<std::int32_t> m_ExplorerColumnWidths;
    // "Customize toolbars...": each toolbar's buttons in order by the commands' names (the
    // desktop program's ToolbarLayoutToNames form; empty: the program's own layout), and the
    // titles of the tools its buttons run.
    std::vector<std::u16string> m_ToolbarMainButtonNames;
    std::vector<std::u16string> m_ToolbarCertificatesButtonNames;
    // Earlier versions kept the buttons by command number: read while no names are kept, and
    // emptied once the names are written.
    std::vector<std::int32_t> m_ToolbarMainButtons;
    std::vector<std::int32_t> m_ToolbarCertificatesButtons;
    std::vector<std::u16string> m_ToolbarMainTools;
    std::vector<std::u16string> m_ToolbarCertificatesTools;
    bool m_CheckForUpdates = true;
    bool m_FeedbackDlgShown = false;
    std::int64_t m_CheckDate = 0;
    bool m_LargeEditInfoShown = false;
    std::int32_t m_InfoTipXMLInfoSizeLimit = 104857600;
    std::int32_t m_MaxCountParserResults = 200;
    std::int32_t m_MaxCountDisplayResults = 100;
    std::u16string m_StandardXMLCatalog;
    bool m_CheckJSONWellFormedOnOpen = true;
    bool m_CheckXMLWellFormedOnOpen = true;
    bool m_UseWinInetNetAccessor = true; // loaded and saved; the engine's own accessor fetches either way
    bool m_ShowLargeFileInfoDlg = true;
    bool m_ShowOpenSampleFilesDlg = true;
    std::int32_t m_LargeFileViewSize = 50;
    std::int32_t m_TextViewTabWidth = 6;
    bool m_TextViewUseTabForIndent = true;
    // The Help menu's online pages; empty: the item is disabled.
    std::u16string m_HelpPagesURL;
    std::u16string m_FeedbackURL;
    std::u16string m_ContactURL;
    std::u16string m_HowToValidateURL;
    std::u16string m_HowToSchematronURL;
    std::u16string m_HowToLargeFilesURL;
    std::u16string m_HowToBatchURL;
    // The https address of the version file the start-up update check reads; empty: no check.
    std::u16string m_UpdateCheckURL;

    // Never stored: they live for one run.
    std::vector<std::u16string> m_ExplorerFolderHistory;
    std::int32_t m_ExplorerFolderHistoryIndex = -1;
    std::u16string m_FindInvalidExtensions = u"xml";
    bool m_FindInvalidSubfolders = true;
    bool m_FindInvalidReportNoSchema = false;
    std::u16string m_RegistryKey; // below the current user; set before Load

private:
    // The persisted fields as the store held them at Load, or as the last Save left them, in
    // table order; empty before either.
    mutable std::vector<LSettingValue> m_storedValues;
};

// Loads the record as the console tool does: from kSettingsRegistryKey, else from
// kOldSettingsRegistryKey. m_RegistryKey ends as the key read, or kSettingsRegistryKey when
// neither exists. False when neither exists.
bool LoadToolSettings(LAppSettingsData& settings);
