// The application object's long-lived services without their windows: XML parser and signature
// library, settings, catalog, history database, Java VM and XSLT engine, validators and
// background jobs, with the start-up and exit steps that act on them. The desktop program's
// application object adds the windows (main frame, dialogs, report displays).
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/LAppExit.h"
#include "app/core/LAppStartup.h"
#include "app/core/LBackgroundJobs.h"
#include "app/core/LQuorvinDB.h"
#include "app/core/LRecoverySnapshot.h"
#include "app/core/LRecoveryStore.h"
#include "app/core/LRecoveryWriter.h"
#include "app/core/OptionsSheet.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/dsig/LCertificatesCollection.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xslt/LXSLEngine.h"
#include "explorer/core/ExternalTools.h"
#include "json/jsonld/LRDFClassCatalog.h"

class LDocumentLoader;
class LJavaRuntime;

// The XSLT engine the XSLEngine setting chooses: 1 Saxon in the process's Java VM (made also
// without a VM; it then says so when used); any other value AltovaXML, which needs COM and is
// never available here, so there is no engine.
std::unique_ptr<LXSLEngine> CreateXSLEngine(std::int32_t xslEngineSetting, LJavaRuntime* runtime);

class LQuorvinAppCore : public LAppStartupServices, public LAppExitServices, public LOptionsApplication {
public:
    LQuorvinAppCore();
    ~LQuorvinAppCore() override;
    LQuorvinAppCore(const LQuorvinAppCore&) = delete;
    LQuorvinAppCore& operator=(const LQuorvinAppCore&) = delete;

    // Runs the start-up; the outcome says whether the main window runs.
    LStartupOutcome RunStartup(const std::vector<std::u16string>& arguments);
    const LAppStartup& GetStartup() const { return m_startup; }
    LAppStartup& GetStartup() { return m_startup; }
    LAppExit& GetExit() { return m_exit; }

    const LAppFolders& GetFolders() const { return m_folders; }
    LAppSettingsData& GetSettings() { return m_settings; }
    LEditorFont& GetEditorFont() { return m_editorFont; }
    LColorTable& GetColorTable() { return m_colorTable; }
    LFileExtensionList& GetFileExtensions() { return m_fileExtensions; }
    LXMLCatalog& GetCatalog() { return m_catalog; }
    LQuorvinDB& GetDatabase() { return m_db; }
    // Null until the Java start has been completed (WaitForJava).
    LXSLEngine* GetXSLEngine() const { return m_xslEngine.get(); }
    // The same for work off the GUI thread: Options may replace the engine and the exit deletes
    // it, so such work keeps the engine it started with until it ends.
    std::shared_ptr<LXSLEngine> ShareXSLEngine() const { return m_xslEngine; }
    // For whatever needs the VM (GUI thread): starts it when it has not been started yet and
    // waits until the start is complete. The runtime, or null when no VM could be created.
    LJavaRuntime* WaitForJava();
    // The entry helpers' validator; the first call loads the schemas the settings name for W3C
    // XML Schema, XSLT 2.0 and ISO Schematron into its grammar pool (LoadEntryHelperSchemas).
    LXercesValidator& GetEntryHelperValidator();
    // Loads each of those schemas whose setting is not empty, telling each in the status bar;
    // what a schema's load reports is not shown (a broken one simply stays out of the pool).
    void LoadEntryHelperSchemas();
    bool AreEntryHelperSchemasLoaded() const { return m_entryHelperSchemasLoaded; }
    LBackgroundJobs& GetBackgroundJobs() { return m_jobs; }
    LCertificatesCollection& GetCertificates() { return m_certificates; }
    CToolsCollection& GetToolsCollection() { return m_tools; }
    // The Java runtime once the VM's start has ended, waiting for it; a start left for after the
    // first paint is made first. Null when there is no VM or no start is to be made (no main
    // window, or the program exits). Any thread.
    LJavaRuntime* WaitForJavaRuntime();
    // A runtime chosen in the Options while no VM runs (GUI thread, after the start ended): the
    // library is loaded and the VM created now with the settings' class path. False with the
    // reason.
    bool StartJavaNow(const std::u16string& library, std::u16string& error) override;

    // What the Options change.
    LOptionsTargets GetOptionsTargets() override;
    bool IsJavaRunning() override { return WaitForJava() != nullptr; }
    const LRDFClassCatalog& GetClassCatalog() const { return m_classCatalog; }

    // Files to open at the next idle time (dropped files, hand-over from another start).
    std::vector<std::u16string>& GetOpenQueue() { return m_openQueue; }
    // Opens the queued files in order, then empties the queue.
    void ProcessOpenQueue();
    // Dropped files take the place of whatever still waits to be opened.
    void ReplaceOpenQueue(std::vector<std::u16string> paths) { m_openQueue = std::move(paths); }

