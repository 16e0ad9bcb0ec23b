// The "Quick Associations" pane: the active document's stylesheet, Schematron schema and JSON
// schema, each with a "..." button to choose the file and an open button, and the "Document is
// JSON Schema" check box. Every change the user makes is told at once through the fields' events
// pointer; the buttons send their numbers to the main window, where the application handles them.
#pragma once

#include <functional>

#include <wx/scrolwin.h>

#include "editor/core/QuickAssociations.h"

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class LQuorvinQuickAssocPane : public wxScrolledWindow {
public:
    // parent: the pane's place; commandTarget receives the buttons' commands (the main window).
    LQuorvinQuickAssocPane(wxWindow* parent, wxWindow* commandTarget);
    ~LQuorvinQuickAssocPane() override;

    // The fields and their events pointer (LQuickAssocFields::m_events), which the application
    // sets once.
    LQuickAssocFields& GetFields() { return m_fields; }
    // Writes the record into the controls (an edit whose text is the same is left alone, so the
    // caret stays) and the fields; changes are told only with fireEvents.
    void SetAssociations(const LFileAssociation& association, bool fireEvents);
    const LFileAssociation& GetAssociations() const { return m_fields.GetAssociations(); }

    // Whether a control is enabled now (asked on every update of the controls); unset: all are.
    void SetEnabler(std::function<bool(int)> enabler) { m_enabler = std::move(enabler); }

    wxTextCtrl* GetEdit(LAssociationKind kind) const;
    wxWindow* GetControl(int id) const { return FindWindow(id); }
    wxCheckBox* GetCheckBox() const { return m_isJSONSchema; }

private:
    struct Row {
        LAssociationKind kind;
        wxStaticText* label = nullptr;
        wxTextCtrl* edit = nullptr;
        wxButton* browse = nullptr;
        wxBitmapButton* open = nullptr;
    };

    void OnText(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnUpdateControl(wxUpdateUIEvent& event);
    void WriteControls(const LFileAssociation& association);

    wxWindow* m_commandTarget;
    LQuickAssocFields m_fields;
    Row m_rows[3];
    wxCheckBox* m_isJSONSchema = nullptr;
    std::function<bool(int)> m_enabler;
};
