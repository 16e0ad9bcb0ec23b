/*
 * Drives start-up through the services in a fixed order and turns the Java VM's outcome into the
 * messages shown afterwards. Run loads settings, handles command-line validation and hand-over,
 * loads fonts, colours, catalogs, tools and certificates, and records each in m_loaded, then makes
 * and shows the main window with the Java start only marked pending. StartJava, callable from any
 * thread, and CompleteJavaStart, on the GUI thread, share m_javaPending and m_javaStarted under
 * m_javaMutex so the VM starts once. CompleteJavaStart then waits through FinishJava, creates the
 * XSL engine and shows the messages.
 */
#include "app/core/LAppStartup.h"

#include "engine/java/LJavaRuntime.h"
#include "engine/results/LValidateResults.h"

namespace {

void AddRecord(LValidateResults& results, std::int32_t type, std::u16string_view text) {
    auto record = std::make_unique<LValidateResult>();
    record->m_type = type;
    record->SetDescription(text);
    results.Add(std::move(record));
}

// Strips any run of '/' or '\\': "/data//" becomes "/data"; "/" becomes empty, giving
// "/validation_catalog.xml".
std::u16string WithoutTrailingSeparators(std::u16string path) {
    while (!path.empty() && (path.back() == u'/' || path.back() == u'\\'))
        path.pop_back();
    return path;
}

} // namespace

LStartupOutcome LAppStartup::Run(const std::vector<std::u16string>& arguments) {
    LAppStartupServices& s = m_services;

    // Folders. There is no program-files folder here.
    LAppFolders folders;
    folders.program = s.GetProgramFolder();
    folders.data = s.GetAppDataFolder();
    // Without a data folder, settings and the database live in the program folder.
    if (folders.data.empty())
        folders.data = folders.program;
    s.SetFolders(folders);

    // A signature library that does not start is reported once the window shows.
    m_cryptoFailed = !s.InitSignatureLibrary(m_cryptoError);
    s.FillSignatureMethodTable();

    s.SetUserCatalogPath(WithoutTrailingSeparators(folders.data) + u"/validation_catalog.xml");
    s.LoadSettings();
    // Set before the early returns below, though exit writes nothing unless mainWindow is also
    // set.
    m_loaded.settings = true;

    ParseCommandLine(arguments, m_commandLine);
    // Validation mode settles leftovers, reports and returns before the editor, catalogs or Java
    // are touched.
    if (!m_commandLine.m_filesToValidate.empty()) {
        m_commandLineValidation = true;
        s.SettleLeftovers();
        s.ValidateCommandLineFiles(m_commandLine.m_filesToValidate);
        return LStartupOutcome::CommandLineValidation;
    }
    // Hand-over comes before SettleLeftovers, since the running instance settles them itself.
    if (m_commandLine.m_shellCommand == QuorvinCommandLineInfo::ShellCommand::FileOpen &&
        !m_commandLine.m_fileName.empty() && s.HandOverToRunningInstance(m_commandLine.m_fileName))
        return LStartupOutcome::HandedOver;
    s.SettleLeftovers();

    s.LoadEditorFont();
    if (s.GetEditorFontName().empty())
        s.SetEditorFont(std::u16string(kDefaultEditorFontName), kDefaultEditorFontSize, false);
    m_loaded.editorFont = true;
    s.SetDefaultToolPaths(folders.program, folders.programFiles);

    s.LoadColorTable();
    m_loaded.colorTable = true;
    s.ApplyGridColors();
    s.LoadFileExtensions();
    m_loaded.fileExtensions = true;

    s.OpenDatabase(folders.data);
    const LStartupSettings settings = s.GetStartupSettings();
    s.SetStandardCatalogPath(settings.standardXMLCatalog);
    s.LoadCatalog();
    if (!settings.schemaOrgClassCatalog.empty())
        s.LoadClassCatalog(settings.schemaOrgClassCatalog);

    m_javaRuntimeSetting = settings.javaRuntimePath;
    m_javaClassPath = MakeJavaClassPath(settings.saxonClassPath, folders.program);

    // True only when a stored list was read, so exit saves only what was loaded.
    m_loaded.tools = s.LoadTools();
    m_loaded.certificates = s.LoadCertificates();

    if (!s.CreateMainFrame())
        return LStartupOutcome::NoMainWindow;
    m_loaded.mainWindow = true;
    // The VM comes up on its own thread once the window has been drawn (StartJava).
    {
        // Under the lock because a worker may call StartJava as soon as the window exists.
        std::lock_guard lock(m_javaMutex);
        m_javaPending = true;
    }
    s.SetMainWindowIcon();
    s.ShowMainFrame();
    s.InitDocumentValidator();
    s.InitEntryHelperValidator();
    if (m_commandLine.m_shellCommand == QuorvinCommandLineInfo::ShellCommand::FileOpen &&
        !m_commandLine.m_fileName.empty())
        s.OpenStartupFile(m_commandLine.m_fileName);
    s.CheckForUpdate();
    return LStartupOutcome::MainWindow;
}

