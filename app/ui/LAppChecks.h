// The checks of the selected page and the Results pane: F7, F8, F10 and F11 go to the selected
// page's commands (LPageCommands::RunCheck), "Copy results as XML" copies what the pane shows,
// and the pane follows the active document and the selected page (it subscribes to the
// document events). A document's results reach the pane only through its ResultsChanged event
// (LQuorvinDocument::PublishResults), which says whether the pane comes forward and the document
// moves to its first result; a page's own results (the File Explorer's, the Large File
// Viewer's) through PageResultsChanged. A page that has no page commands of its own gets this
// class's answer: the pane empty, nothing else.
#pragma once

#include <cstdint>

#include "app/core/DocumentServices.h"
#include "app/core/LDocumentEvents.h"
#include "app/core/LPageCommands.h"

class CMainFrame;
class LAppReports;
class LAppSettingsData;
class LReportCtrlValidatorWndParentInterface;
class LValidateResults;
class wxCommandEvent;

class LAppChecks : public LDocumentEventsListener, public LPageChecks {
public:
    LAppChecks(const LAppSettingsData& settings, LAppReports& reports, LPageCommandsRegistry& pages,
               LDocumentEvents& events);
    ~LAppChecks() override;
    LAppChecks(const LAppChecks&) = delete;
    LAppChecks& operator=(const LAppChecks&) = delete;

    // Binds the check commands on the window and answers for the pages without commands of their
    // own. Null: the window is gone.
    void Attach(CMainFrame* frame);

    // LPageChecks
    void RunCheck(LCheckKind kind) override;
    void PageResultsChanged(LResultsForward forward = LResultsForward::Stay) override;
    void ShowResultsOf(const LValidateResults* results, bool focusFiles,
                       LReportCtrlValidatorWndParentInterface* parentInterface) override;
    // The pane's results as XML on the clipboard.
    bool CopyResultsAsXML();

    // LDocumentEventsListener: the pane follows the active document, its results and the
    // selected page.
    void OnActiveDocumentChanged(LDocumentInterface* document) override;
    void OnDocumentClosed(LDocumentInterface& document) override;
    void OnResultsChanged(LDocumentInterface& document, const LResultsPublish& how) override;
    void OnRefreshPanes(LDocumentInterface* document) override;
    void OnMainTabChanged(LMainTabPage page) override;

private:
    // A page without its own commands: the pane shows nothing for it, and a check only says so.
    class NoPageCommands : public LPageCommands {
    public:
        explicit NoPageCommands(LAppChecks& checks) : m_checks(checks) {}
        void RunCheck(LCheckKind) override { m_checks.ShowResults(false, false); }
        void FillCommandState(LDocumentCommandState&) override {}
        void ShowResults(bool focusFiles, bool) override {
            m_checks.ShowResultsOf(nullptr, focusFiles, nullptr);
        }
        void Reload() override {}
        void OpenCurrentPath() override {}

    private:
        LAppChecks& m_checks;
    };

    LPageCommands* SelectedPage() const;
    // What the Results pane shows for the selected page.
    void ShowResults(bool focusFiles, bool goToFirst);
    // The pane comes to the front of the panes it shares its place with when forward asks it for
    // these results.
    void BringResultsPaneForward(LResultsForward forward, const LValidateResults* results);
    void OnCheckCommand(wxCommandEvent& event);
    void OnCopyResultsAsXML(wxCommandEvent& event);

    const LAppSettingsData& m_settings;
    LAppReports& m_reports;
    LPageCommandsRegistry& m_pages;
    NoPageCommands m_noPage{*this};
    LDocumentEvents::Subscription m_subscription;
    CMainFrame* m_frame = nullptr;
    // The Editor page's active document: only its results are shown.
    const LDocumentInterface* m_activeDocument = nullptr;
};
