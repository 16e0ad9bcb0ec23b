// The rows of one XPath or JSON Pointer evaluation in the XPath Evaluator pane: an icon, the kind
// as a word and the value; a click on a row is told to the pane.
#pragma once

#include <string>

#include <wx/panel.h>

#include "engine/xpath/LXPathResult.h"

class LReportCtrl;
class LReportEvent;

class LQuorvinXQillaResultsEvents {
public:
    virtual ~LQuorvinXQillaResultsEvents() = default;
    virtual void OnResultRowClicked(int row) = 0;
};

class LQuorvinXQillaResultsWnd : public wxPanel {
public:
    static constexpr int kListId = 16001;

    LQuorvinXQillaResultsWnd(wxWindow* parent, wxWindowID id, LQuorvinXQillaResultsEvents* events);

    // Replaces the rows; more than the list shows: the first ones and, when told, a message.
    void SetResults(const std::vector<LXPathResult>& rows, bool tellTooMany = true);
    // What the list says while it has no rows: why nothing was evaluated, or (empty) "No
    // results".
    void SetEmptyText(const std::u16string& text);
    LReportCtrl* GetList() const { return m_list; }

private:
    void OnSize(wxSizeEvent& event);
    void OnRowClicked(LReportEvent& event);

    LReportCtrl* m_list = nullptr;
    LQuorvinXQillaResultsEvents* m_events;
};
