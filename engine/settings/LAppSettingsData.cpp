/*
 * Holds the program's settings and keeps them under a current-user registry key. The static
 * PersistedFields table pairs each stored value name with a pointer into this record, Schematron
 * values pointing into m_SchematronSettings. Load reads each stored value of the field's own kind
 * into its field, and Save writes fields back in the same table order. m_storedValues mirrors that
 * order, so Save can tell which fields this record changed since its last Load or Save. The editor
 * font lives in a sub-key of its own, LoadToolSettings tries the current key before the old one,
 * and SetDefaultToolPaths fills tool paths that are still empty.
 */
#include "engine/settings/LAppSettingsData.h"

#include <ctime>
#include <optional>
#include <type_traits>

#include "engine/java/LJavaRuntime.h"
#include "engine/settings/SettingsRegistry.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RegistryHelpers.h"
#include "platform/RegistryStore.h"

namespace {

// Every read and write, including the editor font, goes to the current user's store.
qv::RegistryStore& Store() {
    return qv::RegistryStore::CurrentUser();
}

} // namespace

// Defaults for a fresh record; a value found by Load replaces each of them.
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
// The stored name is given apart from the member here, so a value name can differ from the field
// it fills.
#define QV_SCHEMATRON_SETTING(name, member)                                                                  \
    {                                                                                                        \
        u## #name, [](LAppSettingsData& s) -> LSettingRef { return &s.m_SchematronSettings.member; }         \
    }

// The table's position is the index into m_storedValues and into Save's snapshot, so both rely on
// this one static order.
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
        QV_SETTING(ToolbarMainButtonNames),
        QV_SETTING(ToolbarCertificatesButtonNames),
        QV_SETTING(ToolbarMainButtons),
        QV_SETTING(ToolbarCertificatesButtons),
        QV_SETTING(ToolbarMainTools),
        QV_SETTING(ToolbarCertificatesTools),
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
        QV_SETTING(HelpPagesURL),
        QV_SETTING(FeedbackURL),
        QV_SETTING(ContactURL),
        QV_SETTING(HowToValidateURL),
        QV_SETTING(HowToSchematronURL),
        QV_SETTING(HowToLargeFilesURL),
        QV_SETTING(HowToBatchURL),
        QV_SETTING(UpdateCheckURL),
    };
    return fields;
}

#undef QV_SETTING
#undef QV_SCHEMATRON_SETTING

// Copies the field's current value into a variant of that field's own kind, which also tells
// StoredValue what kind to read.
LSettingValue LAppSettingsData::ValueOf(LSettingRef field) {
    return std::visit([](auto* value) { return LSettingValue(*value); }, field);
}

namespace {

// What Load reads from the key into a field of this kind (a time as its low 32 bits, unsigned);
// none when the key holds no such value: missing, of another kind, or an empty text.
std::optional<LSettingValue> StoredValue(const qv::RegistryKey& key, std::u16string_view name,
                                         const LSettingValue& kind) {
    std::optional<LSettingValue> stored;
    std::visit(LSettingVisitor{
                   [&](bool) {
                       bool value = false;
                       if (ReadRegistryBool(key, name, value))
                           stored = value;
                   },
                   [&](std::int32_t) {
                       // The stored DWORD is unsigned; the cast turns 0xFFFFFFFF back into -1, the
                       // way Save's cast wrote it.
                       std::uint32_t number = 0;
                       if (ReadRegistryDword(key, name, number))
                           stored = static_cast<std::int32_t>(number);
                   },
                   [&](std::int64_t) {
                       // Only 32 bits are read and zero-extended, so 0xFFFFFFFF becomes
                       // 4294967295, matching Save's truncation of a time.
                       std::uint32_t number = 0;
                       if (ReadRegistryDword(key, name, number))
                           stored = static_cast<std::int64_t>(number);
                   },
                   [&](const std::u16string&) {
                       std::u16string text;
                       ReadSettingsString(key, name, text);
                       // An empty stored text counts as nothing stored, so the field keeps its
                       // default, such as a path filled by SetDefaultToolPaths.
                       if (!text.empty())
                           stored = std::move(text);
                   },
                   // The two lists: a sub-key of numbered values.
                   [&](const auto& kindOfList) {
                       qv::RegistryKey sub;
                       std::decay_t<decltype(kindOfList)> list;
                       // A missing sub-key means no list is stored; a sub-key with no values still
                       // yields an empty list that replaces nothing but is appended.
                       if (!key.OpenSubKey(name, sub))
                           return;
                       // decltype(list) names the decayed, non-reference type, so this picks
                       // between the two list kinds at compile time.
                       if constexpr (std::is_same_v<decltype(list), std::vector<std::u16string>>)
                           ReadRegistryStringList(sub, list);
                       else
                           ReadRegistryIntList(sub, list);
                       stored = std::move(list);
                   },
               },
               kind);
    return stored;
}

} // namespace

