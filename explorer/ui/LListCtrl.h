// A report list whose mouse events go to an owner's callbacks object: the File Explorer's tab
// window takes the list's right clicks (its context menu), clicks and double clicks without
// deriving from the list. The list owns the callbacks object.
#pragma once

#include <memory>

#include <wx/listctrl.h>

class LListCtrlCallbacks {
public:
    virtual ~LListCtrlCallbacks() = default;
    virtual void OnRButtonDown(int flags, const wxPoint& point) = 0;
    virtual void OnRButtonUp(int flags, const wxPoint& point) = 0;
    // A click on the list: the row clicked, -1 on empty space.
    virtual void OnItemClick(long item) = 0;
    virtual void OnDoubleClick(int flags, const wxPoint& point) = 0;
};

class LListCtrl : public wxListCtrl {
public:
    LListCtrl(wxWindow* parent, wxWindowID id, long style);
    ~LListCtrl() override;

    // Takes the callbacks object (null: the list's own handling again).
    void SetCallbacks(std::unique_ptr<LListCtrlCallbacks> callbacks) { m_callbacks = std::move(callbacks); }
    LListCtrlCallbacks* GetCallbacks() const { return m_callbacks.get(); }

    // The window that draws the rows and receives their mouse and key events.
    wxWindow* GetRowsWindow() const;

private:
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);

    std::unique_ptr<LListCtrlCallbacks> m_callbacks;
};

// The mouse event's modifier keys and buttons as one set of flags (MK_* values).
int MouseFlags(const wxMouseEvent& event);
