/*
 * Backs the Options sheet's pages with plain models. Each model copies values out of the
 * application's objects, holds them while the sheet is open, and writes them back. A page's Load
 * fills its fields and its Store or Apply writes them. ApplyOptions runs these only for shown
 * pages, then saves the settings, colour table, font and lists. It has LOptionsServices rebuild
 * what depends on them, and collects failure messages instead of stopping. ParseOptionsNumber is
 * the shared check for typed numbers, and the file-extension model keeps its records sorted
 * without regard to case.
 */
#include "app/core/OptionsSheet.h"

#include <algorithm>

#include "editor/core/LReportFiles.h"
#include "engine/dsig/LCertificateStore.h"
#include "engine/java/LJavaRuntime.h"
#include "engine/util/TextFiles.h"
#include "platform/AsciiText.h"
#include "platform/Utf.h"

namespace {

// Indexed by the OptionsPageId value, so this order must match the enum's.
constexpr std::u16string_view kPageTitles[kOptionsPageCount] = {
    u"Schematron", u"Tools setup",        u"Parsers/XSL",    u"Editor",
    u"Java",       u"Certificates setup", u"File extensions"};

// Red goes in the low byte: Rgb(135, 206, 250) is 0x00FACE87.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | (g << 8) | (b << 16);
}

// Only ASCII letters are folded; other code units compare as they are, and a prefix sorts first
// ("xm" before "xml").
bool LessWithoutCase(std::u16string_view a, std::u16string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
        return qv::AsciiToLower(x) < qv::AsciiToLower(y);
    });
}

// A number field as typed; an empty or unreadable text keeps the value.
void ReadKept(const std::u16string& text, std::int32_t max, std::int32_t& value) {
    // The minimum is 0, so "0" is taken. An empty, non-numeric or too-large text leaves value as
    // it was.
    std::int32_t parsed = 0;
    if (ParseOptionsNumber(text, 0, max, parsed))
        value = parsed;
}

} // namespace

std::u16string_view OptionsPageTitle(OptionsPageId page) {
    const int index = static_cast<int>(page);
    // Any number outside the seven pages gives an empty title.
    return index >= 0 && index < kOptionsPageCount ? kPageTitles[index] : std::u16string_view();
}

bool ParseOptionsNumber(std::u16string_view text, std::int32_t min, std::int32_t max, std::int32_t& value) {
    // Only U+0020 spaces are trimmed; a tab or a sign makes the text unreadable.
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    // At most nine digits, so the largest, 999999999, still fits in int32 and the loop below
    // cannot overflow. Leading zeros are fine: " 007 " reads as 7.
    if (text.empty() || text.size() > 9)
        return false;
    std::int32_t number = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c - u'0');
    }
    // value is written only on success. For example, "1000" with max 500 leaves it untouched.
    if (number < min || number > max)
        return false;
    value = number;
    return true;
}

// Schematron

void LSchematronPageModel::Load(const LAppSettingsData& settings) {
    // A stored separator other than 1 shows as the single new-line choice (index 0). A true flag
    // maps to index 0 in the two radio pairs.
    const LSchematronSettings& s = settings.m_SchematronSettings;
    doPreProcess = s.m_doPreProcess;
    inclPreProcessIndex = s.m_inclPreProcessAlways ? 0 : 1;
    preProcessXSL = s.m_preProcessXSL;
    doAbstract = s.m_doAbstract;
    abstractXSL = s.m_abstractXSL;
    svrlIndex = s.m_useSVRL ? 0 : 1;
    isoTextXSL = s.m_isoSkeletonPath;
    separatorIndex = s.m_errorSeparator == 1 ? 1 : 0;
    v15TextXSL = s.m_schematron15SkeletonPath;
    piName = s.m_piName;
}