bool LAppSettingsData::Load() {
    // What the store holds is what this record holds now, until Load reads otherwise.
    auto remember = [&] {
        m_storedValues.clear();
        for (const LSettingField& f : PersistedFields())
            m_storedValues.push_back(ValueOf(f.field(*this)));
    };
    qv::RegistryKey key;
    // With no key name or no such key, the current values become the baseline and false lets
    // LoadToolSettings try the next key.
    if (m_RegistryKey.empty() || !key.Open(Store(), m_RegistryKey)) {
        remember();
        return false;
    }
    for (const LSettingField& f : PersistedFields()) {
        const LSettingRef field = f.field(*this);
        std::optional<LSettingValue> stored = StoredValue(key, f.name, ValueOf(field));
        // A value not in the store leaves the field as it was.
        if (!stored)
            continue;
        std::visit(
            LSettingVisitor{
                // A text list is appended to: Load runs once, on a fresh record.
                [&](std::vector<std::u16string>* list) {
                    // StoredValue built the variant from this field's own kind, so this std::get
                    // cannot pick the wrong alternative.
                    auto& read = std::get<std::vector<std::u16string>>(*stored);
                    list->insert(list->end(), read.begin(), read.end());
                },
                [&](auto* value) { *value = std::get<std::decay_t<decltype(*value)>>(std::move(*stored)); },
            },
            field);
    }
    remember();
    // A date never stored is now: set after remembering, so that the next Save stores it.
    if (m_CheckDate == 0)
        m_CheckDate = static_cast<std::int64_t>(std::time(nullptr));
    return true;
}

bool LAppSettingsData::Save() const {
    // Without a key name nothing is written and the baseline stays as it was.
    if (m_RegistryKey.empty())
        return false;
    // The field table hands out pointers for reading and writing; here they are only read.
    auto& self = const_cast<LAppSettingsData&>(*this);
    const std::vector<LSettingField>& fields = PersistedFields();
    // The values are copied before the store is entered, so the loop compares and the baseline
    // records the same snapshot.
    std::vector<LSettingValue> values;
    values.reserve(fields.size());
    for (const LSettingField& f : fields)
        values.push_back(ValueOf(f.field(self)));
    qv::RegistryStore& store = Store();
    const bool saved = store.Batch([&] {
        qv::RegistryKey key;
        if (!key.Create(store, m_RegistryKey))
            return false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const LSettingField& f = fields[i];
            // Inside the store's lock, over what it holds now: a value this record did not
            // change, which another program changed meanwhile, is that program's to keep.
            const bool changed = m_storedValues.size() != fields.size() || values[i] != m_storedValues[i];
            if (!changed) {
                // Example: this record loaded XSLEngine as "A" and still holds "A" while the store
                // now says "B": it is skipped and "B" stays; a value missing from the store is
                // written.
                const std::optional<LSettingValue> stored = StoredValue(key, f.name, values[i]);
                if (stored && *stored != values[i])
                    continue;
            }
            std::visit(
                LSettingVisitor{
                    [&](bool* value) { WriteRegistryBool(key, f.name, *value); },
                    [&](std::int32_t* value) {
                        // A negative number is stored as its unsigned 32-bit pattern, which Load's
                        // cast turns back.
                        WriteRegistryDword(key, f.name, static_cast<std::uint32_t>(*value));
                    },
                    [&](std::u16string* value) { WriteSettingsString(key, f.name, *value); },
                    [&](std::vector<std::u16string>* list) { WriteRegistryStringList(key, *list, f.name); },
                    [&](std::vector<std::int32_t>* list) { WriteRegistryIntList(key, *list, f.name); },
                    [&](std::int64_t* time) {
                        // Only the low 32 bits of the time are kept; Load reads them back
                        // unsigned.
                        WriteRegistryDword(key, f.name, static_cast<std::uint32_t>(*time));
                    },
                },
                f.field(self));
        }
        return true;
    });
    // Only a completed write becomes the new baseline; after a failure the next Save compares
    // against the old one again.
    if (saved)
        m_storedValues = std::move(values);
    return saved;
}

// Only empty fields are filled, so paths the user set or Load read are kept.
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
    // The Saxon class path falls back to kDefaultSaxonJar as given, not a path under the program
    // folder.
    fill(m_SaxonClassPath, kDefaultSaxonJar);
}

// With no key or font sub-key the font is left as the caller passed it; each value missing on its
// own leaves that member unchanged.
void LAppSettingsData::LoadEditorFont(LEditorFont& font) const {
    qv::RegistryKey key, fontKey;
    if (m_RegistryKey.empty() || !key.Open(Store(), m_RegistryKey) ||
        !key.OpenSubKey(u"Fonts\\StandardScintilla", fontKey))
        return;
    ReadSettingsString(fontKey, u"Name", font.m_name);
    std::uint32_t size = 0;
    // The size is read unsigned and cast, as SaveEditorFont wrote it.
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
        if (!key.Create(store, m_RegistryKey) || !key.CreateSubKey(u"Fonts\\StandardScintilla", fontKey))
            return false;
        // The writes stop at the first failure, so a failed name leaves size and bold unwritten
        // and the batch gives false.
        return WriteSettingsString(fontKey, u"Name", font.m_name) &&
               WriteRegistryDword(fontKey, u"Size", static_cast<std::uint32_t>(font.m_size)) &&
               WriteRegistryBool(fontKey, u"Bold", font.m_bold);
    });
}

bool LoadToolSettings(LAppSettingsData& settings) {
    // The current key is tried first; the first one that Load can open wins, and its name stays
    // set for Save.
    for (std::u16string_view key : {kSettingsRegistryKey, kOldSettingsRegistryKey}) {
        settings.SetRegistryKey(key);
        if (settings.Load())
            return true;
    }
    // When neither key opens, later saves go to the current key, not the old one.
    settings.SetRegistryKey(kSettingsRegistryKey);
    return false;
}
