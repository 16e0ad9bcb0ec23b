// qv-settings [--set NAME=VALUE]... [--save]: loads the settings record as the console tool does
// (Software\Ostrelin, else Software\Marrowjet), fills the default tool paths, loads and seeds the
// colour table and the file-extension list and loads the editor font as the desktop's start-up
// does, applies the --set values (bool true/false, numbers in decimal, lists as a|b|c) and
// prints everything, one line per value in table order. --save then saves the record, the font,
// the colours and the extensions to the key read, as the desktop's exit does.
// Exit 0, 1 when a save failed, 2 on bad usage.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LFileExtensionList.h"
#include "platform/CaseFold.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"

namespace {

// Prints the usage line and returns 2, which main passes on as the exit code for bad usage.
int Usage() {
    std::fprintf(stderr, "usage: qv-settings [--set NAME=VALUE]... [--save]\n");
    return 2;
}

// Accepts only a whole decimal number within [low, high]. Empty text is rejected first because
// strtoll would return 0 for it with end already at the terminator. errno is cleared because
// strtoll sets ERANGE on overflow but never resets it. For example, "12x" fails since end stops at
// 'x', and "99999999999999999999" fails with ERANGE.
bool ParseNumber(const std::string& text, long long low, long long high, long long& number) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    number = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && number >= low && number <= high;
}

// Splits at every '|' and keeps empty pieces. "a||b" gives three items with an empty middle one,
// "a|" gives "a" and "", and empty text gives no items at all.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty())
        return items;
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = text.find('|', start);
        // When no bar is left, bar is npos, so bar - start is huge and substr takes the rest of
        // the text.
        items.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos)
            return items;
        start = bar + 1;
    }
}

// Splits at the first '=' only, so the value may itself contain '='. Returns false when there is
// no '=', when no persisted field has the name, or when the value does not fit the field's kind;
// in those cases the field is left unchanged.
bool ApplySet(LAppSettingsData& settings, const std::string& assignment) {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos)
        return false;
    const std::u16string name = qv::U16(assignment.substr(0, eq));
    const std::string value = assignment.substr(eq + 1);
    // Names are compared with case ignored, and the first field in table order that matches is the
    // one set.
    for (const LSettingField& f : LAppSettingsData::PersistedFields()) {
        if (!qv::EqualsIgnoringCase(f.name, name))
            continue;
        long long number = 0;
        // The lambda that runs is picked by the pointer type that f.field yields for this settings
        // object.
        return std::visit(LSettingVisitor{
                              [&](bool* field) {
                                  // Only the exact lowercase words are accepted, so "True" and "1"
                                  // fail.
                                  if (value != "true" && value != "false")
                                      return false;
                                  *field = value == "true";
                                  return true;
                              },
                              [&](std::int32_t* field) {
                                  // The range check keeps the value inside int32 before the cast,
                                  // so "2147483648" fails instead of wrapping.
                                  if (!ParseNumber(value, INT32_MIN, INT32_MAX, number))
                                      return false;
                                  *field = static_cast<std::int32_t>(number);
                                  return true;
                              },
                              [&](std::int64_t* field) {
                                  if (!ParseNumber(value, INT64_MIN, INT64_MAX, number))
                                      return false;
                                  *field = number;
                                  return true;
                              },
                              [&](std::u16string* field) {
                                  *field = qv::U16(value);
                                  return true;
                              },
                              [&](std::vector<std::u16string>* list) {
                                  // String lists take the items as given, empty ones included, so
                                  // "--set X=" empties the list.
                                  list->clear();
                                  for (const auto& item : SplitList(value))
                                      list->push_back(qv::U16(item));
                                  return true;
                              },
                              [&](std::vector<std::int32_t>* list) {
                                  // The numbers are collected apart so that a bad item leaves the
                                  // list as it was; "1|x" fails with the old list intact.
                                  std::vector<std::int32_t> numbers;
                                  for (const auto& item : SplitList(value)) {
                                      if (!ParseNumber(item, INT32_MIN, INT32_MAX, number))
                                          return false;
                                      numbers.push_back(static_cast<std::int32_t>(number));
                                  }
                                  *list = std::move(numbers);
                                  return true;
                              },
                          },
                          f.field(settings));
    }
    // No persisted field carries this name.
    return false;
}

