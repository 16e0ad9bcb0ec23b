// The Options sheet's pages and what OK and Cancel do, on the test's private registry file, with
// the running program's services recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/core/LCertificateButtons.h"
#include "app/core/OptionsSheet.h"
#include "engine/dsig/LCertificateStore.h"
#include "engine/java/LJavaRuntime.h"
#include "platform/FaultPoint.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"

namespace {

// Records each service call the Options code makes, in order, as a short string; the certificate
// count comes from real buttons, and the Java methods answer from javaRunning and javaStarts.
class RecordingServices : public LOptionsServices {
public:
    std::vector<std::string> calls;
    std::size_t certificateButtons = 0;
    LGridColors appliedColors;
    bool javaRunning = true;
    bool javaStarts = true;
    std::u16string startedLibrary;

    void RebuildToolButtons(const CToolsCollection& tools) override {
        calls.push_back("tools " + std::to_string(tools.m_list.size()));
    }
    // Rebuilds real buttons, so the count reflects LCertificateButtons' own limit.
    void RebuildCertificateButtons(const LCertificatesCollection& certificates) override {
        LCertificateButtons buttons;
        certificateButtons = buttons.Rebuild(certificates).size();
        calls.push_back("certificates");
    }
    void CreateXSLEngine() override { calls.push_back("xsl"); }
    void ApplyFontToAllDocuments(const LEditorFont& font) override {
        calls.push_back("font " + qv::U8(font.m_name) + " " + std::to_string(font.m_size));
    }
    void ApplyGridCompactMode(bool compact) override {
        calls.push_back(compact ? "compact grid" : "wide grid");
    }
    void ApplyGridColors(const LColorTable& table) override {
        // Writes the program-wide grid colours, so later checks on GetGridColors see the applied
        // table.
        GetGridColors() = GridColorsOfTable(table);
        appliedColors = GetGridColors();
        calls.push_back("colors");
    }
    bool IsJavaRunning() override { return javaRunning; }
    // Records the library asked for; when javaStarts is false the start fails with an error text.
    bool StartJava(const std::u16string& library, std::u16string& error) override {
        startedLibrary = library;
        calls.push_back("start java");
        if (!javaStarts)
            error = u"no VM";
        return javaStarts;
    }
};

class Options : public testing::Test {
protected:
    void SetUp() override {
        // Deletes the whole Software tree of the current-user store, so each test, and each case
        // that calls SetUp again, begins with nothing stored.
        qv::RegistryStore::CurrentUser().DeleteKeyTree(u"Software");
        m_settings = LAppSettingsData();
        m_colors = LColorTable();
        m_tools = CToolsCollection();
        m_certificates = LCertificatesCollection();
        // The settings get their key and are saved and loaded again, so the settings key exists
        // with default values before a test runs.
        m_settings.SetRegistryKey(kSettingsRegistryKey);
        m_settings.Save();
        m_settings.Load();
        // The colour table is stored under the same key as the settings.
        m_colors.m_RegistryKey = kSettingsRegistryKey;
        m_font = {u"DejaVu Sans", 10, false};
        // The grid colours are program-wide, and services and previews change them, so they are
        // reset here.
        GetGridColors() = LGridColors{};
    }
    LOptionsSheetModel MakeSheet() const {
        return LOptionsSheetModel(m_settings, m_font, m_tools, m_certificates);
    }
    // OK is ApplyOptions on the sheet, the fixture's targets and the recording services.
    LOptionsOutcome Ok(LOptionsSheetModel& sheet) { return ApplyOptions(sheet, m_targets, m_services); }
    // Reads a fresh settings object from the store, so checks see what OK wrote and not m_settings
    // in memory.
    LAppSettingsData Stored() const {
        LAppSettingsData stored;
        stored.SetRegistryKey(kSettingsRegistryKey);
        stored.Load();
        return stored;
    }

