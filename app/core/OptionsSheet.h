// The Options sheet without its windows: what each of its seven pages holds while it is open,
// and what OK and Cancel do to the program's settings, lists and running services. Every page
// works on its own fields and copies; OK takes over a page's values only when the page was
// shown, saves, and brings the running program in line; Cancel changes nothing but puts back
// the editor font and the grid colours the open sheet previewed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dsig/LCertificatesCollection.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/core/ExternalTools.h"
#include "grid/core/CommandIds.h"
#include "grid/core/LGridColors.h"

namespace qv {
class RegistryStore;
}

// The pages in the order the sheet shows them.
enum class OptionsPageId : int {
    Schematron = 0,
    Tools = 1,
    ParsersXSL = 2,
    Editor = 3,
    Java = 4,
    Certificates = 5,
    FileExtensions = 6,
};
inline constexpr int kOptionsPageCount = 7;
std::u16string_view OptionsPageTitle(OptionsPageId page);

// Reads a whole number typed into a page: digits only (blanks around them allowed) within
// [min, max]. False for anything else, an empty text among them.
bool ParseOptionsNumber(std::u16string_view text, std::int32_t min, std::int32_t max, std::int32_t& value);

struct LSchematronPageModel {
    void Load(const LAppSettingsData& settings);
    void Store(LAppSettingsData& settings) const;

    bool shown = false;
    bool doPreProcess = true;
    int inclPreProcessIndex = 1; // 0 always, 1 only with includes
    std::u16string preProcessXSL;
    bool doAbstract = true;
    std::u16string abstractXSL;
    int svrlIndex = 0; // 0 SVRL, 1 ISO text output
    std::u16string isoTextXSL;
    int separatorIndex = 0; // 0 single, 1 double new-line
    std::u16string v15TextXSL;
    std::u16string piName;
};

struct LXSLPageModel {
    static constexpr std::int32_t kMaxParserResults = 1000;
    static constexpr std::int32_t kMaxDisplayResults = 500;

    void Load(const LAppSettingsData& settings);
    void Store(LAppSettingsData& settings) const;
    // The two counts as typed; the message of the first out of range, empty when both are fine
    // (they are then taken over).
    std::u16string SetCounts(std::u16string_view parserText, std::u16string_view displayText);

    bool shown = false;
    int engineIndex = 1; // 0 AltovaXML (not on this platform), 1 Saxon
    std::u16string saxonClassPath;
    std::u16string jsonSchemaClassPath;
    std::int32_t maxParserResults = 200;
    std::int32_t maxDisplayResults = 100;
    bool checkJSONOnOpen = true;
    bool checkXMLOnOpen = true;
};

struct LJavaPageModel {
    void Load(const LAppSettingsData& settings) { path = settings.m_JavaRuntimePath; }

    bool shown = false;
    bool setManually = false; // never read from the settings
    std::u16string path;
};

// The nine grid colours in the order of the Editor page's buttons (0x00BBGGRR).
using LGridColorSet = std::array<std::uint32_t, 9>;
struct LGridColorInfo {
    std::u16string_view label;
    std::u16string_view tag;
};
const std::array<LGridColorInfo, 9>& GridColorInfo();
const LGridColorSet& StandardGridTheme();
const LGridColorSet& DarkGridTheme();
// The set as the grid views draw it.
LGridColors GridColorsOf(const LGridColorSet& colors);
// The colours of the table's grid tags, the standard one for a tag the table lacks.
LGridColors GridColorsOfTable(const LColorTable& table);

struct LEditorPageModel {
    static constexpr std::int32_t kMinFontSize = 6;
    static constexpr std::int32_t kMaxFontSize = 48;

    // font: the application's editor font, which the name and size change while the page is
    // edited.
    void Load(const LAppSettingsData& settings, const LEditorFont& font, const LColorTable& colors);
    // A font name confirmed in the list.
    void SetFontName(std::u16string_view name, LEditorFont& font);
    // The size as typed: a number in 6..48 becomes the size (and the font's); anything else is
    // refused and an emptied text keeps the size. False when refused or kept.
    bool SetSizeText(std::u16string_view text, LEditorFont& font);
    // The encoding list's entry (LTextEncoding 0..22).
    void SetEncodingIndex(int index);
    int GetEncodingIndex() const;
    void SetColors(const LGridColorSet& set) { colors = set; }
    // The colours under their tags (an entry is added for a tag the table lacks).
    void StoreGridColors(LColorTable& table) const;
    // The flags, code page and numbers; an emptied number keeps the stored value.
    void Store(LAppSettingsData& settings) const;

    bool shown = false;
    std::u16string fontName;
    std::int32_t fontSize = 10;
    std::int32_t codePage = -1; // -1: none chosen
    bool generatePreviewOnOpen = true;
    bool onOpenJSONUseGrid = true; // handed back unchanged
    bool compactMode = false;
    std::u16string largeFileSizeText; // megabytes, at most 3 digits
    std::u16string tabWidthText;      // at most 2 digits
    LGridColorSet colors{};
};

struct LToolsPageModel {
    // Appends a tool with the defaults, titled "New tool"; its index.
    std::size_t Add();
    void Remove(std::size_t index);

