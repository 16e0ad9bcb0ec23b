/*
 * Holds the application's shared state (settings, catalogs, validators, the XSL engine, the Java
 * start, recovery copies) and the steps that start-up and exit run on it. Java starts on a thread
 * of its own that writes m_java and then fulfils m_javaStarted; FinishJava and the destructor join
 * that thread before m_java is read or anything it uses goes. StartJavaNow instead starts a VM in
 * the calling thread and marks m_javaStartedLate. Catalog and validator steps do nothing while the
 * XML library failed to come up, and the destructor stops the recovery writers first and ends the
 * signature library last.
 */
#include "app/core/LQuorvinAppCore.h"

#include <cstdio>
#include <ctime>

#include <xercesc/util/XMLException.hpp>
#include <xsec/framework/XSECException.hpp>
#include <xsec/utils/XSECPlatformUtils.hpp>

#include "app/core/LExplorerRuns.h"
#include "app/core/SignatureMethodTable.h"
#include "engine/java/LJavaRuntime.h"
#include "engine/results/LValidateItem.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "engine/util/TextFiles.h"
#include "engine/validation/LXercesValidateResults.h"
#include "engine/validation/XercesHooks.h"
#include "engine/xslt/LTransformXSL_AltovaXML.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "grid/core/LGridColors.h"
#include "platform/AbsolutePath.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

// The largest class catalog read at start-up.
constexpr std::uint32_t kClassCatalogSizeLimit = 500000000;

// Saves at exit happen after the window is gone: a failure can only be told on standard error.
void ReportUnsaved(bool saved, const char* what) {
    // A failed save prints one line, such as "QuorvinApp: the tools could not be saved."; a
    // success prints nothing.
    if (!saved)
        std::fprintf(stderr, "QuorvinApp: %s could not be saved.\n", what);
}

} // namespace

// Setting 1 picks Saxon on the given runtime; any other value picks AltovaXML when it is
// available, else no engine at all, so callers must accept null.
std::unique_ptr<LXSLEngine> CreateXSLEngine(std::int32_t xslEngineSetting, LJavaRuntime* runtime) {
    if (xslEngineSetting == 1)
        return std::make_unique<LTransformXSL_Saxon>(runtime);
    if (LTransformXSL_AltovaXML::IsAvailable())
        return std::make_unique<LTransformXSL_AltovaXML>();
    return nullptr;
}

LQuorvinAppCore::LQuorvinAppCore() = default;

LQuorvinAppCore::~LQuorvinAppCore() {
    // Neither the recovery writer nor the signal's watcher writes through the store from now on.
    m_recoveryWriter->Stop();
    m_snapshot->Seal();
    // Joined before the jobs and libraries go, since the start thread writes m_java and calls
    // OnJavaStartEnded.
    if (m_javaStart.joinable())
        m_javaStart.join();
    m_jobs.StopAll();
    // The engine's objects go before the libraries they use.
    m_xslEngine.reset();
    m_documentValidator.ReleaseParsers();
    m_entryHelperValidator.ReleaseParsers();
    if (m_signatureLibraryUp)
        XSECPlatformUtils::Terminate();
}

LStartupOutcome LQuorvinAppCore::RunStartup(const std::vector<std::u16string>& arguments) {
    // Once per process, before any check: where a hook of the XML library did not take, every XML
    // check refuses with this text (LXercesValidator); editing goes on.
    if (m_xerces.ok() && !xerceshooks::Took())
        std::fprintf(stderr, "QuorvinApp: %s\n", qv::Utf16ToUtf8(xerceshooks::RunSelfTest().refusal).c_str());
    return m_startup.Run(arguments);
}

void LQuorvinAppCore::ProcessOpenQueue() {
    if (m_openQueue.empty())
        return;
    // Swapping first leaves m_openQueue empty before any document opens, so paths queued while
    // opening stay for the next call.
    std::vector<std::u16string> queue;
    queue.swap(m_openQueue);
    for (const std::u16string& path : queue)
        OpenDocument(path);
}

std::u16string LQuorvinAppCore::GetProgramFolder() {
    return qv::ProgramFolder();
}

std::u16string LQuorvinAppCore::GetAppDataFolder() {
    return ::GetAppDataFolder(u"Ostrelin");
}

bool LQuorvinAppCore::InitSignatureLibrary(std::u16string& errorText) {
    // The signature library is not started without the XML library; the XML library's error
    // becomes the caller's text.
    if (!m_xerces.ok()) {
        errorText = m_xerces.error();
        return false;
    }
    try {
        XSECPlatformUtils::Initialise();
        m_signatureLibraryUp = true;
    } catch (const XSECException& e) {
        // A null message gives an empty error text.
        errorText = e.getMsg() ? std::u16string(e.getMsg()) : std::u16string();
        return false;
    } catch (const xercesc::XMLException&) {
        // Start-up goes on as the library would have it.
    }
    // Reached also after an XMLException, which counts as success but leaves m_signatureLibraryUp
    // false, so Terminate is skipped at exit.
    return true;
}