void LSchematronPageModel::Store(LAppSettingsData& settings) const {
    LSchematronSettings& s = settings.m_SchematronSettings;
    s.m_isoSkeletonPath = isoTextXSL;
    s.m_schematron15SkeletonPath = v15TextXSL;
    s.m_doPreProcess = doPreProcess;
    s.m_preProcessXSL = preProcessXSL;
    s.m_doAbstract = doAbstract;
    s.m_abstractXSL = abstractXSL;
    s.m_inclPreProcessAlways = inclPreProcessIndex == 0;
    // The index is stored as the separator number itself, so 0 and 1 round-trip through Load.
    s.m_errorSeparator = separatorIndex;
    s.m_piName = piName;
    s.m_useSVRL = svrlIndex == 0;
}

// Parsers/XSL

void LXSLPageModel::Load(const LAppSettingsData& settings) {
    // Any stored engine other than 1 shows as index 0.
    engineIndex = settings.m_XSLEngine == 1 ? 1 : 0;
    saxonClassPath = settings.m_SaxonClassPath;
    jsonSchemaClassPath = settings.m_JSONSchemaValidatorClassPath;
    maxParserResults = settings.m_MaxCountParserResults;
    maxDisplayResults = settings.m_MaxCountDisplayResults;
    checkJSONOnOpen = settings.m_CheckJSONWellFormedOnOpen;
    checkXMLOnOpen = settings.m_CheckXMLWellFormedOnOpen;
}

void LXSLPageModel::Store(LAppSettingsData& settings) const {
    settings.m_XSLEngine = engineIndex;
    settings.m_SaxonClassPath = saxonClassPath;
    settings.m_JSONSchemaValidatorClassPath = jsonSchemaClassPath;
    settings.m_MaxCountParserResults = maxParserResults;
    settings.m_MaxCountDisplayResults = maxDisplayResults;
    settings.m_CheckXMLWellFormedOnOpen = checkXMLOnOpen;
    settings.m_CheckJSONWellFormedOnOpen = checkJSONOnOpen;
}

std::u16string LXSLPageModel::SetCounts(std::u16string_view parserText, std::u16string_view displayText) {
    std::int32_t parser = 0;
    std::int32_t display = 0;
    // The parser count is checked first. On a failure neither count changes, so the two are taken
    // over together or not at all.
    if (!ParseOptionsNumber(parserText, 1, kMaxParserResults, parser))
        return u"Please enter a whole number from 1 to 1000 for the parser's maximum error count.";
    if (!ParseOptionsNumber(displayText, 1, kMaxDisplayResults, display))
        return u"Please enter a whole number from 1 to 500 for the display pane's maximum error count.";
    maxParserResults = parser;
    maxDisplayResults = display;
    return {};
}

// Editor

const std::array<LGridColorInfo, 9>& GridColorInfo() {
    // The order fixes the meaning of each LGridColorSet index. It must match GridColorsOf and the
    // two themes.
    static const std::array<LGridColorInfo, 9> info{{
        {u"Object", u"color_grid_object"},
        {u"Object frame", u"color_grid_objectframe"},
        {u"Array", u"color_grid_array"},
        {u"Array frame", u"color_grid_arrayframe"},
        {u"Value light", u"color_grid_valuelight"},
        {u"Value dark", u"color_grid_valuedark"},
        {u"Name text", u"color_grid_nametext"},
        {u"Value text", u"color_grid_valuetext"},
        {u"Selection", u"color_grid_selection"},
    }};
    return info;
}

const LGridColorSet& StandardGridTheme() {
    // Also the fallback for any tag missing from a colour table, in GridColorsOfTable and
    // LEditorPageModel::Load.
    static const LGridColorSet colors{Rgb(135, 206, 250), Rgb(84, 128, 207),  Rgb(221, 160, 221),
                                      Rgb(219, 43, 219),  Rgb(225, 225, 225), Rgb(205, 205, 205),
                                      Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(0, 0, 0)};
    return colors;
}

const LGridColorSet& DarkGridTheme() {
    static const LGridColorSet colors{Rgb(60, 60, 60),  Rgb(0, 0, 0),       Rgb(60, 60, 60),
                                      Rgb(128, 0, 128), Rgb(105, 105, 105), Rgb(75, 75, 75),
                                      Rgb(192, 192, 0), Rgb(192, 128, 0),   Rgb(255, 255, 255)};
    return colors;
}

