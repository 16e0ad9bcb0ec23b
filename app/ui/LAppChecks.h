// The checks of the selected page: F7, F8, F10 and F11 go to the selected page's commands
// (LPageCommands::RunCheck), and "Copy results as XML" copies what the Results pane shows. A page
// that has no page commands of its own gets this class's answer: the pane empty, nothing else.
// The pane itself belongs to LAppReports.
#pragma once

#include "app/core/DocumentServices.h"
#include "app/core/LPageCommands.h"

class CMainFrame;
class LAppReports;
class wxCommandEvent;

class LAppChecks : public LPageChecks {
public:
    LAppChecks(LAppReports& reports, LPageCommandsRegistry& pages);
    ~LAppChecks() override;
    LAppChecks(const LAppChecks&) = delete;
    LAppChecks& operator=(const LAppChecks&) = delete;

    // Binds the check commands on the window and answers for the pages without commands of their
    // own. Null: the window is gone.
    void Attach(CMainFrame* frame);

    // LPageChecks
    void RunCheck(LCheckKind kind) override;
    // The pane's results as XML on the clipboard.
    bool CopyResultsAsXML();

private:
    // A page without its own commands: the pane shows nothing for it, and a check only says so.
    class NoPageCommands : public LPageCommands {
    public:
        explicit NoPageCommands(LAppReports& reports) : m_reports(reports) {}
        void RunCheck(LCheckKind) override;
        void FillCommandState(LDocumentCommandState&) override {}
        LPageResults GetShownResults() override { return {}; }
        void Reload() override {}
        void OpenCurrentPath() override {}

    private:
        LAppReports& m_reports;
    };

    LPageCommands* SelectedPage() const;
    void OnCheckCommand(wxCommandEvent& event);
    void OnCopyResultsAsXML(wxCommandEvent& event);

    LAppReports& m_reports;
    LPageCommandsRegistry& m_pages;
    NoPageCommands m_noPage{m_reports};
    CMainFrame* m_frame = nullptr;
};
