// Which buttons around a report window are enabled, and which files "Open file(s)" opens: the
// Reports tab and the report dialog decide from the report window's file list.
#pragma once

#include <string>
#include <vector>

class LReportFilesModel;

struct LReportsTabButtons {
    bool m_openReport = false;      // "Open report": a selected file row carries results
    bool m_clearAllReports = false; // "Clear all reports": the list has file rows
};
LReportsTabButtons GetReportsTabButtons(const LReportFilesModel& model);

struct LReportDialogButtons {
    bool m_copy = false; // "Copy report(s) to Clipboard"
    bool m_open = false; // "Open file(s)" or the host's action
};
// When the dialog opens: copying only without the file list, opening always.
LReportDialogButtons GetReportDialogButtonsAtOpening(const LReportFilesModel& model);
// After the file list's selection changed. hostDecides: the host's IsActionEnabled answered,
// with hostEnable as its answer.
LReportDialogButtons GetReportDialogButtons(const LReportFilesModel& model, bool hostDecides,
                                            bool hostEnable);
// The files that "Open file(s)" opens without a host: the current results' file when no file
// row is selected, otherwise the file of every selected row that carries results.
std::vector<std::u16string> GetReportFilesToOpen(const LReportFilesModel& model);