void LQuorvinAppCore::FillSignatureMethodTable() {
    ::FillSignatureMethodTable();
}

void LQuorvinAppCore::SetUserCatalogPath(const std::u16string& path) {
    m_catalog.SetUserCatalogPath(path);
    // Every run of the program reads them: none of its outputs may replace them.
    LRunLedger::SetProgramCatalogs({m_catalog.GetUserCatalogPath(), m_catalog.GetStandardCatalogPath()});
}

void LQuorvinAppCore::ValidateCommandLineFiles(const std::vector<std::u16string>& files) {
    std::vector<std::unique_ptr<LValidateResults>> results;
    // Without the XML library no file is checked and no report appears.
    if (m_xerces.ok()) {
        m_catalog.Load();
        // A JSON file is checked as JSON, by the File Explorer's rule (its extension's record,
        // else the extension "json").
        std::vector<LExplorerRunItem> items;
        for (const std::u16string& file : files)
            // The report names the file as the user's folder sees it.
            items.push_back({.path = qv::AbsolutePath(file), .isFile = true});
        LFileExtensionList extensions;
        LoadAndSeedFileExtensionList(extensions, kSettingsRegistryKey);
        LExplorerJSONLookup lookup;
        lookup.extensions = &extensions;
        lookup.jsonLDSchema = m_settings.m_JSONSchemaForJSONLD;
        MarkJSONFiles(items, lookup);
        LExplorerRunSettings runSettings;
        runSettings.catalog = &m_catalog;
        // After MarkJSONFiles, isJSON chooses each item's checker below.
        for (const LExplorerRunItem& run : items) {
            std::unique_ptr<LValidateResults> result;
            if (run.isJSON) {
                result = CheckJSONRunItem(run, true, runSettings);
                // The JSON checker may leave the path empty; the item's absolute path fills it.
                if (result && result->m_path.empty())
                    result->m_path = run.path;
                if (result) {
                    // Each result is stamped with the current std::time value at the moment it was
                    // checked.
                    result->m_time = static_cast<std::int64_t>(std::time(nullptr));
                    results.push_back(std::move(result));
                }
                continue;
            }
            // A fresh validator per XML file; one that fails to initialise skips the file without
            // any entry in the report.
            LXercesValidator validator;
            if (!validator.Init(&m_catalog, nullptr, false))
                continue;
            validator.SetSAXMode(true);
            LValidateItem item;
            item.m_path = run.path;
            result = validator.Validate(item);
            if (!result)
                continue;
            result->m_time = static_cast<std::int64_t>(std::time(nullptr));
            results.push_back(std::move(result));
        }
    }
    // An empty result list, as with no files or no XML library, shows no report.
    if (!results.empty())
        ShowValidationReport(results);
}

void LQuorvinAppCore::LoadSettings() {
    m_settings.m_RegistryKey = std::u16string(kSettingsRegistryKey);
    // A first start runs on the defaults.
    m_settings.Load();
}

LStartupSettings LQuorvinAppCore::GetStartupSettings() {
    return {m_settings.m_JavaRuntimePath, m_settings.m_SaxonClassPath, m_settings.m_StandardXMLCatalog,
            m_settings.m_SchemaOrgClassCatalog};
}

void LQuorvinAppCore::ClearJavaRuntimePath() {
    m_settings.m_JavaRuntimePath.clear();
}

void LQuorvinAppCore::LoadEditorFont() {
    m_settings.LoadEditorFont(m_editorFont);
}

std::u16string LQuorvinAppCore::GetEditorFontName() {
    return m_editorFont.m_name;
}

void LQuorvinAppCore::SetEditorFont(const std::u16string& name, std::int32_t size, bool bold) {
    m_editorFont = {name, size, bold};
}

void LQuorvinAppCore::SetDefaultToolPaths(const std::u16string& programFolder,
                                          const std::u16string& programFilesFolder) {
    m_settings.SetDefaultToolPaths(programFolder, programFilesFolder);
}

void LQuorvinAppCore::LoadColorTable() {
    LoadAndSeedColorTable(m_colorTable, kSettingsRegistryKey);
}

void LQuorvinAppCore::ApplyGridColors() {
    ::ApplyGridColors(m_colorTable);
}

void LQuorvinAppCore::LoadFileExtensions() {
    LoadAndSeedFileExtensionList(m_fileExtensions, kSettingsRegistryKey);
}

void LQuorvinAppCore::OpenDatabase(const std::u16string& dataFolder) {
    m_db.OpenDatabase(dataFolder);
}