LGridColors GridColorsOf(const LGridColorSet& c) {
    LGridColors colors;
    colors.object = c[0];
    colors.objectFrame = c[1];
    colors.array = c[2];
    colors.arrayFrame = c[3];
    colors.valueLight = c[4];
    colors.valueDark = c[5];
    colors.nameText = c[6];
    colors.valueText = c[7];
    colors.selection = c[8];
    return colors;
}

LGridColors GridColorsOfTable(const LColorTable& table) {
    // Starts from the standard theme and overrides only the colours whose tag the table holds.
    LGridColorSet colors = StandardGridTheme();
    for (std::size_t i = 0; i < colors.size(); ++i)
        if (const LColorEntry* entry = table.Find(GridColorInfo()[i].tag))
            colors[i] = entry->m_color;
    return GridColorsOf(colors);
}

void LEditorPageModel::Load(const LAppSettingsData& settings, const LEditorFont& font,
                            const LColorTable& table) {
    fontName = font.m_name;
    fontSize = font.m_size;
    codePage = settings.m_NoDetectionDefaultEncoding;
    generatePreviewOnOpen = settings.m_GeneratePreviewOnOpen;
    onOpenJSONUseGrid = settings.m_OnOpenJSONUseGrid;
    compactMode = settings.m_GridCompactHorizMode;
    // The numbers become text so that Store can read them back through ReadKept. An untouched text
    // saves the same value.
    largeFileSizeText = qv::Utf8ToUtf16(std::to_string(settings.m_LargeFileViewSize));
    tabWidthText = qv::Utf8ToUtf16(std::to_string(settings.m_TextViewTabWidth));
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const LColorEntry* entry = table.Find(GridColorInfo()[i].tag);
        colors[i] = entry ? entry->m_color : StandardGridTheme()[i];
    }
}

void LEditorPageModel::SetFontName(std::u16string_view name, LEditorFont& font) {
    // The application's font changes at once as a live preview; CancelOptions puts back
    // fontAtOpen.
    fontName = name;
    font.m_name = fontName;
}

bool LEditorPageModel::SetSizeText(std::u16string_view text, LEditorFont& font) {
    std::int32_t size = 0;
    // On refusal, neither fontSize nor the font changes.
    if (!ParseOptionsNumber(text, kMinFontSize, kMaxFontSize, size))
        return false;
    fontSize = size;
    font.m_size = size;
    return true;
}

void LEditorPageModel::SetEncodingIndex(int index) {
    // A negative index means no choice and is kept as -1; Store then leaves the saved encoding
    // alone.
    codePage = index < 0 ? -1 : static_cast<std::int32_t>(CodePageFromEncoding(index));
}

int LEditorPageModel::GetEncodingIndex() const {
    return codePage < 0 ? -1 : EncodingFromCodePage(static_cast<std::uint32_t>(codePage));
}

void LEditorPageModel::StoreGridColors(LColorTable& table) const {
    // Writes all nine colours every time, changed or not.
    for (std::size_t i = 0; i < colors.size(); ++i)
        table.SetColor(GridColorInfo()[i].tag, colors[i]);
}

void LEditorPageModel::Store(LAppSettingsData& settings) const {
    settings.m_GeneratePreviewOnOpen = generatePreviewOnOpen;
    settings.m_OnOpenJSONUseGrid = onOpenJSONUseGrid;
    settings.m_GridCompactHorizMode = compactMode;
    if (codePage >= 0)
        settings.m_NoDetectionDefaultEncoding = codePage;
    // The ranges are 0..999 and 0..99; anything else keeps the saved number.
    ReadKept(largeFileSizeText, 999, settings.m_LargeFileViewSize);
    ReadKept(tabWidthText, 99, settings.m_TextViewTabWidth);
}

// Tools and certificates

std::size_t LToolsPageModel::Add() {
    CTool tool;
    tool.m_Title = u"New tool";
    tools.m_list.push_back(tool);
    // The appended tool is last, so its index is size - 1.
    return tools.m_list.size() - 1;
}

