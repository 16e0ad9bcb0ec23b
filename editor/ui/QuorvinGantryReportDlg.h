// The report dialog: the outcome of a command that examined several documents (or of the
// command-line validation) in a report window; copies the selected reports as XML and opens
// their files, or runs its host's action instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "editor/ui/LCentredDialog.h"
#include "editor/ui/LReportCtrlValidatorWnd.h"

class wxButton;

// What the program does in place of opening files with the desktop's default program.
class LQuorvinGantryReportDlgInterface {
public:
    virtual ~LQuorvinGantryReportDlgInterface() = default;
    // Replaces the text of "Open file(s)" when not empty.
    virtual std::u16string GetActionCaption() { return {}; }
    virtual void OnReportAction(LReportCtrlValidatorWnd* window) = 0;
    // True when enable decides whether the button is enabled.
    virtual bool IsActionEnabled(LReportCtrlValidatorWnd* /*window*/, bool& /*enable*/) { return false; }
};

class QuorvinGantryReportDlg : public LCentredDialog, public LReportCtrlValidatorWndParentInterface {
public:
    static constexpr int kCopyCommand = 16251;
    static constexpr int kOpenCommand = 16252;

    // Keeps a copy of every non-null results object, in order; the caller keeps its own.
    QuorvinGantryReportDlg(const std::vector<const LValidateResults*>& results, wxWindow* parent,
                           const std::u16string& caption, LQuorvinGantryReportDlgInterface* host);
    ~QuorvinGantryReportDlg() override;

    // Whether the file list shows even for one results object (before ShowModal).
    void SetShowFilesList(bool show) { m_showFilesList = show; }

    // "Copy report(s) to Clipboard" and "Open file(s)".
    bool CopyReports();
    void OpenFiles();

    LReportCtrlValidatorWnd* GetReportWindow() const { return m_report; }
    wxButton* GetCopyButton() const { return m_copy; }
    wxButton* GetOpenButton() const { return m_open; }
    std::size_t GetResultsCount() const { return m_results.size(); }

    void OnFilesSelectionChanged() override;

private:
    void OnInit(wxInitDialogEvent& event);
    void OnSize(wxSizeEvent& event);

    // Copies: the caller's files may change while the dialog runs its own event loop.
    std::vector<std::unique_ptr<LValidateResults>> m_copies;
    LReportCtrlValidatorWnd::ResultsList m_results; // m_copies, for the report window
    LReportCtrlValidatorWnd* m_report = nullptr;
    bool m_showFilesList = false;
    LQuorvinGantryReportDlgInterface* m_host;
    wxButton* m_copy = nullptr;
    wxButton* m_open = nullptr;
    wxButton* m_close = nullptr;
};

// "Output": the captured output of an external tool under a label.
class LQuorvinSimpleTextOutput : public LCentredDialog {
public:
    LQuorvinSimpleTextOutput(wxWindow* parent, const std::u16string& label, const std::u16string& output);
};

// The options of "Find invalid XML" (and of its well-formed form).
class LFindInvalidDlg : public LCentredDialog {
public:
    LFindInvalidDlg(bool showFillReports, bool wellFormedMode, wxWindow* parent);

    std::u16string m_extensions;
    bool m_searchSubfolders = false;
    bool m_reportFilesWithoutSchema = false;
    bool m_fillReports = false;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    class wxTextCtrl* m_extensionsEdit = nullptr;
    class wxCheckBox* m_subfolders = nullptr;
    class wxCheckBox* m_withoutSchema = nullptr;
    class wxCheckBox* m_fill = nullptr;
};
