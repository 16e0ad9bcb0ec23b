#include "cli/QuorvinMain.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/util/XMLException.hpp>
#include <xsec/utils/XSECPlatformUtils.hpp>

#include "cli/ConsoleOutput.h"
#include "cli/ExitCodes.h"
#include "cli/LToolCommandLine.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/PathUtils.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"

using namespace qv::cli;

namespace {

constexpr std::string_view kBanner = "XML Ostrelin command-line Tool\n\n";
constexpr std::string_view kFinished = "\nFinished processing\n";
constexpr std::u16string_view kValidationDidNotStart = u"The validation didn't start";
constexpr std::u16string_view kWellFormedDidNotStart = u"The well-formed check didn't start";

// The user catalog in the data folder; a missing or broken catalog leaves it empty.
void LoadUserCatalog(LXMLCatalog& catalog) {
    std::u16string folder = GetAppDataFolder(u"Ostrelin");
    while (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
    catalog.SetUserCatalogPath(folder + u"/validation_catalog.xml");
    catalog.Load();
}

// A regular file that can be opened and read.
bool IsReadableFile(const std::u16string& path) {
    const std::string native = qv::Utf16ToUtf8(path);
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream file(native, std::ios::binary);
    if (!file)
        return false;
    file.peek();
    return !file.bad();
}

using Collected = std::vector<std::pair<std::u16string, std::unique_ptr<LValidateResults>>>;

// A validator set up as the tool uses it: the catalog, no document loader, no forced pool.
std::unique_ptr<LXercesValidator> MakeValidator(LXMLCatalog* catalog, bool saxMode) {
    auto validator = std::make_unique<LXercesValidator>(nullptr);
    validator->SetSAXMode(saxMode);
    validator->Init(catalog, nullptr, false);
    return validator;
}

// An exception that escapes the engine (out of memory) leaves the file without results, which
// is reported, not lost.
template <typename Check> std::unique_ptr<LValidateResults> Guarded(Check check) {
    try {
        return check();
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const xercesc::XMLException&) {
        return nullptr;
    }
}

int RunValidation(const LToolCommandLine& commandLine, LXMLCatalog* catalog, std::ostream& out) {
    // The schema is resolved once, so that every file uses the same one.
    std::u16string schema;
    if (commandLine.m_schemaFlag && !commandLine.m_schemaPath.empty())
        schema = AbsoluteFromCurrentFolder(commandLine.m_schemaPath);

    Collected collected;
    collected.reserve(commandLine.m_files.size());
    for (const std::u16string& file : commandLine.m_files) {
        LValidateItem item;
        item.m_path = file;
        item.m_externalSchema = schema;
        // A fresh validator per file: no grammar or schema setting carries over to the next.
        collected.emplace_back(file, !catalog ? nullptr : Guarded([&]() -> std::unique_ptr<LValidateResults> {
                                   return MakeValidator(catalog, true)->Validate(item);
                               }));
    }

    int exitCode = kExitOk;
    for (auto& [path, results] : collected) {
        std::u16string line = path + u": ";
        if (!results) {
            line += kValidationDidNotStart;
            exitCode = kExitFilesFailed;
            WriteLine(out, line);
            continue;
        }
        if (results->m_done) {
            line += results->m_valid ? u"valid" : u"invalid";
            if (!results->m_valid)
                exitCode = kExitFilesFailed;
        } else {
            exitCode = kExitFilesFailed;
            // A failure with a message (an unreadable file or schema) says so; "no reference"
            // only when nothing was tried.
            if (results->m_hasSchemaReference || !results->m_generalMessage.empty())
                line += results->m_generalMessage.empty() ? std::u16string(kValidationDidNotStart)
                                                          : results->m_generalMessage;
            else
                line += u"no schema/DTD reference";
        }
        WriteLine(out, line);
        if (commandLine.m_verbose && results->m_done)
            PrintValidationResults(out, *results);
        results.reset();
    }
    return exitCode;
}

int RunWellFormedCheck(const LToolCommandLine& commandLine, LXMLCatalog* catalog, std::ostream& out) {
    // One validator serves every file: each check builds its own reader and keeps no state,
    // and setting up parsers per file would cost more than checking a small file.
    std::unique_ptr<LXercesValidator> validator;
    Collected collected;
    collected.reserve(commandLine.m_files.size());
    for (const std::u16string& file : commandLine.m_files) {
        LValidateItem item;
        item.m_path = file;
        std::unique_ptr<LValidateResults> results;
        if (catalog) {
            results = Guarded([&]() -> std::unique_ptr<LValidateResults> {
                if (!validator)
                    validator = MakeValidator(catalog, false);
                return validator->CheckWellFormed(item);
            });
            if (!results)
                validator.reset(); // rebuilt for the next file after a failure
        }
        collected.emplace_back(file, std::move(results));
    }

    int exitCode = kExitOk;
    for (auto& [path, results] : collected) {
        std::u16string line = path + u": ";
        if (!results) {
            line += kWellFormedDidNotStart;
            exitCode = kExitFilesFailed;
        } else if (results->m_done) {
            line += results->m_wellFormed ? u"well-formed" : u"failed";
            if (!results->m_wellFormed)
                exitCode = kExitFilesFailed;
        } else {
            // A file that could not be read was not found well-formed.
            line += results->m_generalMessage.empty() ? std::u16string(kWellFormedDidNotStart)
                                                      : results->m_generalMessage;
            exitCode = kExitFilesFailed;
        }
        WriteLine(out, line);
        if (results && commandLine.m_verbose && results->m_done)
            PrintValidationResults(out, *results);
        results.reset();
    }
    return exitCode;
}

// Batch mode runs in a later version; until then the settings file is only looked for.
int RunBatch(const LToolCommandLine& commandLine, std::ostream& err) {
    const std::u16string settingsPath = AbsoluteFromCurrentFolder(commandLine.m_settingsPath);
    if (!PathExists(settingsPath)) {
        WriteLine(err, u"Error: Unable to find the settings xml file " + settingsPath + u"\n");
        return kExitSettingsNotFound;
    }
    if (!IsReadableFile(settingsPath)) {
        WriteLine(err, std::string_view("Error: Unable to parse the settings xml file!\n"));
        return kExitSettingsUnreadable;
    }
    WriteLine(err, std::string_view("Error: Batch mode is not available in this version of the tool.\n"));
    return kExitSettingsUnreadable;
}

} // namespace

bool InitConsoleLocale() {
    // File names and arguments are UTF-8: the character locale must say so, whatever the
    // user's locale is, and the messages of the C library stay in their plain form.
    if (std::setlocale(LC_ALL, "C.UTF-8"))
        return true;
    if (std::setlocale(LC_ALL, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return true;
    return false;
}

int QuorvinMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    WriteLine(out, kBanner);

    // Without the parser every check reports that it did not start.
    const bool xmlReady = LXercesPlatform::Initialize();
    bool signaturesReady = false;
    if (xmlReady) {
        try {
            XSECPlatformUtils::Initialise();
            signaturesReady = true;
        } catch (...) {
        }
    }

    int exitCode = kExitOk;
    {
        LXMLCatalog catalog;
        if (xmlReady)
            LoadUserCatalog(catalog);
        LXMLCatalog* usable = xmlReady ? &catalog : nullptr;

        const LToolCommandLine commandLine(args);
        switch (commandLine.m_mode) {
        case LToolCommandLine::Mode::Usage:
            PrintUsage(err, commandLine.m_programName);
            exitCode = kExitUsage;
            break;
        case LToolCommandLine::Mode::Batch:
            exitCode = RunBatch(commandLine, err);
            break;
        case LToolCommandLine::Mode::Validate:
            exitCode = RunValidation(commandLine, usable, out);
            break;
        case LToolCommandLine::Mode::WellFormed:
            exitCode = RunWellFormedCheck(commandLine, usable, out);
            break;
        }
    }

    WriteLine(out, kFinished);
    if (signaturesReady)
        XSECPlatformUtils::Terminate();
    if (xmlReady)
        LXercesPlatform::Terminate();
    return exitCode;
}

int QuorvinMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::u16string> wide;
    wide.reserve(args.size());
    for (const std::string& arg : args)
        wide.push_back(qv::Utf8ToUtf16(arg));
    return QuorvinMain(wide, out, err);
}