void LAppStartup::StartJava() {
    std::lock_guard lock(m_javaMutex);
    StartJavaLocked();
}

void LAppStartup::StartJavaLocked() {
    // Caller holds the lock; m_javaStarted is set before the service call so the start is made
    // once.
    if (!m_javaPending || m_javaStarted)
        return;
    m_javaStarted = true;
    m_services.StartJava(m_javaRuntimeSetting, m_javaClassPath);
}

bool LAppStartup::IsJavaStartPending() const {
    std::lock_guard lock(m_javaMutex);
    return m_javaPending;
}

bool LAppStartup::IsJavaStarted() const {
    std::lock_guard lock(m_javaMutex);
    return m_javaStarted;
}

void LAppStartup::CompleteJavaStart(bool exiting) {
    {
        // Once this is decided no other thread starts the VM: the start waited for below is
        // the only one.
        std::lock_guard lock(m_javaMutex);
        if (!m_javaPending)
            return;
        // Exiting with nothing started: FinishJava is not called and the setting stays.
        if (exiting && !m_javaStarted) {
            // Nothing was started, so nothing is known of the runtime setting.
            m_javaPending = false;
            return;
        }
        // Starts the VM now when no earlier call did; pending is cleared so later calls return at
        // once, and FinishJava waits after the lock is released.
        StartJavaLocked();
        m_javaPending = false;
    }
    LAppStartupServices& s = m_services;
    const LJavaStartResult java = s.FinishJava();
    // A setting that named no usable runtime is dropped when another one was found.
    if (java.resolved && !java.explicitUsed && !m_javaRuntimeSetting.empty())
        s.ClearJavaRuntimePath();
    if (exiting)
        return;
    // The Saxon engine looks its classes up in the VM: it is made once the VM runs.
    s.CreateXSLEngine();
    std::unique_ptr<LValidateResults> messages = BuildStartupMessages(java, m_cryptoFailed, m_cryptoError);
    if (messages->GetCount() > 0)
        s.ShowStartupMessages(std::move(messages));
}

std::unique_ptr<LValidateResults> BuildStartupMessages(const LJavaStartResult& java, bool cryptoFailed,
                                                       const std::u16string& cryptoError) {
    auto results = std::make_unique<LValidateResults>();
    results->m_done = true;
    constexpr std::u16string_view kJavaRequired =
        u"Java is required for XSL transformations, Schematron or JSON Schema support.";
    // Unresolved gives a warning plus advice; resolved without a VM gives a warning plus the
    // reason; both fine adds no Java records.
    if (!java.resolved) {
        AddRecord(*results, kResultWarning, u"Unable to load Java 64-bit runtime.");
        AddRecord(
            *results, kResultMessage,
            u"If a Java runtime is installed, please check if the path to the Java bin folder is also added "
            u"to the PATH environment variable.\nIf this doesn't help you can also use the Tools | Options "
            u"dialog to set the path to Java libjvm.so manually.");
        AddRecord(*results, kResultMessage, kJavaRequired);
        if (java.tooOld)
            AddRecord(*results, kResultMessage,
                      u"A Java version 1.4 or older was detected. Please install a later version of Java.");
    } else if (!java.vmCreated) {
        AddRecord(*results, kResultWarning, u"Unable to load Java 64-bit runtime.");
        std::u16string reason = u"The Java virtual machine of " + java.runtimePath + u" could not be created";
        if (!java.vmError.empty())
            reason += u": " + java.vmError;
        // vmError "out of memory" ends as "...created: out of memory."; one already ending in '.'
        // gets no second period.
        if (reason.back() != u'.')
            reason += u'.';
        AddRecord(*results, kResultMessage, reason);
        AddRecord(*results, kResultMessage, kJavaRequired);
    }
    if (cryptoFailed) {
        AddRecord(*results, kResultMessage,
                  u"Error on trying to access the cryptography environment used for XML digital signatures.\n"
                  u"Enhanced features like SHA-2 might be unavailable.");
        AddRecord(*results, kResultWarning, cryptoError);
    }
    return results;
}