void Print(LAppSettingsData& settings, const LEditorFont& font, const LColorTable& colors,
           const LFileExtensionList& extensions) {
    // The registry key is printed first and is not among the persisted fields, so --set cannot
    // change it.
    std::printf("RegistryKey=%s\n", qv::U8(settings.m_RegistryKey).c_str());
    for (const LSettingField& f : LAppSettingsData::PersistedFields()) {
        const std::string name = qv::U8(f.name);
        std::visit(LSettingVisitor{
                       [&](bool* v) { std::printf("%s=%s\n", name.c_str(), *v ? "true" : "false"); },
                       [&](std::int32_t* v) { std::printf("%s=%" PRId32 "\n", name.c_str(), *v); },
                       [&](std::int64_t* v) { std::printf("%s=%" PRId64 "\n", name.c_str(), *v); },
                       [&](std::u16string* v) { std::printf("%s=%s\n", name.c_str(), qv::U8(*v).c_str()); },
                       [&](std::vector<std::u16string>* list) {
                           // Each item gets its own indexed line, so an empty list prints no line
                           // for its name.
                           for (std::size_t i = 0; i < list->size(); ++i)
                               std::printf("%s[%zu]=%s\n", name.c_str(), i, qv::U8((*list)[i]).c_str());
                       },
                       [&](std::vector<std::int32_t>* list) {
                           for (std::size_t i = 0; i < list->size(); ++i)
                               std::printf("%s[%zu]=%" PRId32 "\n", name.c_str(), i, (*list)[i]);
                       },
                   },
                   f.field(settings));
    }
    // The font is printed as name|size|bold on one line.
    std::printf("Font=%s|%" PRId32 "|%s\n", qv::U8(font.m_name).c_str(), font.m_size,
                font.m_bold ? "true" : "false");
    std::printf("Colors.Version=%" PRId32 "\n", colors.m_Version);
    for (std::size_t i = 0; i < colors.m_Entries.size(); ++i) {
        const LColorEntry& e = colors.m_Entries[i];
        // The colour is printed as six hex digits, for example 0x00FF80.
        std::printf("Colors[%zu]=%s|%s|0x%06" PRIX32 "\n", i, qv::U8(e.m_tag).c_str(),
                    qv::U8(e.m_friendlyName).c_str(), e.m_color);
    }
    std::printf("FileExtensions.Version=%" PRId32 "\n", extensions.m_Version);
    for (std::size_t i = 0; i < extensions.m_Records.size(); ++i) {
        const LFileExtensionRecord& r = extensions.m_Records[i];
        std::printf("FileExtensions[%zu]=%s|%s|%" PRId32 "|%" PRId32 "|%" PRId32 "\n", i,
                    qv::U8(r.m_extension).c_str(), qv::U8(r.m_description).c_str(), r.m_format,
                    r.m_defaultView, r.m_type);
    }
}

} // namespace

// --set always takes the next argument as its value; --set as the last argument, or any other
// word, ends the run with exit 2.
int main(int argc, char** argv) {
    std::vector<std::string> sets;
    bool save = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--save")
            save = true;
        else if (arg == "--set" && i + 1 < argc)
            sets.push_back(argv[++i]);
        else
            return Usage();
    }

    LAppSettingsData settings;
    // The settings load comes first because the colour table and the extension list below are read
    // under the registry key it chose.
    LoadToolSettings(settings);
    settings.SetDefaultToolPaths(qv::ProgramFolder(), u"");
    LEditorFont font;
    settings.LoadEditorFont(font);
    ApplyDefaultEditorFont(font);
    LColorTable colors;
    LoadAndSeedColorTable(colors, settings.m_RegistryKey);
    LFileExtensionList extensions;
    LoadAndSeedFileExtensionList(extensions, settings.m_RegistryKey);

    // The values are applied after every load so that they override the stored ones. The first bad
    // one exits with 2 before anything is printed or saved.
    for (const auto& set : sets) {
        if (!ApplySet(settings, set)) {
            std::fprintf(stderr, "qv-settings: not a setting or not a value of its kind: %s\n", set.c_str());
            return 2;
        }
    }
    // Printing comes before the save, so the output shows exactly the values that --save writes.
    Print(settings, font, colors, extensions);
    if (!save)
        return 0;
    const bool saved = settings.Save();
    // The font and the tables need the settings key, which the record's save creates.
    const bool fontSaved = settings.SaveEditorFont(font);
    // Every save is attempted even when an earlier one failed, since all four results are taken
    // before the check.
    const bool colorsSaved = colors.Save();
    const bool extensionsSaved = extensions.Save();
    if (saved && fontSaved && colorsSaved && extensionsSaved)
        return 0;
    // One text is shown, the current-user store's last error, whichever of the saves failed.
    std::fprintf(stderr, "qv-settings: saving failed: %s\n",
                 qv::U8(qv::RegistryStore::CurrentUser().LastError()).c_str());
    return 1;
}
