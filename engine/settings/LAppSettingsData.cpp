#include "engine/settings/LAppSettingsData.h"

#include <ctime>

#include "engine/java/LJavaRuntime.h"
#include "engine/settings/SettingsRegistry.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RegistryHelpers.h"
#include "platform/RegistryStore.h"

namespace {

qv::RegistryStore& Store() {
    return qv::RegistryStore::CurrentUser();
}

} // namespace

LAppSettingsData::LAppSettingsData() {
    m_SchematronSettings.m_doPreProcess = true;
    m_SchematronSettings.m_inclPreProcessAlways = true;
    m_SchematronSettings.m_doAbstract = true;
    m_SchematronSettings.m_errorSeparator = 0;
}

// A row of the field table: the value name and the member that holds it.
#define QV_SETTING(member)                                                                                   \
    {                                                                                                        \
        u## #member, [](LAppSettingsData& s) -> LSettingRef { return &s.m_##member; }                        \
    }
#define QV_SCHEMATRON_SETTING(name, member)                                                                  \
    {                                                                                                        \
        u## #name, [](LAppSettingsData& s) -> LSettingRef { return &s.m_SchematronSettings.member; }         \
    }

const std::vector<LSettingField>& LAppSettingsData::PersistedFields() {
    static const std::vector<LSettingField> fields = {
        QV_SETTING(AssignValCmd),
        QV_SETTING(AssignValCmdIdx),
        QV_SETTING(AssignValCmdDisableZAVEva),
        QV_SETTING(AutoRunBatch),
        QV_SETTING(DoSchematronOnSaveDoc),
        QV_SETTING(DoSchematronOnValDoc),
        QV_SETTING(SchematronAlwaysUpdateList),
        QV_SETTING(SchematronWarnOnSavingInvalid),
        QV_SETTING(GeneratePreviewOnOpen),
        QV_SETTING(OnOpenJSONUseGrid),
        QV_SETTING(GridCompactHorizMode),
        QV_SETTING(BatchSettings),
        QV_SETTING(CSEHTMLValDLLPath),
        QV_SCHEMATRON_SETTING(SchematronXSLTextImplPath, m_isoSkeletonPath),
        QV_SCHEMATRON_SETTING(Schematron1_5XSLTextImplPath, m_schematron15SkeletonPath),
        QV_SCHEMATRON_SETTING(SchematronPreProcessXSL, m_preProcessXSL),
        QV_SCHEMATRON_SETTING(SchematronDoPreProcess, m_doPreProcess),
        QV_SCHEMATRON_SETTING(SchematronInclPreProcessAlways, m_inclPreProcessAlways),
        QV_SCHEMATRON_SETTING(SchematronDoAbstract, m_doAbstract),
        QV_SCHEMATRON_SETTING(SchematronAbstractXSL, m_abstractXSL),
        QV_SCHEMATRON_SETTING(SchematronErrorSeparator, m_errorSeparator),
        QV_SCHEMATRON_SETTING(SchematronEngine, m_engine),
        QV_SCHEMATRON_SETTING(SchematronPIName, m_piName),
        QV_SCHEMATRON_SETTING(SchematronTransformFromDisk, m_transformFromDisk),
        QV_SCHEMATRON_SETTING(SchematronUseSVRL, m_useSVRL),
        QV_SETTING(XSVFolder),
        QV_SETTING(SaxonClassPath),
        QV_SETTING(JSONSchemaValidatorClassPath),
        QV_SETTING(JavaRuntimePath),
        QV_SETTING(SchemaForSchema),
        QV_SETTING(SchemaForXSLT20),
        QV_SETTING(SchemaForISOSchematron),
        QV_SETTING(JSONSchemaForJSONLD),
        QV_SETTING(SchemaOrgClassCatalog),
        QV_SETTING(JSONSchemaStylesheet),
        QV_SETTING(XSLEngine),
        QV_SETTING(NoDetectionDefaultEncoding),
        QV_SETTING(XS3PStylesheetPath),
        QV_SETTING(SchematronSchemaHistory),
        QV_SETTING(ValidateWithSchemaHistory),
        QV_SETTING(XSLTransformHistory),
        QV_SETTING(ExplorerLastFolder),
        QV_SETTING(ExplorerColumnArray),
        QV_SETTING(ExplorerColumnWidths),
        QV_SETTING(CheckForUpdates),
        QV_SETTING(FeedbackDlgShown),
        QV_SETTING(CheckDate),
        QV_SETTING(LargeEditInfoShown),
        QV_SETTING(InfoTipXMLInfoSizeLimit),
        QV_SETTING(MaxCountParserResults),
        QV_SETTING(MaxCountDisplayResults),
        QV_SETTING(StandardXMLCatalog),
        QV_SETTING(CheckJSONWellFormedOnOpen),
        QV_SETTING(CheckXMLWellFormedOnOpen),
        QV_SETTING(UseWinInetNetAccessor),
        QV_SETTING(ShowLargeFileInfoDlg),
        QV_SETTING(ShowOpenSampleFilesDlg),
        QV_SETTING(LargeFileViewSize),
        QV_SETTING(TextViewTabWidth),
        QV_SETTING(TextViewUseTabForIndent),
    };
    return fields;
}

#undef QV_SETTING
#undef QV_SCHEMATRON_SETTING