    bool shown = false;
    CToolsCollection tools;
};

// What the Certificates page shows of a record's certificate; all empty when it has none or it
// cannot be found.
struct LCertificateDisplay {
    std::u16string store;
    std::u16string issuedBy;
    std::u16string issuedFor;
    std::u16string friendlyName;
    std::u16string expires;
};
// timePattern: as FormatReportTime takes it (the locale's date and time).
LCertificateDisplay DescribeCertificate(const LCertificateID& record, const std::string& timePattern);

struct LCertificatesPageModel {
    // Appends a record with the defaults, titled "New certificate"; its index.
    std::size_t Add();
    void Remove(std::size_t index);

    bool shown = false;
    LCertificatesCollection certificates;
};

struct LFileExtensionsPageModel {
    void Load(const LFileExtensionList& list);
    // A record "<new>" with empty texts and all values 0; its index in the sorted list.
    std::size_t Add();
    void Remove(std::size_t index);
    // The label edited: the record's extension; the record's new index.
    std::size_t Rename(std::size_t index, std::u16string_view extension);
    // Replaces the application's records with the page's, in the list's order.
    void Apply(LFileExtensionList& list) const;

    bool shown = false;
    // Kept in the list's order: ascending by extension without regard to case.
    std::vector<LFileExtensionRecord> records;

private:
    std::size_t Sort(std::size_t follow);
};

// The sheet as a whole, made over the application's objects when it opens.
struct LOptionsSheetModel {
    LOptionsSheetModel(const LAppSettingsData& settings, const LEditorFont& font,
                       const CToolsCollection& tools, const LCertificatesCollection& certificates);

    OptionsPageId startPage = OptionsPageId::Schematron;
    LEditorFont fontAtOpen; // Cancel puts it back
    LSchematronPageModel schematron;
    LToolsPageModel tools;
    LXSLPageModel xsl;
    LEditorPageModel editor;
    LJavaPageModel java;
    LCertificatesPageModel certificates;
    LFileExtensionsPageModel fileExtensions;
};
// The page index the sheet opens on: the start page's, the first for a number no page has.
int OptionsStartIndex(int startPageId);

// The application's objects the sheet edits.
struct LOptionsTargets {
    LAppSettingsData& settings;
    LColorTable& colorTable;
    LEditorFont& editorFont;
    CToolsCollection& tools;
    LCertificatesCollection& certificates;
    LFileExtensionList& fileExtensions;
    qv::RegistryStore* listStore = nullptr; // the tools' and certificates' store; null: the user's
};

// The running program, brought in line after OK.
class LOptionsServices {
public:
    virtual ~LOptionsServices() = default;
    virtual void RebuildToolButtons(const CToolsCollection& tools) = 0;
    virtual void RebuildCertificateButtons(const LCertificatesCollection& certificates) = 0;
    virtual void CreateXSLEngine() = 0;
    virtual void ApplyFontToAllDocuments(const LEditorFont& font) = 0;
    // The documents' grid views take the setting "Use Grid view compact horizontal mode".
    virtual void ApplyGridCompactMode(bool compact) = 0;
    // The grid views take the table's colours (GridColorsOfTable).
    virtual void ApplyGridColors(const LColorTable& table) = 0;
    // Whether the process's Java VM runs.
    virtual bool IsJavaRunning() = 0;
    // Creates the VM from the runtime now; false with the reason.
    virtual bool StartJava(const std::u16string& runtimePath, std::u16string& error) = 0;
};

// What the application object lends the Options: its objects and its services without windows.
class LOptionsApplication {
public:
    virtual ~LOptionsApplication() = default;
    virtual LOptionsTargets GetOptionsTargets() = 0;
    virtual void CreateXSLEngine() = 0;
    virtual bool IsJavaRunning() = 0;
    virtual bool StartJavaNow(const std::u16string& library, std::u16string& error) = 0;
};

// What OK brought: messages for the user (a list that could not be saved, the Java runtime's
// outcome).
struct LOptionsOutcome {
    std::vector<std::u16string> errors;
    std::u16string javaMessage; // "Java runtime successfully loaded." or when it takes effect
};

inline constexpr std::u16string_view kJavaLoadedMessage = u"Java runtime successfully loaded.";
inline constexpr std::u16string_view kJavaNextStartMessage =
    u"The Java runtime you chose will be used from the next start of the program; a Java runtime "
    u"already runs in this one.";

LOptionsOutcome ApplyOptions(LOptionsSheetModel& sheet, LOptionsTargets& targets, LOptionsServices& services);
// Cancel: the font of when the sheet opened comes back, and the grid views take the colour
// table's colours again.
void CancelOptions(const LOptionsSheetModel& sheet, LOptionsTargets& targets, LOptionsServices& services);

// Checks a Java runtime without loading it: libjvm.so of the path (the library or a Java home)
// must be a 64-bit ELF shared library for this machine exporting JNI_CreateJavaVM among its
// dynamic symbols. False with the reason; library gets the library's path.
bool CheckJavaLibrary(std::u16string_view path, std::u16string& library, std::u16string& error);
