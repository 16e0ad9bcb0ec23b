/*
 * Derives, from an LReportFilesModel's file list, which report-window buttons are enabled and
 * which paths "Open file(s)" uses. Every function here only reads the model.
 */
#include "editor/core/LReportButtons.h"

#include <algorithm>

#include "editor/core/LReportFiles.h"
#include "engine/results/LValidateResults.h"

namespace {

// Counts a selected row even when it carries no results object, unlike the model's
// HasSelectedFileRows, which needs results as well.
bool AnyFileRowSelected(const LReportFilesModel& model) {
    const auto& rows = model.GetFileRows();
    return std::any_of(rows.begin(), rows.end(), [](const LReportFileRow& row) { return row.m_selected; });
}

} // namespace

LReportsTabButtons GetReportsTabButtons(const LReportFilesModel& model) {
    return {model.HasSelectedFileRows(), model.HasFileRows()};
}

LReportDialogButtons GetReportDialogButtonsAtOpening(const LReportFilesModel& model) {
    return {!model.IsFilesListShown(), true};
}

LReportDialogButtons GetReportDialogButtons(const LReportFilesModel& model, bool hostDecides,
                                            bool hostEnable) {
    LReportDialogButtons buttons;
    buttons.m_copy = model.HasSelectedFileRows();
    // Without a host answer, opening is disabled only while the file list is shown with no file
    // row selected; with the list hidden it stays enabled.
    buttons.m_open = hostDecides ? hostEnable : !(model.IsFilesListShown() && !AnyFileRowSelected(model));
    return buttons;
}

std::vector<std::u16string> GetReportFilesToOpen(const LReportFilesModel& model) {
    std::vector<std::u16string> paths;
    // With nothing selected, it falls back to whatever the messages list currently shows, which
    // may be nothing, giving an empty list.
    if (!AnyFileRowSelected(model)) {
        if (const LValidateResults* current = model.GetCurrentResults())
            paths.push_back(current->m_path);
        return paths;
    }
    for (const LReportFileRow& row : model.GetFileRows())
        if (row.m_selected && row.m_results)
            paths.push_back(row.m_results->m_path);
    return paths;
}
