#include "app/ui/LAppBatch.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include <wx/event.h>

#include "app/core/QuickBatchModel.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/QuorvinQuickBatchDlg.h"
#include "editor/ui/LQuorvinDocument.h"
#include "engine/util/PathUtils.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "platform/Folders.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace fs = std::filesystem;

// What the run's threads share with the GUI thread: the handler their results go to, which the
// glue takes away when it goes (the threads then finish unheard).
struct LAppBatch::Shared : std::enable_shared_from_this<Shared> {
    std::mutex mutex;
    wxEvtHandler* handler = nullptr; // written on the GUI thread only
    void Post(std::function<void()> action) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!handler)
            return;
        // Queued before the glue let go, run after: dropped then.
        handler->CallAfter([self = shared_from_this(), action = std::move(action)] {
            if (self->handler)
                action();
        });
    }
};

namespace {

// The log counts as there once it exists and was written since the launch.
bool LogWrittenSince(const std::u16string& path, fs::file_time_type since) {
    std::error_code error;
    const fs::path native = qv::PathToNative(path);
    return fs::exists(native, error) && fs::last_write_time(native, error) >= since && !error;
}

} // namespace

LAppBatch::LAppBatch(LAppFileExplorer& explorer, LDocumentOpening& opening)
    : m_explorer(explorer), m_opening(opening), m_toolPath(BatchToolPath()),
      m_shared(std::make_shared<Shared>()) {}

LAppBatch::~LAppBatch() {
    Attach(nullptr);
}

void LAppBatch::Attach(CMainFrame* frame) {
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->handler = frame;
    }
    m_frame = frame;
    if (frame)
        frame->BindCommand(cmd::kConfigureBatch, [this](wxCommandEvent&) { ConfigureBatch(); });
}

void LAppBatch::ConfigureBatch() {
    // A copy of what the selection says, taken before the dialog.
    std::u16string settingsFile;
    std::u16string startFolder;
    if (LQuorvinFileExplorerList* list = m_explorer.GetList()) {
        const std::vector<LExplorerItem> rows = list->GetSelectedItems();
        if (rows.size() == 1 && rows[0].m_record && rows[0].m_record->IsFile())
            settingsFile = rows[0].m_record->GetPath();
        for (const LExplorerItem& row : rows)
            if (row.m_record && !row.m_record->IsParentEntry() && row.m_record->IsFolder())
                startFolder = row.m_record->GetPath();
    }
    if (startFolder.empty())
        startFolder = m_explorer.GetFolder();

    QuorvinQuickBatchDlg dialog(m_frame);
    dialog.SetHost(this);
    dialog.SetStartFolder(startFolder);
    dialog.SetSettingsFileToLoad(settingsFile);
    if (m_dialogHook)
        m_dialogHook(dialog);
    const int result = dialog.ShowModal();
    if (result == wxID_OK || result == kBatchTestResult)
        LaunchBatch(dialog, result == kBatchTestResult);
}

bool LAppBatch::LaunchBatch(QuorvinQuickBatchDlg& dialog, bool test) {
    LQuickBatchModel& model = dialog.GetModel();
    LBatchSettings& settings = model.GetSettings();
    if (test)
        settings.SetRunAsTest(true);
    // The loaded file's other units run too, in their places.
    model.MoveUnitsIntoSettings();
    const LQuickBatchControls& controls = model.Controls();
    LBatchLaunchRequest request;
    request.keepSettings = controls.keepSettings;
    request.settingsPath = controls.settingsPath;
    request.openLog = controls.openLog && !controls.logPath.empty();
    request.showMessage = controls.showMessage;
    const LBatchLaunchPlan plan =
        PlanBatchLaunch(settings, request, BatchSettingsFolder(request, qv::TempFolder()));
    // No such parser here: the tool logs that for each file; the launch goes on.
    if (plan.needsAltova)
        qv::GetUiHooks().ShowMessage(std::u16string(kAltovaNotAvailableMessage), u"",
                                     qv::MessageKind::Warning);
    std::u16string error;
    if (!settings.SaveToFile(plan.settingsPath, error)) {
        RemoveBatchLaunchFiles(plan);
        qv::GetUiHooks().ShowMessage(error, u"", qv::MessageKind::Error);
        return false;
    }

    ++m_running;
    const fs::file_time_type launched = fs::file_time_type::clock::now() - std::chrono::seconds(2);
    std::shared_ptr<Shared> shared = m_shared;
    const std::u16string tool = m_toolPath;
    // Read and written on the GUI thread only (the threads' results are posted there).
    auto logOpened = std::make_shared<bool>(false);
    std::thread([this, shared, tool, plan, logOpened] {
        const LBatchToolRun run = RunBatchTool(tool, plan.settingsPath);
        RemoveBatchLaunchFiles(plan);
        shared->Post([this, run, plan, logOpened] { OnRunEnded(run, plan, logOpened); });
    }).detach();
    if (plan.openLog && !plan.wait) {
        // The log opens as soon as the tool has begun it, within 30 s; a tool slower than that
        // has it opened when it ends.
        std::thread([this, shared, plan, launched, logOpened] {
            std::u16string folder;
            SplitPath(plan.logPath, folder);
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kBatchLogWaitMs);
            while (!LogWrittenSince(plan.logPath, launched) && std::chrono::steady_clock::now() < deadline)
                WaitForFolderChange(folder, false, 200);
            shared->Post([this, plan, logOpened] {
                if (!*logOpened && PathExists(plan.logPath)) {
                    *logOpened = true;
                    OpenLog(plan.logPath);
                }
            });
        }).detach();
    }
    return true;
}

void LAppBatch::OnRunEnded(const LBatchToolRun& run, const LBatchLaunchPlan& plan,
                           const std::shared_ptr<bool>& logOpened) {
    --m_running;
    const std::u16string message = BatchRunMessage(run, plan.logPath, plan.wait);
    if (!message.empty())
        qv::GetUiHooks().ShowMessage(message, u"",
                                     run.started && run.exitCode == 0 ? qv::MessageKind::Information
                                                                      : qv::MessageKind::Error);
    if (plan.openLog && !*logOpened && PathExists(plan.logPath)) {
        *logOpened = true;
        OpenLog(plan.logPath);
    }
}

void LAppBatch::OpenLog(const std::u16string& path) {
    if (!m_frame)
        return;
    // Opened before, it shows what the tool has written since.
    if (LQuorvinDocument* document = m_opening.OpenDocument(path))
        document->Reload();
}

void LAppBatch::ShowSaveError(const std::u16string& errorText) {
    qv::GetUiHooks().ShowMessage(errorText, u"", qv::MessageKind::Error);
}
