// The desktop program's start-up and exit, in order, over the services that do each step's
// work. The order and every decision live here; the services (the application object) only
// act, so the sequence runs in tests without a display, a Java VM or a registry.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/QuorvinCommandLineInfo.h"
#include "engine/settings/LEditorFont.h"

class LValidateResults;

// What start-up reads of the settings record after loading it.
struct LStartupSettings {
    std::u16string javaRuntimePath;
    std::u16string saxonClassPath;
    std::u16string standardXMLCatalog;
    std::u16string schemaOrgClassCatalog;
};

struct LAppFolders {
    std::u16string program;      // ends with '/'
    std::u16string data;         // ends with '/'
    std::u16string programFiles; // none on this platform: empty
};

// How the Java runtime came up (found, loaded, VM created).
struct LJavaStartResult {
    bool resolved = false;     // a runtime was found and loaded
    bool explicitUsed = false; // it came from the JavaRuntimePath setting
    bool tooOld = false;       // the runtime found was 1.4 or older
    bool vmCreated = false;
    std::u16string runtimePath;
    std::u16string vmError; // why the VM could not be created
};

// What start-up loaded: exit saves exactly these, and only when start-up reached the main
// window (an early end writes nothing).
struct LAppLoaded {
    bool settings = false;
    bool editorFont = false;
    bool colorTable = false;
    bool fileExtensions = false;
    bool tools = false;
    bool certificates = false;
    bool mainWindow = false;
};

enum class LStartupOutcome {
    MainWindow,            // the main window runs
    CommandLineValidation, // files from the command line were validated and reported
    HandedOver,            // a running instance took the file
    NoMainWindow,          // the main window could not be made
};

class LAppStartupServices {
public:
    virtual ~LAppStartupServices() = default;

    // The program folder (share/quorvin/ beside the executable's bin/), ending with '/'.
    virtual std::u16string GetProgramFolder() = 0;
    // The user's data folder for the program, created when missing; empty when it cannot be.
    virtual std::u16string GetAppDataFolder() = 0;
    virtual void SetFolders(const LAppFolders& folders) = 0;
    // False with the library's message when the signature library does not start.
    virtual bool InitSignatureLibrary(std::u16string& errorText) = 0;
    virtual void FillSignatureMethodTable() = 0;
    virtual void SetUserCatalogPath(const std::u16string& path) = 0;
    virtual void LoadSettings() = 0;
    virtual LStartupSettings GetStartupSettings() = 0;
    virtual void ClearJavaRuntimePath() = 0;
    // Validates the files and shows the report; the program then ends.
    virtual void ValidateCommandLineFiles(const std::vector<std::u16string>& files) = 0;
    // True when a running instance took the file (this one then ends).
    virtual bool HandOverToRunningInstance(const std::u16string& fileName) = 0;
    // Settles what killed runs left (a cut save's kept copy goes back over its file): before any
    // file is read, unless a running instance takes the file (it settles them before it opens
    // it).
    virtual void SettleLeftovers() = 0;
    virtual void LoadEditorFont() = 0;
    virtual std::u16string GetEditorFontName() = 0;
    virtual void SetEditorFont(const std::u16string& name, std::int32_t size, bool bold) = 0;
    virtual void SetDefaultToolPaths(const std::u16string& programFolder,
                                     const std::u16string& programFilesFolder) = 0;
    // Load, then add the defaults the stored version lacks; then hand the grid colours on.
    virtual void LoadColorTable() = 0;
    virtual void ApplyGridColors() = 0;
    // Load, then add the defaults when the list is empty.
    virtual void LoadFileExtensions() = 0;
    virtual void OpenDatabase(const std::u16string& dataFolder) = 0;
    virtual void SetStandardCatalogPath(const std::u16string& path) = 0;
    virtual void LoadCatalog() = 0;
    virtual void LoadClassCatalog(const std::u16string& path) = 0;
    // Finds and loads the runtime and creates the VM on a thread of its own, then has
    // LAppStartup::CompleteJavaStart called on the GUI thread. FinishJava waits for the thread
    // (at once when none was started).
    virtual void StartJava(const std::u16string& runtimePath, const std::u16string& classPath) = 0;
    virtual LJavaStartResult FinishJava() = 0;
    virtual void CreateXSLEngine() = 0;
    // True when a stored list was there and was read.
    virtual bool LoadTools() = 0;
    virtual bool LoadCertificates() = 0;
    virtual bool CreateMainFrame() = 0;
    virtual void SetMainWindowIcon() = 0;
    virtual void ShowMainFrame() = 0;
    virtual void InitDocumentValidator() = 0;
    virtual void ShowStartupMessages(std::unique_ptr<LValidateResults> messages) = 0;
    virtual void InitEntryHelperValidator() = 0;
    // The file named on the command line, in the editor.
    virtual void OpenStartupFile(const std::u16string& path) = 0;
    // Starts the update check (it runs only when the settings ask for it).
    virtual void CheckForUpdate() = 0;
};

class LAppStartup {
public:
    explicit LAppStartup(LAppStartupServices& services) : m_services(services) {}

    // arguments: the command line after the program name. With the main window, start-up
    // ends when the window shows; the Java VM is not started yet then (StartJava): its
    // threads would compete with the window's first paint.
    LStartupOutcome Run(const std::vector<std::u16string>& arguments);
    // Starts the VM that Run left for later, once; nothing otherwise. Any thread: a worker that
    // needs the VM before the window's first paint starts it so.
    void StartJava();
    // Once the VM has come up or failed (GUI thread): the setting of a runtime that was not
    // used is dropped, the XSLT engine is made and the start-up messages are shown. A VM not
    // started yet is started first, so an early caller waits for it. Does nothing when no Java
    // start is pending. At exit it only waits for a start under way and drops the setting.
    void CompleteJavaStart(bool exiting = false);
    // Started or left for later, and not completed.
    bool IsJavaStartPending() const;
    bool IsJavaStarted() const;

    const LAppLoaded& GetLoaded() const { return m_loaded; }
    LAppLoaded& GetLoaded() { return m_loaded; }
    bool IsCommandLineValidation() const { return m_commandLineValidation; }

private:
    LAppStartupServices& m_services;
    QuorvinCommandLineInfo m_commandLine;
    LAppLoaded m_loaded;
    bool m_commandLineValidation = false;
    void StartJavaLocked();

    // Guards the two flags below and the making of the start.
    mutable std::mutex m_javaMutex;
    bool m_javaPending = false;
    bool m_javaStarted = false;
    bool m_cryptoFailed = false;
    std::u16string m_cryptoError;
    std::u16string m_javaRuntimeSetting;
    std::u16string m_javaClassPath;
};

// The messages shown after start-up when Java or the signature library could not be used;
// an empty results object (marked done) when all is well.
std::unique_ptr<LValidateResults> BuildStartupMessages(const LJavaStartResult& java, bool cryptoFailed,
                                                       const std::u16string& cryptoError);