void LToolsPageModel::Remove(std::size_t index) {
    // An out-of-range index is ignored.
    if (index < tools.m_list.size())
        tools.m_list.erase(tools.m_list.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t LCertificatesPageModel::Add() {
    LCertificateID record;
    record.m_Title = u"New certificate";
    certificates.m_list.push_back(record);
    return certificates.m_list.size() - 1;
}

void LCertificatesPageModel::Remove(std::size_t index) {
    if (index < certificates.m_list.size())
        certificates.m_list.erase(certificates.m_list.begin() + static_cast<std::ptrdiff_t>(index));
}

LCertificateDisplay DescribeCertificate(const LCertificateID& record, const std::string& timePattern) {
    LCertificateDisplay display;
    // An empty display is returned on each of these: a key id length that is not positive or
    // exceeds kMaxIdLength, a store that cannot be opened, or no certificate with that key id.
    if (record.m_IDLen <= 0 || record.m_IDLen > LCertificateID::kMaxIdLength)
        return display;
    std::unique_ptr<LCertificateStore> store = OpenCertificateStore(record.m_Store);
    if (!store)
        return display;
    LCertificateHandle certificate =
        store->FindByKeyId(record.m_ID.data(), static_cast<std::size_t>(record.m_IDLen));
    if (!certificate)
        return display;
    display.store = record.m_Store;
    display.issuedBy = certificate->IssuerDisplayName();
    display.issuedFor = certificate->SubjectDisplayName();
    display.friendlyName = certificate->FriendlyName();
    // A NotAfter of 0 leaves the expiry text empty.
    if (const std::int64_t notAfter = certificate->NotAfter(); notAfter != 0)
        display.expires = FormatReportTime(notAfter, timePattern);
    return display;
}

// File extensions

void LFileExtensionsPageModel::Load(const LFileExtensionList& list) {
    records = list.m_Records;
    // Sorts at once; the followed index is not needed here.
    Sort(0);
}

std::size_t LFileExtensionsPageModel::Sort(std::size_t follow) {
    std::vector<std::pair<LFileExtensionRecord, bool>> tagged;
    // Tags the record at follow so its new position can be returned. A follow past the end tags
    // nothing, and the result is then 0.
    for (std::size_t i = 0; i < records.size(); ++i)
        tagged.emplace_back(records[i], i == follow);
    // The stable sort keeps records whose extensions differ only in case in their earlier order.
    // Example: ["xsd", "Json", "<new>"] with follow 2 becomes ["<new>", "Json", "xsd"] and returns
    // 0.
    std::stable_sort(tagged.begin(), tagged.end(), [](const auto& a, const auto& b) {
        return LessWithoutCase(a.first.m_extension, b.first.m_extension);
    });
    std::size_t found = 0;
    for (std::size_t i = 0; i < tagged.size(); ++i) {
        records[i] = std::move(tagged[i].first);
        if (tagged[i].second)
            found = i;
    }
    return found;
}

std::size_t LFileExtensionsPageModel::Add() {
    LFileExtensionRecord record;
    record.m_extension = u"<new>";
    records.push_back(record);
    // "<new>" sorts after digits but before letters, since '<' comes between them in code order.
    return Sort(records.size() - 1);
}

void LFileExtensionsPageModel::Remove(std::size_t index) {
    if (index < records.size())
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t LFileExtensionsPageModel::Rename(std::size_t index, std::u16string_view extension) {
    // An out-of-range index comes back unchanged. Duplicate extensions are not checked.
    if (index >= records.size())
        return index;
    records[index].m_extension = extension;
    return Sort(index);
}

void LFileExtensionsPageModel::Apply(LFileExtensionList& list) const {
    list.m_Records = records;
}

// The sheet

LOptionsSheetModel::LOptionsSheetModel(const LAppSettingsData& settings, const LEditorFont& font,
                                       const CToolsCollection& toolList,
                                       const LCertificatesCollection& certificateList)
    : fontAtOpen(font) {
    // The tools and certificates are copies, so page edits reach the application only through
    // ApplyOptions. Only the XSL page is loaded here.
    tools.tools = toolList;
    certificates.certificates = certificateList;
    xsl.Load(settings);
}

int OptionsStartIndex(int startPageId) {
    // An unknown page number opens the first page.
    return startPageId >= 0 && startPageId < kOptionsPageCount ? startPageId : 0;
}

LOptionsOutcome ApplyOptions(LOptionsSheetModel& sheet, LOptionsTargets& targets,
                             LOptionsServices& services) {
    LOptionsOutcome outcome;
    LAppSettingsData& settings = targets.settings;
    // Only shown pages are written, so an unopened page's default fields never overwrite the
    // application's values.
    if (sheet.tools.shown) {
        targets.tools = sheet.tools.tools;
        if (!SaveToolsList(targets.tools, targets.listStore))
            outcome.errors.push_back(u"The list of tools could not be saved. Your changes are kept until the "
                                     u"program ends.");
    }
    if (sheet.certificates.shown) {
        targets.certificates = sheet.certificates.certificates;
        if (!SaveCertificateList(targets.certificates, targets.listStore))
            outcome.errors.push_back(u"The list of certificates could not be saved. Your changes are kept "
                                     u"until the program ends.");
    }
    if (sheet.schematron.shown)
        sheet.schematron.Store(settings);
    if (sheet.xsl.shown)
        sheet.xsl.Store(settings);
    if (sheet.editor.shown) {
        sheet.editor.Store(settings);
        sheet.editor.StoreGridColors(targets.colorTable);
    }
    if (sheet.fileExtensions.shown)
        sheet.fileExtensions.Apply(targets.fileExtensions);

    // The colour table, settings and font are saved whichever pages were shown.
    if (!targets.colorTable.Save())
        outcome.errors.push_back(u"The colour table could not be saved. Your changes are kept until the "
                                 u"program ends.");
    bool settingsSaved = settings.Save();
    services.RebuildToolButtons(targets.tools);
    services.RebuildCertificateButtons(targets.certificates);
    // Runs after the pages' values are in settings, and again after a successful Java start.
    services.CreateXSLEngine();
    if (!settings.SaveEditorFont(targets.editorFont))
        outcome.errors.push_back(u"The editor font could not be saved. Your changes are kept until the "
                                 u"program ends.");
    services.ApplyFontToAllDocuments(targets.editorFont);
    services.ApplyGridCompactMode(settings.m_GridCompactHorizMode);

    // The Java path applies only when set on the page. An empty path clears the setting without
    // any check. Otherwise there are four outcomes: the check fails (an error), a VM already runs
    // (the next-start message), a start succeeds (engine rebuilt, loaded message), or a start
    // fails (an error).
    if (sheet.java.setManually) {
        settings.m_JavaRuntimePath = sheet.java.path;
        if (!sheet.java.path.empty()) {
            std::u16string library;
            std::u16string error;
            if (!CheckJavaLibrary(sheet.java.path, library, error)) {
                outcome.errors.push_back(u"Unable to load Java runtime from " + sheet.java.path + u"\n" +
                                         error);
            } else if (services.IsJavaRunning()) {
                outcome.javaMessage = std::u16string(kJavaNextStartMessage);
            } else if (services.StartJava(library, error)) {
                services.CreateXSLEngine();
                outcome.javaMessage = std::u16string(kJavaLoadedMessage);
            } else {
                outcome.errors.push_back(u"Unable to load Java runtime from " + sheet.java.path + u"\n" +
                                         error);
            }
        }
        // Save runs first, so the second save happens even when the first failed; either failure
        // reports the settings as unsaved.
        settingsSaved = settings.Save() && settingsSaved;
    }
    if (!settingsSaved)
        outcome.errors.push_back(u"The settings could not be saved.");
    // Applied last, with the table StoreGridColors may have updated.
    services.ApplyGridColors(targets.colorTable);
    return outcome;
}

void CancelOptions(const LOptionsSheetModel& sheet, LOptionsTargets& targets, LOptionsServices& services) {
    // Cancel saves nothing. The grid views take the colour table again, which the sheet only
    // changes through ApplyOptions.
    targets.editorFont = sheet.fontAtOpen;
    services.ApplyGridColors(targets.colorTable);
}
