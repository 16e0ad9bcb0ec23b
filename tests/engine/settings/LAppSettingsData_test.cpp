/*
 * Tests how LAppSettingsData persists its fields in the hive that SettingsHiveTest provides
 * through Get, Put, Has and Store. The kValues table gives every persisted field in
 * PersistedFields order with its kind, its default and a sample, all as text. Kind, Format and
 * Assign convert between LSettingRef pointers and that text, so one table drives the default, save
 * and load checks. Further tests cover the bounds on list reads and writes, values of the wrong
 * kind or missing, filling tool paths, falling back to the old key, the editor font, the number of
 * file rewrites, and two programs saving one after the other.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <variant>
#include <vector>

#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/SettingsRegistry.h"
#include "platform/RegistryKey.h"
#include "tests/engine/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

using qv::RegistryValue;
using qv::RegistryValueType;

namespace {

// The hive key every record test saves to and loads from; a backslash separates sub-keys, as the
// paths built below show.
constexpr std::u16string_view kKey = u"Software\\Ostrelin";

// Splits on '|'. Empty text yields no items, so an empty list and "" match. "2|0|1" yields
// {"2","0","1"}, and "a|" yields {"a",""}.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> items;
    for (std::size_t start = 0; !text.empty();) {
        std::size_t bar = text.find('|', start);
        // On the last piece bar is npos, so bar - start is huge and substr takes the rest of the
        // text.
        items.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return items;
}

// Maps the variant index to a name, so the array must list names in the order of LSettingRef's
// alternatives; "time" is the one that holds CheckDate.
std::string Kind(const LSettingRef& ref) {
    static const char* names[] = {"bool", "int", "text", "textlist", "intlist", "time"};
    return names[ref.index()];
}

// Renders a field in the table's text form: bools as "true"/"false", numbers in decimal, lists
// joined with '|', so an empty list renders as "".
std::string Format(const LSettingRef& ref) {
    return std::visit(LSettingVisitor{
                          [](bool* v) -> std::string { return *v ? "true" : "false"; },
                          [](std::int32_t* v) { return std::to_string(*v); },
                          [](std::int64_t* v) { return std::to_string(*v); },
                          [](std::u16string* v) { return qv::U8(*v); },
                          [](std::vector<std::u16string>* v) {
                              std::string out;
                              for (const auto& s : *v)
                                  out += (out.empty() ? "" : "|") + qv::U8(s);
                              return out;
                          },
                          [](std::vector<std::int32_t>* v) {
                              std::string out;
                              for (auto n : *v)
                                  out += (out.empty() ? "" : "|") + std::to_string(n);
                              return out;
                          },
                      },
                      ref);
}

// The inverse of Format, used for samples. Only the exact text "true" sets a bool. Lists are
// cleared first, so the sample replaces any earlier content.
void Assign(const LSettingRef& ref, const std::string& text) {
    std::visit(LSettingVisitor{
                   [&](bool* v) { *v = text == "true"; },
                   [&](std::int32_t* v) { *v = std::stoi(text); },
                   [&](std::int64_t* v) { *v = std::stoll(text); },
                   [&](std::u16string* v) { *v = qv::U16(text); },
                   [&](std::vector<std::u16string>* v) {
                       v->clear();
                       for (const auto& s : Split(text))
                           v->push_back(qv::U16(s));
                   },
                   [&](std::vector<std::int32_t>* v) {
                       v->clear();
                       for (const auto& s : Split(text))
                           v->push_back(std::stoi(s));
                   },
               },
               ref);
}

// Finds a field by its persisted name. An unknown name adds a non-fatal failure and returns a null
// bool pointer.
LSettingRef FieldOf(LAppSettingsData& settings, std::u16string_view name) {
    for (const auto& f : LAppSettingsData::PersistedFields())
        if (f.name == name)
            return f.field(settings);
    ADD_FAILURE() << "no setting " << qv::U8(name);
    return static_cast<bool*>(nullptr);
}

// One kValues row; defaultValue and sample are in Format's text form.
struct ValueRow {
    const char16_t* name;
    const char* kind;
    const char* defaultValue;
    const char* sample;
};

// Every persisted value in the order Load reads it, with its kind, default and a sample.
const ValueRow kValues[] = {
    {u"AssignValCmd", "bool", "false", "true"},
    {u"AssignValCmdIdx", "int", "0", "3"},
    {u"AssignValCmdDisableZAVEva", "bool", "false", "true"},
    {u"AutoRunBatch", "bool", "false", "true"},
    {u"DoSchematronOnSaveDoc", "bool", "false", "true"},
    {u"DoSchematronOnValDoc", "bool", "false", "true"},
    {u"SchematronAlwaysUpdateList", "bool", "false", "true"},
    {u"SchematronWarnOnSavingInvalid", "bool", "false", "true"},
    {u"GeneratePreviewOnOpen", "bool", "true", "false"},
    {u"OnOpenJSONUseGrid", "bool", "true", "false"},
    {u"GridCompactHorizMode", "bool", "false", "true"},
    {u"BatchSettings", "text", "", "/home/u/batch settings.xml"},
    {u"CSEHTMLValDLLPath", "text", "", "/opt/cse/libcse.so"},
    {u"SchematronXSLTextImplPath", "text", "", "/s/iso skeleton.xsl"},
    {u"Schematron1_5XSLTextImplPath", "text", "", "/s/skeleton1-5.xsl"},
    {u"SchematronPreProcessXSL", "text", "", "/s/include.xsl"},
    {u"SchematronDoPreProcess", "bool", "true", "false"},
    {u"SchematronInclPreProcessAlways", "bool", "true", "false"},
    {u"SchematronDoAbstract", "bool", "true", "false"},
    {u"SchematronAbstractXSL", "text", "", "/s/abstract.xsl"},
    {u"SchematronErrorSeparator", "int", "0", "1"},
    {u"SchematronEngine", "int", "2", "1"},
    {u"SchematronPIName", "text", "", "my-schematron"},
    {u"SchematronTransformFromDisk", "bool", "true", "false"},
    {u"SchematronUseSVRL", "bool", "true", "false"},
    {u"XSVFolder", "text", "", "/opt/xsv"},
    {u"SaxonClassPath", "text", "", "/j/saxon.jar"},
    {u"JSONSchemaValidatorClassPath", "text", "", "/j/a.jar:/j/b.jar"},
    {u"JavaRuntimePath", "text", "", "/usr/lib/jvm/java-17-openjdk-amd64"},
    {u"SchemaForSchema", "text", "", "/x/XMLSchema.xsd"},
    {u"SchemaForXSLT20", "text", "", "/x/xslt20.xsd"},
    {u"SchemaForISOSchematron", "text", "", "/x/iso-schematron.xsd"},
    {u"JSONSchemaForJSONLD", "text", "", "/x/jsonld.schema.json"},
    {u"SchemaOrgClassCatalog", "text", "", "/x/schemaorg.jsonld"},
    {u"JSONSchemaStylesheet", "text", "", "/x/jsonschema.xsl"},
    {u"XSLEngine", "int", "1", "0"},
    {u"NoDetectionDefaultEncoding", "int", "20127", "1252"},
    {u"XS3PStylesheetPath", "text", "", "/x/xs3p.xsl"},
    {u"SchematronSchemaHistory", "textlist", "", "/a.sch|/b \xc3\xa9t\xc3\xa9.sch"},
    {u"ValidateWithSchemaHistory", "textlist", "", "/v.xsd"},
    {u"XSLTransformHistory", "textlist", "", "/t1.xsl|/t2.xsl|/t3.xsl"},
    {u"ExplorerLastFolder", "text", "", "/home/u/Documents"},
    {u"ExplorerColumnArray", "intlist", "", "2|0|1"},
    {u"ExplorerColumnWidths", "intlist", "", "120|-1|300"},
    {u"ToolbarMainButtonNames", "textlist", "", "1|FileNew|-|FileSave"},
    {u"ToolbarCertificatesButtonNames", "textlist", "", "1"},
    {u"ToolbarMainButtons", "intlist", "", "1|33003|0|32802"},
    {u"ToolbarCertificatesButtons", "intlist", "", "1"},
    {u"ToolbarMainTools", "textlist", "", "Tidy|Tidy"},
    {u"ToolbarCertificatesTools", "textlist", "", "Sign all"},
    {u"CheckForUpdates", "bool", "true", "false"},
    {u"FeedbackDlgShown", "bool", "false", "true"},
    {u"CheckDate", "time", "0", "1700000000"},
    {u"LargeEditInfoShown", "bool", "false", "true"},
    {u"InfoTipXMLInfoSizeLimit", "int", "104857600", "1000"},
    {u"MaxCountParserResults", "int", "200", "1000"},
    {u"MaxCountDisplayResults", "int", "100", "500"},
    {u"StandardXMLCatalog", "text", "", "/x/catalog.xml"},
    {u"CheckJSONWellFormedOnOpen", "bool", "true", "false"},
    {u"CheckXMLWellFormedOnOpen", "bool", "true", "false"},
    {u"UseWinInetNetAccessor", "bool", "true", "false"},
    {u"ShowLargeFileInfoDlg", "bool", "true", "false"},
    {u"ShowOpenSampleFilesDlg", "bool", "true", "false"},
    {u"LargeFileViewSize", "int", "50", "7"},
    {u"TextViewTabWidth", "int", "6", "4"},
    {u"TextViewUseTabForIndent", "bool", "true", "false"},
    {u"HelpPagesURL", "text", "", "https://help.example/"},
    {u"FeedbackURL", "text", "", "https://help.example/feedback"},
    {u"ContactURL", "text", "", "https://help.example/contact"},
    {u"HowToValidateURL", "text", "", "https://help.example/validate"},
    {u"HowToSchematronURL", "text", "", "https://help.example/validate#schematron"},
    {u"HowToLargeFilesURL", "text", "", "https://help.example/large"},
    {u"HowToBatchURL", "text", "", "https://help.example/batch"},
    {u"UpdateCheckURL", "text", "", "https://updates.example/quorvin/version.xml"},
};

using SettingsRecordTest = qv::test::SettingsHiveTest;

TEST_F(SettingsRecordTest, EveryValueHasItsKindDefaultAndRoundTripsThroughTheHive) {
    const auto& fields = LAppSettingsData::PersistedFields();
    // The table must have exactly one row per persisted field, and the loop below also checks that
    // the rows are in the same order.
    ASSERT_EQ(fields.size(), std::size(kValues));
    LAppSettingsData defaults;
    int texts = 0, lists = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ValueRow& row = kValues[i];
        EXPECT_EQ(fields[i].name, row.name) << i;
        LSettingRef ref = fields[i].field(defaults);
        EXPECT_EQ(Kind(ref), row.kind) << qv::U8(row.name);
        EXPECT_EQ(Format(ref), row.defaultValue) << qv::U8(row.name);
        texts += Kind(ref) == "text";
        lists += Kind(ref).ends_with("list");
    }
    // Worked numbers: 11 list fields plus 63 single values gives 74 rows, and 28 of the single
    // values are texts.
    EXPECT_EQ(fields.size() - lists, 63u);
    EXPECT_EQ(texts, 28);
    EXPECT_EQ(lists, 11);

    // Each sample differs from its field's default, so a value that Load fails to read would show
    // up as a mismatch.
    LAppSettingsData saved;
    saved.m_RegistryKey = kKey;
    for (const ValueRow& row : kValues)
        Assign(FieldOf(saved, row.name), row.sample);
    ASSERT_TRUE(saved.Save());

    // Kinds in the hive: numbers as DWORDs (bools 0 or 1), texts as REG_SZ, lists as sub-keys.
    for (const ValueRow& row : kValues) {
        const std::string kind = row.kind;
        if (kind.ends_with("list")) {
            // A list lives in a sub-key named after the field, with entries Value00, Value01 and
            // so on; entries are strings for text lists and DWORDs for int lists.
            EXPECT_EQ(Get(std::u16string(kKey) + u"\\" + row.name, u"Value00").type,
                      kind == "textlist" ? RegistryValueType::String : RegistryValueType::Dword);
            continue;
        }
        RegistryValue v = Get(kKey, row.name);
        EXPECT_EQ(v.type, kind == "text" ? RegistryValueType::String : RegistryValueType::Dword)
            << qv::U8(row.name);
        if (kind == "bool") {
            // Bools are stored as DWORD 1 for true and 0 for false.
            EXPECT_EQ(v.dword, std::string(row.sample) == "true" ? 1u : 0u) << qv::U8(row.name);
        }
    }
    EXPECT_EQ(Get(kKey, u"SaxonClassPath").text, u"/j/saxon.jar");
    EXPECT_EQ(Get(kKey, u"AssignValCmdIdx").dword, 3u);

    // A fresh record must load every sample back, in Format's text form.
    LAppSettingsData loaded;
    loaded.m_RegistryKey = kKey;
    ASSERT_TRUE(loaded.Load());
    for (const ValueRow& row : kValues)
        EXPECT_EQ(Format(FieldOf(loaded, row.name)), row.sample) << qv::U8(row.name);

    // The fields that live for one run are never stored.
    for (auto name : {u"ExplorerFolderHistory", u"ExplorerFolderHistoryIndex", u"FindInvalidExtensions",
                      u"FindInvalidSubfolders", u"FindInvalidReportNoSchema", u"RegistryKey"})
        EXPECT_FALSE(Has(kKey, name) || Store().KeyExists(std::u16string(kKey) + u"\\" + name))
            << qv::U8(name);
    // The fields that live for one run keep these defaults, since nothing is ever loaded into
    // them.
    EXPECT_EQ(defaults.m_ExplorerFolderHistoryIndex, -1);
    EXPECT_EQ(defaults.m_FindInvalidExtensions, u"xml");
    EXPECT_TRUE(defaults.m_FindInvalidSubfolders);
    EXPECT_FALSE(defaults.m_FindInvalidReportNoSchema);
    EXPECT_TRUE(defaults.m_RegistryKey.empty());
}

TEST_F(SettingsRecordTest, ListsAreReadToTheFirstGapAndWrittenUpToAHundred) {
    const std::u16string history = std::u16string(kKey) + u"\\XSLTransformHistory";
    // Lists the value names present under the history sub-key.
    auto names = [&] {
        std::vector<std::u16string> out;
        Store().EnumerateValues(history, out);
        return out;
    };
    // Builds the list entry names for indices from up to, but not including, to.
    auto numbered = [](int from, int to) {
        std::vector<std::u16string> out;
        for (int i = from; i < to; ++i)
            out.push_back(RegistryListValueName(i));
        return out;
    };
    // Builds the history list /t0.xsl, /t1.xsl, ... of length n.
    auto listOf = [](int n) {
        std::vector<std::u16string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(u"/t" + qv::U16(std::to_string(i)) + u".xsl");
        return out;
    };

    // Value00, Value01 and Value03 read as two entries.
    for (int i : {0, 1, 3})
        Put(history, RegistryListValueName(i), RegistryValue::FromString(u"/s" + qv::U16(std::to_string(i))));
    // Value02 is missing, so reading stops there and Value03 is never seen.
    LAppSettingsData gap;
    gap.m_RegistryKey = kKey;
    ASSERT_TRUE(gap.Load());
    EXPECT_EQ(gap.m_XSLTransformHistory, (std::vector<std::u16string>{u"/s0", u"/s1"}));
    ASSERT_TRUE(Store().DeleteKeyTree(history));

    // A hand-made list longer than any the program writes is read up to the same bound.
    ASSERT_TRUE(Store().Batch([&] {
        for (int i = 0; i < 150; ++i)
            Put(history, RegistryListValueName(i),
                RegistryValue::FromString(u"/t" + qv::U16(std::to_string(i)) + u".xsl"));
        return true;
    }));
    LAppSettingsData longList;
    longList.m_RegistryKey = kKey;
    ASSERT_TRUE(longList.Load());
    // Only the first 100 of the 150 stored entries are read.
    EXPECT_EQ(longList.m_XSLTransformHistory, listOf(100));
    ASSERT_TRUE(Store().DeleteKeyTree(history));

    struct Case {
        int length;
        std::vector<std::u16string> stored;
    };
    // Each case saves over the one before, so order matters. Going from 25 entries to 3 must
    // delete the trailing names. Saving 120 stores only Value00 to Value99. Saving an empty list
    // leaves no names at all.
    const Case cases[] = {
        {25, numbered(0, 25)},
        {3, numbered(0, 3)}, // Value03 to Value24 deleted
        {120, numbered(0, 100)},
        {0, {}},
    };
    LAppSettingsData settings;
    settings.m_RegistryKey = kKey;
    // The same record is reused across the cases, so each save replaces the list the previous case
    // stored.
    for (const Case& c : cases) {
        settings.m_XSLTransformHistory = listOf(c.length);
        ASSERT_TRUE(settings.Save());
        EXPECT_EQ(names(), c.stored) << c.length;
        LAppSettingsData loaded;
        loaded.m_RegistryKey = kKey;
        ASSERT_TRUE(loaded.Load());
        // Loading returns the saved list, cut to at most 100 entries.
        EXPECT_EQ(loaded.m_XSLTransformHistory, listOf(std::min(c.length, 100))) << c.length;
    }

    // An int list read replaces what the record held; a text list read appends (Load runs once,
    // on a fresh record).
    settings.m_ExplorerColumnWidths = {10, 20};
    settings.m_SchematronSchemaHistory = {u"/x.sch"};
    ASSERT_TRUE(settings.Save());
    LAppSettingsData again;
    again.m_RegistryKey = kKey;
    // Values preset before Load show the difference: the int list is replaced by what was stored,
    // while the text list keeps "/held.sch" and has "/x.sch" added after it.
    again.m_ExplorerColumnWidths = {1, 2, 3};
    again.m_SchematronSchemaHistory = {u"/held.sch"};
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.m_ExplorerColumnWidths, (std::vector<std::int32_t>{10, 20}));
    EXPECT_EQ(again.m_SchematronSchemaHistory, (std::vector<std::u16string>{u"/held.sch", u"/x.sch"}));
}

TEST_F(SettingsRecordTest, LoadKeepsDefaultsForMissingEmptyAndMisfitValues) {
    // First start: no key, every default, CheckDate stays 0.
    LAppSettingsData first;
    first.m_RegistryKey = kKey;
    // With no key, Load returns false and every field keeps its default, including a CheckDate of
    // 0.
    EXPECT_FALSE(first.Load());
    EXPECT_EQ(first.m_CheckDate, 0);
    EXPECT_EQ(first.m_MaxCountParserResults, 200);

    // A key without CheckDate: now.
    Put(kKey, u"GridCompactHorizMode", RegistryValue::FromDword(7));        // any non-zero is true
    Put(kKey, u"SaxonClassPath", RegistryValue::FromString(u""));           // emptied by hand
    Put(kKey, u"MaxCountParserResults", RegistryValue::FromString(u"500")); // a text where a DWORD belongs
    Put(kKey, u"ExplorerLastFolder", RegistryValue::FromDword(5));          // a DWORD where a text belongs
    Put(kKey, u"TextViewTabWidth", RegistryValue::FromDword(0xFFFFFFFFu));  // an int of -1
    Put(kKey, u"SchemaForSchema", RegistryValue::FromString(std::u16string(u"/s.xsd\0tail", 11)));
    LAppSettingsData settings;
    settings.m_RegistryKey = kKey;
    // The time is taken before and after Load, so a CheckDate set to the current time must fall
    // between them.
    const std::int64_t before = std::time(nullptr);
    ASSERT_TRUE(settings.Load());
    EXPECT_GE(settings.m_CheckDate, before);
    EXPECT_LE(settings.m_CheckDate, static_cast<std::int64_t>(std::time(nullptr)));
    EXPECT_TRUE(settings.m_GridCompactHorizMode);
    // A string stored where a DWORD belongs is ignored, so the default 200 stays.
    EXPECT_EQ(settings.m_MaxCountParserResults, 200);
    // A DWORD stored where text belongs is ignored, so the folder keeps its empty default.
    EXPECT_EQ(settings.m_ExplorerLastFolder, u"");
    // The DWORD 0xFFFFFFFF is read as a signed 32-bit int, giving -1.
    EXPECT_EQ(settings.m_TextViewTabWidth, -1);
    // The stored string has 11 characters with a NUL after "/s.xsd"; the value read stops at the
    // NUL.
    EXPECT_EQ(settings.m_SchemaForSchema, u"/s.xsd");
    // The emptied tool path is filled again at the next start.
    settings.SetDefaultToolPaths(u"/usr/share/quorvin/", u"");
    // The Saxon path is a fixed jar path and does not depend on the share folder argument.
    EXPECT_EQ(settings.m_SaxonClassPath, u"/usr/share/java/Saxon-HE.jar");

    // Written back: the bool as 1, the int as its 32 bits.
    ASSERT_TRUE(settings.Save());
    // Save writes normalised values: the bool stored as 7 becomes 1, -1 becomes 0xFFFFFFFF, and
    // the misfit text "500" is replaced by the DWORD 200.
    EXPECT_EQ(Get(kKey, u"GridCompactHorizMode").dword, 1u);
    EXPECT_EQ(Get(kKey, u"TextViewTabWidth").dword, 0xFFFFFFFFu);
    EXPECT_EQ(Get(kKey, u"MaxCountParserResults").dword, 200u);

    // A CheckDate of 0xFFFFFFFF is the positive time 4294967295, not -1.
    Put(kKey, u"CheckDate", RegistryValue::FromDword(0xFFFFFFFFu));
    LAppSettingsData late;
    late.m_RegistryKey = kKey;
    ASSERT_TRUE(late.Load());
    // CheckDate reads its DWORD as unsigned into a 64-bit value, so it never turns negative.
    EXPECT_EQ(late.m_CheckDate, 4294967295LL);
}

TEST_F(SettingsRecordTest, DefaultToolPathsFillOnlyEmptyFields) {
    LAppSettingsData settings;
    settings.m_SchematronSettings.m_piName = u"kept";
    settings.SetDefaultToolPaths(u"/opt/q/share/quorvin/", u"");
    const LSchematronSettings& schematron = settings.m_SchematronSettings;
    EXPECT_EQ(schematron.m_isoSkeletonPath,
              u"/opt/q/share/quorvin/Schematron/isoXSL/iso_schematron_skeleton_for_xslt1.xsl");
    EXPECT_EQ(schematron.m_preProcessXSL, u"/opt/q/share/quorvin/Schematron/isoXSL/iso_dsdl_include.xsl");
    EXPECT_EQ(schematron.m_abstractXSL, u"/opt/q/share/quorvin/Schematron/isoXSL/iso_abstract_expand.xsl");
    EXPECT_EQ(schematron.m_piName, u"kept");
    EXPECT_EQ(settings.m_XS3PStylesheetPath, u"/opt/q/share/quorvin/xs3p/xs3p.xsl");
    EXPECT_EQ(settings.m_SaxonClassPath, u"/usr/share/java/Saxon-HE.jar");
    // Fields with no default path stay empty.
    EXPECT_EQ(settings.m_XSVFolder, u"");
    EXPECT_EQ(settings.m_JSONSchemaValidatorClassPath, u"");
    EXPECT_EQ(schematron.m_schematron15SkeletonPath, u"");

    LAppSettingsData fresh;
    fresh.SetDefaultToolPaths(u"/p", u"");
    EXPECT_EQ(fresh.m_SchematronSettings.m_piName, u"quorvin_schematron");
    EXPECT_EQ(fresh.m_XS3PStylesheetPath, u"/p/xs3p/xs3p.xsl");
}

TEST_F(SettingsRecordTest, TheToolReadsTheOldKeyWhenTheCurrentOneIsMissing) {
    struct Case {
        bool current, old;
        std::u16string_view keyRead;
        std::int32_t parserResults;
        bool loaded;
    };
    // With neither key present, nothing loads and the current key is recorded. Only the old key
    // present means it is read and recorded. When both are present, the current key wins.
    const Case cases[] = {
        {false, false, kSettingsRegistryKey, 200, false},
        {false, true, kOldSettingsRegistryKey, 11, true},
        {true, true, kSettingsRegistryKey, 22, true},
    };
    for (const Case& c : cases) {
        // Rerunning SetUp starts each case from the hive state the fixture sets up.
        SetUp();
        if (c.old)
            Put(kOldSettingsRegistryKey, u"MaxCountParserResults", RegistryValue::FromDword(11));
        if (c.current)
            Put(kSettingsRegistryKey, u"MaxCountParserResults", RegistryValue::FromDword(22));
        LAppSettingsData settings;
        // LoadToolSettings reports whether anything was loaded and records in m_RegistryKey the
        // key it used.
        EXPECT_EQ(LoadToolSettings(settings), c.loaded);
        EXPECT_EQ(settings.m_RegistryKey, c.keyRead);
        EXPECT_EQ(settings.m_MaxCountParserResults, c.parserResults);
    }
}

TEST_F(SettingsRecordTest, EditorFontLivesBelowFontsStandardScintilla) {
    LAppSettingsData settings;
    settings.m_RegistryKey = kKey;
    LEditorFont font;
    // With no font key, LoadEditorFont leaves the font exactly as it was given.
    settings.LoadEditorFont(font); // no key: untouched
    EXPECT_EQ(font, (LEditorFont{u"", 8, false}));
    // A profile never saved: the font's save makes the settings key it lives below.
    EXPECT_TRUE(settings.SaveEditorFont({u"Mono", 12, true}));
    EXPECT_TRUE(Store().KeyExists(std::u16string(kKey) + u"\\Fonts\\StandardScintilla"));

    // A font with an empty name gets DejaVu Sans at size 10; a named font passes through
    // unchanged.
    ApplyDefaultEditorFont(font);
    EXPECT_EQ(font, (LEditorFont{u"DejaVu Sans", 10, false}));
    LEditorFont stored{u"Noto Mono", 13, true};
    ApplyDefaultEditorFont(stored);
    EXPECT_EQ(stored, (LEditorFont{u"Noto Mono", 13, true}));

    ASSERT_TRUE(Store().CreateKey(kKey));
    ASSERT_TRUE(settings.SaveEditorFont(stored));
    const std::u16string fontKey = std::u16string(kKey) + u"\\Fonts\\StandardScintilla";
    EXPECT_EQ(Get(fontKey, u"Name").text, u"Noto Mono");
    EXPECT_EQ(Get(fontKey, u"Size").dword, 13u);
    EXPECT_EQ(Get(fontKey, u"Bold").dword, 1u);
    // Any non-zero Bold reads as true, and the empty stored name keeps "Held" while the size is
    // still read as 13.
    Put(fontKey, u"Bold", RegistryValue::FromDword(4));
    Put(fontKey, u"Name", RegistryValue::FromString(u"")); // an empty name keeps the font's
    LEditorFont loaded{u"Held", 9, false};
    settings.LoadEditorFont(loaded);
    EXPECT_EQ(loaded, (LEditorFont{u"Held", 13, true}));
}

TEST_F(SettingsRecordTest, EachSaveIsOneRewriteAndAnUnchangedSaveWritesNothing) {
    LAppSettingsData settings;
    settings.m_RegistryKey = kKey;
    settings.SetDefaultToolPaths(u"/p/", u"");
    settings.m_XSLTransformHistory = {u"/a.xsl", u"/b.xsl"};
    settings.m_ExplorerColumnWidths = {100, 200};
    // Take returns the number of rewrites of the store file since the previous Take, so each check
    // counts only the calls between them.
    qv::test::FileRewriteCounter rewrites(Store().FilePath());
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(rewrites.Take(), 1);
    ASSERT_TRUE(settings.SaveEditorFont({u"DejaVu Sans", 10, false}));
    EXPECT_EQ(rewrites.Take(), 1);

    // Saving values identical to what is stored rewrites nothing.
    ASSERT_TRUE(settings.Save());
    ASSERT_TRUE(settings.SaveEditorFont({u"DejaVu Sans", 10, false}));
    EXPECT_EQ(rewrites.Take(), 0);

    // Shortening the list to one entry rewrites the file once and removes Value01.
    settings.m_XSLTransformHistory = {u"/a.xsl"};
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(rewrites.Take(), 1);
    EXPECT_FALSE(Has(std::u16string(kKey) + u"\\XSLTransformHistory", u"Value01"));

    // No key name: nothing to write to.
    LAppSettingsData unnamed;
    // Without a key name, Save and Load both return false and the file is not touched.
    EXPECT_FALSE(unnamed.Save());
    EXPECT_FALSE(unnamed.Load());
    EXPECT_EQ(rewrites.Take(), 0);
}

// Two programs that loaded the record and save it one after the other: each save writes what
// its program changed since loading, over what the store holds by then, so both changes last;
// a value both changed ends as the later save has it; values the later program never stored
// (missing from the key) are written, and a stored value is still written back in its own kind.
TEST_F(SettingsRecordTest, SavesOfTwoProgramsKeepTheChangesOfBoth) {
    using Change = void (*)(LAppSettingsData&);
    struct Case {
        const char* name;
        Change first;
        Change second;
        std::u16string value; // the value checked afterwards
        std::uint32_t want;
    };
    const Case cases[] = {
        {"different values: the first save's change stays",
         [](LAppSettingsData& s) { s.m_MaxCountParserResults = 7; },
         [](LAppSettingsData& s) { s.m_TextViewTabWidth = 3; }, u"MaxCountParserResults", 7},
        {"different values: the second save's change lands",
         [](LAppSettingsData& s) { s.m_MaxCountParserResults = 7; },
         [](LAppSettingsData& s) { s.m_TextViewTabWidth = 3; }, u"TextViewTabWidth", 3},
        {"the same value: the later save wins", [](LAppSettingsData& s) { s.m_TextViewTabWidth = 2; },
         [](LAppSettingsData& s) { s.m_TextViewTabWidth = 9; }, u"TextViewTabWidth", 9},
        {"a list changed by one survives the other's save",
         [](LAppSettingsData& s) {
             s.m_ExplorerColumnWidths = {5, 6};
         },
         [](LAppSettingsData& s) { s.m_GridCompactHorizMode = true; }, u"ExplorerColumnWidths\\Value01", 6},
        {"nobody's change: a bool stored as 7 is written back as 1", [](LAppSettingsData&) {},
         [](LAppSettingsData&) {}, u"GridCompactHorizMode", 1},
        {"a value deleted meanwhile is written again", [](LAppSettingsData&) {},
         [](LAppSettingsData&) { ASSERT_TRUE(Store().DeleteValue(kKey, u"LargeFileViewSize")); },
         u"LargeFileViewSize", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        {
            // The initial save writes every default, so the key holds all values before the two
            // programs load.
            LAppSettingsData initial;
            initial.m_RegistryKey = kKey;
            ASSERT_TRUE(initial.Save());
        }
        // Planted after the initial save, this makes both programs load a bool stored as 7.
        Put(kKey, u"GridCompactHorizMode", RegistryValue::FromDword(7));
        LAppSettingsData first, second;
        // Both records load the same state before either one saves.
        for (LAppSettingsData* record : {&first, &second}) {
            record->m_RegistryKey = kKey;
            ASSERT_TRUE(record->Load());
        }
        // The order is: first change, first save, second change, second save. The second program
        // saves over what the first one wrote.
        c.first(first);
        ASSERT_TRUE(first.Save());
        c.second(second);
        ASSERT_TRUE(second.Save());
        // A checked name such as "ExplorerColumnWidths\\Value01" is split at its last backslash
        // into a sub-key of kKey and the value name; a name with no backslash is read directly
        // under kKey.
        const std::size_t slash = c.value.rfind(u'\\');
        const std::u16string key = slash == std::u16string::npos
                                       ? std::u16string(kKey)
                                       : std::u16string(kKey) + u"\\" + c.value.substr(0, slash);
        EXPECT_EQ(Get(key, slash == std::u16string::npos ? c.value : c.value.substr(slash + 1)).dword,
                  c.want);
    }
}

} // namespace