bool LAppSettingsData::Load() {
    qv::RegistryKey key;
    if (m_RegistryKey.empty() || !key.Open(Store(), m_RegistryKey))
        return false;
    for (const LSettingField& f : PersistedFields()) {
        std::visit(LSettingVisitor{
                       [&](bool* value) { ReadRegistryBool(key, f.name, *value); },
                       [&](std::int32_t* value) {
                           std::uint32_t number = 0;
                           if (ReadRegistryDword(key, f.name, number))
                               *value = static_cast<std::int32_t>(number);
                       },
                       [&](std::u16string* value) { ReadSettingsString(key, f.name, *value); },
                       [&](std::vector<std::u16string>* list) {
                           qv::RegistryKey sub;
                           if (key.OpenSubKey(f.name, sub))
                               ReadRegistryStringList(sub, *list);
                       },
                       [&](std::vector<std::int32_t>* list) {
                           qv::RegistryKey sub;
                           if (key.OpenSubKey(f.name, sub))
                               ReadRegistryIntList(sub, *list);
                       },
                       [&](std::int64_t* time) {
                           // Stored as its low 32 bits, read back unsigned.
                           std::uint32_t number = 0;
                           if (ReadRegistryDword(key, f.name, number))
                               *time = number;
                           if (*time == 0)
                               *time = static_cast<std::int64_t>(std::time(nullptr));
                       },
                   },
                   f.field(*this));
    }
    return true;
}

bool LAppSettingsData::Save() const {
    if (m_RegistryKey.empty())
        return false;
    // The field table hands out pointers for reading and writing; here they are only read.
    auto& self = const_cast<LAppSettingsData&>(*this);
    qv::RegistryStore& store = Store();
    return store.Batch([&] {
        qv::RegistryKey key;
        if (!key.Create(store, m_RegistryKey))
            return false;
        for (const LSettingField& f : PersistedFields()) {
            std::visit(
                LSettingVisitor{
                    [&](bool* value) { WriteRegistryBool(key, f.name, *value); },
                    [&](std::int32_t* value) {
                        WriteRegistryDword(key, f.name, static_cast<std::uint32_t>(*value));
                    },
                    [&](std::u16string* value) { WriteSettingsString(key, f.name, *value); },
                    [&](std::vector<std::u16string>* list) { WriteRegistryStringList(key, *list, f.name); },
                    [&](std::vector<std::int32_t>* list) { WriteRegistryIntList(key, *list, f.name); },
                    [&](std::int64_t* time) {
                        WriteRegistryDword(key, f.name, static_cast<std::uint32_t>(*time));
                    },
                },
                f.field(self));
        }
        return true;
    });
}

void LAppSettingsData::SetDefaultToolPaths(std::u16string_view programFolder,
                                           std::u16string_view /*programFilesFolder*/) {
    // There is no Program Files folder here: an empty XSVFolder makes the XSV layer look on
    // PATH. The JSON Schema engine is native (no class path), and no Schematron 1.5 skeleton
    // is shipped.
    auto fill = [&](std::u16string& field, std::u16string_view value) {
        if (field.empty())
            field = value;
    };
    auto inProgram = [&](std::u16string_view relative) { return CombinePath(programFolder, relative); };
    LSchematronSettings& schematron = m_SchematronSettings;
    fill(schematron.m_isoSkeletonPath, inProgram(u"Schematron/isoXSL/iso_schematron_skeleton_for_xslt1.xsl"));
    // Both pre-process steps are on by default, so they need their stylesheets too.
    fill(schematron.m_preProcessXSL, inProgram(u"Schematron/isoXSL/iso_dsdl_include.xsl"));
    fill(schematron.m_abstractXSL, inProgram(u"Schematron/isoXSL/iso_abstract_expand.xsl"));
    fill(schematron.m_piName, u"quorvin_schematron");
    fill(m_XS3PStylesheetPath, inProgram(u"xs3p/xs3p.xsl"));
    fill(m_SaxonClassPath, kDefaultSaxonJar);
}

void LAppSettingsData::LoadEditorFont(LEditorFont& font) const {
    qv::RegistryKey key, fontKey;
    if (m_RegistryKey.empty() || !key.Open(Store(), m_RegistryKey) ||
        !key.OpenSubKey(u"Fonts\\StandardScintilla", fontKey))
        return;
    ReadSettingsString(fontKey, u"Name", font.m_name);
    std::uint32_t size = 0;
    if (ReadRegistryDword(fontKey, u"Size", size))
        font.m_size = static_cast<std::int32_t>(size);
    ReadRegistryBool(fontKey, u"Bold", font.m_bold);
}

bool LAppSettingsData::SaveEditorFont(const LEditorFont& font) const {
    if (m_RegistryKey.empty())
        return false;
    qv::RegistryStore& store = Store();
    return store.Batch([&] {
        qv::RegistryKey key, fontKey;
        if (!key.Open(store, m_RegistryKey) || !key.CreateSubKey(u"Fonts\\StandardScintilla", fontKey))
            return false;
        return WriteSettingsString(fontKey, u"Name", font.m_name) &&
               WriteRegistryDword(fontKey, u"Size", static_cast<std::uint32_t>(font.m_size)) &&
               WriteRegistryBool(fontKey, u"Bold", font.m_bold);
    });
}

bool LoadToolSettings(LAppSettingsData& settings) {
    for (std::u16string_view key : {kSettingsRegistryKey, kOldSettingsRegistryKey}) {
        settings.SetRegistryKey(key);
        if (settings.Load())
            return true;
    }
    settings.SetRegistryKey(kSettingsRegistryKey);
    return false;
}