    LAppSettingsData m_settings;
    LColorTable m_colors;
    LEditorFont m_font;
    CToolsCollection m_tools;
    LCertificatesCollection m_certificates;
    LFileExtensionList m_extensions;
    // Declared after the members it is built from, which are therefore constructed first.
    LOptionsTargets m_targets{m_settings, m_colors, m_font, m_tools, m_certificates, m_extensions};
    RecordingServices m_services;
};

// Each case edits a fresh sheet and presses OK; only pages marked shown are saved, yet every OK
// brings the program in line through the services.
TEST_F(Options, OkSavesOnlyThePagesThatWereShownAndAlwaysBringsTheProgramInLine) {
    struct Case {
        const char* name;
        void (*edit)(LOptionsSheetModel&);
        bool toolsSaved;
        bool schematronChanged;
        bool xslChanged;
        bool colorsChanged;
    };
    // The first case edits every page without setting shown, and none of it may reach the store.
    const Case cases[] = {
        {"no page opened",
         [](LOptionsSheetModel& s) {
             // Edits on pages never shown are not taken over.
             s.tools.Add();
             s.schematron.piName = u"other";
             s.xsl.maxParserResults = 7;
             s.editor.SetColors(DarkGridTheme());
             s.editor.compactMode = true;
         },
         false, false, false, false},
        {"tools",
         [](LOptionsSheetModel& s) {
             s.tools.shown = true;
             s.tools.Add();
         },
         true, false, false, false},
        {"schematron",
         [](LOptionsSheetModel& s) {
             // Loads default settings into the page before it is shown.
             s.schematron.Load(LAppSettingsData());
             s.schematron.shown = true;
             s.schematron.piName = u"other";
             // Flips the index between 0 and 1, which the store shows as m_inclPreProcessAlways
             // differing from its default.
             s.schematron.inclPreProcessIndex = 1 - s.schematron.inclPreProcessIndex;
         },
         false, true, false, false},
        {"parsers",
         [](LOptionsSheetModel& s) {
             s.xsl.shown = true;
             // The first text is the parser's maximum (1 to 1000), the second the display pane's
             // (1 to 500); a refused pair returns the message naming the field at fault, an
             // accepted pair an empty string.
             EXPECT_EQ(s.xsl.SetCounts(u"1000", u"0"), u"Please enter a whole number from 1 to 500 for the "
                                                       u"display pane's maximum error count.");
             EXPECT_EQ(s.xsl.SetCounts(u"1001", u"5"), u"Please enter a whole number from 1 to 1000 for the "
                                                       u"parser's maximum error count.");
             EXPECT_EQ(s.xsl.SetCounts(u"1000", u"500"), u"");
         },
         false, false, true, false},
        {"editor",
         [](LOptionsSheetModel& s) {
             s.editor.shown = true;
             s.editor.SetColors(DarkGridTheme());
             s.editor.compactMode = true;
         },
         false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run inside one test, so SetUp runs again to wipe the store and the members,
        // and the recorded calls are cleared.
        SetUp();
        m_services.calls.clear();
        LOptionsSheetModel sheet = MakeSheet();
        // The editor page is loaded in every case, so OK applies the current colours even when the
        // page is not shown.
        sheet.editor.Load(m_settings, m_font, m_colors);
        c.edit(sheet);
        const LOptionsOutcome outcome = Ok(sheet);
        EXPECT_TRUE(outcome.errors.empty());
        // Every OK calls all six services in this fixed order; only the tool count and the grid
        // mode depend on the pages shown.
        EXPECT_EQ(m_services.calls,
                  (std::vector<std::string>{c.toolsSaved ? "tools 1" : "tools 0", "certificates", "xsl",
                                            "font DejaVu Sans 10",
                                            c.colorsChanged ? "compact grid" : "wide grid", "colors"}));
        CToolsCollection storedTools;
        // LoadToolsList returns false when no tools list was stored.
        EXPECT_EQ(LoadToolsList(storedTools), c.toolsSaved);
        EXPECT_EQ(storedTools.m_list.size(), c.toolsSaved ? 1u : 0u);
        if (c.toolsSaved) {
            EXPECT_EQ(storedTools.m_list[0].m_Title, u"New tool");
        }
        const LAppSettingsData stored = Stored();
        EXPECT_EQ(stored.m_SchematronSettings.m_piName == u"other", c.schematronChanged);
        EXPECT_EQ(stored.m_SchematronSettings.m_inclPreProcessAlways,
                  LAppSettingsData().m_SchematronSettings.m_inclPreProcessAlways != c.schematronChanged);
        // Untouched stored maxima are 200 and 100; the parsers case stores 1000 and 500.
        EXPECT_EQ(stored.m_MaxCountParserResults, c.xslChanged ? 1000 : 200);
        EXPECT_EQ(stored.m_MaxCountDisplayResults, c.xslChanged ? 500 : 100);
        // Index 7 of a theme is the value text colour; the applied colours are the dark theme's
        // only when the editor page was shown.
        EXPECT_EQ(m_services.appliedColors.valueText,
                  c.colorsChanged ? DarkGridTheme()[7] : StandardGridTheme()[7]);
        LColorTable storedColors;
        storedColors.m_RegistryKey = kSettingsRegistryKey;
        storedColors.Load();
        // The selection tag is written only when the colours were saved, and absent otherwise.
        EXPECT_EQ(storedColors.Find(u"color_grid_selection") != nullptr, c.colorsChanged);
    }
}

// 73 certificates are added with the sixth left unmarked, leaving 72 marked; the buttons stop at
// kMaxButtons, while all 73 records are stored.
TEST_F(Options, SeventyTwoMarkedCertificatesGiveSeventyOneButtons) {
    LOptionsSheetModel sheet = MakeSheet();
    sheet.certificates.shown = true;
    for (int i = 0; i < 73; ++i)
        sheet.certificates.certificates.m_list[sheet.certificates.Add()].m_ShowOnToolbar = i != 5;
    EXPECT_TRUE(Ok(sheet).errors.empty());
    EXPECT_EQ(m_services.certificateButtons, LCertificateButtons::kMaxButtons);
    LCertificatesCollection stored;
    ASSERT_TRUE(LoadCertificateList(stored));
    ASSERT_EQ(stored.m_list.size(), 73u);
    EXPECT_EQ(stored.m_list[0].m_Title, u"New certificate");
    EXPECT_FALSE(stored.m_list[5].m_ShowOnToolbar);
}

TEST_F(Options, ListsThatCannotBeSavedSaySoAndStayInTheProgram) {
    // A regular file stands where the store's folder should be, so nothing can be written under
    // it.
    qv::test::TempDir dir;
    std::ofstream(dir / "file") << "x";
    qv::RegistryStore blocked((dir / "file" / "user.reg").string());
    // Only the lists go to the blocked store; the settings still use the fixture's store.
    m_targets.listStore = &blocked;
    LOptionsSheetModel sheet = MakeSheet();
    sheet.tools.shown = true;
    sheet.tools.Add();
    sheet.certificates.shown = true;
    sheet.certificates.Add();
    const LOptionsOutcome outcome = Ok(sheet);
    // One error per list, tools first and certificates second.
    ASSERT_EQ(outcome.errors.size(), 2u);
    EXPECT_NE(outcome.errors[0].find(u"tools could not be saved"), std::u16string::npos);
    EXPECT_NE(outcome.errors[1].find(u"certificates could not be saved"), std::u16string::npos);
    // Each in-memory collection still holds the added entry although its save failed.
    EXPECT_EQ(m_tools.m_list.size(), 1u);
    EXPECT_EQ(m_certificates.m_list.size(), 1u);
}

// A profile never saved has no settings key: OK makes it and keeps the colours, which a fresh
// start (a kill before a clean exit) reads back; a colour table the store refuses is told as
// the lists are.
TEST_F(Options, OkOnAProfileNeverSavedKeepsTheColoursAndAFailedSaveIsTold) {
    // SetUp saved the settings, so the tree is deleted again to give a profile with no settings
    // key at all.
    ASSERT_TRUE(qv::RegistryStore::CurrentUser().DeleteKeyTree(u"Software"));
    LOptionsSheetModel sheet = MakeSheet();
    sheet.editor.shown = true;
    sheet.editor.SetColors(DarkGridTheme());
    EXPECT_TRUE(Ok(sheet).errors.empty());
    LColorTable stored;
    stored.m_RegistryKey = kSettingsRegistryKey;
    stored.Load();
    // All nine colour tags are read back with the dark theme's values.
    for (std::size_t i = 0; i < 9; ++i) {
        const LColorEntry* entry = stored.Find(GridColorInfo()[i].tag);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry->m_color, DarkGridTheme()[i]) << i;
    }

    // The colour table's write is the first file the OK writes.
    sheet.editor.SetColors(StandardGridTheme());
    // Arms a failure of the first file operation; it is reset to 0 right after, so later OKs and
    // tests write normally.
    qv::ArmFileOperationFailure(1);
    const LOptionsOutcome outcome = Ok(sheet);
    qv::ArmFileOperationFailure(0);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(outcome.errors[0],
              u"The colour table could not be saved. Your changes are kept until the program ends.");
    // Despite the failed save, the colour table in memory holds the new standard colour.
    EXPECT_EQ(m_colors.Find(GridColorInfo()[0].tag)->m_color, StandardGridTheme()[0]);
}

TEST_F(Options, EditorFontSizeIsSixToFortyEightAndAnEmptiedNumberKeepsItsValue) {
    LOptionsSheetModel sheet = MakeSheet();
    LEditorPageModel& page = sheet.editor;
    page.Load(m_settings, m_font, m_colors);
    // Traced: "5" is below 6 and refused, keeping 10; "" keeps the 6 then held; "49" is above 48;
    // "1x" and "0" are refused; " 12 " is taken with its spaces ignored.
    const struct {
        const char16_t* text;
        bool taken;
        std::int32_t size;
    } sizes[] = {{u"5", false, 10}, {u"6", true, 6},    {u"", false, 6},   {u"49", false, 6},
                 {u"48", true, 48}, {u"1x", false, 48}, {u"0", false, 48}, {u" 12 ", true, 12}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(qv::U8(s.text));
        EXPECT_EQ(page.SetSizeText(s.text, m_font), s.taken);
        EXPECT_EQ(page.fontSize, s.size);
        EXPECT_EQ(m_font.m_size, s.size); // the application's font follows while the page is open
    }
    page.shown = true;
    // An emptied large file size keeps the page's value, which is stored as 50.
    page.largeFileSizeText = u"";
    page.tabWidthText = u"4";
    // Encoding index 0 is stored as 65001.
    page.SetEncodingIndex(0);
    Ok(sheet);
    const LAppSettingsData stored = Stored();
    EXPECT_EQ(stored.m_LargeFileViewSize, 50);
    EXPECT_EQ(stored.m_TextViewTabWidth, 4);
    EXPECT_EQ(stored.m_NoDetectionDefaultEncoding, 65001);
    // Clearing the live font's size shows that the 12 below comes from the stored settings, not
    // from m_font.
    m_font.m_size = 0;
    LEditorFont storedFont;
    stored.LoadEditorFont(storedFont);
    EXPECT_EQ(storedFont.m_size, 12);
}

TEST_F(Options, CancelPutsBackTheFontAndTheColoursOfWhenTheSheetOpened) {
    m_colors.SetColor(u"color_grid_object", 0x123456);
    LOptionsSheetModel sheet = MakeSheet();
    sheet.editor.Load(m_settings, m_font, m_colors);
    sheet.editor.shown = true;
    sheet.editor.SetFontName(u"DejaVu Serif", m_font);
    sheet.editor.SetSizeText(u"20", m_font);
    sheet.editor.SetColors(DarkGridTheme());
    // Sets the global grid colours to the dark preview, as the open page would, so Cancel has to
    // restore them.
    GetGridColors() = GridColorsOf(sheet.editor.colors); // the live preview
    CancelOptions(sheet, m_targets, m_services);
    EXPECT_EQ(m_font, (LEditorFont{u"DejaVu Sans", 10, false}));
    // Restored colours come from the table as it was: the object colour set above, and the
    // standard selection colour where the table has no tag.
    EXPECT_EQ(GetGridColors().object, 0x123456u);
    EXPECT_EQ(GetGridColors().selection, StandardGridTheme()[8]);
    // Cancel writes nothing into the table, so the dark theme's selection tag is absent.
    EXPECT_EQ(m_colors.Find(u"color_grid_selection"), nullptr);
    // Cancel makes one service call, the colour apply.
    EXPECT_EQ(m_services.calls, std::vector<std::string>{"colors"});
}

TEST_F(Options, DarkThemeThenOkStoresTheNineColoursUnderTheirTags) {
    m_colors.SetColor(u"color_grid_object", 0x123456);
    LOptionsSheetModel sheet = MakeSheet();
    sheet.editor.Load(m_settings, m_font, m_colors);
    // Loading takes the colours the table holds and falls back to the standard theme for missing
    // tags.
    EXPECT_EQ(sheet.editor.colors[0], 0x123456u);
    EXPECT_EQ(sheet.editor.colors[8], StandardGridTheme()[8]); // a missing tag shows the standard
    sheet.editor.shown = true;
    sheet.editor.SetColors(DarkGridTheme());
    Ok(sheet);
    for (std::size_t i = 0; i < 9; ++i) {
        const LColorEntry* entry = m_colors.Find(GridColorInfo()[i].tag);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry->m_color, DarkGridTheme()[i]) << i;
    }
    // The dark theme's selection colour is white, and the service applied exactly that.
    EXPECT_EQ(DarkGridTheme()[8], 0xFFFFFFu);
    EXPECT_EQ(m_services.appliedColors.selection, 0xFFFFFFu);
}

