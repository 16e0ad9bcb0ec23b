// "Go to line": asks for a line number between 1 and 999999999.
#pragma once

#include <wx/dialog.h>

#include "editor/ui/LCentredDialog.h"

class LViewTextPositions;

class LQuorvinGotoLineDlg : public LCentredDialog {
public:
    static constexpr int kLineEditId = 1060;
    static constexpr int kMaxLine = 999999999;

    explicit LQuorvinGotoLineDlg(wxWindow* parent);

    int m_line = 1;

    // The edit's number, or a message box and false when it is no whole number in range.
    bool Validate() override;
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // The command: the dialog from line 1; on "Go to" the view's caret moves to the start of
    // the entered line, a line past lastLine (when above 0) to the last one. False when cancelled.
    static bool GoToLine(wxWindow* parent, LViewTextPositions& view, int lastLine = 0);
};
