// "Configure and run batch task...": the batch dialog over the File Explorer's selection, then the
// console tool on the saved settings. The tool runs and is waited for on a thread of its own; its
// end (and a failure with its exit code and last lines) is told on the GUI thread, and the log
// opens in the editor once it is there.
// The dialog (QuorvinQuickBatchDlg) is over LQuickBatchModel (app/core), which keeps a loaded file's
// units the dialog does not show; this class is its LQuickBatchHostInterface; the run is
// RunBatchTool (app/core/BatchLaunch.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/core/BatchLaunch.h"
#include "app/core/QuickBatchHost.h"

class CMainFrame;
class LDocumentOpening;
class LAppFileExplorer;
class QuorvinQuickBatchDlg;
struct LAppGlueContext;

// It is also the batch dialog's host (LQuickBatchHostInterface).
class LAppBatch : public LQuickBatchHostInterface {
public:
    LAppBatch(LAppFileExplorer& explorer, LDocumentOpening& opening);
    ~LAppBatch() override;
    LAppBatch(const LAppBatch&) = delete;
    LAppBatch& operator=(const LAppBatch&) = delete;

    // Binds the command. Null: the window is going; a run still going is no longer told.
    void Attach(CMainFrame* frame);

    void ConfigureBatch();
    // Saves the dialog's settings and starts the tool; false when nothing was started.
    bool LaunchBatch(QuorvinQuickBatchDlg& dialog, bool test);

    // Tests: the dialog once it stands, before it runs; the tool to start (`quorvin` beside this
    // program by default).
    void SetDialogHook(std::function<void(QuorvinQuickBatchDlg&)> hook) { m_dialogHook = std::move(hook); }
    void SetToolPath(std::u16string path) { m_toolPath = std::move(path); }
    // Runs started whose end has not been handled yet on the GUI thread.
    int GetRunningCount() const { return m_running; }

protected:
    void ShowSaveError(const std::u16string& errorText) override;

private:
    struct Shared;

    // logOpened: whether the log was opened while the tool ran (GUI thread only).
    void OnRunEnded(const LBatchToolRun& run, const LBatchLaunchPlan& plan,
                    const std::shared_ptr<bool>& logOpened);
    void OpenLog(const std::u16string& path);

    LAppFileExplorer& m_explorer;
    LDocumentOpening& m_opening;
    CMainFrame* m_frame = nullptr;
    std::u16string m_toolPath;
    std::function<void(QuorvinQuickBatchDlg&)> m_dialogHook;
    std::shared_ptr<Shared> m_shared;
    int m_running = 0;
};