TEST_F(Options, FileExtensionsKeepTheListsSortedOrder) {
    // Once loaded, the page keeps the records sorted without regard to case, so "b" comes before
    // "JSON".
    m_extensions.m_Records = {{u"xml", u"XML", 0, 0, 0}, {u"JSON", u"JSON", 1, 1, 0}, {u"b", u"", 0, 0, 0}};
    LOptionsSheetModel sheet = MakeSheet();
    LFileExtensionsPageModel& page = sheet.fileExtensions;
    page.Load(m_extensions);
    page.shown = true;
    // Add inserts "<new>", which sorts before letters and so lands at index 0.
    EXPECT_EQ(page.Add(), 0u);           // "<new>" sorts first
    // After the Add, index 3 holds "xml"; renamed "a" it moves to index 1, which Rename returns.
    EXPECT_EQ(page.Rename(3, u"a"), 1u); // after "<new>"
    // Rename returns the record's new index, so removing at that index removes the renamed "yaml"
    // wherever it sorted.
    page.Remove(page.Rename(0, u"yaml"));
    page.Add();
    // OK writes the page's sorted order back into m_extensions.
    Ok(sheet);
    std::vector<std::u16string> order;
    for (const auto& record : m_extensions.m_Records)
        order.push_back(record.m_extension);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"<new>", u"a", u"b", u"JSON"}));
}

