/*
 * Builds the page of Schematron options and mirrors it in an LSchematronPageModel: two optional
 * pre-process steps, each with an XSL path, the choice between SVRL and an ISO text XSL with a
 * message separator, a version 1.5 XSL and a processing instruction name. Init loads the model
 * from the settings and sets every control; ReadControls copies every control back. Each radio
 * pair is kept in the model as index 0 or 1. The check boxes, the SVRL/ISO radios and each
 * successful browse run ReadControls before UpdateEnabling, because the enabling reads the model
 * rather than the controls.
 */
#include "app/ui/options/OptionsPageSchematron.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ui/WxText.h"

using namespace optdlg;

LQuorvinAppSettingsSchematron::LQuorvinAppSettingsSchematron(wxWindow* parent, LSchematronPageModel& model,
                                                             const LAppSettingsData& settings)
    : LOptionsPage(parent, model.shown), m_model(model), m_settings(settings) {
    using namespace optdlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxCheckBox(this, kSchematronPreProcess, "Includes pre-process step"), 0, wxBOTTOM, 4);
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a radio group. "Always" and "Only if includes" form one group, SVRL and
    // ISO another, and the two separators a third.
    radios->Add(
        new wxRadioButton(this, kSchematronAlways, "Always", wxDefaultPosition, wxDefaultSize, wxRB_GROUP));
    radios->Add(new wxRadioButton(this, kSchematronOnlyIncludes, "Only if includes are present"), 0, wxLEFT,
                12);
    top->Add(radios, 0, wxLEFT | wxBOTTOM, 20);
    top->Add(EditRow(this, "XSL:", kSchematronPreProcessXSL, kSchematronPreProcessBrowse), 0,
             wxEXPAND | wxLEFT | wxBOTTOM, 20);
    top->Add(new wxCheckBox(this, kSchematronAbstract, "Abstract patterns pre-process step"), 0, wxBOTTOM, 4);
    top->Add(EditRow(this, "XSL:", kSchematronAbstractXSL, kSchematronAbstractBrowse), 0,
             wxEXPAND | wxLEFT | wxBOTTOM, 20);
    top->Add(new wxRadioButton(this, kSchematronSVRL, "Use enhanced reporting (SVRL)", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP),
             0, wxBOTTOM, 4);
    top->Add(
        new wxRadioButton(this, kSchematronISOText, "Use ISO XSL implementation with simple text output:"), 0,
        wxBOTTOM, 4);
    top->Add(EditRow(this, "", kSchematronISOTextXSL, kSchematronISOTextBrowse), 0,
             wxEXPAND | wxLEFT | wxBOTTOM, 20);
    top->Add(new wxStaticText(this, wxID_ANY, "Separator for error messages:"), 0, wxLEFT | wxBOTTOM, 20);
    auto* separators = new wxBoxSizer(wxHORIZONTAL);
    separators->Add(new wxRadioButton(this, kSchematronSingleLine, "Single new-line", wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP));
    separators->Add(new wxRadioButton(this, kSchematronDoubleLine, "Double new-line"), 0, wxLEFT, 12);
    top->Add(separators, 0, wxLEFT | wxBOTTOM, 20);
    top->Add(new wxStaticText(this, wxID_ANY, "Version 1.5 XSL implementation with simple text output:"), 0,
             wxBOTTOM, 4);
    top->Add(EditRow(this, "", kSchematronV15XSL, kSchematronV15Browse), 0, wxEXPAND | wxBOTTOM, 12);
    top->Add(new wxStaticText(this, wxID_ANY, "Processing Instruction for Schematron schema reference:"), 0,
             wxBOTTOM, 4);
    top->Add(new wxTextCtrl(this, kSchematronPIName), 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);

    // Both check boxes share one handler.
    for (int id : {kSchematronPreProcess, kSchematronAbstract})
        Bind(
            wxEVT_CHECKBOX,
            [this](wxCommandEvent&) {
                ReadControls();
                UpdateEnabling();
            },
            id);
    // Only the SVRL and ISO radios are bound. The pre-process and separator radios reach the model
    // only when ReadControls next runs.
    for (int id : {kSchematronSVRL, kSchematronISOText})
        Bind(
            wxEVT_RADIOBUTTON,
            [this](wxCommandEvent&) {
                ReadControls();
                UpdateEnabling();
            },
            id);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            Browse(kSchematronPreProcessXSL, "Please select an XSL for the pre-process step:");
        },
        kSchematronPreProcessBrowse);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            Browse(kSchematronISOTextXSL, "Please select the ISO Schematron XSL with simple text output:");
        },
        kSchematronISOTextBrowse);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            Browse(kSchematronV15XSL,
                   "Please select the Version 1.5 Schematron XSL with simple text output:");
        },
        kSchematronV15Browse);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            Browse(kSchematronAbstractXSL, "Please select the abstract pattern pre-process XSL");
        },
        kSchematronAbstractBrowse);
}