void LQuorvinAppCore::SetStandardCatalogPath(const std::u16string& path) {
    m_catalog.SetStandardCatalogPath(path);
    // Every run of the program reads them: none of its outputs may replace them.
    LRunLedger::SetProgramCatalogs({m_catalog.GetUserCatalogPath(), m_catalog.GetStandardCatalogPath()});
}

void LQuorvinAppCore::LoadCatalog() {
    if (m_xerces.ok())
        m_catalog.Load();
}

void LQuorvinAppCore::LoadClassCatalog(const std::u16string& path) {
    std::u16string text, error;
    int errorCode = 0;
    LTextEncoding encoding = kEncodingDetect;
    // A file over kClassCatalogSizeLimit, or one that cannot be read, leaves m_classCatalogEntry
    // as it was.
    if (ReadTextFile(path, text, error, errorCode, encoding, kClassCatalogSizeLimit))
        m_classCatalogEntry = m_classCatalog.AddFromJSON(text);
}

LJavaRuntime* LQuorvinAppCore::WaitForJavaRuntime() {
    // Asked for before the window's first paint: the start is made here and waited for, with
    // no help from the GUI thread (which may itself be waiting for this caller).
    if (m_javaStartedLate)
        return &GetJavaRuntime();
    // A start not yet made is asked of m_startup; if that still made none, there is no runtime to
    // wait for.
    if (!m_javaStartMade)
        m_startup.StartJava();
    if (!m_javaStartMade)
        return nullptr;
    // Waits for m_javaReady's answer; the runtime is handed out when the VM was created, or when
    // StartJavaNow started one meanwhile.
    return m_javaReady.get() || m_javaStartedLate ? &GetJavaRuntime() : nullptr;
}

LOptionsTargets LQuorvinAppCore::GetOptionsTargets() {
    return {m_settings, m_colorTable, m_editorFont, m_tools, m_certificates, m_fileExtensions};
}

bool LQuorvinAppCore::StartJavaNow(const std::u16string& library, std::u16string& error) {
    LJavaRuntime& runtime = GetJavaRuntime();
    // Refused when the runtime already has a VM.
    if (runtime.GetVm()) {
        error = u"A Java VM already runs in this program.";
        return false;
    }
    if (!runtime.Load(library)) {
        // A failed Load while a library is loaded means another library is in; the choice then
        // waits for the next start.
        error = runtime.IsLoaded() ? u"Another Java runtime library is loaded in this program already; the "
                                     u"chosen one is used from the next start."
                                   : u"The library could not be loaded.";
        return false;
    }
    const std::u16string classPath = MakeJavaClassPath(m_settings.m_SaxonClassPath, m_folders.program);
    if (!runtime.CreateVm(classPath)) {
        error = u"The Java virtual machine could not be created: " + runtime.GetVmError();
        return false;
    }
    // Recorded as a successful start, and m_javaStartedLate lets WaitForJavaRuntime return the
    // runtime at once.
    m_java.resolved = true;
    m_java.vmCreated = true;
    m_java.runtimePath = library;
    m_javaStartedLate = true;
    return true;
}

void LQuorvinAppCore::StartJava(const std::u16string& runtimePath, const std::u16string& classPath) {
    m_javaStartMade = true;
    // The thread captures this; m_java is written before set_value, so whoever gets the promise's
    // value also sees the filled m_java.
    m_javaStart = std::thread([this, runtimePath, classPath] {
        LJavaStartResult result;
        result.resolved = ResolveJavaRuntime(runtimePath, result.explicitUsed, result.tooOld);
        result.runtimePath = GetJavaRuntime().GetRuntimePath();
        if (result.resolved) {
            result.vmCreated = CreateJavaVm(classPath);
            if (!result.vmCreated)
                result.vmError = GetJavaRuntime().GetVmError();
        }
        m_java = result;
        m_javaStarted.set_value(result.vmCreated);
        OnJavaStartEnded();
    });
}

LJavaStartResult LQuorvinAppCore::FinishJava() {
    if (m_javaStart.joinable())
        m_javaStart.join();
    return m_java;
}

LJavaRuntime* LQuorvinAppCore::WaitForJava() {
    // m_startup finishes the start, then vmCreated decides whether the runtime is handed out.
    m_startup.CompleteJavaStart();
    return m_java.vmCreated ? &GetJavaRuntime() : nullptr;
}

void LQuorvinAppCore::CreateXSLEngine() {
    // The engine may be null; the current setting is read each time this is called.
    m_xslEngine = ::CreateXSLEngine(m_settings.m_XSLEngine, &GetJavaRuntime());
}

void LQuorvinAppCore::InitDocumentValidator() {
    if (m_xerces.ok())
        m_documentValidator.Init(&m_catalog, GetDocumentLoader(), false);
}