TEST_F(Options, CertificateDetailsComeFromTheRecordsStore) {
    // Opens the local machine's root store; with no certificates there the test is skipped.
    std::unique_ptr<LCertificateStore> store = OpenCertificateStore(u"[Local machine]\\Root");
    ASSERT_NE(store, nullptr);
    const std::vector<LCertificateHandle> certificates = store->Certificates();
    if (certificates.empty())
        GTEST_SKIP() << "no trusted certificates on this machine";
    LCertificateID record;
    record.m_Store = u"[Local machine]\\Root";
    record.m_IDLen = 0;
    // A record with key length 0 describes to empty fields.
    EXPECT_EQ(DescribeCertificate(record, "%Y-%m-%d").store, u""); // nothing assigned
    record.SetKeyId(*certificates[0]);
    // SetKeyId gives the record the store certificate's key; the description then holds subject,
    // issuer and an expiry formatted with the given pattern.
    const LCertificateDisplay display = DescribeCertificate(record, "%Y-%m-%d");
    EXPECT_EQ(display.store, record.m_Store);
    EXPECT_EQ(display.issuedFor, certificates[0]->SubjectDisplayName());
    EXPECT_EQ(display.issuedBy, certificates[0]->IssuerDisplayName());
    EXPECT_FALSE(display.issuedFor.empty());
    // "%Y-%m-%d" always yields ten characters.
    ASSERT_EQ(display.expires.size(), 10u) << qv::U8(display.expires);
    EXPECT_EQ(display.expires.substr(0, 2), u"20");
    // Flipping every bit of the first key byte gives a key the store does not hold, and the
    // description comes back empty.
    record.m_ID[0] ^= 0xFF; // a certificate the store does not hold
    EXPECT_EQ(DescribeCertificate(record, "%Y-%m-%d").issuedFor, u"");
}

