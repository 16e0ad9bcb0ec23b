/*
 * Builds the Parsers/XSL options page and moves values between its controls and the LXSLPageModel
 * it holds by reference. The constructor only lays out controls under the optdlg ids; Init fills
 * them from the model, and ReadControls writes them back. ReadControls hands both count texts to
 * the model's SetCounts first and returns its error text unchanged, so a rejected count leaves
 * every other model field as it was. An engine index of 1 selects Saxon, and any other value
 * selects the AltovaXML button.
 */
#include "app/ui/options/OptionsPageXSL.h"

#include <string>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ui/WxText.h"
#include "platform/Utf.h"

using namespace optdlg;

LQuorvinAppSettingsXSL::LQuorvinAppSettingsXSL(wxWindow* parent, LXSLPageModel& model)
    : LOptionsPage(parent, model.shown), m_model(model) {
    using namespace optdlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* engine = new wxStaticBoxSizer(wxVERTICAL, this, "Transformation engine");
    // wxRB_GROUP on this first button starts the group, so it and the Saxon button added next
    // exclude each other.
    engine->Add(new wxRadioButton(engine->GetStaticBox(), kXSLAltova,
                                  "AltovaXML (not available on this platform)", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP));
    engine->Add(new wxRadioButton(engine->GetStaticBox(), kXSLSaxon, "Saxon"), 0, wxTOP, 4);
    top->Add(engine, 0, wxEXPAND | wxBOTTOM, 8);
    auto* paths = new wxStaticBoxSizer(wxVERTICAL, this, "Java classpaths");
    paths->Add(new wxStaticText(paths->GetStaticBox(), wxID_ANY, "Saxon (XSL transformation):"));
    paths->Add(new wxTextCtrl(paths->GetStaticBox(), kXSLSaxonClassPath), 0, wxEXPAND | wxBOTTOM, 6);
    paths->Add(new wxStaticText(paths->GetStaticBox(), wxID_ANY,
                                "JSON Schema Validator (not used: validation is native):"));
    paths->Add(new wxTextCtrl(paths->GetStaticBox(), kXSLJSONSchemaClassPath), 0, wxEXPAND);
    top->Add(paths, 0, wxEXPAND | wxBOTTOM, 8);
    auto* errors = new wxStaticBoxSizer(wxVERTICAL, this, "Error reporting");
    // Two columns with a vertical gap of 4 and a horizontal gap of 6: each label lands in the
    // first column and its text field beside it in the second.
    auto* counts = new wxFlexGridSizer(2, 4, 6);
    counts->Add(new wxStaticText(errors->GetStaticBox(), wxID_ANY, "Parser max. error count: "), 0,
                wxALIGN_CENTER_VERTICAL);
    counts->Add(new wxTextCtrl(errors->GetStaticBox(), kXSLMaxParser));
    counts->Add(new wxStaticText(errors->GetStaticBox(), wxID_ANY, "Display pane max. error count: "), 0,
                wxALIGN_CENTER_VERTICAL);
    counts->Add(new wxTextCtrl(errors->GetStaticBox(), kXSLMaxDisplay));
    errors->Add(counts);
    top->Add(errors, 0, wxEXPAND | wxBOTTOM, 8);
    top->Add(new wxCheckBox(this, kXSLCheckJSON, "Check JSON well-formed on open"), 0, wxBOTTOM, 4);
    top->Add(new wxCheckBox(this, kXSLCheckXML, "Check XML well-formed on open"));
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);
}

void LQuorvinAppSettingsXSL::Init() {
    using namespace optdlg;
    Check(this, m_model.engineIndex == 1 ? kXSLSaxon : kXSLAltova, true);
    // Disabled even when it is the checked button, so a stored 0 shows AltovaXML selected, but
    // once Saxon is picked the user cannot pick AltovaXML again.
    FindWindow(kXSLAltova)->Disable();
    SetText(this, kXSLSaxonClassPath, m_model.saxonClassPath);
    SetText(this, kXSLJSONSchemaClassPath, m_model.jsonSchemaClassPath);
    // The stored value is kept for earlier versions; it reaches no VM.
    FindWindow(kXSLJSONSchemaClassPath)->Disable();
    // The counts are shown as plain decimal text, for example 100 becomes "100".
    SetText(this, kXSLMaxParser, qv::Utf8ToUtf16(std::to_string(m_model.maxParserResults)));
    SetText(this, kXSLMaxDisplay, qv::Utf8ToUtf16(std::to_string(m_model.maxDisplayResults)));
    Check(this, kXSLCheckJSON, m_model.checkJSONOnOpen);
    Check(this, kXSLCheckXML, m_model.checkXMLOnOpen);
}

std::u16string LQuorvinAppSettingsXSL::ReadControls() {
    using namespace optdlg;
    // Both raw texts go to the model together; an empty return means it accepted them.
    std::u16string error =
        m_model.SetCounts(FromWx(Text(this, kXSLMaxParser)), FromWx(Text(this, kXSLMaxDisplay)));
    if (!error.empty())
        return error;
    // Any state other than Saxon checked is stored as 0.
    m_model.engineIndex = Checked(this, kXSLSaxon) ? 1 : 0;
    m_model.saxonClassPath = FromWx(Text(this, kXSLSaxonClassPath));
    // The disabled field is still read back, so whatever path was stored survives the round trip
    // unchanged.
    m_model.jsonSchemaClassPath = FromWx(Text(this, kXSLJSONSchemaClassPath));
    m_model.checkJSONOnOpen = Checked(this, kXSLCheckJSON);
    m_model.checkXMLOnOpen = Checked(this, kXSLCheckXML);
    return {};
}