void LQuorvinAppCore::InitEntryHelperValidator() {
    if (!m_xerces.ok())
        return;
    // Set to SAX mode with cached grammars before LoadEntryHelperSchemas fills it.
    m_entryHelperValidator.Init(&m_catalog, nullptr, true);
    m_entryHelperValidator.SetSAXMode(true);
    m_entryHelperValidator.SetUseCachedGrammars(true);
}

LXercesValidator& LQuorvinAppCore::GetEntryHelperValidator() {
    if (!m_entryHelperSchemasLoaded) {
        // Set first: a schema that fails to load is not tried again on every query.
        m_entryHelperSchemasLoaded = true;
        LoadEntryHelperSchemas();
    }
    return m_entryHelperValidator;
}

void LQuorvinAppCore::LoadEntryHelperSchemas() {
    // The table refers to the settings' own strings; an empty path skips its schema, each loaded
    // one shows its status text, and the status is cleared at the end.
    const struct {
        const std::u16string& path;
        std::u16string_view status;
    } schemas[] = {{m_settings.m_SchemaForSchema, u"Loading schema for W3C schema..."},
                   {m_settings.m_SchemaForXSLT20, u"Loading schema for XSLT..."},
                   {m_settings.m_SchemaForISOSchematron, u"Loading schema for ISO Schematron..."}};
    if (!m_xerces.ok())
        return;
    for (const auto& schema : schemas) {
        if (schema.path.empty())
            continue;
        ShowStatusText(std::u16string(schema.status));
        LValidateItem item;
        item.m_path = schema.path;
        LXercesValidateResults results;
        // Load results are discarded; a schema that fails leaves no message behind.
        m_entryHelperValidator.LoadGrammar(item, &results, true);
    }
    ShowStatusText(u"");
}

bool LQuorvinAppCore::LoadTools() {
    return LoadToolsList(m_tools);
}

bool LQuorvinAppCore::LoadCertificates() {
    return LoadCertificateList(m_certificates);
}

bool LQuorvinAppCore::ShowFeedbackDialog() {
    // Short-circuits: once the dialog was shown it never runs again and false is returned;
    // otherwise the answer is the dialog's own.
    return !m_settings.m_FeedbackDlgShown && RunFeedbackDialog();
}

void LQuorvinAppCore::KeepRecoveryCopies(LOpenDocuments& documents) {
    std::vector<LRecoveryCopy> copies = CollectRecoveryCopies(documents);
    std::u16string error;
    std::string notice;
    // A failed keep reports the error; a successful one reports the count only when there were
    // copies.
    if (!m_snapshot->KeepExact(copies, error))
        notice = "QuorvinApp: the modified documents could not be kept in " + m_recovery.GetFolder() + ": " +
                 qv::Utf16ToUtf8(error) + "\n";
    else if (!copies.empty())
        notice = "QuorvinApp: " + std::to_string(copies.size()) + " modified document(s) kept in " +
                 m_recovery.GetFolder() + " for the next start.\n";
    // A notice equal to the last one printed is suppressed: two calls that each keep 2 documents
    // print one line, while a change to 3 prints again.
    if (notice.empty() || notice == m_keptNotice)
        return;
    m_keptNotice = notice;
    std::fputs(notice.c_str(), stderr);
}

void LQuorvinAppCore::RemoveRecoveryCopies() {
    // Every document was saved, discarded or closed: a late signal keeps nothing.
    m_recoveryWriter->Stop();
    m_snapshot->Seal();
    // Removed only after the writer stopped and the snapshot sealed, so nothing rewrites the
    // copies afterwards.
    m_recovery.RemoveOwn();
}

void LQuorvinAppCore::MarkFeedbackDialogShown() {
    m_settings.m_FeedbackDlgShown = true;
    m_settings.SaveChoice();
}

void LQuorvinAppCore::SaveSettings() {
    ReportUnsaved(m_settings.Save(), "the settings");
}

void LQuorvinAppCore::SaveEditorFont() {
    ReportUnsaved(m_settings.SaveEditorFont(m_editorFont), "the editor font");
}

void LQuorvinAppCore::SaveColorTable() {
    ReportUnsaved(m_colorTable.Save(), "the colour table");
}

void LQuorvinAppCore::SaveFileExtensions() {
    ReportUnsaved(m_fileExtensions.Save(), "the file extensions");
}

void LQuorvinAppCore::SaveTools() {
    ReportUnsaved(SaveToolsList(m_tools), "the tools");
}

void LQuorvinAppCore::SaveCertificates() {
    ReportUnsaved(SaveCertificateList(m_certificates), "the certificate list");
}

void LQuorvinAppCore::StopBackgroundJobs() {
    m_jobs.StopAll();
}

void LQuorvinAppCore::DeleteXSLEngine() {
    // Resetting an already empty engine does nothing, so the destructor's own reset stays harmless
    // after this.
    m_xslEngine.reset();
}