TEST_F(Options, StartPageIsTheOneAskedForOrTheFirst) {
    // An index within the sheet's pages is kept; 5 is the Certificates setup page.
    EXPECT_EQ(OptionsStartIndex(5), 5);
    EXPECT_EQ(OptionsPageTitle(static_cast<OptionsPageId>(OptionsStartIndex(5))), u"Certificates setup");
    // 7 and -1 are out of range and fall back to the first page, 0.
    EXPECT_EQ(OptionsStartIndex(7), 0);
    EXPECT_EQ(OptionsStartIndex(-1), 0);
}

TEST_F(Options, JavaRuntimeIsCheckedWithoutLoadingIt) {
    std::u16string version;
    // LocateJavaRuntime returns the library path and fills version; with none found the test is
    // skipped.
    const std::u16string jvm = LocateJavaRuntime(version);
    if (jvm.empty())
        GTEST_SKIP() << "no Java runtime on this machine";
    qv::test::TempDir dir;
    std::ofstream(dir / "libjvm.so") << "not a library\n";
    const std::u16string text = qv::Utf8ToUtf16((dir / "libjvm.so").string());
    // The runtime's home is the library path cut before "/lib/server/"; CheckJavaLibrary resolves
    // a home back to the library.
    const std::u16string home = jvm.substr(0, jvm.find(u"/lib/server/"));
    const struct {
        std::u16string path;
        bool ok;
        std::u16string library;
        const char16_t* error;
    } cases[] = {
        {jvm, true, jvm, u""},
        {home, true, jvm, u""},
        {text, false, text, u"The file is not a shared library."},
        {u"/usr/lib/x86_64-linux-gnu/libc.so.6", false, u"/usr/lib/x86_64-linux-gnu/libc.so.6",
         u"The library does not export JNI_CreateJavaVM: it is not a Java VM library."},
        {u"/nonexistent/libjvm.so", false, u"", u"There is no libjvm.so at this place."},
    };
    // Each case checks the verdict, the library the check settles on and the exact error; a
    // missing file leaves the library empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(qv::U8(c.path));
        std::u16string library;
        std::u16string error;
        EXPECT_EQ(CheckJavaLibrary(c.path, library, error), c.ok);
        EXPECT_EQ(library, c.library);
        EXPECT_EQ(error, c.error);
    }
    // None of the checks loaded a runtime into the process.
    EXPECT_FALSE(GetJavaRuntime().IsLoaded()); // nothing was loaded

    // OK on the Java page: with a VM running the runtime waits for the next start; without one
    // it starts now and the XSL engine is made again; a file that is no runtime is refused.
    for (const bool running : {true, false}) {
        SetUp();
        // The services are reset so the counts cover one OK only.
        m_services = RecordingServices();
        m_services.javaRunning = running;
        LOptionsSheetModel sheet = MakeSheet();
        sheet.java.setManually = true;
        sheet.java.path = home;
        const LOptionsOutcome outcome = Ok(sheet);
        EXPECT_TRUE(outcome.errors.empty());
        // With a VM running nothing is started and xsl is called once, by the regular pass;
        // without one StartJava gets the resolved library and xsl is called a second time.
        EXPECT_EQ(outcome.javaMessage, running ? kJavaNextStartMessage : kJavaLoadedMessage);
        EXPECT_EQ(m_services.startedLibrary, running ? u"" : jvm);
        EXPECT_EQ(std::count(m_services.calls.begin(), m_services.calls.end(), "xsl"), running ? 1 : 2);
        // The stored path is the home as entered, not the resolved library.
        EXPECT_EQ(Stored().m_JavaRuntimePath, home);
    }
    LOptionsSheetModel sheet = MakeSheet();
    sheet.java.setManually = true;
    sheet.java.path = text;
    const LOptionsOutcome outcome = Ok(sheet);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(outcome.errors[0],
              u"Unable to load Java runtime from " + text + u"\nThe file is not a shared library.");
    // A refused runtime is reported, yet its path is kept in the settings.
    EXPECT_EQ(m_settings.m_JavaRuntimePath, text);

    // Not set manually: the path shown is not taken.
    LOptionsSheetModel untouched = MakeSheet();
    // Without setManually the page's path is ignored and the earlier path stays.
    untouched.java.path = u"/elsewhere";
    Ok(untouched);
    EXPECT_EQ(m_settings.m_JavaRuntimePath, text);
}

} // namespace
