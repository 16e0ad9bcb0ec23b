/*
 * Builds a page with a "Set manually" check box, a path edit with a browse button and a help text,
 * all inside one static box, and keeps them in step with an LJavaPageModel. Init loads the model
 * from the settings, shows it and sets the help text. Every check box change or browse copies the
 * controls back into the model. UpdateEnabling then enables the path row only while the model's
 * setManually is set.
 */
#include "app/ui/options/OptionsPageJava.h"

#include <cstdlib>

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ui/WxText.h"

using namespace optdlg;

LQuorvinAppSettingsJava::LQuorvinAppSettingsJava(wxWindow* parent, LJavaPageModel& model,
                                                 const LAppSettingsData& settings)
    : LOptionsPage(parent, model.shown), m_model(model), m_settings(settings) {
    using namespace optdlg;
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Java runtime path");
    // The controls are created as children of the static box window, as wxStaticBoxSizer expects.
    wxWindow* box = group->GetStaticBox();
    // Clear of the box's frame on both sides: the "..." button ends inside it.
    group->Add(new wxCheckBox(box, kJavaSetManually, "Set manually"), 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    group->Add(EditRow(box, "", kJavaPath, kJavaBrowse), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    // The label starts empty; Init sets the text and wraps it.
    group->Add(new wxStaticText(box, kJavaHelp, ""), 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(group, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            // The model is read first because UpdateEnabling goes by m_model.setManually, not by
            // the check box.
            ReadControls();
            UpdateEnabling();
        },
        kJavaSetManually);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // JAVA_HOME, when set, is where a runtime usually is.
            const char* home = std::getenv("JAVA_HOME");
            wxString current = Text(this, kJavaPath);
            // Only an empty edit is prefilled. With JAVA_HOME set to /opt/jdk the chooser starts
            // at /opt/jdk/lib/server/libjvm.so; an unset or empty variable leaves it empty.
            if (current.empty() && home && *home)
                current = wxString::FromUTF8(home) + "/lib/server/libjvm.so";
            const std::u16string path = ChooseFile(
                this, "Please select libjvm.so",
                "Java VM library (libjvm.so)|libjvm.so|Shared libraries (*.so)|*.so|All files (*)|*",
                current);
            // An empty result from the chooser leaves the edit unchanged.
            if (!path.empty())
                SetText(this, kJavaPath, path);
            // The model is read even when nothing was chosen.
            ReadControls();
        },
        kJavaBrowse);
}

void LQuorvinAppSettingsJava::Init() {
    using namespace optdlg;
    m_model.Load(m_settings);
    SetText(this, kJavaPath, m_model.path);
    Check(this, kJavaSetManually, m_model.setManually);
    auto* help = Get<wxStaticText>(this, kJavaHelp);
    help->SetLabel(
        "Locate the 64-bit libjvm.so if the Java runtime can't be loaded automatically (for example "
        "<Java home>/lib/server/libjvm.so)."
        "\n\nIf a Java runtime is installed, setting JAVA_HOME to its folder also lets the program "
        "find it. A runtime chosen while Java already runs is used from the next start. "
        "Please contact us if you need assistance.");
    // Wraps the label at 420 pixels.
    help->Wrap(420);
    // Enabling follows the model loaded above.
    UpdateEnabling();
}

std::u16string LQuorvinAppSettingsJava::ReadControls() {
    m_model.setManually = Checked(this, optdlg::kJavaSetManually);
    m_model.path = FromWx(Text(this, optdlg::kJavaPath));
    return {};
}

void LQuorvinAppSettingsJava::UpdateEnabling() {
    EnableIds(this, {optdlg::kJavaPath, optdlg::kJavaBrowse}, m_model.setManually);
}