void LQuorvinAppSettingsSchematron::Init() {
    using namespace optdlg;
    m_model.Load(m_settings);
    Check(this, kSchematronPreProcess, m_model.doPreProcess);
    // inclPreProcessIndex 0 checks "Always", and any other value checks "Only if includes";
    // checking one radio clears the other in its group.
    Check(this, m_model.inclPreProcessIndex == 0 ? kSchematronAlways : kSchematronOnlyIncludes, true);
    SetText(this, kSchematronPreProcessXSL, m_model.preProcessXSL);
    Check(this, kSchematronAbstract, m_model.doAbstract);
    SetText(this, kSchematronAbstractXSL, m_model.abstractXSL);
    // svrlIndex follows the same rule: 0 checks SVRL, and any other value checks ISO.
    Check(this, m_model.svrlIndex == 0 ? kSchematronSVRL : kSchematronISOText, true);
    SetText(this, kSchematronISOTextXSL, m_model.isoTextXSL);
    Check(this, m_model.separatorIndex == 0 ? kSchematronSingleLine : kSchematronDoubleLine, true);
    SetText(this, kSchematronV15XSL, m_model.v15TextXSL);
    SetText(this, kSchematronPIName, m_model.piName);
    UpdateEnabling();
}

std::u16string LQuorvinAppSettingsSchematron::ReadControls() {
    using namespace optdlg;
    m_model.doPreProcess = Checked(this, kSchematronPreProcess);
    // Each index comes from which radio is checked: "Always" gives 0, otherwise 1.
    m_model.inclPreProcessIndex = Checked(this, kSchematronAlways) ? 0 : 1;
    m_model.preProcessXSL = FromWx(Text(this, kSchematronPreProcessXSL));
    m_model.doAbstract = Checked(this, kSchematronAbstract);
    m_model.abstractXSL = FromWx(Text(this, kSchematronAbstractXSL));
    m_model.svrlIndex = Checked(this, kSchematronSVRL) ? 0 : 1;
    m_model.isoTextXSL = FromWx(Text(this, kSchematronISOTextXSL));
    // The separator is tested from the Double button, so it is 1 only when "Double new-line" is
    // checked.
    m_model.separatorIndex = Checked(this, kSchematronDoubleLine) ? 1 : 0;
    m_model.v15TextXSL = FromWx(Text(this, kSchematronV15XSL));
    m_model.piName = FromWx(Text(this, kSchematronPIName));
    return {};
}

void LQuorvinAppSettingsSchematron::UpdateEnabling() {
    using namespace optdlg;
    // The include choice and the pre-process XSL row follow doPreProcess.
    EnableIds(
        this,
        {kSchematronAlways, kSchematronOnlyIncludes, kSchematronPreProcessXSL, kSchematronPreProcessBrowse},
        m_model.doPreProcess);
    EnableIds(this, {kSchematronAbstractXSL, kSchematronAbstractBrowse}, m_model.doAbstract);
    // The ISO XSL row and the separator radios are enabled only when svrlIndex is 1, that is, when
    // ISO is chosen. The version 1.5 XSL and the processing instruction name are not in any of
    // these calls.
    EnableIds(this,
              {kSchematronISOTextXSL, kSchematronISOTextBrowse, kSchematronSingleLine, kSchematronDoubleLine},
              m_model.svrlIndex == 1);
}

// Shared by the four browse buttons: the chooser starts at the edit's current text and filters for
// .xsl and .xslt files.
void LQuorvinAppSettingsSchematron::Browse(int editId, const wxString& title) {
    const std::u16string path =
        ChooseFile(this, title, "XSL files (*.xsl;*.xslt)|*.xsl;*.xslt|All files (*)|*", Text(this, editId));
    // An empty result leaves both the edit and the model as they are.
    if (path.empty())
        return;
    SetText(this, editId, path);
    // The new path reaches the model at once.
    ReadControls();
}
