// The report window: a file list (a root row with one row per results object) over a messages
// list (the current results' headline, validator output and messages, each with its text under
// the row). The Results pane, the Reports tab and the report dialog embed one. The window never
// owns results: it shows its owner's vector and reports the user's actions to the owner.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/panel.h>

#include "editor/core/LReportFiles.h"

class LReportCtrl;
class LReportEvent;
class LReportCtrlValidatorWnd;
class LValidateResults;

// What the owner of a report window hears from it. allowDefault arrives true; an owner that
// handled the event sets it false (for a click: the list keeps its selection).
class LReportCtrlValidatorWndParentInterface {
public:
    virtual ~LReportCtrlValidatorWndParentInterface() = default;
    // After the window updated its messages list.
    virtual void OnFilesSelectionChanged() {}
    virtual void OnMessageSelected(LReportCtrlValidatorWnd* /*window*/, bool& /*allowDefault*/) {}
    // itemData: a message index, or kReportItemHeadline, kReportItemValidatorOutput,
    // kReportItemNoTarget.
    virtual void OnMessageClicked(int /*row*/, std::intptr_t /*itemData*/, bool& /*allowDefault*/) {}
    // A double click or Enter on a row.
    virtual void OnMessageDoubleClicked(int /*row*/, std::intptr_t /*itemData*/) {}
    virtual void OnResultsCleared() {}
    virtual void OnPaneCommand(int /*commandId*/) {}
};

class LReportCtrlValidatorWnd : public wxPanel {
public:
    using ResultsList = std::vector<const LValidateResults*>;

    // results: the owner's vector (outlives the window). proportionalSplit: the file list keeps
    // two fifths of the height on resizing.
    LReportCtrlValidatorWnd(wxWindow* parent, wxWindowID id, const ResultsList* results,
                            LReportCtrlValidatorWndParentInterface* parentInterface, bool proportionalSplit);
    ~LReportCtrlValidatorWnd() override;

    void SetParentInterface(LReportCtrlValidatorWndParentInterface* parentInterface) {
        m_parent = parentInterface;
    }
    LReportCtrlValidatorWndParentInterface* GetParentInterface() const { return m_parent; }

    // Rebuilds both lists from the results list.
    void Refresh(bool alwaysShowFiles, bool focusFiles);
    // Adds one file row (null only marks the root row bold).
    void AddFilesRow(const LValidateResults* results, bool alwaysShowFiles);
    // Rows for several results at once: the list is laid out once for them all.
    void AddFilesRows(const std::vector<const LValidateResults*>& results, bool alwaysShowFiles);
    // Deletes the rows of both lists (never the results).
    void Clear();
    // The results shown by the messages list before the next Refresh lead nowhere from this
    // message index on (-1: all rows lead to their message).
    void SetNoTargetFrom(const LValidateResults* results, std::int32_t index);

    const LValidateResults* GetCurrentResults() const { return m_model.GetCurrentResults(); }
    bool IsFilesListShown() const { return m_model.IsFilesListShown(); }
    bool HasFileRows() const { return m_model.HasFileRows(); }
    bool HasSelectedFileRows() const { return m_model.HasSelectedFileRows(); }
    void GetSelectedResults(std::vector<const LValidateResults*>& out) const {
        m_model.GetSelectedResults(out);
    }
    const LReportFilesModel& GetModel() const { return m_model; }

    LReportCtrl* GetFilesList() const { return m_files; }
    LReportCtrl* GetMessagesList() const { return m_messages; }

    void AdjustColumnWidths();

private:
    class Preview;
    void FillFiles();
    void AddFileItem(const LReportFileRow& row);
    void FillMessages();
    void LayoutLists();
    void FitFixedColumns();
    int FileIcon(const std::u16string& path);
    void OnSize(wxSizeEvent& event);
    void OnFilesSelection(LReportEvent& event);
    void OnMessageSelection(LReportEvent& event);
    void OnMessageClick(LReportEvent& event);
    void OnMessageDoubleClick(LReportEvent& event);
    void OnMessageRightClick(LReportEvent& event);

    LReportFilesModel m_model;
    LReportCtrlValidatorWndParentInterface* m_parent;
    bool m_proportionalSplit;
    LReportCtrl* m_files = nullptr;
    LReportCtrl* m_messages = nullptr;
    std::unique_ptr<Preview> m_preview;
    std::map<std::u16string, int> m_iconByExtension;
    std::vector<wxBitmapBundle> m_fileIcons; // by index in the file list's images
    int m_filesHeight = 0;
};