    // Start-up services that need no window.
    std::u16string GetProgramFolder() override;
    std::u16string GetAppDataFolder() override;
    void SetFolders(const LAppFolders& folders) override { m_folders = folders; }
    bool InitSignatureLibrary(std::u16string& errorText) override;
    void FillSignatureMethodTable() override;
    void SetUserCatalogPath(const std::u16string& path) override;
    void LoadSettings() override;
    LStartupSettings GetStartupSettings() override;
    void ClearJavaRuntimePath() override;
    void ValidateCommandLineFiles(const std::vector<std::u16string>& files) override;
    void LoadEditorFont() override;
    std::u16string GetEditorFontName() override;
    void SetEditorFont(const std::u16string& name, std::int32_t size, bool bold) override;
    void SetDefaultToolPaths(const std::u16string& programFolder,
                             const std::u16string& programFilesFolder) override;
    void LoadColorTable() override;
    void ApplyGridColors() override;
    void LoadFileExtensions() override;
    void OpenDatabase(const std::u16string& dataFolder) override;
    void SetStandardCatalogPath(const std::u16string& path) override;
    void LoadCatalog() override;
    void LoadClassCatalog(const std::u16string& path) override;
    void StartJava(const std::u16string& runtimePath, const std::u16string& classPath) override;
    LJavaStartResult FinishJava() override;
    void CreateXSLEngine() override;
    bool LoadTools() override;
    bool LoadCertificates() override;
    void InitDocumentValidator() override;
    void InitEntryHelperValidator() override;
    void OpenStartupFile(const std::u16string& path) override { OpenDocument(path); }

    // The copies of modified documents kept when a session ended on a signal.
    LRecoveryStore& GetRecoveryStore() { return m_recovery; }
    // The same copies as taken at the GUI thread's idle moments, for the signal's watcher; shared
    // with it, since a signal may come while this object goes (then it writes nothing).
    const std::shared_ptr<LRecoverySnapshot>& GetRecoverySnapshot() const { return m_snapshot; }
    // Writes them to the store while the program runs.
    LRecoveryWriter& GetRecoveryWriter() { return *m_recoveryWriter; }

    // Exit services that need no window.
    bool ShowFeedbackDialog() override;
    void MarkFeedbackDialogShown() override;
    LOpenDocuments* GetOpenDocuments() override { return nullptr; }
    void KeepRecoveryCopies(LOpenDocuments& documents) override;
    void RemoveRecoveryCopies() override;
    void StopBackgroundJobs() override;
    void SaveSettings() override;
    void SaveEditorFont() override;
    void SaveColorTable() override;
    void SaveFileExtensions() override;
    void SaveTools() override;
    void SaveCertificates() override;
    void DeleteXSLEngine() override;

protected:
    // Shows the results of a command-line validation (the program ends afterwards).
    virtual void ShowValidationReport(std::vector<std::unique_ptr<LValidateResults>>& results) = 0;
    // Opens a file in the editor.
    virtual void OpenDocument(const std::u16string& path) = 0;
    // How the document validator reads the files a document refers to (open documents first);
    // null: from disk only.
    virtual LDocumentLoader* GetDocumentLoader() { return nullptr; }
    // Called on the Java start's thread when it has ended: arrange for
    // GetStartup().CompleteJavaStart() on the GUI thread.
    virtual void OnJavaStartEnded() {}
    // The status bar's text while something loads; empty: the idle text.
    virtual void ShowStatusText(const std::u16string& text) {}
    // Shows the feedback dialog (kFeedbackDialogTitle, kFeedbackDialogText) over the main window;
    // its OK opens the feedback page. False when it could not be shown (no window).
    virtual bool RunFeedbackDialog() { return false; }

private:
    // First member: the XML parser stays up until every other member is gone.
    LXercesPlatform::Scope m_xerces;
    bool m_signatureLibraryUp = false;
    LAppFolders m_folders;
    LAppSettingsData m_settings;
    LEditorFont m_editorFont;
    LColorTable m_colorTable;
    LFileExtensionList m_fileExtensions;
    LXercesValidator m_documentValidator;
    LXercesValidator m_entryHelperValidator;
    bool m_entryHelperSchemasLoaded = false;
    std::shared_ptr<LXSLEngine> m_xslEngine;
    LRDFClassCatalog m_classCatalog;
    LRDFClassCatalogEntry* m_classCatalogEntry = nullptr;
    LQuorvinDB m_db;
    LBackgroundJobs m_jobs;
    LCertificatesCollection m_certificates;
    CToolsCollection m_tools;
    std::vector<std::u16string> m_openQueue;
    LRecoveryStore m_recovery;
    std::shared_ptr<LRecoverySnapshot> m_snapshot = std::make_shared<LRecoverySnapshot>(m_recovery);
    std::unique_ptr<LRecoveryWriter> m_recoveryWriter = std::make_unique<LRecoveryWriter>(m_snapshot);
    // What the last keeping of the copies said: a signal's end keeps them at once and again
    // as the windows close, and says so once.
    std::string m_keptNotice;
    LXMLCatalog m_catalog;
    std::thread m_javaStart;
    std::promise<bool> m_javaStarted; // set to "a VM runs" when the start has ended
    std::shared_future<bool> m_javaReady = m_javaStarted.get_future().share();
    std::atomic<bool> m_javaStartMade{false};
    std::atomic<bool> m_javaStartedLate{false}; // by StartJavaNow
    LJavaStartResult m_java;
    LAppStartup m_startup{*this};
    LAppExit m_exit{*this};
};
