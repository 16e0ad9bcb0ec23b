// qv-schematron [--text] [--sep N] [--reuse] [-s SCHEMA] FILE...: checks each file against an ISO
// Schematron schema (-s, else the one its "quorvin_schematron" processing instruction names) with
// the program folder's skeletons, both pre-processes, SVRL output and the compiled stylesheet
// applied from disk. --text reads text output instead (--sep 1: messages separated by an empty
// line); --reuse compiles the schema once and applies that stylesheet to every file. Validation
// stylesheets are kept between runs in the user's cache folder ($QV_SCHEMATRON_CACHE=0: none).
// Per file "PASS: " or "FAIL: " and the summary ("<path>: no result" when there is none), then
// per record its kind, XPath and text, in the files' order (they are checked side by side, one
// worker per core the process may run on, or QUORVIN_WORKERS of them, 1 to 256, as for the console
// tool). Exit 0 when every file passed, 1 when any did not, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/java/LJavaRuntime.h"
#include "engine/schematron/LSchematronSettings.h"
#include "engine/schematron/LSchematron_XSLEngine.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/util/OrderedWorkers.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-schematron [--text] [--sep N] [--reuse] [-s SCHEMA] FILE...\n");
    return 2;
}

const char* KindName(int type) {
    switch (type) {
    case 2:
        return "error";
    case 1:
        return "warning";
    case 3:
        return "info";
    default:
        return "note";
    }
}

std::string OneLine(std::u16string text) {
    for (char16_t& c : text)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    return qv::U8(text);
}

// An absolute path: relative schema locations and outputs resolve from it.
std::u16string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return qv::U16(path);
    std::vector<char> cwd(4096);
    return getcwd(cwd.data(), cwd.size()) ? qv::U16(std::string(cwd.data()) + "/" + path) : qv::U16(path);
}

// QUORVIN_WORKERS as the console tool reads it; one per usable core when unset or not 1 to 256.
unsigned Workers() {
    const char* setting = std::getenv("QUORVIN_WORKERS");
    const unsigned value = setting ? ParseWorkerCount(setting) : 0;
    return value > 0 ? value : UsableCores();
}

} // namespace

int main(int argc, char** argv) {
    LSchematronSettings settings;
    std::string schema;
    bool reuse = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--text")
            settings.m_useSVRL = false;
        else if (arg == "--sep" && i + 1 < argc)
            settings.m_errorSeparator = std::atoi(argv[++i]);
        else if (arg == "--reuse")
            reuse = true;
        else if (arg == "-s" && i + 1 < argc)
            schema = argv[++i];
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage();
        else
            files.push_back(arg);
    }
    if (files.empty() || (reuse && schema.empty()))
        return Usage();
    {
        LAppSettingsData defaults; // the default tool paths of a first start
        defaults.SetDefaultToolPaths(qv::ProgramFolder(), u"");
        const LSchematronSettings& filled = defaults.m_SchematronSettings;
        settings.m_isoSkeletonPath = filled.m_isoSkeletonPath;
        settings.m_preProcessXSL = filled.m_preProcessXSL;
        settings.m_abstractXSL = filled.m_abstractXSL;
        settings.m_piName = filled.m_piName;
    }

    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-schematron: the XML parser did not start\n");
        return 1;
    }
    bool explicitUsed = false, tooOld = false;
    if (ResolveJavaRuntime(u"", explicitUsed, tooOld))
        CreateJavaVm(MakeJavaClassPath(u"", qv::ProgramFolder()), true); // a run that ends
    LTransformXSL_Saxon saxon(&GetJavaRuntime());
    LSchematron_XSLEngine engine(&saxon, &settings);
    engine.m_writeTemporaryStylesheet = settings.m_transformFromDisk;

    std::u16string compiled; // --reuse: the one compiled stylesheet, removed at the end
    if (!schema.empty()) {
        const std::u16string schemaPath = Absolute(schema);
        engine.SetSchema(schemaPath, true);
        LXMLInfo info;
        ScanXMLInfo(nullptr, schemaPath, info, settings.m_piName.c_str(), false);
        engine.SelectSkeletonXSL(info);
        if (reuse) {
            std::u16string stylesheet, errorText;
            LValidateResults made; // a failed pre-process says why here
            const LSchematron_XSLEngine::MakeStep step = engine.MakeStylesheet(stylesheet, errorText, &made);
            if (step == LSchematron_XSLEngine::MakeStep::PreprocessFailed) {
                std::printf("FAIL: %s: %s\n", schema.c_str(), OneLine(made.m_generalMessage).c_str());
                return 1;
            }
            if (step != LSchematron_XSLEngine::MakeStep::Done || stylesheet.empty()) {
                std::printf("FAIL: %s: Unable to transform Schematron schema to XSL! %s\n", schema.c_str(),
                            OneLine(errorText).c_str());
                return 1;
            }
            char name[] = "/tmp/qv-schematron-XXXXXX.xsl";
            const int fd = mkstemps(name, 4);
            const std::string bytes = qv::U8(stylesheet);
            if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
                std::fprintf(stderr, "qv-schematron: cannot write the compiled stylesheet\n");
                return 1;
            }
            close(fd);
            compiled = qv::U16(name);
            engine.SetFinalStylesheetPath(compiled);
        }
    }

    int status = 0;
    std::vector<LValidateItem> items(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        items[i].m_path = Absolute(files[i]);
    engine.ValidateEach(items, Workers(), [&](std::size_t index, std::unique_ptr<LValidateResults> results) {
        const std::string& file = files[index];
        if (!results) {
            std::printf("FAIL: %s: no result\n", file.c_str());
            status = 1;
            return;
        }
        std::u16string summary;
        results->GetSummaryText(summary);
        const bool passed = results->Passed();
        if (!passed)
            status = 1;
        std::printf("%s: %s\n", passed ? "PASS" : "FAIL", OneLine(summary).c_str());
        for (const auto& record : results->GetRecords())
            std::printf("  %s\t%s\t%s\n", KindName(record->m_type), OneLine(record->m_xpath).c_str(),
                        OneLine(record->m_description).c_str());
    });
    if (!compiled.empty())
        unlink(qv::U8(compiled).c_str());
    return status;
}
